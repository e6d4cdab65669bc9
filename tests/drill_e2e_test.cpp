// The whole program, headless, through its real files: first start, a whole drill, resuming,
// and the orderly failures of a load.
#include "tests/support/drill_scripts.h"
#include "tests/support/program_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

class DrillEndToEnd : public ProgramFixture {
 protected:
  // The tests write their texts in UTF-8; the program gets the book in Shift-JIS.
  void writeBook(const std::string& name, const std::string& utf8) { write(name, toShiftJis(utf8)); }
};

// Three records of question, answer and explanation. The closing line feed matters: the test of
// the grown book appends a fourth line directly after it.
const char* kThreeWords = "apple,りんご,果物の一つ\nbook,本,読むもの\ncat,猫,動物\n";

TEST_F(DrillEndToEnd, FirstStartWritesDefaultsAndEnterWithoutBooksSaysNoneSelected) {
  writeBook("words.txt", kThreeWords);
  ProgramRun r = run("wait\nF1\nwait\n");
  EXPECT_EQ(read("tavelko.ini"),
            "bcount=9\nbnlen=64\nqlen=10240\nalen=10240\nmcount=9999\nllen=10240\n");
  // lastWith gives the last frame that holds the text, which need not be the final one, and a
  // false value when there is none.
  ASSERT_TRUE(r.lastWith("単語帳が選択されていません")) << r.last().joined();
  EXPECT_FALSE(fs::exists(folder + "/tavelko.sav"));  // the script ended: nothing saved
}

TEST_F(DrillEndToEnd, WholeDrillCountsMissesAndFinishes) {
  writeBook("words.txt", kThreeWords);
  std::string script = std::string("wait\n") + kOpenBookList + "RETURN\nF1\nF1\nwait\n";
  // Each run replays its script from a new start. This one ends without closing, so it leaves no
  // progress file and the longer run below begins afresh too.
  ProgramRun loaded = run(script);
  ASSERT_TRUE(loaded.last().has("PAGE 1/3 MISS:0")) << loaded.last().joined();
  EXPECT_TRUE(loaded.last().has("apple"));

  // answer (ENTER), miss (RIGHT), answer, known (LEFT), answer, known (ENTER).
  script += "F1\nRIGHT\nLEFT\nLEFT\nF1\nF1\nwait\n";
  ProgramRun done = run(script);
  EXPECT_TRUE(done.last().has("PAGE 3/3 MISS:1")) << done.last().joined();
  EXPECT_TRUE(done.last().has("おつかれさまでした"));
  ASSERT_TRUE(done.lastWith("PAGE 2/3 MISS:1"));
  EXPECT_TRUE(done.lastWith("PAGE 2/3 MISS:1")->has("book"));

  // Closing on the finished screen stores a cleared drill with the selection.
  run(script + "close\n");
  std::string sav = read("tavelko.sav");
  ASSERT_EQ(sav.size(), 60u);
  auto field = [&](int i) {
    // Fields are 32-bit and little-endian. The casts to uint8_t keep bytes of 0x80 and above from
    // turning negative, and the unsigned top byte keeps the shift by 24 from overflowing an int.
    return int32_t(uint8_t(sav[4 * i]) | uint8_t(sav[4 * i + 1]) << 8 |
                   uint8_t(sav[4 * i + 2]) << 16 | uint32_t(uint8_t(sav[4 * i + 3])) << 24);
  };
  // The 60 bytes make 15 fields. With 9 slots, fields 1 to 9 are the selection flags, which puts
  // the total at field 10.
  EXPECT_EQ(field(0), 9);
  EXPECT_EQ(field(1), 1);                    // slot 0 selected
  EXPECT_EQ(field(10), 0);                   // total
  EXPECT_EQ(field(11), 0);                   // page
  EXPECT_EQ(field(13), 0);                   // misses
}

TEST_F(DrillEndToEnd, ClosingMidDrillResumesAtTheNextStart) {
  writeBook("words.txt", kThreeWords);
  run(std::string("wait\n") + kOpenBookList + "RETURN\nF1\nF1\nwait\nF1\nRIGHT\nclose\n");
  ProgramRun title = run("wait\n");
  EXPECT_TRUE(title.last().has("2/3 (MISS:1) 継続中です。")) << title.last().joined();
  // F1 on the title goes on with the saved drill, without the book list: one miss on page 1 left
  // page 2 and MISS:1 in the file.
  ProgramRun resumed = run("wait\nF1\nwait\n");
  EXPECT_TRUE(resumed.last().has("PAGE 2/3 MISS:1")) << resumed.last().joined();
  EXPECT_TRUE(resumed.last().has("book"));  // file order: the word of page 2
}

TEST_F(DrillEndToEnd, RandomOrderResumesWithTheCheckMarkAndADraw) {
  writeBook("words.txt", kThreeWords);
  run(std::string("wait\n") + kOpenBookList + "RETURN\nF1\n" + kToggleRandom +
      "F1\nwait\nF1\nLEFT\nclose\n");
  std::string sav = read("tavelko.sav");
  ASSERT_EQ(sav.size(), 60u);
  // Byte 56 is the low byte of field 14, as 4 * 14 = 56.
  EXPECT_EQ(sav[56], 1);  // randomOrder
  ProgramRun resumed = run("wait\nF1\nwait\n");
  // The word is not checked, since it is drawn at random; page and misses have to be as saved.
  EXPECT_TRUE(resumed.last().has("PAGE 2/3 MISS:0")) << resumed.last().joined();
}

