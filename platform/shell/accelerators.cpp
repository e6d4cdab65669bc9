// Accelerator tables: LoadAcceleratorsW copies an RT_ACCELERATOR resource (ACCEL entries up to
// the one marked FLAST) into an HACCEL__ record, and TranslateAcceleratorW turns a matching key
// press into a command.
//
// Only virtual-key entries (FVIRTKEY) are matched. The Ctrl state of a key press travels in bit
// 24 of WM_KEYDOWN's lParam (the platform's convention; the device has no other modifier), so an
// entry with FSHIFT or FALT never matches, one with FCONTROL needs Ctrl held and one without it
// needs Ctrl released.
#include "platform/shell/shell_internal.h"

#include <algorithm>
#include <memory>
#include <vector>

struct HACCEL__ {
  std::vector<ACCEL> entries;
};

namespace plat {
namespace {

constexpr LPARAM kCtrlBit = LPARAM(1) << 24;

std::vector<std::unique_ptr<HACCEL__>>& tables() {
  static std::vector<std::unique_ptr<HACCEL__>> t;
  return t;
}

bool isTable(HACCEL table) {
  if (!table) return false;
  for (const auto& t : tables())
    if (t.get() == table) return true;
  return false;
}

}  // namespace

namespace shell {
void resetAccelerators() { tables().clear(); }
}  // namespace shell
}  // namespace plat

HACCEL LoadAcceleratorsW(HINSTANCE instance, LPCWSTR name) {
  HRSRC res = FindResourceW(instance, name, RT_ACCELERATOR);
  const auto* data = res ? static_cast<const ACCEL*>(LoadResource(instance, res)) : nullptr;
  const size_t count = res ? SizeofResource(instance, res) / sizeof(ACCEL) : 0;
  if (!data || count == 0) return nullptr;
  auto table = std::make_unique<HACCEL__>();
  for (size_t i = 0; i < count; ++i) {
    table->entries.push_back(data[i]);
    if (data[i].fVirt & FLAST) break;
  }
  plat::tables().push_back(std::move(table));
  return plat::tables().back().get();
}

int TranslateAcceleratorW(HWND hwnd, HACCEL table, LPMSG msg) {
  if (!hwnd || !msg || !plat::isTable(table) || msg->message != WM_KEYDOWN) return 0;
  const bool ctrl = (msg->lParam & plat::kCtrlBit) != 0;
  const WPARAM key = msg->wParam;
  for (const ACCEL& a : table->entries) {
    if (!(a.fVirt & FVIRTKEY) || (a.fVirt & (FSHIFT | FALT))) continue;
    if (WPARAM(a.key) != key || ctrl != ((a.fVirt & FCONTROL) != 0)) continue;
    SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
    return 1;
  }
  return 0;
}
