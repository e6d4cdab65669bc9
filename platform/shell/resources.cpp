// Resources: the module's table of RESOURCE_ENTRY records (handed over at start, see
// platform.h) and the loaders over it.
//
// Resources are found by type and name: integer ids by value, string names by text without
// regard to case ("#102" names id 102, as on Windows). LoadResource gives the entry's data in
// place; nothing is copied or freed. Icons are records of their own (HICON__), one per resource,
// shared by every LoadIconW of it, and drawn by the shell's static icon control.
#include "platform/window/screen.h"
#include "platform/shell/shell_internal.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <map>
#include <memory>

struct HICON__ {
  const ICON_RES* res = nullptr;
};

namespace plat {
namespace {

struct ResourceState {
  // One handle record per entry found, so that handles stay the same from call to call.
  std::map<const RESOURCE_ENTRY*, std::unique_ptr<HRSRC__>> handles;
  std::map<const RESOURCE_ENTRY*, std::unique_ptr<HICON__>> icons;
};

ResourceState& R() {
  static ResourceState s;
  return s;
}

// The integer id a name stands for: MAKEINTRESOURCEW(id) or "#id"; -1 for a string name.
long nameId(LPCWSTR name) {
  if (IS_INTRESOURCE(name)) return long(UINT_PTR(name));
  if (name[0] != L'#' || name[1] == 0) return -1;
  long v = 0;
  for (const WCHAR* p = name + 1; *p; ++p) {
    if (*p < L'0' || *p > L'9' || v > 0xFFFF) return -1;
    v = v * 10 + (*p - L'0');
  }
  return v <= 0xFFFF ? v : -1;
}

bool sameName(LPCWSTR a, LPCWSTR b) {
  const long ia = nameId(a), ib = nameId(b);
  if (ia >= 0 || ib >= 0) return ia == ib;
  for (; *a && *b; ++a, ++b)
    if (std::towupper(wint_t(*a)) != std::towupper(wint_t(*b))) return false;
  return *a == *b;
}

const RESOURCE_ENTRY* findEntry(HMODULE module, LPCWSTR name, LPCWSTR type) {
  if (!module || !module->resources || !type) return nullptr;
  for (size_t i = 0; i < module->resourceCount; ++i) {
    const RESOURCE_ENTRY& e = module->resources[i];
    if (e.type && e.name && sameName(e.type, type) && sameName(e.name, name)) return &e;
  }
  return nullptr;
}

bool validImage(const ICON_IMAGE_RES& im) {
  return im.width > 0 && im.height > 0 && im.width <= 1024 && im.height <= 1024 && im.palette &&
         im.pixels;
}

// The image to draw into width pixels: the smallest at least that wide, else the largest.
const ICON_IMAGE_RES* pickImage(const ICON_RES* res, int width) {
  const ICON_IMAGE_RES* best = nullptr;
  const ICON_IMAGE_RES* largest = nullptr;
  for (int i = 0; i < res->imageCount; ++i) {
    const ICON_IMAGE_RES& im = res->images[i];
    if (!validImage(im)) continue;
    if (!largest || im.width > largest->width) largest = &im;
    if (im.width >= width && (!best || im.width < best->width)) best = &im;
  }
  return best ? best : largest;
}

}  // namespace

namespace shell {

void resetResources() { R() = ResourceState{}; }

void drawIcon(HDC hdc, HICON icon, const RECT& r) {
  if (!hdc || !icon || !icon->res) return;
  const int rw = r.right - r.left, rh = r.bottom - r.top;
  if (rw <= 0 || rh <= 0) return;
  const ICON_IMAGE_RES* im = pickImage(icon->res, rw);
  Surface* s = hdc->target();
  if (!im || !s || s->pixels.size() < size_t(s->width) * size_t(s->height)) return;

  RECT area{std::max(r.left, LONG(0)), std::max(r.top, LONG(0)), std::min(r.right, LONG(s->width)),
            std::min(r.bottom, LONG(s->height))};
  if (hdc->canvas) {
    area.left = std::max(area.left, hdc->clip.left);
    area.top = std::max(area.top, hdc->clip.top);
    area.right = std::min(area.right, hdc->clip.right);
    area.bottom = std::min(area.bottom, hdc->clip.bottom);
  }
  if (area.right <= area.left || area.bottom <= area.top) return;
  for (int y = area.top; y < area.bottom; ++y) {
    const int sy = int((long long)(y - r.top) * im->height / rh);
    for (int x = area.left; x < area.right; ++x) {
      const int sx = int((long long)(x - r.left) * im->width / rw);
      const size_t at = size_t(sy) * size_t(im->width) + size_t(sx);
      if (im->mask && im->mask[at]) continue;
      s->pixels[size_t(y) * size_t(s->width) + size_t(x)] = toPixel(im->palette[im->pixels[at] & 15]);
    }
  }
  s->dropRunsIn(area);
  s->inked(area);
  if (hdc->canvas) screen::markChanged();
}

}  // namespace shell
}  // namespace plat

HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) {
  const RESOURCE_ENTRY* e = plat::findEntry(module, name, type);
  if (!e) return nullptr;
  auto& slot = plat::R().handles[e];
  if (!slot) {
    slot = std::make_unique<HRSRC__>();
    slot->entry = e;
  }
  return slot.get();
}

HGLOBAL LoadResource(HMODULE module, HRSRC resource) {
  if (!module || !resource || !resource->entry) return nullptr;
  return const_cast<void*>(resource->entry->data);
}

DWORD SizeofResource(HMODULE module, HRSRC resource) {
  if (!module || !resource || !resource->entry) return 0;
  return resource->entry->size;
}

int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int capacity) {
  if (!buffer || capacity <= 0) return 0;
  buffer[0] = 0;
  const RESOURCE_ENTRY* e = plat::findEntry(instance, MAKEINTRESOURCEW(id), RT_STRING);
  if (!e || !e->data) return 0;
  const auto* text = static_cast<const WCHAR*>(e->data);
  const size_t stored = wcsnlen(text, e->size / sizeof(WCHAR));
  const size_t n = std::min(stored, size_t(capacity - 1));
  wmemcpy(buffer, text, n);
  buffer[n] = 0;
  return int(n);
}

HICON LoadIconW(HINSTANCE instance, LPCWSTR name) {
  const RESOURCE_ENTRY* e = plat::findEntry(instance, name, RT_GROUP_ICON);
  if (!e || !e->data || e->size < sizeof(ICON_RES)) return nullptr;
  const auto* res = static_cast<const ICON_RES*>(e->data);
  if (res->imageCount <= 0 || !res->images) return nullptr;
  auto& slot = plat::R().icons[e];
  if (!slot) {
    slot = std::make_unique<HICON__>();
    slot->res = res;
  }
  return slot.get();
}
