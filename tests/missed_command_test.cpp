// tavelko missed, run as the real program after real drills: the book of the words missed,
// byte for byte and in the order first missed, that drills as a book of its own; nothing to
// write; an existing book; usage errors.
#include "drill/missed_list.h"
#include "platform/host/instance.h"
#include "tests/support/drill_scripts.h"
#include "tests/support/program_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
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

// --select, after a finished drill: the book becomes the only selected one, so the next start's
// ENTER drills it; made again the same day it is already written and selected again, and the
// missed words still count. --start then starts the drill in the command's place.
TEST_F(MissedCommandTest, SelectMakesTheBookTheOnlySelectionAndStartStartsTheDrill) {
  drillWithThreeMisses();
  const std::string book = Today();
  ProgramRun r = missed({"--select"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, book + ": 3 words\nSelected alone: ENTER on the title loads it.\n");
  ProgramRun again = missed({"--select"});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out,
            book + ": 3 words (already written)\nSelected alone: ENTER on the title loads it.\n");

  ProgramRun list = run(std::string("wait\n") + kOpenBookList);
  EXPECT_TRUE(list.last().has("◎ " + book)) << list.last().joined();
  EXPECT_TRUE(list.last().has("○ words.txt")) << list.last().joined();
  ProgramRun drill = run("wait\nF1\nwait\n");
  EXPECT_TRUE(drill.last().has("PAGE 1/3 MISS:0")) << drill.last().joined();
  EXPECT_TRUE(drill.last().has("apple")) << drill.last().joined();

  // Without a display the drill that --start runs says so: it ran.
  const char* display = std::getenv("DISPLAY");
  const std::string saved = display ? display : "";
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  ProgramRun started = missed({"--name", "started", "--start"});
  if (display) setenv("DISPLAY", saved.c_str(), 1);
  EXPECT_EQ(started.status, 2);
  EXPECT_EQ(started.out, "started.txt: 3 words\n");
  EXPECT_NE(started.err.find("tavelko: no display"), std::string::npos) << started.err;
}

// The book is written but not selected where a selection would be lost or wrong: a drill under
// way, a drill open in the folder (it saves its own selection when it closes), a book the list
// does not show. tavelko.sav is left as it was.
TEST_F(MissedCommandTest, SelectLeavesTheSelectionWhereItWouldBeLost) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    bool drillUnderWay, drillOpen;
    const char* says;
  } cases[] = {
      {"a drill under way", {"--select"}, true, false, "Not selected: a drill is under way"},
      {"the drill open", {"--select"}, false, true, "Not selected: the drill is open"},
      {"a book the list does not show", {"--select", "--name", "zz"}, false, false,
       "Not selected: the book list does not show it."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* f : {"tavelko.sav", "tavelko.missed", "tavelko.names", "tavelko.ini"})
      fs::remove(folder + "/" + f);
    for (const std::string& b : books())
      if (b != "words.txt") fs::remove(folder + "/" + b);
    if (c.drillUnderWay) {
      run(kSelectAndLoad + kMiss + "close\n");
    } else {
      drillWithThreeMisses();
      write("tavelko.ini", "bcount=1\n");
    }
    const std::string before = read("tavelko.sav");
    if (c.drillOpen) {
      ASSERT_TRUE(plat::instance::lockFolder(folder));
    }
    ProgramRun r = missed(c.args);
    if (c.drillOpen) plat::instance::reset();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    EXPECT_EQ(read("tavelko.sav"), before);
  }
}

// --notify says the same in a desktop notification: the book and its count, or why nothing was
// written (a stand-in notify-send on PATH records what it was given).
TEST_F(MissedCommandTest, NotifySaysWhatWasDoneOnTheDesktop) {
  const std::string bin = folder + ".bin";
  fs::create_directories(bin);
  {
    std::ofstream tool(bin + "/notify-send");
    tool << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" << folder << ".said\"\n";
  }
  fs::permissions(bin + "/notify-send", fs::perms::owner_all);
  const std::string path = std::getenv("PATH");
  setenv("PATH", (bin + ":" + path).c_str(), 1);
  auto said = [&] {
    std::ifstream in(folder + ".said");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::remove(folder + ".said");
    return all;
  };
  ProgramRun nothing = missed({"--notify"});
  const std::string nothingSaid = said();
  drillWithThreeMisses();
  ProgramRun written = missed({"--notify"});
  const std::string writtenSaid = said();
  setenv("PATH", path.c_str(), 1);
  fs::remove_all(bin);

  EXPECT_EQ(nothing.status, 1);
  EXPECT_EQ(nothingSaid, "--app-name=Tavelko\n--icon=org.tavelko.Tavelko\n--\n"
                         "Tavelko: no book written\nNothing to write: no drill has kept its "
                         "missed words in " + folder + " yet.\n");
  EXPECT_EQ(written.status, 0) << written.err;
  EXPECT_EQ(writtenSaid, "--app-name=Tavelko\n--icon=org.tavelko.Tavelko\n--\nTavelko: " +
                             Today() + "\n" + Today() + ": 3 words\n");
}

}  // namespace
