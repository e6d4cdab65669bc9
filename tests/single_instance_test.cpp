// One running instance per program folder, across real processes: starts that come at once,
// paths that another user planted where the guard lives, and a peer that connects and says
// nothing.
#include "tests/support/other_user.h"
#include "tests/support/program_fixture.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <latch>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The book is loaded on the real clock, ten lines a tick, so the one that runs is still running
// while the others start.
const char* kDrill = "wait\nF2\nDOWN\nRETURN\nRETURN\nF1\nF1\nwait\nclose\n";

class SingleInstanceTest : public ProgramFixture {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    char tmpl[] = "/tmp/tavelko-runtime-XXXXXX";
    runtime = mkdtemp(tmpl);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  }
  void TearDown() override {
    fs::remove_all(runtime);
    ProgramFixture::TearDown();
  }
  void book(int lines) {
    std::string text;
    for (int i = 0; i < lines; ++i) text += "w" + std::to_string(i) + ",a,b\n";
    write("words.txt", text);
  }
  // Starts n copies of the drill at once and waits for all of them. Without a progress file
  // each selects the book and loads it, which keeps the one that runs running for a while.
  std::vector<ProgramRun> startAtOnce(int n) {
    fs::remove(folder + "/tavelko.sav");
    std::vector<ProgramRun> runs{size_t(n)};
    std::vector<std::thread> starts;
    std::latch ready(n);
    for (auto& r : runs)
      starts.emplace_back([&] {
        ready.arrive_and_wait();
        r = runProgram(folder, kDrill, {"--real-clock"}, 120);
      });
    for (auto& t : starts) t.join();
    return runs;
  }
  std::string runtime;
};

int countRunning(const std::vector<ProgramRun>& runs) {
  int running = 0;
  for (const ProgramRun& r : runs) {
    EXPECT_EQ(r.status, 0) << r.err;
    if (!r.frames.empty()) ++running;
  }
  return running;
}

TEST_F(SingleInstanceTest, OfEightStartsAtOnceExactlyOneRunsAndTheOthersRaiseIt) {
  book(600);
  for (int round = 1; round <= 10; ++round) {
    SCOPED_TRACE(round);
    std::vector<ProgramRun> runs = startAtOnce(8);
    EXPECT_EQ(countRunning(runs), 1);
    for (const ProgramRun& r : runs) {
      if (r.frames.empty()) {
        EXPECT_EQ(r.err, "");  // raised the one that runs
      }
    }
  }
}

TEST_F(SingleInstanceTest, PathsAnotherUserPlantedDoNotSwitchTheGuardOff) {
  OtherUser other;
  if (!other.unavailable().empty()) GTEST_SKIP() << other.unavailable();
  book(600);
  unsetenv("XDG_RUNTIME_DIR");
  char tmpl[] = "/tmp/tavelko-sticky-XXXXXX";
  const std::string sticky = mkdtemp(tmpl);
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

    std::vector<ProgramRun> runs = startAtOnce(2);
    EXPECT_EQ(countRunning(runs), 1);
    for (const ProgramRun& r : runs) {
      if (r.frames.empty()) {
        EXPECT_EQ(r.err, "tavelko: another instance runs in " + folder +
                             "; it cannot be brought to the front\n");
      }
    }
    struct stat st{};
    ASSERT_EQ(lstat(planted.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, other.uid());
    EXPECT_TRUE(fs::is_empty(victims));
    if (kind == OpenFolder || kind == ClosedFolder) {
      EXPECT_TRUE(fs::is_empty(planted));
    }
  }
  unsetenv("TMPDIR");
  fs::remove_all(sticky);
}

TEST_F(SingleInstanceTest, SilentPeersAreDroppedAndDoNotKeepASecondStartWaiting) {
  book(2000);
  std::thread first([&] {
    ProgramRun r = runProgram(folder, kDrill, {"--real-clock"}, 120);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(r.frames.empty());
  });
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
  first.join();
}

}  // namespace
