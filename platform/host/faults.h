// Fault injection: make the n-th call of a platform operation fail, or move fewer bytes than
// asked, so that tests can reach every failure path of the application.
#pragma once

#include <string>

namespace plat::faults {

enum class Call {
  CreateFileW,
  ReadFile,
  WriteFile,
  GetFileSize,
  FindFirstFileW,
  FindNextFileW,
  GetModuleFileNameW,
  SetTimer,
  KillTimer,
  SHCreateMenuBar,
  MenuBarButtonQuery,  // TB_GETBUTTONINFOW sent to the menu bar
  LocalAlloc,
  FlushFileBuffers,
  Count
};

enum class Outcome { Pass, Fail, Short };

// Arms call c: its n-th call from now on (1-based, counting from the last reset) fails, or with
// shortTransfer moves fewer bytes than asked (ReadFile, WriteFile). One fault per call at a time.
// With pair, the first call of another kind after that one fails too, as storage faults come.
void arm(Call c, unsigned n, bool shortTransfer = false, bool pair = false);
// Clears every armed fault and every count.
void reset();
// Each faultable operation asks this once per call.
Outcome check(Call c);
// How many times c was called since the last reset.
unsigned count(Call c);

// Parses "CALL:N", "CALL:N:short", "CALL:N:pair" or "CALL:N:short:pair" (CALL as in the
// enum's names) and arms it. False, with a reason in error, for a malformed spec.
bool armFromSpec(const std::string& spec, std::string& error);
const char* name(Call c);

}  // namespace plat::faults
