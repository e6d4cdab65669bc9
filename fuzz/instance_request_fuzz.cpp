// Any bytes as one request line of a peer on the single-instance socket, answered while a
// window is announced: the reply is always one of the protocol's four lines, and only a request
// to find the announced names (or any) finds it.
#include "platform/host/instance.h"
#include "platform/window/objects.h"
#include "platform/host/settings.h"
#include "platform/testing/testing.h"
#include "platform/win32.h"
#include "tests/support/temp_folder.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// The program folder and runtime directory of the target's own. Never destroyed: the clean-up
// at exit still needs them.
std::string* folder = nullptr;
std::string* runtime = nullptr;

// Registered after the platform's own exit handlers, so it runs before them.
void RemoveFolders() {
  std::error_code ignored;
  std::filesystem::remove_all(*folder, ignored);
  std::filesystem::remove_all(*runtime, ignored);
}

// A window announced once, in those folders.
void Announce() {
  static bool done = [] {
    folder = new std::string(makeTempFolder("instance-fuzz"));
    runtime = new std::string(makeTempFolder("instance-fuzz-runtime"));
    setenv("XDG_RUNTIME_DIR", runtime->c_str(), 1);
    plat::testing::reset();
    plat::settings().programFolder = *folder;
    static HINSTANCE__ instance{};
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = &instance;
    wc.lpszClassName = L"KORVA";
    if (!RegisterClassW(&wc)) abort();
    if (!CreateWindowExW(0, L"KORVA", L"Tavelko", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                         CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, &instance, nullptr))
      abort();
    if (plat::instance::socketPath().empty()) abort();
    atexit(RemoveFolders);
    return true;
  }();
  (void)done;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Announce();
  const std::string request(reinterpret_cast<const char*>(data), size);
  const std::string reply = plat::instance::answerRequest(request);
  if (reply != "yes\n" && reply != "no\n" && reply != "wait\n" && reply != "ok\n") abort();
  if (request == "raise" && reply != "ok\n") abort();
  const bool found = request == "find\t=KORVA\t=Tavelko" || request == "find\t*\t*" ||
                     request == "find\t*\t=Tavelko" || request == "find\t=KORVA\t*";
  if ((reply == "yes\n") != found) {
    std::fprintf(stderr, "reply %s to a request of %zu bytes\n", reply.c_str(), size);
    abort();
  }
  return 0;
}
