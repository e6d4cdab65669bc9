// Any byte sequence as a file of the review log. Every line taken must be exactly the line the
// writer makes of what was read (so nothing damaged is taken for an answer), every line is
// counted once, and the replay order keeps one answer per device and sequence, in time order.
// The replay's own reader (review_history.h) takes and counts the same lines.
#include "drill/review_history.h"
#include "drill/review_log.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  ReviewLogCounts counts;
  std::vector<ReviewRecord> records;
  size_t at = 0;
  ScanReviewLog(bytes, counts, [&](const ReviewRecord& r) {
    const std::string line = FormatReviewLine(r);
    if (bytes.substr(at).find(line) == std::string_view::npos) abort();
    at = bytes.find(line, at) + line.size();
    records.push_back(r);
  });
  const uint64_t lines = uint64_t(std::count(bytes.begin(), bytes.end(), '\n')) +
                         (bytes.empty() || bytes.back() == '\n' ? 0 : 1);
  if (counts.taken + counts.skipped() != lines || counts.taken != records.size()) abort();

  uint64_t duplicates = 0;
  OrderForReplay(records, duplicates);
  for (size_t i = 1; i < records.size(); ++i) {
    if (records[i - 1].timeMs > records[i].timeMs) abort();
  }
  for (size_t i = 0; i < records.size(); ++i) {
    for (size_t j = i + 1; j < records.size(); ++j) {
      if (records[i].device == records[j].device && records[i].sequence == records[j].sequence)
        abort();
    }
  }
  if (records.size() + duplicates != counts.taken) abort();

  ReviewReplay replay;
  replay.add(bytes);
  ReviewHistory history;
  replay.finish(INT64_MAX, schedule::Settings{}, history);
  const ReviewLogCounts& c = history.counts;
  if (c.taken != counts.taken || c.skipped() != counts.skipped() ||
      c.duplicates != duplicates)
    abort();
  for (const ReviewRecord& r : records)
    if (!history.find(r.question, r.answer)) abort();
  return 0;
}
