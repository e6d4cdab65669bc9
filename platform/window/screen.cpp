// The device screen: every frame is put together here from the taskbar and the surfaces of the
// visible windows, presented through the backend, and handed to the text log (text_log.cpp).
//
// The taskbar is the shell's (shell/taskbar.cpp), given to the screen through setTaskbar: it is
// composed above the windows and takes the taps on it first. Windows are copied in z-order, each
// child over its parent and clipped to it; a window copied over another hides the text runs
// whose top-left corner it covers, so the log says what can be seen. Unlike Windows there is no
// non-client area: a window's surface is its whole rectangle.
//
// Only the part of the frame that changed since the last one is composed again: the rectangle
// that drawing into windows touched, or the whole screen after windows moved, appeared or
// vanished. Black goes only where no window or taskbar covers the screen. The text runs are
// gathered whole every frame, so the log reads the same as if every pixel were composed again.
#include "platform/window/screen.h"

#include "platform/backends/backend.h"
#include "platform/host/settings.h"
#include "platform/host/state_reset.h"
#include "platform/host/trace.h"
#include "platform/window/text_log.h"
#include "platform/window/window_manager.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace plat {
namespace {

struct ScreenState {
  Surface frame;              // the frame last composed and presented (no pixels while it is
                              // composed in the backend's)
  bool changed = false;       // markChanged() since the last frame
  RECT damage{0, 0, 0, 0};    // the part of the frame to compose again (screen coordinates)
  bool frameBehind = false;   // the last frame was composed in the backend's pixels, not frame's
  unsigned frameNumber = 0;   // frames presented since the reset
};

// The bar above the windows; constant-initialised, so it may be set before any start.
constinit screen::Taskbar taskbarHooks{};

ScreenState& S() {
  static ScreenState s;
  return s;
}

// Where a frame's pixels are composed: its own, or the backend's that it is shown from.
struct Pixels {
  uint32_t* at;
  size_t pitch;  // pixels from one row to the next
  uint32_t* row(LONG y) const { return at + size_t(y) * pitch; }
};

// Copies src with its top-left at (x, y) into dst, limited to clip (dst coordinates): the
// pixels inside damage (into to, dst's pixels), and the text runs that start inside the copied
// area.
void blit(Surface& dst, Pixels to, const Surface& src, int x, int y, const RECT& clip,
          const RECT& damage) {
  RECT area = intersect(RECT{x, y, x + src.width, y + src.height}, clip);
  area = intersect(area, RECT{0, 0, dst.width, dst.height});
  if (area.right <= area.left || area.bottom <= area.top) return;
  if (src.pixels.size() < size_t(src.width) * size_t(src.height)) return;
  const RECT copied = intersect(area, damage);
  if (!isEmpty(copied)) {
    const size_t w = size_t(copied.right - copied.left);
    for (int row = copied.top; row < copied.bottom; ++row) {
      const uint32_t* from =
          &src.pixels[size_t(row - y) * size_t(src.width) + size_t(copied.left - x)];
      std::memcpy(to.row(row) + copied.left, from, w * sizeof(uint32_t));
    }
  }
  dst.dropRunsIn(area);
  for (const TextRun& t : src.runs) {
    TextRun moved = t;
    moved.x += x;
    moved.y += y;
    if (contains(area, moved.x, moved.y)) dst.runs.push_back(std::move(moved));
  }
}

void composeWindow(Surface& frame, Pixels to, HWND w, const RECT& clip, const RECT& damage) {
  if (!w || w->destroyed || !w->visible) return;
  const RECT r = wm::screenRect(w);
  blit(frame, to, w->surface, r.left, r.top, clip, damage);
  const RECT inner = intersect(r, clip);
  for (HWND child : w->children) composeWindow(frame, to, child, inner, damage);
}

// Fills with black the pixels of area that none of covers (rectangles inside the frame) will
// be copied over: the frame is cut into bands between the covers' top and bottom edges, and
// in each band the gaps between the covers that span it are filled.
void fillUncovered(Pixels to, const RECT& area, const std::vector<RECT>& covers) {
  std::vector<LONG> edges{area.top, area.bottom};
  for (const RECT& c : covers)
    for (LONG y : {c.top, c.bottom})
      if (y > area.top && y < area.bottom) edges.push_back(y);
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  std::vector<std::pair<LONG, LONG>> spans;
  auto fill = [&](LONG top, LONG bottom, LONG left, LONG right) {
    for (LONG y = top; y < bottom; ++y) fillPixels(to.row(y) + left, size_t(right - left), 0u);
  };
  for (size_t i = 0; i + 1 < edges.size(); ++i) {
    const LONG top = edges[i], bottom = edges[i + 1];
    spans.clear();
    for (const RECT& c : covers)
      if (c.top <= top && c.bottom >= bottom) spans.emplace_back(c.left, c.right);
    std::sort(spans.begin(), spans.end());
    LONG x = area.left;
    for (const auto& [left, right] : spans) {
      if (left > x) fill(top, bottom, x, left);
      x = std::max(x, right);
    }
    if (x < area.right) fill(top, bottom, x, area.right);
  }
}

// The parts of area that the taskbar and the visible top-level windows will be copied over.
std::vector<RECT> coversOf(const RECT& area, const Surface& taskbar) {
  std::vector<RECT> covers;
  auto add = [&](const RECT& r, const Surface& s) {
    const RECT c = intersect(r, area);
    if (!isEmpty(c) && s.pixels.size() >= size_t(s.width) * size_t(s.height)) covers.push_back(c);
  };
  add(RECT{0, 0, taskbar.width, std::min(taskbar.height, kTaskbarHeight)}, taskbar);
  for (HWND w : wm::zOrder())
    if (w && !w->destroyed && w->visible) {
      const RECT r = wm::screenRect(w);
      add(RECT{r.left, r.top, r.left + w->surface.width, r.top + w->surface.height}, w->surface);
    }
  return covers;
}

}  // namespace

