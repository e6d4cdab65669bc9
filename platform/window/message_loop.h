// Internal: the message loop's helpers shared by the platform's parts (messages.cpp owns it).
#pragma once

#include "platform/backends/backend.h"

#include <string>

namespace plat::loop {

// Runs a modal loop for a box or dialog: disables owner (and re-enables it after), then gets
// and dispatches messages (paints and timer callbacks included) until done becomes true. A
// WM_QUIT taken inside is posted again and ends the loop.
void runModal(HWND owner, const bool& done);

// Queues input from the backend as messages (keys to wm::keyTarget(), a page as one up or
// down key for each text line that fits in the main window's client area, taps to the window
// under the point as WM_LBUTTONDOWN/UP in its client coordinates, close as WM_CLOSE to the
// foreground window or to an open modal box).
void queueInput(const InputEvent& e);
// When the program has been told to end (endRequest::pending), queues WM_CLOSE to what the close
// button would close now, each window once; true when it queued one. The loop asks before it
// waits for input.
bool closeForEndRequest();

// Takes the next message without waiting, in GetMessageW's order; false when there is none.
bool takeMessage(MSG& msg);
// The earliest deadline of a running timer (a time of backend().now()), or kNoDeadline.
uint64_t nextTimerDeadline();
// Drops the timers of a window being destroyed and the messages queued for it.
void forgetWindow(HWND hwnd);

// The input has ended (headless script done): flushes the text log and standard streams, calls
// the end-of-input handler when one is set, and ends the process at once with status 0, as if it
// were killed (no teardown, nothing saved).
[[noreturn]] void endOfInput();
// The backend cannot go on (a shot that cannot be written): error on one line of standard
// error, as for a bad option, and the process ends at once with status 2.
[[noreturn]] void inputFailed(const std::string& error);

// Called by endOfInput before the process ends. The program leaves it unset; an in-process test
// sets one that fails loudly when a loop waits for input that nothing will give.
using EndOfInputHandler = void (*)();
EndOfInputHandler& endOfInputHandler();

}  // namespace plat::loop
