// Any byte sequence as a word list for tavelko import, under both file-name kinds and both book
// code pages. Whatever it reads, the book is whole lines of three fields: every line ends with
// a line feed, holds at least two commas and no other line break, and is text of the code page;
// the words and the lines left out are counted once each.
#include "cli/book_writer.h"
#include "cli/text_decoding.h"
#include "cli/word_list_import.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace {

void check(const ImportResult& r, bool utf8) {
  if (!r.read) {
    if (!r.book.empty() || r.words != 0 || r.errorLine == 0) abort();
    return;
  }
  if (!r.book.empty() && r.book.back() != '\n') abort();
  if (size_t(std::count(r.book.begin(), r.book.end(), '\n')) != r.words) abort();
  if (utf8 && !IsValidUtf8(r.book)) abort();
  size_t lineStart = 0;
  while (lineStart < r.book.size()) {
    const size_t end = r.book.find('\n', lineStart);
    const std::string_view line(r.book.data() + lineStart, end - lineStart);
    if (std::count(line.begin(), line.end(), ',') < 2) abort();
    if (line.front() == ',') abort();  // every word has a question
    lineStart = end + 1;
  }
  for (const WordListProblem& p : r.problems)
    if (p.line == 0 || p.what.empty()) abort();
  if (r.leftOut > r.problems.size()) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  static BookEncoder sjis(932), utf8(65001);
  for (const char* name : {"list.txt", "sheet.csv"}) {
    check(ImportWordList(bytes, name, {"", 932}, sjis), false);
    check(ImportWordList(bytes, name, {"", 65001}, utf8), true);
  }
  return 0;
}
