// The Win32 subset that the application calls, declared by this project for Linux.
//
// Only what the application and its tests use is here. Names and argument lists follow Win32 so
// that the application reads as it would on the device; numeric values are Win32's where the
// application depends on them (message numbers, key codes, flags it combines) and our own
// elsewhere. Wide characters are wchar_t (32-bit on Linux): a WCHAR holds a whole code point.
//
// Sections:
//   [types]      basic types, handles, records
//   [constants]  messages, keys, styles, flags
//   [windows]    classes, windows, messages, timers
//   [gdi]        device contexts, bitmaps, drawing, text
//   [files]      files, directory listing, module path
//   [text]       code pages
//   [memory]     LocalAlloc
//   [shell]      menu bar, menus, accelerators, boxes, dialogs, resources
#pragma once

#include <cstddef>
#include <cstdint>
#include <cwchar>

// ---------------------------------------------------------------------------------------------
// [types]

#define WINAPI
#define CALLBACK

typedef int BOOL;
typedef unsigned char BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef unsigned int UINT;
typedef int INT;
typedef int32_t LONG;
typedef wchar_t WCHAR;
typedef char CHAR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;
typedef CHAR* LPSTR;
typedef const CHAR* LPCSTR;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef DWORD* LPDWORD;
typedef LONG* PLONG;
typedef int* LPINT;
typedef BOOL* LPBOOL;
typedef uintptr_t UINT_PTR;
typedef intptr_t INT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t DWORD_PTR;
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;
typedef WORD ATOM;
typedef DWORD COLORREF;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

// Handles. Each kind is a distinct pointer type; the platform defines the records behind them.
typedef void* HANDLE;      // files and find searches
typedef void* HLOCAL;      // LocalAlloc
typedef void* HGLOBAL;     // LoadResource: a pointer to the resource's data
typedef void* HGDIOBJ;     // any of HBITMAP, HBRUSH, HPEN, HFONT
typedef struct HWND__* HWND;
typedef struct HDC__* HDC;
typedef struct HINSTANCE__* HINSTANCE;
typedef HINSTANCE HMODULE;
typedef struct HMENU__* HMENU;
typedef struct HICON__* HICON;
typedef HICON HCURSOR;
typedef struct HBITMAP__* HBITMAP;
typedef struct HBRUSH__* HBRUSH;
typedef struct HPEN__* HPEN;
typedef struct HFONT__* HFONT;
typedef struct HACCEL__* HACCEL;
typedef struct HRSRC__* HRSRC;

#define INVALID_HANDLE_VALUE ((HANDLE)(intptr_t)-1)

typedef struct tagRECT { LONG left, top, right, bottom; } RECT, *LPRECT;
typedef const RECT* LPCRECT;
typedef struct tagPOINT { LONG x, y; } POINT, *LPPOINT;
typedef struct tagSIZE { LONG cx, cy; } SIZE, *LPSIZE;

typedef struct tagMSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
} MSG, *LPMSG;

typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef BOOL(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void(CALLBACK* TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);

typedef struct tagWNDCLASSW {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
} WNDCLASSW;

typedef struct tagPAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
} PAINTSTRUCT, *LPPAINTSTRUCT;

typedef struct tagTEXTMETRICW {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  WCHAR tmFirstChar;
  WCHAR tmLastChar;
  WCHAR tmDefaultChar;
  WCHAR tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
} TEXTMETRICW, *LPTEXTMETRICW;

typedef struct _FILETIME { DWORD dwLowDateTime, dwHighDateTime; } FILETIME, *LPFILETIME;

#define MAX_PATH 260

typedef struct _WIN32_FIND_DATAW {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwOID;
  WCHAR cFileName[MAX_PATH];
} WIN32_FIND_DATAW, *LPWIN32_FIND_DATAW;

typedef struct _SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

typedef struct _OVERLAPPED OVERLAPPED, *LPOVERLAPPED;  // never used: always passed as null

// ---------------------------------------------------------------------------------------------
// [constants]

