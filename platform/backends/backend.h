// The backend: what the platform needs from the machine it runs on, and no more.
//
// Two implement it: backend_sdl.cpp (a real window, the real clock) and backend_headless.cpp
// (memory, a virtual clock, input from a script). Everything Win32-shaped lives above it. A
// backend sees pixels (surface.h) and input events, and is given what it needs when it is made:
// it reads none of the platform's state.
#pragma once

#include "platform/gdi/surface.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat {

struct InputEvent {
  enum Type {
    Key,        // a key press: vk (with ctrl for Ctrl+key); the platform makes its release
    Page,       // a page up or down (vk VK_UP or VK_DOWN): the platform makes one press of vk
                // for each text line that fits in the main window
    Tap,        // a press of the pointer at x, y (device pixels)
    Close,      // the desktop window's close button
    Resize,     // the device screen becomes width x height
    End,        // the display went away: the program is to end as if told to (a signal)
  };
  Type type = Key;
  UINT vk = 0;
  bool ctrl = false;
  int x = 0, y = 0;
  int width = 0, height = 0;
};

inline constexpr uint64_t kNoDeadline = UINT64_MAX;

// What waitInput found.
enum class WaitResult {
  Input,   // events were appended, or the deadline came
  Ended,   // no input will ever come again (the script is done)
  Failed,  // the backend cannot go on; error says why, on one line
};

class Backend {
 public:
  virtual ~Backend() = default;
  // Opens the window (or reads the script); false with a one-line reason in error on failure.
  virtual bool start(std::string& error) = 0;
  virtual void stop() = 0;
  // Called when the platform has nothing left to do before deadline (a time of now()). Appends
  // the events that arrive until then (several at once when they came together).
  virtual WaitResult waitInput(uint64_t deadline, std::vector<InputEvent>& out,
                               std::string& error) = 0;
  // Shows a composed frame of the device screen (when it was not composed in framePixels).
  // changed holds every pixel that differs from the frame presented before (the whole frame
  // the first time and whenever its size changes); a backend may copy and show only that part.
  virtual void present(const Surface& frame, const RECT& changed) = 0;
  // Memory in which a frame of width x height can be composed where the backend shows it from,
  // rows pitch pixels apart, for presentInPlace to show without a copy. Null when there is none
  // of that size: frames then go to present. stale: it does not hold the frame shown last, so
  // all of the frame must be composed into it.
  virtual uint32_t* framePixels(int width, int height, size_t& pitch, bool& stale) {
    (void)width, (void)height, (void)pitch, (void)stale;
    return nullptr;
  }
  // Shows the frame composed into framePixels; changed as for present.
  virtual void presentInPlace(const RECT& changed) { (void)changed; }
  // Milliseconds of a monotonic clock.
  virtual uint64_t now() = 0;
  // Brings the desktop window to the front, restored if it was minimised (a second start asked).
  virtual void raise() {}
  // Makes a waitInput under way, or the next one, return soon. Safe from any thread.
  virtual void wake() {}
};

// The backend in use. The platform's entry sets it once before anything runs (tests: their
// reset); asking for it before then is a fault and ends the process with a message.
Backend& backend();
void setBackend(std::unique_ptr<Backend> b);

// The desktop window's icon: ARGB pixels (alpha 0 = transparent), rows from the top.
struct WindowIcon {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
};

// What the SDL backend needs: the window's title (UTF-8), class names and icons, the device
// screen and the window's size over it.
struct SdlOptions {
  std::string title;
  std::string windowClass;  // X11 WM_CLASS; empty: SDL's default (the executable's name)
  std::string appId;        // Wayland application id; empty: SDL's default
  std::vector<WindowIcon> icons;  // the same icon at each size, smallest first; none when empty
  int screenWidth = 480;
  int screenHeight = 640;
  double scale = 1.0;
};
// Null when this build has no window backend.
std::unique_ptr<Backend> makeSdlBackend(const SdlOptions& options);

}  // namespace plat
