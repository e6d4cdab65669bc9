// The SDL2 backend: one desktop window that shows the device screen, the real clock, keys and
// the mouse.
//
// Implemented:
//   - SDL is loaded (dlopen) when the window is to open: a headless run and the commands never
//     load it or the libraries it brings.
//   - A resizable window of the device screen times the scale, with the title, class names and
//     icon it was made with. At scale 1 the screen composes each frame straight into the
//     window's own surface; otherwise the part that changed is copied into it, nearest-neighbour
//     scaled. That rectangle is shown with SDL_UpdateWindowSurfaceRects: no renderer, so no GL
//     start-up (tens of ms).
//   - The window opens centred in the usable area of the display under the pointer, with the
//     window manager's borders inside it too; a scale that does not fit is lowered to the
//     largest that does (window_fit.h), with one line on standard error. It cannot be made
//     smaller than half the device screen: the minimum is set on the window, and a smaller size
//     that arrives anyway (no window manager enforces it) is put back.
//   - Without a display (no DISPLAY or WAYLAND_DISPLAY, or none answers) start fails with one
//     line instead of falling back to SDL's invisible offscreen driver.
//   - On X11 the window opens on a thread of its own while the program composes its first
//     frame; the first present or wait for input waits for it, and a window that could not be
//     opened is that wait's failure. On Wayland it is open when start returns, drawn through
//     the surface SDL makes with a renderer (X11's is a plain one, without GL).
//   - The window's icon at every size it was given (on X11 all of them, elsewhere the 32).
//   - Keys: arrows, Return and keypad Enter, F1, F2, Escape, Ctrl+A and Ctrl+Q (as 'A' and 'Q'
//     with ctrl); Space is F1, the key the device's ENTER is on. Other keys are not the
//     device's and are dropped.
//   - PageUp and PageDown are a page up or down; each notch of the mouse wheel is one up or
//     down key.
//   - A press of the right mouse button is →; of any other, a tap at device pixels (window
//     pixels / scale).
//   - The close button is Close; a new window size is Resize to that size / scale; the display
//     going away is End (see [display loss]).
//   - raise restores and raises the window; wake makes a wait return.
// Timing: the clock is CLOCK_MONOTONIC in microseconds, now() its milliseconds. SDL's event wait
// takes whole milliseconds and has woken late in some SDL versions: waitInput measures how late
// each wait wakes, waits for events only until that much (and a millisecond) before the
// deadline, and sleeps the last fraction to the deadline's microsecond, so timers fire within
// tens of microseconds of their deadline.
//
// Sections: [loading SDL] [display loss] [window icon] [pixels and input] [the backend]
#include "platform/backends/backend.h"
#include "platform/backends/window_fit.h"
#include "platform/host/clock.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>
#include <setjmp.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace plat {
namespace {

// ---------------------------------------------------------------------------------------------
// [loading SDL]

// The calls of SDL used here. The library is loaded when a window is to open, not when the
// program starts: it brings most of the program's libraries (sound, D-Bus, the display
// servers' own), which a headless run or a command would load for nothing.
#define TAVELKO_SDL_CALLS(X)                                                                   \
  X(SetHint) X(Init) X(GetError) X(TLSCleanup) X(CreateWindow) X(DestroyWindow)               \
  X(ShowWindow) X(RaiseWindow) X(RestoreWindow) X(SetWindowIcon) X(SetWindowSize)             \
  X(SetWindowPosition) X(SetWindowMinimumSize) X(GetWindowBordersSize) X(GetWindowWMInfo)     \
  X(GetWindowSurface) X(UpdateWindowSurface) X(UpdateWindowSurfaceRects) X(GetVersion)        \
  X(CreateRGBSurfaceWithFormatFrom) X(FreeSurface) X(FillRect) X(MapRGB) X(UpperBlitScaled)   \
  X(LockSurface) X(UnlockSurface) X(WaitEvent) X(WaitEventTimeout) X(PollEvent) X(PumpEvents) \
  X(FlushEvent) X(PushEvent) X(StopTextInput) X(GetGlobalMouseState) X(GetNumVideoDisplays)   \
  X(GetDisplayBounds) X(GetDisplayUsableBounds) X(GetCurrentVideoDriver)

struct SdlCalls {
#define TAVELKO_SDL_MEMBER(call) decltype(&SDL_##call) call;
  TAVELKO_SDL_CALLS(TAVELKO_SDL_MEMBER)
#undef TAVELKO_SDL_MEMBER
};

// SDL once loaded (the first window's start loads it); null before.
const SdlCalls* sdl = nullptr;

// Loads SDL; false with the reason in error when it cannot be.
bool loadSdl(std::string& error) {
  if (sdl) return true;
  // Lazily bound: of SDL and the libraries it brings, only the calls made are resolved.
  void* lib = dlopen("libSDL2-2.0.so.0", RTLD_LAZY | RTLD_LOCAL);
  if (!lib) {
    const char* why = dlerror();
    error = std::string("cannot open a window: SDL cannot be loaded (") + (why ? why : "?") + ")";
    return false;
  }
  static SdlCalls calls;
  const char* missing = nullptr;
#define TAVELKO_SDL_LOAD(call)                                                      \
  calls.call = reinterpret_cast<decltype(&SDL_##call)>(dlsym(lib, "SDL_" #call)); \
  if (!calls.call && !missing) missing = "SDL_" #call;
  TAVELKO_SDL_CALLS(TAVELKO_SDL_LOAD)
#undef TAVELKO_SDL_LOAD
  if (missing) {
    error = std::string("cannot open a window: the SDL library has no ") + missing;
    return false;
  }
  sdl = &calls;
  return true;
}

// Sets an environment variable for the life of the object, then puts back what was there.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) saved_ = old, had_ = true;
    setenv(name, value, 1);
  }
  ~ScopedEnv() {
    if (had_)
      setenv(name_, saved_.c_str(), 1);
    else
      unsetenv(name_);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::string saved_;
  bool had_ = false;
};

struct SdlState {
  SDL_Window* window = nullptr;      // the desktop window
  SDL_Surface* surface = nullptr;    // its surface; SDL replaces it when the window resizes
  bool shown = false;                // a frame has been copied into the surface
  std::vector<int> columns;          // for each window column, the frame column it shows
  double scale = 1.0;                // window pixels per device pixel
  int screenW = 0, screenH = 0;      // the device screen the window was made for
  int madeW = 0, madeH = 0;          // the window size made for it
  int minW = 1, minH = 1;            // the smallest window size allowed
  int refusedW = 0, refusedH = 0;    // the last size below the minimum that was put back
  uint64_t guardUs = 3000;           // how early to stop waiting for events before a deadline:
                                     // how late SDL_WaitEventTimeout woke recently (decays)
  std::thread opening;               // opens the window while the first frame is composed;
                                     // joined before anything else touches SDL
  std::string openError;             // why opening failed; empty when it did not
  std::optional<ScopedEnv> cLocale, noBus;  // what the environment is while SDL starts
  std::thread populating;            // makes the first surface's pages while the first frame is
                                     // composed; joined before anything touches the surface
  std::atomic<bool> ready{false};    // the window is open and waits may be woken
  std::atomic<bool> woken{false};    // wake() was called since the last wait took it
  std::atomic<bool> lost{false};     // the display went away: SDL is not called again
  bool onX11 = false;                // SDL's video driver is X11's
  bool iconsPending = false;         // the icon's other sizes are still to be given (X11)
  bool lossReported = false;         // waitInput has given the End event for it
  jmp_buf onLoss;                    // where a lost display returns to (guarded)

