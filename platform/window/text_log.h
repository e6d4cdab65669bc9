// Internal: the text log of the frames shown (text_log.cpp owns it); the screen hands it each
// frame it presents.
#pragma once

#include "platform/gdi/surface.h"

namespace plat::textlog {

// Writes frame's text runs as the log's line for frame number, when there is a log.
void write(const Surface& frame, unsigned number);
// Closes the log: part of the screen's reset.
void reset();

}  // namespace plat::textlog
