// Word list to book: decode, split, map the columns, encode.
//
// Two passes over the list's text: the first reads every record, reports its problems and finds
// whether the code page holds every word and how long the book will be; the second writes the
// book into a buffer of exactly that size, in the code page or in UTF-8. So no line is ever
// kept twice, and no book is ever converted again as a whole.
//
// Sections: small helpers on text, the Importer (its two passes: run, the fields of a record,
// the reports, the book's lines emitted), then AppendWithoutCommas, AppendBookWord and
// ImportWordList.
#include "cli/word_list_import.h"

#include "books/book_encoding.h"
#include "cli/book_writer.h"
#include "cli/html_text.h"
#include "platform/host/utf8.h"

#include <cstdio>
#include <utility>

namespace {

constexpr std::string_view kFullWidthComma = "\xEF\xBC\x8C";  // U+FF0C
constexpr std::string_view kSoundStart = "[sound:";

bool isBlank(std::string_view s) {
  for (char c : s)
    if (c != ' ' && c != '\t') return false;
  return true;
}

size_t characters(std::string_view utf8) {
  size_t n = 0;
  for (unsigned char c : utf8) n += (c & 0xC0) != 0x80;
  return n;
}

std::string describe(uint32_t cp) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", unsigned(cp));
  return code;
}

class Importer {
 public:
  Importer(std::string_view text, std::string_view fileName, const ImportOptions& options,
           BookEncoder& encoder, ImportResult& result)
      : text_(text), options_(options), encoder_(encoder), result_(result) {
    offset_ = ReadWordListHeader(text, fileName, format_, &firstLine_, result.problems);
  }

  // The measuring pass: problems, counts, the encoding and the size of the book.
  void measure() {
    writing_ = false;
    run();
    result_.utf8Book = !fits_ && options_.codePage != CP_UTF8;
  }

  // The writing pass, into result_.book.
  void write() {
    writing_ = true;
    std::string& book = result_.book;
    // A UTF-8 book carries the mark, so that the drill reads it as UTF-8 whatever its first
    // block holds and whatever --codepage it is started with.
    const bool utf8 = (result_.utf8Book || options_.codePage == CP_UTF8) && result_.words > 0;
    book.reserve(utf8 ? utf8Bytes_ + kUtf8MarkLength : codePageBytes_);
    if (utf8) book.assign(kUtf8Mark, kUtf8MarkLength);
    run();
  }

 private:
  void run() {
    WordListRecords records(text_, offset_, firstLine_, format_);
    WordListProblems* const problems = writing_ ? nullptr : &result_.problems;
    size_t line = 0;
    bool first = true;
    while (records.nextRecord(&line, problems ? problems : &unused_)) {
      const bool candidate = first && options_.header != ImportOptions::Header::No &&
                             !format_.columnNamesGiven &&
                             (options_.header == ImportOptions::Header::Yes ||
                              !format_.bookFormat);
      first = false;
      ColumnNames names;
      size_t kept = 0;
      const bool blank = readFields(records, candidate ? &names : nullptr, &kept);
      if (blank) {
        leaveOut(WordListProblems::kEmptyLine, line, "an empty line, left out");
        continue;
      }
      if (candidate &&
          (options_.header == ImportOptions::Header::Yes || names.areNames())) {
        report(WordListProblems::kColumnNames, line, [] {
          return std::string("column names, not imported");
        });
        continue;
      }
      if (isBlank(question_.text)) {
        leaveOut(WordListProblems::kNoQuestion, line, "no question, left out");
        continue;
      }
      if (kept == 1)
        report(WordListProblems::kNoAnswer, line, [] { return std::string("no answer"); });
      const std::string_view nul("\0", 1);
      if (question_.text.find(nul) != std::string_view::npos ||
          answer_.text.find(nul) != std::string_view::npos ||
          explanation_.text.find(nul) != std::string_view::npos) {
        leaveOut(WordListProblems::kNul, line, "a NUL character (U+0000), left out");
        continue;
      }
      emitLine(line);
      if (!writing_) ++result_.words;
    }
    if (!writing_) result_.sounds = sounds_;
    // The longest line's copies are not kept for the other pass.
    question_ = answer_ = explanation_ = FieldValue{};
  }

