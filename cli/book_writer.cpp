// Book lines through the platform's iconv wrapper, and the book written whole beside its place.
#include "cli/book_writer.h"

#include "platform/files/codepage.h"
#include "platform/files/replace.h"
#include "platform/host/utf8.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

BookEncoder::BookEncoder(unsigned codePage)
    : utf8_(codePage == 65001), iconv_(plat::codePageName(codePage).c_str(), "UTF-8") {}

bool BookEncoder::append(std::string_view utf8, std::string& out, uint32_t* missing) {
  if (utf8_) {
    out += utf8;
    return true;
  }
  const size_t before = out.size();
  size_t stoppedAt = 0;
  if (iconv_.append(utf8, out, &stoppedAt)) return true;
  out.resize(before);
  if (missing) {
    uint32_t cp = 0;
    *missing = plat::decodeUtf8(utf8, stoppedAt, cp) ? cp : 0;
  }
  return false;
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
