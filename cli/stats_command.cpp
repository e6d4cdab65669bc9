// tavelko stats: the learner's progress from the review log, as a summary on the terminal or as
// a page of charts (--html FILE).
//
// The figures are those of stats/figures.h at --now (default: the clock), with learning days
// starting as tavelko review's do (04:00 local time unless tavelko.review says otherwise). An
// empty log is a summary or page that says there is nothing yet; lines of the log that cannot be
// read are left out, and the summary says how many. Status
// 0 when the summary was printed or the page written (and opened, with --open), 1 when the page
// could not be written or opened, 2 for a usage error.
#include "cli/book_writer.h"
#include "cli/command_line.h"
#include "cli/desktop_notice.h"
#include "cli/review_folder.h"
#include "cli/stats_history.h"
#include "drill/review_book.h"
#include "drill/review_files.h"
#include "drill/review_log.h"
#include "drill/review_settings.h"
#include "platform/host/user_folders.h"
#include "stats/page.h"

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string Percent(const stats::Retention& r) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %%", 100.0 * r.rate());
  return text;
}

std::string Skipped(uint64_t lines) {
  return std::to_string(lines) + (lines == 1 ? " line of the log could not be read and is left out."
                                             : " lines of the log could not be read and are left out.");
}

std::string Summary(const stats::Figures& f, const std::string& folder) {
  std::string out;
  auto line = [&](const std::string& text) { out += text + "\n"; };
  auto n = [](uint64_t v) { return std::to_string(v); };
  // "1 answer", "2 answers".
  auto count = [&](uint64_t v, const char* one, const char* many) {
    return n(v) + " " + (v == 1 ? one : many);
  };
  if (f.answers == 0) {
    line("Nothing learned yet: the review log of " + folder + " holds no answers.");
  } else {
    line("Today (" + stats::DayText(f.today) + "): " +
         count(f.todayCount.total(), "answer", "answers") + ", " + n(f.todayCount.missed) +
         " missed, " + count(f.newToday, "new word", "new words"));
    line("Due: " + n(f.dueToday) + " today, " + n(f.dueTomorrow) + " tomorrow, " + n(f.dueWeek) +
         " in the next 7 days");
    line("Streak: " + count(uint64_t(f.streak), "day", "days") + " (longest " +
         n(uint64_t(f.longestStreak)) + ")");
    line(f.retention30.counted == 0
             ? "Retention (last 30 days): no word answered again on a later day yet"
             : "Retention (last 30 days): " + Percent(f.retention30) + " of " +
                   n(f.retention30.counted) + " words answered again on a later day");
    line("Words answered: " + n(f.words) + ", answers: " + n(f.answers));
  }
  if (!f.books.empty()) {
    char row[64];
    line("");
    std::snprintf(row, sizeof row, "%8s %8s %8s %8s  ", "words", "answered", "mature", "due");
    line(std::string(row) + "book");
    for (const stats::BookFigures& b : f.books) {
      std::snprintf(row, sizeof row, "%8u %8u %8u %8u  ", b.words, b.answered, b.mature,
                    b.dueToday);
      line(row + b.name);
    }
  }
  if (f.skipped) line(Skipped(f.skipped));
  if (f.later)
    line(n(f.later) + " answers timed after now (another computer's clock ahead) are left out.");
  return out;
}

// The page's place in the user's cache folder ($XDG_CACHE_HOME/tavelko/stats.html), its folders
// made when missing; false with the reason in error, or when the folder is not the user's own.
bool CachePage(std::string& path, std::string& error) {
  const std::string base = plat::baseFolder("XDG_CACHE_HOME", "/.cache");
  if (base.empty()) return error = "no cache folder: neither XDG_CACHE_HOME nor a home folder", false;
  const std::string folder = base + "/tavelko";
  if (!plat::makeFolders(folder, error)) return false;
  if (!plat::isOwnFolder(folder))
    return error = folder + " is not a folder of this user's alone; the page is not written", false;
  path = folder + "/stats.html";
  return true;
}

// The path as an absolute one, from the working folder.
std::string Absolute(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char here[4096];
  if (!getcwd(here, sizeof here)) return path;
  return std::string(here) + "/" + path;
}

int RunStats(const CommandArgs& args) {
  std::string error;
  int64_t nowMs = 0;
  if (!UseProgramFolder(args, error) || !CommandTime(args, nowMs, error)) {
    std::fprintf(stderr, "tavelko stats: %s\n", error.c_str());
    return 2;
  }
  if (!args.operands.empty()) {
    std::fprintf(stderr, "tavelko stats: usage: %s\n", kStatsCommand.usage);
    return 2;
  }
  const std::string* html = args.value("--html");
  if (html && html->empty()) {
    std::fprintf(stderr, "tavelko stats: --html needs a file name\n");
    return 2;
  }
  const bool open = args.flag("--open");
  std::string path;
  if (html) {
    path = Absolute(*html);
  } else if (open && !CachePage(path, error)) {
    std::fprintf(stderr, "tavelko stats: %s\n", error.c_str());
    return 1;
  }
  // The learning day starts when tavelko review's does.
  ReviewChoices choices;
  ReadKeptReviewChoices(choices);
  stats::History history;
  std::vector<std::string> problems;
  const schedule::Settings settings = ReviewScheduleSettings(nowMs, choices.dayStartHour);
  ReadStatsHistory(nowMs, settings, args.codePage, history, problems);
  for (const std::string& p : problems) std::fprintf(stderr, "tavelko stats: %s\n", p.c_str());
  const stats::Figures figures = stats::ComputeFigures(history, nowMs, settings);

  if (path.empty()) {
    std::fputs(Summary(figures, args.programFolder).c_str(), stdout);
    return 0;
  }
  if (!WriteBook(path, stats::StatsPage(figures), error)) {
    std::fprintf(stderr, "tavelko stats: %s\n", error.c_str());
    return 1;
  }
  std::printf("%s: the page of %llu answers\n", path.c_str(),
              static_cast<unsigned long long>(figures.answers));
  if (figures.skipped) std::printf("%s\n", Skipped(figures.skipped).c_str());
  if (open && !RunDesktopProgram({"xdg-open", path})) {
    std::fprintf(stderr, "tavelko stats: xdg-open could not open %s\n", path.c_str());
    return 1;
  }
  return 0;
}

const char* const kStatsOptions[] = {"--now", "--html"};
const char* const kStatsFlags[] = {"--open"};

}  // namespace

const Command kStatsCommand{
    "stats", "tavelko stats [--dir DIR] [--now TIME] [--html FILE] [--open]",
    "show what the review log says of the learner's progress",
    "  --dir DIR     the program folder of the drill (default: the drill's)\n"
    "  --now TIME    the time to count from, ISO 8601 (default: now)\n"
    "  --html FILE   write a page of charts to FILE instead of the summary\n"
    "  --open        open the page with xdg-open; without --html it is written as\n"
    "                stats.html in the user's cache folder ($XDG_CACHE_HOME/tavelko)\n",
    kDirOption | kCodePageOption, kStatsOptions, 0, RunStats, kStatsFlags};
