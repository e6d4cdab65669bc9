// --start: the program's own executable, run again on the folder without a command.
#include "cli/start_drill.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

void StartDrill(const std::string& folder, std::string& error) {
  std::fflush(nullptr);
  char exe[] = "tavelko", dirOption[] = "--dir";
  std::string dir = folder;
  char* argv[] = {exe, dirOption, dir.data(), nullptr};
  execv("/proc/self/exe", argv);
  error = std::string("the drill cannot be started (") + std::strerror(errno) + ")";
}
