// The device screen: every frame is put together here from the taskbar and the surfaces of the
// visible windows, presented through the backend, and described in the text log.
//
// The taskbar is drawn by the platform, not by a window: the foreground window's title on a dark
// blue bar and, for a dialog that asks for it, an "ok" button at the right. Windows are copied in
// z-order, each child over its parent and clipped to it; a window copied over another hides the
// text runs whose top-left corner it covers, so the log says what can be seen. Unlike Windows
// there is no non-client area: a window's surface is its whole rectangle.
#include "platform/window/screen.h"

#include "platform/backends/backend.h"
#include "platform/host/outputs.h"
#include "platform/host/settings.h"
#include "platform/host/state_reset.h"
#include "platform/shell/shell_internal.h"
#include "platform/host/trace.h"
#include "platform/host/utf8.h"
#include "platform/window/window_manager.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace plat {
namespace {

struct ScreenState {
  Surface frame;              // the frame last composed and presented
  bool changed = false;       // markChanged() since the last frame
  unsigned frameNumber = 0;   // frames presented since the reset
  std::FILE* log = nullptr;   // the text log, opened at the first frame
  bool logFailed = false;     // opening or writing it failed: the log has stopped
  Surface taskbar;            // the taskbar as last drawn, reused while it looks the same
  std::wstring taskbarTitle;
  bool taskbarOk = false;
  int taskbarWidth = -1;
};

ScreenState& S() {
  static ScreenState s;
  return s;
}

constexpr int kOkButtonWidth = 72;

RECT okButtonRect(int width) {
  return RECT{width - kOkButtonWidth - 6, 8, width - 6, kTaskbarHeight - 8};
}

// The window whose title the taskbar shows: the topmost visible top-level window that is not a
// part of the menu bar.
HWND taskbarWindow() {
  const auto& z = wm::zOrder();
  for (auto it = z.rbegin(); it != z.rend(); ++it) {
    HWND w = *it;
    if (!w || w->destroyed || !w->visible) continue;
    if (w->kind == WindowKind::MenuBar || w->kind == WindowKind::PopupMenu) continue;
    return w;
  }
  return nullptr;
}

// Copies src with its top-left at (x, y) into dst, limited to clip (dst coordinates), with the
// text runs that start inside the copied area.
void blit(Surface& dst, const Surface& src, int x, int y, const RECT& clip) {
  RECT area = intersect(RECT{x, y, x + src.width, y + src.height}, clip);
  area = intersect(area, RECT{0, 0, dst.width, dst.height});
  if (area.right <= area.left || area.bottom <= area.top) return;
  if (src.pixels.size() < size_t(src.width) * size_t(src.height)) return;
  const int w = area.right - area.left;
  for (int row = area.top; row < area.bottom; ++row) {
    const uint32_t* from = &src.pixels[size_t(row - y) * size_t(src.width) + size_t(area.left - x)];
    std::copy(from, from + w, &dst.pixels[size_t(row) * size_t(dst.width) + size_t(area.left)]);
  }
  dst.dropRunsIn(area);
  for (const TextRun& t : src.runs) {
    TextRun moved = t;
    moved.x += x;
    moved.y += y;
    if (contains(area, moved.x, moved.y)) dst.runs.push_back(std::move(moved));
  }
}

void composeWindow(Surface& frame, HWND w, const RECT& clip) {
  if (!w || w->destroyed || !w->visible) return;
  const RECT r = wm::screenRect(w);
  blit(frame, w->surface, r.left, r.top, clip);
  const RECT inner = intersect(r, clip);
  for (HWND child : w->children) composeWindow(frame, child, inner);
}

// Draws the taskbar into S().taskbar when it looks different from the last one.
void drawTaskbar(int width) {
  ScreenState& s = S();
  HWND top = taskbarWindow();
  const std::wstring title = top ? top->title : std::wstring();
  const bool ok = top && shell::dialogWantsOk(top);
  if (s.taskbarWidth == width && s.taskbarTitle == title && s.taskbarOk == ok) return;
  s.taskbarWidth = width;
  s.taskbarTitle = title;
  s.taskbarOk = ok;

  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = dc ? CreateCompatibleBitmap(dc, width, kTaskbarHeight) : nullptr;
  if (!bitmap) {
    // Without GDI the bar is still there, only without its texts.
    s.taskbar.resize(width, kTaskbarHeight, toPixel(shell::kTaskbarColor));
    if (dc) DeleteDC(dc);
    return;
  }
  HGDIOBJ old = SelectObject(dc, bitmap);
  shell::fillRect(dc, RECT{0, 0, width, kTaskbarHeight}, shell::kTaskbarColor);
  const int lh = shell::lineHeight(dc);
  const int textTop = (kTaskbarHeight - lh) / 2;
  const RECT okRect = okButtonRect(width);
  const int titleRight = ok ? okRect.left - 6 : width - 6;
  if (!title.empty())
    shell::drawLine(dc, title.c_str(), 12, textTop, titleRight, false, shell::kBarTextColor,
                    shell::kTaskbarColor);
  if (ok) {
    shell::fillRect(dc, okRect, shell::kBarTextColor);
    const RECT inside{okRect.left + 2, okRect.top + 2, okRect.right - 2, okRect.bottom - 2};
    shell::fillRect(dc, inside, shell::kHighlightColor);
    shell::drawLine(dc, L"ok", okRect.left, textTop, okRect.right, true, shell::kBarTextColor,
                    shell::kHighlightColor);
  }
  s.taskbar = bitmap->surface;
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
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

void writeLogLine(const Surface& frame, unsigned number) {
  ScreenState& s = S();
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

}  // namespace

void resetScreen() {
  ScreenState& s = S();
  if (s.log) std::fclose(s.log);
  s = ScreenState{};
}

namespace screen {

void markChanged() { S().changed = true; }

int width() { return settings().screenWidth; }
int height() { return settings().screenHeight; }

const Surface& lastFrame() { return S().frame; }

void presentIfChanged() {
  ScreenState& s = S();
  if (!s.changed) return;
  s.changed = false;

  const int w = std::max(1, width()), h = std::max(1, height());
  Surface& frame = s.frame;
  if (frame.width != w || frame.height != h ||
      frame.pixels.size() != size_t(w) * size_t(h)) {
    frame.width = w;
    frame.height = h;
    frame.pixels.assign(size_t(w) * size_t(h), 0);
  }
  frame.runs.clear();
  // Below everything the screen is black, as where no window covers it.
  std::fill(frame.pixels.begin(), frame.pixels.end(), 0u);

  drawTaskbar(w);
  blit(frame, s.taskbar, 0, 0, RECT{0, 0, w, kTaskbarHeight});
  const RECT all{0, 0, w, h};
  for (HWND win : wm::zOrder()) composeWindow(frame, win, all);

  backend().present(frame);
  writeLogLine(frame, ++s.frameNumber);
  if (trace::enabled()) trace::note("frame", std::to_string(s.frameNumber));
}

bool tapTaskbar(int x, int y) {
  // A tap anywhere outside an open popup menu only closes it, as on the device.
  if (HWND popup = shell::openPopupWindow()) {
    if (!contains(wm::screenRect(popup), x, y)) {
      shell::closePopup();
      return true;
    }
    return false;
  }
  if (y < 0 || y >= kTaskbarHeight) return false;
  HWND top = taskbarWindow();
  if (top && shell::dialogWantsOk(top) && contains(okButtonRect(width()), x, y))
    PostMessageW(top, WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
  return true;
}

}  // namespace screen
}  // namespace plat
