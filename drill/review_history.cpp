// The review log replayed per word (review_history.h).
#include "drill/review_history.h"

#include <algorithm>
#include <tuple>

uint64_t WordHash(std::string_view question, std::string_view answer) {
  // FNV-1a 64, with the question's length between the two so that no text makes two words one.
  uint64_t h = 14695981039346656037ull;
  const auto mix = [&](std::string_view bytes) {
    for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  };
  mix(question);
  h = (h ^ question.size()) * 1099511628211ull;
  mix(answer);
  return h ^ (h >> 29);
}

const WordHistory* ReviewHistory::find(std::string_view question, std::string_view answer) const {
  if (slots.empty()) return nullptr;
  const uint64_t hash = WordHash(question, answer);
  const uint32_t tag = uint32_t(hash >> 32);
  const size_t mask = slots.size() - 1;
  for (size_t i = size_t(hash) & mask;; i = (i + 1) & mask) {
    if (slots[i].word == 0) return nullptr;
    if (slots[i].tag != tag) continue;
    const WordHistory& w = words[slots[i].word - 1];
    if (w.question == question && w.answer == answer) return &w;
  }
}

uint32_t ReviewHistory::add(std::string_view question, std::string_view answer) {
  const auto place = [this](uint64_t hash, uint32_t word) {
    const size_t mask = slots.size() - 1;
    size_t i = size_t(hash) & mask;
    while (slots[i].word != 0) i = (i + 1) & mask;
    slots[i] = {word, uint32_t(hash >> 32)};
  };
  if ((words.size() + 1) * 2 > slots.size()) {
    // Grow and place every word again.
    slots.assign(std::max<size_t>(1024, slots.size() * 2), Slot{0, 0});
    for (uint32_t k = 0; k < words.size(); ++k)
      place(WordHash(words[k].question, words[k].answer), k + 1);
  }
  WordHistory w;
  w.question.assign(question);
  w.answer.assign(answer);
  words.push_back(std::move(w));
  place(WordHash(question, answer), uint32_t(words.size()));
  return uint32_t(words.size() - 1);
}

uint32_t ReviewReplay::intern(std::vector<std::string>& names,
                              std::unordered_map<std::string, uint32_t>& map,
                              const std::string& name) {
  // Most lines repeat the name before them.
  if (!names.empty() && names.back() == name) return uint32_t(names.size() - 1);
  const auto [it, added] = map.try_emplace(name, uint32_t(names.size()));
  if (added) names.push_back(name);
  return it->second;
}

void ReviewReplay::expect(uint64_t bytes) {
  answers_.reserve(answers_.size() + size_t(std::min<uint64_t>(bytes / 64, uint64_t(1) << 28)));
}

void ReviewReplay::add(std::string_view bytes) {
  ScanReviewLog(bytes, history_.counts, [&](const ReviewRecord& r) {
    const uint32_t device = intern(devices_, deviceIndex_, r.device);
    if (device >= lastSequence_.size()) lastSequence_.resize(device + 1, 0);
    if (r.sequence <= lastSequence_[device]) needDedupe_ = true;
    lastSequence_[device] = std::max(lastSequence_[device], r.sequence);
    const uint32_t book = intern(history_.books, bookIndex_, r.book);
    const WordHistory* known = history_.find(r.question, r.answer);
    const uint32_t word = known ? uint32_t(known - history_.words.data())
                                : history_.add(r.question, r.answer);
    answers_.push_back({r.timeMs, r.sequence, device, word, book, r.grade});
  });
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
      continue;
    }
    if (keep_) history_.replayed.push_back({a.timeMs, a.word, a.grade});
    WordHistory& w = history_.words[a.word];
    w.state = schedule::Review(w.state, a.grade, a.timeMs, settings);
    ++w.answers;
    if (a.grade == schedule::Grade::Again) ++w.misses;
    if (std::find(w.books.begin(), w.books.end(), a.book) == w.books.end()) w.books.push_back(a.book);
  }
  history = std::move(history_);
  *this = ReviewReplay{};
}
