// The backend: what the platform needs from the machine it runs on, and no more.
//
// Two implement it: backend_sdl.cpp (a real window, the real clock) and backend_headless.cpp
// (memory, a virtual clock, input from a script). Everything Win32-shaped lives above it.
#pragma once

#include "platform/window/objects.h"

#include <cstdint>
#include <vector>

namespace plat {

struct InputEvent {
  enum Type {
    Key,        // a key press: vk (with ctrl for Ctrl+key)
    KeyUp,      // its release
    Tap,        // a press of the pointer at x, y (device pixels)
    Close,      // the desktop window's close button
    Resize,     // the device screen becomes width x height
  };
  Type type = Key;
  UINT vk = 0;
  bool ctrl = false;
  int x = 0, y = 0;
  int width = 0, height = 0;
};

inline constexpr uint64_t kNoDeadline = UINT64_MAX;

class Backend {
 public:
  virtual ~Backend() = default;
  // Opens the window (or the script); false with a message on standard error on failure.
  virtual bool start() = 0;
  virtual void stop() = 0;
  // Called when the platform has nothing left to do before deadline (a time of now()). Appends
  // the events that arrive until then (several at once when they came together) and returns
  // true; returns false when no input will ever come again (the script is done).
  virtual bool waitInput(uint64_t deadline, std::vector<InputEvent>& out) = 0;
  // Shows a composed frame of the device screen.
  virtual void present(const Surface& frame) = 0;
  // Milliseconds of a monotonic clock.
  virtual uint64_t now() = 0;
};

// The backend in use; set once at start by the platform's main.
Backend& backend();
void setBackend(std::unique_ptr<Backend> b);

std::unique_ptr<Backend> makeHeadlessBackend();
std::unique_ptr<Backend> makeSdlBackend();

// The desktop window's icon (SDL backend; mask 1 = transparent). May be called before or after
// start; without the SDL backend it is kept and unused. The platform's main calls it with the
// application's icon resource.
void setWindowIcon(const ICON_IMAGE_RES& image);

}  // namespace plat
