// Words of book lines, through the platform's code pages.
#include "drill/word_text.h"

#include "drill/review_log.h"

#include <algorithm>
#include <climits>
#include <cwchar>
#include <vector>

bool WideToUtf8Text(const WCHAR* text, size_t count, std::string& out) {
  out.clear();
  if (count == 0) return true;
  if (count > size_t(INT_MAX) / 4) return false;
  out.resize(count * 4);
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, int(count), out.data(), int(out.size()),
                                    nullptr, nullptr);
  if (n <= 0) return false;
  out.resize(size_t(n));
  return true;
}

namespace {

// One field of a line as UTF-8: ASCII and UTF-8 as they are, other code pages converted.
bool FieldText(std::string_view bytes, UINT codePage, std::string& out) {
  const bool ascii = std::all_of(bytes.begin(), bytes.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii) {
    out.assign(bytes);
    return true;
  }
  if (codePage == CP_UTF8) {
    out.assign(bytes);
    return IsUtf8Text(out);
  }
  thread_local std::vector<WCHAR> wide;
  wide.resize(bytes.size() + 1);
  const int n = MultiByteToWideChar(codePage, 0, bytes.data(), int(bytes.size()), wide.data(),
                                    int(wide.size()));
  return n > 0 && WideToUtf8Text(wide.data(), size_t(n), out);
}

}  // namespace

bool WordOfLine(std::string_view line, UINT codePage, std::string& question, std::string& answer) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.size() > size_t(INT_MAX)) return false;
  // A comma is never part of a character of a multi-byte code page (932's and the others' second
  // bytes are 0x40 and above, UTF-8's 0x80 and above), so the bytes split as the text does.
  const size_t c1 = line.find(',');
  if (c1 == std::string_view::npos) return false;
  size_t c2 = line.find(',', c1 + 1);
  if (c2 == std::string_view::npos) c2 = line.size();
  return FieldText(line.substr(0, c1), codePage, question) &&
         FieldText(line.substr(c1 + 1, c2 - c1 - 1), codePage, answer);
}
