// A whole drill run once per failure point: for every platform call that the application
// checks, the n-th call fails (or moves fewer bytes) for n = 1, 2, ... as long as the drill still
// makes that call, and once more with a second failure at the next call of another kind, the way
// storage faults come in pairs. The drills walk the first start, a resume to the end, random
// order, two books, a scrolled answer, "やりなおし", a resume that ends in the message asking
// for "やりなおし", and the About box during a load. Every run must end by itself with status
// 0, show only a specified message with the codes of its call site, and leave the limits and
// progress files either as they were before the run or as a run without failure leaves them
// (a failure the drill survives may take it another way: its progress file must still be whole).
#include "drill/review_log.h"
#include "tests/support/program.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

const char* kBook = "apple,りんご,果物の一つ\nbook,本,読むもの\ncat,猫,動物\ndog,犬,動物\n";

const char* kMoreBook = "egg,卵,鳥の\nfish,魚,泳ぐもの\n";
const char* kTwoWordBook = "apple,りんご,果物の一つ\nbook,本,読むもの\n";

// Menu items, from the top: やりなおし, 単語ファイル, ランダム, バージョン情報, 終了.
// First start: open the book list, select, load, a miss and a known word, close.
const char* kFirstRun =
    "wait\nF2\nDOWN\nRETURN\nRETURN\nF1\nF1\nwait\nF1\nRIGHT\nF1\nLEFT\nclose\nwait\n";
// Second start: resume, one more miss, the last word known, close on the finished screen.
const char* kSecondRun = "wait\nF1\nwait\nF1\nRIGHT\nF1\nLEFT\nclose\nwait\n";
// Random order on, then a drill of three pages.
const char* kRandomRun =
    "wait\nF2\nDOWN\nDOWN\nRETURN\nF2\nDOWN\nRETURN\nRETURN\nF1\nF1\nwait\n"
    "F1\nRIGHT\nF1\nLEFT\nF1\nRIGHT\nclose\nwait\n";
// Both books selected, then three pages.
const char* kTwoBooksRun =
    "wait\nF2\nDOWN\nRETURN\nRETURN\nDOWN\nRETURN\nF1\nF1\nwait\n"
    "F1\nRIGHT\nF1\nLEFT\nF1\nLEFT\nclose\nwait\n";
// A long answer scrolled down and up again.
const char* kScrollRun =
    "wait\nF2\nDOWN\nRETURN\nRETURN\nF1\nF1\nwait\nF1\nDOWN\nDOWN\nDOWN\nUP\nRIGHT\n"
    "close\nwait\n";
// "やりなおし" on a question page, then a new load from page 1.
const char* kRestartRun =
    "wait\nF2\nDOWN\nRETURN\nRETURN\nF1\nF1\nwait\nF1\nRIGHT\nF2\nRETURN\nwait\n"
    "F1\nwait\nF1\nLEFT\nclose\nwait\n";
// A resume on a book that has fewer words than the drill saved: the message, its OK, close.
const char* kFewerWordsRun = "wait\nF1\nwait\nRETURN\nwait\nclose\nwait\n";
// The About box opened while the load runs, closed when it has ended, then a page.
const char* kAboutDuringLoadRun =
    "wait\nF2\nDOWN\nRETURN\nRETURN\nF1\nF1\nCTRL+A\nwait\nRETURN\nwait\nF1\nLEFT\n"
    "close\nwait\n";

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<absent>";
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void spill(const std::string& path, const std::string& bytes) {
  if (bytes == "<absent>") return;
  std::ofstream(path, std::ios::binary) << bytes;
}

struct Outcome {
  int status = -1;
  std::string err;
  std::string box;  // the fatal box's text as shown (lines joined), empty when none
  std::string shown;  // every frame's text, one line a frame
  std::string ini, sav;
  std::map<std::string, unsigned> counts;
  std::string answers;      // the review log's answers in sequence order, "seq question grade"
  uint64_t skippedLines = 0;  // its lines that are not answers (a short write's torn line)
};

struct State {
  std::string ini = "<absent>", sav = "<absent>";
  std::vector<std::pair<std::string, std::string>> books = {{"words.txt", kBook}};  // UTF-8
};

