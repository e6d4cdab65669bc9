// Any bytes as word books, loaded through LoadTick until the load ends: the text and index must
// stay inside their buffers and describe the books' lines, whatever the bytes.
//
// Input: byte 0 bits 0-1 the books (1..3), bits 2-4 the selection (slot i selected when bit
// 2 + i is set), bit 5 a saved drill of 3 pages; byte 1 mcount (1..32) and, by its top three
// bits, qlen and alen for the blocks built afterwards; bytes 2-3 the lengths of the first two
// books (the last takes the rest).
#include "state/context.h"
#include "state/tables.h"
#include "books/book_list.h"
#include "books/loader.h"
#include "books/word_record.h"
#include "drill/drill.h"
#include "platform/host/settings.h"
#include "platform/testing/testing.h"
#include "tests/support/app_state.h"
#include "tests/support/temp_folder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int32_t kSlots = 4;
constexpr int32_t kNameLen = 16;
constexpr uint32_t kSentinel = 0xA5A5A5A5;

const std::string& Folder() {
  static const std::string folder = makeTempFolderRemovedAtExit("loader-fuzz");
  return folder;
}

void WriteBook(int i, const uint8_t* data, size_t size) {
  FILE* f = fopen((Folder() + "/b" + std::to_string(i) + ".txt").c_str(), "wb");
  if (!f) abort();
  if (size && fwrite(data, 1, size, f) != size) abort();
  fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  ResetAppState(Folder());

  const int books = 1 + data[0] % 3;
  const int32_t mcount = 1 + data[1] % 32;
  appContext.bcount = kSlots;
  appContext.bnlen = kNameLen;
  appContext.mcount = mcount;
  appContext.progress = &drillProgress;
  if (!MakeAppTables() || !MakeDrillProgress(drillProgress, kSlots)) abort();
  appContext.lineOffsets[mcount] = kSentinel;
  for (int32_t i = 0; i < kSlots; ++i) drillProgress.bookSelected[i] = (data[0] >> (2 + i)) & 1;
  if (data[0] & 0x20) drillProgress.total = 3;

  size_t lengths[3] = {data[2], data[3], 0};
  const uint8_t* rest = data + 4;
  size_t left = size - 4;
  for (int i = 0; i < 3; ++i) remove((Folder() + "/b" + std::to_string(i) + ".txt").c_str());
  for (int i = 0; i < books; ++i) {
    const size_t n = (i == books - 1 || lengths[i] > left) ? left : lengths[i];
    WriteBook(i, rest, n);
    rest += n;
    left -= n;
  }
  if (ListBooks(&appContext.bookFound) != 1) abort();

  loadTimerId = SetTimer(nullptr, 0, kLoadTimerPeriod, LoadTick);
  if (!loadTimerId) abort();
  appContext.loading = 1;
  appContext.screen = SCREEN_LOADING;
  for (int ticks = 0; appContext.loading == 1 && loadAborted == 0; ++ticks) {
    if (ticks > 100000) abort();
    LoadTick(nullptr, WM_TIMER, loadTimerId, 0);
  }

  // What the load left: the index within its table, every line inside the text and ended by a
  // line feed, the text terminated inside its buffer.
  if (appContext.lineOffsets[mcount] != kSentinel) abort();
  if (appContext.wordCount > uint32_t(mcount)) abort();
  const uint8_t* text = appContext.wordData;
  if (text) {
    if (text[appContext.wordDataLen] != 0) abort();
    const size_t len = strlen(reinterpret_cast<const char*>(text));
    uint32_t expected = 0;
    for (uint32_t i = 0; i < appContext.wordCount; ++i) {
      if (appContext.lineOffsets[i] != expected) abort();
      const void* lf = memchr(text + expected, '\n', len - expected);
      if (!lf) abort();
      expected = uint32_t(static_cast<const uint8_t*>(lf) - text) + 1;
    }
  }
  if (appContext.screen == SCREEN_QUESTION && drillProgress.total != appContext.wordCount) abort();

  // The pages' blocks of every loaded line, in buffers of exactly their capacity.
  if (text) {
    appContext.qlen = appContext.alen = 8 + (data[1] >> 5) * 8;
    for (uint32_t i = 0; i <= appContext.wordCount; ++i) {
      for (int answer = 0; answer < 2; ++answer) {
        const uint32_t capacity = uint32_t(answer ? appContext.alen : appContext.qlen) + 1;
        WCHAR* block = new WCHAR[capacity];
        const int32_t r = answer ? GetAnswerText(i, block, capacity) : GetQuestionText(i, block, capacity);
        if (r != 1 || wcsnlen(block, capacity) >= capacity) abort();
        delete[] block;
      }
    }
  }

  if (loadJob) abort();
  ReleaseWordData();
  ReleaseAppTables();
  ReleaseDrillProgress(drillProgress);
  return 0;
}
