// Side files through the platform's files: CreateFileW, ReadFile, WriteFile and the replace on
// CloseHandle.
#include "drill/side_file_io.h"

#include "state/context.h"
#include "state/paths.h"

#include <algorithm>

namespace {

constexpr DWORD kChunk = 64u << 10;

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
