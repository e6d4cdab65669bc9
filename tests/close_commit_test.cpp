// A close has one commit point: a kill at any step of it leaves the files of the close before it
// or of this one, all together. The program is killed just before each call that changes what
// the folder holds (a preloaded library, TAVELKO_KILL_AT=N), for N = 1, 2, ... until a run ends
// by itself; after each kill the next start must resume the one drill the progress file names,
// on its books, with its missed words.
#include "tests/support/program_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// Three words in a.txt and one in b.txt, so that the flag of a.txt moved onto b.txt by stale
// names asks for more words than b.txt holds (the message of a shrunk drill).
const char* kA = "apple,x,\nbook,y,\ncat,z,\n";
const char* kB = "dog,w,\n";
// Select a.txt, load, one miss, close: page 2 of 3, one word missed.
const char* kFirstRun = "wait\nF2\nDOWN\nRETURN\nRETURN\nF1\nF1\nwait\nF1\nRIGHT\nclose\nwait\n";
// Resume and miss the second word, close: page 3 of 3, two words missed.
const char* kSecondRun = "wait\nF1\nwait\nF1\nRIGHT\nclose\nwait\n";
const char* kResume = "wait\nF1\nwait\n";

class CloseCommitTest : public ProgramFixture {
 protected:
  // What the next start shows after the resume, and how many missed words `tavelko missed` finds.
  struct After {
    std::string page;
    std::string missed;
  };
  After resumeIn(const std::string& dir) {
    After after;
    // The command first: it reads what the kill left, before a start has put anything in place.
    const ProgramRun m = runCommand({"missed", "--dir", dir, "--name", "check"});
    after.missed = m.out.substr(0, m.out.find('\n'));
    ProgramRun r = runProgram(dir, kResume, {"--ticks", "1000"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.lastWith("セーブ時よりも"), nullptr) << r.last().joined();
    for (const char* page : {"PAGE 2/3 MISS:1", "PAGE 3/3 MISS:2"})
      if (r.last().has(page)) after.page = page;
    return after;
  }
};

TEST_F(CloseCommitTest, AKillAtAnyStepOfACloseLeavesOneCloseWhole) {
  write("a.txt", kA);
  write("b.txt", kB);
  run(kFirstRun);
  ASSERT_TRUE(fs::exists(folder + "/tavelko.missed"));
  ASSERT_TRUE(fs::exists(folder + "/tavelko.names"));
  // A book that sorts first moves a.txt to the second slot: the names decide the selection.
  write("0.txt", "egg,v,\n");

  const After before{"PAGE 2/3 MISS:1", "check.txt: 1 word"};
  const After closed{"PAGE 3/3 MISS:2", "check.txt: 2 words"};
  ::setenv("ASAN_OPTIONS", "verify_asan_link_order=0", 1);
  int killed = 0, asBefore = 0, asClosed = 0;
  for (int step = 1; step < 100; ++step) {
    SCOPED_TRACE(step);
    const std::string dir = folder + "/run" + std::to_string(step);
    fs::create_directory(dir);
    for (const auto& e : fs::directory_iterator(folder))
      if (e.is_regular_file()) fs::copy_file(e.path(), dir + "/" + e.path().filename().string());
    ::setenv("LD_PRELOAD", TAVELKO_KILL_AT_LIB, 1);
    ::setenv("TAVELKO_KILL_AT", std::to_string(step).c_str(), 1);
    const ProgramRun r = runProgram(dir, kSecondRun, {"--ticks", "1000"});
    ::unsetenv("TAVELKO_KILL_AT");
    ::unsetenv("LD_PRELOAD");
    const After after = resumeIn(dir);
    if (r.status == 0) {  // no step left to kill at: the close ran whole
      EXPECT_EQ(after.page, closed.page);
      EXPECT_EQ(after.missed, closed.missed);
      break;
    }
    ASSERT_EQ(r.status, 128 + 9) << r.err;
    ++killed;
    const bool isBefore = after.page == before.page && after.missed == before.missed;
    const bool isClosed = after.page == closed.page && after.missed == closed.missed;
    EXPECT_TRUE(isBefore || isClosed) << after.page << " / " << after.missed;
    asBefore += isBefore;
    asClosed += isClosed;
  }
  // The close makes several steps, and a kill after its commit point keeps the close.
  EXPECT_GE(killed, 5);
  EXPECT_GT(asBefore, 0);
  EXPECT_GT(asClosed, 0);
  ::unsetenv("ASAN_OPTIONS");
}

}  // namespace
