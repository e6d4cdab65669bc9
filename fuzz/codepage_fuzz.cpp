// Any bytes as a word-book line or a file name: MultiByteToWideChar in Shift_JIS, UTF-8 and a
// single-byte code page, and the UTF-8 decoder that file names go through.
//
// Input: byte 0 the code page (low 2 bits), byte 1 a capacity; the rest is the text. Checks that
// no call writes past its capacity, that asking for the length agrees with converting, and that
// the platform's UTF-8 decoder agrees with iconv's and round-trips.
#include "platform/host/utf8.h"
#include "platform/win32.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static const UINT kPages[] = {932, CP_UTF8, 1252, CP_ACP};
  const UINT page = kPages[data[0] & 3];
  const int capacity = data[1] | 1;  // capacity 0 asks for the length: checked as needed
  const char* text = reinterpret_cast<const char*>(data + 2);
  const int count = int(size - 2);
  if (count == 0) return 0;

  const int needed = MultiByteToWideChar(page, 0, text, count, nullptr, 0);
  std::vector<wchar_t> buf(size_t(capacity) + 1, L'#');
  const int got = MultiByteToWideChar(page, 0, text, count, buf.data(), capacity);
  if (buf[size_t(capacity)] != L'#') abort();                    // wrote past the capacity
  if (got > capacity) abort();
  if (needed <= capacity ? got != needed : got != 0) abort();     // the length asked is the length
  std::vector<wchar_t> all(size_t(needed) + 1);
  if (needed > 0 && MultiByteToWideChar(page, 0, text, count, all.data(), needed) != needed)
    abort();
  if (got > 0 && std::wstring(buf.data(), size_t(got)) != std::wstring(all.data(), size_t(got)))
    abort();

  if (page == CP_UTF8) {
    std::wstring wide;
    const bool ok = plat::utf8ToWide(std::string_view(text, size_t(count)), wide);
    if (ok != (needed > 0)) abort();
    if (plat::isValidUtf8(std::string_view(text, size_t(count))) != ok) abort();
    if (ok && wide != std::wstring(all.data(), size_t(needed))) abort();
    std::string back;
    if (ok && (!plat::wideToUtf8(wide, back) || back != std::string(text, size_t(count)))) abort();
  }
  return 0;
}
