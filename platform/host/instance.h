// Internal: one running instance per program folder (instance.cpp owns it).
//
// The guard is a lock of the program folder that the system takes atomically, held by the
// running instance until it ends. Its first top-level application window with a class and a
// title is announced on a Unix-domain socket in a private directory of the user's; FindWindowW
// in another process of the same folder finds it there and SetForegroundWindow asks it to come
// to the front. Both ends check that the peer runs as the same user before they believe or obey
// it.
#pragma once

#include "platform/win32.h"

#include <string>

namespace plat::instance {

// windows.cpp tells about top-level application windows: created, retitled, destroyed. The
// window is only a name here: the handle a raise request gives back (takeRaiseRequest).
void windowCreated(HWND hwnd, const std::wstring& className, const std::wstring& title);
void windowChanged(HWND hwnd, const std::wstring& title);
void windowDestroyed(HWND hwnd);

// Asks a running instance of the same program folder for a window of that class and title
// (null: any). True when it has one (FindWindowW then returns a handle standing for it); false
// when there is none, which also means that this process now holds the lock, and so is the
// running instance. While another process holds the lock, only a window of other names is not
// found: one that cannot be reached is there all the same.
bool findRemote(LPCWSTR className, LPCWSTR title);
// For a command that rewrites the drill's state files in folder: takes the folder's lock as a
// start does, and holds it until the process ends, so that no drill starts there meanwhile.
// False when a drill runs there (it saves its own state when it closes). True also where no
// lock can be had at all, as a start then runs too.
bool lockFolder(const std::string& folder);
// Asks the instance findRemote last found to bring its window to the front; when it cannot be
// reached, says so in one line on standard error and returns false.
bool raiseRemote();

// Called on the answering thread after a raise request is noted, so that a wait for input
// returns and the loop carries it out (the backend's wake). Set once the backend is.
void setWake(void (*wake)());

// The announced window when another process asked for it to come to the front since the last
// call, else null. The message loop asks before it takes a message and raises the window
// itself (and the desktop window), on the user-interface thread.
HWND takeRaiseRequest();

// What the answering thread replies to one request line of a peer (without its '\n'): "yes\n",
// "no\n", "wait\n" or "ok\n", whatever the bytes.
std::string answerRequest(const std::string& request);

// The socket path for the current program folder, empty when there is no safe place for it.
std::string socketPath();

// Stops announcing (closes and removes the socket) and lets the lock go. Part of a test's reset
// and of exit.
void reset();

}  // namespace plat::instance
