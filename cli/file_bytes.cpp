// Reading the files that the commands take in whole.
#include "cli/file_bytes.h"

#include "platform/host/regular_file.h"

bool ReadFileBytes(const std::string& path, std::string& out, std::string& error,
                   size_t limit) {
  return plat::readRegularFile(path, out, limit, &error);
}
