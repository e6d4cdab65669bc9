// Header lines, format and records of a word list.
#include "cli/word_list_reader.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <iterator>

namespace {

std::string lowered(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](char c) { return char(std::tolower(static_cast<unsigned char>(c))); });
  return out;
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// The line at offset, without its line break; *next is the offset after it.
std::string_view lineAt(std::string_view text, size_t offset, size_t* next) {
  size_t end = text.find('\n', offset);
  *next = end == std::string_view::npos ? text.size() : end + 1;
  if (end == std::string_view::npos) end = text.size();
  std::string_view line = text.substr(offset, end - offset);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// "#key:value" with a key of letters, digits and spaces; false for any other line.
bool splitHeaderLine(std::string_view line, std::string& key, std::string_view& value) {
  if (line.size() < 3 || line[0] != '#') return false;
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos || colon == 1) return false;
  const std::string_view k = line.substr(1, colon - 1);
  if (!std::all_of(k.begin(), k.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == ' ';
      }))
    return false;
  key = lowered(trimmed(k));
  value = trimmed(line.substr(colon + 1));
  return !key.empty();
}

bool separatorNamed(std::string_view value, char& out) {
  const std::string v = lowered(value);
  const struct {
    const char* name;
    char c;
  } names[] = {{"tab", '\t'},  {"comma", ','}, {"semicolon", ';'},
               {"space", ' '}, {"pipe", '|'},  {"colon", ':'}};
  for (const auto& n : names) {
    if (v == n.name) {
      out = n.c;
      return true;
    }
  }
  if (value.size() == 1 && value[0] != '"' && value[0] != '\n') {
    out = value[0];
    return true;
  }
  if (value == "\\t") {
    out = '\t';
    return true;
  }
  return false;
}

bool endsWithCsv(std::string_view name) {
  return name.size() >= 4 && lowered(name.substr(name.size() - 4)) == ".csv";
}

// A field of line (split at commas) starts with a double quote.
bool hasQuotedField(std::string_view line) {
  for (size_t i = 0; i < line.size(); ++i)
    if (line[i] == '"' && (i == 0 || line[i - 1] == ',')) return true;
  return false;
}

// The separator of a CSV line: the semicolon of the spreadsheets whose decimal mark is the
// comma when the line holds semicolons and no comma outside quotes, else the comma.
char csvSeparator(std::string_view line) {
  bool quoted = false, semicolon = false;
  for (char c : line) {
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == ',') return ',';
    semicolon = semicolon || c == ';';
  }
  return semicolon ? ';' : ',';
}

constexpr std::string_view kColumnNames[] = {
    "question", "answer", "explanation", "front", "back", "word", "words", "meaning",
    "meanings", "term", "definition", "translation", "reading", "example", "examples", "note",
    "notes", "comment", "comments", "hint", "tag", "tags", "english", "japanese", "kanji",
    "kana", "問題", "質問", "回答", "解答", "答え", "説明", "解説", "単語", "意味", "読み",
    "訳", "和訳", "英語", "日本語", "例文", "備考", "表", "裏", "漢字", "かな",
};

}  // namespace

