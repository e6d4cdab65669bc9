// Being told to end from outside the window: SIGINT (Ctrl+C in the terminal), SIGTERM, SIGHUP
// (the terminal closed) and the loss of the display, as at logout.
//
// Each is a request that the message loop carries out as the window's close button would: it
// closes what the close button would close (an open box first, then the main window), so the
// program saves as it does when closed. A second signal ends the process at once, as the
// signal's default does, and so does the first when its close has not ended the program within
// 10 seconds.
#pragma once

namespace plat::endRequest {

// Blocks the three signals in the calling thread, and so in the threads it makes later, and
// starts a thread that waits for them. Called once by the platform's main before it starts any
// other thread.
void watchSignals();

// Notes a request to end (the backend lost its display). Safe from any thread.
void request();

// True once a request has come; it stays until reset.
bool pending();

// Called on the signal thread after each request, to make a wait for input return (the
// backend's wake). Set once the backend is.
void setWake(void (*wake)());

// Forgets a request (tests' reset).
void reset();

}  // namespace plat::endRequest
