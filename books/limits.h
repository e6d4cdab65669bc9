// The accepted range of each limit of tavelko.ini. A value outside its range falls back to the
// default. The bounds keep every table the limits size allocatable without overflow (the largest
// product, bcount * bnlen + 1 name characters, stays far below 2^31), let the longest file name
// a path can hold fit a name slot, and leave room in the work buffers for the fixed texts: a
// block's headers and error texts, and a book-list row ("◎ " and a name of bnlen characters in
// qlen + alen + 1).
#pragma once

#include <cstdint>

struct LimitRange {
  const char* key;
  int64_t min;
  int64_t max;
};

inline constexpr LimitRange kLimitRanges[] = {
    {"bcount", 1, 1000},
    {"bnlen", 6, 260},          // "a.txt" and its terminator .. a whole MAX_PATH name
    {"qlen", 256, 1048576},
    {"alen", 256, 1048576},
    {"mcount", 1, 1000000},
    {"llen", 256, 2097152},     // room for a page of the longest question and answer blocks
};

// The range of key (one of the six names); {key, 0, 0} for any other name.
LimitRange LimitRangeOf(const char* key);

// The six limits as tavelko.ini sets them.
struct Limits {
  int32_t bcount;
  int32_t bnlen;
  int32_t qlen;
  int32_t alen;
  int32_t mcount;
  int32_t llen;
};

// The limits that text (the whole of a tavelko.ini, terminated) sets: each key's value when it
// is in range, else its default. The drill's start and tavelko import read them alike.
Limits ReadLimits(const char* text);
