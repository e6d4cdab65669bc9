// The default program folder: where the word books, tavelko.ini and tavelko.sav live when no
// --dir is given. The drill and the commands without a window all take it from here.
//
// A program in a folder of its own that its user can write (a build tree, an unpacked copy)
// keeps its files beside the executable, as on the device. An installed program (the install
// step puts a marker, share/tavelko/installed, beside the sample books), or one in a folder its
// user cannot write, uses the user's data folder instead: $XDG_DATA_HOME/tavelko, or
// ~/.local/share/tavelko when XDG_DATA_HOME is unset or not absolute. That folder is made with
// mode 0700 the first time and seeded then with the installed sample books, once: it appears
// whole or not at all, and no later start writes a book into it. (Installed with the prefix
// ~/.local, the install's own share/tavelko is that folder; its samples are copied beside
// books/ on the first start, before the program has written tavelko.ini there.)
//
// An existing data folder is used only when it is the user's own: owned by this user and not
// writable by others (as the instance lock's folder); any other is refused with one line. The
// seeding fills a locked folder ".tavelko-new-XXXXXX" beside it; one that no process holds any
// more, left by a start that was killed, is removed by the next start.
#pragma once

#include <string>

namespace plat {

// The folder of the running executable (from /proc/self/exe); empty when it cannot be read.
std::string executableDir();

// The user's data folder for the program: $XDG_DATA_HOME/tavelko or $HOME/.local/share/tavelko
// (HOME from the password database when unset). Empty when neither gives an absolute path.
std::string userDataFolder();

// The default program folder for an executable in exeDir (see above), made and seeded when it
// is the user's data folder and does not exist yet. True with folder set to its absolute path;
// false with error set to one line (no "tavelko:" prefix) when it cannot be found or made.
bool defaultProgramFolder(const std::string& exeDir, std::string& folder, std::string& error);

// The same for the running executable.
bool defaultProgramFolder(std::string& folder, std::string& error);

// The program folder of a run: dir (from --dir) as an absolute path without a trailing slash,
// or the default program folder when dir is empty. Empty when it is not an existing folder,
// with the reason in one line in error ("program folder X does not exist", "... is not a
// folder"). The drill and the commands without a window share it.
std::string resolveProgramFolder(const std::string& dir, std::string& error);

}  // namespace plat
