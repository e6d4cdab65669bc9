// tavelko missed, run as the real program after real drills: the book of the words missed,
// byte for byte and in the order first missed, that drills as a book of its own; nothing to
// write; an existing book; usage errors.
#include "drill/missed_list.h"
#include "tests/support/drill_scripts.h"
#include "tests/support/program_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class MissedCommandTest : public ProgramFixture {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    write("words.txt", toShiftJis(kFiveWords));
  }
  ProgramRun missed(std::vector<std::string> args = {}) {
    args.insert(args.begin(), {"missed", "--dir", folder});
    return runCommand(args);
  }
  // Two misses, closed on page 4; resumed with a third miss on the last page, closed on the
  // finished screen.
  void drillWithThreeMisses() {
    run(kSelectAndLoad + kMiss + kKnown + kMiss + "close\n");
    run(std::string("wait\nF1\nwait\n") + kKnown + kMiss + "wait\nclose\n");
  }
  std::vector<std::string> books() {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder))
      if (e.path().extension() == ".txt") out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
  }
};

std::string Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char name[32];
  std::strftime(name, sizeof name, "missed-%Y-%m-%d.txt", &local);
  return name;
}

TEST_F(MissedCommandTest, ThreeMissesOfAResumedDrillBecomeABookThatDrills) {
  drillWithThreeMisses();
  ProgramRun r = missed();
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string book = Today();
  EXPECT_EQ(r.out, book + ": 3 words\n");
  EXPECT_EQ(read(book), toShiftJis("apple,りんご,果物の一つ\ncat,猫,動物\r\negg,卵,食べ物\n"));

  // The next start lists the new book first (by name); the selection stays on words.txt.
  ProgramRun list = run(std::string("wait\n") + kOpenBookList);
  const ShownFrame& rows = list.last();
  EXPECT_TRUE(rows.has("○ " + book)) << rows.joined();
  EXPECT_TRUE(rows.has("◎ words.txt")) << rows.joined();
  // Select the new book alone and drill it.
  const std::string select = std::string("wait\n") + kOpenBookList + "RETURN\nDOWN\nRETURN\nF1\nF1\nwait\n";
  ProgramRun drill = run(select + kMiss + kKnown + kKnown + "wait\nclose\n");
  const ShownFrame* first = drill.lastWith("PAGE 1/3 MISS:0");
  ASSERT_NE(first, nullptr) << drill.last().joined();
  EXPECT_TRUE(first->has("apple"));
  ASSERT_TRUE(drill.lastWith("PAGE 2/3 MISS:1"));
  EXPECT_TRUE(drill.lastWith("PAGE 2/3 MISS:1")->has("cat"));
  EXPECT_TRUE(drill.last().has("PAGE 3/3 MISS:1")) << drill.last().joined();

  // That drill was a new one: its own miss is the list now.
  ProgramRun again = missed({"--name", "again"});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(read("again.txt"), toShiftJis("apple,りんご,果物の一つ\n"));
}

