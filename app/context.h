// The application context and the globals beside it.
#pragma once

#include "books/loader.h"
#include "display/text_canvas.h"
#include "drill/drill.h"
#include "platform/win32.h"

#include <cstdint>

inline constexpr int kPathCapacity = 260;

struct AppContext {
  HINSTANCE hInstance;
  HWND hwndMenuBar;        // null when the menu bar could not be made
  HMENU hMenuPopup;        // the popup behind the right soft key; null when not obtained
  RECT clientRect;         // client rectangle when the back buffer was made
  WCHAR exeDir[kPathCapacity];   // program folder, no trailing backslash
  WCHAR pathBuf[kPathCapacity];  // scratch: the path of each file opened or searched
  int32_t bcount, bnlen, qlen, alen, mcount, llen;  // the limits
  WCHAR* bookNames;        // bcount * bnlen + 1 characters
  int32_t bookFound;       // books listed
  uint8_t* wordData;       // loaded text; null until the first load
  uint32_t wordDataLen;
  uint32_t* lineOffsets;   // mcount + 1 entries
  uint32_t wordCount;
  int32_t cursor;          // list row, or first line shown
  int32_t scrollMax;       // largest first line of a paged screen
  int32_t screen;          // a ScreenState
  int32_t loading;         // 1 while a load runs
  int32_t loadStep;        // the loader's next step
  int32_t screenRequested; // screen last composed on request
  int32_t screenPainted;   // screen last copied to the window, or 0
  DrillProgress* progress;
};

extern AppContext appContext;
extern HWND mainWindow;
extern int32_t errorShown;
extern int32_t* bookFileSizes;   // bcount entries
extern UINT_PTR loadTimerId;     // 0 when no load timer runs
extern int32_t loadAborted;      // 1 stops every further tick
extern LoadJob* loadJob;
extern TextCanvas* canvas;
extern SHACTIVATEINFO activateInfo;
extern SHMENUBARINFO menuBarInfo;
extern DrillProgress drillProgress;

BOOL InitInstance(HINSTANCE hInstance, int nCmdShow);
void InitContext();
void FreeContext(HWND hwnd);
LRESULT CALLBACK MainWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// The redraw step after a handler asked for it: composes the current screen into the back
// buffer and invalidates the window. Does nothing once a fatal error has been reported.
void RedrawScreen(HWND hwnd);
BOOL CALLBACK AboutDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Shows the message of ec with the three codes once per run, then destroys the main window.
// Codes without a message (1, 12 to 16, outside 0..19) do nothing.
void ReportFatal(int32_t fc, int32_t ec, int32_t pa);

// Builds exeDir + suffix in pathBuf. When it does not fit, pathBuf is left empty (so the file
// call that follows fails like any unopenable path) and the result is false.
bool BuildPath(const WCHAR* suffix);
