// tavelko.names: the name table as UTF-8 lines, and the selection flags moved with their names.
#include "drill/book_names_file.h"

#include "state/context.h"
#include "state/paths.h"
#include "drill/drill.h"
#include "drill/side_file_io.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>

namespace {

// Converts the name table to and from text with one UTF-8 line per slot, so a line's position
// alone says which slot its name belongs to. Staging encodes the table and appends a last line
// carrying the save's number in hex; loading hands the reader a check of that number and decodes
// the bytes into the table. Both work on the table in appContext and do nothing while it is null.
constexpr DWORD kLargestFile = DWORD(kLargestNamesFile);

// The line that stamps the file; no book's name holds a slash.
constexpr std::string_view kStampLine = "/tavelko.sav ";

// A malformed stamp counts as none, so such a file is accepted for whichever save is asked for.
bool BelongsToSave(std::string_view bytes, uint64_t save) {
  uint64_t stamp = 0;
  return !BookNamesStamp(bytes, stamp) || stamp == save;  // an unstamped file is an older one's
}

// A negative length becomes 0 here; cast directly to size_t it would turn into a huge slot.
size_t SlotLength() { return appContext.bnlen > 0 ? size_t(appContext.bnlen) : 0; }
int32_t Slots() { return appContext.bcount > 0 ? appContext.bcount : 0; }

}  // namespace

std::string EncodeBookNames(const WCHAR* names, int32_t slots, size_t slotLen) {
  std::string out;
  // Four bytes is the longest UTF-8 form of one character, so a full slot fits.
  std::string line(slotLen * 4 + 1, '\0');
  for (int32_t i = 0; i < slots && slotLen > 0; ++i) {
    const WCHAR* name = names + size_t(i) * slotLen;
    const size_t length = wcsnlen(name, slotLen);
    const bool onOneLine = std::none_of(name, name + length, [](WCHAR c) {
      return c == L'\n' || c == L'\r';
    });
    // An empty name, one with a line break or a failed conversion still yields an empty line,
    // which keeps later names on their own slots.
    const int n = length > 0 && onOneLine
                      ? WideCharToMultiByte(CP_UTF8, 0, name, int(length), line.data(),
                                            int(line.size()), nullptr, nullptr)
                      : 0;
    out.append(line.data(), size_t(std::max(n, 0)));
    out += '\n';
  }
  return out;
}

void DecodeBookNames(std::string_view bytes, WCHAR* names, int32_t slots, size_t slotLen) {
  if (slotLen == 0) return;
  // Slots whose line is absent or rejected stay empty instead of keeping an earlier name.
  for (int32_t i = 0; i < slots; ++i) names[size_t(i) * slotLen] = L'\0';
  size_t at = 0;
  for (int32_t i = 0; i < slots && at < bytes.size(); ++i) {
    size_t end = bytes.find('\n', at);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // A zero would cut the name short, a CR is never written inside a name, a slash starts the
    // stamp line, and a name takes four bytes a character at most: such lines name no book.
    if (line.empty() || line[0] == '/' || line.size() > (slotLen - 1) * 4 ||
        line.find_first_of(std::string_view("\0\r", 2)) != std::string_view::npos)
      continue;
    WCHAR* slot = names + size_t(i) * slotLen;
    const int n = MultiByteToWideChar(CP_UTF8, 0, line.data(), int(line.size()), slot,
                                      int(slotLen - 1));
    // A failed conversion gives 0, so the terminator at the start hides whatever was partly
    // written.
    slot[n > 0 ? n : 0] = L'\0';
  }
}

std::string StampBookNames(std::string names, uint64_t save) {
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(save));
  names += kStampLine;
  names += hex;
  names += '\n';
  return names;
}

bool BookNamesStamp(std::string_view bytes, uint64_t& stamp) {
  // 17 is the 16 hex digits plus the line feed.
  if (bytes.size() < kStampLine.size() + 17 || bytes.back() != '\n') return false;
  const std::string_view line = bytes.substr(bytes.size() - kStampLine.size() - 17);
  if (!line.starts_with(kStampLine) ||
      (bytes.size() > line.size() && bytes[bytes.size() - line.size() - 1] != '\n'))
    return false;
  const std::string_view hex = line.substr(kStampLine.size(), 16);
  uint64_t value = 0;
  for (const char c : hex) {
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (digit < 0) return false;
    // Sixteen digits of four bits fill the 64 exactly: a stamp ending in 00ff after zeros gives
    // 255.
    value = value << 4 | uint64_t(digit);
  }
  stamp = value;
  return true;
}

void LoadBookNames(uint64_t save) {
  if (!appContext.bookNames) return;
  std::string bytes;
  // When the read fails, the table keeps its present names.
  if (!ReadSideFileOf(kNamesFile, kLargestFile, save, BelongsToSave, bytes)) return;
  DecodeBookNames(bytes, appContext.bookNames, Slots(), SlotLength());
}

void StageBookNames(uint64_t save) {
  if (!appContext.bookNames) return;
  StageSideFile(kNamesFile,
                StampBookNames(EncodeBookNames(appContext.bookNames, Slots(), SlotLength()), save));
}
