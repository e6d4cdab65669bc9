// Side files through the platform's files: CreateFileW, ReadFile, WriteFile and the replace on
// CloseHandle; their staged copies; what stands at their names.
#include "drill/side_file_io.h"

#include "state/context.h"
#include "state/paths.h"

#include <algorithm>

namespace {

constexpr DWORD kChunk = 64u << 10;

// The staged copy's suffix: the side file's and ".next".
std::wstring Staged(const WCHAR* suffix) { return std::wstring(suffix) + L".next"; }

void Remove(const WCHAR* suffix) {
  if (BuildPath(suffix)) DeleteFileW(appContext.pathBuf);
}

// The whole open file; false when it cannot be read in full or is larger than limit.
bool ReadWhole(HANDLE file, DWORD limit, std::string& bytes) {
  const DWORD size = GetFileSize(file, nullptr);
  if (size == INVALID_FILE_SIZE || size > limit) return false;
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

bool ReadSideFile(const WCHAR* suffix, DWORD limit, std::string& bytes) {
  bytes.clear();
  if (!BuildPath(suffix)) return false;
  HANDLE file = CreateFileW(appContext.pathBuf, GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool read = ReadWhole(file, limit, bytes);
  CloseHandle(file);
  if (!read) bytes.clear();
  return read;
}

bool WriteSideFile(const WCHAR* suffix, std::string_view bytes) {
  if (bytes.size() > 0xFFFFFFFFu || !BuildPath(suffix)) return false;
  HANDLE file = CreateFileW(appContext.pathBuf, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  // A failed or short write leaves the old file in place when the handle closes.
  const bool wrote = WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr) &&
                     written == bytes.size();
  return CloseHandle(file) && wrote;
}

bool ReadSideFileOf(const WCHAR* suffix, DWORD limit, uint64_t save, BelongsTo belongs,
                    std::string& bytes) {
  const std::wstring staged = Staged(suffix);
  if (ReadSideFile(staged.c_str(), limit, bytes)) {
    if (belongs(bytes, save)) {
      // A close killed after its progress file was saved: its side file goes on to its place.
      if (WriteSideFile(suffix, bytes)) Remove(staged.c_str());
      return true;
    }
    Remove(staged.c_str());  // from a close that never reached its commit
  }
  if (ReadSideFile(suffix, limit, bytes) && belongs(bytes, save)) return true;
  bytes.clear();
  return false;
}

bool StageSideFile(const WCHAR* suffix, std::string_view bytes) {
  return WriteSideFile(Staged(suffix).c_str(), bytes);
}

void CommitSideFile(const WCHAR* suffix, DWORD limit, bool removeWithout) {
  const std::wstring staged = Staged(suffix);
  std::string bytes;
  if (!ReadSideFile(staged.c_str(), limit, bytes)) {
    if (removeWithout) Remove(suffix);
    return;
  }
  // When it cannot take its place now, the next start rolls it forward.
  if (WriteSideFile(suffix, bytes)) Remove(staged.c_str());
}

void DropStagedSideFile(const WCHAR* suffix) { Remove(Staged(suffix).c_str()); }

const char* SideFileIsNotAFile(const WCHAR* suffix) {
  if (!BuildPath(suffix)) return nullptr;
  const DWORD attributes = GetFileAttributesW(appContext.pathBuf);
  if (attributes == INVALID_FILE_ATTRIBUTES) return nullptr;
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return "a symbolic link";
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return "a folder";
  if (attributes & FILE_ATTRIBUTE_DEVICE) return "a FIFO or a device";
  return nullptr;
}
