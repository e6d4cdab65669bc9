// tavelko review and tavelko words through the real program: the day's book from a log that
// says which words are due, one history whatever files and conflict copies hold it, the books'
// encodings, the choices kept in tavelko.review and the refresh at the drill's start, and damaged
// or hostile input that is counted and passed over.
#include "drill/review_log.h"
#include "tests/support/drill_scripts.h"
#include "tests/support/program_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int64_t kDay = 86'400'000;
// 2026-12-25T09:00:00Z: the day every test makes its book for.
constexpr int64_t kNow = 1798189200000;
const char* const kNowText = "2026-12-25T09:00:00Z";

class ReviewCommand : public ProgramFixture {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    setenv("TZ", "UTC", 1);
    fs::create_directory(folder + "/reviews");
    // 30 words: w0..w29, answer a0..a29.
    std::string book;
    for (int i = 0; i < 30; ++i)
      book += "w" + std::to_string(i) + ",a" + std::to_string(i) + ",explanation\n";
    write("words.txt", book);
  }
  void TearDown() override {
    unsetenv("TZ");
    ProgramFixture::TearDown();
  }

  static ReviewRecord Answer(const std::string& device, uint64_t seq, int64_t timeMs, int word,
                             ReviewGrade grade = ReviewGrade::Good) {
    ReviewRecord r;
    r.timeMs = timeMs;
    r.device = device;
    r.sequence = seq;
    r.book = "words.txt";
    r.question = "w" + std::to_string(word);
    r.answer = "a" + std::to_string(word);
    r.grade = grade;
    return r;
  }
  void log(const std::string& file, const std::vector<ReviewRecord>& records,
           const std::string& extra = "") {
    std::string bytes;
    for (const ReviewRecord& r : records) bytes += FormatReviewLine(r);
    write("reviews/" + file, bytes + extra);
  }
  ProgramRun command(std::vector<std::string> args) {
    args.insert(args.begin() + 1, {"--dir", folder});
    return runCommand(args);
  }
  static std::string Line(int word) {
    return "w" + std::to_string(word) + ",a" + std::to_string(word) + ",explanation\n";
  }
};