// The messages a fatal box may show, by error code.
const std::map<int, std::string> kMessages = {
    {0, "メモリの確保に失敗しました。"},        {2, "タイマーの起動に失敗しました"},
    {3, "タイマーの解放に失敗しました"},        {4, "ファイルパスが長すぎます。"},
    {5, "ファイルパスが無効です"},              {6, "ファイル一覧の作成に失敗しました。"},
    {7, "セーブファイルのオープンに失敗しました"}, {8, "セーブファイルの書き込みに失敗しました"},
    {11, "ロードファイルの読み込みに失敗しました"}, {17, "パラメータが上限を越えています"},
};

// Call sites that report through a box: (fc, ec) pairs each call may give.
const std::map<std::string, std::set<std::pair<int, int>>> kSites = {
    {"LocalAlloc", {{1, 0}, {2, 0}, {4, 0}, {5, 0}, {6, 0}, {8, 0}, {9, 0}, {10, 0}, {11, 0}}},
    {"CreateFileW", {{12, 7}}},
    {"ReadFile", {{13, 11}}},
    {"WriteFile", {{12, 8}}},
    {"GetFileSize", {}},
    {"FindFirstFileW", {{7, 6}}},
    {"FindNextFileW", {}},
    {"GetModuleFileNameW", {{5, 4}}},
    {"SetTimer", {{3, 2}}},
    {"KillTimer", {{4, 3}}},
    {"SHCreateMenuBar", {}},
    {"MenuBarButtonQuery", {}},
};

// Failures the program survives: the drill may then go another way, so its files may differ
// from the clean run's, but must still be whole.
const std::set<std::string> kSurvivable = {"ReadFile", "GetFileSize", "FindNextFileW", "CreateFileW",
                                           "WriteFile", "SHCreateMenuBar", "MenuBarButtonQuery"};

Outcome runOnce(const State& before, const std::string& script,
                const std::vector<std::string>& extra) {
  std::string folder = makeTempFolder("sweep");
  for (const auto& [name, text] : before.books)
    std::ofstream(folder + "/" + name, std::ios::binary) << toShiftJis(text);
  spill(folder + "/tavelko.ini", before.ini);
  spill(folder + "/tavelko.sav", before.sav);
  std::string countsPath = folder + ".counts";
  std::vector<std::string> args = {"--ticks", "1000", "--call-counts", countsPath};
  args.insert(args.end(), extra.begin(), extra.end());
  ProgramRun r = runProgram(folder, script, args, 120);
  Outcome o;
  o.status = r.status;
  o.err = r.err;
  for (const auto& f : r.frames) {
    if (f.has("fc=") && o.box.empty()) o.box = f.joined();
    // The boxes wrap long lines: keep the text without the breaks.
    for (char c : f.joined())
      if (c != '\n') o.shown += c;
    o.shown += '\n';
  }
  o.ini = slurp(folder + "/tavelko.ini");
  o.sav = slurp(folder + "/tavelko.sav");
  if (fs::is_directory(folder + "/reviews")) {
    ReviewLogCounts lines;
    std::vector<ReviewRecord> records;
    for (const auto& e : fs::directory_iterator(folder + "/reviews"))
      ScanReviewLog(slurp(e.path().string()), lines,
                    [&](const ReviewRecord& r) { records.push_back(r); });
    uint64_t duplicates = 0;
    OrderForReplay(records, duplicates);
    for (const ReviewRecord& r : records)
      o.answers += std::to_string(r.sequence) + " " + r.question + " " +
                   std::string(GradeName(r.grade)) + "\n";
    o.skippedLines = lines.skipped() + duplicates;
  }
  std::ifstream counts(countsPath);
  std::string name;
  unsigned n;
  while (counts >> name >> n) o.counts[name] = n;
  fs::remove_all(folder);
  fs::remove(countsPath);
  return o;
}

