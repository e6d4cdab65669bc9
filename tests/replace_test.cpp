// The whole-file writer: every byte or nothing, an existing file kept when it must not be
// replaced (also against a racing writer), and names as long as the file system takes.
#include "platform/files/replace.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using plat::replace::WriteMode;
using plat::replace::writeWhole;

namespace {

class ReplaceTest : public ::testing::Test {
 protected:
  void SetUp() override { folder = makeTempFolder("replace"); }
  void TearDown() override { fs::remove_all(folder); }

  std::string path(const std::string& name) const { return folder + "/" + name; }
  std::string get(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string folder;
};

TEST_F(ReplaceTest, ReplaceWritesOrReplacesAndNoReplaceKeepsWhatIsThere) {
  ASSERT_TRUE(writeWhole(path("a.txt"), "first"));
  EXPECT_TRUE(writeWhole(path("a.txt"), "second"));
  EXPECT_EQ(get("a.txt"), "second");

  errno = 0;
  EXPECT_FALSE(writeWhole(path("a.txt"), "third", WriteMode::NoReplace));
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(get("a.txt"), "second");
  fs::create_symlink("nowhere", path("link"));
  EXPECT_FALSE(writeWhole(path("link"), "x", WriteMode::NoReplace));  // a dangling link is there
  EXPECT_EQ(errno, EEXIST);

  EXPECT_TRUE(writeWhole(path("b.txt"), "new", WriteMode::NoReplace));
  EXPECT_EQ(get("b.txt"), "new");
  EXPECT_EQ(entries(), (std::vector<std::string>{"a.txt", "b.txt", "link"}));  // no temporary
}

TEST_F(ReplaceTest, AFailureSaysWhyAndLeavesNoFile) {
  errno = 0;
  EXPECT_FALSE(writeWhole(path("missing/a.txt"), "x"));
  EXPECT_EQ(errno, ENOENT);
  fs::create_directory(path("dir"));
  EXPECT_FALSE(writeWhole(path("dir"), "x"));  // a folder is not replaced by a file
  EXPECT_EQ(errno, EISDIR);
  EXPECT_TRUE(fs::is_directory(path("dir")));
  EXPECT_FALSE(writeWhole(path(std::string(256, 'n')), "x"));
  EXPECT_EQ(errno, ENAMETOOLONG);
  EXPECT_EQ(entries(), std::vector<std::string>{"dir"});
}

// What CreateFileW and the commands may replace, and why not when they may not.
TEST_F(ReplaceTest, OnlyAMissingOrWritableRegularFileMayBeReplaced) {
  ASSERT_TRUE(writeWhole(path("book.txt"), "x"));
  ASSERT_TRUE(writeWhole(path("locked.txt"), "x"));
  chmod(path("locked.txt").c_str(), 0444);
  fs::create_directory(path("dir"));
  const struct {
    const char* name;
    bool allowed;
    int error;
  } rows[] = {{"missing.txt", true, 0},
              {"book.txt", true, 0},
              {"dir", false, EISDIR},
              {"locked.txt", false, EACCES}};
  for (const auto& r : rows) {
    errno = 0;
    EXPECT_EQ(plat::replace::allowed(path(r.name)), r.allowed) << r.name;
    if (!r.allowed) {
      EXPECT_EQ(errno, r.error) << r.name;
    }
  }
}

// The temporary's name does not grow with the target's: a name of 255 bytes, the most a file
// name may have, is written in both modes, and replaced.
TEST_F(ReplaceTest, TheLongestNameIsWritten) {
  std::string kana;
  for (int i = 0; i < 83; ++i) kana += "\xE3\x81\x82";  // あ, 3 bytes each
  for (const std::string& name : {std::string(251, 'a') + ".txt", kana + "ab.txt"}) {
    SCOPED_TRACE(name.size());
    ASSERT_EQ(name.size(), 255u);
    EXPECT_TRUE(writeWhole(path(name), "one", WriteMode::NoReplace)) << std::strerror(errno);
    EXPECT_TRUE(writeWhole(path(name), "two")) << std::strerror(errno);
    EXPECT_EQ(get(name), "two");
    fs::remove(path(name));
  }
  EXPECT_TRUE(entries().empty());
}

// Writers racing for one name without replacing: exactly one wins each round, every other is
// told EEXIST, and the file holds the winner's bytes whole.
TEST_F(ReplaceTest, OfWritersRacingWithoutReplaceExactlyOneWins) {
  constexpr int kWriters = 6, kRounds = 40;
  for (int round = 0; round < kRounds; ++round) {
    const std::string target = path("same.txt");
    std::atomic<int> ready{0};
    std::vector<int> won(kWriters, -1), error(kWriters, 0);
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
      writers.emplace_back([&, w] {
        const std::string bytes(4096, char('A' + w));
        ++ready;
        while (ready.load() < kWriters) {
        }
        won[size_t(w)] = writeWhole(target, bytes, WriteMode::NoReplace) ? 1 : 0;
        error[size_t(w)] = errno;
      });
    }
    for (std::thread& t : writers) t.join();
    int winners = 0, winner = -1;
    for (int w = 0; w < kWriters; ++w) {
      if (won[size_t(w)] == 1) {
        ++winners;
        winner = w;
      } else {
        EXPECT_EQ(error[size_t(w)], EEXIST) << "round " << round << " writer " << w;
      }
    }
    ASSERT_EQ(winners, 1) << "round " << round;
    EXPECT_EQ(get("same.txt"), std::string(4096, char('A' + winner)));
    EXPECT_EQ(entries(), std::vector<std::string>{"same.txt"});  // the losers' temporaries went
    fs::remove(target);
  }
}

}  // namespace
