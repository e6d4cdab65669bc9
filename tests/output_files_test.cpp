// The files that the platform options write: only regular files or the standard streams, each
// refused up front otherwise; a reader that goes away stops the text log and not the drill; a
// shot that fails leaves the file it would have replaced.
#include "tests/support/other_user.h"
#include "tests/support/program_fixture.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// A drill that selects, loads, marks two words and closes (which saves).
const char* kDrill = "wait\nF2\nDOWN\nRETURN\nRETURN\nF1\nF1\nwait\nF1\nRIGHT\nF1\nLEFT\nclose\n";

class OutputFilesTest : public ProgramFixture {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    write("words.txt", toShiftJis("apple,りんご,果物\nbook,本,読むもの\ncat,猫,動物\n"));
    side = makeTempFolder("outputs");
    write("drill.script", kDrill);
  }
  void TearDown() override {
    fs::remove_all(side);
    ProgramFixture::TearDown();
  }
  // Runs a shell command line; returns its status and puts what it wrote to stderr in err.
  int shell(const std::string& command, std::string& err) {
    const std::string errPath = side + "/stderr";
    const int status = std::system(("{ " + command + "; } 2>" + errPath).c_str());
    std::FILE* f = std::fopen(errPath.c_str(), "r");
    err.clear();
    char buf[512];
    while (size_t n = f ? std::fread(buf, 1, sizeof buf, f) : 0) err.append(buf, n);
    if (f) std::fclose(f);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string program(const std::string& options) {
    return std::string(TAVELKO_EXE) + " --headless --ticks 1000 --dir " + folder + " --script " +
           folder + "/drill.script " + options;
  }
  std::string side;
};

