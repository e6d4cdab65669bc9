// The side files together: each one's load, save and release, and the answers they record.
#include "drill/side_files.h"

#include "drill/book_names_file.h"
#include "drill/missed_words.h"
#include "drill/review_writer.h"
#include "drill/side_file_io.h"
#include "state/context.h"
#include "state/state_files.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

struct SideFile {
  const WCHAR* suffix;
  DWORD limit;
  bool removeWithout;  // the file is removed when the close could not stage it
  const char* keeps;   // what is lost while its name holds no file
};

enum SideFileIndex { kMissed, kNames, kSideFileCount };

constexpr SideFile kSideFiles[kSideFileCount] = {
    {kMissedFile, DWORD(kLargestMissedFile), false, "the drill's missed words are not kept"},
    {kNamesFile, DWORD(kLargestNamesFile), true, "the selection does not follow its books"},
};

// The side files whose name holds no file this run (a folder, a FIFO, a link): neither read nor
// written, so that nothing is followed through or put in place of what stands there.
bool blocked[kSideFileCount];

// The stamp of tavelko.sav as it stands in the folder, read as it was written (also when the
// limits have changed since); false when it cannot be read or holds no whole record.
bool StampOfProgressFile(uint64_t& stamp) {
  std::string bytes;
  return ReadSideFile(kProgressFile, DWORD(kLargestMissedFile), bytes) &&
         ProgressStamp(bytes, stamp);
}

// The program folder for a message: exeDir with slashes.
std::string FolderForMessage() {
  std::string out(sizeof appContext.exeDir * 2, '\0');
  const int n = WideCharToMultiByte(CP_UTF8, 0, appContext.exeDir, -1, out.data(),
                                    int(out.size()), nullptr, nullptr);
  out.resize(n > 0 ? size_t(n - 1) : 0);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out.empty() ? "/" : out;
}

}  // namespace

void LoadSideFiles() {
  for (int i = 0; i < kSideFileCount; ++i) {
    const SideFile& f = kSideFiles[i];
    const char* what = SideFileIsNotAFile(f.suffix);
    blocked[i] = what != nullptr;
    if (what) {
      std::fprintf(stderr, "tavelko: %ls in %s is %s, not a file: %s until it is moved away\n",
                   f.suffix + 1, FolderForMessage().c_str(), what, f.keeps);
    }
  }
  uint64_t save = 0;
  if (!StampOfProgressFile(save)) return;
  if (!blocked[kMissed]) LoadMissedWords(save);  // before the listing, as the record was read
  if (!blocked[kNames]) LoadBookNames(save);     // the names the flags stand for, until listed
}

void SaveSideFiles() {
  CloseReviewLog();  // the answers first: they are the learner's history
  uint64_t save = 0;
  ProgressStamp(ProgressFileImage(), save);
  if (!blocked[kMissed]) StageMissedWords(save);
  if (!blocked[kNames]) StageBookNames(save);
}

void FinishSideFiles(bool progressSaved) {
  for (int i = 0; i < kSideFileCount; ++i) {
    const SideFile& f = kSideFiles[i];
    if (blocked[i]) continue;
    if (progressSaved) {
      CommitSideFile(f.suffix, f.limit, f.removeWithout);
    } else {
      DropStagedSideFile(f.suffix);
    }
  }
}

void ReleaseSideFiles() {
  ReleaseMissedWords();
  ReleaseReviewLog();
  for (bool& b : blocked) b = false;
}

void RecordAnswer(bool known) {
  AppendReview(known);
  if (!known) RecordMissedWord();
}
