// The user's home and base folders (user_folders.h).
#include "platform/host/user_folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace plat {
namespace {

// A path from the environment or the password database counts only when it begins with a slash, so
// results never depend on the current directory. baseFolder falls back on homeFolder, while
// makeFolders and isOwnFolder work on the disk with whatever path they are given.
bool isAbsolute(const char* path) { return path && path[0] == '/'; }

}  // namespace

bool homeFolder(std::string& out) {
  const char* home = std::getenv("HOME");
  if (!isAbsolute(home)) {
    const passwd* pw = getpwuid(getuid());
    home = pw ? pw->pw_dir : nullptr;
  }
  if (!isAbsolute(home)) return false;
  out = home;
  while (!out.empty() && out.back() == '/') out.pop_back();
  return true;
}

std::string baseFolder(const char* variable, const char* underHome) {
  const char* value = std::getenv(variable);
  if (isAbsolute(value)) return value;
  std::string home;
  return homeFolder(home) ? home + underHome : std::string();
}

bool makeFolders(const std::string& path, std::string& error) {
  // The search starts at 1 to skip the root slash: "/a/b" makes "/a", then "/a/b", because substr
  // with npos takes the whole path.
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    std::string part = path.substr(0, slash);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      error = "cannot make " + part + ": " + std::strerror(errno);
      return false;
    }
    if (slash == std::string::npos) break;
  }
  // EEXIST also comes back for a plain file, so only this stat proves a folder.
  struct stat st{};
  if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    error = path + " is not a folder";
    return false;
  }
  return true;
}

bool isOwnFolder(const std::string& path) {
  struct stat st{};
  // 022 covers the write bits of group and others.
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
         (st.st_mode & 022) == 0;
}

}  // namespace plat
