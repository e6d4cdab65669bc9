// The limits file tavelko.ini: six "key=number" settings found by plain text search.
//
// The reader needs no line structure: each key is looked up anywhere in the text, and its value
// is the number after the first "=" that follows it. A value outside its range falls back to
// the default, so every table the limits size can be allocated and holds the fixed texts.
#include "books/limits.h"

#include "state/context.h"
#include "state/fatal.h"
#include "state/paths.h"
#include "state/state_files.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr WCHAR kLimitsFile[] = L"\\tavelko.ini";

void Apply(const Limits& limits) {
  appContext.bcount = limits.bcount;
  appContext.bnlen = limits.bnlen;
  appContext.qlen = limits.qlen;
  appContext.alen = limits.alen;
  appContext.mcount = limits.mcount;
  appContext.llen = limits.llen;
}

// atoi's reading (leading blanks, an optional sign, digits up to the first other character, 0
// without digits), but a value too large for int64 saturates instead of being undefined.
int64_t ParseNumber(const char* s) {
  while (*s == ' ' || (*s >= '\t' && *s <= '\r')) ++s;
  bool negative = false;
  if (*s == '+' || *s == '-') negative = (*s++ == '-');
  int64_t value = 0;
  for (; *s >= '0' && *s <= '9'; ++s) {
    if (value < INT64_MAX / 10) value = value * 10 + (*s - '0');
  }
  return negative ? -value : value;
}

}  // namespace

Limits ReadLimits(const char* text) {
  Limits limits{};
  for (const LimitRange& r : kLimitRanges) {
    limits.*r.value = r.defaultValue;
    const char* at = std::strstr(text, r.key);
    if (!at) continue;
    const char* eq = std::strchr(at + std::strlen(r.key), '=');
    if (!eq) continue;
    const int64_t value = ParseNumber(eq + 1);
    if (value >= r.min && value <= r.max) limits.*r.value = int32_t(value);
  }
  return limits;
}

LimitRange LimitRangeOf(const char* key) {
  for (const LimitRange& r : kLimitRanges) {
    if (std::strcmp(r.key, key) == 0) return r;
  }
  return {key, 0, 0, 0, nullptr};
}

int32_t StateFileOps::LoadLimits() {
  Apply(ReadLimits(""));
  BuildPath(kLimitsFile);
  HANDLE file = CreateFileW(appContext.pathBuf, GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return WriteDefaultLimits();

  const DWORD size = GetFileSize(file, nullptr);
  if (size == INVALID_FILE_SIZE) {
    CloseHandle(file);
    ReportFatal(11, 16, 0);
    return 1;
  }
  // LPTR zero-fills: the text is terminated after its last byte.
  char* text = static_cast<char*>(LocalAlloc(LPTR, size_t(size) + 1));
  if (!text) {
    CloseHandle(file);
    ReportFatal(11, 0, 0);
    return 1;
  }
  DWORD got = 0;
  const BOOL ok = ReadFile(file, text, size, &got, nullptr);
  CloseHandle(file);
  if (!ok) {
    LocalFree(text);
    ReportFatal(11, 13, 0);
    return 1;
  }
  if (got < size) {
    LocalFree(text);
    ReportFatal(11, 13, 1);
    return 1;
  }
  Apply(ReadLimits(text));
  LocalFree(text);
  return 0;
}

int32_t StateFileOps::WriteDefaultLimits() {
  // The line buffer comes first: creating the file and then giving up for want of memory would
  // leave an empty limits file that is never completed.
  char* line = static_cast<char*>(LocalAlloc(LPTR, 1025));
  if (!line) {
    ReportFatal(10, 0, 0);
    return 1;
  }
  BuildPath(kLimitsFile);
  HANDLE file = CreateFileW(appContext.pathBuf, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    LocalFree(line);
    ReportFatal(10, 14, 0);
    return 1;
  }
  for (const LimitRange& r : kLimitRanges) {
    std::memset(line, 0, 1024);
    std::snprintf(line, 1024, "%s=%d\n", r.key, int(r.defaultValue));
    const DWORD length = DWORD(std::strlen(line));
    DWORD written = 0;
    const BOOL ok = WriteFile(file, line, length, &written, nullptr);
    if (!ok || written < length) {
      LocalFree(line);
      CloseHandle(file);
      ReportFatal(10, 15, ok ? 1 : 0);
      return 1;
    }
  }
  CloseHandle(file);
  LocalFree(line);
  return 0;
}
