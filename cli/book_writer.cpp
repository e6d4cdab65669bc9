// Book text through the platform's iconv wrapper, and the book written whole beside its place.
#include "cli/book_writer.h"

#include "platform/files/codepage.h"
#include "platform/files/replace.h"
#include "platform/host/utf8.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

BookEncoder::BookEncoder(unsigned codePage)
    : utf8_(codePage == 65001), iconv_(plat::codePageName(codePage).c_str(), "UTF-8") {
  if (utf8_ || !iconv_.ok()) return;
  // Most code pages keep the printable ASCII, tab and line breaks as they are; one that does not
  // (an EBCDIC page) converts every byte.
  std::string ascii = "\t\n\r";
  for (char c = 0x20; c < 0x7F; ++c) ascii += c;
  std::string converted;
  asciiAsIs_ = iconv_.append(ascii, converted) && converted == ascii;
  startLine();
}

void BookEncoder::startLine() {
  if (!utf8_) iconv_.reset();
}

bool BookEncoder::add(std::string_view utf8, std::string* out, size_t* bytes, uint32_t* missing) {
  const bool asIs = utf8_ || (asciiAsIs_ && std::all_of(utf8.begin(), utf8.end(), [](char c) {
                                return c == '\t' || c == '\n' || c == '\r' || (c >= 0x20 && c < 0x7F);
                              }));
  if (asIs) {
    if (out) *out += utf8;
    if (bytes) *bytes += utf8.size();
    return true;
  }
  char buffer[4096];
  const char* in = utf8.data();
  size_t inLeft = utf8.size();
  while (true) {
    char* to = buffer;
    size_t toLeft = sizeof buffer;
    const plat::Iconv::Result r = iconv_.convert(in, inLeft, to, toLeft);
    const size_t made = size_t(to - buffer);
    if (out) out->append(buffer, made);
    if (bytes) *bytes += made;
    if (r == plat::Iconv::Result::Full) continue;
    if (r == plat::Iconv::Result::Done) return true;
    if (missing) {
      size_t at = size_t(in - utf8.data());
      uint32_t cp = 0;
      *missing = plat::decodeUtf8(utf8, at, cp) ? cp : 0;
    }
    return false;
  }
}

bool WriteBook(const std::string& path, std::string_view bytes, std::string& error,
               bool replace) {
  // The drill's paths take a backslash for a separator, and its listing only UTF-8 names: a book
  // it could not open is not written.
  if (path.find('\\') != std::string::npos) {
    error = "cannot write " + path + ": a path with a backslash";
    return false;
  }
  if (!plat::isValidUtf8(path)) {
    error = "cannot write " + path + ": the path is not UTF-8";
    return false;
  }
  using plat::replace::WriteMode;
  if (replace && !plat::replace::allowed(path)) {
    error = "cannot write " + path + ": " + std::strerror(errno ? errno : EACCES);
    return false;
  }
  if (plat::replace::writeWhole(path, bytes, replace ? WriteMode::Replace : WriteMode::NoReplace))
    return true;
  if (errno == EEXIST && !replace) {
    const size_t slash = path.rfind('/');
    error = path.substr(slash + 1) + " is already a book in " + path.substr(0, slash) +
            " (--force replaces it)";
  } else {
    error = "cannot write " + path + ": " + std::strerror(errno);
  }
  return false;
}

bool BookIsFree(const std::string& folder, const std::string& book, std::string& error) {
  struct stat st{};
  if (lstat((folder + "/" + book).c_str(), &st) != 0) return true;
  error = book + " is already a book in " + folder + " (--force replaces it)";
  return false;
}
