// tavelko.review: the choices the day's review book is made with, kept by tavelko review so that
// the start of the program makes the next day's book the same way.
//
// UTF-8 text, one setting a line, "# ..." a comment:
//
//   max=200        the most due words (0 to 100000)
//   new=20         the most new words (0 to 100000)
//   day-start=4    the hour of local time a learning day starts at (0 to 23)
//   book=NAME.txt  a book that feeds it, one line each; none: every listed book except
//                  review.txt and the missed-words books
//
// A line that is none of these, or a value out of range, is a problem: its setting keeps the
// default, and the rest is read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct ReviewChoices {
  uint32_t max = 200;
  uint32_t fresh = 20;  // new words
  int dayStartHour = 4;
  std::vector<std::string> books;  // empty: the default books
  bool operator==(const ReviewChoices&) const = default;
};

inline constexpr uint32_t kMostReviewWords = 100000;
// A settings file far beyond any real one is taken as garbage rather than read.
inline constexpr size_t kLargestReviewSettings = 1u << 20;

// The file's bytes for choices.
std::string EncodeReviewChoices(const ReviewChoices& choices);

// Reads the file's bytes into choices (defaults where a line is bad); returns one text per bad
// line ("line 3: not a setting"), at most a few, the last saying how many more there were.
std::vector<std::string> DecodeReviewChoices(std::string_view bytes, ReviewChoices& choices);

// A number of the file (and of tavelko review's options): decimal digits alone, from 0 to most.
// False, with value as it was, for anything else.
bool ReadReviewNumber(std::string_view text, uint32_t most, uint32_t& value);

// Whether name can be a book of the folder named in the file: a file name ending in .txt, no
// folder, no control character, UTF-8.
bool IsBookFileName(std::string_view name);
