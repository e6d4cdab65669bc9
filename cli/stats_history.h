// The review log and the folder's books, gathered for the progress figures (stats/figures.h).
//
// The log is read and replayed by the drill's own reader (drill/review_files.h), which keeps
// every answer once in replay order; the books are those the drill's list shows, and a word is
// its question and answer, so a book that was renamed keeps its words' history.
#pragma once

#include "drill/review_history.h"
#include "stats/figures.h"

#include <string>
#include <vector>

// Fills history from the program folder the drill's files point at (UseProgramFolder): the
// log replayed for nowMs, and the listed books, whose lines not in UTF-8 are in codePage. A book
// that cannot be read is one line of problems, and left out.
void ReadStatsHistory(int64_t nowMs, const schedule::Settings& settings, unsigned codePage,
                      stats::History& history, std::vector<std::string>& problems);

// The figures' history of a replayed log and the folder's books (name and bytes).
struct NamedBook {
  std::string name;
  std::string bytes;
};
stats::History StatsHistoryOf(const ReviewHistory& log, const std::vector<NamedBook>& books,
                              unsigned codePage);
