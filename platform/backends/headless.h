// The headless backend: no window, the screen in memory, a virtual clock and a script of input.
//
// The headless backend keeps the last frame presented, keeps a virtual clock that moves only
// when the script waits (it jumps to the next timer deadline), and reads input from a script:
//
//   LEFT RIGHT UP DOWN RETURN F1 F2 ESCAPE CTRL+A CTRL+Q   keys; several on a line come together
//   tap X Y          a tap at device pixel (X, Y)
//   wait             run the timers until none is pending (at most 10 virtual minutes)
//   shot FILE.png    write the frame last presented
//   close            the desktop window's close button
//   # comment, blank lines
#pragma once

#include "platform/backends/backend.h"

#include <memory>
#include <optional>
#include <string>

namespace plat {

class HeadlessBackend : public Backend {
 public:
  // Replaces the script with text; name is used in error messages. False, with a one-line
  // message naming the line in error, when a line is malformed (the script is then empty).
  virtual bool setScript(const std::string& text, const std::string& name,
                         std::string& error) = 0;
  // Sets the virtual clock.
  virtual void setClock(uint64_t ms) = 0;
};

struct HeadlessOptions {
  std::string script;             // the script file start() reads; none when empty
  std::optional<uint64_t> clock;  // the virtual clock's start; the real clock's now when unset
  bool realClock = false;         // time is the real clock and a wait really waits
};
std::unique_ptr<HeadlessBackend> makeHeadlessBackend(const HeadlessOptions& options);

}  // namespace plat
