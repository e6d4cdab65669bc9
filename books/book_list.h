// Discovery of the word books beside the executable, and the selection that follows its books.
#pragma once

#include "platform/win32.h"

#include <cstdint>

// Lists "*.txt" of the program folder into the name and size tables. 1 with *out = books
// listed, and the selection flags moved to where their books' names now stand (see
// FollowSelection); 0 after the fatal report (7, 6, 0) when the search found nothing or failed,
// with nothing changed.
int32_t ListBooks(int32_t* out);

// After a listing, with previous the name table as it was before (bcount * bnlen characters):
// a flag whose slot held a name goes to the slot where that name is listed now, and is cleared
// when the name is no longer listed; a flag whose slot held no name stays, unless another flag
// moved there. When no listed name moved, no flag changes.
void FollowSelection(const WCHAR* previous);