#define LOWORD(l) ((WORD)(((DWORD_PTR)(l)) & 0xffff))
#define HIWORD(l) ((WORD)((((DWORD_PTR)(l)) >> 16) & 0xffff))
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)(((WORD)(l)) | ((DWORD)((WORD)(h))) << 16))
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)(((WORD)(l)) | ((DWORD)((WORD)(h))) << 16))
#define MAKEINTRESOURCEW(i) ((LPWSTR)((UINT_PTR)((WORD)(i))))
#define IS_INTRESOURCE(p) ((((UINT_PTR)(p)) >> 16) == 0)
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r)) | ((WORD)((BYTE)(g)) << 8) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(c) ((BYTE)(c))
#define GetGValue(c) ((BYTE)(((WORD)(c)) >> 8))
#define GetBValue(c) ((BYTE)((c) >> 16))

// Window messages.
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_ENABLE 0x000A
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SETTINGCHANGE 0x001A
#define WM_NCDESTROY 0x0082
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_TIMER 0x0113
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_USER 0x0400

#define WA_INACTIVE 0

// Virtual keys.
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_F1 0x70
#define VK_F2 0x71

// Window and class styles.
#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CAPTION 0x00C00000L
#define WS_GROUP 0x00020000L
#define WS_EX_CAPTIONOKBTN 0x80000000L
#define DS_SETFONT 0x40L
#define SS_LEFT 0x00000000L
#define SS_CENTER 0x00000001L
#define SS_ICON 0x00000003L
#define SS_NOPREFIX 0x00000080L
#define CW_USEDEFAULT ((int)0x80000000)

#define SW_HIDE 0
#define SW_SHOW 5

// GDI.
#define SRCCOPY 0x00CC0020
#define COLOR_WINDOW 5
#define COLOR_WINDOWTEXT 8
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define SYS_COLOR_INDEX_FLAG 0x40000000
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define SYSTEM_FONT 13
#define OPAQUE 2
#define TRANSPARENT 1
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
#define DT_VCENTER 0x00000004
#define DT_SINGLELINE 0x00000020
#define DT_NOPREFIX 0x00000800

// Files.
#define GENERIC_READ 0x80000000UL
#define GENERIC_WRITE 0x40000000UL
#define FILE_APPEND_DATA 0x00000004UL
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2
#define INVALID_SET_FILE_POINTER ((DWORD)0xFFFFFFFF)
#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_DEVICE 0x00000040
#define FILE_ATTRIBUTE_NORMAL 0x00000080
#define FILE_ATTRIBUTE_REPARSE_POINT 0x00000400
#define INVALID_FILE_ATTRIBUTES ((DWORD)0xFFFFFFFF)
#define INVALID_FILE_SIZE ((DWORD)0xFFFFFFFF)

// Code pages.
#define CP_ACP 0
#define CP_UTF8 65001

// Memory.
#define LMEM_FIXED 0x0000
#define LMEM_ZEROINIT 0x0040
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)

// Message boxes and dialogs.
#define MB_OK 0x00000000L
#define IDOK 1
#define IDCANCEL 2

// Menus.
#define MF_BYCOMMAND 0x00000000L
#define MF_UNCHECKED 0x00000000L
#define MF_STRING 0x00000000L
#define MF_GRAYED 0x00000001L
#define MF_CHECKED 0x00000008L
#define MF_POPUP 0x00000010L
#define MF_END 0x00000080L
#define MF_BYPOSITION 0x00000400L
#define MF_SEPARATOR 0x00000800L
#define MFT_SEPARATOR 0x00000800L
#define MFS_CHECKED 0x00000008L
#define MIIM_STATE 0x00000001
#define MIIM_ID 0x00000002
#define MIIM_SUBMENU 0x00000004
#define MIIM_TYPE 0x00000010

// Accelerators.
#define FVIRTKEY 0x01
#define FNOINVERT 0x02
#define FSHIFT 0x04
#define FCONTROL 0x08
#define FALT 0x10
#define FLAST 0x80

// Tool bar of the menu bar.
#define TB_GETBUTTONINFOW (WM_USER + 63)
#define TBIF_IMAGE 0x00000001
#define TBIF_TEXT 0x00000002
#define TBIF_STATE 0x00000004
#define TBIF_STYLE 0x00000008
#define TBIF_LPARAM 0x00000010
#define TBIF_COMMAND 0x00000020
#define TBIF_SIZE 0x00000040
#define TBIF_BYINDEX 0x80000000
#define TBSTATE_ENABLED 0x04
#define TBSTYLE_DROPDOWN 0x0008
#define TBSTYLE_AUTOSIZE 0x0010
#define I_IMAGENONE (-2)
#define NOMENU 0xFFFF