  // A process that ends before the window is used leaves the threads to the exit.
  ~SdlState() {
    if (opening.joinable()) opening.detach();
    if (populating.joinable()) populating.detach();
  }
};

SdlState& S() {
  static SdlState s;
  return s;
}

// ---------------------------------------------------------------------------------------------
// [display loss]
//
// When the X server goes away (a logout, a crash), Xlib calls its I/O error handler and then
// ends the process, which would end the drill without its save. The handler returns instead to
// the call of this backend that was talking to the server, which marks the display lost; SDL is
// never called again, and the next wait reports the end, so the program closes as by its close
// button. Only SDL's C code lies between the jump and its target.

thread_local bool guardArmed = false;  // this thread is inside guarded()
thread_local bool waking = false;      // this thread is inside wake()

int onDisplayLost(Display*) {
  if (guardArmed) longjmp(S().onLoss, 1);
  if (waking) {
    // Another thread's wake found the display gone: the user-interface thread finds it too,
    // in its own guarded call, and closes; this thread waits for that.
    S().lost = true;
    for (;;) pause();
  }
  return 0;  // not in a call of ours (the window is still opening): Xlib ends the process
}

// Runs calls, which talk to the display; false when the display is lost (before or meanwhile).
template <class Calls>
bool guarded(Calls&& calls) {
  SdlState& s = S();
  if (s.lost) return false;
  if (guardArmed) {  // inside an outer guard, whose jump target stands
    calls();
    return true;
  }
  guardArmed = true;
  if (setjmp(s.onLoss) != 0) {
    guardArmed = false;
    s.lost = true;
    s.surface = nullptr;
    return false;
  }
  calls();
  guardArmed = false;
  return true;
}

// The X calls used beside SDL's, from the libX11 that SDL loaded.
struct XCalls {
  decltype(&XSetIOErrorHandler) setIOErrorHandler;
  decltype(&XInternAtom) internAtom;
  decltype(&XChangeProperty) changeProperty;
};

const XCalls* x11() {
  static const XCalls* calls = []() -> const XCalls* {
    void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!lib) return nullptr;
    static XCalls x;
    x.setIOErrorHandler =
        reinterpret_cast<decltype(&XSetIOErrorHandler)>(dlsym(lib, "XSetIOErrorHandler"));
    x.internAtom = reinterpret_cast<decltype(&XInternAtom)>(dlsym(lib, "XInternAtom"));
    x.changeProperty = reinterpret_cast<decltype(&XChangeProperty)>(dlsym(lib, "XChangeProperty"));
    if (!x.setIOErrorHandler || !x.internAtom || !x.changeProperty) return nullptr;
    return &x;
  }();
  return calls;
}