void resetScreen() {
  S() = ScreenState{};
  textlog::reset();
}

namespace screen {

// Beyond any screen: clipped to the frame when it is composed.
constexpr LONG kEverywhere = 1 << 30;

void markChanged() {
  S().changed = true;
  S().damage = RECT{-kEverywhere, -kEverywhere, kEverywhere, kEverywhere};
}

void markChanged(HWND w, const RECT& r) {
  if (!w) return;
  ScreenState& s = S();
  s.changed = true;  // a frame even when no pixel changed: its text runs may have
  if (isEmpty(r)) return;
  const RECT at = wm::screenRect(w);
  s.damage = unite(s.damage, RECT{at.left + r.left, at.top + r.top, at.left + r.right,
                                  at.top + r.bottom});
}

int width() { return settings().screenWidth; }
int height() { return settings().screenHeight; }

const Surface& lastFrame() { return S().frame; }

void presentIfChanged() {
  ScreenState& s = S();
  if (!s.changed) return;
  s.changed = false;

  const int w = std::max(1, width()), h = std::max(1, height());
  const RECT all{0, 0, w, h};
  Surface& frame = s.frame;
  RECT damage = intersect(s.damage, all);
  s.damage = RECT{0, 0, 0, 0};
  const bool resized = frame.width != w || frame.height != h;
  frame.width = w;
  frame.height = h;
  frame.runs.clear();
  // Composed where the backend shows it from, when it can: no copy of the frame to present,
  // and no pixels of the frame's own.
  size_t pitch = 0;
  bool stale = false;
  uint32_t* inPlace = backend().framePixels(w, h, pitch, stale);
  if (inPlace) {
    if (stale || resized) damage = all;
  } else if (resized || frame.pixels.size() != size_t(w) * size_t(h)) {
    frame.pixels.assign(size_t(w) * size_t(h), 0);
    damage = all;
  } else if (s.frameBehind) {
    damage = all;
  }
  const Pixels to = inPlace ? Pixels{inPlace, pitch} : Pixels{frame.pixels.data(), size_t(w)};

  const RECT bar{0, 0, w, kTaskbarHeight};
  static const Surface kNoBar;
  bool barChanged = false;
  const Surface& taskbar = taskbarHooks.draw ? taskbarHooks.draw(w, barChanged) : kNoBar;
  if (barChanged) damage = unite(damage, bar);
  if (isEmpty(damage)) damage = RECT{0, 0, 0, 0};
  // Below everything the screen is black, as where no window covers it.
  fillUncovered(to, damage, coversOf(damage, taskbar));
  blit(frame, to, taskbar, 0, 0, bar, damage);
  for (HWND win : wm::zOrder()) composeWindow(frame, to, win, all, damage);

  if (inPlace)
    backend().presentInPlace(damage);
  else
    backend().present(frame, damage);
  s.frameBehind = inPlace != nullptr;
  textlog::write(frame, ++s.frameNumber);
  if (trace::enabled()) trace::note("frame", std::to_string(s.frameNumber));
}

void setTaskbar(const Taskbar& bar) { taskbarHooks = bar; }

bool tapTaskbar(int x, int y) { return taskbarHooks.tap && taskbarHooks.tap(x, y); }

}  // namespace screen
}  // namespace plat
