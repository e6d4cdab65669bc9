// Word list bytes to UTF-8 through the platform's iconv wrapper.
#include "cli/text_decoding.h"

#include "platform/files/codepage.h"
#include "platform/host/utf8.h"

#include <algorithm>
#include <cstddef>

size_t ValidUtf8Prefix(std::string_view bytes) { return plat::validUtf8Prefix(bytes); }

bool IsValidUtf8(std::string_view bytes) { return plat::isValidUtf8(bytes); }

bool CanDecodeFrom(const std::string& name) { return plat::canConvert("UTF-8", name.c_str()); }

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
    ok = plat::Iconv("UTF-8", out.encoding.c_str()).append(body, out.utf8);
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
