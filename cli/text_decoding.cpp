// Word list bytes to UTF-8 through iconv.
#include "cli/text_decoding.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(intptr_t(-1));

// Converts in (in the encoding from) to UTF-8 in out. False when a sequence cannot be read;
// out then holds the text before it.
bool toUtf8(const std::string& from, std::string_view in, std::string& out) {
  const iconv_t cd = iconv_open("UTF-8", from.c_str());
  if (cd == kNoConverter) return false;
  // UTF-8 of CP932 or UTF-16 text is at most one and a half times as long; grow when not.
  out.resize(in.size() + in.size() / 2 + 16);
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  size_t used = 0;
  bool ok = true;
  while (true) {
    char* dst = out.data() + used;
    size_t dstLeft = out.size() - used;
    const size_t r = srcLeft > 0 ? iconv(cd, &src, &srcLeft, &dst, &dstLeft)
                                 : iconv(cd, nullptr, nullptr, &dst, &dstLeft);
    used = size_t(dst - out.data());
    if (r != size_t(-1)) {
      if (srcLeft == 0) break;
      continue;
    }
    if (errno == E2BIG) {
      out.resize(out.size() * 2);
      continue;
    }
    ok = false;  // EILSEQ, or EINVAL for a sequence cut off at the end
    break;
  }
  iconv_close(cd);
  out.resize(used);
  return ok;
}

}  // namespace

size_t ValidUtf8Prefix(std::string_view bytes) {
  const auto* const start = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* p = start;
  const auto* end = p + bytes.size();
  while (p < end) {
    const unsigned char b = *p;
    if (b < 0x80) {
      ++p;
      continue;
    }
    int extra;
    uint32_t cp, min;
    if (b >= 0xC2 && b <= 0xDF) {
      extra = 1, cp = b & 0x1Fu, min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
      extra = 2, cp = b & 0x0Fu, min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
      extra = 3, cp = b & 0x07u, min = 0x10000;
    } else {
      break;
    }
    if (end - p <= extra) break;
    int k = 1;
    for (; k <= extra && (p[k] & 0xC0) == 0x80; ++k) cp = (cp << 6) | (p[k] & 0x3Fu);
    if (k <= extra || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) break;
    p += extra + 1;
  }
  return size_t(p - start);
}

bool IsValidUtf8(std::string_view bytes) { return ValidUtf8Prefix(bytes) == bytes.size(); }

bool CanDecodeFrom(const std::string& name) {
  const iconv_t cd = iconv_open("UTF-8", name.c_str());
  if (cd == kNoConverter) return false;
  iconv_close(cd);
  return true;
}

bool DecodeWordList(std::string_view bytes, const std::string& from, DecodedText& out,
                    size_t* errorLine, std::string& error) {
  out.utf8.clear();
  std::string_view body = bytes;
  if (!from.empty()) {
    out.encoding = from;
  } else if (body.starts_with("\xEF\xBB\xBF")) {
    out.encoding = "UTF-8";
    body.remove_prefix(3);
  } else if (body.starts_with("\xFF\xFE")) {
    out.encoding = "UTF-16LE";
    body.remove_prefix(2);
  } else if (body.starts_with("\xFE\xFF")) {
    out.encoding = "UTF-16BE";
    body.remove_prefix(2);
  } else {
    out.encoding = IsValidUtf8(body) ? "UTF-8" : "CP932";
  }

  bool ok;
  size_t line = 1;  // where the text stops being readable
  if (out.encoding == "UTF-8" && from.empty()) {
    const size_t valid = ValidUtf8Prefix(body);
    ok = valid == body.size();
    if (ok) out.utf8.assign(body);
    line += size_t(std::count(body.begin(), body.begin() + std::ptrdiff_t(valid), '\n'));
  } else {
    ok = toUtf8(out.encoding, body, out.utf8);
    line += size_t(std::count(out.utf8.begin(), out.utf8.end(), '\n'));
  }
  if (!ok) {
    *errorLine = line;
    error = "not valid " + out.encoding;
    out.utf8.clear();
    return false;
  }
  // A named encoding may still carry its mark.
  if (std::string_view(out.utf8).starts_with("\xEF\xBB\xBF")) out.utf8.erase(0, 3);
  return true;
}