// ---------------------------------------------------------------------------------------------
// [window icon]

bool whole(const WindowIcon& icon) {
  return icon.width > 0 && icon.height > 0 &&
         icon.pixels.size() >= size_t(icon.width) * size_t(icon.height);
}

// SDL gives the window one icon, the 32 (or the nearest size).
void applyIcon(SDL_Window* window, const std::vector<WindowIcon>& icons) {
  const WindowIcon* one = nullptr;
  for (const WindowIcon& icon : icons)
    if (whole(icon) && (!one || std::abs(icon.width - 32) < std::abs(one->width - 32))) one = &icon;
  if (!one) return;
  const WindowIcon& icon = *one;
  SDL_Surface* surface = sdl->CreateRGBSurfaceWithFormatFrom(
      const_cast<uint32_t*>(icon.pixels.data()), icon.width, icon.height, 32, icon.width * 4,
      SDL_PIXELFORMAT_ARGB8888);
  if (!surface) return;
  sdl->SetWindowIcon(window, surface);
  sdl->FreeSurface(surface);
}

// On X11 the window gets all of them (_NET_WM_ICON holds any number of sizes), so the desktop
// draws none scaled. Some hundred kilobytes go to the server: done once the first frame is
// shown, not in the window's start.
void applyX11Icons(SDL_Window* window, const std::vector<WindowIcon>& icons) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!sdl->GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || !x11()) return;
  std::vector<unsigned long> data;  // format 32 is a long per item
  for (const WindowIcon& i : icons) {
    if (!whole(i)) continue;
    data.push_back(unsigned(i.width));
    data.push_back(unsigned(i.height));
    data.insert(data.end(), i.pixels.begin(), i.pixels.begin() + ptrdiff_t(i.width) * i.height);
  }
  const XCalls& x = *x11();
  Display* display = info.info.x11.display;
  const Atom property = x.internAtom(display, "_NET_WM_ICON", False);
  const Atom cardinal = x.internAtom(display, "CARDINAL", False);
  x.changeProperty(display, info.info.x11.window, property, cardinal, 32, PropModeReplace,
                   reinterpret_cast<const unsigned char*>(data.data()), int(data.size()));
}

// ---------------------------------------------------------------------------------------------
// [pixels and input]


bool nonEmpty(const char* s) { return s && *s; }

// SDL counts its wait in whole milliseconds of its own clock, so a wait can end up to a
// millisecond past what was asked even when nothing else delays it.
constexpr uint64_t kMinGuardUs = 2000;
constexpr uint64_t kMaxGuardUs = 50 * 1000;

// True for 32-bit pixels laid out as the frame's.
bool isXrgb(const SDL_PixelFormat* f) {
  return f->BytesPerPixel == 4 && f->Rmask == 0xFF0000 && f->Gmask == 0xFF00 && f->Bmask == 0xFF;
}

