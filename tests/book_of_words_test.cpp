// Books made of the words of other books: one encoding for the whole file, the bytes of one
// encoding kept as they are, words of several converted to UTF-8 after a byte-order mark.
#include "books/book_of_words.h"
#include "tests/support/program.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string kMark = "\xEF\xBB\xBF";

TEST(BookOfWordsTest, OneEncodingForTheWholeBook) {
  const std::string inu = toShiftJis("犬,いぬ,dog");
  const std::string cafe1252 = "caf\xE9,coffee,";
  struct Case {
    const char* what;
    std::vector<WordOfBook> words;
    UINT programCodePage;
    std::string bytes;
    bool utf8;
    size_t leftOut;
  } cases[] = {
      {"Shift_JIS words keep their bytes", {{inu, CP_ACP}, {"a,b,c\r", CP_ACP}}, 932,
       inu + "\na,b,c\r\n", false, 0},
      {"UTF-8 words keep theirs, after the mark", {{"Straße,street,", CP_UTF8}}, 932,
       kMark + "Straße,street,\n", true, 0},
      {"words of two encodings are converted", {{inu, CP_ACP}, {"길,road,", CP_UTF8}}, 932,
       kMark + "犬,いぬ,dog\n길,road,\n", true, 0},
      {"the program's code page is what CP_ACP stands for",
       {{cafe1252, CP_ACP}, {"길,road,", CP_UTF8}}, 1252, kMark + "café,coffee,\n길,road,\n", true,
       0},
      {"a line that is no text in its encoding is left out of a converted book",
       {{"\x81\x20,x,", CP_ACP}, {"길,road,", CP_UTF8}}, 932, kMark + "길,road,\n", true, 1},
      {"no word", {}, 932, "", false, 0},
  };
  for (const Case& c : cases) {
    const BookOfWords book = MakeBookOfWords(c.words, c.programCodePage);
    EXPECT_EQ(book.bytes, c.bytes) << c.what;
    EXPECT_EQ(book.utf8, c.utf8) << c.what;
    EXPECT_EQ(book.leftOut, c.leftOut) << c.what;
  }
}

}  // namespace
