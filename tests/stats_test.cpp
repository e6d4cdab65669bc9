// The progress figures against small logs worked out by hand, and tavelko stats run as the
// program on a folder: a renamed book keeps its words' history, a damaged line is counted and
// left out, an empty log says there is nothing yet.
#include "cli/stats_history.h"
#include "drill/review_log.h"
#include "stats/figures.h"
#include "tests/support/program_fixture.h"
#include "tests/support/review_lines.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using schedule::Grade;

// The default settings: the learning day starts at 04:00 UTC.
int64_t At(const char* iso) {
  int64_t ms = 0;
  EXPECT_TRUE(ParseLogTime(iso, ms)) << iso;
  return ms;
}

struct Given {
  const char* time;
  uint32_t word;
  Grade grade;
};

// The figures of a log of the answers (word N is the question wN, answer aN), replayed by the
// drill's reader for now, with the books given as bytes.
stats::Figures FiguresOf(const std::vector<Given>& answers, const char* now,
                         const std::vector<NamedBook>& books = {}) {
  ReviewReplay replay;
  replay.keepAnswers();
  std::string log;
  uint64_t sequence = 0;
  for (const Given& g : answers) {
    ReviewRecord r;
    r.timeMs = At(g.time);
    r.device = "dev1";
    r.sequence = ++sequence;
    r.book = "a.txt";
    r.question = "w" + std::to_string(g.word);
    r.answer = "a" + std::to_string(g.word);
    r.grade = g.grade;
    log += FormatReviewLine(r);
  }
  replay.add(log);
  ReviewHistory history;
  replay.finish(At(now), schedule::Settings{}, history);
  return stats::ComputeFigures(StatsHistoryOf(history, books, 932), At(now), schedule::Settings{});
}

struct FigureCase {
  const char* name;
  std::vector<Given> answers;
  const char* now;
  uint32_t todayAnswers, todayMissed, newToday;
  int32_t streak, longest;
  uint32_t passed, counted;  // retention over 30 days
  uint32_t dueToday;
};

TEST(StatsFigures, SmallLogsGiveTheFiguresWorkedOutByHand) {
  const FigureCase cases[] = {
      // Days 20, 21, 23, 24, 25: the missing 22nd breaks the streak; the 25th is today.
      {"streak broken by one day",
       {{"2026-12-20T10:00:00.000Z", 0, Grade::Good},
        {"2026-12-21T10:00:00.000Z", 0, Grade::Good},
        {"2026-12-23T10:00:00.000Z", 1, Grade::Good},
        {"2026-12-24T10:00:00.000Z", 1, Grade::Again},
        {"2026-12-25T10:00:00.000Z", 2, Grade::Good}},
       "2026-12-25T12:00:00.000Z", 1, 0, 1, 3, 3, 1, 2, 1},
      // Today has no answer yet: the streak still reaches yesterday.
      {"today still open",
       {{"2026-12-23T10:00:00.000Z", 0, Grade::Good},
        {"2026-12-24T10:00:00.000Z", 1, Grade::Good}},
       "2026-12-25T12:00:00.000Z", 0, 0, 0, 2, 2, 0, 0, 0},
      // A day without answers between the last one and today ends the streak. A first good is
  // due 3 days on: today.
      {"yesterday missed",
       {{"2026-12-22T10:00:00.000Z", 0, Grade::Good},
        {"2026-12-23T10:00:00.000Z", 1, Grade::Good}},
       "2026-12-25T12:00:00.000Z", 0, 0, 0, 0, 2, 0, 0, 1},
      // 03:59 belongs to the 24th, 04:01 to the 25th: two days, and the second answer is a
      // first answer of a later day (counted, passed); the word is not new today.
      {"answers at 03:59 and 04:01",
       {{"2026-12-25T03:59:00.000Z", 0, Grade::Good},
        {"2026-12-25T04:01:00.000Z", 0, Grade::Good}},
       "2026-12-25T12:00:00.000Z", 1, 0, 0, 2, 2, 1, 1, 0},
      // The same two answers seen at 03:59:30: both on the 24th, one day, nothing counted.
      {"both before the day starts",
       {{"2026-12-24T12:00:00.000Z", 0, Grade::Good},
        {"2026-12-25T03:59:00.000Z", 0, Grade::Good}},
       "2026-12-25T03:59:30.000Z", 2, 0, 1, 1, 1, 0, 0, 0},
      // Answered twice today after a first day: only today's first answer (again) counts for
      // retention; both count as today's answers. The again makes the word due today.
      {"a word answered twice on one day",
       {{"2026-12-20T10:00:00.000Z", 0, Grade::Good},
        {"2026-12-25T09:00:00.000Z", 0, Grade::Again},
        {"2026-12-25T09:05:00.000Z", 0, Grade::Good}},
       "2026-12-25T12:00:00.000Z", 2, 1, 0, 1, 1, 0, 1, 0},
      // Answers older than 30 days count for the streak's record, not for retention; the good
  // after 65 days pushes the word well beyond today.
      {"retention window",
       {{"2026-10-01T10:00:00.000Z", 0, Grade::Good},
        {"2026-10-20T10:00:00.000Z", 0, Grade::Again},
        {"2026-12-24T10:00:00.000Z", 0, Grade::Good}},
       "2026-12-25T12:00:00.000Z", 0, 0, 0, 1, 1, 1, 1, 0},
  };
  for (const FigureCase& c : cases) {
    SCOPED_TRACE(c.name);
    const stats::Figures f = FiguresOf(c.answers, c.now);
    EXPECT_EQ(f.todayCount.total(), c.todayAnswers);
    EXPECT_EQ(f.todayCount.missed, c.todayMissed);
    EXPECT_EQ(f.newToday, c.newToday);
    EXPECT_EQ(f.streak, c.streak);
    EXPECT_EQ(f.longestStreak, c.longest);
    EXPECT_EQ(f.retention30.passed, c.passed);
    EXPECT_EQ(f.retention30.counted, c.counted);
    EXPECT_EQ(f.dueToday, c.dueToday);
  }
}

