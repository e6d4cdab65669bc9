// Discovery of the word books beside the executable.
#pragma once

#include <cstdint>

// Lists "*.txt" of the program folder into the name and size tables. 1 with *out = books
// listed, and the selection flags moved to where their books' names now stand (see
// FollowSelection); 0 after the fatal report (7, 6, 0) when the search found nothing or failed,
// with nothing changed.
int32_t ListBooks(int32_t* out);
