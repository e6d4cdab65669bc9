// The replay per word against the scheduler's own replay of each word's answers: many more
// answers than the reader reads ahead, words past the first growth of their table, two devices,
// a log given in parts, words of escapes and UTF-8, and a log large enough to be replayed by
// several threads.
#include "drill/review_history.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

constexpr int64_t kStart = 1798191000123;  // 2026-12-25T09:30:00.123Z
constexpr int64_t kHour = 3'600'000;

void ExpectEachWordAsTheSchedulerReplaysIt(uint32_t count) {
  SCOPED_TRACE(count);
  const schedule::Settings settings{};
  std::vector<std::string> parts(3);
  std::map<std::pair<std::string, std::string>, std::vector<schedule::Answer>> byWord;
  std::map<std::pair<std::string, std::string>, std::vector<std::string>> books;
  uint32_t seed = 7;
  uint64_t sequence[2] = {0, 0};
  for (uint32_t i = 0; i < count; ++i) {
    seed = seed * 1103515245u + 12345u;
    const uint32_t w = (seed >> 8) % (count / 3);
    ReviewRecord r;
    r.timeMs = kStart + int64_t(i) * 7 * kHour;
    r.device = i % 3 == 0 ? "desk" : "laptop";
    r.sequence = ++sequence[i % 3 == 0 ? 0 : 1];
    r.book = w % 5 == 0 ? "second.txt" : (i % 2 ? "一.txt" : "first.txt");
    r.question = w % 7 == 0 ? "q\t" + std::to_string(w) + "\\" : "単語" + std::to_string(w);
    r.answer = "a" + std::to_string(w) + (w % 11 == 0 ? "\n" : "");
    r.grade = ReviewGrade((seed >> 4) % 4 + 1);
    parts[i % 3 == 0 ? 0 : 1 + i % 2] += FormatReviewLine(r);
    byWord[{r.question, r.answer}].push_back({r.timeMs, r.grade});
    std::vector<std::string>& named = books[{r.question, r.answer}];
    if (std::find(named.begin(), named.end(), r.book) == named.end()) named.push_back(r.book);
  }
  ReviewReplay replay;
  for (const std::string& part : parts) replay.add(part);
  ReviewHistory history;
  replay.finish(kStart + int64_t(count) * 7 * kHour, settings, history);

  EXPECT_EQ(history.counts.taken, count);
  EXPECT_EQ(history.counts.duplicates, 0u);
  ASSERT_EQ(history.words.size(), byWord.size());
  for (const auto& [word, answers] : byWord) {
    const WordHistory* w = history.find(word.first, word.second);
    ASSERT_NE(w, nullptr) << word.first;
    const schedule::CardState expected = schedule::Replay(answers, settings);
    EXPECT_EQ(w->state.stability, expected.stability) << word.first;
    EXPECT_EQ(w->state.difficulty, expected.difficulty) << word.first;
    EXPECT_EQ(w->state.dueMs, expected.dueMs) << word.first;
    EXPECT_EQ(w->answers, answers.size()) << word.first;
    uint32_t misses = 0;
    for (const schedule::Answer& a : answers) misses += a.grade == ReviewGrade::Again;
    EXPECT_EQ(w->misses, misses) << word.first;
    std::vector<std::string> named;
    for (uint32_t b : w->books) named.push_back(history.books[b]);
    EXPECT_EQ(named, books.at(word)) << word.first;
  }
  // A word is its question and answer apart: no other split of the same bytes finds it.
  EXPECT_EQ(history.find("単語1", "2a12"), nullptr);
  EXPECT_EQ(history.find("単語12", "a1"), nullptr);
  EXPECT_NE(history.find("単語12", "a12"), nullptr);
}

TEST(ReviewHistoryTest, EachWordEndsAsTheSchedulerReplaysItsAnswers) {
  for (uint32_t count : {3000u, 100000u}) ExpectEachWordAsTheSchedulerReplaysIt(count);
}

}  // namespace
