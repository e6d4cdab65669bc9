// The missed-word list and its side file's bytes (see missed_list.h).
#include "drill/missed_list.h"

#include <cstring>
#include <new>

namespace {

// Both marks are eight bytes long, so the stamp and the count sit at the same offsets in either
// version; only the header before each word differs.
constexpr char kMagic[8] = {'T', 'A', 'V', 'M', 'I', 'S', 'S', '2'};
constexpr char kFirstMagic[8] = {'T', 'A', 'V', 'M', 'I', 'S', 'S', '1'};  // no code pages
constexpr size_t kHeaderSize = sizeof kMagic + 8 + 4;
constexpr size_t kChecksumSize = 8;

// Low byte first whatever the machine's order: 0x1234 goes out as 34 12 00 00.
void PutU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xFF);
}

void PutU64(std::string& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out += char((v >> (8 * i)) & 0xFF);
}

// Starts at the highest byte and shifts down to the lowest. Nothing here checks the range, so
// callers must know that at + size lies inside bytes.
uint64_t GetLE(std::string_view bytes, size_t at, int size) {
  uint64_t v = 0;
  for (int i = size - 1; i >= 0; --i) v = (v << 8) | uint8_t(bytes[at + size_t(i)]);
  return v;
}

}  // namespace

// Only lines are compared under an index, so a repeated line keeps the code page it was first
// listed with.
bool MissedList::add(uint32_t wordIndex, std::string_view line, uint32_t codePage) {
  auto [from, to] = byIndex_.equal_range(wordIndex);
  for (auto it = from; it != to; ++it) {
    if (words_[it->second].line == line) return false;
  }
  try {
    words_.push_back({wordIndex, std::string(line), codePage});
  } catch (const std::bad_alloc&) {
    return false;
  }
  // The two containers must stay in step: when the index entry cannot be made, the word just
  // appended is taken off again.
  try {
    byIndex_.emplace(wordIndex, words_.size() - 1);
  } catch (const std::bad_alloc&) {
    words_.pop_back();
    return false;
  }
  return true;
}

void MissedList::clear() {
  // Swapping with a temporary frees the storage, which a plain clear() of the vector would keep as
  // capacity.
  std::vector<MissedWord>().swap(words_);
  std::unordered_multimap<uint32_t, size_t>().swap(byIndex_);
}

uint64_t Fnv1a64(std::string_view bytes) {
  uint64_t h = 0xcbf29ce484222325ULL;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 0x100000001b3ULL;
  }
  return h;
}

bool ProgressStamp(std::string_view progressFile, uint64_t& stamp) {
  if (progressFile.size() < 4) return false;
  const int32_t count = int32_t(uint32_t(GetLE(progressFile, 0, 4)));
  if (count < 0) return false;
  // Worked out in 64 bits so that a huge count cannot wrap. A count of 3 gives 4 * (3 + 6) = 36
  // bytes: the count, three flags and five fields.
  const uint64_t recordSize = 4 * (uint64_t(count) + 6);
  if (progressFile.size() < recordSize) return false;
  stamp = Fnv1a64(progressFile.substr(0, size_t(recordSize)));
  return true;
}

std::string EncodeMissedFile(const MissedList& list, uint64_t stamp) {
  std::string out(kMagic, sizeof kMagic);
  PutU64(out, stamp);
  PutU32(out, uint32_t(list.words().size()));
  for (const MissedWord& w : list.words()) {
    PutU32(out, w.wordIndex);
    PutU32(out, w.codePage);
    PutU32(out, uint32_t(w.line.size()));
    out += w.line;
  }
  // The hash is taken before PutU64 appends anything, so it covers exactly the bytes ahead of it.
  PutU64(out, Fnv1a64(out));
  return out;
}

bool DecodeMissedFile(std::string_view bytes, MissedList& list, uint64_t& stamp) {
  list.clear();
  auto damaged = [&list] {
    list.clear();
    return false;
  };
  // Makes the subtraction for end and the fixed header reads below stay in range.
  if (bytes.size() < kHeaderSize + kChecksumSize) return false;
  const bool first = std::memcmp(bytes.data(), kFirstMagic, sizeof kFirstMagic) == 0;
  if (!first && std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) return false;
  const size_t wordHeader = first ? 8 : 12;
  const size_t end = bytes.size() - kChecksumSize;
  if (GetLE(bytes, end, 8) != Fnv1a64(bytes.substr(0, end))) return false;

  const uint64_t fileStamp = GetLE(bytes, sizeof kMagic, 8);
  const uint32_t count = uint32_t(GetLE(bytes, sizeof kMagic + 8, 4));
  size_t at = kHeaderSize;
  for (uint32_t i = 0; i < count; ++i) {
    if (end - at < wordHeader) return damaged();
    const uint32_t index = uint32_t(GetLE(bytes, at, 4));
    const uint32_t codePage = first ? 0 : uint32_t(GetLE(bytes, at + 4, 4));
    const uint32_t length = uint32_t(GetLE(bytes, at + wordHeader - 4, 4));
    at += wordHeader;
    // at never passes end, so the difference cannot wrap, whatever length the file states.
    if (end - at < length) return damaged();
    const std::string_view line = bytes.substr(at, length);
    if (line.find_first_of(std::string_view("\n\0", 2)) != std::string_view::npos)
      return damaged();
    // A repeated word and exhausted memory both end here, and the partly filled list is emptied.
    if (!list.add(index, line, codePage)) return damaged();
    at += length;
  }
  if (at != end) return damaged();
  stamp = fileStamp;
  return true;
}
