// tavelko words: every word with answers in the review log, one line each, tab-separated under a
// header line: its books, question, answer, answers, misses, the last answer's time, stability,
// difficulty, retrievability now and the due time (times in UTC, ISO 8601). --book NAME keeps
// the words answered in that book. Status 0; 2 for a usage error.
#include "cli/command_line.h"
#include "cli/review_folder.h"
#include "drill/review_files.h"

#include <cstdio>
#include <string>


int RunWords(const CommandArgs& args) {
  std::string error;
  int64_t nowMs = 0;
  if (!UseProgramFolder(args, error) || !CommandTime(args, nowMs, error)) {
    std::fprintf(stderr, "tavelko words: %s\n", error.c_str());
    return 2;
  }
  if (!args.operands.empty()) {
    std::fprintf(stderr, "tavelko words: usage: %s\n", kWordsCommand.usage);
    return 2;
  }
  ReviewChoices choices;
  ReadKeptReviewChoices(choices);
  ReviewHistory history;
  uint32_t files = 0;
  ReadReviewHistory(nowMs, ReviewScheduleSettings(nowMs, choices.dayStartHour), history, files);
  const std::string* only = args.value("--book");

  std::string out = "books\tquestion\tanswer\tanswers\tmisses\tlast\tstability\tdifficulty\t"
                    "retrievability\tdue\n";
  for (const WordHistory& w : history.words) {
    if (w.answers == 0) continue;
    std::string books;
    bool inBook = !only;
    for (uint32_t b : w.books) {
      if (!books.empty()) books += ',';
      books += history.books[b];
      inBook = inBook || history.books[b] == *only;
    }
    if (!inBook) continue;
    char numbers[160];
    std::snprintf(numbers, sizeof numbers, "%.10g\t%.10g\t%.6f", w.state.stability,
                  w.state.difficulty, schedule::Retrievability(w.state, nowMs));
    out += EscapeLogField(books) + "\t" + EscapeLogField(w.question) + "\t" + EscapeLogField(w.answer) + "\t" +
           std::to_string(w.answers) + "\t" + std::to_string(w.misses) + "\t" +
           FormatLogTime(w.state.lastReviewMs) + "\t" + numbers + "\t" +
           FormatLogTime(w.state.dueMs) + "\n";
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  if (history.counts.skipped() > 0)
    std::fprintf(stderr, "tavelko words: %llu lines of reviews/ are torn or damaged; skipped\n",
                 (unsigned long long)history.counts.skipped());
  return 0;
}

constexpr const char* kWordsOptions[] = {"--book", "--now"};

const Command kWordsCommand{
    "words", "tavelko words [--dir DIR] [--book NAME] [--now TIME]",
    "list every word answered, with what the review log says of it",
    "  --dir DIR     the program folder of the drill (default: the drill's)\n"
    "  --book NAME   only the words answered in the book NAME\n"
    "  --now TIME    the time the recall is worked out for, ISO 8601 (default: now)\n",
    kDirOption, kWordsOptions, 0, RunWords};
