// The lines of a word list as fields: its header lines, its format, and its records.
//
// A word list (UTF-8 text here) may open with the header lines of a flash-card export,
// "#key:value" each: #separator:Tab (or Comma, Semicolon, Space, Pipe, Colon, or the character
// itself), #html:true, #columns:..., "#tags column:N" and the other "#... column:N" lines (the
// columns of tags, note types, decks and ids, which hold no words). They are read, not imported.
//
// Then the format: a separator named by the header; else tab-separated when the first line
// after the header holds a tab; else CSV when the file's name ends in ".csv" (separated by
// semicolons when that line holds some and no comma outside quotes) or a field of that line
// starts with a double quote; else the book format itself (the first two commas separate,
// the explanation keeps the others). Separated fields follow RFC 4180: a field may be quoted,
// a doubled quote inside stands for one, and a line break inside quotes becomes a space.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct WordListFormat {
  bool bookFormat = false;       // the first two commas separate, no quoting
  char separator = ',';          // otherwise: the field separator
  bool html = false;             // #html:true: fields hold HTML
  bool columnNamesGiven = false; // #columns: the names are in the header, not in a first row
  std::vector<size_t> skippedColumns;  // columns that are not imported, from 0
};

struct WordListProblem {
  size_t line;       // from 1
  std::string what;
};

// Reads the header lines at the top of text and decides the format (above); fileName decides
// CSV by its extension. Returns the offset of the first line after the header; *line is set to
// its number. A header line that cannot be obeyed is reported in problems and ignored.
size_t ReadWordListHeader(std::string_view text, std::string_view fileName,
                          WordListFormat& format, size_t* line,
                          std::vector<WordListProblem>& problems);

struct WordListRecord {
  size_t line = 0;                  // the line it starts on, from 1
  std::vector<std::string> fields;  // an empty line has one empty field
};

// The records of text from offset on, one at a time.
class WordListRecords {
 public:
  WordListRecords(std::string_view text, size_t offset, size_t line, const WordListFormat& format);
  // The next record; false when the text is done. A quote that is never closed is reported in
  // problems once, and the text from its record on is read without quoting.
  bool next(WordListRecord& out, std::vector<WordListProblem>& problems);

 private:
  bool readSeparated(WordListRecord& out);
  void readBookLine(WordListRecord& out);

  std::string_view text_;
  size_t pos_;
  size_t line_;
  const WordListFormat& format_;
  bool quoting_;
};

// True when the fields are column names rather than words: at least two of them are not
// empty, and each of those is one of the usual names of such columns ("question", "answer",
// "front", "back", "word", "meaning", "問題", "答え", "意味", ... in any case).
bool LooksLikeColumnNames(const std::vector<std::string>& fields);