// Copies the part changed of frame (frame pixels) into dst, each frame pixel becoming scale x
// scale window pixels (nearest neighbour); with whole, all of dst, black beyond the scaled
// frame. At scale 1 rows are copied as they are. Returns the window rectangle written.
// columns is scratch space.
SDL_Rect copyScaled(const Surface& frame, SDL_Surface* dst, double scale,
                    std::vector<int>& columns, const RECT& changed, bool whole) {
  const int W = dst->w, H = dst->h;
  const SDL_Rect all{0, 0, W, H};
  // Window pixels that show the frame: those whose frame pixel exists.
  const int shownW = std::min(W, int(std::ceil(frame.width * scale)));
  const int shownH = std::min(H, int(std::ceil(frame.height * scale)));
  const SDL_PixelFormat* f = dst->format;
  if (!isXrgb(f)) {
    // Another layout: let SDL convert while it stretches.
    SDL_Surface* src = sdl->CreateRGBSurfaceWithFormatFrom(
        const_cast<uint32_t*>(frame.pixels.data()), frame.width, frame.height, 32,
        frame.width * 4, SDL_PIXELFORMAT_RGB888);
    if (!src) return SDL_Rect{0, 0, 0, 0};
    sdl->FillRect(dst, nullptr, sdl->MapRGB(f, 0, 0, 0));
    SDL_Rect to{0, 0, shownW, shownH};
    SDL_Rect from{0, 0, std::min(frame.width, int(std::ceil(shownW / scale))),
                  std::min(frame.height, int(std::ceil(shownH / scale)))};
    sdl->UpperBlitScaled(src, &from, dst, &to);
    sdl->FreeSurface(src);
    return all;
  }
  // The window pixels that show the changed frame pixels, a pixel more on each side for the
  // rounding of the scale.
  const RECT part = intersect(changed, RECT{0, 0, frame.width, frame.height});
  int x0 = 0, y0 = 0, x1 = shownW, y1 = shownH;
  if (!whole) {
    if (isEmpty(part)) return SDL_Rect{0, 0, 0, 0};
    const bool exact = scale == 1.0;
    x0 = std::max(0, int(std::floor(part.left * scale)) - (exact ? 0 : 1));
    y0 = std::max(0, int(std::floor(part.top * scale)) - (exact ? 0 : 1));
    x1 = std::min(shownW, int(std::ceil(part.right * scale)) + (exact ? 0 : 1));
    y1 = std::min(shownH, int(std::ceil(part.bottom * scale)) + (exact ? 0 : 1));
    if (x1 <= x0 || y1 <= y0) return SDL_Rect{0, 0, 0, 0};
  }
  if (SDL_MUSTLOCK(dst) && sdl->LockSurface(dst) != 0) return SDL_Rect{0, 0, 0, 0};
  auto* base = static_cast<uint8_t*>(dst->pixels);
  auto rowAt = [&](int y) {
    return reinterpret_cast<uint32_t*>(base + size_t(y) * size_t(dst->pitch));
  };
  if (scale == 1.0) {
    for (int y = y0; y < y1; ++y)
      std::memcpy(rowAt(y) + x0, frame.pixels.data() + size_t(y) * size_t(frame.width) + x0,
                  size_t(x1 - x0) * 4);
  } else {
    columns.resize(size_t(shownW));
    for (int x = x0; x < x1; ++x) columns[size_t(x)] = std::min(frame.width - 1, int(x / scale));
    int lastSource = -1;
    for (int y = y0; y < y1; ++y) {
      uint32_t* row = rowAt(y);
      const int sy = std::min(frame.height - 1, int(y / scale));
      if (sy == lastSource) {
        // The same frame row as the row above: copy that.
        std::memcpy(row + x0, rowAt(y - 1) + x0, size_t(x1 - x0) * 4);
        continue;
      }
      const uint32_t* from = frame.pixels.data() + size_t(sy) * size_t(frame.width);
      for (int x = x0; x < x1; ++x) row[x] = from[columns[size_t(x)]];
      lastSource = sy;
    }
  }
  if (whole) {
    for (int y = 0; y < H; ++y) {
      uint32_t* row = rowAt(y);
      std::fill(row + (y < shownH ? shownW : 0), row + W, 0u);
    }
  }
  if (SDL_MUSTLOCK(dst)) sdl->UnlockSurface(dst);
  return whole ? all : SDL_Rect{x0, y0, x1 - x0, y1 - y0};
}

int toDevice(int windowPixels) {
  return int(std::floor(windowPixels / S().scale));
}

// The window became w x h: the device screen becomes that size over the scale. A size below
// the minimum is put back to it once (a window manager enforces the minimum itself; without one
// nothing else does), and the device screen is never made smaller than the minimum's.
bool resized(int w, int h, std::vector<InputEvent>& out) {
  SdlState& s = S();
  if (w < s.minW || h < s.minH) {
    if (w != s.refusedW || h != s.refusedH) sdl->SetWindowSize(s.window, std::max(w, s.minW),
                                                              std::max(h, s.minH));
    s.refusedW = w;
    s.refusedH = h;
    w = std::max(w, s.minW);
    h = std::max(h, s.minH);
  } else {
    s.refusedW = s.refusedH = 0;
  }
  // The old surface is freed by SDL; the next frame (of the new size) goes to the new one.
  s.surface = sdl->GetWindowSurface(s.window);
  s.shown = false;
  InputEvent ev;
  ev.type = InputEvent::Resize;
  if (w == s.madeW && h == s.madeH) {
    // The size made for the device screen: that screen, whatever the rounding of the scale.
    ev.width = s.screenW;
    ev.height = s.screenH;
  } else {
    // Whole device pixels only; the epsilon keeps 336 / 1.4 at 240.
    ev.width = int(std::floor(w / s.scale + 1e-9));
    ev.height = int(std::floor(h / s.scale + 1e-9));
  }
  if (ev.width <= 0 || ev.height <= 0) return false;
  out.push_back(ev);
  return true;
}