  // A field's text for the book: a part of the list (or of the reader's buffer, taken over)
  // as it stands, or the text made of it in own.
  struct FieldValue {
    std::string own;
    std::string_view text;

    void clear() {
      own.clear();
      text = {};
    }
    // Takes the field as the whole value.
    void take(WordListField& field, bool html, size_t* sounds) {
      if (!html && field.text.find(kSoundStart) == std::string_view::npos) {
        if (field.buffer) {
          own.swap(*field.buffer);  // the reader's buffer: no copy
          text = own;
        } else {
          text = field.text;  // a part of the list, which lives as long as the import
        }
        return;
      }
      own.reserve(field.text.size());  // the text is never longer than the field
      AppendFieldText(field.text, html, own, sounds);
      text = own;
    }
    // Appends the field after a space, when it gives any text.
    void join(const WordListField& field, bool html, size_t* sounds) {
      if (text.empty() && !field.buffer && !html &&
          field.text.find(kSoundStart) == std::string_view::npos) {
        text = field.text;  // the one field so far: kept where it stands
        return;
      }
      if (text.data() != own.data()) own.assign(text);
      const size_t before = own.size();
      own.reserve(before + 1 + field.text.size());
      if (before > 0) own += ' ';
      AppendFieldText(field.text, html, own, sounds);
      if (before > 0 && own.size() == before + 1) own.resize(before);
      text = own;
    }
  };

  // Reads the fields of the record into question_, answer_ and explanation_; *kept is the
  // number of fields imported (those not in a skipped column). True when every field is blank.
  bool readFields(WordListRecords& records, ColumnNames* names, size_t* kept) {
    question_.clear();
    answer_.clear();
    explanation_.clear();
    bool blank = true;
    size_t column = 0;
    auto skip = format_.skippedColumns.begin();
    const auto skipEnd = format_.skippedColumns.end();
    WordListField field;
    while (records.nextField(field)) {
      const size_t i = column++;
      blank = blank && isBlank(field.text);
      while (skip != skipEnd && *skip < i) ++skip;
      if (skip != skipEnd && *skip == i) continue;
      if (names) names->feed(field.text);
      const bool html = options_.html && (format_.html || LooksLikeHtml(field.text));
      if (*kept == 0) {
        question_.take(field, html, &sounds_);
      } else if (*kept == 1) {
        answer_.take(field, html, &sounds_);
      } else {
        // The explanation: the fields that are not empty, joined by a space.
        explanation_.join(field, html, &sounds_);
      }
      ++*kept;
    }
    return blank;
  }

  template <typename What>
  void report(WordListProblems::Kind kind, size_t line, What&& what) {
    if (!writing_) result_.problems.add(kind, line, std::forward<What>(what));
  }
  void leaveOut(WordListProblems::Kind kind, size_t line, const char* what) {
    report(kind, line, [what] { return std::string(what); });
    if (!writing_) ++result_.leftOut;
  }

  // One line of the book: question, comma, answer, comma, explanation, line feed.
  void emitLine(size_t line) {
    line_ = line;
    encoder_.startLine();
    emitWithoutCommas(question_.text);
    emit(",");
    emitWithoutCommas(answer_.text);
    emit(",");
    emit(explanation_.text);
    emit("\n");
    if (!writing_ && options_.qlen > 0) {
      const size_t n = characters(question_.text) + characters(answer_.text) +
                       characters(explanation_.text) + 3;
      if (n > options_.qlen)
        report(WordListProblems::kLongWord, line, [&] {
          return "a word of " + std::to_string(n - 1) +
                 " characters; its page shows ERROR, as the drill reads up to " +
                 std::to_string(options_.qlen - 1) + " (qlen=" + std::to_string(options_.qlen) +
                 " in tavelko.ini)";
        });
    }
  }

