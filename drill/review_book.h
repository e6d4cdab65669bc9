// The day's review book, review.txt: the words due by the end of the learning day, lowest
// retrievability first, at most choices.max, then up to choices.fresh words never answered, in
// the order of their books. Each word once (its first line in the books' order); each line as in
// its book, or converted when the words' books differ in encoding (books/book_of_words.h).
// Pure code: the books' bytes and the history are given.
#pragma once

#include "books/book_of_words.h"
#include "drill/review_history.h"
#include "drill/review_settings.h"

#include <functional>
#include <span>
#include <string>

// A book that feeds the review: its file name (UTF-8) and its bytes as on disk.
struct SourceBook {
  std::string name;
  std::string bytes;
};

struct ReviewBook {
  BookOfWords book;
  uint32_t due = 0;         // due words written
  uint32_t fresh = 0;       // new words written
  uint64_t dueInBooks = 0;  // due words in the books (more than due when max cut them)
};

// Calls take(line, codePage, question, answer) for each line of a book's bytes that is a word, in
// order, its encoding decided as the loader decides it (from the first block it reads): codePage
// is CP_UTF8 or CP_ACP, and the lines of a book that is not UTF-8 are read in programCodePage.
void ForEachWordOfBook(std::string_view bytes, UINT programCodePage,
                       const std::function<void(std::string_view line, UINT codePage,
                                                const std::string& question,
                                                const std::string& answer)>& take);

// The learning-day settings at nowMs: the local zone's offset then and the day's start hour.
schedule::Settings ReviewScheduleSettings(int64_t nowMs, int dayStartHour);

// The book for nowMs. programCodePage: the code page of books that are not UTF-8 (--codepage).
ReviewBook MakeReviewBook(const ReviewHistory& history, std::span<const SourceBook> books,
                          const ReviewChoices& choices, int64_t nowMs,
                          const schedule::Settings& settings, UINT programCodePage);

// Whether a book of that name feeds the review by default: not review.txt itself, not a book of
// missed words ("missed.txt", "missed-*.txt").
bool FeedsReviewByDefault(std::string_view name);
