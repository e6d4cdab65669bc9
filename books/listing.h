// The book list's rule, which the drill's listing and the commands' warnings share: which of the
// folder's "*.txt" entries get a slot of the list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// One entry of the folder's search, in the search's order (by name).
struct BookEntry {
  std::wstring_view name;
  bool tooLarge = false;  // 4 GiB or more
};

// Of entries, the first bcount are looked at; one that is too large, or whose name does not fit
// bnlen characters with its terminator, is passed over but still counts as looked at (a cut
// name could never be opened). Returns the indices of the entries that get a slot, in order.
std::vector<size_t> ListedSlots(std::span<const BookEntry> entries, int32_t bcount,
                                int32_t bnlen);