// Pocket PC shell.
#define SHIDIM_FLAGS 0x0001
#define SHIDIF_DONEBUTTON 0x0001
#define SHIDIF_SIZEDLG 0x0002
#define SHIDIF_SIZEDLGFULLSCREEN 0x0004
#define SHIDIF_SIPDOWN 0x0008
#define SHIDIF_FULLSCREENNOMENUBAR 0x0010
#define SHIDIF_EMPTYMENU 0x0020

// Resource types. RT_SHMENUBAR is the menu bar description; RT_CEUX holds the resolution marker.
#define RT_MENU MAKEINTRESOURCEW(4)
#define RT_DIALOG MAKEINTRESOURCEW(5)
#define RT_STRING MAKEINTRESOURCEW(6)
#define RT_ACCELERATOR MAKEINTRESOURCEW(9)
#define RT_RCDATA MAKEINTRESOURCEW(10)
#define RT_GROUP_ICON MAKEINTRESOURCEW(14)
#define RT_SHMENUBAR RT_RCDATA
#define RT_CEUX L"CEUX"

// ---------------------------------------------------------------------------------------------
// [windows]

// The application's entry point; the platform's main calls it after reading its own options.
int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine, int nCmdShow);

// Registers a class; returns a nonzero atom, 0 when the name is taken or the record is invalid.
ATOM RegisterClassW(const WNDCLASSW* wc);
// Creates a window. WM_CREATE is sent inside this call; a WM_CREATE result of -1 destroys the
// window and gives null. CW_USEDEFAULT for a top-level window places it below the taskbar and
// fills the rest of the screen.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR title, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param);
// Sends WM_DESTROY to the window (and its children first) and frees it. Returns FALSE for a
// window that does not exist.
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Finds a top-level window of this process, or of another running instance that uses the same
// program folder, by class and title (either may be null to match any).
HWND FindWindowW(LPCWSTR className, LPCWSTR title);
// Brings the window to the front. The lowest bit of the handle may be set (the device's
// convention for "restore and raise"); it is ignored.
BOOL SetForegroundWindow(HWND hwnd);
HWND GetForegroundWindow(void);
BOOL GetWindowRect(HWND hwnd, LPRECT rect);   // screen coordinates
BOOL GetClientRect(HWND hwnd, LPRECT rect);   // left and top 0
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL ShowWindow(HWND hwnd, int cmdShow);
BOOL UpdateWindow(HWND hwnd);                 // sends WM_PAINT now when something is invalid
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsWindowEnabled(HWND hwnd);
HWND GetParent(HWND hwnd);
int GetWindowTextW(HWND hwnd, LPWSTR buffer, int capacity);
BOOL SetWindowTextW(HWND hwnd, LPCWSTR text);
HWND GetDlgItem(HWND dialog, int id);
// Marks the rectangle (null: the whole client area) to be painted; a WM_PAINT follows.
BOOL InvalidateRect(HWND hwnd, LPCRECT rect, BOOL erase);
HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps);  // validates the window
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);

// Runs the window procedure now and returns its result; nested sends are allowed.
LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
// Takes the next message in Win32's order: sent, posted, input, WM_PAINT while a window is
// invalid, WM_TIMER when a timer is due. Waits when there is none. Returns 0 for WM_QUIT.
BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax);
BOOL TranslateMessage(const MSG* msg);
// Calls the window procedure, or for WM_TIMER with a callback in lParam the callback.
LRESULT DispatchMessageW(const MSG* msg);

// Starts a timer; returns a nonzero id (the id given, for a window) or 0 on failure. The
// callback, when given, runs from the message loop (and from any modal loop).
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc);
// Stops it; returns nonzero on success, 0 when no such timer runs.
BOOL KillTimer(HWND hwnd, UINT_PTR id);
// Milliseconds since an arbitrary start, wrapping at 2^32.
DWORD GetTickCount(void);
// The time of day in UTC, in 100-nanosecond steps since 1601-01-01. With TAVELKO_NOW set to an
// ISO 8601 time (for tests), the clock starts there at the first call and runs on with
// GetTickCount (so headless, with its virtual clock).
void GetSystemTimeAsFileTime(LPFILETIME time);
// The name of this computer as the review log knows it: a random id made once and kept in the
// user's state folder ($XDG_STATE_HOME/tavelko/device). *size: the buffer's characters in, the
// name's length (without terminator) out; FALSE with *size set to the length needed, terminator
// included, when it does not fit.
BOOL GetComputerNameW(LPWSTR buffer, LPDWORD size);
// Writes the text on standard error (a line feed is the caller's).
void OutputDebugStringW(LPCWSTR text);

