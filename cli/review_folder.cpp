// The drill's files pointed at a command's program folder (review_folder.h).
#include "cli/review_folder.h"

#include "cli/folder_limits.h"
#include "drill/review_files.h"
#include "platform/host/iso_time.h"
#include "platform/host/utf8.h"
#include "state/context.h"

#include <cwchar>

// Checks come before the first write to appContext, so a false return leaves the earlier folder
// and limits in place.
bool UseProgramFolder(const CommandArgs& args, std::string& error) {
  std::wstring dir;
  if (!plat::utf8ToWide(args.programFolder, dir)) return error = "the folder's name is not UTF-8", false;
  for (wchar_t& c : dir)
    if (c == L'/') c = L'\\';
  // The root folder "/" has become a lone backslash by now. It is emptied because side file names
  // bring their own, as in "\tavelko.review", and the joined path would otherwise start with two.
  if (dir == L"\\") dir.clear();
  if (dir.size() + 20 >= size_t(kPathCapacity))
    return error = "the folder's path is too long: " + args.programFolder, false;
  // The length check above leaves room for the terminator within this count.
  std::wcsncpy(appContext.exeDir, dir.c_str(), kPathCapacity - 1);
  const Limits limits = ReadFolderLimits(args.programFolder);
  appContext.bcount = limits.bcount;
  appContext.bnlen = limits.bnlen;
  return true;
}

bool CommandTime(const CommandArgs& args, int64_t& nowMs, std::string& error) {
  const std::string* now = args.value("--now");
  if (!now) {
    nowMs = SystemTimeMs();
    return true;
  }
  if (plat::parseIsoTime(*now, nowMs)) return true;
  error = "--now needs an ISO 8601 time (2026-12-25, 2026-12-25T09:30, ...Z or +09:00): " + *now;
  return false;
}
