// Every file the program takes in is opened so that it cannot wait on it: a FIFO in the place of
// a word list, tavelko.ini, tavelko.sav, tavelko.missed or the font cache gives one line, or is
// passed over, and the command or the drill ends as it would without that file.
#include "tests/support/drill_scripts.h"
#include "tests/support/program_fixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class NonblockingReadsTest : public ProgramFixture {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    cache = makeTempFolder("cache");
    chmod(cache.c_str(), 0700);
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("XDG_CACHE_HOME");
    fs::remove_all(cache);
    ProgramFixture::TearDown();
  }
  std::string cache;
};

size_t Lines(const std::string& s) { return size_t(std::count(s.begin(), s.end(), '\n')); }

TEST_F(NonblockingReadsTest, AFifoInThePlaceOfAFileReadIsOneLineAndNeverAWait) {
  write("words.txt", toShiftJis(kFiveWords));
  write("list.csv", "sun,太陽\nmoon,月\n");
  write("more.csv", "sun,太陽\nmoon,月\n");
  run(kSelectAndLoad + kMiss + "close\n");  // a drill with a miss: tavelko.sav, .missed, .ini
  ASSERT_TRUE(fs::exists(folder + "/tavelko.missed"));
  const std::string fifoSays = "(it is a FIFO, not a file)";
  struct Case {
    std::string fifo;  // made a FIFO for this case, put back after it
    std::vector<std::string> command;
    int status;
    std::string said;  // in the one line said about it (missed says why on standard output)
  };
  const Case cases[] = {
      {"list.csv", {"import", "--dir", folder, folder + "/list.csv"}, 1,
       "list.csv: cannot read it: it is a FIFO, not a file"},
      {"tavelko.ini", {"import", "--dir", folder, folder + "/more.csv"}, 0,
       "tavelko.ini in " + folder + " cannot be read " + fifoSays},
      {"tavelko.missed", {"missed", "--dir", folder}, 1,
       "tavelko.missed in " + folder + " cannot be read " + fifoSays},
      {"tavelko.sav", {"missed", "--dir", folder}, 1,
       "tavelko.sav in " + folder + " cannot be read " + fifoSays},
      {"tavelko.ini", {"missed", "--dir", folder, "--force"}, 0,
       "tavelko.ini in " + folder + " cannot be read " + fifoSays},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fifo + " for " + c.command[0]);
    const std::string path = folder + "/" + c.fifo, kept = path + ".kept";
    fs::rename(path, kept);
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    const ProgramRun r = runCommand(c.command, 20);
    EXPECT_EQ(r.status, c.status) << r.err;
    const std::string all = r.out + r.err;
    EXPECT_NE(all.find(c.said), std::string::npos) << all;
    EXPECT_EQ(Lines(c.status == 0 ? r.err : all), 1u) << all;
    EXPECT_TRUE(fs::is_fifo(path));  // read, never replaced
    fs::remove(path);
    fs::rename(kept, path);
  }
}

TEST_F(NonblockingReadsTest, AFifoFontCacheIsPassedOverAndTheDrillStarts) {
  write("words.txt", toShiftJis(kFiveWords));
  ASSERT_TRUE(fs::create_directory(cache + "/tavelko"));
  chmod((cache + "/tavelko").c_str(), 0700);
  ASSERT_EQ(mkfifo((cache + "/tavelko/font").c_str(), 0600), 0);
  const ProgramRun r = runProgram(folder, kSelectAndLoad + "close\n", {"--ticks", "1000"}, 20);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.last().has("PAGE 1/5 MISS:0")) << r.last().joined();
}

}  // namespace
