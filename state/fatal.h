// The fatal error reporter.
#pragma once

#include <cstdint>

// Shows the message of ec with the three codes once per run, then destroys the main window.
// Codes without a message (1, 12 to 16, outside 0..19) do nothing.
void ReportFatal(int32_t fc, int32_t ec, int32_t pa);
