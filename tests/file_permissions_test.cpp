// The state files as Win32 treats their permissions, through whole runs of the program: a
// read-only progress file is not replaced and the save reports its open failure; a limits file
// that the user may not read is left as it is, the defaults held in memory only.
#include "tests/support/other_user.h"
#include "tests/support/program_fixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// Selects the book, loads, marks one word missed and closes, which saves.
const char* kDrill = "wait\nF2\nDOWN\nRETURN\nRETURN\nF1\nF1\nwait\nF1\nRIGHT\nclose\nwait\n";
const char* kLimits = "bcount=3\nbnlen=64\nqlen=10240\nalen=10240\nmcount=9999\nllen=10240\n";

class FilePermissionsTest : public ProgramFixture {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    write("words.txt", toShiftJis("apple,りんご,果物\nbook,本,読むもの\n"));
  }
  mode_t modeOf(const std::string& name) {
    struct stat st{};
    EXPECT_EQ(stat((folder + "/" + name).c_str(), &st), 0);
    return st.st_mode & 07777;
  }
};

TEST_F(FilePermissionsTest, ReadOnlyProgressFileIsKeptAndTheSaveShowsItsOpenFailure) {
  const std::string saved(60, '\0');
  for (mode_t mode : {0444, 0400}) {
    SCOPED_TRACE(testing::Message() << std::oct << mode);
    write("tavelko.sav", saved);
    ASSERT_EQ(chmod((folder + "/tavelko.sav").c_str(), mode), 0);
    ProgramRun r = run(std::string(kDrill) + "RETURN\nwait\n");
    const ShownFrame* box = r.lastWith("fc=c");
    ASSERT_NE(box, nullptr) << r.last().joined();
    EXPECT_TRUE(box->has("ec=7")) << box->joined();
    EXPECT_TRUE(box->has("セーブファイルのオープン")) << box->joined();
    EXPECT_EQ(modeOf("tavelko.sav"), mode);
    EXPECT_EQ(read("tavelko.sav"), saved);
    // The book, the limits and the progress file, and the review log: no temporary left.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 4);
    EXPECT_TRUE(fs::is_directory(folder + "/reviews"));
  }
}

TEST_F(FilePermissionsTest, ProgressFileKeepsItsModeAcrossASave) {
  write("tavelko.sav", std::string(60, '\0'));
  ASSERT_EQ(chmod((folder + "/tavelko.sav").c_str(), 0600), 0);
  run(kDrill);
  EXPECT_EQ(modeOf("tavelko.sav"), 0600u);
  EXPECT_NE(read("tavelko.sav"), std::string(60, '\0'));
}

TEST_F(FilePermissionsTest, LimitsFileTheUserCannotReadIsLeftAndTheDefaultsHold) {
  OtherUser user;
  if (!user.unavailable().empty()) GTEST_SKIP() << user.unavailable();
  // The folder is the user's; its limits file belongs to root and only root may read it.
  write("tavelko.ini", kLimits);
  ASSERT_EQ(chmod((folder + "/tavelko.ini").c_str(), 0600), 0);
  write("drill.script", kDrill);
  ASSERT_TRUE(user.own(folder));
  ASSERT_TRUE(user.own(folder + "/words.txt"));
  if (user.run("cd " + folder) != 0)
    GTEST_SKIP() << "the other user cannot reach " << folder << " (a TMPDIR closed to others)";
  if (user.run(std::string("test -x ") + TAVELKO_EXE) != 0)
    GTEST_SKIP() << "the other user cannot run " << TAVELKO_EXE
                 << " (a build tree closed to others, as in a home of mode 0700)";
  const int status = user.run(std::string(TAVELKO_EXE) + " --headless --ticks 1000 --dir " +
                              folder + " --script " + folder + "/drill.script");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(read("tavelko.ini"), kLimits);
  struct stat st{};
  ASSERT_EQ(stat((folder + "/tavelko.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 0u);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  // The drill ran on the default nine slots, not the three of the file it could not read.
  EXPECT_EQ(read("tavelko.sav").size(), 4u * (1 + 9 + 5));
  // A limits file of the user's that is not readable is left the same way.
  fs::remove(folder + "/tavelko.sav");
  ASSERT_TRUE(user.own(folder + "/tavelko.ini"));
  ASSERT_EQ(chmod((folder + "/tavelko.ini").c_str(), 0200), 0);
  EXPECT_EQ(user.run(std::string(TAVELKO_EXE) + " --headless --ticks 1000 --dir " + folder +
                     " --script " + folder + "/drill.script"),
            0);
  EXPECT_EQ(read("tavelko.ini"), kLimits);
  EXPECT_EQ(modeOf("tavelko.ini"), 0200u);
  EXPECT_EQ(read("tavelko.sav").size(), 4u * (1 + 9 + 5));
}

}  // namespace
