// Discovery of the word books: the "*.txt" entries of the program folder, in the order the
// search returns them, into the name and size tables.
//
// Which entries get a slot is the book list's rule (listing.h): at most bcount are looked at, and
// one too large or too long for a slot is passed over. The selection flags then follow their
// books' names to their new slots (FollowSelection).
#include "books/book_list.h"

#include "books/listing.h"
#include "state/context.h"
#include "state/fatal.h"
#include "state/paths.h"
#include "state/progress.h"

#include <algorithm>
#include <cwchar>
#include <string>
#include <unordered_map>
#include <vector>

int32_t ListBooks(int32_t* out) {
  BuildPath(L"\\*.txt");
  WIN32_FIND_DATAW entry{};
  HANDLE search = FindFirstFileW(appContext.pathBuf, &entry);
  if (search == INVALID_HANDLE_VALUE) {
    ReportFatal(7, 6, 0);
    return 0;
  }

  const int32_t slots = appContext.bcount > 0 ? appContext.bcount : 0;
  const size_t slotLen = appContext.bnlen > 0 ? size_t(appContext.bnlen) : 0;
  WCHAR* names = appContext.bookNames;
  // The names the selection flags stand for, until the flags have followed them.
  const std::wstring previous(names, names ? size_t(slots) * slotLen : 0);
  for (int32_t i = 0; i < slots && slotLen > 0; ++i) names[size_t(i) * slotLen] = L'\0';

  // The entries the rule may look at: the first bcount of the search, read no further.
  std::vector<std::wstring> found;
  std::vector<uint32_t> sizes;
  std::vector<BookEntry> entries;
  if (slots > 0 && slotLen > 0) {
    for (;;) {
      found.emplace_back(entry.cFileName, wcsnlen(entry.cFileName, MAX_PATH));
      sizes.push_back(entry.nFileSizeLow);
      entries.push_back({{}, entry.nFileSizeHigh != 0});
      if (FindNextFileW(search, &entry) != TRUE) break;
      if (found.size() >= size_t(slots)) break;
    }
  }
  for (size_t i = 0; i < found.size(); ++i) entries[i].name = found[i];
  int32_t n = 0;
  for (const size_t i : ListedSlots(entries, slots, int32_t(slotLen))) {
    wmemcpy(names + size_t(n) * slotLen, found[i].data(), found[i].size());
    names[size_t(n) * slotLen + found[i].size()] = L'\0';
    bookFileSizes[n] = int32_t(sizes[i]);  // read back as uint32 by the loader
    ++n;
  }
  FindClose(search);
  *out = n;
  FollowSelection(previous.data());
  return 1;
}

void FollowSelection(const WCHAR* previous) {
  int32_t* const flags = appContext.progress ? appContext.progress->bookSelected : nullptr;
  const WCHAR* const names = appContext.bookNames;
  const int32_t slots = appContext.bcount > 0 ? appContext.bcount : 0;
  const size_t slotLen = appContext.bnlen > 0 ? size_t(appContext.bnlen) : 0;
  if (!flags || !names || !previous || slotLen == 0) return;
  auto nameAt = [slotLen](const WCHAR* table, int32_t i) {
    const WCHAR* n = table + size_t(i) * slotLen;
    return std::wstring_view(n, wcsnlen(n, slotLen));
  };

  bool moved = false;
  for (int32_t i = 0; i < slots && !moved; ++i) {
    const std::wstring_view was = nameAt(previous, i);
    moved = !was.empty() && was != nameAt(names, i);
  }
  if (!moved) return;

  std::unordered_map<std::wstring_view, int32_t> listedAt;
  for (int32_t i = 0; i < slots; ++i)
    if (const std::wstring_view n = nameAt(names, i); !n.empty()) listedAt.emplace(n, i);
  std::vector<int32_t> next(size_t(slots), 0);
  std::vector<bool> taken(size_t(slots), false);
  for (int32_t i = 0; i < slots; ++i) {
    const std::wstring_view was = nameAt(previous, i);
    if (was.empty()) continue;
    if (const auto it = listedAt.find(was); it != listedAt.end()) {
      next[size_t(it->second)] = flags[i];
      taken[size_t(it->second)] = true;
    }
  }
  for (int32_t i = 0; i < slots; ++i)
    if (nameAt(previous, i).empty() && !taken[size_t(i)]) next[size_t(i)] = flags[i];
  std::copy(next.begin(), next.end(), flags);
}
