// The limits of tavelko.ini: each one's key, accepted range and default. A value outside its
// range falls back to the default. The bounds keep every table the limits size allocatable without overflow (the largest
// product, bcount * bnlen + 1 name characters, stays far below 2^31), let the longest file name
// a path can hold fit a name slot, and leave room in the work buffers for the fixed texts: a
// block's headers and error texts, and a book-list row ("◎ " and a name of bnlen characters in
// qlen + alen + 1).
#pragma once

#include <cstdint>

// The six limits as tavelko.ini sets them.
struct Limits {
  int32_t bcount;
  int32_t bnlen;
  int32_t qlen;
  int32_t alen;
  int32_t mcount;
  int32_t llen;
};

// A limit: its key in tavelko.ini, its accepted range, its default, and its field.
struct LimitRange {
  const char* key;
  int64_t min;
  int64_t max;
  int32_t defaultValue;
  int32_t Limits::*value;
};

// The one table of the limits, in the order the default tavelko.ini lists them.
inline constexpr LimitRange kLimitRanges[] = {
    {"bcount", 1, 1000, 9, &Limits::bcount},
    {"bnlen", 6, 260, 64, &Limits::bnlen},  // "a.txt" and its terminator .. a whole MAX_PATH name
    {"qlen", 256, 1048576, 10240, &Limits::qlen},
    {"alen", 256, 1048576, 10240, &Limits::alen},
    {"mcount", 1, 1000000, 9999, &Limits::mcount},
    {"llen", 256, 2097152, 10240, &Limits::llen},  // a page of the longest question and answer
};

// The limit called key (one of the six names); {key, 0, 0, 0, null} for any other name.
LimitRange LimitRangeOf(const char* key);

// The limits that text (the whole of a tavelko.ini, terminated) sets: each key's value when it
// is in range, else its default. The drill's start and tavelko import read them alike.
Limits ReadLimits(const char* text);
