// The drill's screens, its progress record and the input operations.
#pragma once

#include "platform/win32.h"

#include <cstdint>

// The value of AppContext::screen. 0 names no screen.
enum ScreenState : int32_t {
  SCREEN_TITLE = 2,
  SCREEN_LOADING = 6,
  SCREEN_BOOKS = 9,
  SCREEN_QUESTION = 10,
  SCREEN_ANSWER = 11,
  SCREEN_FINISHED = 12,
};

// Book selection and progress of the drill; stored field by field in the progress file.
struct DrillProgress {
  int32_t* bookSelected;  // bcount + 1 flags, bcount used; 1 = selected
  uint32_t total;         // pages of the drill; 0 = none under way
  uint32_t page;          // current page, from 0
  uint32_t wordIndex;     // word line of the current page
  uint32_t misses;
  int32_t randomOrder;    // 1 = random order
};

// Zeroes p and gives it a selection table of bcount + 1 flags, none set. False when the table
// cannot be allocated; p is then zero with no table.
bool MakeDrillProgress(DrillProgress& p, int32_t bcount);
// Frees the selection table and clears its pointer; safe without one.
void ReleaseDrillProgress(DrillProgress& p);
// Ends the drill under way: no pages, nothing missed. The selection and the order stay.
void ClearDrill(DrillProgress& p);

// The input operations; one stateless global object.
struct InputHandlerOps {
  // WM_COMMAND: 0 handled, 1 handled and the screen must be redrawn, 2 not ours.
  int32_t HandleCommand(HWND hwnd, WORD id, WORD code);
  // WM_KEYDOWN: 1 when the key was taken (redraw), 0 when ignored.
  int32_t HandleKey(HWND hwnd, WORD key);
  // The ENTER command; same result as HandleKey.
  int32_t EnterAction(HWND hwnd);
  // Goes on to the next page; returns SCREEN_QUESTION or SCREEN_FINISHED.
  int32_t AdvancePage();
};
extern InputHandlerOps InputHandler;

// The word choice for a new page (page already set): rand() % wordCount in random order, else
// page.
void ChooseWord();
