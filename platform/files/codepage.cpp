// MultiByteToWideChar and WideCharToMultiByte over glibc's iconv.
//
// CP_ACP is the platform's code page (settings().codePage, 932 unless set); 932 converts with
// the CP932 table, 65001 (CP_UTF8) as UTF-8, any other n as "CP<n>". wchar_t is UTF-32 here, so
// one character is one code point. Unlike Windows, an invalid or incomplete byte sequence is
// never replaced: the call fails with 0, and so does an output larger than the capacity; the
// same holds for a character that has no form in the code page (no default character is ever
// used). One iconv descriptor per code page and direction is opened on first use and kept; its
// state is reset per call. The flags are ignored.
#include "platform/files/codepage.h"
#include "platform/host/settings.h"
#include "platform/win32.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

struct Converter {
  unsigned codePage;
  bool toWide;
  iconv_t cd;  // (iconv_t)-1 when iconv does not know the code page
};

// The converter from the code page to wide characters, or (toWide false) back.
iconv_t converterFor(unsigned codePage, bool toWide = true) {
  // A handful at most, kept for the process (never destroyed: text may still be converted
  // while statics are torn down).
  static auto& cache = *new std::vector<Converter>;
  for (const Converter& c : cache)
    if (c.codePage == codePage && c.toWide == toWide) return c.cd;
  const std::string name = plat::codePageName(codePage);
  const iconv_t cd = toWide ? iconv_open("WCHAR_T", name.c_str())
                            : iconv_open(name.c_str(), "WCHAR_T");
  cache.push_back({codePage, toWide, cd});
  return cd;
}

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(intptr_t(-1));

}  // namespace

std::string plat::codePageName(unsigned codePage) {
  if (codePage == CP_UTF8) return "UTF-8";
  return "CP" + std::to_string(codePage);
}

bool plat::codePageSupported(unsigned codePage) { return converterFor(codePage) != kNoConverter; }

namespace {

// glibc's UTF-8 decoder takes sequences up to 0x7FFFFFFF; only Unicode scalar values count.
bool allScalar(const wchar_t* from, const wchar_t* to) {
  for (; from < to; ++from) {
    const uint32_t u = static_cast<uint32_t>(*from);
    if (u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) return false;
  }
  return true;
}

// Converts all of in; appends to out at most outLeft bytes. -1 on invalid input, -2 when the
// output does not fit, else 0.
int convert(iconv_t cd, char*& in, size_t& inLeft, char*& out, size_t& outLeft) {
  while (inLeft > 0) {
    if (iconv(cd, &in, &inLeft, &out, &outLeft) != size_t(-1)) continue;
    if (errno == E2BIG) return -2;
    return -1;  // EILSEQ, EINVAL (incomplete at the end)
  }
  if (iconv(cd, nullptr, nullptr, &out, &outLeft) == size_t(-1)) return errno == E2BIG ? -2 : -1;
  return 0;
}

}  // namespace

int MultiByteToWideChar(UINT codePage, DWORD /*flags*/, LPCSTR bytes, int count, LPWSTR buffer,
                        int capacity) {
  if (!bytes || count == 0 || count < -1 || capacity < 0 || (capacity > 0 && !buffer)) return 0;
  const unsigned cp = codePage == CP_ACP ? plat::settings().codePage : codePage;
  const iconv_t cd = converterFor(cp);
  if (cd == kNoConverter) return 0;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);

  const size_t length = count == -1 ? std::strlen(bytes) + 1 : size_t(count);
  char* in = const_cast<char*>(bytes);
  size_t inLeft = length;

  if (capacity > 0) {
    char* out = reinterpret_cast<char*>(buffer);
    size_t outLeft = size_t(capacity) * sizeof(wchar_t);
    if (convert(cd, in, inLeft, out, outLeft) != 0) return 0;
    const wchar_t* end = reinterpret_cast<wchar_t*>(out);
    return allScalar(buffer, end) ? int(end - buffer) : 0;
  }

  // Capacity 0: count what the conversion needs, through a scratch buffer.
  wchar_t scratch[512];
  size_t total = 0;
  while (true) {
    char* out = reinterpret_cast<char*>(scratch);
    size_t outLeft = sizeof scratch;
    const int r = convert(cd, in, inLeft, out, outLeft);
    const wchar_t* end = reinterpret_cast<wchar_t*>(out);
    if (!allScalar(scratch, end)) return 0;
    total += size_t(end - scratch);
    if (r == 0) break;
    if (r == -1) return 0;
  }
  return total > size_t(INT32_MAX) ? 0 : int(total);
}

int WideCharToMultiByte(UINT codePage, DWORD /*flags*/, LPCWSTR chars, int count, LPSTR buffer,
                        int capacity, LPCSTR /*defaultChar*/, LPBOOL usedDefault) {
  if (usedDefault) *usedDefault = FALSE;
  if (!chars || count == 0 || count < -1 || capacity < 0 || (capacity > 0 && !buffer)) return 0;
  const size_t length = count == -1 ? std::wcslen(chars) + 1 : size_t(count);
  if (!allScalar(chars, chars + length)) return 0;
  const unsigned cp = codePage == CP_ACP ? plat::settings().codePage : codePage;
  const iconv_t cd = converterFor(cp, false);
  if (cd == kNoConverter) return 0;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);

  char* in = reinterpret_cast<char*>(const_cast<wchar_t*>(chars));
  size_t inLeft = length * sizeof(wchar_t);
  if (capacity > 0) {
    char* out = buffer;
    size_t outLeft = size_t(capacity);
    if (convert(cd, in, inLeft, out, outLeft) != 0) return 0;
    return int(out - buffer);
  }
  // Capacity 0: count what the conversion needs, through a scratch buffer.
  char scratch[2048];
  size_t total = 0;
  while (true) {
    char* out = scratch;
    size_t outLeft = sizeof scratch;
    const int r = convert(cd, in, inLeft, out, outLeft);
    total += size_t(out - scratch);
    if (r == 0) break;
    if (r == -1) return 0;
  }
  return total > size_t(INT32_MAX) ? 0 : int(total);
}
