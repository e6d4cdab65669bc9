// A whole drill run once per failure point: for every platform call that the application
// checks, the n-th call fails (or moves fewer bytes) for n = 1, 2, ... as long as the drill still
// makes that call. Every run must end by itself with status 0, show only a specified message with
// the codes of its call site, and leave the limits and progress files either as they were before
// the run or as a run without failure leaves them.
#include "tests/support/program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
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

// First start: open the book list, select, load, a miss and a known word, close.
const char* kFirstRun =
    "wait\nF2\nDOWN\nRETURN\nRETURN\nF1\nF1\nwait\nF1\nRIGHT\nF1\nLEFT\nclose\nwait\n";
// Second start: resume, one more miss, the last word known, close on the finished screen.
const char* kSecondRun = "wait\nF1\nwait\nF1\nRIGHT\nF1\nLEFT\nclose\nwait\n";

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
  std::string ini, sav;
  std::map<std::string, unsigned> counts;
};

struct State {
  std::string ini = "<absent>", sav = "<absent>";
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
  char tmpl[] = "/tmp/tavelko-sweep-XXXXXX";
  std::string folder = mkdtemp(tmpl);
  std::ofstream(folder + "/words.txt", std::ios::binary) << toShiftJis(kBook);
  spill(folder + "/tavelko.ini", before.ini);
  spill(folder + "/tavelko.sav", before.sav);
  std::string countsPath = folder + ".counts";
  std::vector<std::string> args = {"--ticks", "1000", "--call-counts", countsPath};
  args.insert(args.end(), extra.begin(), extra.end());
  ProgramRun r = runProgram(folder, script, args, 120);
  Outcome o;
  o.status = r.status;
  o.err = r.err;
  for (const auto& f : r.frames)
    if (f.has("fc=") && o.box.empty()) o.box = f.joined();
  o.ini = slurp(folder + "/tavelko.ini");
  o.sav = slurp(folder + "/tavelko.sav");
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
};

struct Tally {
  unsigned points = 0, boxes = 0, survived = 0;
  std::set<std::string> codes;  // "fc/ec/pa" of the boxes shown
};

// Runs every failure point of one phase and checks each outcome; returns the tally per call.
std::map<std::string, Tally> sweep(const State& before, const std::string& script) {
  const Outcome clean = runOnce(before, script, {});
  EXPECT_EQ(clean.status, 0) << clean.err;
  EXPECT_TRUE(clean.box.empty()) << clean.box;
  EXPECT_FALSE(clean.counts.empty()) << "no call counts written";

  std::vector<Point> points;
  for (const auto& [call, sites] : kSites) {
    auto it = clean.counts.find(call);
    const unsigned calls = it == clean.counts.end() ? 0 : it->second;
    for (unsigned n = 1; n <= calls; ++n) {
      points.push_back({call, n, false});
      if (call == "ReadFile" || call == "WriteFile") points.push_back({call, n, true});
    }
  }

  std::map<std::string, Tally> tally;
  std::mutex mu;
  std::atomic<size_t> next{0};
  auto worker = [&] {
    for (size_t i; (i = next++) < points.size();) {
      const Point& p = points[i];
      std::string spec = p.call + ":" + std::to_string(p.n) + (p.shortTransfer ? ":short" : "");
      Outcome o = runOnce(before, script, {"--fail", spec});
      std::lock_guard<std::mutex> lock(mu);
      Tally& t = tally[p.call];
      ++t.points;
      SCOPED_TRACE("--fail " + spec);
      EXPECT_EQ(o.status, 0) << o.err;
      int fc = 0, ec = 0, pa = 0;
      if (!o.box.empty()) {
        ++t.boxes;
        ASSERT_TRUE(codesOf(o.box, fc, ec, pa)) << o.box;
        t.codes.insert(std::to_string(fc) + "/" + std::to_string(ec) + "/" + std::to_string(pa));
        EXPECT_TRUE(kSites.at(p.call).count({fc, ec})) << "fc=" << fc << " ec=" << ec;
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
        EXPECT_TRUE(kSurvivable.count(p.call) && o.box.empty()) << "tavelko.sav changed";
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

TEST(FaultSweep, FirstStartEveryFailurePoint) {
  auto tally = sweep(State{}, kFirstRun);
  EXPECT_GT(tally["LocalAlloc"].boxes, 0u);
  EXPECT_GT(tally["WriteFile"].points, 0u);
}

TEST(FaultSweep, SecondStartEveryFailurePoint) {
  State first;
  Outcome clean = runOnce(first, kFirstRun, {});
  ASSERT_EQ(clean.status, 0);
  ASSERT_EQ(clean.sav.size(), 60u);
  first.ini = clean.ini;
  first.sav = clean.sav;
  auto tally = sweep(first, kSecondRun);
  EXPECT_GT(tally["ReadFile"].boxes, 0u);  // the progress file's reads
}

}  // namespace
