// The device frame: taskbar, windows in z-order with their children, and the text log that
// describes each frame.
#include "platform/window/screen.h"
#include "platform/host/settings.h"
#include "platform/testing/testing.h"
#include "tests/support/program.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Tests here make windows whose one shared window procedure paints whatever look is stored under
// the window's handle. The fixture starts each test from a reset platform with the window class
// registered, and creating a window stores its look and asks for a paint. Presenting a frame first
// runs the waiting messages, so that those paints land, and then composes the screen. The tests
// read the result as pixels, as text runs or as lines of the text log.
struct Look {
  COLORREF fill;
  std::wstring text;
  int x, y;
  COLORREF fg, bg;
};
std::map<HWND, Look> looks;

LRESULT CALLBACK paintProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_PAINT) return DefWindowProcW(hwnd, message, wParam, lParam);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  // A window painted before its look is stored gets a new zeroed entry here: black fill and no
  // text.
  const Look& look = looks[hwnd];
  RECT client{};
  GetClientRect(hwnd, &client);
  HBRUSH brush = CreateSolidBrush(look.fill);
  FillRect(dc, &client, brush);
  DeleteObject(brush);
  if (!look.text.empty()) {
    SetTextColor(dc, look.fg);
    SetBkColor(dc, look.bg);
    RECT r{look.x, look.y, client.right, client.bottom};
    DrawTextW(dc, look.text.c_str(), -1, &r, DT_LEFT);
  }
  EndPaint(hwnd, &ps);
  return 0;
}

class ScreenTest : public ::testing::Test {
 protected:
  // The map of looks is global and outlives a test, so it is emptied here. If the class cannot be
  // registered, the fatal failure keeps the test body from running.
  void SetUp() override {
    plat::testing::reset();
    plat::settings().fixedFont = true;
    looks.clear();
    WNDCLASSW wc{};
    wc.lpfnWndProc = paintProc;
    wc.lpszClassName = L"Painted";
    ASSERT_NE(RegisterClassW(&wc), 0);
  }
  void TearDown() override {
    plat::testing::reset();
    if (!logFolder.empty()) std::filesystem::remove_all(logFolder);
  }

  HWND make(const wchar_t* title, DWORD style, int x, int y, int w, int h, HWND parent,
            const Look& look) {
    // WS_VISIBLE is added to every style. The handle is the key of the look, so the look can only
    // be stored after creation; the invalidation below then asks for a paint that finds it.
    HWND hwnd = CreateWindowExW(0, L"Painted", title, style | WS_VISIBLE, x, y, w, h, parent,
                                nullptr, nullptr, nullptr);
    EXPECT_NE(hwnd, nullptr);
    looks[hwnd] = look;
    InvalidateRect(hwnd, nullptr, FALSE);
    return hwnd;
  }
  // Marking the screen as changed forces a frame even if no window drew. The result is a reference
  // to the last frame, so copy it if it must outlast the next one.
  static const plat::Surface& present() {
    plat::testing::runUntilIdle();
    plat::screen::markChanged();
    plat::screen::presentIfChanged();
    return plat::screen::lastFrame();
  }
  // Matches a whole run only: a run that merely contains the text does not count.
  static bool hasRun(const plat::Surface& f, const std::wstring& text) {
    for (const auto& r : f.runs)
      if (r.text == text) return true;
    return false;
  }

  std::string logFolder, logPath;
};

