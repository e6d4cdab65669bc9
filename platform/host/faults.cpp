// Fault injection: a count and at most one armed fault per faultable call.
//
// check() counts every call; an armed fault fires once, at the call it was armed for, and is
// then gone. Faults of different calls are independent, so several may be armed at once. A
// fault armed as a pair leaves a second one behind when it fires, for the next call of any
// other kind.
#include "platform/host/faults.h"

#include <array>
#include <cerrno>
#include <cstdlib>

namespace plat::faults {
namespace {

struct CallState {
  unsigned calls = 0;   // since the last reset
  unsigned fireAt = 0;  // the call number that fails; 0 = not armed
  bool shortTransfer = false;
  bool pair = false;    // firing arms the next call of another kind
};

std::array<CallState, size_t(Call::Count)>& states() {
  static std::array<CallState, size_t(Call::Count)> s;
  return s;
}

Call pairAfter = Call::Count;  // a pair's first fault fired at this call; Count: none pending

constexpr const char* kNames[] = {
    "CreateFileW",    "ReadFile",           "WriteFile",  "GetFileSize",
    "FindFirstFileW", "FindNextFileW",      "GetModuleFileNameW",
    "SetTimer",       "KillTimer",          "SHCreateMenuBar",
    "MenuBarButtonQuery", "LocalAlloc",     "FlushFileBuffers",
};
static_assert(sizeof kNames / sizeof kNames[0] == size_t(Call::Count));

}  // namespace

void arm(Call c, unsigned n, bool shortTransfer, bool pair) {
  if (c >= Call::Count || n == 0) return;
  CallState& s = states()[size_t(c)];
  // "From now on": the n-th call after this one; right after a reset that is call n.
  s.fireAt = s.calls + n;
  s.shortTransfer = shortTransfer;
  s.pair = pair;
}

void reset() {
  states().fill(CallState{});
  pairAfter = Call::Count;
}

Outcome check(Call c) {
  if (c >= Call::Count) return Outcome::Pass;
  CallState& s = states()[size_t(c)];
  ++s.calls;
  if (pairAfter != Call::Count && pairAfter != c) {
    pairAfter = Call::Count;
    if (s.calls == s.fireAt) s.fireAt = 0;
    return Outcome::Fail;
  }
  if (s.fireAt == 0 || s.calls != s.fireAt) return Outcome::Pass;
  s.fireAt = 0;
  if (s.pair) pairAfter = c;
  return s.shortTransfer ? Outcome::Short : Outcome::Fail;
}

unsigned count(Call c) { return c < Call::Count ? states()[size_t(c)].calls : 0; }

const char* name(Call c) { return c < Call::Count ? kNames[size_t(c)] : ""; }

bool armFromSpec(const std::string& spec, std::string& error) {
  const size_t colon = spec.find(':');
  if (colon == std::string::npos) {
    error = "expected CALL:N or CALL:N:short, got \"" + spec + "\"";
    return false;
  }
  const std::string callName = spec.substr(0, colon);
  Call call = Call::Count;
  for (size_t i = 0; i < size_t(Call::Count); ++i)
    if (callName == kNames[i]) call = Call(i);
  if (call == Call::Count) {
    error = "unknown call \"" + callName + "\"";
    return false;
  }
  std::string rest = spec.substr(colon + 1);
  bool shortTransfer = false, pair = false;
  const size_t colon2 = rest.find(':');
  if (colon2 != std::string::npos) {
    const std::string modes = rest.substr(colon2 + 1);
    shortTransfer = modes == "short" || modes == "short:pair";
    pair = modes == "pair" || modes == "short:pair";
    if (!shortTransfer && !pair) {
      error = "unknown fault mode \"" + modes + "\" (\"short\", \"pair\" or \"short:pair\")";
      return false;
    }
    if (shortTransfer && call != Call::ReadFile && call != Call::WriteFile) {
      error = "\"short\" applies to ReadFile and WriteFile only";
      return false;
    }
    rest.resize(colon2);
  }
  if (rest.empty() || rest.size() > 9 || rest.find_first_not_of("0123456789") != std::string::npos) {
    error = "call number must be a decimal number from 1, got \"" + rest + "\"";
    return false;
  }
  const unsigned long n = std::strtoul(rest.c_str(), nullptr, 10);
  if (n == 0) {
    error = "call number must be a decimal number from 1, got \"" + rest + "\"";
    return false;
  }
  arm(call, unsigned(n), shortTransfer, pair);
  return true;
}

}  // namespace plat::faults