// The fc, ec and pa of a box text, or false when the text holds none.
bool codesOf(const std::string& box, int& fc, int& ec, int& pa) {
  std::smatch m;
  static const std::regex codes("fc=([0-9a-f]+)\\nec=([0-9a-f]+)\\npa=([0-9a-f]+)");
  std::string flat = box;
  if (!std::regex_search(flat, m, codes)) return false;
  fc = std::stoi(m[1], nullptr, 16);
  ec = std::stoi(m[2], nullptr, 16);
  pa = std::stoi(m[3], nullptr, 16);
  return true;
}

struct Point {
  std::string call;
  unsigned n;
  bool shortTransfer;
  bool pair;  // the next call of another kind fails too
};

struct Tally {
  unsigned points = 0, boxes = 0, survived = 0;
  std::set<std::string> codes;  // "fc/ec/pa" of the boxes shown
};

// Every call site of every call: a box of a pair may come from either of its failures.
std::set<std::pair<int, int>> anySite() {
  std::set<std::pair<int, int>> all;
  for (const auto& [call, sites] : kSites) all.insert(sites.begin(), sites.end());
  return all;
}

// Runs every failure point of one phase, alone and paired, and checks each outcome; returns the
// tally per call. The run without failure must show shownClean.
std::map<std::string, Tally> sweep(const State& before, const std::string& script,
                                   const std::string& shownClean) {
  const Outcome clean = runOnce(before, script, {});
  EXPECT_EQ(clean.status, 0) << clean.err;
  EXPECT_TRUE(clean.box.empty()) << clean.box;
  EXPECT_FALSE(clean.counts.empty()) << "no call counts written";
  EXPECT_NE(clean.shown.find(shownClean), std::string::npos) << "the drill went another way";

  std::vector<Point> points;
  for (const auto& [call, sites] : kSites) {
    auto it = clean.counts.find(call);
    const unsigned calls = it == clean.counts.end() ? 0 : it->second;
    for (unsigned n = 1; n <= calls; ++n) {
      for (bool pair : {false, true}) {
        points.push_back({call, n, false, pair});
        if (call == "ReadFile" || call == "WriteFile") points.push_back({call, n, true, pair});
      }
    }
  }
  static const std::set<std::pair<int, int>> kAnySite = anySite();

  std::map<std::string, Tally> tally;
  std::mutex mu;
  std::atomic<size_t> next{0};
  auto worker = [&] {
    for (size_t i; (i = next++) < points.size();) {
      const Point& p = points[i];
      std::string spec = p.call + ":" + std::to_string(p.n) + (p.shortTransfer ? ":short" : "") +
                         (p.pair ? ":pair" : "");
      Outcome o = runOnce(before, script, {"--fail", spec});
      std::lock_guard<std::mutex> lock(mu);
      Tally& t = tally[p.call];
      ++t.points;
      SCOPED_TRACE("--fail " + spec);
      EXPECT_EQ(o.status, 0) << o.err;
      // Only a failed append of the review log may say something; the answer waits for the next.
      static const std::regex kLogLine(
          "(tavelko: cannot (open|append to) the review log reviews/[0-9a-zA-Z_-]+\\.tsv; [0-9]+ "
          "answer\\(s\\) wait for the next try\n)*");
      EXPECT_TRUE(std::regex_match(o.err, kLogLine)) << o.err;
      EXPECT_LE(o.skippedLines, 1u) << o.answers;
      // A drill that went the same way logged the same answers, none lost, none twice.
      if (o.shown == clean.shown) {
        EXPECT_EQ(o.answers, clean.answers);
      }
      int fc = 0, ec = 0, pa = 0;
      if (!o.box.empty()) {
        ++t.boxes;
        ASSERT_TRUE(codesOf(o.box, fc, ec, pa)) << o.box;
        t.codes.insert(std::to_string(fc) + "/" + std::to_string(ec) + "/" + std::to_string(pa));
        EXPECT_TRUE((p.pair ? kAnySite : kSites.at(p.call)).count({fc, ec}))
            << "fc=" << fc << " ec=" << ec;
        auto msg = kMessages.find(ec);
        ASSERT_NE(msg, kMessages.end()) << ec;
        // The box wraps long lines: compare without the breaks.
        std::string flat;
        for (char c : o.box)
          if (c != '\n') flat += c;
        EXPECT_NE(flat.find(msg->second), std::string::npos) << o.box;
      } else {
        ++t.survived;
      }
      EXPECT_TRUE(o.ini == before.ini || o.ini == clean.ini) << "tavelko.ini changed";
      const bool savKnown = o.sav == before.sav || o.sav == clean.sav;
      if (!savKnown) {
        // A survived failure may take the drill another way; the file must still be whole.
        EXPECT_TRUE((p.pair || kSurvivable.count(p.call)) && o.box.empty())
            << "tavelko.sav changed";
        EXPECT_EQ(o.sav.size(), 60u);
      }
    }
  };
  unsigned threads = std::max(2u, std::thread::hardware_concurrency());
  std::vector<std::thread> pool;
  for (unsigned i = 0; i < threads; ++i) pool.emplace_back(worker);
  for (auto& t : pool) t.join();
  for (const auto& [call, t] : tally) {
    std::string codes;
    for (const auto& c : t.codes) codes += " " + c;
    std::printf("%-20s points %4u  boxes %4u  survived %4u  codes%s\n", call.c_str(), t.points,
                t.boxes, t.survived, codes.c_str());
  }
  return tally;
}

