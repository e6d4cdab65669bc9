// Internal: what the GDI files (gdi.cpp, text.cpp, fonts.cpp) share, and the window layer's
// way in to window DCs (windowDc, screenDc).
#pragma once

#include "platform/gdi/objects.h"

namespace plat::gdi {

// The surface that a live device context draws into, and in clip the part of it that drawing
// may touch (surface coordinates: the surface's bounds, narrowed for a window DC to its clip).
// Null for a handle that is not a live DC, or a DC whose window is gone.
Surface* drawTarget(HDC hdc, RECT& clip);
// To be called after drawing through hdc into r (surface coordinates, all that the drawing
// touched): marks r inked on the surface, and tells the window when its surface changed there.
void drawn(HDC hdc, const RECT& r);
// A device context that draws into a window's canvas (GetDC); null for a destroyed one.
HDC windowDc(WindowCanvas* canvas);
// A device context on a scratch bitmap of that size (GetDC(null)).
HDC screenDc(int width, int height);
// True for a device context that GDI handed out and that is not deleted or released yet.
bool isLiveDc(HDC hdc);
// Registers a stock object (never freed, accepted by SelectObject and DeleteObject).
void registerStock(GdiObjectBase* object);

}  // namespace plat::gdi
