// The review log's writer: the drill's answers through the platform's files, opened for
// appending (see review_writer.h).
#include "drill/review_writer.h"

#include "books/book_encoding.h"
#include "drill/review_files.h"
#include "drill/review_log.h"
#include "drill/word_text.h"
#include "state/context.h"
#include "state/paths.h"
#include "state/progress.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <deque>
#include <string>
#include <vector>

namespace {

struct ReviewWriter {
  HANDLE file = INVALID_HANDLE_VALUE;  // reviews/<device>.tsv, open for appending
  std::string device;                  // this computer's id; empty until the first answer
  std::wstring name;                   // L"\\reviews\\<device>.tsv", for BuildPath
  uint64_t lastSequence = 0;           // the highest sequence this device wrote
  bool sequenceKnown = false;          // lastSequence was read from the log
  bool torn = false;                   // the file may end without a line feed
  uint32_t unsynced = 0;               // answers written since the last fdatasync
  std::deque<ReviewRecord> waiting;    // answers not yet written, oldest first, no sequence yet
};

ReviewWriter writer;

constexpr DWORD kTail = 64u << 10;  // bytes read back from the end of the file for its sequence

void Say(const std::string& what) {
  std::wstring wide(what.begin(), what.end());  // ASCII: names of this device's file
  OutputDebugStringW((L"tavelko: " + wide + L"\n").c_str());
}

bool OpenRead(const std::wstring& suffix, HANDLE& file) {
  if (!BuildPath(suffix.c_str())) return false;
  file = CreateFileW(appContext.pathBuf, GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
  return file != INVALID_HANDLE_VALUE;
}

// Reads up to n bytes from the file's position into out.
bool ReadSome(HANDLE file, DWORD n, std::string& out) {
  out.resize(n);
  DWORD at = 0;
  while (at < n) {
    DWORD got = 0;
    if (!ReadFile(file, out.data() + at, n - at, &got, nullptr)) return false;
    if (got == 0) break;
    at += got;
  }
  out.resize(at);
  return true;
}

// The highest sequence of this device in bytes (whole lines only), into best.
void HighestSequence(std::string_view bytes, uint64_t& best) {
  ReviewLogCounts counts;
  ScanReviewLog(bytes, counts, [&](const ReviewRecord& r) {
    if (r.device == writer.device) best = std::max(best, r.sequence);
  });
}

// Reads the open file from its position to its end (review_files.h); true when it ends without
// a line feed.
bool ScanToEnd(HANDLE file, uint64_t size, uint64_t& best, uint64_t& read) {
  return ReadLogParts(file, size, [&](std::string_view part) { HighestSequence(part, best); },
                      read);
}

// Whether the file at suffix is in its folder (listed by its exact name).
bool Listed(const std::wstring& suffix) {
  if (!BuildPath(suffix.c_str())) return false;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(appContext.pathBuf, &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  return true;
}

// Reads the device's own file from its end (the whole of it when its tail holds no line of this
// device), noting whether it ends in a line feed. False when it is there but cannot be read.
bool ReadOwnFile(uint64_t& best) {
  HANDLE file;
  if (!OpenRead(writer.name, file)) return !Listed(writer.name);
  DWORD high = 0;
  const DWORD low = GetFileSize(file, &high);
  if (low == INVALID_FILE_SIZE) {
    CloseHandle(file);
    return false;
  }
  const uint64_t size = (uint64_t(high) << 32) | low;
  if (size > kTail) {
    LONG moveHigh = -1;  // with the low part: -kTail as 64 bits
    std::string bytes;
    if (SetFilePointer(file, -LONG(kTail), &moveHigh, FILE_END) != INVALID_SET_FILE_POINTER &&
        ReadSome(file, kTail, bytes) && bytes.size() == kTail) {
      const size_t first = bytes.find('\n');  // the line the tail's start cuts is not read
      uint64_t inTail = 0;
      if (first != std::string::npos)
        HighestSequence(std::string_view(bytes).substr(first + 1), inTail);
      if (inTail > 0) {
        best = std::max(best, inTail);
        writer.torn = bytes.back() != '\n';
        CloseHandle(file);
        return true;
      }
    }
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
  }
  uint64_t read = 0;
  writer.torn = ScanToEnd(file, size, best, read);
  CloseHandle(file);
  return read == size;
}

// Conflict copies of this device's file ("<device>.sync-conflict-...", "<device> (conflicted
// copy ...)") may hold sequences its own file lost.
void ReadConflictCopies(uint64_t& best) {
  const std::wstring device(writer.device.begin(), writer.device.end());
  if (!BuildPath((L"\\reviews\\" + device + L"*").c_str())) return;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(appContext.pathBuf, &found);
  if (search == INVALID_HANDLE_VALUE) return;
  std::vector<std::wstring> names;
  do {
    const std::wstring n = L"\\reviews\\" + std::wstring(found.cFileName);
    if (n != writer.name && !(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(n);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  for (const std::wstring& n : names) {
    std::string utf8;
    const size_t slash = n.rfind(L'\\');
    HANDLE file;
    if (!WideToUtf8Text(n.c_str() + slash + 1, n.size() - slash - 1, utf8) ||
        !IsReviewLogFileName(utf8) || !OpenRead(n, file))
      continue;
    uint64_t read = 0;
    ScanToEnd(file, UINT64_MAX, best, read);  // its size unknown: parts of the most
    CloseHandle(file);
  }
}

// Opens the log for appending, learning the device and its last sequence first. False (said
// once per failure) when it cannot be opened now.
// This computer's id and its file's name, asked once; false when there is none.
bool KnowDevice() {
  if (!writer.device.empty()) return true;
  WCHAR id[80];
  DWORD size = 80;
  if (!GetComputerNameW(id, &size)) return false;
  writer.device.assign(id, id + size);
  writer.name = L"\\reviews\\" + std::wstring(id, size) + L".tsv";
  return true;
}

// The highest sequence this device wrote, read once; false while its file cannot be read (an
// answer never takes a sequence that may be in use).
bool KnowSequence() {
  if (writer.sequenceKnown) return true;
  uint64_t best = 0;
  if (!ReadOwnFile(best)) return false;
  ReadConflictCopies(best);
  writer.lastSequence = best;
  writer.sequenceKnown = true;
  return true;
}

bool OpenLog() {
  if (writer.file != INVALID_HANDLE_VALUE) return true;
  if (BuildPath(L"\\reviews")) CreateDirectoryW(appContext.pathBuf, nullptr);
  if (!KnowSequence() || !BuildPath(writer.name.c_str())) return false;
  writer.file = CreateFileW(appContext.pathBuf, FILE_APPEND_DATA, 0, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  return writer.file != INVALID_HANDLE_VALUE;
}

// Writes what waits, oldest first, each with the next sequence; stops at the first failure (that
// answer keeps its place, and its sequence is taken again: a part of its line in the file is torn
// and never read).
bool WriteWaiting() {
  while (!writer.waiting.empty()) {
    ReviewRecord& r = writer.waiting.front();
    r.sequence = writer.lastSequence + 1;
    std::string bytes = FormatReviewLine(r);
    if (writer.torn) bytes.insert(bytes.begin(), '\n');
    DWORD written = 0;
    const bool ok = WriteFile(writer.file, bytes.data(), DWORD(bytes.size()), &written, nullptr) &&
                    written == bytes.size();
    if (!ok) {
      if (written > 0) writer.torn = true;  // part of a line is there: the next starts anew
      return false;
    }
    writer.torn = false;
    writer.lastSequence = r.sequence;
    writer.waiting.pop_front();
    ++writer.unsynced;
  }
  return true;
}

void Flush() {
  if (writer.file != INVALID_HANDLE_VALUE && writer.unsynced > 0 &&
      FlushFileBuffers(writer.file))
    writer.unsynced = 0;
}

// Tries to write what waits; one line when it cannot.
void Write() {
  const bool opened = OpenLog();
  if (opened && WriteWaiting()) {
    if (writer.unsynced >= kSyncEvery) Flush();
    return;
  }
  Say(std::string(opened ? "cannot append to" : "cannot open") + " the review log reviews/" +
      writer.device + ".tsv; " + std::to_string(writer.waiting.size()) +
      " answer(s) wait for the next try");
}

}  // namespace

void AppendReview(bool known) {
  const DrillProgress& p = *appContext.progress;
  if (!appContext.wordData || !appContext.lineOffsets || p.wordIndex >= appContext.wordCount)
    return;
  // Every indexed line ends with a line feed inside wordData, which ends with a zero byte.
  const uint32_t offset = appContext.lineOffsets[p.wordIndex];
  const char* line = reinterpret_cast<const char*>(appContext.wordData) + offset;
  const char* lf = std::strchr(line, '\n');
  if (!lf) lf = line + std::strlen(line);
  ReviewRecord r;
  if (!WordOfLine(std::string_view(line, size_t(lf - line)), CodePageAt(offset), r.question,
                  r.answer))
    return;
  const WCHAR* book = BookNameAt(offset);
  if (!WideToUtf8Text(book, std::wcslen(book), r.book)) r.book.clear();
  r.timeMs = SystemTimeMs();
  r.grade = known ? ReviewGrade::Good : ReviewGrade::Again;

  if (!KnowDevice()) {
    Say("no device id: this answer is not in the review log");
    return;
  }
  r.device = writer.device;
  if (writer.waiting.size() >= kMostWaiting) {
    writer.waiting.pop_front();
    Say("the review log could not be written for " + std::to_string(kMostWaiting) +
        " answers; the oldest waiting one is dropped");
  }
  writer.waiting.push_back(std::move(r));
  Write();
}

void CloseReviewLog() {
  if (!writer.waiting.empty()) Write();
  Flush();
  if (writer.file != INVALID_HANDLE_VALUE) CloseHandle(writer.file);
  writer.file = INVALID_HANDLE_VALUE;
}

void ReleaseReviewLog() {
  if (writer.file != INVALID_HANDLE_VALUE) CloseHandle(writer.file);
  writer = ReviewWriter{};
}