size_t ReadWordListHeader(std::string_view text, std::string_view fileName,
                          WordListFormat& format, size_t* line,
                          std::vector<WordListProblem>& problems) {
  format = WordListFormat{};
  bool separatorGiven = false;
  size_t offset = 0;
  *line = 1;
  while (offset < text.size()) {
    size_t next = 0;
    const std::string_view l = lineAt(text, offset, &next);
    std::string key;
    std::string_view value;
    if (!splitHeaderLine(l, key, value)) break;
    if (key == "separator") {
      if (separatorNamed(value, format.separator)) {
        separatorGiven = true;
      } else {
        problems.push_back({*line, "unknown separator \"" + std::string(value) + "\" ignored"});
      }
    } else if (key == "html") {
      format.html = lowered(value) == "true";
    } else if (key == "columns") {
      format.columnNamesGiven = true;
    } else if (key.size() > 7 && key.ends_with(" column")) {
      size_t n = 0;
      const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
      if (ec == std::errc() && ptr == value.data() + value.size() && n >= 1) {
        format.skippedColumns.push_back(n - 1);
      } else {
        problems.push_back({*line, "#" + key + ": not a column number, ignored"});
      }
    }
    offset = next;
    ++*line;
  }
  std::sort(format.skippedColumns.begin(), format.skippedColumns.end());
  format.skippedColumns.erase(
      std::unique(format.skippedColumns.begin(), format.skippedColumns.end()),
      format.skippedColumns.end());

  if (!separatorGiven) {
    size_t next = 0;
    const std::string_view first = lineAt(text, offset, &next);
    if (first.find('\t') != std::string_view::npos) {
      format.separator = '\t';
    } else if (endsWithCsv(fileName)) {
      format.separator = csvSeparator(first);
    } else if (!hasQuotedField(first)) {
      format.bookFormat = true;
    }
  }
  return offset;
}

WordListRecords::WordListRecords(std::string_view text, size_t offset, size_t line,
                                 const WordListFormat& format)
    : text_(text), pos_(offset), line_(line), format_(format), quoting_(!format.bookFormat) {}

bool WordListRecords::next(WordListRecord& out, std::vector<WordListProblem>& problems) {
  if (pos_ >= text_.size()) return false;
  out.line = line_;
  out.fields.clear();
  if (format_.bookFormat) {
    readBookLine(out);
    return true;
  }
  const size_t start = pos_;
  if (!readSeparated(out)) {
    problems.push_back({out.line, "a quote that is never closed; read from here without quotes"});
    quoting_ = false;
    pos_ = start;
    line_ = out.line;
    out.fields.clear();
    readSeparated(out);
  }
  return true;
}

void WordListRecords::readBookLine(WordListRecord& out) {
  size_t next = 0;
  std::string_view l = lineAt(text_, pos_, &next);
  pos_ = next;
  ++line_;
  for (int i = 0; i < 2; ++i) {
    const size_t comma = l.find(',');
    if (comma == std::string_view::npos) break;
    out.fields.emplace_back(l.substr(0, comma));
    l.remove_prefix(comma + 1);
  }
  out.fields.emplace_back(l);
}

// One record of separated fields from pos_. False when a quoted field runs to the end of the
// text (pos_ and line_ are then left anywhere).
bool WordListRecords::readSeparated(WordListRecord& out) {
  const char sep = format_.separator;
  std::string field;
  bool atFieldStart = true;
  while (pos_ < text_.size()) {
    const char c = text_[pos_];
    if (atFieldStart && quoting_ && c == '"') {
      ++pos_;
      for (;;) {
        if (pos_ >= text_.size()) return false;
        const char q = text_[pos_];
        if (q == '"') {
          if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '"') {
            field += '"';
            pos_ += 2;
            continue;
          }
          ++pos_;
          break;
        }
        if (q == '\n' || (q == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n')) {
          field += ' ';
          pos_ += q == '\r' ? 2 : 1;
          ++line_;
          continue;
        }
        field += q;
        ++pos_;
      }
      atFieldStart = false;
      continue;
    }
    atFieldStart = false;
    if (c == sep) {
      out.fields.push_back(std::move(field));
      field.clear();
      atFieldStart = true;
      ++pos_;
    } else if (c == '\n' || (c == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n')) {
      pos_ += c == '\r' ? 2 : 1;
      ++line_;
      break;
    } else {
      field += c;
      ++pos_;
    }
  }
  out.fields.push_back(std::move(field));
  return true;
}

bool LooksLikeColumnNames(const std::vector<std::string>& fields) {
  size_t names = 0;
  for (const std::string& f : fields) {
    const std::string name = lowered(trimmed(f));
    if (name.empty()) continue;
    if (std::find(std::begin(kColumnNames), std::end(kColumnNames), name) ==
        std::end(kColumnNames))
      return false;
    ++names;
  }
  return names >= 2;
}
