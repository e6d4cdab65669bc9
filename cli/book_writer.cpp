// Book lines through iconv, and the book through CreateFileW's replace on close.
#include "cli/book_writer.h"

#include "platform/files/codepage.h"
#include "platform/win32.h"

#include <iconv.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(intptr_t(-1));

// The code point of the UTF-8 sequence at s (valid UTF-8).
uint32_t codePointAt(const char* s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s);
  if (p[0] < 0x80) return p[0];
  const int extra = p[0] >= 0xF0 ? 3 : p[0] >= 0xE0 ? 2 : 1;
  uint32_t cp = p[0] & (0x3Fu >> extra);
  for (int k = 1; k <= extra; ++k) cp = (cp << 6) | (p[k] & 0x3Fu);
  return cp;
}

}  // namespace

BookEncoder::BookEncoder(unsigned codePage) : cd_(nullptr), ok_(true) {
  if (codePage == CP_UTF8) return;
  const iconv_t cd = iconv_open(plat::codePageName(codePage).c_str(), "UTF-8");
  ok_ = cd != kNoConverter;
  if (ok_) cd_ = cd;
}

BookEncoder::~BookEncoder() {
  if (cd_) iconv_close(static_cast<iconv_t>(cd_));
}

bool BookEncoder::append(std::string_view utf8, std::string& out, uint32_t* missing) {
  if (!cd_) {
    out += utf8;
    return ok_;
  }
  const iconv_t cd = static_cast<iconv_t>(cd_);
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  const size_t before = out.size();
  // A code page takes at most four bytes a character, and UTF-8 at least one.
  out.resize(before + utf8.size() * 4 + 8);
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size();
  char* dst = out.data() + before;
  size_t dstLeft = out.size() - before;
  bool done = iconv(cd, &in, &inLeft, &dst, &dstLeft) != size_t(-1) &&
              iconv(cd, nullptr, nullptr, &dst, &dstLeft) != size_t(-1);
  if (!done && missing) *missing = inLeft > 0 ? codePointAt(in) : 0;
  out.resize(done ? size_t(dst - out.data()) : before);
  return done;
}

bool WriteBook(const std::string& path, std::string_view bytes, std::string& error) {
  if (path.find('\\') != std::string::npos) {
    error = "cannot write " + path + ": a path with a backslash";
    return false;
  }
  // The platform takes Win32 paths: wide, with backslashes.
  std::wstring wide(path.size() + 1, L'\0');
  const int n = MultiByteToWideChar(CP_UTF8, 0, path.data(), int(path.size()), wide.data(),
                                    int(wide.size()));
  if (n <= 0) {
    error = "cannot write " + path + ": the path is not UTF-8";
    return false;
  }
  wide.resize(size_t(n));
  std::replace(wide.begin(), wide.end(), L'/', L'\\');
  HANDLE file = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  bool ok = true;
  constexpr size_t kChunk = 1 << 20;
  for (size_t at = 0; ok && at < bytes.size(); at += kChunk) {
    const DWORD size = DWORD(std::min(kChunk, bytes.size() - at));
    DWORD written = 0;
    ok = WriteFile(file, bytes.data() + at, size, &written, nullptr) && written == size;
  }
  const int writeErrno = errno;
  // Closing puts the file in its place, only when every write succeeded.
  const bool closed = CloseHandle(file) != FALSE;
  if (!ok || !closed) {
    error = "cannot write " + path + ": " + std::strerror(ok ? errno : writeErrno);
    return false;
  }
  return true;
}

bool BookIsFree(const std::string& folder, const std::string& book, std::string& error) {
  struct stat st{};
  if (lstat((folder + "/" + book).c_str(), &st) != 0) return true;
  error = book + " is already a book in " + folder + " (--force replaces it)";
  return false;
}
