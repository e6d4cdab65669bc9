// HTML fields to plain text, and the references to sound files that a drill cannot play.
#include "cli/html_text.h"

#include "platform/host/utf8.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <iterator>

namespace {

constexpr std::string_view kSpaceTags[] = {
    "br", "div", "p", "li", "ul", "ol", "tr", "td", "th", "table", "tbody", "thead", "h1",
    "h2", "h3", "h4", "h5", "h6", "blockquote", "pre", "hr", "dd", "dt", "dl", "section",
};

// The tags that make a field HTML when no header said so: those of text markup.
constexpr std::string_view kMarkupTags[] = {
    "br", "b", "i", "u", "s", "em", "strong", "div", "span", "p", "ruby", "rt", "rp",
    "font", "sup", "sub", "ul", "ol", "li", "hr",
};

struct Entity {
  std::string_view name;
  const char* text;
};
constexpr Entity kEntities[] = {
    {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", " "},
};

// The longest entity looked at, its '&' and ';' included: "&#x10FFFF;" and a little room.
constexpr size_t kLongestEntity = 12;

constexpr std::string_view kSound = "[sound:";

bool isLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// The first place of needle at or after a position, for positions that only grow: each part
// of the text is searched once, so that many starts of a tag that never closes cost no more
// than the text.
class NextOf {
 public:
  NextOf(std::string_view text, std::string_view needle) : text_(text), needle_(needle) {}
  size_t from(size_t i) {
    if (!searched_ || (at_ != std::string_view::npos && at_ < i)) {
      at_ = text_.find(needle_, i);
      searched_ = true;
    }
    return at_;
  }

 private:
  std::string_view text_, needle_;
  size_t at_ = 0;
  bool searched_ = false;
};

// The name of the tag that starts at text[i] == '<' ("/b" is "b"), lowered, with *nameEnd the
// index after it; empty when no tag name follows.
std::string tagName(std::string_view text, size_t i, size_t* nameEnd, bool* closing) {
  size_t j = i + 1;
  *closing = j < text.size() && text[j] == '/';
  if (*closing) ++j;
  if (j >= text.size() || !isLetter(text[j])) return {};
  const size_t start = j;
  while (j < text.size() && std::isalnum(static_cast<unsigned char>(text[j])) && j - start < 16)
    ++j;
  std::string name(text.substr(start, j - start));
  std::transform(name.begin(), name.end(), name.begin(),
                 [](char c) { return char(std::tolower(static_cast<unsigned char>(c))); });
  *nameEnd = j;
  return name;
}

// At text[i] == '&': the entity's text appended to out (when out is given) and its length;
// 0 when no entity starts here.
size_t entityAt(std::string_view text, size_t i, std::string* out) {
  const std::string_view window = text.substr(i + 1, kLongestEntity - 1);
  const size_t semi = window.find(';');
  if (semi == std::string_view::npos) return 0;
  const std::string_view body = window.substr(0, semi);
  const size_t length = semi + 2;
  if (body.size() >= 2 && body[0] == '#') {
    const bool hex = body[1] == 'x' || body[1] == 'X';
    const std::string_view digits = body.substr(hex ? 2 : 1);
    if (digits.empty()) return 0;
    uint32_t cp = 0;
    for (char c : digits) {
      const int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                    : hex && std::isxdigit(static_cast<unsigned char>(c))
                        ? std::tolower(static_cast<unsigned char>(c)) - 'a' + 10
                        : -1;
      if (d < 0) return 0;
      cp = cp * (hex ? 16 : 10) + uint32_t(d);
      if (cp > 0x10FFFF) return 0;
    }
    if (cp == 0 || !plat::isScalarValue(cp)) return 0;
    if (out) plat::appendUtf8(*out, cp == 0xA0 ? uint32_t(' ') : cp);
    return length;
  }
  for (const Entity& e : kEntities) {
    if (body == e.name) {
      if (out) *out += e.text;
      return length;
    }
  }
  return 0;
}

// Appends the text of field to out, leaving sound references out (and HTML, with html).
class FieldText {
 public:
  FieldText(std::string_view field, bool html, std::string& out)
      : text_(field), html_(html), out_(out), start_(out.size()), gt_(field, ">"),
        commentEnd_(field, "-->"), rpEnd_(field, "</rp>"), bracket_(field, "]") {}

  size_t run() {
    size_t sounds = 0;
    for (size_t i = 0; i < text_.size();) {
      const char c = text_[i];
      if (c == '[' && text_.substr(i, kSound.size()) == kSound) {
        const size_t close = bracket_.from(i + kSound.size());
        if (close != std::string_view::npos) {
          ++sounds;
          i = close + 1;
          continue;
        }
      }
      if (html_ && c == '<') {
        if (const size_t n = tag(i)) {
          i += n;
          continue;
        }
      } else if (html_ && c == '&') {
        std::string entity;
        if (const size_t n = entityAt(text_, i, &entity)) {
          for (char e : entity) put(e);
          i += n;
          continue;
        }
      }
      put(c);
      ++i;
    }
    if (html_ && out_.size() > start_ && out_.back() == ' ') out_.pop_back();
    return sounds;
  }

 private:
  // One character of text; with html, white space runs are one space, none at the start.
  void put(char c) {
    if (!html_) {
      out_ += c;
    } else if (isSpace(c)) {
      if (out_.size() > start_ && out_.back() != ' ') out_ += ' ';
    } else {
      out_ += c;
    }
  }

  // At text_[i] == '<': what the tag or comment stands for put out, and its length; 0 when no
  // tag starts here.
  size_t tag(size_t i) {
    if (text_.substr(i, 4) == "<!--") {
      const size_t end = commentEnd_.from(i + 4);
      return end == std::string_view::npos ? 0 : end + 3 - i;
    }
    size_t nameEnd = 0;
    bool closing = false;
    const std::string name = tagName(text_, i, &nameEnd, &closing);
    if (name.empty()) return 0;
    const size_t end = gt_.from(nameEnd);
    if (end == std::string_view::npos) return 0;
    if (name == "rt") {
      put(closing ? ')' : '(');
    } else if (name == "rp" && !closing) {
      // The parentheses for readers without ruby: the reading has its own.
      const size_t close = rpEnd_.from(end + 1);
      if (close != std::string_view::npos) return close + 5 - i;
    } else if (std::find(std::begin(kSpaceTags), std::end(kSpaceTags), name) !=
               std::end(kSpaceTags)) {
      put(' ');
    }
    return end + 1 - i;
  }

  std::string_view text_;
  bool html_;
  std::string& out_;
  size_t start_;  // where this field's text starts in out_
  NextOf gt_, commentEnd_, rpEnd_, bracket_;
};

}  // namespace

bool LooksLikeHtml(std::string_view field) {
  NextOf gt(field, ">");
  for (size_t i = field.find_first_of("<&"); i != std::string_view::npos;
       i = field.find_first_of("<&", i + 1)) {
    if (field[i] == '&') {
      if (entityAt(field, i, nullptr)) return true;
      continue;
    }
    size_t nameEnd = 0;
    bool closing = false;
    const std::string name = tagName(field, i, &nameEnd, &closing);
    if (name.empty() || nameEnd >= field.size()) continue;
    const char after = field[nameEnd];
    if (after != '>' && after != ' ' && after != '/') continue;
    if (std::find(std::begin(kMarkupTags), std::end(kMarkupTags), name) ==
        std::end(kMarkupTags))
      continue;
    if (gt.from(nameEnd) != std::string_view::npos) return true;
  }
  return false;
}

void AppendFieldText(std::string_view field, bool html, std::string& out, size_t* sounds) {
  const size_t n = FieldText(field, html, out).run();
  if (sounds) *sounds += n;
}

std::string HtmlToText(std::string_view html) {
  std::string out;
  out.reserve(html.size());
  AppendFieldText(html, true, out, nullptr);
  return out;
}
