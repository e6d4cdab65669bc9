// One review-log line of the device "dev1", written as the drill writes it, for tests that make
// a log by hand.
#pragma once

#include "drill/review_log.h"

#include <cstdint>
#include <string>

inline std::string ReviewLogLine(const char* time, uint64_t sequence, const char* book,
                                 const char* question, const char* answer, schedule::Grade grade) {
  ReviewRecord r;
  ParseLogTime(time, r.timeMs);
  r.device = "dev1";
  r.sequence = sequence;
  r.book = book;
  r.question = question;
  r.answer = answer;
  r.grade = grade;
  return FormatReviewLine(r);
}
