// The encoding and the name of each loaded book: UTF-8 or the program's code page, decided from
// the first block the loader reads of it, and looked up by a line's offset in wordData when its
// page is converted or its answer is logged.
//
// A book whose first block begins with the UTF-8 byte-order mark is UTF-8, and the mark is not
// part of its text. A book without a mark is UTF-8 when its first block is valid UTF-8 and holds
// at least one character beyond ASCII; a character cut off at the end of the block counts as
// valid when more of the book follows (the next block completes it). Any other book is in the
// program's code page (CP_ACP), as on the device: Shift_JIS text is practically never valid
// UTF-8, and its bytes are kept and converted exactly as before.
#pragma once

#include "platform/win32.h"

#include <cstddef>
#include <cstdint>

inline constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";
inline constexpr size_t kUtf8MarkLength = 3;

struct BookEncoding {
  UINT codePage;        // CP_UTF8 or CP_ACP
  uint32_t markLength;  // bytes of a byte-order mark at the start of the block, not text
};

// The encoding of a book from its first block of n bytes; more is true when the book goes on
// after the block.
BookEncoding DecideBookEncoding(const uint8_t* block, size_t n, bool more);

// The books of one load, each from the offset in wordData where its text starts. The table is
// emptied by the load's prepare step and holds at most one entry per slot read.
void ForgetBookEncodings();
// A book has been opened; its text will start at textStart. Its encoding is decided by the first
// block read of it (TakeFirstBlock). name is its file name (kept for BookNameAt; may be null).
void BeginBookText(uint32_t textStart, const WCHAR* name);
// Called with every block read: for the first block of the book begun, decides and records its
// encoding and returns the bytes of a mark to leave out of the text; 0 for any later block.
uint32_t TakeFirstBlock(const uint8_t* block, size_t n, bool more);
// The code page of the line that starts at offset in wordData: that of the book its first byte
// came from; CP_ACP when no book was recorded.
UINT CodePageAt(uint32_t offset);
// The file name of the book the line at offset came from, as it was when the load opened it
// (the review log names each answer's book); empty when no book was recorded.
const WCHAR* BookNameAt(uint32_t offset);
