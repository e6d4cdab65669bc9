// GetModuleFileNameW: the executable as a file in the program folder.
//
// The program folder's POSIX path with '/' turned into '\', then '\' and the module's name:
// "/tmp/w" gives "\tmp\w\tavelko.exe", "/" gives "\tavelko.exe". Unlike Windows, a buffer too
// small gets "" and 0 rather than a cut path, so that no caller builds paths on a cut one. A
// folder whose path cannot be written as a Win32 path (not UTF-8, or a backslash in a name,
// which would read back as another folder) gives 0 as well.
#include "platform/host/faults.h"
#include "platform/files/paths.h"
#include "platform/host/utf8.h"
#include "platform/host/settings.h"
#include "platform/win32.h"

#include <unistd.h>

#include <climits>
#include <string>

namespace {

bool modulePath(std::wstring& out) {
  std::string folder = plat::settings().programFolder;
  if (folder.empty()) {
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) return false;
    folder = cwd;
  }
  while (!folder.empty() && folder.back() == '/') folder.pop_back();
  const std::string& name = plat::settings().moduleName;
  if (folder.find('\\') != std::string::npos || name.empty() ||
      name.find_first_of("\\/") != std::string::npos)
    return false;
  if (!plat::utf8ToWide(folder + "/" + name, out)) return false;
  for (wchar_t& c : out)
    if (c == L'/') c = L'\\';
  return true;
}

}  // namespace

DWORD GetModuleFileNameW(HMODULE /*module*/, LPWSTR buffer, DWORD capacity) {
  const bool fault = plat::faults::check(plat::faults::Call::GetModuleFileNameW) !=
                     plat::faults::Outcome::Pass;
  if (!buffer) return 0;
  std::wstring path;
  if (fault || !modulePath(path) || path.size() >= capacity) {
    if (capacity > 0) buffer[0] = L'\0';
    return 0;
  }
  std::wmemcpy(buffer, path.c_str(), path.size() + 1);
  return DWORD(path.size());
}
