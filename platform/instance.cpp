// One instance per program folder. (First version: this process only.)
#include "platform/instance.h"

namespace plat::instance {

void windowCreated(HWND) {}
void windowChanged(HWND) {}
void windowDestroyed(HWND) {}
HWND findRemote(LPCWSTR, LPCWSTR) { return nullptr; }
bool isRemote(HWND) { return false; }
bool raiseRemote(HWND) { return false; }
void serviceRequests() {}
void reset() {}

}  // namespace plat::instance
