// Internal: the device screen (screen.cpp owns it). The taskbar at the top shows the foreground
// window's title (and an OK button for a dialog that asks for one); below it the windows in
// z-order; the menu bar at the bottom is a window like the others.
#pragma once

#include "platform/window/objects.h"

namespace plat::screen {

// Something on screen changed (a window painted, moved, appeared, vanished).
void markChanged();
// When something changed since the last frame: composes the frame, presents it through the
// backend and writes its text-log line. The message loop calls this before it waits for input.
void presentIfChanged();
// The frame last presented (its runs in screen coordinates).
const Surface& lastFrame();
// Screen size in device pixels.
int width();
int height();
// Taps on the taskbar (its OK button) are handled here; true when the tap was taken.
bool tapTaskbar(int x, int y);

}  // namespace plat::screen