  // s with each ASCII comma as the full-width comma, which the book does not take for a
  // separator.
  void emitWithoutCommas(std::string_view s) {
    for (size_t comma = s.find(','); comma != std::string_view::npos; comma = s.find(',')) {
      emit(s.substr(0, comma));
      emit(kFullWidthComma);
      s.remove_prefix(comma + 1);
    }
    emit(s);
  }

  void emit(std::string_view piece) {
    if (piece.empty()) return;
    if (writing_) {
      if (result_.utf8Book) {
        result_.book += piece;
      } else {
        encoder_.add(piece, &result_.book, nullptr, nullptr);  // the first pass found it fits
      }
      return;
    }
    utf8Bytes_ += piece.size();
    if (!fits_) return;
    uint32_t missing = 0;
    if (encoder_.add(piece, nullptr, &codePageBytes_, &missing)) return;
    fits_ = false;
    report(WordListProblems::kCodePage, line_, [&] {
      std::string shown;
      plat::appendUtf8(shown, missing);
      return "\"" + shown + "\" (" + describe(missing) + ") is not in code page " +
             std::to_string(options_.codePage) + ": the book is written in UTF-8";
    });
  }

  std::string_view text_;
  const ImportOptions& options_;
  BookEncoder& encoder_;
  ImportResult& result_;
  WordListFormat format_;
  size_t offset_ = 0;
  size_t firstLine_ = 1;
  bool writing_ = false;
  bool fits_ = true;           // the code page holds every word so far
  size_t utf8Bytes_ = 0;       // the book's length in UTF-8, without the mark
  size_t codePageBytes_ = 0;   // and in the code page, while it fits
  size_t sounds_ = 0;
  size_t line_ = 0;            // the line being emitted
  FieldValue question_, answer_, explanation_;
  WordListProblems unused_;    // the writing pass reports nothing
};

}  // namespace

void AppendWithoutCommas(std::string& out, std::string_view s) {
  for (size_t comma = s.find(','); comma != std::string_view::npos; comma = s.find(',')) {
    out += s.substr(0, comma);
    out += kFullWidthComma;
    s.remove_prefix(comma + 1);
  }
  out += s;
}

bool AppendBookWord(const std::vector<std::string>& fields, const ImportOptions& options,
                    BookEncoder& encoder, std::string& book, std::string& what) {
  std::string bookLine;
  what.clear();
  AppendWithoutCommas(bookLine, fields[0]);
  bookLine += ',';
  if (fields.size() > 1) AppendWithoutCommas(bookLine, fields[1]);
  bookLine += ',';
  bool first = true;
  for (size_t i = 2; i < fields.size(); ++i) {
    if (fields[i].empty()) continue;
    if (!first) bookLine += ' ';
    bookLine += fields[i];
    first = false;
  }
  if (bookLine.find('\0') != std::string::npos) {
    what = "a NUL character (U+0000), left out";
    return false;
  }
  bookLine += '\n';
  uint32_t missing = 0;
  const size_t before = book.size();
  encoder.startLine();
  if (!encoder.add(bookLine, &book, nullptr, &missing)) {
    book.resize(before);
    std::string shown;
    plat::appendUtf8(shown, missing);
    what = "\"" + shown + "\" (" + describe(missing) + ") is not in code page " +
           std::to_string(options.codePage) + ", left out";
    return false;
  }
  const size_t n = characters(bookLine);
  if (options.qlen > 0 && n > options.qlen) {
    what = "a word of " + std::to_string(n - 1) +
           " characters; its page shows ERROR, as the drill reads up to " +
           std::to_string(options.qlen - 1) + " (qlen=" + std::to_string(options.qlen) +
           " in tavelko.ini)";
  }
  return true;
}

ImportResult ImportWordList(std::string bytes, std::string_view fileName,
                            const ImportOptions& options, BookEncoder& encoder) {
  ImportResult result;
  if (!DecodeWordList(bytes, options.from, &result.encoding, result.failure)) return result;
  result.read = true;
  Importer importer(bytes, fileName, options, encoder, result);
  importer.measure();
  importer.write();
  return result;
}
