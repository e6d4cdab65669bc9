// Any byte sequence as tavelko.sav, read with any slot count, then keys driven through the
// drill with the values read.
//
// Input: byte 0 the slot count (0..15), byte 1 the books listed (0..bcount + 2, so that a list
// longer than the table is tried too), byte 2 the words loaded (0..7), byte 3 how many of the
// next bytes are events (0..15); the rest is the file. Each event byte: low 3 bits the event,
// the next 3 bits a screen for the "show screen" event.
#include "state/context.h"
#include "state/state_files.h"
#include "drill/drill.h"
#include "platform/host/settings.h"
#include "platform/testing/testing.h"
#include "tests/support/app_state.h"
#include "tests/support/temp_folder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int32_t kSentinel = 0x5A5A5A5A;  // the spare flag entry, which nothing may write
constexpr int32_t kScreens[] = {0, SCREEN_TITLE, SCREEN_LOADING, SCREEN_BOOKS,
                                SCREEN_QUESTION, SCREEN_ANSWER, SCREEN_FINISHED, 3};

// The program folder, made once and removed at exit.
const std::string& Folder() {
  static const std::string folder = makeTempFolderRemovedAtExit("progress-fuzz");
  return folder;
}

void WriteSave(const uint8_t* data, size_t size) {
  const std::string path = Folder() + "/tavelko.sav";
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) abort();
  if (size && fwrite(data, 1, size, f) != size) abort();
  fclose(f);
}

void Fresh(int32_t bcount) {
  ResetAppState(Folder());
  appContext.bcount = bcount;
  appContext.screen = SCREEN_TITLE;
  appContext.screenRequested = SCREEN_TITLE;
  appContext.progress = &drillProgress;
  if (!MakeDrillProgress(drillProgress, bcount)) abort();
  drillProgress.bookSelected[bcount] = kSentinel;
}

void Drive(const uint8_t* events, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const uint8_t e = events[i];
    switch (e & 7) {
      case 0: InputHandler.HandleKey(nullptr, VK_UP); break;
      case 1: InputHandler.HandleKey(nullptr, VK_DOWN); break;
      case 2: InputHandler.HandleKey(nullptr, VK_LEFT); break;
      case 3: InputHandler.HandleKey(nullptr, VK_RIGHT); break;
      case 4: InputHandler.HandleKey(nullptr, VK_RETURN); break;
      case 5: InputHandler.EnterAction(nullptr); break;
      case 6: appContext.screenPainted = appContext.screen; break;
      default:
        appContext.screen = kScreens[(e >> 3) & 7];
        appContext.screenPainted = appContext.screen;
        break;
    }
    if (drillProgress.bookSelected[appContext.bcount] != kSentinel) abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const int32_t bcount = data[0] % 16;
  const int32_t found = data[1] % (bcount + 3);
  const uint32_t words = data[2] % 8;
  size_t nEvents = data[3] % 16;
  data += 4;
  size -= 4;
  if (nEvents > size) nEvents = size;
  const uint8_t* events = data;
  data += nEvents;
  size -= nEvents;

  Fresh(bcount);
  WriteSave(data, size);
  const int32_t loaded = StateFiles.LoadProgress();
  // Read exactly when the file holds every field its count states; a failure is reported.
  int32_t stored = -1;
  if (size >= 4) std::memcpy(&stored, data, 4);
  const bool whole = stored >= 0 && size >= 4 * (uint64_t(stored) + 6);
  if ((loaded == 0) != whole) abort();
  if (loaded != 0 && plat::testing::shownBoxes().empty()) abort();
  if (drillProgress.bookSelected[bcount] != kSentinel) abort();

  appContext.bookFound = found;
  appContext.wordCount = words;
  Drive(events, nEvents);

  // A record that was read is written back and read again as the same fields.
  if (loaded == 0) {
    errorShown = 0;
    const DrillProgress before = drillProgress;
    const std::vector<int32_t> flags(before.bookSelected, before.bookSelected + bcount);
    if (StateFiles.SaveProgress() != 0) abort();
    std::fill(before.bookSelected, before.bookSelected + bcount, 0);
    drillProgress = DrillProgress{before.bookSelected};
    if (StateFiles.LoadProgress() != 0) abort();
    if (std::memcmp(&before, &drillProgress, sizeof before) != 0) abort();
    if (!std::equal(flags.begin(), flags.end(), drillProgress.bookSelected)) abort();
  }

  ReleaseDrillProgress(drillProgress);
  plat::testing::reset();
  return 0;
}
