// Internal: writing a surface as a PNG file (the headless screenshots, the installed icons).
#pragma once

#include "platform/gdi/surface.h"

#include <string>

namespace plat {

// Writes s as an 8-bit RGB PNG at path (a POSIX path, or standard output or error), replacing
// any file there once the image is whole. Returns false when the surface is empty or the file
// cannot be written; the file at path is then as it was.
bool writePng(const Surface& s, const std::string& path);

// The same as an 8-bit RGBA PNG, with the high byte of each pixel as its opacity (0 clear, 255
// opaque).
bool writePngWithAlpha(const Surface& s, const std::string& path);

}  // namespace plat