TEST_F(ScreenTest, TextLogLinesParseBackInDrawingOrder) {
  logFolder = makeTempFolder("screen-log");
  logPath = logFolder + "/text.jsonl";
  plat::settings().textLog = logPath;

  // Quotes, a backslash and non-ASCII letters have to survive the log's escaping and the
  // conversion from wide text.
  const std::wstring text = L"say \"hi\" \\ 単語";
  make(L"Main", 0, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr,
       Look{RGB(255, 255, 255), text, 10, 20, RGB(255, 0, 0), RGB(0, 255, 0)});
  // Reads the log from its start each time, so the size of the result is the number of frames
  // logged so far.
  auto readLog = [&] {
    std::ifstream in(logPath);
    std::vector<ShownFrame> frames;
    for (std::string line; std::getline(in, line);) {
      ShownFrame f;
      EXPECT_TRUE(parseFrameLine(line, f)) << line;
      frames.push_back(f);
    }
    return frames;
  };
  present();
  const size_t before = readLog().size();
  ASSERT_GE(before, 1u);
  plat::screen::presentIfChanged();  // nothing changed: no line
  EXPECT_EQ(readLog().size(), before);
  plat::screen::markChanged();
  plat::screen::presentIfChanged();
  const std::vector<ShownFrame> frames = readLog();
  ASSERT_EQ(frames.size(), before + 1);
  EXPECT_EQ(frames[before - 1].frame + 1, frames[before].frame);

  const ShownFrame& last = frames.back();
  ASSERT_EQ(last.texts.size(), 2u);
  const ShownText& title = last.texts[0];
  EXPECT_EQ(title.text, "Main");
  EXPECT_LT(title.y, plat::kTaskbarHeight);
  EXPECT_EQ(title.fg, "#ffffff");
  // Logged positions are on the screen, not in the client: y 20 in the window becomes the
  // taskbar's height plus 20, while x stays 10.
  const ShownText& body = last.texts[1];
  EXPECT_EQ(body.text, "say \"hi\" \\ 単語");
  EXPECT_EQ(body.x, 10);
  EXPECT_EQ(body.y, plat::kTaskbarHeight + 20);
  EXPECT_EQ(body.fg, "#ff0000");
  EXPECT_EQ(body.bg, "#00ff00");
}

TEST_F(ScreenTest, WindowsStackInZOrderChildrenOnTopAndCoveredTextIsGone) {
  HWND main = make(L"Main", 0, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr,
                   Look{RGB(255, 255, 255), L"under", 0, 100, 0, RGB(255, 255, 255)});
  // Covers rows 140 to 299 over the full width, and so the text at row 152.
  HWND over = make(L"Over", 0, 0, 140, 480, 160, nullptr,
                   Look{RGB(0, 0, 255), L"", 0, 0, 0, 0});
  // Placed from its parent's client corner, it spans x 10 to 49 and y 150 to 189 on the screen:
  // (40, 185) is inside, (55, 155) is just right of it.
  make(L"", WS_CHILD, 10, 10, 40, 40, over, Look{RGB(255, 0, 0), L"", 0, 0, 0, 0});
  (void)main;

  const plat::Surface& f = present();
  ASSERT_EQ(f.width, 480);
  ASSERT_EQ(f.height, 640);
  EXPECT_EQ(f.pixel(200, 60), 0xFFFFFFu);   // the main window
  EXPECT_EQ(f.pixel(200, 200), 0x0000FFu);  // the window above it
  EXPECT_EQ(f.pixel(40, 185), 0xFF0000u);   // its child, over it
  EXPECT_EQ(f.pixel(55, 155), 0x0000FFu);
  EXPECT_NE(f.pixel(5, 5), 0xFFFFFFu);      // the taskbar
  EXPECT_FALSE(hasRun(f, L"under"));        // at y 152, under the window above
  EXPECT_TRUE(hasRun(f, L"Over"));          // the topmost window's title

  // Hiding the window takes its child along, so the pixel that was red shows the main window's
  // white.
  ShowWindow(over, SW_HIDE);
  const plat::Surface& g = present();
  EXPECT_TRUE(hasRun(g, L"under"));
  EXPECT_TRUE(hasRun(g, L"Main"));
  EXPECT_EQ(g.pixel(40, 185), 0xFFFFFFu);
}

