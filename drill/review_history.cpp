// The review log replayed per word (review_history.h).
#include "drill/review_history.h"

#include <algorithm>
#include <tuple>

void WordKey(std::string_view question, std::string_view answer, std::string& key) {
  // The question's length first: no text of either side can make two words one key.
  key = std::to_string(question.size());
  key += ':';
  key += question;
  key += answer;
}

const WordHistory* ReviewHistory::find(std::string_view question, std::string_view answer) const {
  thread_local std::string key;
  WordKey(question, answer, key);
  const auto it = index.find(key);
  return it == index.end() ? nullptr : &words[it->second];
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

void ReviewReplay::add(std::string_view bytes) {
  ScanReviewLog(bytes, history_.counts, [&](const ReviewRecord& r) {
    const uint32_t device = intern(devices_, deviceIndex_, r.device);
    if (device >= lastSequence_.size()) lastSequence_.resize(device + 1, 0);
    if (r.sequence <= lastSequence_[device]) needDedupe_ = true;
    lastSequence_[device] = std::max(lastSequence_[device], r.sequence);
    const uint32_t book = intern(history_.books, bookIndex_, r.book);
    WordKey(r.question, r.answer, key_);
    auto it = history_.index.find(key_);
    if (it == history_.index.end()) {
      it = history_.index.emplace(key_, uint32_t(history_.words.size())).first;
      WordHistory w;
      w.question = r.question;
      w.answer = r.answer;
      history_.words.push_back(std::move(w));
    }
    answers_.push_back({r.timeMs, r.sequence, device, it->second, book, r.grade});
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