// The wheel's notches as up (away from the user) or down keys, as many as it turned.
bool wheel(const SDL_MouseWheelEvent& w, std::vector<InputEvent>& out) {
  int notches = w.direction == SDL_MOUSEWHEEL_FLIPPED ? -w.y : w.y;
  notches = std::clamp(notches, -100, 100);  // a runaway device, not a hand
  InputEvent ev;
  ev.type = InputEvent::Key;
  ev.vk = notches > 0 ? VK_UP : VK_DOWN;
  for (int n = std::abs(notches); n > 0; --n) out.push_back(ev);
  return notches != 0;
}

// Appends the device event for e, if it is one. Returns false for events the device has not.
bool translate(const SDL_Event& e, std::vector<InputEvent>& out) {
  InputEvent ev;
  switch (e.type) {
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
        ev.type = InputEvent::Close;
      } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        return resized(e.window.data1, e.window.data2, out);
      } else {
        // The surface still holds the last frame: show it again.
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED && S().surface && S().shown)
          sdl->UpdateWindowSurface(S().window);
        return false;
      }
      break;
    case SDL_KEYDOWN: {
      // A press only: the platform makes the release (WM_KEYUP) with it.
      ev.type = InputEvent::Key;
      const bool ctrl = (e.key.keysym.mod & KMOD_CTRL) != 0;
      switch (e.key.keysym.sym) {
        case SDLK_LEFT: ev.vk = VK_LEFT; break;
        case SDLK_UP: ev.vk = VK_UP; break;
        case SDLK_RIGHT: ev.vk = VK_RIGHT; break;
        case SDLK_DOWN: ev.vk = VK_DOWN; break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: ev.vk = VK_RETURN; break;
        case SDLK_F1:
        case SDLK_SPACE: ev.vk = VK_F1; break;  // Space: the left soft key, ENTER
        case SDLK_F2: ev.vk = VK_F2; break;
        case SDLK_ESCAPE: ev.vk = VK_ESCAPE; break;
        case SDLK_PAGEUP:
        case SDLK_PAGEDOWN:
          ev.type = InputEvent::Page;
          ev.vk = e.key.keysym.sym == SDLK_PAGEUP ? VK_UP : VK_DOWN;
          break;
        case SDLK_a:
        case SDLK_q:
          if (!ctrl) return false;
          ev.vk = e.key.keysym.sym == SDLK_a ? 'A' : 'Q';
          ev.ctrl = true;
          break;
        default:
          return false;
      }
      break;
    }
    case SDL_MOUSEWHEEL:
      return wheel(e.wheel, out);
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.button == SDL_BUTTON_RIGHT) {
        // A right click is →: an answer missed, nothing on any other screen.
        ev.vk = VK_RIGHT;
        break;
      }
      ev.type = InputEvent::Tap;
      ev.x = toDevice(e.button.x);
      ev.y = toDevice(e.button.y);
      break;
    case SDL_QUIT:
      // Nothing here asks SDL for one (no signal handlers, a closed window does not quit): SDL
      // sends it when the display goes away.
      ev.type = InputEvent::End;
      break;
    default:
      return false;
  }
  out.push_back(ev);
  return true;
}

// ---------------------------------------------------------------------------------------------
// [the backend]

class SdlBackend : public Backend {
 public:
  explicit SdlBackend(const SdlOptions& options) : options_(options) {}

