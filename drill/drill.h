// The input operations on the drill's screens (the screens and the progress record are the
// shared state's: state/context.h, state/progress.h).
#pragma once

#include "platform/win32.h"
#include "state/context.h"
#include "state/progress.h"

#include <cstdint>

// The input operations; one stateless global object.
struct InputHandlerOps {
  // WM_COMMAND: 0 handled, 1 handled and the screen must be redrawn, 2 not ours.
  int32_t HandleCommand(HWND hwnd, WORD id, WORD code);
  // WM_KEYDOWN: 1 when the key was taken (redraw), 0 when ignored.
  int32_t HandleKey(HWND hwnd, WORD key);
  // The ENTER command; same result as HandleKey.
  int32_t EnterAction(HWND hwnd);
  // Goes on to the next page; returns SCREEN_QUESTION or SCREEN_FINISHED.
  int32_t AdvancePage();
};
extern InputHandlerOps InputHandler;
