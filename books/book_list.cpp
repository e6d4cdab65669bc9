// Discovery of the word books: the "*.txt" entries of the program folder, in the order the
// search returns them, into the name and size tables.
//
// At most bcount entries are looked at. An entry of 4 GiB or more, or one whose name does not fit
// a name slot with its terminator, is passed over but still counts as looked at: a cut name
// could never be opened. The selection flags then follow their books' names to their new slots
// (FollowSelection).
#include "app/context.h"
#include "app/fatal.h"
#include "app/paths.h"
#include "books/book_list.h"
#include "drill/book_names_file.h"

#include <cwchar>
#include <string>

int32_t ListBooks(int32_t* out) {
  BuildPath(L"\\*.txt");
  WIN32_FIND_DATAW entry{};
  HANDLE search = FindFirstFileW(appContext.pathBuf, &entry);
  if (search == INVALID_HANDLE_VALUE) {
    ReportFatal(7, 6, 0);
    return 0;
  }

  const int32_t slots = appContext.bcount > 0 ? appContext.bcount : 0;
  const size_t slotLen = appContext.bnlen > 0 ? size_t(appContext.bnlen) : 0;
  WCHAR* names = appContext.bookNames;
  // The names the selection flags stand for, until the flags have followed them.
  const std::wstring previous(names, names ? size_t(slots) * slotLen : 0);
  for (int32_t i = 0; i < slots && slotLen > 0; ++i) names[size_t(i) * slotLen] = L'\0';

  int32_t n = 0;
  if (slots > 0 && slotLen > 0) {
    int32_t examined = 0;
    for (;;) {
      const size_t nameLen = wcsnlen(entry.cFileName, MAX_PATH);
      if (entry.nFileSizeHigh == 0 && nameLen < slotLen) {
        wmemcpy(names + size_t(n) * slotLen, entry.cFileName, nameLen);
        names[size_t(n) * slotLen + nameLen] = L'\0';
        bookFileSizes[n] = int32_t(entry.nFileSizeLow);  // read back as uint32 by the loader
        ++n;
      }
      if (FindNextFileW(search, &entry) != TRUE) break;
      if (++examined >= slots) break;
    }
  }
  FindClose(search);
  *out = n;
  FollowSelection(previous.data());
  return 1;
}
