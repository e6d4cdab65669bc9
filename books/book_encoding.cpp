// Per-book encodings of a load: the decision from the first block, and the table by offset.
#include "books/book_encoding.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct BookText {
  uint32_t start;  // offset in wordData of the book's first byte of text
  UINT codePage;
  std::wstring name;  // its file name
};

// The books of the current load, in the order read (so by start). Beside wordData, it lives
// until the next load; a vector rather than a table of the limits, as the device has none.
std::vector<BookText> books;
bool firstBlockPending = false;
uint32_t pendingStart = 0;
std::wstring pendingName;

// The length of a valid start of a UTF-8 sequence that the end of the block cuts off: a lead
// byte and fewer continuation bytes than it announces; 0 when the block ends with a whole
// character (or with bytes that are no start of one, which the check then rejects).
size_t CutSequenceAtEnd(const uint8_t* block, size_t n) {
  for (size_t back = 1; back <= 3 && back <= n; ++back) {
    const uint8_t b = block[n - back];
    if ((b & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    if (b < 0xC2 || b > 0xF4) return 0;
    const size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
    return length > back ? back : 0;
  }
  return 0;
}

}  // namespace

BookEncoding DecideBookEncoding(const uint8_t* block, size_t n, bool more) {
  if (n >= kUtf8MarkLength && std::memcmp(block, kUtf8Mark, kUtf8MarkLength) == 0)
    return {CP_UTF8, uint32_t(kUtf8MarkLength)};
  if (!std::any_of(block, block + n, [](uint8_t b) { return b >= 0x80; })) return {CP_ACP, 0};
  const size_t whole = more ? n - CutSequenceAtEnd(block, n) : n;
  // The whole characters before a cut sequence must convert; the cut one is a lead byte and
  // continuation bytes as far as it goes.
  if (whole == 0 || whole > size_t(INT32_MAX)) return {CP_ACP, 0};
  const int chars = MultiByteToWideChar(CP_UTF8, 0, reinterpret_cast<const char*>(block),
                                        int(whole), nullptr, 0);
  return {chars > 0 ? UINT(CP_UTF8) : UINT(CP_ACP), 0};
}

void ForgetBookEncodings() {
  books.clear();
  firstBlockPending = false;
}

void BeginBookText(uint32_t textStart, const WCHAR* name) {
  firstBlockPending = true;
  pendingStart = textStart;
  pendingName = name ? name : L"";
}

uint32_t TakeFirstBlock(const uint8_t* block, size_t n, bool more) {
  if (!firstBlockPending) return 0;
  firstBlockPending = false;
  const BookEncoding e = DecideBookEncoding(block, n, more);
  // A book whose text starts where the one before it did (that one was empty) replaces it.
  if (!books.empty() && books.back().start == pendingStart) books.pop_back();
  books.push_back({pendingStart, e.codePage, std::move(pendingName)});
  return e.markLength;
}

namespace {

// The book whose text holds offset; null when none was recorded.
const BookText* BookAt(uint32_t offset) {
  const auto after = std::upper_bound(books.begin(), books.end(), offset,
                                      [](uint32_t o, const BookText& b) { return o < b.start; });
  return after == books.begin() ? nullptr : &*std::prev(after);
}

}  // namespace

UINT CodePageAt(uint32_t offset) {
  const BookText* b = BookAt(offset);
  return b ? b->codePage : UINT(CP_ACP);
}

const WCHAR* BookNameAt(uint32_t offset) {
  const BookText* b = BookAt(offset);
  return b ? b->name.c_str() : L"";
}
