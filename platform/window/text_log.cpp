// The text log (--text-log FILE): one JSON line for every frame shown, with each text run on
// screen, where it starts and its colours. It is opened at the first frame; a log that cannot be
// opened or written says so once on standard error and stops, and the drill goes on.
#include "platform/window/text_log.h"

#include "platform/host/outputs.h"
#include "platform/host/settings.h"
#include "platform/host/utf8.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace plat::textlog {
namespace {

struct LogState {
  std::FILE* log = nullptr;   // opened at the first frame
  bool logFailed = false;     // opening or writing it failed: the log has stopped
};

LogState& L() {
  static LogState s;
  return s;
}

void putJsonString(std::string& out, const std::wstring& text) {
  out += '"';
  for (wchar_t wc : text) {
    const uint32_t c = uint32_t(wc);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", unsigned(c));
          out += buf;
        } else {
          appendUtf8(out, c);
        }
    }
  }
  out += '"';
}

void putColor(std::string& out, COLORREF c) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", GetRValue(c), GetGValue(c), GetBValue(c));
  out += '"';
  out += buf;
  out += '"';
}

}  // namespace

void write(const Surface& frame, unsigned number) {
  LogState& s = L();
  const std::string& path = settings().textLog;
  if (path.empty() || s.logFailed) return;
  if (!s.log) {
    s.log = outputs::open(path);
    if (!s.log) {
      s.logFailed = true;
      std::fprintf(stderr, "tavelko: cannot write the text log %s\n", path.c_str());
      return;
    }
  }
  std::string line = "{\"frame\": " + std::to_string(number) + ", \"texts\": [";
  bool first = true;
  for (const TextRun& t : frame.runs) {
    if (!first) line += ", ";
    first = false;
    line += "{\"text\": ";
    putJsonString(line, t.text);
    line += ", \"x\": " + std::to_string(t.x) + ", \"y\": " + std::to_string(t.y) + ", \"fg\": ";
    putColor(line, t.fg);
    line += ", \"bg\": ";
    putColor(line, t.bg);
    line += '}';
  }
  line += "]}\n";
  // A reader that went away (a closed pipe) stops the log, not the drill.
  if (std::fwrite(line.data(), 1, line.size(), s.log) != line.size() || std::fflush(s.log) != 0) {
    std::fprintf(stderr, "tavelko: the text log %s stopped: %s\n", path.c_str(),
                 std::strerror(errno));
    std::fclose(s.log);
    s.log = nullptr;
    s.logFailed = true;
  }
}

void reset() {
  LogState& s = L();
  if (s.log) std::fclose(s.log);
  s = LogState{};
}

}  // namespace plat::textlog