// Words missed in a Shift_JIS book and in a UTF-8 book make one UTF-8 book, each word
// converted, that the drill reads as UTF-8.
TEST_F(MissedCommandTest, WordsOfTwoEncodingsBecomeOneUtf8Book) {
  write("z-utf8.txt", "Straße,길,street\n");
  // Both books selected; the first word and the first of the UTF-8 book missed.
  run(std::string("wait\n") + kOpenBookList + "RETURN\nDOWN\nRETURN\nF1\nF1\nwait\n" + kMiss +
      kKnown + kKnown + kKnown + kKnown + kMiss + "close\n");
  ProgramRun r = missed({"--name", "mix"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "mix.txt: 2 words, UTF-8\n");
  const std::string book = read("mix.txt");
  EXPECT_EQ(book, "\xEF\xBB\xBF" "apple,りんご,果物の一つ\nStraße,길,street\n");

  // The book alone in a folder, drilled: both words as written.
  const std::string other = folder + "/other";
  fs::create_directory(other);
  std::ofstream(other + "/mix.txt", std::ios::binary) << book;
  const ProgramRun drill =
      runProgram(other, kSelectAndLoad + kKnown + "wait\n",
                 {"--ticks", "1000"});
  ASSERT_EQ(drill.status, 0) << drill.err;
  EXPECT_TRUE(drill.lastWith("PAGE 1/2 MISS:0")->has("apple")) << drill.last().joined();
  EXPECT_TRUE(drill.last().has("Straße")) << drill.last().joined();
}

TEST_F(MissedCommandTest, SaysWhenTheFoldersLimitsKeepTheBookOffTheList) {
  drillWithThreeMisses();
  const std::string sixty(60, 'm');  // 64 characters with ".txt": one more than bnlen=64 lists
  ProgramRun r = missed({"--name", sixty});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, sixty + ".txt: 3 words\nNote: " + sixty + ".txt: not listed: its name has 64 "
                   "characters, and the book list shows up to 63 (bnlen=64 in tavelko.ini)\n");
  write("tavelko.ini", "bcount=1\n");
  r = missed({"--name", "zz"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "zz.txt: 3 words\nNote: zz.txt: not listed: the book list shows the first 1 "
                   "book by name (bcount=1 in tavelko.ini), and 2 come before it\n");
}

TEST_F(MissedCommandTest, NothingToWriteSaysWhyAndWritesNoBook) {
  const std::string missOne = kSelectAndLoad + kMiss + "close\n";
  struct Case {
    const char* what;
    std::string script;  // the drill before the command; empty: none
    std::string side;    // replaces tavelko.missed when not empty
    bool keepProgress;   // false: tavelko.sav removed after the drill
    const char* why;
  } cases[] = {
      {"no drill saved yet", "", "", true, "no drill has kept its missed words"},
      {"no word missed", kSelectAndLoad + kKnown + "close\n", "", true, "no word was missed"},
      {"a damaged side file", missOne, "TAVMISS1 cut", true, "damaged"},
      {"another drill's list", missOne, EncodeMissedFile(MissedList{}, 1), true,
       "belongs to another drill"},
      {"no progress file beside it", missOne, "", false, "no tavelko.sav"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(folder + "/tavelko.sav");
    fs::remove(folder + "/tavelko.missed");
    if (!c.script.empty()) run(c.script);
    if (!c.side.empty()) write("tavelko.missed", c.side);
    if (!c.keepProgress) fs::remove(folder + "/tavelko.sav");
    ProgramRun r = missed();
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find(c.why), std::string::npos) << r.out;
    EXPECT_EQ(books(), std::vector<std::string>{"words.txt"});
  }
}

TEST_F(MissedCommandTest, AnExistingBookIsReplacedOnlyWithForce) {
  drillWithThreeMisses();
  write("review.txt", "mine,x,y\n");
  ProgramRun kept = missed({"--name", "review"});
  EXPECT_EQ(kept.status, 1);
  EXPECT_NE(kept.err.find("review.txt is already a book"), std::string::npos) << kept.err;
  EXPECT_EQ(read("review.txt"), "mine,x,y\n");

  ProgramRun forced = missed({"--name", "review.TXT", "--force"});
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(forced.out, "review.txt: 3 words\n");
  EXPECT_EQ(read("review.txt").substr(0, 6), "apple,");
}

TEST_F(MissedCommandTest, UsageErrorsEndWithStatusTwoAndWriteNothing) {
  drillWithThreeMisses();
  const std::vector<std::vector<std::string>> cases = {
      {"--name"}, {"--name", ""}, {"--name", "a/b"}, {"--name", "..\\up"}, {"--name", "tab\there"},
      {"--name", "\xff\xfe"}, {"--bogus"}, {"extra"}, {"--codepage", "932"},
  };
  for (const auto& args : cases) {
    ProgramRun r = missed(args);
    EXPECT_EQ(r.status, 2) << args.back();
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.err.rfind("tavelko missed: ", 0), 0u) << r.err;
  }
  EXPECT_EQ(books(), std::vector<std::string>{"words.txt"});
  EXPECT_EQ(runCommand({"missed", "--dir", folder + "/none"}).status, 2);
}

}  // namespace