// ---------------------------------------------------------------------------------------------
// [gdi]

HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC hdc);
// A memory device context: a 1x1 monochrome-like default surface until a bitmap is selected;
// black text on an opaque white background, a black one-pixel pen, a white brush.
HDC CreateCompatibleDC(HDC hdc);
HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height);  // 32-bit, white
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);                   // returns the previous one
// Deletes a bitmap, brush, pen or font. A bitmap still selected into a device context lives on
// until that context is deleted or selects another. Stock objects are never deleted.
BOOL DeleteObject(HGDIOBJ object);
BOOL DeleteDC(HDC hdc);
HGDIOBJ GetStockObject(int object);
HBRUSH GetSysColorBrush(int index);   // index may carry SYS_COLOR_INDEX_FLAG
DWORD GetSysColor(int index);
HBRUSH CreateSolidBrush(COLORREF color);
HPEN CreatePen(int style, int width, COLORREF color);
BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop);
int FillRect(HDC hdc, const RECT* rect, HBRUSH brush);  // nonzero on success
// Outline in the current pen, interior in the current brush; right and bottom edges excluded.
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
COLORREF GetTextColor(HDC hdc);
COLORREF SetTextColor(HDC hdc, COLORREF color);  // returns the previous colour
COLORREF GetBkColor(HDC hdc);
COLORREF SetBkColor(HDC hdc, COLORREF color);
int SetBkMode(HDC hdc, int mode);
BOOL GetTextMetricsW(HDC hdc, LPTEXTMETRICW tm);
// Width of the whole string in size->cx (and the font height in cy). fit and dx may be null.
BOOL GetTextExtentExPointW(HDC hdc, LPCWSTR text, int count, int maxExtent, LPINT fit, LPINT dx,
                           LPSIZE size);
// Draws from the rectangle's top: lines break only at the text's own line breaks (CR LF counts
// once), each line centred (DT_CENTER) or left-aligned, clipped to the rectangle, the background
// colour behind the characters. count -1: up to the terminator. Returns the height drawn.
int DrawTextW(HDC hdc, LPCWSTR text, int count, LPRECT rect, UINT format);

// ---------------------------------------------------------------------------------------------
// [files]

// Paths are Win32 paths in the program folder's namespace: "\name" or "dir\name" with
// backslashes. GENERIC_READ/OPEN_EXISTING, GENERIC_WRITE/CREATE_ALWAYS and
// FILE_APPEND_DATA/OPEN_ALWAYS are supported; a directory is never opened. A file created with
// CREATE_ALWAYS replaces its target only when it is closed after every write succeeded. A file
// opened with FILE_APPEND_DATA (made when missing; never a link) takes every write at its end at
// once, as written: a short write leaves a short record there.
HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                   DWORD creation, DWORD flags, HANDLE templateFile);
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written,
               LPOVERLAPPED overlapped);
DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh);  // INVALID_FILE_SIZE on failure
BOOL CloseHandle(HANDLE handle);
BOOL DeleteFileW(LPCWSTR path);
// What stands at path, the last part not followed: INVALID_FILE_ATTRIBUTES when nothing (or
// it cannot be looked at); a symbolic link has FILE_ATTRIBUTE_REPARSE_POINT, a folder
// FILE_ATTRIBUTE_DIRECTORY, a FIFO, socket or device FILE_ATTRIBUTE_DEVICE, a regular file
// FILE_ATTRIBUTE_NORMAL (FILE_ATTRIBUTE_READONLY when it has no write bit).
DWORD GetFileAttributesW(LPCWSTR path);
// Moves a file opened for reading; returns the new position's low 32 bits (high ones in
// *distanceHigh when given), or INVALID_SET_FILE_POINTER.
DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD method);
// Puts what was written to a file opened for appending on the disk (its data, fdatasync).
BOOL FlushFileBuffers(HANDLE file);
// Makes a folder; FALSE when it cannot, also when something already has the name.
BOOL CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES security);
// Lists the entries of one folder matching a pattern ("*.txt": case-insensitive), sorted by
// name; entries whose names cannot be Win32 paths are not listed.
HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data);
BOOL FindNextFileW(HANDLE search, LPWIN32_FIND_DATAW data);
BOOL FindClose(HANDLE search);
// The executable as a file in the program folder, e.g. "\work\words\tavelko.exe". Returns the
// length without terminator, or 0 when it does not fit the buffer with its terminator.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD capacity);

