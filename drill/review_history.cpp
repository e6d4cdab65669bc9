// The review log replayed per word (review_history.h).
//
// Sections: the words' hash and table, the names of books and devices, the threads that share a
// large log, the lines read, the replay.
#include "drill/review_history.h"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <thread>
#include <tuple>

namespace {

uint64_t Load(const char* p, size_t n) {  // n <= 8
  uint64_t v = 0;
  std::memcpy(&v, p, n);
  return v;
}

// Eight bytes a step: a word is hashed once per answer read, and most words are short.
uint64_t Absorb(uint64_t h, std::string_view bytes) {
  size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    h = (h ^ Load(bytes.data() + i, 8)) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 32;
  }
  h = (h ^ Load(bytes.data() + i, bytes.size() - i)) * 0x9E3779B97F4A7C15ull;
  return h ^ (h >> 32);
}

uint32_t Length(const char* p) {
  uint32_t n;
  std::memcpy(&n, p, 4);
  return n;
}

// Whether the key at keys[at] is question and answer.
bool KeyIs(const std::string& keys, uint64_t at, std::string_view question,
           std::string_view answer) {
  const char* p = keys.data() + at;
  return Length(p) == question.size() && Length(p + 4) == answer.size() &&
         std::memcmp(p + 8, question.data(), question.size()) == 0 &&
         std::memcmp(p + 8 + question.size(), answer.data(), answer.size()) == 0;
}

}  // namespace

uint64_t WordHash(std::string_view question, std::string_view answer) {
  // The question's length between the two, so that no text makes two words one.
  uint64_t h = Absorb(0x243F6A8885A308D3ull, question);
  h = (h ^ question.size()) * 0xff51afd7ed558ccdull;
  h = Absorb(h, answer) ^ answer.size();
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ull;
  return h ^ (h >> 33);
}

const WordHistory* ReviewHistory::find(std::string_view question, std::string_view answer) const {
  return find(question, answer, WordHash(question, answer));
}

const WordHistory* ReviewHistory::find(std::string_view question, std::string_view answer,
                                       uint64_t hash) const {
  if (slots.empty()) return nullptr;
  const uint32_t tag = uint32_t(hash >> 32);
  const size_t mask = slots.size() - 1;
  for (size_t i = size_t(hash) & mask;; i = (i + 1) & mask) {
    const Slot& s = slots[i];
    if (s.word == 0) return nullptr;
    if (s.tag == tag && KeyIs(keys, s.key, question, answer)) return &words[s.word - 1];
  }
}

uint32_t ReviewHistory::add(std::string_view question, std::string_view answer) {
  const auto place = [this](uint64_t hash, uint32_t word, uint64_t key) {
    const size_t mask = slots.size() - 1;
    size_t i = size_t(hash) & mask;
    while (slots[i].word != 0) i = (i + 1) & mask;
    slots[i] = {word, uint32_t(hash >> 32), key};
  };
  if ((words.size() + 1) * 2 > slots.size()) {
    // Grow and place every word again; their keys are in the words' order.
    slots.assign(std::max<size_t>(1024, slots.size() * 2), Slot{0, 0, 0});
    uint64_t at = 0;
    for (uint32_t k = 0; k < words.size(); ++k) {
      place(WordHash(words[k].question, words[k].answer), k + 1, at);
      at += 8 + uint64_t(Length(keys.data() + at)) + Length(keys.data() + at + 4);
    }
  }
  const uint64_t key = keys.size();
  const uint32_t lengths[2] = {uint32_t(question.size()), uint32_t(answer.size())};
  keys.append(reinterpret_cast<const char*>(lengths), sizeof lengths);
  keys.append(question);
  keys.append(answer);
  WordHistory w;
  w.question.assign(question);
  w.answer.assign(answer);
  words.push_back(std::move(w));
  place(WordHash(question, answer), uint32_t(words.size()), key);
  return uint32_t(words.size() - 1);
}

uint32_t ReviewHistory::indexOf(std::string_view question, std::string_view answer,
                               uint64_t hash) {
  const WordHistory* known = find(question, answer, hash);
  return known ? uint32_t(known - words.data()) : add(question, answer);
}

uint32_t ReviewReplay::intern(std::vector<std::string>& names,
                              std::unordered_map<std::string, uint32_t>& map,
                              std::string_view name) {
  // A log names few books and devices: while they are few, a look at each costs less than a
  // hash.
  constexpr size_t kFew = 16;
  if (names.size() <= kFew) {
    for (size_t i = names.size(); i-- > 0;)
      if (names[i] == name) return uint32_t(i);
    if (names.size() < kFew) {
      map.try_emplace(std::string(name), uint32_t(names.size()));
      names.emplace_back(name);
      return uint32_t(names.size() - 1);
    }
  }
  const auto [it, added] = map.try_emplace(std::string(name), uint32_t(names.size()));
  if (added) names.emplace_back(name);
  return it->second;
}

