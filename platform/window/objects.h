// The records behind the handles of win32.h, shared by the parts of the platform.
//
// Windows own a surface of their client size; the screen (screen.h) composes the surfaces of the
// visible windows into the device frame, so every window, the application's and the platform's
// own (menu bar, popup menu, message box, dialog), draws with the same GDI code. Text drawn into
// a surface is also remembered as text runs, so that the text log can say what is on screen.
#pragma once

#include "platform/gdi/surface.h"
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

enum class GdiKind { Bitmap, Brush, Pen, Font };

struct GdiObjectBase {
  GdiKind kind;
  bool stock = false;         // never deleted
  bool deletePending = false; // DeleteObject while selected: freed when deselected
  int selectedCount = 0;      // device contexts that have it selected
  explicit GdiObjectBase(GdiKind k) : kind(k) {}
  virtual ~GdiObjectBase() = default;
};

struct HBITMAP__ : GdiObjectBase {
  plat::Surface surface;          // its size at once; its pixels (white) at the first use
  bool unmade = false;            // the pixels are not made yet (HDC__::target makes them)
  HBITMAP__() : GdiObjectBase(GdiKind::Bitmap) {}
};

struct HBRUSH__ : GdiObjectBase {
  COLORREF color = RGB(255, 255, 255);
  bool hollow = false;        // NULL_BRUSH
  HBRUSH__() : GdiObjectBase(GdiKind::Brush) {}
};

struct HPEN__ : GdiObjectBase {
  COLORREF color = RGB(0, 0, 0);
  int width = 1;
  bool hollow = false;        // NULL_PEN
  HPEN__() : GdiObjectBase(GdiKind::Pen) {}
};

namespace plat { class Font; }

struct HFONT__ : GdiObjectBase {
  plat::Font* font = nullptr; // owned by the font cache (fonts.h)
  HFONT__() : GdiObjectBase(GdiKind::Font) {}
};

struct HDC__ {
  // Where drawing goes: a memory DC draws into its selected bitmap, a window DC into the
  // window's surface (origin at the client area's top-left).
  HWND window = nullptr;          // window DC: its window; memory DC: null
  HBITMAP bitmap = nullptr;       // memory DC: the selected bitmap (a 1x1 default at first)
  HBITMAP defaultBitmap = nullptr;
  RECT clip{0, 0, 0, 0};          // window DC: limits drawing (the paint rectangle or client)
  COLORREF textColor = RGB(0, 0, 0);
  COLORREF bkColor = RGB(255, 255, 255);
  int bkMode = OPAQUE;
  HBRUSH brush = nullptr;         // initially the stock white brush
  HPEN pen = nullptr;             // initially the stock black pen
  HFONT font = nullptr;           // initially the platform's system font
  plat::Surface* target();        // the surface drawn into (gdi.cpp)
};

struct HMENU__;                   // menus.cpp
struct HACCEL__;                  // accelerators.cpp
struct HICON__;                   // resources.cpp
struct HRSRC__ { const RESOURCE_ENTRY* entry = nullptr; };
struct HINSTANCE__ {
  const RESOURCE_ENTRY* resources = nullptr;
  size_t resourceCount = 0;
};

struct HWND__ {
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
  bool destroyed = false;         // destroy steps ran; the record lives until no send is active
  bool invalid = false;           // something needs painting
  RECT invalidRect{0, 0, 0, 0};   // client coordinates, union of the invalidated parts
  bool erase = false;
  plat::Surface surface;          // client-size pixels
  LONG_PTR userData = 0;          // for the platform's own window procedures
  std::shared_ptr<void> extra;    // state of a platform window (menu, box, dialog)
  std::vector<HWND> children;
};
