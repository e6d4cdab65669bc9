// Any byte sequence as tavelko.review. The choices read are always in range and name only book
// files, and writing them gives a file that reads back to the same choices without a problem.
#include "drill/review_settings.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  ReviewChoices choices;
  const auto problems = DecodeReviewChoices(bytes, choices);
  if (problems.size() > 4) abort();
  if (choices.max > kMostReviewWords || choices.fresh > kMostReviewWords ||
      choices.dayStartHour < 0 || choices.dayStartHour > 23)
    abort();
  for (const std::string& b : choices.books)
    if (!IsBookFileName(b)) abort();
  ReviewChoices again;
  if (!DecodeReviewChoices(EncodeReviewChoices(choices), again).empty() || !(again == choices))
    abort();
  return 0;
}
