// Text conversion through glibc's iconv: the one wrapper of the whole program (the code pages of
// MultiByteToWideChar and WideCharToMultiByte, the commands' word lists and books), and which
// code pages this system converts. The commands may include this header.
//
//   plat::Iconv toUtf8("UTF-8", "CP932");
//   size_t bad;
//   if (!toUtf8.ok() || !toUtf8.append(bytes, text, &bad)) report(bad);
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace plat {

// One direction of conversion, open for the object's life. Names are iconv's ("UTF-8",
// "CP932", "UTF-16LE", "WCHAR_T", ...).
class Iconv {
 public:
  Iconv(const char* to, const char* from);
  ~Iconv();
  Iconv(Iconv&& other) noexcept;
  Iconv& operator=(Iconv&& other) noexcept;
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;

  // False when iconv knows no such conversion; nothing then converts.
  bool ok() const;

  enum class Result {
    Done,     // all of the input converted, and the shift state ended
    Invalid,  // in points at a sequence that cannot be converted, or that is cut off at the end
    Full,     // the output has no room for what comes next: call again with more
  };
  // Converts from in to out as far as both go; in, inLeft, out and outLeft move past what was
  // done. A text given in pieces goes on from the state the last call left (see reset).
  Result convert(const char*& in, size_t& inLeft, char*& out, size_t& outLeft);

  // Appends all of in, converted, to out, from the initial state. False at the first sequence
  // that cannot be converted (or when !ok()): out then ends with what came before it, and
  // *stoppedAt, when given, is that sequence's offset in in.
  bool append(std::string_view in, std::string& out, size_t* stoppedAt = nullptr);

  // Back to the initial shift state.
  void reset();

 private:
  void* cd_;  // iconv_t; (iconv_t)-1 when !ok()
};

// True when iconv converts from the encoding called from to the one called to.
bool canConvert(const char* to, const char* from);

// The iconv name of a code page: "CP932" for 932, "UTF-8" for 65001, else "CP<n>".
std::string codePageName(unsigned codePage);

// True when the code page has a converter on this system (932, 65001, and what iconv knows as
// "CP<n>").
bool codePageSupported(unsigned codePage);

}  // namespace plat
