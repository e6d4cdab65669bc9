// Internal: each part of the platform clears its own state, for a test that starts the platform
// again in the same process (the testing library's reset calls them all). The program never
// calls them: its state ends with the process.
#pragma once

namespace plat {
void resetWindows();   // windows.cpp: classes, windows, focus
void resetMessages();  // messages.cpp: queue, timers, quit, end-of-input handler
void resetGdi();       // gdi.cpp, fonts.cpp: device contexts and objects (stock ones stay)
void resetFiles();     // files.cpp: open handles and searches
void resetShell();     // shell: menus, menu bar, boxes, dialogs, accelerators, box observer
void resetScreen();    // screen.cpp: frame, text log
void resetSystemTime();  // system_time.cpp: where TAVELKO_NOW started the clock
void resetDeviceId();    // device_id.cpp: the device id read once
}  // namespace plat
