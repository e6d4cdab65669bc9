// Books made of the words of other books: the missed words (tavelko missed) and the day's review
// (review.txt). Call MakeBookOfWords for any book whose words come from books of more than one
// encoding, so that one file never mixes encodings.
//
// The words may come from Shift_JIS books and UTF-8 books at once. When they all share one
// encoding, each line keeps its bytes exactly as in its book; when not, every line is converted
// to UTF-8. A book in UTF-8 always begins with the byte-order mark, which makes the loader read it
// as UTF-8 whatever its first block holds (book_encoding.h).
#pragma once

#include "platform/win32.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

struct WordOfBook {
  std::string_view line;  // the word's line as in its book, without its line feed
  UINT codePage;          // its book's encoding: CP_UTF8, CP_ACP or a code page number
};

struct BookOfWords {
  std::string bytes;    // the book: each word's line and a line feed
  bool utf8 = false;    // written in UTF-8 (with the byte-order mark)
  size_t leftOut = 0;   // lines that are no text in their book's encoding, left out of a
                        // converted book (their pages showed ERROR in the drill)
};

// The book of words in their order. CP_ACP stands for programCodePage (the program's code page,
// --codepage), which is what the words' books that are not UTF-8 are in.
BookOfWords MakeBookOfWords(std::span<const WordOfBook> words, UINT programCodePage);
