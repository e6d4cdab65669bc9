// --trace and --real-clock: the real times of inputs, frames and ticks, for measuring the program.
#include "tests/support/program.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

struct TraceLine {
  long long us;
  std::string event, detail;
  long long more = -1;  // a second field: a tick's deadline
};

std::vector<TraceLine> readTrace(const std::string& path) {
  std::vector<TraceLine> out;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    std::istringstream s(line);
    TraceLine t;
    s >> t.us >> t.event >> t.detail >> t.more;
    out.push_back(t);
  }
  return out;
}

class TraceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = makeTempFolder("trace");
    std::ofstream(folder + "/words.txt", std::ios::binary)
        << toShiftJis("apple,りんご,果物\nbook,本,読むもの\n");
  }
  void TearDown() override { fs::remove_all(folder); }
  std::string folder;
};

TEST_F(TraceTest, EachInputIsFollowedByTheFrameThatShowsIt) {
  const std::string trace = folder + ".trace";
  ProgramRun r = runProgram(folder, "wait\nF2\nESCAPE\nCTRL+A\n", {"--trace", trace});
  ASSERT_EQ(r.status, 0) << r.err;
  auto lines = readTrace(trace);
  fs::remove(trace);
  std::vector<std::string> inputs;
  long long last = 0;
  int frames = 0;
  for (const auto& t : lines) {
    EXPECT_GE(t.us, last);  // one real, monotonic clock
    last = t.us;
    if (t.event == "input") inputs.push_back(t.detail);
    if (t.event == "frame") ++frames;
  }
  EXPECT_EQ(inputs, (std::vector<std::string>{"F2", "ESCAPE", "CTRL+A"}));
  EXPECT_EQ(size_t(frames), r.frames.size());  // one line per frame of the text log
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().event, "frame");       // the About box was shown after the last key
}

TEST_F(TraceTest, RealClockMakesALoadTakeItsTicksInRealTime) {
  const std::string trace = folder + ".trace";
  // Select the book and load it: 1 check, 1 prepare, 2 opens, 2 reads, 1 index, 1 finish.
  ProgramRun r = runProgram(folder, "wait\nF2\nDOWN\nRETURN\nRETURN\nF1\nF1\nwait\n",
                            {"--trace", trace, "--real-clock"});
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_TRUE(r.last().has("PAGE 1/2 MISS:0")) << r.last().joined();
  auto lines = readTrace(trace);
  fs::remove(trace);
  long long enter = 0;
  std::vector<long long> ticks;
  for (const auto& t : lines) {
    if (t.event == "input") enter = t.us;
    if (t.event == "tick") {
      EXPECT_EQ(t.detail, "500");  // the load timer
      // Due at that millisecond of the real clock, and taken at it or after.
      EXPECT_GE(t.us, t.more * 1000);
      if (!ticks.empty()) {
        EXPECT_GE(t.more * 1000, ticks.back());
      }
      ticks.push_back(t.us);
    }
  }
  ASSERT_FALSE(lines.empty());
  // Eight 10 ms ticks at the least, counted on the millisecond clock: the first is due from the
  // millisecond the key came in, up to 1 ms before its microsecond.
  EXPECT_GE(lines.back().us - enter, 8 * 10 * 1000 - 1000);
  ASSERT_EQ(ticks.size(), 8u);                          // one line for each step's tick
  EXPECT_GE(ticks.front(), enter);
}

}  // namespace