TEST_F(DrillEndToEnd, OrderlyLoadFailuresShowTheirMessagesAndReturnToTheTitle) {
  writeBook("a.txt", kThreeWords);
  writeBook("b.txt", "dog,犬,動物\n");
  // Listed, none selected: no usable word.
  ProgramRun none = run(std::string("wait\n") + kOpenBookList + "F1\nF1\nwait\n");
  EXPECT_TRUE(none.lastWith("単語帳内に使用可能な"));

  // Slot 1 selected, then the book goes: the shorter listing leaves it empty. Without the
  // names file (a progress file of an older copy) the flag stays on its slot.
  run(std::string("wait\n") + kOpenBookList + "DOWN\nRETURN\nF1\nclose\n");
  fs::remove(folder + "/b.txt");
  fs::remove(folder + "/tavelko.names");
  ProgramRun missing = run("wait\nF1\nwait\n");
  EXPECT_TRUE(missing.lastWith("ファイルオープンに失敗しました")) << missing.last().joined();
}

TEST_F(DrillEndToEnd, ShrunkBooksRefuseTheSavedDrillUntilRestart) {
  writeBook("words.txt", kThreeWords);
  run(std::string("wait\n") + kOpenBookList + "RETURN\nF1\nF1\nwait\nF1\nLEFT\nclose\n");
  writeBook("words.txt", "apple,りんご,果物の一つ\n");
  ProgramRun shrunk = run("wait\nF1\nwait\n");
  EXPECT_TRUE(shrunk.lastWith("セーブ時よりも合計単語")) << shrunk.last().joined();
  // The refused run ended without closing, so the saved drill of three words still stands here;
  // the restart drops it and the load counts the one word left.
  ProgramRun restarted = run(std::string("wait\n") + kRestart + "F1\nwait\n");
  EXPECT_TRUE(restarted.last().has("PAGE 1/1 MISS:0")) << restarted.last().joined();
}

TEST_F(DrillEndToEnd, GrownBooksContinueTheDrill) {
  writeBook("words.txt", kThreeWords);
  run(std::string("wait\n") + kOpenBookList + "RETURN\nF1\nF1\nwait\nF1\nLEFT\nclose\n");
  writeBook("words.txt", std::string(kThreeWords) + "dog,犬,動物\n");
  ProgramRun grown = run("wait\nF1\nwait\n");
  // The saved page is kept while the total comes from the new load: 2/3 becomes 2/4.
  EXPECT_TRUE(grown.last().has("PAGE 2/4 MISS:0")) << grown.last().joined();
}

TEST_F(DrillEndToEnd, RestartAndBookListDuringALoadLetTheLoadFinish) {
  writeBook("words.txt", kThreeWords);
  // The load starts, the user opens the book list before a tick ran; the end shows page 1.
  ProgramRun list = run(std::string("wait\n") + kOpenBookList + "RETURN\nF1\nF1\n" +
                        kOpenBookList + "wait\n");
  EXPECT_TRUE(list.last().has("PAGE 1/3 MISS:0")) << list.last().joined();
  // The same with a restart in place of the book list: asked for during the load, it must not stop
  // it either.
  ProgramRun restart = run(std::string("wait\n") + kOpenBookList + "RETURN\nF1\nF1\n" + kRestart +
                           "wait\n");
  EXPECT_TRUE(restart.last().has("PAGE 1/3 MISS:0")) << restart.last().joined();
}

TEST_F(DrillEndToEnd, BooksWithoutFinalLineFeedJoinTheNextBook) {
  writeBook("a.txt", "apple,りんご,果物");  // no line feed: runs into b's first line
  writeBook("b.txt", "\r\nbook,本,読むもの\r\n");
  std::string select = std::string("wait\n") + kOpenBookList + "RETURN\nDOWN\nRETURN\nF1\nF1\nwait\n";
  ProgramRun r = run(select);
  // The books are read as one stream: the line break that opens b.txt ends the last line of a.txt,
  // so there are two words and no empty one between them.
  EXPECT_TRUE(r.last().has("PAGE 1/2 MISS:0")) << r.last().joined();
  ProgramRun answer = run(select + "F1\n");
  EXPECT_TRUE(answer.last().has("果物")) << answer.last().joined();
}

TEST_F(DrillEndToEnd, AboutBoxOpensFromTheKeyAndTheMenuAndChangesNothing) {
  writeBook("words.txt", kThreeWords);
  ProgramRun key = run("wait\nCTRL+A\nwait\n");
  EXPECT_TRUE(key.last().has("Tavelko Version 1.0.1")) << key.last().joined();
  // The menu opens on its first item, so three steps down reach the fourth, the version entry.
  ProgramRun menu = run("wait\nF2\nDOWN\nDOWN\nDOWN\nRETURN\nwait\n");
  EXPECT_TRUE(menu.last().has("Tavelko Version 1.0.1")) << menu.last().joined();
  ProgramRun closed = run("wait\nCTRL+A\nwait\nRETURN\nwait\n");
  EXPECT_FALSE(closed.last().has("Tavelko Version 1.0.1"));
  EXPECT_TRUE(closed.last().has("単語暗記帳"));
}

TEST_F(DrillEndToEnd, SecondStartWithAProgressFileButNoBooksEndsInTheListingError) {
  writeBook("words.txt", kThreeWords);
  // The close is what writes the progress file for the next start; a script that just ends saves
  // nothing.
  run("wait\nclose\n");
  fs::remove(folder + "/words.txt");
  ProgramRun r = run("wait\n");
  EXPECT_TRUE(r.lastWith("ファイル一覧の作成に失敗しました。")) << r.last().joined();
  EXPECT_TRUE(r.lastWith("fc=7"));
}

}  // namespace
