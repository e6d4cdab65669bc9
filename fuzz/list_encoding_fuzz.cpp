// Any byte sequence as the bytes of a word list, through the decision of its encoding and its
// decoding (marks, strict UTF-8, CP932 with kana, the detector). Read, its text is strict UTF-8
// without a mark at its start, and a list that was UTF-8 already is its own text; not read, it
// names the encoding it tried and a line inside the list.
#include "cli/text_decoding.h"

#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::string text = bytes;
  std::string encoding;
  DecodeFailure failure;
  if (DecodeWordList(text, "", &encoding, failure)) {
    if (encoding.empty() || !IsValidUtf8(text)) abort();
    if (encoding == "UTF-8" && text != bytes && "\xEF\xBB\xBF" + text != bytes) abort();
    if (IsValidUtf8(bytes) && !bytes.starts_with("\xEF\xBB\xBF") && text != bytes) abort();
  } else {
    if (!text.empty() || failure.encoding.empty()) abort();
    if (failure.line == 0 || failure.line > CountLineBreaks(bytes) + 1) abort();
  }
  // The detector alone, on the same bytes: any name it gives is one iconv reads.
  const std::string detected = DetectEncoding(bytes);
  if (!detected.empty() && !CanDecodeFrom(detected)) abort();
  return 0;
}
