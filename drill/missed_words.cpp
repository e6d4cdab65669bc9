// The drill's missed words: recorded from the loaded lines, read and written through the
// platform's files beside tavelko.sav (see missed_words.h).
#include "drill/missed_words.h"

#include "app/context.h"
#include "app/paths.h"
#include "books/state_files.h"
#include "drill/drill.h"

#include <algorithm>
#include <cstring>
#include <string>

MissedList missedWords;

namespace {

constexpr WCHAR kMissedFile[] = L"\\tavelko.missed";

constexpr DWORD kLargestFile = DWORD(kLargestMissedFile);
constexpr DWORD kChunk = 64u << 10;

uint64_t CurrentStamp() {
  uint64_t stamp = 0;
  ProgressStamp(ProgressFileImage(), stamp);
  return stamp;
}

// The whole file; false when it cannot be opened or read in full.
bool ReadWhole(HANDLE file, std::string& bytes) {
  const DWORD size = GetFileSize(file, nullptr);
  if (size == INVALID_FILE_SIZE || size > kLargestFile) return false;
  bytes.resize(size);
  DWORD at = 0;
  while (at < size) {
    DWORD n = 0;
    const DWORD ask = std::min(kChunk, size - at);
    if (!ReadFile(file, bytes.data() + at, ask, &n, nullptr) || n == 0 || n > ask) return false;
    at += n;
  }
  return true;
}

}  // namespace

void RecordMissedWord() {
  const DrillProgress& p = *appContext.progress;
  if (!appContext.wordData || !appContext.lineOffsets || p.wordIndex >= appContext.wordCount)
    return;
  // Every indexed line ends with a line feed inside wordData, which ends with a zero byte.
  const char* line =
      reinterpret_cast<const char*>(appContext.wordData) + appContext.lineOffsets[p.wordIndex];
  const char* lf = std::strchr(line, '\n');
  if (!lf) return;
  std::string_view text(line, size_t(lf - line));
  if (text.empty() || text == "\r") return;
  missedWords.add(p.wordIndex, text);
}

void StartMissedWords() { missedWords.clear(); }

void LoadMissedWords() {
  missedWords.clear();
  if (!BuildPath(kMissedFile)) return;
  HANDLE file = CreateFileW(appContext.pathBuf, GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  std::string bytes;
  const bool read = ReadWhole(file, bytes);
  CloseHandle(file);
  if (!read) return;
  MissedList list;
  uint64_t stamp = 0;
  if (DecodeMissedFile(bytes, list, stamp) && stamp == CurrentStamp()) missedWords = std::move(list);
}

void SaveMissedWords() {
  const std::string bytes = EncodeMissedFile(missedWords, CurrentStamp());
  if (bytes.size() > kLargestFile || !BuildPath(kMissedFile)) return;
  HANDLE file = CreateFileW(appContext.pathBuf, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  // A failed or short write leaves the old file in place when the handle closes.
  WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
  CloseHandle(file);
}

void ReleaseMissedWords() { missedWords.clear(); }
