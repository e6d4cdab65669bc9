// Stand-ins for the display's operations not written yet, so that everything links meanwhile.
// Each is deleted when its real definition lands; the file goes when it is empty.
#include "app/context.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

int32_t TextCanvas::LayoutText(HWND hwnd, HDC hdc, int32_t kind, const WCHAR* text, int32_t row,
                               AppContext* ctx) { return 1; }
int32_t TextCanvas::ComposeScreen(HWND hwnd, AppContext* ctx) { return 1; }
int32_t TextCanvas::PaintWindow(HWND hwnd, AppContext* ctx) { return 0; }
