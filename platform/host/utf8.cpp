// UTF-8 decoding and encoding over one strict decoder (see utf8.h).
#include "platform/host/utf8.h"

namespace plat {

// Decoding rests on decodeUtf8, which moves at only on success, so a loop over it stops at the
// first bad byte or at the end, and comparing at with the size tells the two apart. Encoding rests
// on appendUtf8, which substitutes U+FFFD; wideToUtf8 tests each value first in order to refuse
// it, while toUtf8Lossy relies on the substitution.
bool decodeUtf8(std::string_view text, size_t& at, uint32_t& cp) {
  if (at >= text.size()) return false;
  const unsigned char b = static_cast<unsigned char>(text[at]);
  if (b < 0x80) {
    cp = b;
    ++at;
    return true;
  }
  size_t extra;
  uint32_t value, min;
  // C0 and C1 are left out because they could only start overlong forms of ASCII.
  if (b >= 0xC2 && b <= 0xDF) {
    extra = 1, value = b & 0x1Fu, min = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    extra = 2, value = b & 0x0Fu, min = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    extra = 3, value = b & 0x07u, min = 0x10000;
  } else {
    return false;
  }
  // Here at is below the size, so the subtraction cannot wrap.
  if (text.size() - at <= extra) return false;
  for (size_t k = 1; k <= extra; ++k) {
    const unsigned char c = static_cast<unsigned char>(text[at + k]);
    if ((c & 0xC0) != 0x80) return false;
    value = (value << 6) | (c & 0x3Fu);
  }
  // Catches what the lead byte lets through: E0 80 80 gives 0, below 0x800, and ED A0 80 gives the
  // surrogate 0xD800.
  if (value < min || !isScalarValue(value)) return false;
  cp = value;
  at += extra + 1;
  return true;
}

size_t validUtf8Prefix(std::string_view text) {
  size_t at = 0;
  uint32_t cp;
  while (decodeUtf8(text, at, cp)) {
  }
  return at;
}

void appendUtf8(std::string& out, uint32_t cp) {
  if (!isScalarValue(cp)) cp = 0xFFFD;
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    // U+20AC takes this branch and becomes E2 82 AC.
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

bool utf8ToWide(std::string_view in, std::wstring& out) {
  out.clear();
  out.reserve(in.size());
  size_t at = 0;
  uint32_t cp;
  while (decodeUtf8(in, at, cp)) out.push_back(wchar_t(cp));
  return at == in.size();
}

bool wideToUtf8(std::wstring_view in, std::string& out) {
  out.clear();
  out.reserve(in.size());
  for (wchar_t w : in) {
    const uint32_t cp = static_cast<uint32_t>(w);
    if (!isScalarValue(cp)) return false;
    appendUtf8(out, cp);
  }
  return true;
}

std::string toUtf8Lossy(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (wchar_t w : text) appendUtf8(out, uint32_t(w));
  return out;
}

}  // namespace plat
