// The records behind the window layer's handles of win32.h (windows, the module and its
// resources), shared by the parts of the platform. The GDI records are gdi/objects.h's.
//
// Windows own a surface of their client size; the screen (screen.h) composes the surfaces of the
// visible windows into the device frame, so every window, the application's and the platform's
// own (menu bar, popup menu, message box, dialog), draws with the same GDI code. Text drawn into
// a surface is also remembered as text runs, so that the text log can say what is on screen.
#pragma once

#include "platform/gdi/objects.h"
#include "platform/win32.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat {

enum class WindowKind {
  Application,  // made by CreateWindowExW with a class of the application
  MenuBar,      // SHCreateMenuBar
  PopupMenu,    // a menu opened from a soft key
  MessageBox,
  Dialog,
  Control,      // a child control of a dialog (static text, icon)
};

}  // namespace plat

struct HMENU__;                   // menus.cpp
struct HACCEL__;                  // accelerators.cpp
struct HICON__;                   // resources.cpp
struct HRSRC__ { const RESOURCE_ENTRY* entry = nullptr; };
struct HINSTANCE__ {
  const RESOURCE_ENTRY* resources = nullptr;
  size_t resourceCount = 0;
};

// A window is a canvas to GDI (its surface and whether it is destroyed): a window DC draws into
// it and tells it what changed (drawn), and it tells the screen.
struct HWND__ final : plat::WindowCanvas {
  plat::WindowKind kind = plat::WindowKind::Application;
  std::wstring className;
  std::wstring title;
  WNDPROC proc = nullptr;
  DWORD style = 0, exStyle = 0;
  RECT rect{0, 0, 0, 0};          // screen coordinates (a child's relative to its parent)
  HWND parent = nullptr;          // child windows
  HWND owner = nullptr;           // popups, boxes and dialogs: the window they belong to
  UINT_PTR id = 0;                // child control id
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HBRUSH background = nullptr;
  bool visible = false;
  bool enabled = true;
  bool invalid = false;           // something needs painting
  RECT invalidRect{0, 0, 0, 0};   // client coordinates, union of the invalidated parts
  bool erase = false;
  LONG_PTR userData = 0;          // for the platform's own window procedures
  std::shared_ptr<void> extra;    // state of a platform window (menu, box, dialog)
  std::vector<HWND> children;

  void drawn(const RECT& r) override;  // windows.cpp: the screen composes r again
};
