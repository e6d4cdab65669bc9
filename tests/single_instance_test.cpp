// One running instance per program folder, across real processes: starts that come at once,
// paths that another user planted where the guard lives, and peers that connect and say
// nothing.
//
// The one that runs loads a long book on the real clock, so it is still running when the
// others have made up their minds; the test ends it once they have.
#include "tests/support/other_user.h"
#include "tests/support/program_fixture.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* kDrill = "wait\nF2\nDOWN\nRETURN\nRETURN\nF1\nF1\nwait\nclose\n";

// One start of the program, headless, with its own text log and standard error.
struct Start {
  pid_t pid = -1;
  int status = -1;  // exit status once it has ended
  std::string log, err;
  bool ended() const { return status >= 0; }
  bool ran() const { return fs::exists(log) && fs::file_size(log) > 0; }
  std::string stderrText() const {
    std::ifstream in(err);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

class SingleInstanceTest : public ProgramFixture {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    runtime = makeTempFolder("runtime");
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    std::string text;
    for (int i = 0; i < 9999; ++i) text += "w" + std::to_string(i) + ",a,b\n";
    write("words.txt", text);
    write("drill.script", kDrill);
  }
  void TearDown() override {
    fs::remove_all(runtime);
    ProgramFixture::TearDown();
  }

  // Starts n copies of the drill at once. Without a progress file each selects the book and
  // loads it.
  std::vector<Start> launch(int n) {
    fs::remove(folder + "/tavelko.sav");
    std::vector<Start> starts(static_cast<size_t>(n));
    for (size_t i = 0; i < starts.size(); ++i) {
      Start& s = starts[i];
      s.log = runtime + "/log" + std::to_string(i);
      s.err = runtime + "/err" + std::to_string(i);
      fs::remove(s.log);
      s.pid = fork();
      if (s.pid == 0) {
        const int e = open(s.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(e, 2);
        execl(TAVELKO_EXE, TAVELKO_EXE, "--headless", "--real-clock", "--dir", folder.c_str(),
              "--script", (folder + "/drill.script").c_str(), "--text-log", s.log.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
      }
    }
    return starts;
  }
  // Waits until all of starts but one have ended and that one has shown its first frame (at
  // most a minute), then ends the rest.
  std::vector<Start> settle(std::vector<Start> starts) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    auto settled = [&] {
      size_t left = 0;
      bool shown = false;
      for (const Start& s : starts) {
        if (s.ended()) continue;
        ++left;
        shown = s.ran();
      }
      return left == 0 || (left == 1 && shown);
    };
    while (!settled() && std::chrono::steady_clock::now() < deadline) {
      for (Start& s : starts) {
        int status = 0;
        if (!s.ended() && waitpid(s.pid, &status, WNOHANG) == s.pid)
          s.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    for (Start& s : starts) end(s);
    return starts;
  }
  static void end(const Start& s) {
    if (s.ended()) return;
    kill(s.pid, SIGKILL);
    waitpid(s.pid, nullptr, 0);
  }
  // Checks that exactly one of starts is running when the others have ended, and that each of
  // the others ended at once with status 0, showing nothing and writing errLine (or nothing).
  void expectOneRan(const std::vector<Start>& starts, const std::string& errLine) {
    int running = 0;
    for (const Start& s : starts) {
      if (!s.ended()) {
        ++running;
        EXPECT_TRUE(s.ran());
        continue;
      }
      EXPECT_EQ(s.status, 0);
      EXPECT_FALSE(s.ran()) << "a second instance ran and ended";
      EXPECT_EQ(s.stderrText(), errLine);
    }
    EXPECT_EQ(running, 1);
  }
  std::string runtime;
};

TEST_F(SingleInstanceTest, AnInstanceThatEndsLeavesNoFileOfItsGuard) {
  // One lock file a program folder would pile up over the folders a user (or a test run) has
  // used; the holder removes its lock and socket as it ends, whether closed or at the script's end.
  for (const char* script : {"wait\nclose\n", "wait\n"}) {
    SCOPED_TRACE(script);
    ProgramRun r = runProgram(folder, script, {});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(runtime))
      if (e.path().filename().string().rfind("tavelko-", 0) == 0)
        left.push_back(e.path().filename().string());
    EXPECT_TRUE(left.empty()) << left.front();
  }
  // The next start still takes the guard and runs.
  ProgramRun again = runProgram(folder, "wait\nclose\n", {});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_FALSE(again.frames.empty());
}

TEST_F(SingleInstanceTest, OfEightStartsAtOnceExactlyOneRunsAndTheOthersRaiseIt) {
  for (int round = 1; round <= 10; ++round) {
    SCOPED_TRACE(round);
    expectOneRan(settle(launch(8)), "");
  }
}

TEST_F(SingleInstanceTest, PathsAnotherUserPlantedDoNotSwitchTheGuardOff) {
  OtherUser other;
  if (!other.unavailable().empty()) GTEST_SKIP() << other.unavailable();
  unsetenv("XDG_RUNTIME_DIR");
  const std::string sticky = makeTempFolder("sticky");
  ASSERT_EQ(chmod(sticky.c_str(), 01777), 0);  // a /tmp of the test's own
  setenv("TMPDIR", sticky.c_str(), 1);
  const std::string planted = sticky + "/tavelko-" + std::to_string(geteuid());
  const std::string victims = runtime + "/victims";  // a private folder of the victim's
  ASSERT_TRUE(fs::create_directory(victims));
  ASSERT_EQ(chmod(victims.c_str(), 0700), 0);

  enum Kind { OpenFolder, ClosedFolder, LinkToVictims, PlainFile };
  for (Kind kind : {OpenFolder, ClosedFolder, LinkToVictims, PlainFile}) {
    SCOPED_TRACE(kind);
    fs::remove_all(planted);
    switch (kind) {
      case OpenFolder: fs::create_directory(planted); chmod(planted.c_str(), 0777); break;
      case ClosedFolder: fs::create_directory(planted); chmod(planted.c_str(), 0700); break;
      case LinkToVictims: fs::create_symlink(victims, planted); break;
      case PlainFile: std::ofstream(planted) << ""; break;
    }
    ASSERT_TRUE(other.own(planted));

    // With no private place for the socket, the second start is refused all the same.
    expectOneRan(settle(launch(2)), "tavelko: another instance runs in " + folder +
                                     "; it cannot be brought to the front\n");
    struct stat st{};
    ASSERT_EQ(lstat(planted.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, other.uid());
    EXPECT_EQ(fs::is_directory(fs::symlink_status(planted)), kind == OpenFolder || kind == ClosedFolder);
    if (kind == OpenFolder || kind == ClosedFolder) {
      EXPECT_TRUE(fs::is_empty(planted));
    }
  }
  EXPECT_TRUE(fs::is_empty(victims));
  unsetenv("TMPDIR");
  fs::remove_all(sticky);
}

TEST_F(SingleInstanceTest, SilentPeersAreDroppedAndDoNotKeepASecondStartWaiting) {
  const Start first = launch(1)[0];
  // The first has made its window once its socket is there.
  std::string socketPath;
  for (int i = 0; i < 1000 && socketPath.empty(); ++i) {
    for (const auto& e : fs::directory_iterator(runtime))
      if (e.is_socket()) socketPath = e.path();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_FALSE(socketPath.empty());
  std::vector<int> silent;
  for (int i = 0; i < 4; ++i) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strcpy(a.sun_path, socketPath.c_str());
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    silent.push_back(fd);
  }
  // A second start with four silent peers ahead of it still finds the first and raises it.
  ProgramRun second = runProgram(folder, kDrill, {"--real-clock"}, 120);
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_TRUE(second.frames.empty()) << "the second start ran beside the first";
  EXPECT_EQ(second.err, "");
  for (int fd : silent) {
    timeval tv{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    char c;
    EXPECT_EQ(recv(fd, &c, 1, 0), 0) << "a silent peer was kept";
    close(fd);
  }
  int status = 0;
  EXPECT_EQ(waitpid(first.pid, &status, WNOHANG), 0) << "the first did not run on";
  end(first);
}

}  // namespace
