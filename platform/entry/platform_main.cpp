// The platform's main: reads the options that describe the device, starts the backend and runs
// the application's WinMain with the module's resources.
//
// The application itself takes no command line; these options belong to the platform. A bad
// option or value, or a program folder that does not exist, is one line on standard error and
// exit status 2 before anything starts.
#include "platform/entry/platform.h"

#include "platform/backends/backend.h"
#include "platform/backends/headless.h"
#include "platform/files/codepage.h"
#include "platform/gdi/fonts.h"
#include "platform/host/end_request.h"
#include "platform/host/faults.h"
#include "platform/host/instance.h"
#include "platform/host/outputs.h"
#include "platform/host/program_folder.h"
#include "platform/host/report.h"
#include "platform/host/settings.h"
#include "platform/shell/icon_image.h"
#include "platform/shell/shell_internal.h"
#include "platform/window/objects.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

const char kUsage[] =
    "usage: tavelko [options]\n"
    "Runs the word drill on a simulated handheld screen.\n"
    "\n"
    "  --help                 show this list and exit\n"
    "  --version              show the version and exit\n"
    "  --headless             no window: the screen in memory, virtual time, input from --script\n"
    "  --dir DIR              the program folder with the word books (default: see below)\n"
    "  --script FILE          headless input, one command a line (keys, tap X Y, wait, shot, close)\n"
    "  --text-log FILE        write one JSON line with the texts on screen for every frame shown\n"
    "  --screen WxH           the device screen in pixels (default 480x640)\n"
    "  --dpi N                the device's dots per inch (default 192)\n"
    "  --scale F              the desktop window's size over the device screen (default 1)\n"
    "  --codepage N           the word books' code page (default 932; 65001 for UTF-8)\n"
    "  --ticks N              headless: start the virtual clock at N milliseconds\n"
    "  --fail CALL:N[:MODE]   make the N-th call of CALL fail (tests; repeats); MODE short: move\n"
    "                         fewer bytes; pair: the next call of another kind fails too\n"
    "  --fixed-font           draw text with the fixed-metrics font (tests)\n"
    "  --call-counts FILE     at exit, write how often each faultable call was made (tests)\n"
    "  --trace FILE           write the real time of every input and every frame shown\n"
    "  --real-clock           headless: time is the real clock and wait really waits\n"
    "\n"
    "Without --dir the word books, tavelko.ini and tavelko.sav are beside the executable, or in\n"
    "$XDG_DATA_HOME/tavelko (~/.local/share/tavelko) when that folder cannot be written. An\n"
    "installed program keeps them there too, made with the sample books on its first start.\n";

// Whole decimal numbers only, within [lo, hi].
bool parseNumber(const std::string& s, long long lo, long long hi, long long& out) {
  if (s.empty() || s.size() > 18) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  out = std::stoll(s);
  return out >= lo && out <= hi;
}

bool parseScreen(const std::string& s, int& w, int& h) {
  size_t x = s.find('x');
  long long a = 0, b = 0;
  if (x == std::string::npos || !parseNumber(s.substr(0, x), 64, 8192, a) ||
      !parseNumber(s.substr(x + 1), 64, 8192, b))
    return false;
  w = int(a);
  h = int(b);
  return true;
}

bool parseScale(const std::string& s, double& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  double v = std::strtod(s.c_str(), &end);
  if (errno || !end || *end || !std::isfinite(v) || v < 0.1 || v > 16) return false;
  out = v;
  return true;
}

// The sizes of the desktop window's icon: the desktop picks the one it needs for the title bar,
// the task bar or the window switcher.
constexpr int kWindowIconSizes[] = {16, 24, 32, 48, 64, 128};

std::vector<plat::WindowIcon> windowIcons(HINSTANCE module, int iconId) {
  std::vector<plat::WindowIcon> out;
  if (iconId <= 0) return out;
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(iconId), RT_GROUP_ICON);
  if (!found) return out;
  const auto* icon = static_cast<const ICON_RES*>(LoadResource(module, found));
  if (!icon) return out;
  for (int size : kWindowIconSizes)
    if (plat::WindowIcon drawn = plat::drawIcon(*icon, size); !drawn.pixels.empty())
      out.push_back(std::move(drawn));
  return out;
}

}  // namespace

