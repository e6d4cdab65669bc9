// tavelko review: the day's review book, review.txt, made from the review log and the books
// (drill/review_book.h), and the choices it was made with kept in tavelko.review, so that the
// drill's start makes the next day's book the same way. Prints "review.txt: N due, M new".
// Status 0 when the book was written; 1 when it could not be; 2 for a usage error. --select then
// makes it the drill's only selected book (cli/book_selection.h) and --start starts the drill on
// the folder, as the desktop's action does.
#include "cli/book_selection.h"
#include "cli/command_line.h"
#include "cli/review_folder.h"
#include "cli/start_drill.h"
#include "drill/review_files.h"
#include "drill/side_file_io.h"

#include <cstdio>
#include <string>

namespace {

bool ReadCount(const CommandArgs& args, const char* name, uint32_t& value, std::string& error) {
  const std::string* text = args.value(name);
  if (!text) return true;
  if (ReadReviewNumber(*text, kMostReviewWords, value)) return true;
  error = std::string(name) + " needs a number from 0 to " + std::to_string(kMostReviewWords);
  return false;
}

}  // namespace

int RunReview(const CommandArgs& args) {
  std::string error;
  int64_t nowMs = 0;
  if (!UseProgramFolder(args, error) || !CommandTime(args, nowMs, error)) {
    std::fprintf(stderr, "tavelko review: %s\n", error.c_str());
    return 2;
  }
  // The choices kept from the last time, then what this command line changes.
  ReviewChoices choices;
  std::vector<std::string> problems;
  ReadKeptReviewChoices(choices, &problems);
  for (const std::string& p : problems)
    std::fprintf(stderr, "tavelko review: tavelko.review: %s (the default is used)\n", p.c_str());
  if (!ReadCount(args, "--max", choices.max, error) ||
      !ReadCount(args, "--new", choices.fresh, error)) {
    std::fprintf(stderr, "tavelko review: %s\n", error.c_str());
    return 2;
  }
  if (args.flag("--books")) {
    choices.books.clear();
    for (const std::string& name : args.operands) {
      if (!IsBookFileName(name)) {
        std::fprintf(stderr, "tavelko review: --books takes file names of books (NAME.txt): %s\n",
                     name.c_str());
        return 2;
      }
      choices.books.push_back(name);
    }
  } else if (!args.operands.empty()) {
    std::fprintf(stderr, "tavelko review: usage: %s\n", kReviewCommand.usage);
    return 2;
  }

  DayReview day;
  MakeDayReview(choices, nowMs, args.codePage, day);
  for (const std::string& name : day.missingBooks)
    std::fprintf(stderr, "tavelko review: %s is not a listed book; left out\n", name.c_str());
  if (day.history.counts.skipped() > 0)
    std::fprintf(stderr, "tavelko review: %llu lines of reviews/ are torn or damaged; skipped\n",
                 (unsigned long long)day.history.counts.skipped());
  if (day.history.later > 0)
    std::fprintf(stderr,
                 "tavelko review: %llu answers are later than now (a clock ahead?); they count "
                 "from their time\n",
                 (unsigned long long)day.history.later);
  if (!day.written) {
    std::fprintf(stderr, "tavelko review: review.txt could not be written\n");
    return 1;
  }
  if (!WriteSideFile(L"\\tavelko.review", EncodeReviewChoices(choices)))
    std::fprintf(stderr, "tavelko review: tavelko.review could not be written\n");
  std::printf("review.txt: %u due, %u new%s\n", day.made.due, day.made.fresh,
              day.made.book.utf8 && args.codePage != CP_UTF8 ? ", UTF-8" : "");
  if (day.made.dueInBooks > day.made.due)
    std::printf("Note: %llu more words are due (--max %u)\n",
                (unsigned long long)(day.made.dueInBooks - day.made.due), choices.max);
  if (args.flag("--select")) {
    std::string why;
    if (SelectOnlyBook(args.programFolder, "review.txt", why) == SelectResult::Selected)
      std::printf("Selected alone: ENTER on the title loads it.\n");
    else
      std::printf("Not selected: %s.\n", why.c_str());
  }
  if (args.flag("--start")) {
    StartDrill(args.programFolder, error);
    std::fprintf(stderr, "tavelko review: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

constexpr const char* kReviewOptions[] = {"--max", "--new", "--now"};
constexpr const char* kReviewFlags[] = {"--books", "--select", "--start"};

const Command kReviewCommand{
    "review",
    "tavelko review [--dir DIR] [--codepage N] [--max N] [--new N] [--now TIME] [--select] "
    "[--start] [--books NAME...]",
    "write today's words, due and new, as the word book review.txt",
    "  --dir DIR     the program folder of the drill (default: the drill's)\n"
    "  --codepage N  the code page of the books that are not UTF-8 (default 932, Shift_JIS)\n"
    "  --max N       at most N due words, lowest recall first (default 200)\n"
    "  --new N       then up to N words never answered, in their books' order (default 20)\n"
    "  --now TIME    the time to make it for, ISO 8601 (default: now)\n"
    "  --select      make review.txt the only book selected, unless a drill is under way\n"
    "  --start       then start the drill on the folder\n"
    "  --books NAME...\n"
    "                the books that feed it (default: every listed book but review.txt and\n"
    "                the missed-words books)\n",
    kDirOption | kCodePageOption, kReviewOptions, 0, RunReview, kReviewFlags,
    "The choices are kept in tavelko.review; the drill's start makes review.txt again with them\n"
    "each day, when no drill is under way.\n"};