// A state of the folder after a clean run of script from before.
State after(const State& before, const std::string& script) {
  const Outcome clean = runOnce(before, script, {});
  EXPECT_EQ(clean.status, 0) << clean.err;
  EXPECT_EQ(clean.sav.size(), 60u);
  State next = before;
  next.ini = clean.ini;
  next.sav = clean.sav;
  return next;
}

TEST(FaultSweep, FirstStartEveryFailurePoint) {
  auto tally = sweep(State{}, kFirstRun, "PAGE 3/4 MISS:1");
  EXPECT_GT(tally["LocalAlloc"].boxes, 0u);
  EXPECT_GT(tally["WriteFile"].points, 0u);
}

TEST(FaultSweep, SecondStartEveryFailurePoint) {
  auto tally = sweep(after(State{}, kFirstRun), kSecondRun, "おつかれさまでした");
  EXPECT_GT(tally["ReadFile"].boxes, 0u);  // the progress file's reads
}

// The n-th 32-bit field of a progress file.
int32_t fieldOf(const std::string& sav, size_t n) {
  int32_t v = 0;
  if (sav.size() >= 4 * (n + 1)) std::memcpy(&v, sav.data() + 4 * n, 4);
  return v;
}

TEST(FaultSweep, RandomOrderEveryFailurePoint) {
  EXPECT_EQ(fieldOf(after(State{}, kRandomRun).sav, 14), 1);  // the order saved is random
  sweep(State{}, kRandomRun, "PAGE 3/4 MISS:1");
}

TEST(FaultSweep, TwoBooksEveryFailurePoint) {
  State two;
  two.books.push_back({"more.txt", kMoreBook});
  const std::string sav = after(two, kTwoBooksRun).sav;
  EXPECT_EQ(fieldOf(sav, 1) + fieldOf(sav, 2), 2);  // both books selected
  sweep(two, kTwoBooksRun, "PAGE 3/6 MISS:1");
}

TEST(FaultSweep, ScrolledAnswerEveryFailurePoint) {
  State longAnswer;
  std::string explanation;
  for (int i = 0; i < 60; ++i) explanation += "長い説明の行です。";
  longAnswer.books = {{"words.txt", "apple,りんご," + explanation + "\nbook,本,読むもの\n"}};
  sweep(longAnswer, kScrollRun, "PAGE 2/2 MISS:1");
}

TEST(FaultSweep, RestartEveryFailurePoint) {
  sweep(State{}, kRestartRun, "PAGE 2/4 MISS:0");
}

TEST(FaultSweep, ResumeWithFewerWordsEveryFailurePoint) {
  State fewer = after(State{}, kFirstRun);
  fewer.books = {{"words.txt", kTwoWordBook}};
  sweep(fewer, kFewerWordsRun, "セーブ時よりも合計単語件数が減っています。");
}

TEST(FaultSweep, AboutBoxDuringALoadEveryFailurePoint) {
  sweep(State{}, kAboutDuringLoadRun, "Tavelko Version 1.0.1");
}

}  // namespace
