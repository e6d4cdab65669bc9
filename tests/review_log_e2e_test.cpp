// The drill's answers in the review log, through the real program and its files: the grades and
// times of a headless drill, the sequence going on across starts, a torn last line never written
// into, failed appends that neither stop the drill nor lose an answer, and kill -9 while
// answering leaving at most one torn line.
#include "drill/review_log.h"
#include "tests/support/drill_scripts.h"
#include "tests/support/program_fixture.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

class ReviewLogEndToEnd : public ProgramFixture {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    write("words.txt", toShiftJis(kFiveWords));
    setenv("TAVELKO_NOW", "2026-12-25T09:30:00.000Z", 1);
  }
  void TearDown() override {
    unsetenv("TAVELKO_NOW");
    ProgramFixture::TearDown();
  }

  // The one file of reviews/ (this computer's), its name and bytes.
  std::string logName() {
    std::string name;
    for (const auto& e : fs::directory_iterator(folder + "/reviews")) {
      EXPECT_TRUE(name.empty()) << "a second file " << e.path();
      name = e.path().filename().string();
    }
    return name;
  }
  std::vector<ReviewRecord> answers(ReviewLogCounts& counts) {
    std::vector<ReviewRecord> out;
    ScanReviewLog(read("reviews/" + logName()), counts,
                  [&](const ReviewRecord& r) { out.push_back(r); });
    return out;
  }
  std::vector<ReviewRecord> answers() {
    ReviewLogCounts counts;
    std::vector<ReviewRecord> out = answers(counts);
    EXPECT_EQ(counts.skipped(), 0u);
    return out;
  }
  static std::string Summary(const std::vector<ReviewRecord>& records) {
    std::string out;
    for (const ReviewRecord& r : records)
      out += std::to_string(r.sequence) + " " + r.question + "," + r.answer + " " +
             std::string(GradeName(r.grade)) + "\n";
    return out;
  }
};

TEST_F(ReviewLogEndToEnd, EachAnswerIsALineWithItsGradeTimeAndBook) {
  // Missed, known with ←, known with ENTER; closed on page 4.
  run(kSelectAndLoad + kMiss + kKnown + "F1\nF1\n" + "close\n");
  const std::vector<ReviewRecord> log = answers();
  EXPECT_EQ(Summary(log), "1 apple,りんご again\n2 book,本 good\n3 cat,猫 good\n");
  int64_t start;
  ASSERT_TRUE(ParseLogTime("2026-12-25T09:30:00.000Z", start));
  for (size_t i = 0; i < log.size(); ++i) {
    EXPECT_EQ(log[i].book, "words.txt");
    EXPECT_EQ(log[i].device + ".tsv", logName());
    EXPECT_TRUE(IsDeviceId(log[i].device));
    EXPECT_GE(log[i].timeMs, start);
    EXPECT_LT(log[i].timeMs, start + 60'000);  // the clock ran on from TAVELKO_NOW
    if (i > 0) {
      EXPECT_GE(log[i].timeMs, log[i - 1].timeMs);
    }
  }

  // The next start goes on with the sequence, after the line a kill tore.
  std::ofstream(folder + "/reviews/" + logName(), std::ios::app) << "1\t2026-12-25T09:3";
  run(std::string("wait\nF1\nwait\n") + kMiss + "close\n");
  ReviewLogCounts counts;
  EXPECT_EQ(Summary(answers(counts)),
            "1 apple,りんご again\n2 book,本 good\n3 cat,猫 good\n4 dog,犬 again\n");
  EXPECT_EQ(counts.skipped(), 1u);  // the torn line, closed by a line feed of its own
  const std::string bytes = read("reviews/" + logName());
  EXPECT_NE(bytes.find("\t2026-12-25T09:3\n1\t"), std::string::npos);
}

TEST_F(ReviewLogEndToEnd, AFailedAppendNeitherStopsTheDrillNorLosesTheAnswer) {
  run("wait\nclose\n");  // tavelko.ini written: the first write of the next run is an append
  // The opens up to the first answer's page; the log is opened for reading, then for appending.
  const std::string counts = folder + "/calls.counts";
  fs::remove(folder + "/tavelko.sav");
  run(kSelectAndLoad + "F1\n", {"--call-counts", counts});
  std::ifstream in(counts);
  std::string name;
  unsigned n = 0, opens = 0;
  while (in >> name >> n) {
    if (name == "CreateFileW") opens = n;
  }
  ASSERT_GT(opens, 0u);
  const std::string openForAppend = "CreateFileW:" + std::to_string(opens + 2);
  for (const std::string& fault : {std::string("WriteFile:1"), std::string("WriteFile:1:short"),
                                   openForAppend}) {
    SCOPED_TRACE(fault);
    fs::remove_all(folder + "/reviews");
    fs::remove(folder + "/tavelko.sav");
    const ProgramRun r = run(kSelectAndLoad + kMiss + kKnown + kKnown + "close\n",
                             {"--fail", fault});
    EXPECT_TRUE(r.lastWith("PAGE 4/5 MISS:1")) << r.last().joined();
    ReviewLogCounts skipped;
    EXPECT_EQ(Summary(answers(skipped)), "1 apple,りんご again\n2 book,本 good\n3 cat,猫 good\n");
    EXPECT_LE(skipped.skipped(), 1u);  // the short write's half line
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find("review log"), std::string::npos) << r.err;
  }
}

TEST_F(ReviewLogEndToEnd, KillDuringAppendsLeavesAtMostOneTornLine) {
  std::string words;
  for (int i = 0; i < 400; ++i) words += "q" + std::to_string(i) + ",a,e\n";
  write("words.txt", words);
  std::string script = kSelectAndLoad;
  for (int i = 0; i < 400; ++i) script += i % 3 ? kKnown : kMiss;
  std::ofstream(folder + "/drill.script") << script;
  uint64_t before = 0;
  for (int trial = 0; trial < 8; ++trial) {
    const pid_t pid = fork();
    if (pid == 0) {
      setenv("XDG_STATE_HOME", (folder + "/state").c_str(), 1);
      const std::string scriptPath = folder + "/drill.script";
      execl(TAVELKO_EXE, TAVELKO_EXE, "--headless", "--dir", folder.c_str(), "--script",
            scriptPath.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    // Killed while it answers: once this run's appends have begun, after a few more of them.
    const auto size = [&] {
      std::error_code ec;
      uint64_t total = 0;
      if (fs::is_directory(folder + "/reviews", ec))
        for (const auto& e : fs::directory_iterator(folder + "/reviews", ec))
          total += e.file_size(ec);
      return total;
    };
    const uint64_t start = size();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (size() == start && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    std::this_thread::sleep_for(std::chrono::microseconds(500 * trial));
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    ASSERT_GT(size(), start) << "trial " << trial << ": no answer appended in 30 s";
    const std::string bytes = read("reviews/" + logName());
    ReviewLogCounts counts;
    std::vector<uint64_t> sequences;
    ScanReviewLog(bytes, counts, [&](const ReviewRecord& r) { sequences.push_back(r.sequence); });
    // Lines only ever added; a torn one only at the end of a killed run, closed by the next.
    EXPECT_LE(counts.skipped(), uint64_t(trial) + 1) << "trial " << trial;
    EXPECT_LE(counts.torn, 1u);
    EXPECT_GE(sequences.size(), before);
    for (size_t i = 1; i < sequences.size(); ++i) EXPECT_EQ(sequences[i], sequences[i - 1] + 1);
    before = sequences.size();
  }
  EXPECT_GT(before, 0u);
}

}  // namespace
