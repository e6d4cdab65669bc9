// HTML fields to plain text, for exports that say #html:true.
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

struct Entity {
  std::string_view name;
  const char* text;
};
constexpr Entity kEntities[] = {
    {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", " "},
};

bool isLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

// At html[i] == '<': the length of the tag or comment, and whether it stands for a space; 0
// when no tag starts here.
size_t tagLength(std::string_view html, size_t i, bool& space) {
  space = false;
  if (html.substr(i, 4) == "<!--") {
    const size_t end = html.find("-->", i + 4);
    return end == std::string_view::npos ? 0 : end + 3 - i;
  }
  size_t j = i + 1;
  if (j < html.size() && html[j] == '/') ++j;
  if (j >= html.size() || !isLetter(html[j])) return 0;
  const size_t nameStart = j;
  while (j < html.size() && std::isalnum(static_cast<unsigned char>(html[j]))) ++j;
  std::string name(html.substr(nameStart, j - nameStart));
  std::transform(name.begin(), name.end(), name.begin(),
                 [](char c) { return char(std::tolower(static_cast<unsigned char>(c))); });
  const size_t end = html.find('>', j);
  if (end == std::string_view::npos) return 0;
  space = std::find(std::begin(kSpaceTags), std::end(kSpaceTags), name) != std::end(kSpaceTags);
  return end + 1 - i;
}

// At html[i] == '&': appends the entity's text and returns its length; 0 when none starts here.
size_t entityLength(std::string_view html, size_t i, std::string& out) {
  const size_t semi = html.find(';', i + 1);
  if (semi == std::string_view::npos || semi - i > 12) return 0;
  const std::string_view body = html.substr(i + 1, semi - i - 1);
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
    plat::appendUtf8(out, cp == 0xA0 ? uint32_t(' ') : cp);
    return semi + 1 - i;
  }
  for (const Entity& e : kEntities) {
    if (body == e.name) {
      out += e.text;
      return semi + 1 - i;
    }
  }
  return 0;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

}  // namespace

std::string HtmlToText(std::string_view html) {
  std::string text;
  text.reserve(html.size());
  for (size_t i = 0; i < html.size();) {
    if (html[i] == '<') {
      bool space = false;
      if (const size_t n = tagLength(html, i, space)) {
        if (space) text += ' ';
        i += n;
        continue;
      }
    } else if (html[i] == '&') {
      if (const size_t n = entityLength(html, i, text)) {
        i += n;
        continue;
      }
    }
    text += html[i++];
  }
  // One space for each run of white space, none at the ends.
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (isSpace(c)) {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}
