// The progress file tavelko.sav beside the executable: the book selection and the drill under
// way, as raw little-endian 32-bit integers with no header:
//
//   slot count n, n selection flags, total, page, wordIndex, misses, randomOrder
//
// Each field is moved by one call straight from or into the record, so the file holds exactly
// the bytes of the fields in memory. Nothing read is checked or corrected; the readers of the
// fields take them as they are.
#include "state/context.h"
#include "state/fatal.h"
#include "state/paths.h"
#include "state/state_files.h"
#include "drill/drill.h"

#include <algorithm>
#include <bit>
#include <iterator>
#include <string>

static_assert(std::endian::native == std::endian::little,
              "the progress file holds the fields' bytes as they are in memory");

namespace {


enum class Transfer { Done, Failed, Short };

Transfer Write(HANDLE file, const void* data, DWORD size) {
  DWORD written = 0;
  if (!WriteFile(file, data, size, &written, nullptr)) return Transfer::Failed;
  return written < size ? Transfer::Short : Transfer::Done;
}

Transfer Read(HANDLE file, void* data, DWORD size) {
  DWORD read = 0;
  if (!ReadFile(file, data, size, &read, nullptr)) return Transfer::Failed;
  return read < size ? Transfer::Short : Transfer::Done;
}

// Reads and drops count stored flags that the current table has no slot for.
Transfer Skip(HANDLE file, uint64_t count) {
  int32_t scratch[256];
  while (count > 0) {
    const uint64_t n = std::min<uint64_t>(count, std::size(scratch));
    const Transfer t = Read(file, scratch, DWORD(n * sizeof(int32_t)));
    if (t != Transfer::Done) return t;
    count -= n;
  }
  return Transfer::Done;
}

struct Field {
  const void* data;
  DWORD size;
};

// The fields of the record in the order of the file, each as one transfer.
struct ProgressFields {
  explicit ProgressFields(const DrillProgress& p)
      : count(appContext.bcount),
        list{{&count, sizeof count},
             {p.bookSelected, DWORD(std::max<int32_t>(count, 0)) * DWORD(sizeof(int32_t))},
             {&p.total, sizeof p.total},
             {&p.page, sizeof p.page},
             {&p.wordIndex, sizeof p.wordIndex},
             {&p.misses, sizeof p.misses},
             {&p.randomOrder, sizeof p.randomOrder}} {}
  ProgressFields(const ProgressFields&) = delete;  // list points into the record and count
  const int32_t count;
  const Field list[7];
};

}  // namespace

std::string ProgressFileImage() {
  std::string image;
  const ProgressFields fields(*appContext.progress);
  for (const Field& f : fields.list) {
    if (f.data) image.append(static_cast<const char*>(f.data), f.size);
  }
  return image;
}

int32_t StateFileOps::SaveProgress() {
  BuildPath(kProgressFile);
  // CREATE_ALWAYS replaces the old file only when the new one was written whole and closed.
  HANDLE file = CreateFileW(appContext.pathBuf, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    ReportFatal(12, 7, 0);
    return 1;
  }
  const ProgressFields fields(*appContext.progress);
  for (const Field& f : fields.list) {
    const Transfer t = Write(file, f.data, f.size);
    if (t != Transfer::Done) {
      CloseHandle(file);
      ReportFatal(12, 8, t == Transfer::Short ? 1 : 0);
      return 1;
    }
  }
  // The file takes its place only when it is closed; a failure there means nothing was saved.
  if (!CloseHandle(file)) {
    ReportFatal(12, 8, 0);
    return 1;
  }
  return 0;
}

int32_t StateFileOps::LoadProgress() {
  BuildPath(kProgressFile);
  HANDLE file = CreateFileW(appContext.pathBuf, GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;  // a first start has no file

  DrillProgress& p = *appContext.progress;
  auto fail = [file](Transfer t) {
    CloseHandle(file);
    ReportFatal(13, 11, t == Transfer::Short ? 1 : 0);
    return int32_t(1);
  };

  int32_t stored = 0;
  Transfer t = Read(file, &stored, sizeof stored);
  if (t != Transfer::Done) return fail(t);
  // A negative count cannot describe any file; it reads as one too short for its fields.
  if (stored < 0) return fail(Transfer::Short);

  // The limits may have changed since the file was written: take the flags both counts have,
  // leave the other slots unselected, and find the fields after all the stored flags.
  int32_t* const flags = p.bookSelected;
  const int32_t slots = flags ? std::max<int32_t>(appContext.bcount, 0) : 0;
  const int32_t kept = std::min(stored, slots);
  if (flags) std::fill(flags + kept, flags + slots, 0);
  int32_t none = 0;
  t = Read(file, flags ? static_cast<void*>(flags) : &none, DWORD(kept) * DWORD(sizeof(int32_t)));
  if (t != Transfer::Done) return fail(t);
  t = Skip(file, uint64_t(stored - kept));
  if (t != Transfer::Done) return fail(t);

  void* const fields[] = {&p.total, &p.page, &p.wordIndex, &p.misses, &p.randomOrder};
  for (void* f : fields) {
    t = Read(file, f, 4);
    if (t != Transfer::Done) return fail(t);
  }
  CloseHandle(file);  // extra bytes after the last field are left unread
  return 0;
}
