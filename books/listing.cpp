// The book list's rule (listing.h).
#include "books/listing.h"

#include <algorithm>

std::vector<size_t> ListedSlots(std::span<const BookEntry> entries, int32_t bcount,
                                int32_t bnlen) {
  std::vector<size_t> listed;
  // Tested before the casts below, where a negative limit would become a huge size_t.
  if (bcount <= 0 || bnlen <= 0) return listed;
  const size_t examined = std::min(entries.size(), size_t(bcount));
  for (size_t i = 0; i < examined; ++i) {
    // Strictly less, for the terminator: with bnlen 64, the longest name listed has 63 characters.
    if (!entries[i].tooLarge && entries[i].name.size() < size_t(bnlen)) listed.push_back(i);
  }
  return listed;
}
