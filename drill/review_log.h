// The review log's line format: one answer a line, and the order in which answers are replayed.
//
// The log is the folder reviews/ of the program folder, one file per computer
// (reviews/<device>.tsv), only ever appended to. A line is UTF-8, nine fields separated by tabs,
// ending in a line feed:
//
//   1  2026-12-25T09:30:00.123Z  <device>  <sequence>  <book>  <question>  <answer>  <grade>  <crc>
//
// the format's version (1), the answer's time in UTC to the millisecond, the device id, the
// device's sequence number (from 1, never reused), the book's file name, the question, the
// answer, the grade (again, hard, good, easy) and the CRC-32 (zlib's crc32) of the line's bytes
// before its last tab, as 8 lowercase hexadecimal digits. A tab, line feed, carriage return or
// backslash inside a field is written \t, \n, \r, \\.
//
// Readers skip, and count, what is not such a line: a line without its line feed (torn by a
// kill), one whose CRC does not match, one of a newer version, or one malformed otherwise. Nothing
// here is ever an error. No files: UTF-8 is checked by the platform's one decoder
// (MultiByteToWideChar), the rest is pure code.
#pragma once

#include "schedule/scheduler.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The scheduler's grades. The drill writes Again (missed) and Good (known); an imported history
// may hold all four.
using ReviewGrade = schedule::Grade;

// One answer.
struct ReviewRecord {
  int64_t timeMs = 0;      // milliseconds since 1970-01-01T00:00:00Z
  std::string device;      // a device id (IsDeviceId)
  uint64_t sequence = 0;   // 1, 2, ... per device
  std::string book;        // the book's file name
  std::string question;    // the word: question and answer as text, UTF-8
  std::string answer;
  ReviewGrade grade = ReviewGrade::Good;
  bool operator==(const ReviewRecord&) const = default;
};

inline constexpr int kReviewLogVersion = 1;

// What reading one line gave.
enum class ReviewLineStatus : uint8_t {
  Ok,
  Torn,          // no line feed at its end
  BadCrc,        // well formed, but the CRC does not match its bytes
  NewerVersion,  // a version above kReviewLogVersion: left for a newer program
  Malformed,     // anything else: field count, time, sequence, grade, escapes, UTF-8
};

// The counts of a read: lines taken and lines skipped, by reason; duplicates are answers seen
// twice (by device and sequence, as a conflict copy repeats them).
struct ReviewLogCounts {
  uint64_t taken = 0;
  uint64_t torn = 0;
  uint64_t badCrc = 0;
  uint64_t newer = 0;
  uint64_t malformed = 0;
  uint64_t duplicates = 0;
  uint64_t skipped() const { return torn + badCrc + newer + malformed; }
};

// The line for record, its line feed included. The record's text fields must be UTF-8 and its
// device an id (the writer's own, or "anki-import"); nothing is checked here.
std::string FormatReviewLine(const ReviewRecord& record);

// One answer's fields as read, without a copy: each text field views the line, or one of
// scratch when the field held escapes. Valid while the line's bytes and the fields live.
struct ReviewLineFields {
  int64_t timeMs = 0;
  std::string_view device;
  uint64_t sequence = 0;
  std::string_view book, question, answer;
  ReviewGrade grade = ReviewGrade::Good;
  std::string scratch[3];  // the book, question and answer unescaped, when they had escapes
};

// Reads one line, its line feed included when it has one. On Ok fields are set; otherwise they
// hold no meaning.
ReviewLineStatus ReadReviewLine(std::string_view line, ReviewLineFields& fields);

// Copies fields into record, whose strings keep their capacity from call to call.
inline void AssignReviewRecord(const ReviewLineFields& fields, ReviewRecord& record) {
  record.timeMs = fields.timeMs;
  record.device.assign(fields.device);
  record.sequence = fields.sequence;
  record.book.assign(fields.book);
  record.question.assign(fields.question);
  record.answer.assign(fields.answer);
  record.grade = fields.grade;
}

// ReadReviewLine into a record of its own. record's strings keep their capacity from call to
// call, so a reader that reuses one record allocates little.
ReviewLineStatus ParseReviewLine(std::string_view line, ReviewRecord& record);

// Adds a line's status to counts; true when the line is taken (Ok).
inline bool CountReviewLine(ReviewLineStatus status, ReviewLogCounts& counts) {
  switch (status) {
    case ReviewLineStatus::Ok: ++counts.taken; return true;
    case ReviewLineStatus::Torn: ++counts.torn; break;
    case ReviewLineStatus::BadCrc: ++counts.badCrc; break;
    case ReviewLineStatus::NewerVersion: ++counts.newer; break;
    case ReviewLineStatus::Malformed: ++counts.malformed; break;
  }
  return false;
}

// Reads every line of a file's bytes, adds to counts, and calls take(fields) for each good one,
// in file order. A last line without its line feed counts as torn.
template <typename Take>
void ScanReviewLogFields(std::string_view bytes, ReviewLogCounts& counts, Take&& take) {
  ReviewLineFields fields;
  size_t start = 0;
  while (start < bytes.size()) {
    const size_t end = bytes.find('\n', start);
    const size_t next = end == std::string_view::npos ? bytes.size() : end + 1;
    if (CountReviewLine(ReadReviewLine(bytes.substr(start, next - start), fields), counts))
      take(fields);
    start = next;
  }
}

// ScanReviewLogFields with a record of each good line.
template <typename Take>
void ScanReviewLog(std::string_view bytes, ReviewLogCounts& counts, Take&& take) {
  ReviewRecord record;
  ScanReviewLogFields(bytes, counts, [&](const ReviewLineFields& f) {
    AssignReviewRecord(f, record);
    take(record);
  });
}

// The replay order: each (device, sequence) once (the first read is kept), then by time, ties
// by device and sequence, so every reader replays one history the same way whatever the order
// of its files. Adds the dropped copies to duplicates.
void OrderForReplay(std::vector<ReviewRecord>& records, uint64_t& duplicates);

// Whether name is a file of the log in reviews/: "*.tsv", and the conflict copies that
// file-sync programs leave ("*.sync-conflict-*", "* (conflicted copy *)"). Hidden names
// (".*", such as a writer's temporary) are not.
bool IsReviewLogFileName(std::string_view name);

// Whether id can be a device id, and so a file name: 1 to 64 of A-Z a-z 0-9 '-' '_', not
// starting with '-'.
bool IsDeviceId(std::string_view id);

// The grade's name in the log, and back (false for any other text).
std::string_view GradeName(ReviewGrade grade);
bool ParseGradeName(std::string_view name, ReviewGrade& grade);

// The log's time text, "YYYY-MM-DDTHH:MM:SS.mmmZ", for timeMs (years 0000 to 9999), and back:
// exactly that form, a real date and time; false otherwise.
std::string FormatLogTime(int64_t timeMs);
bool ParseLogTime(std::string_view text, int64_t& timeMs);

// A field as the log writes it (\t, \n, \r, \\ for a tab, line feed, carriage return,
// backslash): also for other tab-separated output of the log's text.
std::string EscapeLogField(std::string_view field);

// Whether bytes are strict UTF-8 (no overlong form, no surrogate, nothing above U+10FFFF), as
// MultiByteToWideChar(CP_UTF8) decodes them.
bool IsUtf8Text(std::string_view bytes);

// CRC-32 as zlib's crc32 computes it, of bytes.
uint32_t ReviewCrc32(std::string_view bytes);