  bool start(std::string& error) override {
    SdlState& s = S();
    s.scale = options_.scale > 0 ? options_.scale : 1.0;
    // SDL falls back to an invisible offscreen driver when no display answers; a window nobody
    // can see would wait for input forever. Unless a driver is asked for by name, try only the
    // desktops that are named in the environment.
    const bool driverAsked = nonEmpty(std::getenv("SDL_VIDEODRIVER"));
    if (!driverAsked) {
      const bool x11 = nonEmpty(std::getenv("DISPLAY"));
      const bool wayland = nonEmpty(std::getenv("WAYLAND_DISPLAY"));
      if (!x11 && !wayland) {
        error = "no display to open a window on (DISPLAY and WAYLAND_DISPLAY are not set); "
                "use --headless to run without one";
        return false;
      }
      drivers_ = x11 && wayland ? "x11,wayland" : x11 ? "x11" : "wayland";
    }
    // The class names that the desktop file gives, so that the desktop shows the window under
    // its entry. SDL 2 reads them from the environment when it starts; a user's own setting
    // stays.
    if (!options_.windowClass.empty())
      setenv("SDL_VIDEO_X11_WMCLASS", options_.windowClass.c_str(), 0);
    if (!options_.appId.empty()) setenv("SDL_VIDEO_WAYLAND_WMCLASS", options_.appId.c_str(), 0);
    // The program takes no text input, so it needs no input method: SDL opens one in the
    // user's locale while it starts, and Xlib then reads that locale's compose table (10-20
    // ms). In the C locale there is none to read.
    s.cLocale.emplace("LC_ALL", "C");
    // With no session bus named, SDL's start has D-Bus autolaunch one, which forks a helper
    // (milliseconds, and a bus daemon where one can be launched) for a program that uses no
    // bus. An address D-Bus cannot use makes that fail at once.
    if (!nonEmpty(std::getenv("DBUS_SESSION_BUS_ADDRESS")))
      s.noBus.emplace("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    // On X11 the window opens on a thread while the program composes its first frame. The
    // environment is set before the thread starts and put back only after it has ended, so
    // nothing changes it while both run. Xlib may be used from one thread after another; on
    // Wayland the window's surface is drawn with a GL context, which stays with the thread
    // that made it, so there the window opens on this thread before start returns.
    const bool onX11 = driverAsked ? std::strcmp(std::getenv("SDL_VIDEODRIVER"), "x11") == 0
                                   : nonEmpty(std::getenv("DISPLAY"));
    s.openError.clear();
    if (!onX11) {
      s.openError = open();
      return opened(error);
    }
    s.opening = std::thread([this] {
      S().openError = open();
      if (sdl) sdl->TLSCleanup();  // what SDL keeps for a thread it did not make (its error text)
    });
    return true;
  }

  void stop() override {
    SdlState& s = S();
    std::string ignored;
    opened(ignored);
    if (s.populating.joinable()) s.populating.join();
    s.ready = false;
    // On Wayland the window's surface is a GL one: destroying the last such window unloads the
    // GL driver, which strands its allocations (as SDL_Quit would, below). The compositor
    // closes the window when the process ends.
    if (s.window && s.onX11) guarded([&] { sdl->DestroyWindow(s.window); });  // frees its surface
    s.window = nullptr;
    s.surface = nullptr;
    s.shown = false;
    // No SDL_Quit: it unloads the X libraries that SDL opened, which strands their allocations
    // for the life of the process (and the leak checker reports them). The process ends right
    // after stop; a later start initialises SDL again as usual.
  }

  WaitResult waitInput(uint64_t deadline, std::vector<InputEvent>& out,
                       std::string& error) override {
    SdlState& s = S();
    if (!opened(error)) return WaitResult::Failed;
    if (s.populating.joinable()) s.populating.join();  // events may replace the surface
    s.ready = true;
    if (s.lost) return displayLost(out, error);
    if (s.iconsPending) {  // the first frame is shown by now
      s.iconsPending = false;
      guarded([&] { applyX11Icons(s.window, options_.icons); });
    }
    if (s.woken.exchange(false)) return WaitResult::Input;
    const size_t before = out.size();
    if (!guarded([&] { waitEvents(deadline, out, before); })) return displayLost(out, error);
    return WaitResult::Input;
  }

  // The wait itself: SDL's events until some are the device's, the deadline comes, or wake.
  void waitEvents(uint64_t deadline, std::vector<InputEvent>& out, size_t before) {
    SdlState& s = S();
    // The deadline is a millisecond of now(): it has come at the first microsecond of it.
    const uint64_t deadlineUs = deadline == kNoDeadline ? kNoDeadline : deadline * 1000;
    SDL_Event e;
    while (out.size() == before) {
      const uint64_t start = monotonicMicros();
      if (start >= deadlineUs) break;
      const uint64_t remaining = deadlineUs - start;
      bool got;
      if (deadline == kNoDeadline) {
        got = sdl->WaitEvent(&e) == 1;
      } else if (remaining >= s.guardUs + 1000) {
        // Wait for events in whole milliseconds, waking early by the lateness seen so far.
        const uint64_t timeoutMs = std::min<uint64_t>((remaining - s.guardUs) / 1000, 60 * 1000);
        got = sdl->WaitEventTimeout(&e, int(timeoutMs)) == 1;
        if (!got) {
          const uint64_t due = start + timeoutMs * 1000;
          const uint64_t late = std::max<uint64_t>(monotonicMicros(), due) - due;
          // Follow lateness up at once, down slowly; never less than kMinGuardUs of room.
          s.guardUs = late + 500 > s.guardUs ? std::min<uint64_t>(late + 500, kMaxGuardUs)
                                             : std::max<uint64_t>(s.guardUs - 50, kMinGuardUs);
        }
      } else {
        // The last fraction: one sleep to the deadline itself. (Waking often to look for input
        // would cost the wake at the deadline its promptness on a busy machine; input that comes
        // meanwhile waits these few milliseconds.)
        got = sdl->PollEvent(&e) == 1;
        if (!got) sleepUntilMicros(deadlineUs);
      }
      if (!got) continue;
      translate(e, out);
      // Take what arrived together with it.
      while (sdl->PollEvent(&e) == 1) translate(e, out);
      if (s.woken.exchange(false)) break;
    }
  }

  // After the display is lost: one End event, then a failure for any wait after it (a box
  // that the close opened, which nobody can answer now).
  WaitResult displayLost(std::vector<InputEvent>& out, std::string& error) {
    SdlState& s = S();
    if (!s.lossReported) {
      s.lossReported = true;
      InputEvent ev;
      ev.type = InputEvent::End;
      out.push_back(ev);
      return WaitResult::Input;
    }
    error = "the display was lost";
    return WaitResult::Failed;
  }

  void present(const Surface& frame, const RECT& changed) override {
    SdlState& s = S();
    if (!drawableSurface() || frame.width <= 0 || frame.height <= 0 ||
        frame.pixels.size() < size_t(frame.width) * size_t(frame.height))
      return;
    // A surface that has not shown a frame yet (a new window, a new size) takes all of it.
    guarded([&] {
      const SDL_Rect written =
          copyScaled(frame, s.surface, s.scale, s.columns, changed, !s.shown);
      s.shown = true;
      if (written.w > 0 && written.h > 0) sdl->UpdateWindowSurfaceRects(s.window, &written, 1);
    });
  }

  // At scale 1, a window surface of the frame's size and layout is composed into as it is.
  uint32_t* framePixels(int width, int height, size_t& pitch, bool& stale) override {
    SdlState& s = S();
    const SDL_Surface* d = drawableSurface();
    if (!d || s.scale != 1.0 || d->w != width || d->h != height || SDL_MUSTLOCK(d) ||
        !isXrgb(d->format) || d->pitch % 4 != 0 || !d->pixels)
      return nullptr;
    pitch = size_t(d->pitch) / 4;
    stale = !s.shown;
    return static_cast<uint32_t*>(d->pixels);
  }

  void presentInPlace(const RECT& changed) override {
    SdlState& s = S();
    if (!s.window || !s.surface || s.lost) return;
    s.shown = true;
    const RECT part = intersect(changed, RECT{0, 0, s.surface->w, s.surface->h});
    if (isEmpty(part)) return;
    const SDL_Rect r{part.left, part.top, part.right - part.left, part.bottom - part.top};
    guarded([&] { sdl->UpdateWindowSurfaceRects(s.window, &r, 1); });
  }

  uint64_t now() override { return monotonicMicros() / 1000; }

  void raise() override {
    SdlState& s = S();
    std::string error;
    if (!opened(error) || !s.window) return;
    guarded([&] {
      sdl->RestoreWindow(s.window);
      sdl->RaiseWindow(s.window);
    });
  }

  // A waitInput under way is woken by an event of no meaning; before the window is open, the
  // next wait sees woken at its start.
  void wake() override {
    SdlState& s = S();
    s.woken = true;
    if (s.ready && !s.lost) {
      SDL_Event e{};
      e.type = SDL_USEREVENT;
      waking = true;  // on X11 SDL wakes its wait with an event sent to the display
      sdl->PushEvent(&e);
      waking = false;
    }
  }

 private:
  // Waits for the window to be open and puts the environment back; false with the reason in
  // error when it could not be opened.
  bool opened(std::string& error) {
    SdlState& s = S();
    if (s.opening.joinable()) s.opening.join();
    s.cLocale.reset();
    s.noBus.reset();
    if (s.openError.empty()) return true;
    error = s.openError;
    return false;
  }

  // The window's surface to draw into, once the window is open and the surface's pages are
  // made; null without one (a window that could not be opened is the next wait's failure).
  SDL_Surface* drawableSurface() {
    SdlState& s = S();
    std::string error;
    if (!opened(error)) return nullptr;
    if (s.populating.joinable()) s.populating.join();
    if (!s.window || s.lost) return nullptr;
    if (!s.surface) guarded([&] { s.surface = sdl->GetWindowSurface(s.window); });
    return s.surface;
  }

  // Starts SDL and opens the window: what start does once the environment is set. Returns why
  // it failed, or an empty string.
  std::string open() {
    SdlState& s = S();
    // Loading SDL is part of opening: on X11 it happens beside the first frame's composition.
    if (std::string error; !loadSdl(error)) return error;
    if (!drivers_.empty()) sdl->SetHint(SDL_HINT_VIDEODRIVER, drivers_.c_str());
    // The close button is the window's own event only: no SDL_QUIT after it. Signals are the
    // platform's (end_request.h), not SDL's.
    sdl->SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    sdl->SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (sdl->Init(SDL_INIT_VIDEO) != 0)
      return std::string("cannot open a window: ") + sdl->GetError();
    // On X11 a plain software window surface: no GL context behind it. Wayland has no such
    // surface: SDL makes it with a renderer there.
    const char* driver = sdl->GetCurrentVideoDriver();
    const bool onX11 = driver && std::strcmp(driver, "x11") == 0;
    s.onX11 = onX11;
    if (onX11) sdl->SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    s.screenW = options_.screenWidth;
    s.screenH = options_.screenHeight;
    // Made hidden where it fits, then shown: it never appears off the screen.
    Area usable;
    const bool areaKnown = usableArea(usable);
    WindowFit fit =
        areaKnown ? fitWindow(usable, {}, s.screenW, s.screenH, s.scale) : WindowFit{};
    if (!areaKnown) {
      fit.scale = s.scale;
      fit.client = Area{int(SDL_WINDOWPOS_CENTERED), int(SDL_WINDOWPOS_CENTERED),
                        std::max(1, int(std::lround(s.screenW * s.scale))),
                        std::max(1, int(std::lround(s.screenH * s.scale)))};
    }
    s.window = sdl->CreateWindow(options_.title.c_str(), fit.client.x, fit.client.y,
                                fit.client.width, fit.client.height,
                                SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    if (!s.window) return std::string("cannot open a window: ") + sdl->GetError();
    applyIcon(s.window, options_.icons);
    s.iconsPending = onX11;
    // A lost X server ends the drill as its close button does (see guarded).
    if (onX11 && x11()) x11()->setIOErrorHandler(onDisplayLost);
    use(fit);
    sdl->ShowWindow(s.window);
    // The window manager's borders are known once it has framed the window (SDL reads them
    // from the events it pumps): make room for them. SDL places the client area, so the
    // position is given again with them known.
    sdl->PumpEvents();
    Borders b;
    if (areaKnown && sdl->GetWindowBordersSize(s.window, &b.top, &b.left, &b.bottom, &b.right) == 0 &&
        (b.top || b.left || b.bottom || b.right)) {
      const WindowFit framed = fitWindow(usable, b, s.screenW, s.screenH, options_.scale);
      if (framed.client.width != fit.client.width || framed.client.height != fit.client.height) {
        sdl->SetWindowSize(s.window, framed.client.width, framed.client.height);
        // Sizes reported before this one were of the unframed fit.
        sdl->PumpEvents();
        sdl->FlushEvent(SDL_WINDOWEVENT);
      }
      sdl->SetWindowPosition(s.window, framed.client.x, framed.client.y);
      fit = framed;
      use(fit);
    }
    if (fit.lowered)
      std::fprintf(stderr,
                   "tavelko: a window at scale %g does not fit the usable area of the screen "
                   "(%dx%d); using scale %g\n",
                   options_.scale, usable.width, usable.height, fit.scale);
    s.surface = sdl->GetWindowSurface(s.window);
    if (!s.surface) {
      const std::string error = std::string("cannot open a window: ") + sdl->GetError();
      sdl->DestroyWindow(s.window);
      s.window = nullptr;
      return error;
    }
    sdl->StopTextInput();  // keys only: no text events to make for each press
    // The surface's pages are made (without changing a byte) while the program composes its
    // first frame, instead of one fault at a time as that frame is copied in.
    if (s.surface->pixels && s.surface->pitch > 0) {
      const auto at = reinterpret_cast<uintptr_t>(s.surface->pixels);
      const size_t bytes = size_t(s.surface->pitch) * size_t(s.surface->h);
      s.populating = std::thread([at, bytes] {
        const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
        const uintptr_t begin = at & ~(page - 1);
        madvise(reinterpret_cast<void*>(begin), at + bytes - begin, MADV_POPULATE_WRITE);
      });
    }
    return {};
  }

  // The usable area (without panels and docks) of the display under the pointer, else of the
  // first display. False when SDL knows no display's bounds.
  static bool usableArea(Area& out) {
    int px = 0, py = 0;
    sdl->GetGlobalMouseState(&px, &py);
    const SDL_Point pointer{px, py};
    int display = 0;
    for (int i = 0, n = sdl->GetNumVideoDisplays(); i < n; ++i) {
      SDL_Rect r;
      if (sdl->GetDisplayBounds(i, &r) == 0 && SDL_PointInRect(&pointer, &r)) {
        display = i;
        break;
      }
    }
    SDL_Rect r;
    if (sdl->GetDisplayUsableBounds(display, &r) != 0 || r.w <= 0 || r.h <= 0) {
      if (sdl->GetDisplayBounds(display, &r) != 0 || r.w <= 0 || r.h <= 0) return false;
    }
    out = Area{r.x, r.y, r.w, r.h};
    return true;
  }

  // Takes the fit's scale and size as the window's, and its minimum size from them.
  void use(const WindowFit& fit) {
    SdlState& s = S();
    s.scale = fit.scale;
    s.madeW = fit.client.width;
    s.madeH = fit.client.height;
    minimumWindow(fit, s.screenW, s.screenH, s.minW, s.minH);
    sdl->SetWindowMinimumSize(s.window, s.minW, s.minH);
  }

  SdlOptions options_;
  std::string drivers_;  // SDL's video drivers to try, as the environment names the desktops
};

}  // namespace

std::unique_ptr<Backend> makeSdlBackend(const SdlOptions& options) {
  return std::make_unique<SdlBackend>(options);
}

}  // namespace plat