void ReviewReplay::expect(uint64_t bytes) {
  answers_.reserve(answers_.size() + size_t(std::min<uint64_t>(bytes / 64, uint64_t(1) << 28)));
}

namespace {

constexpr unsigned kReplayThreads = 8;  // at most, for a large log
constexpr size_t kBytesForThreads = size_t(1) << 18;  // less is read by one thread
constexpr size_t kAnswersForThreads = size_t(1) << 16;  // fewer are replayed by one thread

// How many threads to share n of work that wants many from threshold on.
unsigned ThreadsFor(size_t n, size_t threshold) {
  return n < threshold ? 1 : std::clamp(std::thread::hardware_concurrency(), 1u, kReplayThreads);
}

// Runs job(0) to job(parts - 1), each but the first in a thread of its own when one is to be
// had, the rest in this one.
template <typename Job>
void RunParts(unsigned parts, const Job& job) {
  std::vector<std::thread> threads;
  unsigned part = 1;
  try {
    for (; part < parts; ++part) threads.emplace_back(job, part);
  } catch (const std::system_error&) {
    // No thread to be had: this one does what is left.
  }
  job(0);
  for (; part < parts; ++part) job(part);
  for (std::thread& t : threads) t.join();
}

constexpr uint32_t kNoWord = UINT32_MAX;

// A good line as read by a thread: its fields view the bytes read; a line with escapes keeps
// only itself, and is read again when taken.
struct ReadLine {
  std::string_view line;  // empty: the fields below hold the answer
  std::string_view device, book, question, answer;
  int64_t timeMs;
  uint64_t sequence;
  uint64_t hash;
  schedule::Grade grade;
  uint32_t word = kNoWord;  // its index, when the words known before the read had it
};

bool Within(std::string_view part, std::string_view whole) {
  return part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size();
}

// Reads the lines of bytes into lines (the good ones) and counts.
void ReadLines(std::string_view bytes, std::vector<ReadLine>& lines, ReviewLogCounts& counts) {
  lines.reserve(bytes.size() / 64);
  ScanReviewLogFields(bytes, counts, [&](const ReviewLineFields& f) {
    if (!Within(f.book, bytes) || !Within(f.question, bytes) || !Within(f.answer, bytes)) {
      // Unescaped into the fields' own strings, which the next line reuses.
      // The device is never escaped, so it views the line.
      const size_t at = size_t(f.device.data() - bytes.data());
      const size_t feed = bytes.rfind('\n', at);
      const size_t start = feed == std::string_view::npos ? 0 : feed + 1;
      const size_t stop = bytes.find('\n', at);
      lines.push_back({bytes.substr(start, stop - start + 1), {}, {}, {}, {}, 0, 0, 0, f.grade});
      return;
    }
    lines.push_back({{}, f.device, f.book, f.question, f.answer, f.timeMs, f.sequence,
                     WordHash(f.question, f.answer), f.grade});
  });
}

}  // namespace

void ReviewReplay::add(std::string_view bytes) {
  // Each word's slot is fetched kAhead lines before it is looked up, then its key: the words of
  // a large log lie far apart in memory, and most of a lookup would otherwise be the wait.
  constexpr size_t kAhead = 64;
  // The lines are read and checked by a few threads, each a share of the bytes cut at line
  // feeds; this one then takes their answers in order.
  const unsigned parts = ThreadsFor(bytes.size(), kBytesForThreads);
  std::vector<std::string_view> pieces;
  size_t from = 0;
  for (unsigned k = 0; k < parts; ++k) {
    size_t to = k + 1 == parts ? bytes.size() : bytes.size() / parts * (k + 1);
    if (to < bytes.size()) {
      const size_t feed = bytes.find('\n', std::max<size_t>(to, from));
      to = feed == std::string_view::npos ? bytes.size() : feed + 1;
    }
    to = std::max<size_t>(to, from);
    pieces.push_back(bytes.substr(from, to - from));
    from = to;
  }
  std::vector<std::vector<ReadLine>> read(parts);
  std::vector<ReviewLogCounts> counts(parts);
  // The threads also look up the words known before this read (the table is only read while
  // they run); this one adds the words they did not find, in the order of the lines.
  const ReviewHistory& known = history_;
  RunParts(parts, [&](unsigned k) {
    ReadLines(pieces[k], read[k], counts[k]);
    std::vector<ReadLine>& lines = read[k];
    for (size_t i = 0; i < lines.size(); ++i) {
      if (i + kAhead < lines.size()) known.prefetch(lines[i + kAhead].hash);
      if (i + kAhead / 2 < lines.size()) known.prefetchKey(lines[i + kAhead / 2].hash);
      ReadLine& r = lines[i];
      if (!r.line.empty()) continue;
      const WordHistory* w = known.find(r.question, r.answer, r.hash);
      if (w) r.word = uint32_t(w - known.words.data());
    }
  });

  ReviewLineFields again;
  for (unsigned k = 0; k < parts; ++k) {
    ReviewLogCounts& c = history_.counts;
    c.taken += counts[k].taken;
    c.torn += counts[k].torn;
    c.badCrc += counts[k].badCrc;
    c.newer += counts[k].newer;
    c.malformed += counts[k].malformed;
    const std::vector<ReadLine>& lines = read[k];
    for (size_t i = 0; i < lines.size(); ++i) {
      if (i + kAhead < lines.size() && lines[i + kAhead].word == kNoWord)
        history_.prefetch(lines[i + kAhead].hash);
      ReadLine r = lines[i];
      if (!r.line.empty()) {
        ReadReviewLine(r.line, again);  // good when first read
        r = {{}, again.device, again.book, again.question, again.answer, again.timeMs,
             again.sequence, WordHash(again.question, again.answer), again.grade};
      }
      const uint32_t device = intern(devices_, deviceIndex_, r.device);
      if (device >= lastSequence_.size()) lastSequence_.resize(device + 1, 0);
      if (r.sequence <= lastSequence_[device]) needDedupe_ = true;
      lastSequence_[device] = std::max(lastSequence_[device], r.sequence);
      const uint32_t book = intern(history_.books, bookIndex_, r.book);
      const uint32_t word =
          r.word != kNoWord ? r.word : history_.indexOf(r.question, r.answer, r.hash);
      answers_.push_back({r.timeMs, r.sequence, device, word, book, r.grade});
    }
  }
}

