// The records behind the GDI handles of win32.h (device contexts, bitmaps, brushes, pens,
// fonts), made and freed by gdi.cpp and fonts.cpp, and what a window is to GDI: a canvas that
// the window layer gives a window DC (GetDC), so that GDI draws into windows and tells them
// what changed without knowing them.
#pragma once

#include "platform/gdi/surface.h"
#include "platform/win32.h"

#include <cstddef>

namespace plat {

// A window's client pixels as GDI sees them. The window layer's record derives from it.
struct WindowCanvas {
  Surface surface;                // client-size pixels
  bool destroyed = false;         // destroy steps ran; the record lives until no send is active
  // Drawing through a DC changed surface inside r (surface coordinates; empty when only its
  // text runs did).
  virtual void drawn(const RECT& r) = 0;

 protected:
  ~WindowCanvas() = default;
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
  plat::WindowCanvas* canvas = nullptr;  // window DC: its window; memory DC: null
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
