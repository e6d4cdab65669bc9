// Stand-ins for the core functions not written yet, so that everything links meanwhile.
// Each is deleted when its real definition lands; the file goes when it is empty.
#include "platform/win32.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

// These definitions satisfy the linker while doing no window, message or timer work. The form
// "return {}" value-initialises whatever the return type is, so handles come back null and BOOLs
// and numbers zero, and output parameters are left untouched. The functions in plat follow the
// same pattern, except where a reference must be returned, a function may not return, or a test
// helper reports success.
ATOM RegisterClassW(const WNDCLASSW* wc) { return {}; }
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR title, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param) { return {}; }
BOOL DestroyWindow(HWND hwnd) { return {}; }
BOOL IsWindow(HWND hwnd) { return {}; }
LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) { return {}; }
HWND FindWindowW(LPCWSTR className, LPCWSTR title) { return {}; }
BOOL SetForegroundWindow(HWND hwnd) { return {}; }
HWND GetForegroundWindow(void) { return {}; }
BOOL GetWindowRect(HWND hwnd, LPRECT rect) { return {}; }
BOOL GetClientRect(HWND hwnd, LPRECT rect) { return {}; }
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) { return {}; }
BOOL ShowWindow(HWND hwnd, int cmdShow) { return {}; }
BOOL UpdateWindow(HWND hwnd) { return {}; }
BOOL EnableWindow(HWND hwnd, BOOL enable) { return {}; }
BOOL IsWindowEnabled(HWND hwnd) { return {}; }
HWND GetParent(HWND hwnd) { return {}; }
int GetWindowTextW(HWND hwnd, LPWSTR buffer, int capacity) { return {}; }
BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) { return {}; }
HWND GetDlgItem(HWND dialog, int id) { return {}; }
BOOL InvalidateRect(HWND hwnd, LPCRECT rect, BOOL erase) { return {}; }
HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps) { return {}; }
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) { return {}; }
LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) { return {}; }
BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) { return {}; }
void PostQuitMessage(int exitCode) {}
// Zero is also what GetMessageW returns for WM_QUIT, so a standard message loop ends at its first
// call, with msg unfilled.
BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) { return {}; }
BOOL TranslateMessage(const MSG* msg) { return {}; }
LRESULT DispatchMessageW(const MSG* msg) { return {}; }
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) { return {}; }
BOOL KillTimer(HWND hwnd, UINT_PTR id) { return {}; }
// The time stands at zero, so a difference between two calls is zero too and a loop waiting for
// time to pass would not end.
DWORD GetTickCount(void) { return {}; }

#include "platform/backend.h"
#include "platform/message_loop.h"
#include "platform/platform.h"
#include "platform/testing.h"
#include "platform/window_manager.h"

#include <cstdlib>

namespace plat {
// A reference must be returned and there is no object to bind it to, so a call ends the process.
Backend& backend() { std::abort(); }
// The pointer is taken by value, so a backend passed in is destroyed with the parameter instead of
// being kept.
void setBackend(std::unique_ptr<Backend>) {}
std::unique_ptr<Backend> makeHeadlessBackend() { return {}; }
void resetWindows() {}
void resetMessages() {}
namespace wm {
bool isWindow(HWND) { return false; }
// The static vector gives the returned reference something that outlives the call; it stays empty.
const std::vector<HWND>& zOrder() { static std::vector<HWND> v; return v; }
HWND keyTarget() { return nullptr; }
HWND windowAt(int, int) { return nullptr; }
RECT screenRect(HWND) { return {}; }
HWND createPlatformWindow(WindowKind, const wchar_t*, DWORD, DWORD, const RECT&, HWND, WNDPROC,
                          HINSTANCE, UINT_PTR) { return nullptr; }
void screenResized(int, int) {}
}  // namespace wm
namespace loop {
// Returns at once without reading done, so a caller cannot take the return as a sign that done
// became true.
void runModal(HWND, const bool&) {}
void queueInput(const InputEvent&) {}
// Declared [[noreturn]] in message_loop.h, so it has to leave the process; std::exit still runs
// static destructors and reports success.
void endOfInput() { std::exit(0); }
}  // namespace loop
namespace testing {
void reset() {}
void setAutoAnswerBoxes(bool) {}
const std::vector<ShownBox>& shownBoxes() { static std::vector<ShownBox> v; return v; }
bool runUntilIdle() { return true; }
bool advanceClock(uint64_t) { return true; }
void sendInput(const InputEvent&) {}
const Surface& frame() { static Surface s; return s; }
}  // namespace testing
}  // namespace plat

// The status is 2 whatever the arguments, and the program's WinMainProc is not called.
int PlatformMain(int, char**, const RESOURCE_ENTRY*, size_t, WinMainProc) { return 2; }
