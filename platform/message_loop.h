// Internal: the message loop's helpers shared by the platform's parts (messages.cpp owns it).
#pragma once

#include "backend.h"

namespace plat::loop {

// Runs a modal loop for a box or dialog: disables owner (and re-enables it after), then gets
// and dispatches messages (paints and timer callbacks included) until done becomes true. A
// WM_QUIT taken inside is posted again and ends the loop.
void runModal(HWND owner, const bool& done);

// Queues input from the backend as messages (keys to wm::keyTarget(), taps to the window under
// the point as WM_LBUTTONDOWN/UP in its client coordinates, close as WM_CLOSE to the foreground
// window or to an open modal box).
void queueInput(const InputEvent& e);

// The exit status for the process when the input has ended (headless script done).
[[noreturn]] void endOfInput();

}  // namespace plat::loop
