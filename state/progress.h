// The drill's progress record, which the context points to and every folder reads: the book
// selection and the drill under way, as the progress file stores them.
#pragma once

#include <cstdint>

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

// The word choice for a new page (page already set): rand() % wordCount in random order, else
// page.
void ChooseWord();