TEST_F(ReviewCommand, FiveDueWordsThenTwentyNewInTheirBooksOrder) {
  // w3, w7, w11, w13, w20 known once, 4 to 8 days ago: due (a first good is 3 days), the oldest
  // the least recalled. w1 and w2 answered today: not due. The rest never answered.
  std::vector<ReviewRecord> answers;
  const int due[] = {11, 3, 20, 7, 13};  // answered 8, 7, 6, 5, 4 days ago
  uint64_t seq = 0;
  for (int i = 0; i < 5; ++i) answers.push_back(Answer("laptop", ++seq, kNow - (8 - i) * kDay, due[i]));
  answers.push_back(Answer("laptop", ++seq, kNow - 3600'000, 1));
  answers.push_back(Answer("laptop", ++seq, kNow - 3600'000, 2, ReviewGrade::Again));
  log("laptop.tsv", answers);

  const ProgramRun r = command({"review", "--now", kNowText});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "review.txt: 5 due, 20 new\n");
  EXPECT_EQ(r.err, "");
  std::string expected;
  for (int w : due) expected += Line(w);
  int fresh = 0;
  for (int w = 0; w < 30 && fresh < 20; ++w) {
    if (w == 1 || w == 2 || std::find(std::begin(due), std::end(due), w) != std::end(due)) continue;
    expected += Line(w);
    ++fresh;
  }
  EXPECT_EQ(read("review.txt"), expected);

  // --max and --new cut it, and are kept for the next time.
  const ProgramRun cut = command({"review", "--now", kNowText, "--max", "2", "--new", "0"});
  EXPECT_EQ(cut.out, "review.txt: 2 due, 0 new\nNote: 3 more words are due (--max 2)\n");
  EXPECT_EQ(read("review.txt"), Line(11) + Line(3));
  EXPECT_EQ(command({"review", "--now", kNowText}).out, "review.txt: 2 due, 0 new\nNote: 3 more words are due (--max 2)\n");
  EXPECT_NE(read("tavelko.review").find("max=2\nnew=0\n"), std::string::npos);
}

TEST_F(ReviewCommand, TwoDevicesAndAConflictCopyReplayAsOneLog) {
  // One learner's history: three words over two weeks, on two computers by turns.
  std::vector<ReviewRecord> laptop, desk;
  uint64_t l = 0, d = 0;
  for (int day = 0; day < 14; ++day) {
    for (int w = 0; w < 3; ++w) {
      const int64_t t = kNow - (14 - day) * kDay + w * 60'000;
      const ReviewGrade g = (day + w) % 4 == 0 ? ReviewGrade::Again : ReviewGrade::Good;
      if ((day + w) % 2) {
        laptop.push_back(Answer("laptop", ++l, t, w, g));
      } else {
        desk.push_back(Answer("desk", ++d, t, w, g));
      }
    }
  }
  std::vector<ReviewRecord> one = laptop;
  one.insert(one.end(), desk.begin(), desk.end());
  log("single.tsv", one);
  const ProgramRun single = command({"words", "--now", kNowText});
  ASSERT_EQ(single.status, 0) << single.err;

  fs::remove(folder + "/reviews/single.tsv");
  log("laptop.tsv", laptop);
  log("desk.tsv", std::vector<ReviewRecord>(desk.begin(), desk.begin() + 10));
  // The sync program kept the desk's whole file as a conflict copy; the two overlap.
  log("desk.sync-conflict-20261224-101010-ABCDEFG.tsv", desk);
  log("desk (conflicted copy 2026-12-24).tsv", std::vector<ReviewRecord>(desk.begin() + 5, desk.end()));
  const ProgramRun split = command({"words", "--now", kNowText});
  EXPECT_EQ(split.out, single.out);
  EXPECT_EQ(split.err, "");
  EXPECT_EQ(std::count(single.out.begin(), single.out.end(), '\n'), 4);  // the header, 3 words
  EXPECT_EQ(single.out.substr(0, single.out.find('\n')),
            "books\tquestion\tanswer\tanswers\tmisses\tlast\tstability\tdifficulty\t"
            "retrievability\tdue");
  EXPECT_NE(single.out.find("words.txt\tw0\ta0\t14\t"), std::string::npos) << single.out;
  EXPECT_EQ(command({"words", "--now", kNowText, "--book", "other.txt"}).out,
            single.out.substr(0, single.out.find('\n') + 1));
}

TEST_F(ReviewCommand, WordsOfBooksInTwoEncodingsMakeAUtf8Book) {
  write("words.txt", toShiftJis("犬,いぬ,動物\n"));
  write("more.txt", "\xEF\xBB\xBF" "猫,ねこ,動物\n");
  const ProgramRun r = command({"review", "--now", kNowText});
  EXPECT_EQ(r.out, "review.txt: 0 due, 2 new, UTF-8\n");
  EXPECT_EQ(read("review.txt"), "\xEF\xBB\xBF" "猫,ねこ,動物\n犬,いぬ,動物\n");
  // One encoding: the lines' own bytes.
  EXPECT_EQ(command({"review", "--now", kNowText, "--books", "words.txt"}).out,
            "review.txt: 0 due, 1 new\n");
  EXPECT_EQ(read("review.txt"), toShiftJis("犬,いぬ,動物\n"));
}

TEST_F(ReviewCommand, DamagedLinesAndAnswersFromTheFutureArePassedOver) {
  std::vector<ReviewRecord> answers = {Answer("laptop", 1, kNow - 5 * kDay, 4),
                                       Answer("laptop", 2, kNow + 2 * kDay, 5)};
  log("laptop.tsv", answers, "1\tdamaged\n\x01\x02garbage\n2\tnewer\tversion\n1\t2026-12-2");
  write("tavelko.review", "max=lots\nnew=3\nbook=../../etc/passwd\n\x80\x81\n");
  const ProgramRun r = command({"review", "--now", kNowText});
  EXPECT_EQ(r.status, 0) << r.err;
  // w4 due; w5 answered "later than now" is still new; garbage choices keep their defaults.
  EXPECT_EQ(r.out, "review.txt: 1 due, 3 new\n");
  EXPECT_EQ(read("review.txt"), Line(4) + Line(0) + Line(1) + Line(2));
  EXPECT_NE(r.err.find("line 1: max must be"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("line 3: book="), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("4 lines of reviews/ are torn or damaged"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("1 answers are later than now"), std::string::npos) << r.err;
  EXPECT_EQ(command({"review", "--now", "yesterday"}).status, 2);
  EXPECT_EQ(command({"review", "--max", "-1"}).status, 2);
  EXPECT_EQ(command({"review", "--books", "../x.txt"}).status, 2);
}

TEST_F(ReviewCommand, TheDrillsStartMakesTheNewDaysBookUnlessADrillIsUnderWay) {
  log("laptop.tsv", {Answer("laptop", 1, kNow - kDay, 0), Answer("laptop", 2, kNow - kDay, 1)});
  ASSERT_EQ(command({"review", "--now", kNowText, "--new", "1"}).out, "review.txt: 0 due, 1 new\n");
  EXPECT_EQ(read("review.txt"), Line(2));
  // Three days later w0 and w1 are due: the start makes the book again before the listing.
  setenv("TAVELKO_NOW", "2026-12-28T09:00:00Z", 1);
  // The list: review.txt, words.txt; review.txt selected and loaded, one word drilled.
  const ProgramRun first = run(std::string("wait\n") + kOpenBookList + "RETURN\nF1\nF1\nwait\n" +
                               kKnown + "close\n");
  EXPECT_TRUE(first.lastWith("PAGE 2/3")) << first.last().joined();
  EXPECT_EQ(read("review.txt"), Line(0) + Line(1) + Line(2));
  // A drill under way is never changed under it, a day later too.
  setenv("TAVELKO_NOW", "2026-12-29T09:00:00Z", 1);
  const std::string before = read("review.txt");
  const ProgramRun resumed = run(std::string("wait\nF1\nwait\n") + kKnown + kKnown + "close\n");
  EXPECT_TRUE(resumed.lastWith("PAGE 3/3")) << resumed.last().joined();
  EXPECT_EQ(read("review.txt"), before);
  unsetenv("TAVELKO_NOW");
}

// --select makes review.txt the only book selected, so that ENTER on the title drills it; with a
// drill under way it says so and leaves the selection.
TEST_F(ReviewCommand, SelectMakesTheReviewBookTheOnlySelection) {
  write("other.txt", "x,y,z\n");
  run(std::string("wait\n") + kOpenBookList + "DOWN\nRETURN\nclose\n");  // words.txt selected
  const ProgramRun r = command({"review", "--now", kNowText, "--new", "2", "--select"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "review.txt: 0 due, 2 new\nSelected alone: ENTER on the title loads it.\n");
  ProgramRun list = run(std::string("wait\n") + kOpenBookList);
  EXPECT_TRUE(list.last().has("◎ review.txt")) << list.last().joined();
  EXPECT_TRUE(list.last().has("○ words.txt")) << list.last().joined();
  EXPECT_TRUE(run("wait\nF1\nwait\n").last().has("PAGE 1/2 MISS:0"));

  run("wait\nF1\nwait\nF1\nLEFT\nclose\n");  // a drill of review.txt under way
  const std::string progress = read("tavelko.sav");
  const ProgramRun kept = command({"review", "--now", kNowText, "--select"});
  EXPECT_NE(kept.out.find("Not selected: a drill is under way"), std::string::npos) << kept.out;
  EXPECT_EQ(read("tavelko.sav"), progress);
}

}  // namespace
