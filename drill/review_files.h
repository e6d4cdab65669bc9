// The review log and the day's review book through the platform's files of the program folder
// (exeDir): reading every file of reviews/, and writing review.txt from the listed books.
#pragma once

#include "drill/review_book.h"
#include "drill/review_history.h"
#include "drill/review_settings.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Reads reviews/ (every log file and conflict copy, review_log.h) and replays it for nowMs.
// files counts the files read; a file that cannot be read is passed over. keepAnswers fills
// history.replayed.
void ReadReviewHistory(int64_t nowMs, const schedule::Settings& settings, ReviewHistory& history,
                       uint32_t& files, bool keepAnswers = false);

// Reads the open file from its position to its end in parts cut at line feeds, each given to
// add: whole lines, a run of 32 MiB without a line feed (no answer's line is that long: garbage
// is passed over, never held whole), and last what follows the final line feed. size is about
// what is left to read: a smaller file is read in one part of its size (a part's every page is
// touched, so an oversized one costs its faults). read counts the bytes read. True when the
// file ends without a line feed (a kill tore its last line).
bool ReadLogParts(HANDLE file, uint64_t size, const std::function<void(std::string_view)>& add,
                  uint64_t& read);

// The largest book read whole for its words.
inline constexpr DWORD kLargestBook = 0x7FFFFFFFu;

// The listed books of the folder (the book list's rule, with the limits in appContext), by name.
std::vector<std::string> ListedBookNames();

struct DayReview {
  ReviewBook made;
  ReviewHistory history;
  std::vector<std::string> missingBooks;  // chosen books that are not listed, or unreadable
  bool written = false;                   // review.txt holds the book
};

// Makes and writes review.txt for nowMs from the chosen books (the default ones when none are
// chosen). The code page of books that are not UTF-8 is CP_ACP's.
void MakeDayReview(const ReviewChoices& choices, int64_t nowMs, UINT programCodePage,
                   DayReview& out);

// The current time, in ms since 1970, from GetSystemTimeAsFileTime (so TAVELKO_NOW in tests).
int64_t SystemTimeMs();

// The choices kept in tavelko.review by tavelko review, into choices (the defaults where a line
// is bad, and all of them when the file is missing); problems gets one text per bad line
// (DecodeReviewChoices). False when there is no such file to read.
bool ReadKeptReviewChoices(ReviewChoices& choices, std::vector<std::string>* problems = nullptr);

// At start, before the books are listed: when tavelko.review is there and no drill is under way,
// makes review.txt again for today. Nothing here stops the start: problems are lines on
// standard error.
void RefreshReviewBook();
