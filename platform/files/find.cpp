// Directory listing: FindFirstFileW, FindNextFileW, FindClose.
//
// The pattern is a folder and a name pattern with '*' and '?' ("\dir\*.txt"). The whole folder is
// read at FindFirstFileW, filtered and sorted by name (ordinal on the wide characters), so that
// the order is the same on every file system, unlike Windows, which gives the file system's order.
// Names match without regard to case (ASCII, Latin-1, Greek, Cyrillic and full-width Latin
// letters fold). Names from the disk are outside input: one that is not valid UTF-8, holds a
// backslash (it would read as another path) or does not fit cFileName is not listed. Short (8.3)
// names do not exist here, so "*.txt" never matches "a.txt1".
#include "platform/host/faults.h"
#include "platform/files/paths.h"
#include "platform/host/utf8.h"
#include "platform/win32.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace plat {
namespace {

struct Search {
  std::vector<WIN32_FIND_DATAW> entries;  // sorted by name
  size_t next = 0;                        // the entry FindNextFileW gives
};

struct SearchTable {
  std::map<uintptr_t, Search> open;
  uintptr_t next = 1;
};

SearchTable& searches() {
  static SearchTable t;
  return t;
}

// Search handles are (n << 4) | 8, apart from the file handles of files.cpp.
HANDLE makeHandle(uintptr_t n) { return reinterpret_cast<HANDLE>((n << 4) | 8); }

wchar_t fold(wchar_t c) {
  const uint32_t u = static_cast<uint32_t>(c);
  if (u < 0x80) return (u >= 'A' && u <= 'Z') ? wchar_t(u + 0x20) : c;
  if ((u >= 0xC0 && u <= 0xDE && u != 0xD7) ||  // Latin-1
      (u >= 0x391 && u <= 0x3AB && u != 0x3A2) ||  // Greek
      (u >= 0x410 && u <= 0x42F) ||                // Cyrillic
      (u >= 0xFF21 && u <= 0xFF3A))                // full-width Latin
    return wchar_t(u + 0x20);
  if (u >= 0x400 && u <= 0x40F) return wchar_t(u + 0x50);
  if (u >= 0x100 && u <= 0x17F && u != 0x130 && u != 0x131 && u != 0x138 && u != 0x149 && u != 0x178 &&
      u != 0x17F) {
    // Latin Extended-A pairs: even upper, odd lower, shifted by one in 0x139..0x148, 0x179..0x17E.
    const bool shifted = (u >= 0x139 && u <= 0x148) || (u >= 0x179 && u <= 0x17E);
    if (shifted ? (u % 2 == 1) : (u % 2 == 0)) return wchar_t(u + 1);
  }
  return c;
}

// '*' any run, '?' one character; iterative, backtracking to the last '*'.
bool matches(std::wstring_view pattern, std::wstring_view name) {
  size_t p = 0, n = 0, star = std::wstring_view::npos, mark = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == L'*') {
      star = p++;
      mark = n;
    } else if (p < pattern.size() && (pattern[p] == L'?' || fold(pattern[p]) == fold(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::wstring_view::npos) {
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == L'*') ++p;
  return p == pattern.size();
}

// 100 ns intervals since 1601-01-01.
FILETIME toFileTime(const struct timespec& t) {
  const int64_t kEpochDiff = 11644473600LL;  // seconds from 1601 to 1970
  const int64_t ticks = (int64_t(t.tv_sec) + kEpochDiff) * 10000000LL + t.tv_nsec / 100;
  const uint64_t u = ticks < 0 ? 0 : uint64_t(ticks);
  return FILETIME{DWORD(u & 0xFFFFFFFFu), DWORD(u >> 32)};
}

bool list(const std::string& folder, std::wstring_view pattern,
          std::vector<WIN32_FIND_DATAW>& out) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return false;
  const int dfd = dirfd(dir);
  std::wstring name;
  while (const dirent* e = readdir(dir)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    if (!utf8ToWide(e->d_name, name)) continue;
    if (name.size() >= MAX_PATH || name.find(L'\\') != std::wstring::npos) continue;
    if (!matches(pattern, name)) continue;
    struct stat st;
    if (fstatat(dfd, e->d_name, &st, 0) != 0) continue;  // a dangling link: nothing to open
    WIN32_FIND_DATAW d;
    std::memset(&d, 0, sizeof d);
    const bool isDir = S_ISDIR(st.st_mode);
    d.dwFileAttributes = isDir ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    const uint64_t size = isDir ? 0 : uint64_t(st.st_size);
    d.nFileSizeHigh = DWORD(size >> 32);
    d.nFileSizeLow = DWORD(size & 0xFFFFFFFFu);
    d.ftCreationTime = toFileTime(st.st_ctim);
    d.ftLastAccessTime = toFileTime(st.st_atim);
    d.ftLastWriteTime = toFileTime(st.st_mtim);
    std::wmemcpy(d.cFileName, name.c_str(), name.size() + 1);
    out.push_back(d);
  }
  closedir(dir);
  std::sort(out.begin(), out.end(), [](const WIN32_FIND_DATAW& a, const WIN32_FIND_DATAW& b) {
    return std::wstring_view(a.cFileName) < std::wstring_view(b.cFileName);
  });
  return true;
}

}  // namespace

void resetSearches() { searches().open.clear(); }

}  // namespace plat

using plat::faults::Call;
using plat::faults::Outcome;

HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data) {
  if (plat::faults::check(Call::FindFirstFileW) != Outcome::Pass) return INVALID_HANDLE_VALUE;
  if (!pattern || !data) return INVALID_HANDLE_VALUE;
  const std::wstring_view whole(pattern);
  const size_t sep = whole.find_last_of(L"\\/");
  std::wstring_view names = whole;
  std::wstring folder;
  if (sep == std::wstring_view::npos) {
    folder = L".";  // relative: the program folder (see toPosixPath)
  } else {
    names = whole.substr(sep + 1);
    folder = std::wstring(whole.substr(0, sep));
    if (folder.empty()) folder = L"\\";
  }
  std::string posix;
  if (names.empty() || !plat::toPosixPath(folder, posix)) return INVALID_HANDLE_VALUE;
  plat::Search s;
  if (!plat::list(posix, names, s.entries) || s.entries.empty()) return INVALID_HANDLE_VALUE;
  *data = s.entries[0];
  s.next = 1;
  auto& t = plat::searches();
  HANDLE h = plat::makeHandle(t.next++);
  t.open.emplace(reinterpret_cast<uintptr_t>(h), std::move(s));
  return h;
}

BOOL FindNextFileW(HANDLE search, LPWIN32_FIND_DATAW data) {
  if (plat::faults::check(Call::FindNextFileW) != Outcome::Pass) return FALSE;
  auto& open = plat::searches().open;
  auto it = open.find(reinterpret_cast<uintptr_t>(search));
  if (it == open.end() || !data) return FALSE;
  plat::Search& s = it->second;
  if (s.next >= s.entries.size()) return FALSE;
  *data = s.entries[s.next++];
  return TRUE;
}

BOOL FindClose(HANDLE search) {
  return plat::searches().open.erase(reinterpret_cast<uintptr_t>(search)) ? TRUE : FALSE;
}