TEST_F(OutputFilesTest, OutputThatIsNotARegularFileIsRefusedBeforeAnythingStarts) {
  const std::string fifo = side + "/fifo", dir = side + "/dir";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_TRUE(fs::create_directory(dir));
  struct Case {
    std::string options, message;
  };
  const Case cases[] = {
      {"--text-log " + fifo, "tavelko: --text-log: " + fifo + " is a FIFO, not a file\n"},
      {"--text-log " + dir, "tavelko: --text-log: " + dir + " is a folder, not a file\n"},
      {"--trace /dev/null", "tavelko: --trace: /dev/null is a device, not a file\n"},
      {"--call-counts " + dir, "tavelko: --call-counts: " + dir + " is a folder, not a file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    std::string err;
    EXPECT_EQ(shell("timeout 20 " + program(c.options), err), 2);
    EXPECT_EQ(err, c.message);
  }
  // A shot line of the script is refused as the script is read.
  for (const std::string& target : {fifo, dir, std::string("/dev/null")}) {
    SCOPED_TRACE(target);
    write("shot.script", "wait\nshot " + target + "\nclose\n");
    std::string err;
    EXPECT_EQ(shell("timeout 20 " + std::string(TAVELKO_EXE) + " --headless --dir " + folder +
                        " --script " + folder + "/shot.script",
                    err),
              2);
    EXPECT_NE(err.find("line 2: shot " + target + " is a"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  }
  EXPECT_FALSE(fs::exists(folder + "/tavelko.ini"));
  EXPECT_FALSE(fs::exists(folder + "/tavelko.sav"));
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST_F(OutputFilesTest, StandardStreamsAreTaken) {
  std::string err;
  EXPECT_EQ(shell(program("--text-log /dev/stderr --call-counts /dev/stdout >" + side + "/out"),
                  err),
            0);
  EXPECT_NE(err.find("{\"frame\": 1, "), std::string::npos);
  std::string out;
  shell("cat " + side + "/out >&2", out);
  EXPECT_NE(out.find("CreateFileW "), std::string::npos) << out;
  EXPECT_EQ(read("tavelko.sav").size(), 60u);
}

TEST_F(OutputFilesTest, ClosedPipeStopsTheTextLogAndTheDrillGoesOnAndSaves) {
  // Standard output is a pipe whose reader has gone, as after `| head -c 100`.
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  close(pipeFds[0]);
  const std::string errPath = side + "/program-stderr", script = folder + "/drill.script";
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeFds[1], 1);
    const int e = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(e, 2);
    execl(TAVELKO_EXE, TAVELKO_EXE, "--headless", "--ticks", "1000", "--dir", folder.c_str(),
          "--script", script.c_str(), "--text-log", "/dev/stdout", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipeFds[1]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::string err;
  shell("cat " + errPath + " >&2", err);
  EXPECT_EQ(err, "tavelko: the text log /dev/stdout stopped: Broken pipe\n");
  EXPECT_EQ(read("tavelko.sav").size(), 60u);
}

TEST_F(OutputFilesTest, ShotThatCannotBeWrittenKeepsTheFileItWouldReplace) {
  const std::string png = side + "/screen.png";
  write("shot.script", "wait\nshot " + png + "\nclose\n");
  const std::string shot = std::string(TAVELKO_EXE) + " --headless --dir " + folder +
                           " --script " + folder + "/shot.script";
  std::string err;
  ASSERT_EQ(shell(shot, err), 0) << err;
  const std::string before = [&] {
    std::FILE* f = std::fopen(png.c_str(), "rb");
    std::string bytes;
    char buf[4096];
    while (size_t n = f ? std::fread(buf, 1, sizeof buf, f) : 0) bytes.append(buf, n);
    if (f) std::fclose(f);
    return bytes;
  }();
  ASSERT_GT(before.size(), 1024u);
  // Under a 1 KB file size limit the next shot cannot be written whole.
  EXPECT_EQ(shell("(trap '' XFSZ; ulimit -f 1; " + shot + ")", err), 2);
  EXPECT_NE(err.find("cannot write " + png), std::string::npos) << err;
  EXPECT_EQ(fs::file_size(png), before.size());
  EXPECT_EQ(std::distance(fs::directory_iterator(side), fs::directory_iterator()), 2)
      << "a temporary file was left";  // screen.png and the stderr capture
}

// In a sticky folder anyone may write in (/tmp), a link that another user planted where an
// output goes is not followed: the file it points to stays as it was. A link of this user's, or
// of the folder's owner, is followed as before.
TEST_F(OutputFilesTest, AnOutputIsNotWrittenThroughAnotherUsersLinkInAStickyFolder) {
  OtherUser other;
  if (!other.unavailable().empty()) GTEST_SKIP() << other.unavailable();
  const std::string sticky = side + "/tmp", victims = side + "/victims";
  ASSERT_TRUE(fs::create_directory(sticky));
  ASSERT_EQ(chmod(sticky.c_str(), 01777), 0);
  ASSERT_TRUE(fs::create_directory(victims));
  const std::string victim = victims + "/precious";
  std::FILE* v = std::fopen(victim.c_str(), "w");
  std::fputs("the victim's own\n", v);
  std::fclose(v);
  auto plant = [&](const std::string& name, const std::string& to) {
    fs::create_symlink(to, sticky + "/" + name);
    return other.own(sticky + "/" + name);
  };
  ASSERT_TRUE(plant("log", victim));
  ASSERT_TRUE(plant("shot.png", victim));
  ASSERT_TRUE(plant("dir", victims));
  const std::string refused = " is another user's link in a folder anyone may write in; it is not "
                              "followed\n";
  struct Case {
    std::string options, message;
  };
  const Case cases[] = {
      {"--text-log " + sticky + "/log", "tavelko: --text-log: " + sticky + "/log" + refused},
      {"--trace " + sticky + "/log", "tavelko: --trace: " + sticky + "/log" + refused},
      {"--call-counts " + sticky + "/dir/counts",
       "tavelko: --call-counts: " + sticky + "/dir" + refused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    std::string err;
    EXPECT_EQ(shell("timeout 20 " + program(c.options), err), 2);
    EXPECT_EQ(err, c.message);
  }
  write("shot.script", "wait\nshot " + sticky + "/shot.png\nclose\n");
  std::string err;
  EXPECT_EQ(shell("timeout 20 " + std::string(TAVELKO_EXE) + " --headless --dir " + folder +
                      " --script " + folder + "/shot.script",
                  err),
            2);
  EXPECT_NE(err.find("line 2: shot " + sticky + "/shot.png" + refused), std::string::npos) << err;
  std::FILE* f = std::fopen(victim.c_str(), "r");
  char buf[64] = {};
  const size_t n = f ? std::fread(buf, 1, sizeof buf - 1, f) : 0;
  if (f) std::fclose(f);
  EXPECT_EQ(std::string(buf, n), "the victim's own\n");
  EXPECT_FALSE(fs::exists(victims + "/counts"));

  // Links that the kernel's protection would follow are followed.
  const std::string mine = victims + "/mine.log", owners = side + "/owners";
  fs::create_symlink(mine, sticky + "/mylog");
  ASSERT_TRUE(fs::create_directory(owners));
  ASSERT_EQ(chmod(owners.c_str(), 01777), 0);
  ASSERT_TRUE(other.own(owners));
  fs::create_symlink(victims + "/owners.log", owners + "/log");
  ASSERT_TRUE(other.own(owners + "/log"));
  EXPECT_EQ(shell(program("--text-log " + sticky + "/mylog"), err), 0) << err;
  EXPECT_GT(fs::file_size(mine), 0u);
  EXPECT_EQ(shell(program("--text-log " + owners + "/log"), err), 0) << err;
  EXPECT_GT(fs::file_size(victims + "/owners.log"), 0u);
}

}  // namespace
