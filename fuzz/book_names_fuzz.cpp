// Any byte sequence as tavelko.names. Every slot it fills is a terminated name that fits its
// slot, and writing the table again and reading that back gives the same table. A stamp read
// from it is the one its last line states, and a stamped table reads back with its stamp and
// the same names.
#include "drill/book_names_file.h"

#include <cstdlib>
#include <cwchar>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  constexpr int32_t kSlots = 5;
  constexpr size_t kSlotLen = 8;
  std::wstring table(kSlots * kSlotLen + 1, L'#');
  DecodeBookNames(bytes, table.data(), kSlots, kSlotLen);
  for (int32_t i = 0; i < kSlots; ++i) {
    const wchar_t* slot = table.data() + size_t(i) * kSlotLen;
    const size_t n = wcsnlen(slot, kSlotLen);
    if (n >= kSlotLen) abort();
    for (size_t k = 0; k < n; ++k)
      if (slot[k] == L'\n' || slot[k] == L'\r') abort();
  }
  if (table[kSlots * kSlotLen] != L'#') abort();  // nothing written past the slots

  const std::string again = EncodeBookNames(table.data(), kSlots, kSlotLen);
  std::wstring back(table.size(), L'#');
  DecodeBookNames(again, back.data(), kSlots, kSlotLen);
  for (int32_t i = 0; i < kSlots; ++i) {
    const size_t at = size_t(i) * kSlotLen;
    if (std::wstring_view(table.data() + at, wcsnlen(table.data() + at, kSlotLen)) !=
        std::wstring_view(back.data() + at, wcsnlen(back.data() + at, kSlotLen)))
      abort();
  }

  uint64_t stamp = 0;
  if (BookNamesStamp(bytes, stamp)) {
    const size_t cut = bytes.size() - 30;  // "/tavelko.sav " and 16 digits and a line feed
    if (StampBookNames(std::string(bytes.substr(0, cut)), stamp) != bytes) abort();
  }
  const std::string stamped = StampBookNames(again, stamp);
  uint64_t read = 0;
  if (!BookNamesStamp(stamped, read) || read != stamp) abort();
  std::wstring withStamp(table.size(), L'#');
  DecodeBookNames(stamped, withStamp.data(), kSlots, kSlotLen);
  for (int32_t i = 0; i < kSlots; ++i) {
    const size_t at = size_t(i) * kSlotLen;
    if (std::wstring_view(back.data() + at, wcsnlen(back.data() + at, kSlotLen)) !=
        std::wstring_view(withStamp.data() + at, wcsnlen(withStamp.data() + at, kSlotLen)))
      abort();
  }
  return 0;
}
