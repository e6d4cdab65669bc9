// The iconv wrapper, and MultiByteToWideChar and WideCharToMultiByte over it.
//
// CP_ACP is the platform's code page (settings().codePage, 932 unless set); 932 converts with
// the CP932 table, 65001 (CP_UTF8) as UTF-8 (decoded by host/utf8.h's strict decoder, encoded
// by iconv), any other n as "CP<n>". wchar_t is UTF-32 here, so
// one character is one code point. Unlike Windows, an invalid or incomplete byte sequence is
// never replaced: the call fails with 0, and so does an output larger than the capacity; the
// same holds for a character that has no form in the code page (no default character is ever
// used). One iconv descriptor per code page and direction is opened on first use and kept; its
// state is reset per call. The flags are ignored.
#include "platform/files/codepage.h"
#include "platform/host/utf8.h"
#include "platform/host/settings.h"
#include "platform/win32.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <string>
#include <deque>

namespace plat {

namespace {
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(intptr_t(-1));
}  // namespace

Iconv::Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}

Iconv::~Iconv() {
  if (ok()) iconv_close(static_cast<iconv_t>(cd_));
}

Iconv::Iconv(Iconv&& other) noexcept : cd_(other.cd_) { other.cd_ = kNoConverter; }

Iconv& Iconv::operator=(Iconv&& other) noexcept {
  if (this != &other) {
    if (ok()) iconv_close(static_cast<iconv_t>(cd_));
    cd_ = other.cd_;
    other.cd_ = kNoConverter;
  }
  return *this;
}

bool Iconv::ok() const { return cd_ != kNoConverter; }

void Iconv::reset() {
  if (ok()) iconv(static_cast<iconv_t>(cd_), nullptr, nullptr, nullptr, nullptr);
}

Iconv::Result Iconv::convert(const char*& in, size_t& inLeft, char*& out, size_t& outLeft) {
  if (!ok()) return Result::Invalid;
  const iconv_t cd = static_cast<iconv_t>(cd_);
  char* from = const_cast<char*>(in);
  Result result = Result::Done;
  while (inLeft > 0) {
    if (iconv(cd, &from, &inLeft, &out, &outLeft) != size_t(-1)) continue;
    result = errno == E2BIG ? Result::Full : Result::Invalid;  // EILSEQ; EINVAL: cut off
    break;
  }
  if (result == Result::Done && iconv(cd, nullptr, nullptr, &out, &outLeft) == size_t(-1))
    result = errno == E2BIG ? Result::Full : Result::Invalid;
  in = from;
  return result;
}

bool Iconv::append(std::string_view in, std::string& out, size_t* stoppedAt) {
  if (stoppedAt) *stoppedAt = 0;
  if (!ok()) return false;
  reset();
  const char* from = in.data();
  size_t fromLeft = in.size();
  size_t used = out.size();
  // Most conversions here grow text by half at most (CP932 or UTF-16 to UTF-8); more doubles.
  out.resize(used + in.size() + in.size() / 2 + 16);
  while (true) {
    char* to = out.data() + used;
    size_t toLeft = out.size() - used;
    const Result r = convert(from, fromLeft, to, toLeft);
    used = size_t(to - out.data());
    if (r == Result::Full) {
      out.resize(out.size() * 2);
      continue;
    }
    out.resize(used);
    if (r == Result::Done) return true;
    if (stoppedAt) *stoppedAt = size_t(from - in.data());
    return false;
  }
}

bool canConvert(const char* to, const char* from) { return Iconv(to, from).ok(); }

std::string codePageName(unsigned codePage) {
  if (codePage == CP_UTF8) return "UTF-8";
  return "CP" + std::to_string(codePage);
}

}  // namespace plat

namespace {

struct CodePageConverter {
  unsigned codePage;
  bool toWide;
  plat::Iconv iconv;
};

// The converter from the code page to wide characters, or (toWide false) back.
plat::Iconv& converterFor(unsigned codePage, bool toWide = true) {
  // A handful at most, kept for the process (never destroyed: text may still be converted
  // while statics are torn down).
  static auto& cache = *new std::deque<CodePageConverter>;
  for (CodePageConverter& c : cache)
    if (c.codePage == codePage && c.toWide == toWide) return c.iconv;
  const std::string name = plat::codePageName(codePage);
  cache.push_back({codePage, toWide,
                   toWide ? plat::Iconv("WCHAR_T", name.c_str()) : plat::Iconv(name.c_str(), "WCHAR_T")});
  return cache.back().iconv;
}

// glibc's UTF-8 decoder takes sequences up to 0x7FFFFFFF; only Unicode scalar values count.
bool allScalar(const wchar_t* from, const wchar_t* to) {
  for (; from < to; ++from)
    if (!plat::isScalarValue(static_cast<uint32_t>(*from))) return false;
  return true;
}

// Converts all of in; appends to out at most outLeft bytes. -1 on invalid input, -2 when the
// output does not fit, else 0.
int convert(plat::Iconv& cd, const char*& in, size_t& inLeft, char*& out, size_t& outLeft) {
  switch (cd.convert(in, inLeft, out, outLeft)) {
    case plat::Iconv::Result::Done: return 0;
    case plat::Iconv::Result::Full: return -2;
    case plat::Iconv::Result::Invalid: break;
  }
  return -1;
}

}  // namespace

bool plat::codePageSupported(unsigned codePage) { return converterFor(codePage).ok(); }

namespace {

// UTF-8 goes through the program's one strict decoder (host/utf8.h) rather than iconv, so that
// every UTF-8 check of the program, this one included, agrees byte for byte.
int utf8ToWideChars(const char* bytes, size_t length, LPWSTR buffer, int capacity) {
  const std::string_view text(bytes, length);
  size_t at = 0, chars = 0;
  uint32_t cp;
  while (at < length) {
    if (static_cast<unsigned char>(bytes[at]) < 0x80)
      cp = static_cast<unsigned char>(bytes[at++]);  // ASCII, most of a text, without the call
    else if (!plat::decodeUtf8(text, at, cp))
      return 0;
    if (capacity > 0) {
      if (chars == size_t(capacity)) return 0;
      buffer[chars] = wchar_t(cp);
    }
    ++chars;
  }
  return chars > size_t(INT32_MAX) ? 0 : int(chars);
}

}  // namespace

int MultiByteToWideChar(UINT codePage, DWORD /*flags*/, LPCSTR bytes, int count, LPWSTR buffer,
                        int capacity) {
  if (!bytes || count == 0 || count < -1 || capacity < 0 || (capacity > 0 && !buffer)) return 0;
  const unsigned cp = codePage == CP_ACP ? plat::settings().codePage : codePage;
  if (cp == CP_UTF8)
    return utf8ToWideChars(bytes, count == -1 ? std::strlen(bytes) + 1 : size_t(count), buffer,
                           capacity);
  plat::Iconv& cd = converterFor(cp);
  if (!cd.ok()) return 0;
  cd.reset();

  const size_t length = count == -1 ? std::strlen(bytes) + 1 : size_t(count);
  const char* in = bytes;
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
  plat::Iconv& cd = converterFor(cp, false);
  if (!cd.ok()) return 0;
  cd.reset();

  const char* in = reinterpret_cast<const char*>(chars);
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
