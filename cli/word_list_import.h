// A word list turned into the bytes of a word book, in memory.
#pragma once

#include "cli/text_decoding.h"
#include "cli/word_list_reader.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct ImportOptions {
  enum class Header { Guess, Yes, No };

  std::string from;         // the list's encoding (an iconv name); empty: decided by its bytes
  unsigned codePage = 932;  // the book's code page
  size_t qlen = 0;          // characters of a line, its line feed included, that the drill
                            // reads (tavelko.ini's qlen); 0: no limit
  Header header = Header::Guess;  // whether the first row of the list is its column names
  bool html = true;         // false: fields are never read as HTML (--no-html)
};

struct ImportResult {
  bool read = false;        // false: the list could not be read as text (failure says where)
  DecodeFailure failure;
  std::string encoding;     // what the list was read as
  std::string book;         // the book's bytes: "question,answer,explanation\n" a word
  bool utf8Book = false;    // the code page could not hold every word: the book is UTF-8, with
                            // a byte-order mark
  size_t words = 0;
  size_t leftOut = 0;       // lines of words left out
  size_t sounds = 0;        // [sound:...] references left out
  WordListProblems problems;
};

// Turns the bytes of a word list (fileName: its name, for the CSV extension) into a book:
// the first field is the question, the second the answer, the others joined by a space the
// explanation. A comma in the question or the answer becomes the full-width comma; lines that
// are empty (or hold only spaces and tabs), lines without a question and lines with a NUL are
// left out and reported; a line of one field gets an empty answer and is reported, and so is a
// word longer than qlen lets the drill read (its page shows ERROR until qlen is raised). A
// first row of column names in a separated list is not imported (ColumnNames; options.header
// decides instead when given). Fields that hold HTML are read as text (LooksLikeHtml, or the
// export's #html:true), unless options.html is false; sound references are left out.
//
// The book is in the code page when it can hold every word, else in UTF-8 (and the first
// character it could not hold is reported); a book in UTF-8 (also for code page 65001) begins
// with the byte-order mark. bytes are taken: the list's
// text replaces them, so that the import holds the list once. The memory it holds at once
// stays under four times the list's size, whatever its shape; the time is linear in it. The
// encoder must be ok().
class BookEncoder;
ImportResult ImportWordList(std::string bytes, std::string_view fileName,
                            const ImportOptions& options, BookEncoder& encoder);

// Appends the word of fields (UTF-8 text: question, answer, then the explanation's parts, joined
// by a space where not empty) to book as one line in the code page. False, with book as it was
// and the reason in what, when the line cannot be a book's (a NUL, a character the code page
// cannot hold); true with what empty, or the warning when it is longer than qlen lets the drill
// read. fields must not be empty. (The word lists of a deck package are made with this.)
bool AppendBookWord(const std::vector<std::string>& fields, const ImportOptions& options,
                    BookEncoder& encoder, std::string& book, std::string& what);

// Appends s to out with each ASCII comma as the full-width comma, as a book's question and
// answer hold them.
void AppendWithoutCommas(std::string& out, std::string_view s);
