// The missed words of the whole program, headless, through its real files: kept across a
// resumed drill, once per word in random order, emptied by a new drill, and a side file that is
// damaged or belongs to another drill read as no list. None of it changes a screen or
// tavelko.sav: a whole drill of a sample book shows, frame for frame, the text log recorded
// before the missed words were kept (tests/data/whole_drill_part*.log).
#include "drill/missed_list.h"
#include "tests/support/drill_scripts.h"
#include "tests/support/program_fixture.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class MissedWordsEndToEnd : public ProgramFixture {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    write("words.txt", toShiftJis(kFiveWords));
  }

  // The list in tavelko.missed, as "index:line" in Shift_JIS; {"damaged"} when it is not whole.
  std::vector<std::string> saved() {
    MissedList list;
    uint64_t stamp = 0;
    if (!DecodeMissedFile(read("tavelko.missed"), list, stamp)) return {"damaged"};
    std::vector<std::string> out;
    for (const MissedWord& w : list.words()) out.push_back(std::to_string(w.wordIndex) + ":" + w.line);
    return out;
  }
  std::string line(int index, const std::string& utf8) {
    return std::to_string(index) + ":" + toShiftJis(utf8);
  }
};

// One frame's texts with their places and colours.
std::string Screen(const ShownFrame& f) {
  std::string out = "frame " + std::to_string(f.frame) + "\n";
  for (const ShownText& t : f.texts)
    out += t.text + "@" + std::to_string(t.x) + "," + std::to_string(t.y) + t.fg + t.bg + "\n";
  return out;
}

// Every frame of a run, for comparing two runs' screens.
std::string Screens(const ProgramRun& r) {
  std::string out;
  for (const ShownFrame& f : r.frames) out += Screen(f);
  return out;
}

TEST_F(MissedWordsEndToEnd, MissesOfBothPartsOfAResumedDrillAreKeptInTheOrderFirstMissed) {
  // Two misses, closed half-way on page 4.
  run(kSelectAndLoad + kMiss + kKnown + kMiss + "close\n");
  EXPECT_EQ(saved(), (std::vector<std::string>{line(0, "apple,りんご,果物の一つ"),
                                               line(2, "cat,猫,動物\r")}));
  // Resumed: one known, a third miss on the last page, closed on the finished screen.
  ProgramRun resumed = run(std::string("wait\nF1\nwait\n") + kKnown + kMiss + "wait\nclose\n");
  ASSERT_TRUE(resumed.last().has("PAGE 5/5 MISS:3")) << resumed.last().joined();
  EXPECT_EQ(saved(), (std::vector<std::string>{line(0, "apple,りんご,果物の一つ"),
                                               line(2, "cat,猫,動物\r"), line(4, "egg,卵,食べ物")}));
  // A start that only shows the title keeps the finished drill's words.
  run("wait\nclose\n");
  EXPECT_EQ(saved().size(), 3u);
}

TEST_F(MissedWordsEndToEnd, ChangedLimitsBetweenTwoPartsKeepTheList) {
  run(kSelectAndLoad + kMiss + kKnown + kMiss + "close\n");
  // Fewer book slots: the progress file is read with another count, the drill goes on.
  write("tavelko.ini", "bcount=3\nbnlen=64\nqlen=10240\nalen=10240\nmcount=9999\nllen=10240\n");
  ProgramRun resumed = run(std::string("wait\nF1\nwait\n") + kKnown + kMiss + "wait\nclose\n");
  ASSERT_TRUE(resumed.last().has("PAGE 5/5 MISS:3")) << resumed.last().joined();
  EXPECT_EQ(saved().size(), 3u);
}

TEST_F(MissedWordsEndToEnd, AWordDrawnAgainInRandomOrderIsListedOnce) {
  // Random order, every page missed; at this clock start the draw repeats a word.
  std::string script = std::string("wait\n") + kOpenBookList + "RETURN\nF1\n" + kToggleRandom +
                       "F1\nwait\n";
  for (int i = 0; i < 5; ++i) script += kMiss;
  ProgramRun r = run(script + "wait\nclose\n");
  ASSERT_TRUE(r.last().has("PAGE 5/5 MISS:5")) << r.last().joined();

  // The questions in the order shown, from the question pages' frames.
  const char* questions[] = {"apple", "book", "cat", "dog", "egg"};
  std::vector<std::string> firstShown;
  int shown = 0;
  for (int page = 1; page <= 5; ++page) {
    const ShownFrame* f = r.lastWith("PAGE " + std::to_string(page) + "/5 MISS:" +
                                     std::to_string(page - 1) + " 【回答←/→");
    ASSERT_NE(f, nullptr) << page;
    for (int i = 0; i < 5; ++i) {
      if (!f->has(questions[i])) continue;
      ++shown;
      const std::string word = std::to_string(i);
      bool seen = false;
      for (const std::string& s : firstShown) seen = seen || s == word;
      if (!seen) firstShown.push_back(word);
    }
  }
  ASSERT_EQ(shown, 5);
  ASSERT_LT(firstShown.size(), 5u) << "no word was drawn twice at this clock start";
  std::vector<std::string> listed;
  for (const std::string& s : saved()) listed.push_back(s.substr(0, s.find(':')));
  EXPECT_EQ(listed, firstShown);
}

