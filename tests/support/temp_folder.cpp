// Temporary folders under TMPDIR, so that a run can keep its files where it is told to.
#include "tests/support/temp_folder.h"

#include <stdlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

std::string makeTempFolder(const std::string& name) {
  const char* root = std::getenv("TMPDIR");
  std::string path = root && *root ? root : "/tmp";
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  path += "/tavelko-" + name + "-XXXXXX";
  std::vector<char> buffer(path.begin(), path.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data())) {
    std::fprintf(stderr, "cannot make a temporary folder %s: %s\n", path.c_str(),
                 std::strerror(errno));
    std::abort();
  }
  return buffer.data();
}

std::string makeTempFolderRemovedAtExit(const std::string& name) {
  // Never destroyed: the removal at exit still reads it.
  static auto* folders = new std::vector<std::string>;
  if (folders->empty())
    std::atexit([] {
      std::error_code ignored;
      for (const std::string& f : *folders) std::filesystem::remove_all(f, ignored);
    });
  folders->push_back(makeTempFolder(name));
  return folders->back();
}
