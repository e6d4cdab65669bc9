// The user's home and base folders (user_folders.h).
#include "platform/host/user_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace plat {
namespace {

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

}  // namespace plat
