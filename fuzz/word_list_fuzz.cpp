// Any byte sequence as a word list for tavelko import, under both file-name kinds and both book
// code pages. Whatever it reads, the book is whole lines of three fields: every line ends with
// a line feed, holds at least two commas and no other line break, and is text of the code page
// (or UTF-8 after a byte-order mark, when the code page cannot hold a word or is UTF-8); the words and the
// lines left out are counted once each.
#include "cli/book_writer.h"
#include "cli/text_decoding.h"
#include "cli/word_list_import.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void check(const ImportResult& r, bool utf8) {
  if (!r.read) {
    if (!r.book.empty() || r.words != 0 || r.failure.line == 0 || r.failure.encoding.empty())
      abort();
    return;
  }
  std::string_view book = r.book;
  if ((r.utf8Book || utf8) && r.words > 0) {
    if (!book.starts_with("\xEF\xBB\xBF")) abort();
    book.remove_prefix(3);
  }
  if (!book.empty() && book.back() != '\n') abort();
  if (size_t(std::count(book.begin(), book.end(), '\n')) != r.words) abort();
  if ((utf8 || r.utf8Book) && !IsValidUtf8(book)) abort();
  size_t lineStart = 0;
  while (lineStart < book.size()) {
    const size_t end = book.find('\n', lineStart);
    const std::string_view line(book.data() + lineStart, end - lineStart);
    if (std::count(line.begin(), line.end(), ',') < 2) abort();
    if (line.front() == ',') abort();  // every word has a question
    if (line.find('\r') != std::string_view::npos) abort();
    lineStart = end + 1;
  }
  for (const WordListProblem& p : r.problems.listed())
    if (p.line == 0 || p.what.empty()) abort();
  size_t reported = r.problems.listed().size();
  for (int k = 0; k < WordListProblems::kKinds; ++k)
    reported += r.problems.unlisted(WordListProblems::Kind(k));
  if (r.leftOut > reported) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  static BookEncoder sjis(932), utf8(65001);
  for (const char* name : {"list.txt", "sheet.csv"}) {
    check(ImportWordList(std::string(bytes), name, {"", 932}, sjis), false);
    check(ImportWordList(std::string(bytes), name, {"", 65001}, utf8), true);
  }
  return 0;
}
