// The application context and the globals beside it: the state every folder of the application
// works on. The records it only points to are declared where they are made: the progress in
// state/progress.h, the loader's job in books/, the canvas in display/.
#pragma once

#include "platform/win32.h"

#include <cstdint>

struct DrillProgress;
struct LoadJob;
struct TextCanvas;

inline constexpr int kPathCapacity = 260;

// The value of AppContext::screen. 0 names no screen.
enum ScreenState : int32_t {
  SCREEN_TITLE = 2,
  SCREEN_LOADING = 6,
  SCREEN_BOOKS = 9,
  SCREEN_QUESTION = 10,
  SCREEN_ANSWER = 11,
  SCREEN_FINISHED = 12,
};

// Sent to the main window by what runs outside its procedure (the load's ticks) when the screen
// changed: the window composes it again, as after a key.
inline constexpr UINT kRedrawMessage = WM_USER + 1;

struct AppContext {
  HINSTANCE hInstance;
  HWND hwndMenuBar;        // null when the menu bar could not be made
  HMENU hMenuPopup;        // the popup behind the right soft key; null when not obtained
  RECT clientRect;         // client rectangle when the back buffer was made
  WCHAR exeDir[kPathCapacity];   // program folder, no trailing backslash
  WCHAR pathBuf[kPathCapacity];  // scratch: the path of each file opened or searched
  int32_t bcount, bnlen, qlen, alen, mcount, llen;  // the limits
  WCHAR* bookNames;        // bcount * bnlen + 1 characters
  int32_t bookFound;       // books listed
  uint8_t* wordData;       // loaded text; null until the first load
  uint32_t wordDataLen;
  uint32_t* lineOffsets;   // mcount + 1 entries
  uint32_t wordCount;
  int32_t cursor;          // list row, or first line shown
  int32_t scrollMax;       // largest first line of a paged screen
  int32_t screen;          // a ScreenState
  int32_t loading;         // 1 while a load runs
  int32_t loadStep;        // a LoadStep: the loader's next step
  int32_t screenRequested; // screen last composed on request
  int32_t screenPainted;   // screen last copied to the window, or 0
  DrillProgress* progress;
};

extern AppContext appContext;
extern HWND mainWindow;
extern int32_t errorShown;
extern int32_t* bookFileSizes;   // bcount entries
extern UINT_PTR loadTimerId;     // 0 when no load timer runs
extern int32_t loadAborted;      // 1 stops every further tick
extern LoadJob* loadJob;
extern TextCanvas* canvas;
extern SHACTIVATEINFO activateInfo;
extern SHMENUBARINFO menuBarInfo;
extern DrillProgress drillProgress;
// Set by the main window's teardown, cleared at its creation. Messages still dispatched after
// the teardown (a queued key, a paint) find the tables gone and do nothing.
extern bool tornDown;

// Zeroes the context and every global above, as they are at process start. Releases nothing:
// what the tables held must have been released before.
void ResetAppGlobals();