// ---------------------------------------------------------------------------------------------
// [text]

// Converts count bytes (-1: up to and including the terminating zero) of code page CP_ACP (the
// platform's ANSI code page, 932 unless set otherwise) or CP_UTF8. Returns the characters
// written, or 0 when the bytes are invalid or the output needs more than capacity characters.
// capacity 0 asks for the length needed. No terminator is written when count is given.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR bytes, int count, LPWSTR buffer,
                        int capacity);
// The other way: count wide characters (-1: up to and with the terminator) as bytes of the code
// page. Returns the bytes written, or 0 when a character has no form in the code page (none is
// replaced: defaultChar is ignored and *usedDefault, when given, is set to FALSE) or the output
// needs more than capacity bytes; capacity 0 asks for the length needed.
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR chars, int count, LPSTR buffer,
                        int capacity, LPCSTR defaultChar, LPBOOL usedDefault);

// ---------------------------------------------------------------------------------------------
// [memory]

HLOCAL LocalAlloc(UINT flags, size_t bytes);   // null on failure; LPTR zero-fills
HLOCAL LocalFree(HLOCAL memory);               // null on success

// ---------------------------------------------------------------------------------------------
// [shell]

typedef struct tagSHMENUBARINFO {
  DWORD cbSize;
  HWND hwndParent;
  DWORD dwFlags;
  UINT nToolBarId;      // id of the RT_SHMENUBAR resource
  HINSTANCE hInstRes;
  int nBmpId;
  int cBmpImages;
  HWND hwndMB;          // out: the menu bar window
  COLORREF clrBk;
} SHMENUBARINFO, *PSHMENUBARINFO;

typedef struct tagTBBUTTONINFOW {
  UINT cbSize;
  DWORD dwMask;
  int idCommand;
  int iImage;
  BYTE fsState;
  BYTE fsStyle;
  WORD cx;
  DWORD_PTR lParam;     // for a drop-down soft key: its popup menu (HMENU)
  LPWSTR pszText;
  int cchText;
} TBBUTTONINFOW, *LPTBBUTTONINFOW;

typedef struct tagMENUITEMINFOW {
  UINT cbSize;
  UINT fMask;
  UINT fType;
  UINT fState;
  UINT wID;
  HMENU hSubMenu;
  HBITMAP hbmpChecked;
  HBITMAP hbmpUnchecked;
  DWORD_PTR dwItemData;
  LPWSTR dwTypeData;
  UINT cch;
} MENUITEMINFOW, *LPMENUITEMINFOW;

typedef struct tagSHACTIVATEINFO {
  DWORD cbSize;
  HWND hwndLastFocus;
  UINT fSipUp : 1;
  UINT fSipOnDeactivation : 1;
  UINT fActive : 1;
  UINT fReserved : 29;
} SHACTIVATEINFO, *PSHACTIVATEINFO;

typedef struct tagSHINITDLGINFO {
  DWORD dwMask;
  HWND hDlg;
  DWORD dwFlags;
} SHINITDLGINFO, *PSHINITDLGINFO;

typedef struct tagACCEL {
  BYTE fVirt;           // FVIRTKEY, FCONTROL, ...; FLAST marks the table's last entry
  WORD key;
  WORD cmd;
} ACCEL, *LPACCEL;

// Resource data formats of this platform (what res/ fills and the loaders read).
//
// RT_STRING: one zero-terminated wide string per entry, named by its id.
// RT_MENU: an array of MENU_ITEM_RES. An item with MF_POPUP opens a submenu whose items follow
//   it; the last item of each (sub)menu carries MF_END.
typedef struct tagMENU_ITEM_RES {
  UINT flags;           // MF_POPUP, MF_SEPARATOR, MF_CHECKED, MF_GRAYED, MF_END
  UINT id;              // command id; 0 for popups and separators
  LPCWSTR text;         // null for separators
} MENU_ITEM_RES;

// RT_SHMENUBAR: the menu bar description.
typedef struct tagSHMENUBAR_BUTTON_RES {
  int image;            // I_IMAGENONE
  WORD command;
  BYTE state;           // TBSTATE_ENABLED
  BYTE style;           // TBSTYLE_AUTOSIZE, TBSTYLE_DROPDOWN
  WORD labelString;     // string resource id of the label
  WORD popupIndex;      // submenu of the named menu, or NOMENU
} SHMENUBAR_BUTTON_RES;

