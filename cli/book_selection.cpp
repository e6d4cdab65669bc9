// The selection of the progress file rewritten by a command: see book_selection.h. The record
// is the progress file's own (drill/progress_file.cpp): little-endian 32-bit fields, the slot
// count n, n selection flags, then total, page, word index, misses and the random order.
#include "cli/book_selection.h"

#include "cli/file_bytes.h"
#include "cli/folder_limits.h"
#include "drill/book_names_file.h"
#include "drill/missed_list.h"
#include "platform/files/replace.h"
#include "platform/host/instance.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace {

// The fields after the flags: total, page, word index, misses, random order.
constexpr size_t kTrailingFields = 5;
constexpr size_t kLargestSlotCount = 1000000;

uint32_t Field(std::string_view record, size_t index) {
  uint32_t v = 0;
  for (int b = 3; b >= 0; --b) v = v << 8 | uint8_t(record[index * 4 + size_t(b)]);
  return v;
}

void PutField(std::string& out, uint32_t v) {
  for (int b = 0; b < 4; ++b) out += char(uint8_t(v >> (8 * b)));
}

bool Write(const std::string& path, std::string_view bytes, std::string& why) {
  if (plat::replace::writeWhole(path, bytes)) return true;
  why = path + " cannot be written (" + std::strerror(errno) + ")";
  return false;
}

}  // namespace

SelectResult SelectOnlyBook(const std::string& folder, const std::string& book, std::string& why) {
  const Limits limits = ReadFolderLimits(folder);
  for (const std::string& line : ListingProblems(folder, book, limits))
    if (line.rfind(book + ": not listed", 0) == 0) {
      why = "the book list does not show it";
      return SelectResult::NotListed;
    }
  if (!plat::instance::lockFolder(folder)) {
    why = "the drill is open in " + folder + "; select the book there";
    return SelectResult::DrillOpen;
  }
  const std::string progressPath = folder + "/tavelko.sav";
  const std::string namesPath = folder + "/tavelko.names";
  const std::string missedPath = folder + "/tavelko.missed";
  std::string old, error;
  size_t slots = 0;
  uint32_t randomOrder = 0;
  if (ReadFileBytes(progressPath, old, error, 4 * (kLargestSlotCount + 1 + kTrailingFields))) {
    slots = old.size() >= 4 ? Field(old, 0) : 0;
    if (old.size() < 4 || slots > kLargestSlotCount || old.size() < 4 * (slots + 6)) {
      why = "tavelko.sav in " + folder + " is damaged";
      return SelectResult::Failed;
    }
    if (Field(old, 1 + slots) != 0) {
      why = "a drill is under way in " + folder + " (choose やりなおし to drill the book)";
      return SelectResult::DrillUnderWay;
    }
    randomOrder = Field(old, 1 + slots + 4);
  } else if (errno == ENOENT) {
    slots = size_t(limits.bcount);
  } else {
    why = "tavelko.sav in " + folder + " cannot be read (" + error + ")";
    return SelectResult::Failed;
  }
  if (slots == 0) {
    why = "the book list of " + folder + " has no slot";
    return SelectResult::Failed;
  }

  std::string progress;
  PutField(progress, uint32_t(slots));
  for (size_t i = 0; i < slots; ++i) PutField(progress, i == 0 ? 1 : 0);
  for (uint32_t v : {0u, 0u, 0u, 0u, randomOrder}) PutField(progress, v);
  uint64_t newStamp = 0;
  ProgressStamp(progress, newStamp);
  std::string names = book + "\n";
  names.append(slots - 1, '\n');
  names = StampBookNames(names, newStamp);  // it belongs to the new progress file

  // The missed words stay tied to the progress file they were saved with.
  std::string missedBytes, oldNames;
  MissedList missed;
  uint64_t listStamp = 0, oldStamp = 0;
  const bool keepMissed =
      ReadFileBytes(missedPath, missedBytes, error, kLargestMissedFile) &&
      DecodeMissedFile(missedBytes, missed, listStamp) && ProgressStamp(old, oldStamp) &&
      listStamp == oldStamp;
  const bool hadNames = ReadFileBytes(namesPath, oldNames, error, kLargestMissedFile);

  if (!Write(namesPath, names, why)) return SelectResult::Failed;
  if (!Write(progressPath, progress, why)) {
    // The old flags would stand for the new names: put the old names back.
    if (hadNames)
      plat::replace::writeWhole(namesPath, oldNames);
    else
      unlink(namesPath.c_str());
    return SelectResult::Failed;
  }
  if (keepMissed) plat::replace::writeWhole(missedPath, EncodeMissedFile(missed, newStamp));
  return SelectResult::Selected;
}
