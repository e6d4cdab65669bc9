// Header lines, format and records of a word list.
//
// Sections: [text] small helpers on UTF-8 text, [problems], [header] lines and format,
// [records] fields one at a time, [names] the usual column names.
#include "cli/word_list_reader.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <iterator>

namespace {

// ---------------------------------------------------------------------------------------------
// [text]

// s in lower case: ASCII letters and the capitals of Latin-1 (À to Þ, so Ä, É, Ñ, Ü, ...).
std::string lowered(std::string_view s) {
  std::string out(s);
  for (size_t i = 0; i < out.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(out[i]);
    if (c < 0x80) {
      out[i] = char(std::tolower(c));
    } else if (c == 0xC3 && i + 1 < out.size()) {
      const unsigned char n = static_cast<unsigned char>(out[i + 1]);
      if (n >= 0x80 && n <= 0x9E && n != 0x97) out[i + 1] = char(n + 0x20);
      ++i;
    }
  }
  return out;
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

bool isLineBreak(char c) { return c == '\n' || c == '\r'; }

// The first line break at or after from (LF, or CR alone or before LF); text.size() when none.
size_t findLineBreak(std::string_view text, size_t from) {
  for (size_t i = from; i < text.size(); ++i)
    if (isLineBreak(text[i])) return i;
  return text.size();
}

// The bytes of the line break at pos: 2 for CR LF, 1 for LF or CR alone, 0 at the end.
size_t lineBreakLength(std::string_view text, size_t pos) {
  if (pos >= text.size()) return 0;
  return text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n' ? 2 : 1;
}

// The line at offset, without its line break; *next is the offset after it.
std::string_view lineAt(std::string_view text, size_t offset, size_t* next) {
  const size_t end = findLineBreak(text, offset);
  *next = end + lineBreakLength(text, end);
  return text.substr(offset, end - offset);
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
  if (value.size() == 1 && value[0] != '"' && !isLineBreak(value[0])) {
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

// ---------------------------------------------------------------------------------------------
// [names]

// The usual names of the columns of a word list, in lower case: English, Japanese, German,
// French, Spanish, Italian, Portuguese, Korean and Chinese (simplified and traditional).
constexpr std::string_view kColumnNames[] = {
    // English
    "question", "answer", "explanation", "front", "back", "word", "words", "meaning",
    "meanings", "term", "definition", "translation", "reading", "example", "examples", "note",
    "notes", "comment", "comments", "hint", "tag", "tags", "english", "japanese", "kanji",
    "kana",
    // Japanese
    "問題", "質問", "回答", "解答", "答え", "説明", "解説", "単語", "意味", "読み", "訳", "和訳",
    "英語", "日本語", "例文", "備考", "表", "裏", "漢字", "かな",
    // German
    "wort", "wörter", "bedeutung", "bedeutungen", "beispiel", "beispiele", "beispielsatz",
    "übersetzung", "frage", "antwort", "erklärung", "vorderseite", "rückseite", "begriff",
    "notiz", "notizen", "kommentar", "hinweis", "deutsch", "englisch", "aussprache",
    // French
    "mot", "mots", "sens", "signification", "définition", "traduction", "réponse",
    "explication", "exemple", "exemples", "recto", "verso", "terme", "remarque", "français",
    "anglais", "prononciation",
    // Spanish
    "palabra", "palabras", "significado", "definición", "traducción", "pregunta", "respuesta",
    "explicación", "ejemplo", "ejemplos", "término", "nota", "notas", "anverso", "reverso",
    "español", "inglés", "pronunciación",
    // Italian
    "parola", "parole", "significato", "definizione", "traduzione", "domanda", "risposta",
    "spiegazione", "esempio", "esempi", "termine", "fronte", "retro", "italiano", "inglese",
    "pronuncia",
    // Portuguese
    "palavra", "palavras", "definição", "tradução", "explicação", "exemplo", "exemplos",
    "termo", "frente", "português", "pronúncia",
    // Korean
    "단어", "뜻", "의미", "예문", "질문", "답", "정답", "설명", "번역", "앞면", "뒷면", "발음",
    "메모", "한국어", "영어", "한자",
    // Chinese
    "词语", "词汇", "单词", "生词", "意思", "含义", "释义", "例句", "问题", "答案", "解释",
    "翻译", "拼音", "正面", "背面", "备注", "中文", "英文", "汉字", "詞語", "詞彙", "單詞",
    "問題", "解釋", "翻譯", "備註", "拼音", "漢字",
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// [problems]

const char* WordListProblems::plural(Kind kind) {
  switch (kind) {
    case kHeaderLine: return "header lines that cannot be obeyed, ignored";
    case kOpenQuote: return "quotes never closed";
    case kColumnNames: return "rows of column names, not imported";
    case kEmptyLine: return "empty lines, left out";
    case kNoQuestion: return "lines without a question, left out";
    case kNoAnswer: return "lines without an answer";
    case kNul: return "lines with a NUL character, left out";
    case kLongWord: return "words longer than the drill reads";
    case kCodePage: return "characters not in the code page";
    case kKinds: break;
  }
  return "";
}

// ---------------------------------------------------------------------------------------------
// [header]

size_t ReadWordListHeader(std::string_view text, std::string_view fileName,
                          WordListFormat& format, size_t* line, WordListProblems& problems) {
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
        problems.add(WordListProblems::kHeaderLine, *line, [&] {
          return "unknown separator \"" + std::string(value) + "\" ignored";
        });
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
        problems.add(WordListProblems::kHeaderLine, *line,
                     [&] { return "#" + key + ": not a column number, ignored"; });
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

// ---------------------------------------------------------------------------------------------
// [records]

WordListRecords::WordListRecords(std::string_view text, size_t offset, size_t line,
                                 const WordListFormat& format)
    : text_(text),
      pos_(offset),
      recordEnd_(offset),
      next_(offset),
      line_(line),
      format_(format),
      quoting_(!format.bookFormat) {}

size_t WordListRecords::lineBreakAt(size_t pos) const { return lineBreakLength(text_, pos); }

// Where the record from next_ ends (its line break, or the end of the text), with the line
// breaks inside its quotes in *lines; npos when a quoted field runs to the end of the text.
size_t WordListRecords::scanRecord(size_t* lines) const {
  *lines = 0;
  if (!quoting_) return findLineBreak(text_, next_);
  const char sep = format_.separator;
  bool atFieldStart = true;
  for (size_t i = next_; i < text_.size(); ++i) {
    const char c = text_[i];
    if (atFieldStart && c == '"') {
      for (++i;; ++i) {
        const void* q = std::memchr(text_.data() + i, '"', text_.size() - i);
        if (!q) return std::string_view::npos;
        const size_t at = size_t(static_cast<const char*>(q) - text_.data());
        for (size_t k = i; k < at; ++k)
          if (text_[k] == '\n' || (text_[k] == '\r' && text_[k + 1] != '\n')) ++*lines;
        i = at;
        if (i + 1 < text_.size() && text_[i + 1] == '"') {
          ++i;  // a doubled quote: one quote, the field goes on
          continue;
        }
        break;
      }
      atFieldStart = false;
    } else if (c == sep) {
      atFieldStart = true;
    } else if (isLineBreak(c)) {
      return i;
    } else {
      atFieldStart = false;
    }
  }
  return text_.size();
}

bool WordListRecords::nextRecord(size_t* line, WordListProblems* problems) {
  if (next_ >= text_.size()) return false;
  size_t lines = 0;
  size_t end = scanRecord(&lines);
  if (end == std::string_view::npos) {
    problems->add(WordListProblems::kOpenQuote, line_, [] {
      return std::string("a quote that is never closed; read from here without quotes");
    });
    quoting_ = false;
    end = scanRecord(&lines);
  }
  *line = line_;
  pos_ = next_;
  recordEnd_ = end;
  next_ = end + lineBreakAt(end);
  line_ += lines + (end < text_.size() ? 1 : 0);
  fieldsLeft_ = true;
  bookCommas_ = 0;
  return true;
}

bool WordListRecords::nextField(WordListField& out) {
  if (!fieldsLeft_) return false;
  out.buffer = nullptr;
  const char* const data = text_.data();
  if (format_.bookFormat) {
    const void* comma =
        bookCommas_ < 2 ? std::memchr(data + pos_, ',', recordEnd_ - pos_) : nullptr;
    const size_t end = comma ? size_t(static_cast<const char*>(comma) - data) : recordEnd_;
    out.text = text_.substr(pos_, end - pos_);
    if (comma) {
      ++bookCommas_;
      pos_ = end + 1;
    } else {
      fieldsLeft_ = false;
      pos_ = recordEnd_;
    }
    return true;
  }
  const char sep = format_.separator;
  size_t i = pos_;
  const void* close =
      quoting_ && i < recordEnd_ && data[i] == '"' ? std::memchr(data + i + 1, '"', recordEnd_ - i - 1)
                                                   : nullptr;
  const size_t closeAt = close ? size_t(static_cast<const char*>(close) - data) : 0;
  if (close && (closeAt + 1 == recordEnd_ || data[closeAt + 1] == sep) &&
      std::find_if(data + i + 1, data + closeAt, isLineBreak) == data + closeAt) {
    // A quoted field with no doubled quote, line break or text after its close: as it stands.
    out.text = text_.substr(i + 1, closeAt - i - 1);
    i = closeAt + 1;
  } else if (quoting_ && i < recordEnd_ && data[i] == '"') {
    // A quoted field: a doubled quote is one, a line break a space; what follows the closing
    // quote up to the separator belongs to the field too. The record's scan found the close.
    buffer_.clear();
    for (++i;;) {
      const char c = data[i];
      if (c == '"') {
        if (i + 1 < text_.size() && data[i + 1] == '"') {
          buffer_ += '"';
          i += 2;
          continue;
        }
        ++i;
        break;
      }
      if (isLineBreak(c)) {
        buffer_ += ' ';
        i += lineBreakLength(text_, i);
        continue;
      }
      // Up to the next quote or line break at once.
      size_t run = i;
      while (run < text_.size() && data[run] != '"' && !isLineBreak(data[run])) ++run;
      buffer_.append(data + i, run - i);
      i = run;
    }
    const void* s = std::memchr(data + i, sep, recordEnd_ - i);
    const size_t end = s ? size_t(static_cast<const char*>(s) - data) : recordEnd_;
    buffer_.append(data + i, end - i);
    out.text = buffer_;
    out.buffer = &buffer_;
    i = end;
  } else {
    const void* s = std::memchr(data + i, sep, recordEnd_ - i);
    const size_t end = s ? size_t(static_cast<const char*>(s) - data) : recordEnd_;
    out.text = text_.substr(i, end - i);
    i = end;
  }
  if (i < recordEnd_) {
    pos_ = i + 1;  // past the separator; another field follows, perhaps an empty one
  } else {
    pos_ = recordEnd_;
    fieldsLeft_ = false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// [names]

void ColumnNames::feed(std::string_view field) {
  if (!all_) return;
  // No name is longer; a longer field is a word, and is not copied to find out.
  constexpr size_t kLongestName = 64;
  field = trimmed(field);
  if (field.size() > kLongestName) {
    all_ = false;
    return;
  }
  const std::string name = lowered(field);
  if (name.empty()) return;
  if (std::find(std::begin(kColumnNames), std::end(kColumnNames), name) ==
      std::end(kColumnNames)) {
    all_ = false;
    return;
  }
  ++names_;
}
