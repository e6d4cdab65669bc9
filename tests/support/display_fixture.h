// A main window of a chosen client size with a back buffer made as the application makes it,
// drawn in the fixed-metrics font, so that every text run and pixel of the display is known.
#pragma once

#include "tests/support/app_fixture.h"

#include "app/main_window.h"
#include "platform/window/objects.h"
#include "platform/host/settings.h"

#include <string>
#include <vector>

class DisplayFixture : public AppFixture {
 protected:
  // dpi 144 gives the 9-point fixed font a cell height of 18: half-width characters 9 wide,
  // the others 18.
  static constexpr int kDpi = 144;
  static constexpr int kLh = 18;
  static constexpr int kHalf = 9;
  static constexpr int kFull = 18;

  void SetUp() override {
    AppFixture::SetUp();
    plat::settings().fixedFont = true;
    plat::settings().dpi = kDpi;
    WNDCLASSW wc = {};
    wc.lpfnWndProc = WindowProc;
    wc.lpszClassName = L"DisplayTestWindow";
    ASSERT_NE(RegisterClassW(&wc), 0);
  }

  // The main window's answer to a redraw that a load asks for; everything else is left alone.
  static LRESULT CALLBACK WindowProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kRedrawMessage) {
      RedrawScreen(w);
      return 0;
    }
    return DefWindowProcW(w, message, wParam, lParam);
  }

  void TearDown() override {
    if (hwnd) DestroyWindow(hwnd);
    AppFixture::TearDown();
  }

  // The main window with a client area of w x h and its back buffer.
  void makeWindow(int w, int h) {
    if (hwnd) DestroyWindow(hwnd);
    hwnd = CreateWindowExW(0, L"DisplayTestWindow", L"display", WS_VISIBLE, 0, 0, w, h, nullptr,
                           nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    mainWindow = hwnd;
    makeBackBuffer();
  }

  void makeBackBuffer() {
    if (canvas->memDC) DeleteDC(canvas->memDC);
    GetClientRect(hwnd, &appContext.clientRect);
    canvas->MakeBackBuffer(hwnd, appContext.clientRect);
  }

  const plat::Surface& surface() const { return canvas->memDC->bitmap->surface; }
  const std::vector<plat::TextRun>& runs() const { return surface().runs; }
  std::vector<std::wstring> texts() const {
    std::vector<std::wstring> out;
    for (const auto& r : runs()) out.push_back(r.text);
    return out;
  }
  uint32_t pixel(int x, int y) const { return surface().pixel(x, y); }
  // Paints the whole back buffer one colour and forgets its runs.
  void clear(uint32_t colour = 0xFFFFFF) {
    auto& s = canvas->memDC->bitmap->surface;
    std::fill(s.pixels.begin(), s.pixels.end(), colour);
    s.wholly(colour);
    s.runs.clear();
  }
  bool allPixels(uint32_t colour) const {
    for (uint32_t p : surface().pixels)
      if (p != colour) return false;
    return true;
  }

  HWND hwnd = nullptr;
};
