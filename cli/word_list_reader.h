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
// A line ends at LF, CR LF or CR alone (the line ends of old Macintosh files).
//
// Records are read a field at a time, so that a line of any length or any number of fields
// costs no more than its own bytes.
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
  std::vector<size_t> skippedColumns;  // columns that are not imported, from 0, sorted
};

struct WordListProblem {
  size_t line;       // from 1
  std::string what;
};

// The problems of one list in the order of its lines. Each kind is listed up to
// kListedPerKind times; those after are only counted, so that a list of millions of faulty
// lines holds no more than that many reports.
class WordListProblems {
 public:
  enum Kind {
    kHeaderLine, kOpenQuote, kColumnNames, kEmptyLine, kNoQuestion, kNoAnswer, kNul,
    kLongWord, kCodePage, kKinds
  };
  static constexpr size_t kListedPerKind = 1000;

  // Lists what (made only when it is listed) at line, or counts it.
  template <typename What>
  void add(Kind kind, size_t line, What&& what) {
    if (listedOf_[kind] < kListedPerKind) {
      ++listedOf_[kind];
      listed_.push_back({line, what()});
    } else {
      ++unlisted_[kind];
    }
  }
  const std::vector<WordListProblem>& listed() const { return listed_; }
  // Problems of the kind counted beyond those listed.
  size_t unlisted(Kind kind) const { return unlisted_[kind]; }
  // What the kind's problems are, in the plural ("empty lines, left out").
  static const char* plural(Kind kind);

 private:
  std::vector<WordListProblem> listed_;
  size_t listedOf_[kKinds] = {};
  size_t unlisted_[kKinds] = {};
};

// Reads the header lines at the top of text and decides the format (above); fileName decides
// CSV by its extension. Returns the offset of the first line after the header; *line is set to
// its number. A header line that cannot be obeyed is reported in problems and ignored.
size_t ReadWordListHeader(std::string_view text, std::string_view fileName,
                          WordListFormat& format, size_t* line, WordListProblems& problems);

// One field of a record: its text, which lives until the next field is read. A quoted field is
// in the reader's own buffer, which the caller may take (swap with an empty string of its own).
struct WordListField {
  std::string_view text;
  std::string* buffer;  // the buffer text is in, or null when text is part of the list
};

// The records of text from offset on, one at a time, a field at a time.
class WordListRecords {
 public:
  WordListRecords(std::string_view text, size_t offset, size_t line, const WordListFormat& format);
  // Starts the next record; false when the text is done. *line is the line it starts on. A
  // quote that is never closed is reported once, and the text from its record on is read
  // without quoting.
  bool nextRecord(size_t* line, WordListProblems* problems);
  // The next field of the record started; false when it has no more. An empty line has one
  // empty field.
  bool nextField(WordListField& out);

 private:
  size_t scanRecord(size_t* lines) const;
  size_t lineBreakAt(size_t pos) const;

  std::string_view text_;
  size_t pos_;        // the next field's first byte
  size_t recordEnd_;  // where the record's line break starts
  size_t next_;       // the next record's first byte
  size_t line_;
  const WordListFormat& format_;
  bool quoting_;
  bool fieldsLeft_ = false;
  int bookCommas_ = 0;  // book format: the separating commas read in this record
  std::string buffer_;
};

// Whether the fields of a first row are column names rather than words: each field that is
// not empty is one of the usual names of such columns ("question", "answer", "front", "back",
// "word", "meaning", "問題", "答え", "意味", "Wort", "palabra", "단어", "意思", ... in any
// case), and at least two are. Fed one field at a time.
class ColumnNames {
 public:
  void feed(std::string_view field);
  bool areNames() const { return all_ && names_ >= 2; }

 private:
  bool all_ = true;
  size_t names_ = 0;
};