void ReviewReplay::finish(int64_t nowMs, const schedule::Settings& settings,
                          ReviewHistory& history) {
  // Each (device, sequence) once: only when some file repeated or reordered a device's lines.
  if (needDedupe_) {
    std::stable_sort(answers_.begin(), answers_.end(), [](const Answer& a, const Answer& b) {
      return std::tie(a.device, a.sequence) < std::tie(b.device, b.sequence);
    });
    const auto end = std::unique(answers_.begin(), answers_.end(), [](const Answer& a, const Answer& b) {
      return a.device == b.device && a.sequence == b.sequence;
    });
    history_.counts.duplicates += uint64_t(answers_.end() - end);
    answers_.erase(end, answers_.end());
  }
  // Time order, ties by device name and sequence, as OrderForReplay orders records.
  const auto before = [&](const Answer& a, const Answer& b) {
    if (a.timeMs != b.timeMs) return a.timeMs < b.timeMs;
    if (a.device != b.device) return devices_[a.device] < devices_[b.device];
    return a.sequence < b.sequence;
  };
  if (!std::is_sorted(answers_.begin(), answers_.end(), before))
    std::sort(answers_.begin(), answers_.end(), before);

  if (keep_) history_.replayed.reserve(answers_.size());
  for (const Answer& a : answers_) {
    if (a.timeMs > nowMs) {
      ++history_.later;
    } else if (keep_) {
      history_.replayed.push_back({a.timeMs, a.word, a.grade});
    }
  }

  // Words are replayed apart from each other, so a large log's words are shared among a few
  // threads, in blocks of 64 words (so that no two threads write one cache line); each thread
  // takes its words' answers in time order.
  std::vector<Hot> hot(history_.words.size(), Hot{{}, 0, 0, UINT32_MAX});
  const unsigned parts = ThreadsFor(answers_.size(), kAnswersForThreads);
  const auto replayPart = [&](unsigned part) {
    constexpr size_t kAhead = 16;  // answers ahead whose word is fetched while this one is replayed
    const auto mine = [&](uint32_t word) { return (word >> 6) % parts == part; };
    for (size_t i = 0; i < answers_.size(); ++i) {
      if (i + kAhead < answers_.size() && mine(answers_[i + kAhead].word))
        __builtin_prefetch(&hot[answers_[i + kAhead].word], 1);
      const Answer& a = answers_[i];
      if (a.timeMs > nowMs || !mine(a.word)) continue;
      Hot& h = hot[a.word];
      h.state = schedule::Review(h.state, a.grade, a.timeMs, settings);
      ++h.answers;
      if (a.grade == schedule::Grade::Again) ++h.misses;
      if (a.book != h.lastBook) {
        std::vector<uint32_t>& books = history_.words[a.word].books;
        if (std::find(books.begin(), books.end(), a.book) == books.end()) books.push_back(a.book);
        h.lastBook = a.book;
      }
    }
  };
  RunParts(parts, replayPart);

  for (size_t k = 0; k < hot.size(); ++k) {
    WordHistory& w = history_.words[k];
    w.state = hot[k].state;
    w.answers = hot[k].answers;
    w.misses = hot[k].misses;
  }
  history = std::move(history_);
  *this = ReviewReplay{};
}
