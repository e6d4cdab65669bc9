// The testing library: what tests, fuzz targets and benchmarks use to run the platform
// in-process. The program does not link it.
#pragma once

#include "platform/backends/backend.h"
#include "platform/host/state_reset.h"

#include <cstdint>
#include <string>
#include <vector>

namespace plat::testing {

// Makes the platform as it is at process start: no windows, classes, timers, messages, faults,
// open files, menus or boxes; default settings; the headless backend with an empty script and
// the virtual clock at 0. Call it first in every test that uses the platform.
void reset();

// Boxes answered at once: MessageBoxW records its caption and text and returns IDOK without a
// loop of its own; DialogBoxIndirectParamW records its caption, sends WM_INITDIALOG, then
// WM_COMMAND IDOK, and returns what EndDialog was given.
void setAutoAnswerBoxes(bool on);
struct ShownBox {
  std::wstring caption;
  std::wstring text;
};
const std::vector<ShownBox>& shownBoxes();

// Gives the headless backend a script (syntax of headless.h) for the loops that wait for input
// (GetMessageW, modal loops). False, with the reason in error when given, for a malformed line.
// Without a script, a loop that waits for input with no timer pending aborts the test.
bool setScript(const std::string& text, std::string* error = nullptr);

// Dispatches messages until nothing is queued, nothing is invalid and no timer is due at the
// current time. Returns false when WM_QUIT was taken (it is not put back).
bool runUntilIdle();
// Sets the virtual clock of the headless backend that reset() made.
void setClock(uint64_t ms);
// Moves the virtual clock forward by ms, running every timer that falls due on the way.
// Returns false when WM_QUIT was taken.
bool advanceClock(uint64_t ms);
// Queues input as the backend would (see loop::queueInput).
void sendInput(const InputEvent& e);
// The device screen as last presented.
const Surface& frame();

}  // namespace plat::testing
