// The review log replayed: every word's answers, from the lines of every file of reviews/, each
// answer once (by device and sequence), in time order, through the scheduler.
//
// Feed the files' bytes to a ReviewReplay (in any order, whole lines; a file may come in parts
// cut at line feeds), then finish it for a time: answers after that time (another computer's
// clock ahead of this one's) are left out and counted, never dropped from the log. Pure code:
// the files are read by review_files.h.
#pragma once

#include "drill/review_log.h"
#include "schedule/scheduler.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct WordHistory {
  std::string question;        // UTF-8 text
  std::string answer;
  std::vector<uint32_t> books; // ReviewHistory::books indices, in the order first answered
  uint32_t answers = 0;
  uint32_t misses = 0;         // Again answers
  schedule::CardState state;   // after every answer up to the time replayed for
};

// One answer as replayed: its word is an index of ReviewHistory::words.
struct ReplayedAnswer {
  int64_t timeMs;
  uint32_t word;
  schedule::Grade grade;
};

struct ReviewHistory {
  std::vector<std::string> books;   // the books answers named
  std::vector<WordHistory> words;   // every word answered, in the order first read
  ReviewLogCounts counts;           // lines taken and skipped, duplicates
  uint64_t later = 0;               // answers after the time replayed for, left out
  std::vector<ReplayedAnswer> replayed;  // every answer replayed, in order; only when kept

  // The word of question and answer (whose WordHash is hash); null when it was never answered.
  const WordHistory* find(std::string_view question, std::string_view answer) const;
  const WordHistory* find(std::string_view question, std::string_view answer, uint64_t hash) const;
  // Adds a word never seen (find gave null); returns its index in words.
  uint32_t add(std::string_view question, std::string_view answer);
  // The index in words of question and answer, whose WordHash is hash; added when never seen.
  uint32_t indexOf(std::string_view question, std::string_view answer, uint64_t hash);
  // Starts fetching the slot where a lookup of a word of that hash begins; once it is there,
  // the key of the word in it.
  void prefetch(uint64_t hash) const {
    if (!slots.empty()) __builtin_prefetch(&slots[size_t(hash) & (slots.size() - 1)]);
  }
  void prefetchKey(uint64_t hash) const {
    if (slots.empty()) return;
    const Slot& s = slots[size_t(hash) & (slots.size() - 1)];
    if (s.word != 0) __builtin_prefetch(keys.data() + s.key);
  }

  // Open addressing over words: each slot's word is 0 (empty) or a words index + 1, its tag
  // the word's hash's high half (so that a probe past another word rarely reads that word), its
  // key where keys holds the word's text; a power of two, at most half full.
  struct Slot {
    uint32_t word;
    uint32_t tag;
    uint64_t key;
  };
  std::vector<Slot> slots;
  // Every word's question's and answer's lengths (4 bytes each) and bytes, one after another:
  // a lookup reads a few bytes here rather than a whole WordHistory.
  std::string keys;
};

// The hash of a word (its question and answer, kept apart).
uint64_t WordHash(std::string_view question, std::string_view answer);

class ReviewReplay {
 public:
  // Makes room for the answers of about bytes of log (an answer's line is rarely under 64 bytes).
  void expect(uint64_t bytes);
  // Reads whole lines of one file of the log; a last line without its line feed counts as torn.
  void add(std::string_view bytes);
  // Keeps every replayed answer in ReviewHistory::replayed (for figures over time).
  void keepAnswers() { keep_ = true; }
  // Replays every answer up to nowMs into history (which it replaces); the replay is empty after.
  void finish(int64_t nowMs, const schedule::Settings& settings, ReviewHistory& history);

 private:
  struct Answer {
    int64_t timeMs;
    uint64_t sequence;
    uint32_t device;
    uint32_t word;
    uint32_t book;
    schedule::Grade grade;
  };
  // What the replay changes of a word, together and small, so that answers in time order over
  // many words touch little memory; copied into the words at the end.
  struct Hot {
    schedule::CardState state;
    uint32_t answers;
    uint32_t misses;
    uint32_t lastBook;  // the book of the word's last answer (most repeat it)
  };
  uint32_t intern(std::vector<std::string>& names, std::unordered_map<std::string, uint32_t>& map,
                  std::string_view name);

  ReviewHistory history_;
  std::vector<Answer> answers_;
  std::vector<std::string> devices_;
  std::unordered_map<std::string, uint32_t> deviceIndex_;
  std::unordered_map<std::string, uint32_t> bookIndex_;
  std::vector<uint64_t> lastSequence_;  // per device, as read: out of order means copies
  bool needDedupe_ = false;
  bool keep_ = false;
};
