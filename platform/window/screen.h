// Internal: the device screen (screen.cpp owns it). The taskbar at the top (the shell's, given
// through setTaskbar); below it the windows in z-order; the menu bar at the bottom is a window
// like the others.
#pragma once

#include "platform/window/objects.h"

namespace plat::screen {

// Something on screen changed (a window moved, appeared, vanished): the next frame is composed
// whole.
void markChanged();
// Pixels of w's surface changed inside r (surface coordinates; empty when only its text runs
// did): the next frame is composed again there, and the rest of it kept.
void markChanged(HWND w, const RECT& r);
// When something changed since the last frame: composes the frame where it changed (its text
// runs whole), presents it through the backend with the changed rectangle and writes its
// text-log line. The message loop calls this before it waits for input.
void presentIfChanged();
// The frame last presented (its runs in screen coordinates); its pixels only when the backend
// took it through present, not composed in place.
const Surface& lastFrame();
// Screen size in device pixels.
int width();
int height();
// The bar in the top kTaskbarHeight rows, above the windows: the shell's taskbar gives it
// (shell/taskbar.cpp) when the platform starts. Without one those rows are black.
struct Taskbar {
  // The bar of that width as it looks now; changed says whether it differs from the last one.
  const Surface& (*draw)(int width, bool& changed) = nullptr;
  // A tap at (x, y) of the screen, before any window sees it: true when the bar took it.
  bool (*tap)(int x, int y) = nullptr;
};
void setTaskbar(const Taskbar& bar);
// A tap goes to the taskbar first; true when it took it.
bool tapTaskbar(int x, int y);

}  // namespace plat::screen
