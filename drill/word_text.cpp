// Words of book lines, through the platform's code pages.
#include "drill/word_text.h"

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

bool WordOfLine(std::string_view line, UINT codePage, std::string& question, std::string& answer) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.find(',') == std::string_view::npos || line.size() > size_t(INT_MAX)) return false;
  thread_local std::vector<WCHAR> wide;
  wide.resize(line.size() + 1);
  const int n = MultiByteToWideChar(codePage, 0, line.data(), int(line.size()), wide.data(),
                                    int(wide.size()));
  if (n <= 0) return false;
  const WCHAR* begin = wide.data();
  const WCHAR* end = begin + n;
  const WCHAR* c1 = std::wmemchr(begin, L',', size_t(n));
  if (!c1) return false;
  const WCHAR* c2 = std::wmemchr(c1 + 1, L',', size_t(end - c1 - 1));
  if (!c2) c2 = end;
  return WideToUtf8Text(begin, size_t(c1 - begin), question) &&
         WideToUtf8Text(c1 + 1, size_t(c2 - c1 - 1), answer);
}
