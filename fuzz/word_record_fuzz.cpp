// Any bytes as the loaded text, with small limits: both blocks of every line (and of the index
// one past the last) must be built inside buffers of exactly the capacity given.
//
// Input: byte 0 qlen (1..64), byte 1 the block capacity (0..127), byte 2 bit 0 the code page
// (932 or UTF-8) and bit 1 whether bytes after the last line feed count as a (damaged) line;
// the rest is the text.
#include "state/context.h"
#include "books/word_record.h"
#include "platform/host/settings.h"
#include "platform/testing/testing.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kMaxLines = 64;

void Blocks(uint32_t index, uint32_t capacity) {
  // Exactly capacity characters, so that a write past them is caught.
  WCHAR* q = capacity ? new WCHAR[capacity] : nullptr;
  WCHAR* a = capacity ? new WCHAR[capacity] : nullptr;
  if (GetQuestionText(index, q, capacity) != 1) abort();
  if (GetAnswerText(index, a, capacity) != 1) abort();
  if (capacity && (wcsnlen(q, capacity) >= capacity || wcsnlen(a, capacity) >= capacity)) abort();
  delete[] q;
  delete[] a;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  plat::testing::reset();
  plat::settings().codePage = (data[2] & 1) ? CP_UTF8 : 932;
  const bool tail = data[2] & 2;
  ResetAppGlobals();
  appContext.qlen = 1 + data[0] % 64;
  appContext.mcount = kMaxLines;
  const uint32_t capacity = data[1] % 128;
  data += 3;
  size -= 3;

  // The text as the loader leaves it: its bytes up to the first zero, then zeros.
  const size_t len = strnlen(reinterpret_cast<const char*>(data), size);
  std::vector<uint8_t> text(data, data + len);
  text.push_back(0);
  std::vector<uint32_t> offsets(kMaxLines + 1);
  appContext.wordData = text.data();
  appContext.wordDataLen = uint32_t(len);
  appContext.lineOffsets = offsets.data();
  uint32_t start = 0;
  for (uint32_t i = 0; i < len && appContext.wordCount < kMaxLines; ++i) {
    if (text[i] == '\n') {
      offsets[appContext.wordCount++] = start;
      start = i + 1;
    }
  }
  if (tail && start < len && appContext.wordCount < kMaxLines) offsets[appContext.wordCount++] = start;

  for (uint32_t i = 0; i <= appContext.wordCount; ++i) Blocks(i, capacity);
  appContext.wordData = nullptr;
  appContext.lineOffsets = nullptr;
  return 0;
}