TEST_F(MissedWordsEndToEnd, ABlankLineMissedIsNoWord) {
  // A blank page (empty, or only the CR of a CR LF line) shows ERROR; missing it lists nothing.
  write("words.txt", toShiftJis("apple,りんご,果物\n\n\r\ncat,猫,動物\n"));
  ProgramRun r = run(kSelectAndLoad + kMiss + kMiss + kMiss + kMiss + "wait\nclose\n");
  ASSERT_TRUE(r.last().has("PAGE 4/4 MISS:4")) << r.last().joined();
  EXPECT_EQ(saved(), (std::vector<std::string>{line(0, "apple,りんご,果物"), line(3, "cat,猫,動物")}));
}

TEST_F(MissedWordsEndToEnd, OnlyTheNextNewDrillEmptiesTheList) {
  // "やりなおし" drops the drill; its words stay until a drill starts again at page 1.
  run(kSelectAndLoad + kMiss + kRestart + "close\n");
  EXPECT_EQ(saved(), (std::vector<std::string>{line(0, "apple,りんご,果物の一つ")}));
  run("wait\nF1\nwait\n" + std::string(kKnown) + "close\n");
  EXPECT_TRUE(saved().empty());

  // The same after the finished screen: the rest of that drill with a miss on its last page,
  // ENTER there, then a new load.
  std::string whole = "wait\nF1\nwait\n";
  for (int i = 0; i < 3; ++i) whole += kKnown;
  run(whole + kMiss + "wait\nF1\nclose\n");  // back on the title after the finished screen
  EXPECT_EQ(saved(), (std::vector<std::string>{line(4, "egg,卵,食べ物")}));
  run("wait\nF1\nwait\nclose\n");
  EXPECT_TRUE(saved().empty());
}

