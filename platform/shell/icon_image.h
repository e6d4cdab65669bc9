// An icon resource drawn at any square size, for the desktop: its window icon and the icon
// theme's files.
#pragma once

#include "platform/backends/backend.h"
#include "platform/win32.h"

namespace plat {

// icon drawn size x size by nearest-neighbour scaling, without blur, from the largest of its
// square images that is not larger than size (16 draws the 16 x 16 art, 32 and above the
// 32 x 32): the 16-colour art stays sharp and transparent pixels stay transparent (alpha 0).
// Empty when the icon has no such image.
WindowIcon drawIcon(const ICON_RES& icon, int size);

}  // namespace plat
