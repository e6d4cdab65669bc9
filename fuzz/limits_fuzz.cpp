// Any byte sequence as tavelko.ini, read by LoadLimits: every limit must come out inside its
// range, whatever the text.
#include "state/context.h"
#include "books/limits.h"
#include "state/state_files.h"
#include "platform/host/settings.h"
#include "platform/testing/testing.h"
#include "tests/support/app_state.h"
#include "tests/support/temp_folder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const std::string& Folder() {
  static const std::string folder = makeTempFolderRemovedAtExit("limits-fuzz");
  return folder;
}

void Check(const char* key, int32_t value) {
  const LimitRange r = LimitRangeOf(key);
  if (value < r.min || value > r.max) {
    fprintf(stderr, "%s = %d outside %lld..%lld\n", key, value, (long long)r.min, (long long)r.max);
    abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ResetAppState(Folder());

  FILE* f = fopen((Folder() + "/tavelko.ini").c_str(), "wb");
  if (!f) abort();
  if (size && fwrite(data, 1, size, f) != size) abort();
  fclose(f);

  if (StateFiles.LoadLimits() != 0) abort();  // an existing, readable file is always read
  Check("bcount", appContext.bcount);
  Check("bnlen", appContext.bnlen);
  Check("qlen", appContext.qlen);
  Check("alen", appContext.alen);
  Check("mcount", appContext.mcount);
  Check("llen", appContext.llen);
  return 0;
}