TEST_F(MissedWordsEndToEnd, ADamagedOrForeignSideFileIsAnEmptyListAndChangesNoScreen) {
  run(kSelectAndLoad + kMiss + kKnown + kMiss + "close\n");
  const std::string sav = read("tavelko.sav");
  const std::string side = read("tavelko.missed");
  ASSERT_EQ(saved().size(), 2u);

  MissedList other;
  other.add(1, "zzz,z,z");
  uint64_t stamp = 0;
  ASSERT_TRUE(ProgressStamp(sav, stamp));
  const std::string secondPart = std::string("wait\nF1\nwait\n") + kKnown + kMiss + "wait\nclose\n";

  // The side file as saved: the second part adds its miss to the first part's.
  const std::string screens = Screens(run(secondPart));
  const std::string finishedSav = read("tavelko.sav");
  ASSERT_EQ(saved().size(), 3u);

  struct Case {
    const char* what;
    std::string bytes;  // "<none>": no side file
  } cases[] = {
      {"missing", "<none>"},
      {"cut short", side.substr(0, side.size() - 3)},
      {"not a side file", "apple,りんご,果物の一つ\n"},
      {"another drill's", EncodeMissedFile(other, stamp + 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write("tavelko.sav", sav);
    fs::remove(folder + "/tavelko.missed");
    if (c.bytes != "<none>") write("tavelko.missed", c.bytes);
    ProgramRun r = run(secondPart);
    EXPECT_EQ(saved(), (std::vector<std::string>{line(4, "egg,卵,食べ物")}));
    EXPECT_EQ(read("tavelko.sav"), finishedSav);
    EXPECT_EQ(Screens(r), screens);
    EXPECT_TRUE(r.last().has("PAGE 5/5 MISS:3")) << r.last().joined();
  }
}

// The frames of a text log recorded before the missed words were kept.
std::vector<ShownFrame> RecordedFrames(const std::string& name) {
  std::ifstream in(std::string(TAVELKO_SOURCE_DIR) + "/tests/data/" + name);
  std::vector<ShownFrame> frames;
  for (std::string line; std::getline(in, line);) {
    ShownFrame f;
    if (!parseFrameLine(line, f)) ADD_FAILURE() << name << ": " << line.substr(0, 80);
    frames.push_back(f);
  }
  return frames;
}

// The first frame where a run differs from a recorded log, or none.
void ExpectRecordedFrames(const ProgramRun& r, const std::string& name) {
  const std::vector<ShownFrame> recorded = RecordedFrames(name);
  for (size_t i = 0; i < std::max(r.frames.size(), recorded.size()); ++i) {
    const std::string shown = i < r.frames.size() ? Screen(r.frames[i]) : "(none)";
    const std::string before = i < recorded.size() ? Screen(recorded[i]) : "(none)";
    if (shown != before) {
      ADD_FAILURE() << name << ", frame " << i << " shows\n" << shown << "where it showed\n" << before;
      return;
    }
  }
}

TEST(WholeDrill, ShowsFrameForFrameWhatItShowedBeforeTheMissedWordsWereKept) {
  // english_basic in file order: 30 pages with every third missed, closed; resumed, the other
  // 31 with every fourth missed, closed on the finished screen (PAGE 61/61 MISS:18).
  const std::string folder = makeTempFolder("whole-drill");
  fs::copy(fs::path(TAVELKO_SOURCE_DIR) / "examples" / "books", folder);
  std::string first = std::string("wait\n") + kOpenBookList + "RETURN\nF1\nF1\nwait\n";
  for (int i = 0; i < 30; ++i) first += i % 3 == 0 ? kMiss : kKnown;
  std::string second = "wait\nF1\nwait\n";
  for (int i = 0; i < 31; ++i) second += i % 4 == 1 ? kMiss : kKnown;
  const std::vector<std::string> options = {"--ticks", "1000", "--fixed-font"};
  const ProgramRun one = runProgram(folder, first + "close\n", options);
  const ProgramRun two = runProgram(folder, second + "wait\nclose\n", options);
  fs::remove_all(folder);
  ASSERT_EQ(one.status, 0) << one.err;
  ASSERT_EQ(two.status, 0) << two.err;
  EXPECT_TRUE(two.last().has("PAGE 61/61 MISS:18")) << two.last().joined();
  ExpectRecordedFrames(one, "whole_drill_part1.log");
  ExpectRecordedFrames(two, "whole_drill_part2.log");
}

TEST_F(MissedWordsEndToEnd, ASideFileThatCannotBeWrittenStopsNothing) {
  fs::create_directory(folder + "/tavelko.missed");  // no file can take its place
  run(kSelectAndLoad + kMiss + "close\n");  // ends with status 0
  EXPECT_EQ(read("tavelko.sav").size(), 60u);
  EXPECT_TRUE(fs::is_directory(folder + "/tavelko.missed"));
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename();
    EXPECT_TRUE(name == "words.txt" || name == "reviews" || name.rfind("tavelko.", 0) == 0)
        << name << " left behind";
  }
  ProgramRun title = run("wait\n");
  EXPECT_TRUE(title.last().has("2/5 (MISS:1) 継続中です。")) << title.last().joined();
}

// A tavelko.missed that is no file is said once, at the start, and the drill goes on: its pages,
// its misses and its progress file as without it, and what stands there is left as it is.
TEST_F(MissedWordsEndToEnd, ASideFileNameThatHoldsNoFileIsSaidOnceAndTheDrillGoesOn) {
  const std::string missed = folder + "/tavelko.missed";
  const std::string elsewhere = folder + "/elsewhere";
  struct Case {
    const char* name;
    const char* what;
    void (*make)(const std::string& path, const std::string& elsewhere);
  };
  const Case cases[] = {
      {"a folder", "a folder", [](const std::string& p, const std::string&) { fs::create_directory(p); }},
      {"a FIFO", "a FIFO or a device",
       [](const std::string& p, const std::string&) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
      {"a link to a file", "a symbolic link",
       [](const std::string& p, const std::string& e) {
         std::ofstream(e) << "x";
         fs::create_symlink(e, p);
       }},
      {"a link to nothing", "a symbolic link",
       [](const std::string& p, const std::string& e) { fs::create_symlink(e + "-gone", p); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove("" + folder + "/tavelko.sav");
    c.make(missed, elsewhere);
    const ProgramRun r = run(kSelectAndLoad + kMiss + "close\n");
    EXPECT_EQ(r.err, "tavelko: tavelko.missed in " + folder + " is " + c.what +
                         ", not a file: the drill's missed words are not kept until it is moved "
                         "away\n");
    EXPECT_TRUE(r.last().has("PAGE 2/5 MISS:1")) << r.last().joined();
    EXPECT_EQ(read("tavelko.sav").size(), 60u);
    EXPECT_FALSE(fs::exists(missed + ".next"));
    EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(missed)));  // left as it was
    if (fs::exists(elsewhere)) {
      EXPECT_EQ(read("elsewhere"), "x");
    }
    fs::remove_all(missed);
    fs::remove(elsewhere);
  }
}

}  // namespace
