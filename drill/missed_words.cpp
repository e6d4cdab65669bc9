// The drill's missed words: recorded from the loaded lines, read and written through the
// platform's files beside tavelko.sav (see missed_words.h).
#include "drill/missed_words.h"

#include "books/book_encoding.h"
#include "state/context.h"
#include "state/state_files.h"
#include "drill/drill.h"
#include "drill/side_file_io.h"

#include <cstring>
#include <string>

MissedList missedWords;

namespace {

constexpr WCHAR kMissedFile[] = L"\\tavelko.missed";

constexpr DWORD kLargestFile = DWORD(kLargestMissedFile);

// The stamp of the record that SaveProgress has just written.
uint64_t SavedStamp() {
  uint64_t stamp = 0;
  ProgressStamp(ProgressFileImage(), stamp);
  return stamp;
}

// The stamp of tavelko.sav as it stands in the folder, read as it was written (also when the
// limits have changed since); false when it cannot be read or holds no whole record.
bool StampOfProgressFile(uint64_t& stamp) {
  std::string bytes;
  return ReadSideFile(kProgressFile, kLargestFile, bytes) && ProgressStamp(bytes, stamp);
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
  missedWords.add(p.wordIndex, text, CodePageAt(appContext.lineOffsets[p.wordIndex]));
}

void StartMissedWords() { missedWords.clear(); }

void LoadMissedWords() {
  missedWords.clear();
  std::string bytes;
  if (!ReadSideFile(kMissedFile, kLargestFile, bytes)) return;
  MissedList list;
  uint64_t stamp = 0, progress = 0;
  if (DecodeMissedFile(bytes, list, stamp) && StampOfProgressFile(progress) && stamp == progress)
    missedWords = std::move(list);
}

void SaveMissedWords() {
  const std::string bytes = EncodeMissedFile(missedWords, SavedStamp());
  if (bytes.size() > kLargestFile) return;
  WriteSideFile(kMissedFile, bytes);
}

void ReleaseMissedWords() { missedWords.clear(); }