// Due counts, the forecast, the calendar and a book's line agree with the scheduler's states:
// a first good is due 3 days on, a first again the next day.
TEST(StatsFigures, DueForecastAndBooksFollowTheScheduler) {
  const stats::Figures f = FiguresOf({{"2026-12-24T10:00:00.000Z", 0, Grade::Good},   // due 12-27
                                      {"2026-12-24T10:00:01.000Z", 1, Grade::Again},  // due 12-25
                                      {"2026-12-25T10:00:00.000Z", 2, Grade::Again},  // due 12-26
                                      {"2027-01-01T10:00:00.000Z", 3, Grade::Good}},  // future
                                     "2026-12-25T12:00:00.000Z",
                                     {{"a.txt", "w0,a0\nw1,a1\nw2,a2,a note\nw5,a5\nw6,a6\nw0,a0\n"}});
  EXPECT_EQ(f.later, 1u);
  EXPECT_EQ(f.words, 3u);
  EXPECT_EQ(f.dueToday, 1u);
  EXPECT_EQ(f.dueTomorrow, 1u);
  EXPECT_EQ(f.dueWeek, 2u);
  EXPECT_EQ(f.forecast[0], 1u);
  EXPECT_EQ(f.forecast[1], 1u);
  EXPECT_EQ(f.forecast[2], 1u);
  EXPECT_EQ(f.days[stats::kCalendarDays - 2].known, 1u);
  EXPECT_EQ(f.days[stats::kCalendarDays - 2].missed, 1u);
  ASSERT_EQ(f.books.size(), 1u);
  EXPECT_EQ(f.books[0].words, 6u);  // every word line, w0 twice
  EXPECT_EQ(f.books[0].answered, 3u);
  EXPECT_EQ(f.books[0].learning, 3u);
  EXPECT_EQ(f.books[0].mature, 0u);
  EXPECT_EQ(f.books[0].dueToday, 1u);
}

// A word is mature from an interval of 21 days: goods on gaps the scheduler grows past it.
TEST(StatsFigures, MatureFromAnIntervalOf21Days) {
  std::vector<std::string> times;
  std::vector<Given> answers;
  int64_t t = At("2026-01-01T10:00:00.000Z");
  schedule::CardState s;
  while (s.intervalDays < stats::kMatureDays) {
    times.push_back(FormatLogTime(t));
    s = schedule::Review(s, Grade::Good, t, {});
    t = s.dueMs;
  }
  for (const std::string& time : times) answers.push_back({time.c_str(), 0, Grade::Good});
  const std::vector<NamedBook> book = {{"a.txt", "w0,a0\n"}};
  EXPECT_EQ(FiguresOf(answers, times.back().c_str(), book).books[0].mature, 1u);
  answers.pop_back();
  EXPECT_EQ(FiguresOf(answers, times[times.size() - 2].c_str(), book).books[0].mature, 0u);
}

