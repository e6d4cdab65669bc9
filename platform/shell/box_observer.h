// Internal: an observer of the shell's boxes. The program sets none. An in-process test sets one
// that records each box and answers it at once, so that a box needs no input of its own.
#pragma once

#include <string>

namespace plat::shell {

// Told of a message box (its caption and text) or a dialog (its caption, empty text) as it
// opens. Returning true answers it at once: MessageBoxW returns IDOK without a loop of its own;
// a dialog gets WM_INITDIALOG, then WM_COMMAND IDOK, and returns what EndDialog was given.
using BoxObserver = bool (*)(const std::wstring& caption, const std::wstring& text);
BoxObserver& boxObserver();

}  // namespace plat::shell
