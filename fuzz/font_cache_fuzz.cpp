// Any bytes as the font cache file: parse accepts only a well-formed entry, and what it accepts
// comes back the same through format.
#include "platform/gdi/font_cache.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  plat::fontcache::Entry e;
  if (!plat::fontcache::parse(bytes, e)) return 0;
  if (e.path.empty() || e.path[0] != '/' || e.index < 0 || e.index > 0xFFFF) abort();
  plat::fontcache::Entry again;
  if (!plat::fontcache::parse(plat::fontcache::format(e), again)) abort();
  if (again.path != e.path || again.index != e.index || !(again.file == e.file) ||
      again.stamp != e.stamp)
    abort();
  return 0;
}
