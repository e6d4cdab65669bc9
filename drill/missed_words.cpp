// The drill's missed words: recorded from the loaded lines, read and written through the
// platform's files beside tavelko.sav (see missed_words.h).
#include "drill/missed_words.h"

#include "books/book_encoding.h"
#include "state/context.h"
#include "drill/drill.h"
#include "drill/side_file_io.h"

#include <cstring>
#include <string>

MissedList missedWords;

namespace {

constexpr DWORD kLargestFile = DWORD(kLargestMissedFile);

bool BelongsToSave(std::string_view bytes, uint64_t save) {
  MissedList list;
  uint64_t stamp = 0;
  return DecodeMissedFile(bytes, list, stamp) && stamp == save;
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

void LoadMissedWords(uint64_t save) {
  missedWords.clear();
  std::string bytes;
  if (!ReadSideFileOf(kMissedFile, kLargestFile, save, BelongsToSave, bytes)) return;
  MissedList list;
  uint64_t stamp = 0;
  if (DecodeMissedFile(bytes, list, stamp)) missedWords = std::move(list);
}

void StageMissedWords(uint64_t save) {
  const std::string bytes = EncodeMissedFile(missedWords, save);
  if (bytes.size() > kLargestFile) return;
  StageSideFile(kMissedFile, bytes);
}

void ReleaseMissedWords() { missedWords.clear(); }
