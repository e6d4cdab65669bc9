// The words missed in a drill, and the bytes of their side file tavelko.missed.
//
// A word is its position among the loaded lines (the word index that random order may draw
// again) together with its line as it stands in the book: the raw bytes in the book's encoding,
// without the line feed (a CR LF line keeps its CR), and that encoding (CP_UTF8, or CP_ACP for
// the program's code page). The list holds each word once, in the order in which it was first
// missed.
//
// The side file, little-endian, written whole:
//
//   "TAVMISS2"                 8 bytes
//   progress stamp             8 bytes: ProgressStamp of the progress file saved with the list
//   word count n               4 bytes
//   n words                    4 bytes word index, 4 bytes code page, 4 bytes length, the
//                              line's bytes
//   checksum                   8 bytes: FNV-1a 64 of every byte before it
//
// A file of the first version ("TAVMISS1", the same without the code pages) is still read, its
// words in the program's code page.
//
// The stamp ties the list to the drill it was recorded in: a list is taken only beside the
// progress file it was saved with.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct MissedWord {
  uint32_t wordIndex;
  std::string line;
  uint32_t codePage = 0;  // CP_ACP (0) or CP_UTF8
  bool operator==(const MissedWord&) const = default;
};

class MissedList {
 public:
  // Adds the word unless the same index with the same line is already listed (a line that
  // changed under its index, when the books were edited between two parts of a drill, is
  // another word). False when it was listed already, or when memory ran out (nothing changes).
  bool add(uint32_t wordIndex, std::string_view line, uint32_t codePage = 0);
  // Empties the list and gives its memory back.
  void clear();

  const std::vector<MissedWord>& words() const { return words_; }
  bool empty() const { return words_.empty(); }
  bool operator==(const MissedList& other) const { return words_ == other.words_; }

 private:
  std::vector<MissedWord> words_;
  std::unordered_multimap<uint32_t, size_t> byIndex_;  // word index -> position in words_
};

// FNV-1a 64 of the bytes.
uint64_t Fnv1a64(std::string_view bytes);

// The stamp of a progress file's bytes: the hash of its record (the count n and the 4n + 20
// bytes after it, which is all that is read of it). False when the bytes are too short for the
// record their count states, or the count is negative.
bool ProgressStamp(std::string_view progressFile, uint64_t& stamp);

// The side file's bytes for the list recorded beside the progress file of the given stamp.
std::string EncodeMissedFile(const MissedList& list, uint64_t stamp);

// Reads the side file's bytes. True with list and stamp set when the bytes are exactly what
// EncodeMissedFile writes for some list (every length inside the file, no line feed or zero byte
// in a line, no word twice, the checksum right); false otherwise, list then empty.
bool DecodeMissedFile(std::string_view bytes, MissedList& list, uint64_t& stamp);

// A list cannot hold more than the loaded text, which is below 4 GiB; a side file far beyond any
// real list is taken as damaged rather than read into memory.
inline constexpr size_t kLargestMissedFile = size_t(256) << 20;