typedef struct tagSHMENUBAR_RES {
  WORD menuId;          // RT_MENU resource whose popups the buttons open
  WORD buttonCount;
  const SHMENUBAR_BUTTON_RES* buttons;
} SHMENUBAR_RES;

// RT_ACCELERATOR: an array of ACCEL, FLAST on the last entry.

// RT_DIALOG: a dialog template. Coordinates are dialog units of the template's font.
typedef struct tagDLGITEM_RES {
  DWORD style;
  short x, y, cx, cy;
  WORD id;
  LPCWSTR className;    // L"STATIC"
  LPCWSTR text;         // text, or MAKEINTRESOURCEW(icon id) for SS_ICON
} DLGITEM_RES;

typedef struct tagDLGTEMPLATE_RES {
  DWORD style;
  DWORD exStyle;
  short x, y, cx, cy;
  LPCWSTR caption;
  WORD pointSize;       // with DS_SETFONT
  LPCWSTR faceName;
  WORD itemCount;
  const DLGITEM_RES* items;
} DLGTEMPLATE_RES;
typedef const DLGTEMPLATE_RES* LPCDLGTEMPLATEW;

// RT_GROUP_ICON: an icon with its images, 16 colours each.
typedef struct tagICON_IMAGE_RES {
  int width, height;
  const COLORREF* palette;   // 16 colours
  const BYTE* pixels;        // width * height palette indices, rows from the top
  const BYTE* mask;          // width * height: 1 = transparent; may be null
} ICON_IMAGE_RES;

typedef struct tagICON_RES {
  int imageCount;
  const ICON_IMAGE_RES* images;
} ICON_RES;

// One resource of the module. The executable's table is handed to the platform at start.
typedef struct tagRESOURCE_ENTRY {
  LPCWSTR type;         // RT_* or a string type such as RT_CEUX
  LPCWSTR name;         // MAKEINTRESOURCEW(id) or a string
  const void* data;
  DWORD size;           // bytes of data (for arrays: the whole array)
} RESOURCE_ENTRY;

BOOL SHInitExtraControls(void);
// Creates the menu bar described by resource nToolBarId along the bottom of the screen and
// stores it in hwndMB. Returns FALSE on failure.
BOOL SHCreateMenuBar(SHMENUBARINFO* info);
BOOL SHHandleWMActivate(HWND hwnd, WPARAM wParam, LPARAM lParam, SHACTIVATEINFO* info,
                        DWORD flags);
BOOL SHHandleWMSettingChange(HWND hwnd, WPARAM wParam, LPARAM lParam, SHACTIVATEINFO* info);
BOOL SHInitDialog(PSHINITDLGINFO info);

BOOL GetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, LPMENUITEMINFOW info);
// Returns the previous state (MF_CHECKED or MF_UNCHECKED), or (DWORD)-1 when there is no item.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags);
HMENU LoadMenuW(HINSTANCE instance, LPCWSTR name);
HMENU GetSubMenu(HMENU menu, int position);
BOOL DestroyMenu(HMENU menu);
HACCEL LoadAcceleratorsW(HINSTANCE instance, LPCWSTR name);
// For a WM_KEYDOWN matching an entry, sends WM_COMMAND (MAKEWPARAM(cmd, 1)) to hwnd and
// returns nonzero; otherwise 0.
int TranslateAcceleratorW(HWND hwnd, HACCEL table, LPMSG msg);

// A modal box with the text (lines split at line feeds), the caption and an OK button. Its loop
// still delivers paints and timer callbacks. Returns IDOK.
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
// A modal dialog: WM_INITDIALOG, then the dialog procedure gets WM_COMMAND (IDOK from the
// caption's OK button) and WM_CLOSE until it calls EndDialog. Returns EndDialog's result.
INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialogTemplate, HWND owner,
                                DLGPROC dialogProc, LPARAM initParam);
BOOL EndDialog(HWND dialog, INT_PTR result);

HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
DWORD SizeofResource(HMODULE module, HRSRC resource);
// Copies string id into buffer (at most capacity - 1 characters and a terminator); returns the
// characters copied, 0 when there is no such string.
int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int capacity);
HICON LoadIconW(HINSTANCE instance, LPCWSTR name);