// Drawing into windows composes the frame again only where it drew; the frame, pixels and
// text runs both, is what composing all of it gives.
TEST_F(ScreenTest, AFrameComposedWhereItChangedIsTheWholeFrame) {
  HWND main = make(L"Main", 0, 0, plat::kTaskbarHeight, 480, 400, nullptr,
                   Look{RGB(255, 255, 255), L"main text", 0, 150, 0, RGB(255, 255, 255)});
  HWND over = make(L"Over", 0, 100, 200, 200, 100, nullptr, Look{RGB(0, 0, 255), L"", 0, 0, 0, 0});
  HWND child = make(L"", WS_CHILD, 10, 10, 40, 40, over, Look{RGB(255, 0, 0), L"", 0, 0, 0, 0});
  present();

  // Draws outside WM_PAINT, so the stored look knows nothing of it and a repaint would wipe it.
  // The steps below therefore present without running messages first.
  auto drawInto = [](HWND w, RECT r, COLORREF c, const wchar_t* text) {
    HDC dc = GetDC(w);
    HBRUSH brush = CreateSolidBrush(c);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    if (text) DrawTextW(dc, text, -1, &r, DT_LEFT);
    ReleaseDC(w, dc);
  };
  // Copies the whole client into a bitmap, paints rects there, and copies it all back.
  auto copyChanging = [](HWND w, std::vector<RECT> rects) {
    HDC windowDc = GetDC(w);
    HDC mem = CreateCompatibleDC(windowDc);
    // Made from the window's DC: a new memory DC holds a monochrome bitmap, and one made
    // compatible with it would be monochrome too.
    HBITMAP bitmap = CreateCompatibleBitmap(windowDc, 480, 400);
    HGDIOBJ old = SelectObject(mem, bitmap);
    BitBlt(mem, 0, 0, 480, 400, windowDc, 0, 0, SRCCOPY);
    HBRUSH brush = CreateSolidBrush(RGB(200, 0, 200));
    for (const RECT& r : rects) FillRect(mem, &r, brush);
    DeleteObject(brush);
    BitBlt(windowDc, 0, 0, 480, 400, mem, 0, 0, SRCCOPY);
    // GDI does not delete a bitmap that is still selected into a DC, so the old one goes back
    // first.
    SelectObject(mem, old);
    DeleteObject(bitmap);
    DeleteDC(mem);
    ReleaseDC(w, windowDc);
  };
  struct Step {
    const char* what;
    std::function<void()> change;
  };
  // The steps build on each other's drawing. The first fills x 50 to 259, y 172 to 251 on the
  // screen; the part from x 100 and y 200 lies under the other window and must stay hidden.
  const Step steps[] = {
      {"under the window above", [&] { drawInto(main, RECT{50, 120, 260, 200}, RGB(9, 9, 9), L"hidden"); }},
      {"text beside it", [&] { drawInto(main, RECT{300, 20, 470, 60}, RGB(0, 200, 0), L"shown"); }},
      {"a child", [&] { drawInto(child, RECT{5, 5, 30, 30}, RGB(1, 2, 3), nullptr); }},
      {"two windows at once", [&] {
         drawInto(over, RECT{0, 0, 20, 20}, RGB(7, 7, 7), nullptr);
         drawInto(main, RECT{0, 380, 480, 400}, RGB(8, 8, 8), L"bottom");
       }},
      {"a copy of the whole client that changes a band of it",
       [&] { copyChanging(main, {RECT{0, 210, 480, 230}}); }},
      {"a copy that changes pixels apart in a few rows",
       [&] { copyChanging(main, {RECT{100, 250, 103, 252}, RECT{400, 251, 401, 260}}); }},
      {"a window moved", [&] { MoveWindow(over, 30, 300, 200, 100, FALSE); }},
      {"nothing drawn", [] {}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    plat::screen::presentIfChanged();
    // A copy, because the full composition that follows replaces the last frame.
    const plat::Surface partial = plat::screen::lastFrame();
    plat::screen::markChanged();
    plat::screen::presentIfChanged();
    const plat::Surface& whole = plat::screen::lastFrame();
    EXPECT_TRUE(partial.pixels == whole.pixels);
    // Fatal, since the loop indexes both lists by the whole frame's count.
    ASSERT_EQ(partial.runs.size(), whole.runs.size());
    for (size_t i = 0; i < whole.runs.size(); ++i) {
      EXPECT_EQ(partial.runs[i].text, whole.runs[i].text) << i;
      EXPECT_EQ(partial.runs[i].x, whole.runs[i].x) << i;
      EXPECT_EQ(partial.runs[i].y, whole.runs[i].y) << i;
    }
  }
  // The main window ends at row 452 (52 + 400) and the moved one at 400.
  EXPECT_EQ(plat::screen::lastFrame().pixel(5, 600), 0u);  // no window there: black
}

TEST_F(ScreenTest, TaskbarTakesTapsInItsStripOnly) {
  EXPECT_TRUE(plat::screen::tapTaskbar(10, 0));
  // The strip's last row still takes the tap; the next row down belongs to the windows.
  EXPECT_TRUE(plat::screen::tapTaskbar(470, plat::kTaskbarHeight - 1));
  EXPECT_FALSE(plat::screen::tapTaskbar(10, plat::kTaskbarHeight));
  EXPECT_FALSE(plat::screen::tapTaskbar(10, 600));
}

}  // namespace
