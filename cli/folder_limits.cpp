// The limits of tavelko.ini for the commands: read, never written, and checked against the
// folder's listing as the drill makes it.
#include "cli/folder_limits.h"

#include "books/listing.h"
#include "cli/file_bytes.h"
#include "platform/host/utf8.h"
#include "platform/win32.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string_view>

namespace {

// The UTF-8 text as wide characters; empty when it is not UTF-8.
std::wstring Wide(const std::string& utf8) {
  std::wstring out;
  if (!plat::utf8ToWide(utf8, out)) out.clear();
  return out;
}

// The folder's entries that the drill's book list looks at ("*.txt"), in its order. The search
// is the drill's own (FindFirstFileW), so that its matching, order and the names it passes over
// are the listing's.
struct FolderEntry {
  std::wstring name;
  bool tooLarge;
};
std::vector<FolderEntry> ListedEntries(const std::string& folder) {
  std::vector<FolderEntry> entries;
  std::string pattern = folder + "/*.txt";
  for (char& c : pattern)
    if (c == '/') c = '\\';
  const std::wstring wide = Wide(pattern);
  if (wide.empty()) return entries;
  WIN32_FIND_DATAW entry{};
  HANDLE search = FindFirstFileW(wide.c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return entries;
  do entries.push_back({entry.cFileName, entry.nFileSizeHigh != 0});
  while (FindNextFileW(search, &entry) == TRUE);
  FindClose(search);
  return entries;
}

// The names the book list shows of entries.
std::vector<std::wstring_view> Shown(const std::vector<FolderEntry>& entries, const Limits& limits) {
  std::vector<BookEntry> rule;
  for (const FolderEntry& e : entries) rule.push_back({e.name, e.tooLarge});
  std::vector<std::wstring_view> shown;
  for (const size_t i : ListedSlots(rule, limits.bcount, limits.bnlen))
    shown.push_back(rule[i].name);
  return shown;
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
  // The list before the book is there and after, as the drill's listing would make them.
  const std::vector<FolderEntry> entries = ListedEntries(folder);
  std::vector<FolderEntry> withBook = entries;
  size_t at = 0;
  while (at < withBook.size() && std::wstring_view(withBook[at].name) < std::wstring_view(name))
    ++at;
  if (at == withBook.size() || withBook[at].name != name)
    withBook.insert(withBook.begin() + std::ptrdiff_t(at), {name, false});
  else
    withBook[at].tooLarge = false;  // a book the commands write is never near 4 GiB
  const std::vector<std::wstring_view> before = Shown(entries, limits);
  const std::vector<std::wstring_view> after = Shown(withBook, limits);
  auto shown = [](const std::vector<std::wstring_view>& list, std::wstring_view n) {
    return std::find(list.begin(), list.end(), n) != list.end();
  };
  const size_t slots = size_t(limits.bcount);
  if (!shown(after, name)) {
    problems.push_back(book + ": not listed: the book list shows the first " + BookCount(slots) +
                       " by name (" + bcount + "), and " + std::to_string(at) +
                       (at == 1 ? " comes" : " come") + " before it");
  }
  for (const std::wstring_view was : before) {
    if (shown(after, was)) continue;
    problems.push_back(book + ": " + plat::toUtf8Lossy(std::wstring(was)) +
                       " is no longer listed: the book list shows the first " + BookCount(slots) +
                       " by name (" + bcount + ")");
  }
  return problems;
}
