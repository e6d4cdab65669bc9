// The limits of tavelko.ini for the commands: read, never written, and checked against the
// folder's listing as the drill makes it.
#include "cli/folder_limits.h"

#include "cli/file_bytes.h"
#include "platform/host/utf8.h"
#include "platform/win32.h"

#include <cerrno>
#include <cstdio>
#include <string_view>

namespace {

// The UTF-8 text as wide characters; empty when it is not UTF-8.
std::wstring Wide(const std::string& utf8) {
  std::wstring out;
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
  if (n <= 0) return out;
  out.resize(size_t(n));
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), out.data(), n);
  return out;
}

// The folder's entries that the drill's book list looks at ("*.txt"), in its order.
std::vector<std::wstring> ListedEntries(const std::string& folder) {
  std::vector<std::wstring> names;
  std::string pattern = folder + "/*.txt";
  for (char& c : pattern)
    if (c == '/') c = '\\';
  const std::wstring wide = Wide(pattern);
  if (wide.empty()) return names;
  WIN32_FIND_DATAW entry{};
  HANDLE search = FindFirstFileW(wide.c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return names;
  do names.emplace_back(entry.cFileName);
  while (FindNextFileW(search, &entry) == TRUE);
  FindClose(search);
  return names;
}

// "1 book", "9 books".
std::string BookCount(size_t n) { return std::to_string(n) + (n == 1 ? " book" : " books"); }

}  // namespace

Limits ReadFolderLimits(const std::string& folder) {
  std::string text, error;
  if (!ReadFileBytes(folder + "/tavelko.ini", text, error)) {
    // Missing, the defaults are what the drill's start writes; anything else is said once.
    if (errno != ENOENT)
      std::fprintf(stderr,
                   "tavelko: tavelko.ini in %s cannot be read (%s); the default limits are used\n",
                   folder.c_str(), error.c_str());
    text.clear();
  }
  return ReadLimits(text.c_str());
}

std::vector<std::string> ListingProblems(const std::string& folder, const std::string& book,
                                         const Limits& limits) {
  std::vector<std::string> problems;
  const std::wstring name = Wide(book);
  if (name.empty()) return problems;
  const std::string bnlen = "bnlen=" + std::to_string(limits.bnlen) + " in tavelko.ini";
  const std::string bcount = "bcount=" + std::to_string(limits.bcount) + " in tavelko.ini";
  if (name.size() >= size_t(limits.bnlen)) {
    problems.push_back(book + ": not listed: its name has " + std::to_string(name.size()) +
                       " characters, and the book list shows up to " +
                       std::to_string(limits.bnlen - 1) + " (" + bnlen + ")");
    return problems;
  }
  const std::vector<std::wstring> entries = ListedEntries(folder);
  size_t at = 0;
  while (at < entries.size() && std::wstring_view(entries[at]) < std::wstring_view(name)) ++at;
  const bool there = at < entries.size() && entries[at] == name;
  const size_t slots = size_t(limits.bcount);
  if (at >= slots) {
    problems.push_back(book + ": not listed: the book list shows the first " + BookCount(slots) +
                       " by name (" + bcount + "), and " + std::to_string(at) +
                       (at == 1 ? " comes" : " come") + " before it");
  } else if (!there && entries.size() >= slots) {
    problems.push_back(book + ": " + plat::toUtf8Lossy(entries[slots - 1]) +
                       " is no longer listed: the book list shows the first " + BookCount(slots) +
                       " by name (" + bcount + ")");
  }
  return problems;
}
