// Any byte sequence as tavelko.missed. A file that is read must be exactly what the writer makes
// of the list read (so nothing damaged is ever taken for a list), or a file of the first version
// whose list the writer's file gives back; one that is not read leaves the list empty. The same bytes as a progress file give a stamp only when they hold its record.
#include "drill/missed_list.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  MissedList list;
  list.add(1, "left over");
  uint64_t stamp = 0;
  if (DecodeMissedFile(bytes, list, stamp)) {
    const std::string again = EncodeMissedFile(list, stamp);
    if (bytes.starts_with("TAVMISS1")) {
      MissedList back;
      uint64_t backStamp = 0;
      if (!DecodeMissedFile(again, back, backStamp) || !(back == list) || backStamp != stamp)
        abort();
    } else if (again != bytes) {
      abort();
    }
    for (const MissedWord& w : list.words()) {
      if (w.line.find_first_of(std::string_view("\n\0", 2)) != std::string::npos) abort();
    }
  } else if (!list.empty()) {
    abort();
  }

  uint64_t progress = 0;
  int32_t count = -1;
  if (size >= 4) std::memcpy(&count, data, 4);
  const bool whole = count >= 0 && size >= 4 * (uint64_t(count) + 6);
  if (ProgressStamp(bytes, progress) != whole) abort();
  return 0;
}