constexpr auto Line = ReviewLogLine;

class StatsCommandTest : public ProgramFixture {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    setenv("TZ", "UTC", 1);  // learning days start at 04:00 UTC for the program run
    std::filesystem::create_directory(folder + "/reviews");
  }
  ProgramRun stats(std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"stats", "--dir", folder, "--now",
                                     "2026-12-25T12:00:00Z"};
    args.insert(args.end(), extra.begin(), extra.end());
    return runCommand(args);
  }
};

// The log names old.txt, which was renamed new.txt: its words keep their answers. The second
// line is torn by a changed byte and the conflict copy repeats the first answer.
TEST_F(StatsCommandTest, RenamedBookDamagedLineAndConflictCopy) {
  write("new.txt", "dog,犬\ncat,猫\nbird,鳥\n");
  std::string bad = Line("2026-12-24T10:00:00.000Z", 2, "old.txt", "cat", "猫", Grade::Good);
  bad[bad.size() - 3] ^= 1;
  const std::string first =
      Line("2026-12-24T10:00:00.000Z", 1, "old.txt", "dog", "犬", Grade::Good);
  write("reviews/dev1.tsv",
        first + bad + Line("2026-12-25T10:00:00.000Z", 3, "new.txt", "bird", "鳥", Grade::Again));
  write("reviews/dev1.sync-conflict-20261225-1.tsv", first);
  const ProgramRun r = stats();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Today (2026-12-25): 1 answer, 1 missed, 1 new word"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Due: 0 today, 1 tomorrow, 2 in the next 7 days"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Streak: 2 days (longest 2)"), std::string::npos) << r.out;
  //        words answered mature due
  EXPECT_NE(r.out.find("       3        2        0        0  new.txt"), std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("old.txt"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("1 line of the log could not be read"), std::string::npos) << r.out;
}

TEST_F(StatsCommandTest, EmptyLogSaysThereIsNothingYet) {
  write("words.txt", "dog,犬\n");
  std::filesystem::remove(folder + "/reviews");
  const ProgramRun r = stats();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Nothing learned yet"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("       1        0        0        0  words.txt"), std::string::npos)
      << r.out;
  EXPECT_EQ(r.err, "");
  const ProgramRun page = stats({"--html", folder + "/page.html"});
  EXPECT_EQ(page.status, 0) << page.err;
  EXPECT_NE(read("page.html").find("まだ記録がありません"), std::string::npos);
}

// The desktop's action: the page goes into the user's cache folder and xdg-open is given it.
TEST_F(StatsCommandTest, OpenWritesThePageIntoTheCacheAndOpensIt) {
  write("reviews/dev1.tsv",
        Line("2026-12-25T10:00:00.000Z", 1, "a.txt", "dog", "犬", Grade::Good));
  std::filesystem::create_directories(folder + "/bin");
  write("bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$OPENED\"\n");
  std::filesystem::permissions(folder + "/bin/xdg-open", std::filesystem::perms::owner_all);
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
  setenv("PATH", (folder + "/bin:" + path).c_str(), 1);
  setenv("XDG_CACHE_HOME", (folder + "/cache").c_str(), 1);
  setenv("OPENED", (folder + "/opened").c_str(), 1);
  const ProgramRun r = stats({"--open"});
  setenv("PATH", path.c_str(), 1);
  unsetenv("XDG_CACHE_HOME");
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string page = folder + "/cache/tavelko/stats.html";
  EXPECT_EQ(read("opened"), page + "\n");
  EXPECT_NE(read("cache/tavelko/stats.html").find("<svg"), std::string::npos);
  EXPECT_EQ(std::filesystem::status(folder + "/cache/tavelko").permissions() &
                std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
}

TEST_F(StatsCommandTest, UsageErrors) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"stats", "--dir", folder, "--now", "yesterday"},
        std::vector<std::string>{"stats", "--dir", folder, "--html", ""},
        std::vector<std::string>{"stats", "--dir", folder, "page.html"}}) {
    const ProgramRun r = runCommand(args);
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.err.find("tavelko stats: "), std::string::npos) << r.err;
  }
}

}  // namespace