int PlatformMain(int argc, char** argv, const PlatformApp& app) {
  using plat::fail;
  auto& s = plat::settings();
  s.moduleName = app.moduleName;
  std::string dir;

  for (int i = 1; i < argc; ++i) {
    std::string opt = argv[i], value;
    bool inlineValue = false;
    if (size_t eq = opt.find('='); opt.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = opt.substr(eq + 1);
      opt = opt.substr(0, eq);
      inlineValue = true;
    }
    auto takesValue = [&](const char* name) {
      if (opt != name) return false;
      if (!inlineValue) {
        if (i + 1 >= argc) return true;  // reported below as a missing value
        value = argv[++i];
        inlineValue = true;
      }
      return true;
    };
    auto missing = [&] { return !inlineValue; };

    if (opt == "--help" || opt == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (opt == "--version" && !inlineValue) {
      std::printf("%s\n", app.version);
      return 0;
    } else if (opt == "--headless" && !inlineValue) {
      s.headless = true;
    } else if (opt == "--fixed-font" && !inlineValue) {
      s.fixedFont = true;
    } else if (takesValue("--dir")) {
      if (missing() || value.empty()) return fail("--dir needs a folder");
      dir = value;
    } else if (takesValue("--script")) {
      if (missing() || value.empty()) return fail("--script needs a file");
      s.script = value;
    } else if (takesValue("--text-log")) {
      if (missing() || value.empty()) return fail("--text-log needs a file");
      s.textLog = value;
    } else if (takesValue("--screen")) {
      if (missing() || !parseScreen(value, s.screenWidth, s.screenHeight))
        return fail("--screen needs WIDTHxHEIGHT in pixels (64 to 8192 each), e.g. 480x640");
    } else if (takesValue("--dpi")) {
      long long n = 0;
      if (missing() || !parseNumber(value, 48, 1200, n))
        return fail("--dpi needs a whole number from 48 to 1200");
      s.dpi = int(n);
    } else if (takesValue("--scale")) {
      if (missing() || !parseScale(value, s.scale))
        return fail("--scale needs a number from 0.1 to 16");
    } else if (takesValue("--codepage")) {
      long long n = 0;
      if (missing() || !parseNumber(value, 1, 65535, n))
        return fail("--codepage needs a code page number, e.g. 932 or 65001");
      s.codePage = unsigned(n);
    } else if (takesValue("--ticks")) {
      long long n = 0;
      if (missing() || !parseNumber(value, 0, 4294967295LL, n))
        return fail("--ticks needs a whole number of milliseconds from 0 to 4294967295");
      s.ticksGiven = true;
      s.ticks = uint32_t(n);
    } else if (opt == "--real-clock" && !inlineValue) {
      s.realClock = true;
    } else if (takesValue("--trace")) {
      if (missing() || value.empty()) return fail("--trace needs a file");
      s.trace = value;
    } else if (takesValue("--call-counts")) {
      if (missing() || value.empty()) return fail("--call-counts needs a file");
      s.callCounts = value;
    } else if (takesValue("--fail")) {
      std::string error;
      if (missing()) return fail("--fail needs CALL:N or CALL:N:short");
      if (!plat::faults::armFromSpec(value, error)) return fail("--fail " + value + ": " + error);
    } else {
      return fail("unknown option " + std::string(argv[i]) + " (see --help)");
    }
  }

  if (!s.script.empty() && !s.headless) return fail("--script needs --headless");
  if (s.realClock && !s.headless) return fail("--real-clock needs --headless");

  std::string folderError;
  s.programFolder = plat::resolveProgramFolder(dir, folderError);
  if (s.programFolder.empty()) return fail(folderError);
  // Without a script a headless run would end at once, as if killed.
  if (s.headless && s.script.empty()) return fail("--headless needs --script FILE (its input)");
  if (!plat::codePageSupported(s.codePage))
    return fail("--codepage " + std::to_string(s.codePage) + ": no converter for it here");
  if (std::string refused = plat::outputs::checkOptions(); !refused.empty()) return fail(refused);

  static HINSTANCE__ module;
  module.resources = app.resources;
  module.resourceCount = app.resourceCount;

  std::unique_ptr<plat::Backend> b;
  if (s.headless) {
    plat::HeadlessOptions options;
    options.script = s.script;
    if (s.ticksGiven) options.clock = s.ticks;
    options.realClock = s.realClock;
    b = plat::makeHeadlessBackend(options);
  } else {
    plat::SdlOptions options;
    options.title = app.title;
    options.windowClass = app.windowClass;
    options.appId = app.appId;
    options.icons = windowIcons(&module, app.iconId);
    options.screenWidth = s.screenWidth;
    options.screenHeight = s.screenHeight;
    options.scale = s.scale;
    b = plat::makeSdlBackend(options);
  }
  if (!b) return fail("this build has no display backend; run with --headless");
  plat::setBackend(std::move(b));
  // Ctrl+C, SIGTERM and SIGHUP close the program as its close button does, so it saves. The
  // signals are blocked before the first thread starts, so that all of them inherit it.
  plat::endRequest::watchSignals();
  plat::endRequest::setWake([] { plat::backend().wake(); });
  plat::instance::setWake([] { plat::backend().wake(); });
  plat::shell::installTaskbar();

  {
    // The text font's file is opened, and the pages of the screen's first pixel buffers made,
    // while the window opens: neither waits for the other. (The font is found first: that reads
    // the environment, which the backend's start changes.)
    std::jthread ahead;
    if (!s.headless) {
      if (!s.fixedFont) plat::findTextFont();
      const size_t frameBytes = size_t(s.screenWidth) * size_t(s.screenHeight) * 4;
      ahead = std::jthread([frameBytes, font = !s.fixedFont, scale = s.scale] {
        if (font) plat::openTextFont();
        // The main window, its back buffer, and the frame when it is not composed in the
        // window's own pixels (it is at scale 1).
        plat::preparePixels(frameBytes, scale == 1.0 ? 2 : 3);
      });
    }
    if (std::string error; !plat::backend().start(error)) return fail(error);
  }
  static wchar_t commandLine[1] = {0};
  int status = app.winMain(&module, nullptr, commandLine, SW_SHOW);

  plat::backend().stop();
  plat::instance::reset();
  plat::writeCallCounts();
  return status;
}
