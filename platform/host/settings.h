// The platform's options: what device the application runs on. Set by the platform's main from
// the command line (platform.h), read by every part of the platform.
#pragma once

#include <cstdint>
#include <string>

namespace plat {

struct Settings {
  bool headless = false;
  std::string programFolder;   // absolute POSIX path, no trailing slash (except "/")
  std::string moduleName;      // the executable's file name as GetModuleFileNameW shows it
  std::string script;          // --script FILE (headless)
  std::string textLog;         // --text-log FILE
  int screenWidth = 480;
  int screenHeight = 640;
  int dpi = 192;
  double scale = 1.0;
  unsigned codePage = 932;     // CP_ACP
  bool ticksGiven = false;
  uint32_t ticks = 0;          // --ticks N: the virtual clock's start
  bool fixedFont = false;      // the fixed-metrics font instead of the system's (tests)
  std::string trace;           // --trace FILE: real microseconds of each input and frame
  bool realClock = false;      // --real-clock: headless time is the real clock
  std::string callCounts;      // --call-counts FILE: faultable call counts written at exit (tests)
};

Settings& settings();

// Device geometry that the shell and the screen share.
inline constexpr int kTaskbarHeight = 52;
inline constexpr int kMenuBarHeight = 52;

}  // namespace plat
