// Word list to book: decode, split, map the columns, encode.
#include "cli/word_list_import.h"

#include "cli/book_writer.h"
#include "cli/html_text.h"
#include "cli/text_decoding.h"
#include "platform/host/utf8.h"

#include <cstdio>

namespace {

constexpr std::string_view kFullWidthComma = "\xEF\xBC\x8C";  // U+FF0C

std::string describe(uint32_t cp) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", unsigned(cp));
  return code;
}

}  // namespace

void AppendWithoutCommas(std::string& out, std::string_view s) {
  for (char c : s) {
    if (c == ',') {
      out += kFullWidthComma;
    } else {
      out += c;
    }
  }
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
  if (!encoder.append(bookLine, book, &missing)) {
    std::string shown;
    plat::appendUtf8(shown, missing);
    what = "\"" + shown + "\" (" + describe(missing) + ") is not in code page " +
           std::to_string(options.codePage) + ", left out";
    return false;
  }
  if (options.qlen > 0) {
    size_t characters = 0;
    for (unsigned char c : bookLine) characters += (c & 0xC0) != 0x80;
    if (characters > options.qlen) {
      what = "a word of " + std::to_string(characters - 1) +
             " characters; its page shows ERROR, as the drill reads up to " +
             std::to_string(options.qlen - 1) + " (qlen=" + std::to_string(options.qlen) +
             " in tavelko.ini)";
    }
  }
  return true;
}

ImportResult ImportWordList(std::string_view bytes, std::string_view fileName,
                            const ImportOptions& options, BookEncoder& encoder) {
  ImportResult result;
  DecodedText text;
  if (!DecodeWordList(bytes, options.from, text, &result.errorLine, result.error)) {
    result.encoding = text.encoding;
    return result;
  }
  result.read = true;
  result.encoding = text.encoding;
  result.book.reserve(text.utf8.size() + text.utf8.size() / 8);

  WordListFormat format;
  size_t line = 1;
  const size_t offset = ReadWordListHeader(text.utf8, fileName, format, &line, result.problems);
  WordListRecords records(text.utf8, offset, line, format);
  WordListRecord record;
  bool firstRecord = true;
  auto leaveOut = [&](size_t at, std::string what) {
    result.problems.push_back({at, std::move(what)});
    ++result.leftOut;
  };

  while (records.next(record, result.problems)) {
    std::vector<std::string>& fields = record.fields;
    const bool mayBeNames = firstRecord && !format.bookFormat && !format.columnNamesGiven;
    firstRecord = false;
    if (fields.size() == 1 && fields[0].empty()) {
      leaveOut(record.line, "an empty line, left out");
      continue;
    }
    for (auto it = format.skippedColumns.rbegin(); it != format.skippedColumns.rend(); ++it)
      if (*it < fields.size()) fields.erase(fields.begin() + ptrdiff_t(*it));
    if (mayBeNames && LooksLikeColumnNames(fields)) {
      result.problems.push_back({record.line, "column names, not imported"});
      continue;
    }
    if (format.html)
      for (std::string& f : fields) f = HtmlToText(f);
    if (fields.empty() || fields[0].empty()) {
      leaveOut(record.line, "no question, left out");
      continue;
    }
    if (fields.size() == 1) result.problems.push_back({record.line, "no answer"});

    std::string what;
    if (!AppendBookWord(fields, options, encoder, result.book, what)) {
      leaveOut(record.line, std::move(what));
      continue;
    }
    if (!what.empty()) result.problems.push_back({record.line, std::move(what)});
    ++result.words;
  }
  return result;
}
