// The executable: a command without a window (cli/), or the platform's options and then the
// application's WinMain.
#include "cli/command_line.h"
#include "platform/entry/platform.h"
#include "res/resource_ids.h"

#include <cstdio>
#include <cstring>
#include <string>

// Tries the first argument as a command name and, on a match, returns that command's result before
// any application record is built. Otherwise a PlatformApp carries the resources, WinMain and
// names into PlatformMain, whose status becomes the exit code.
int main(int argc, char** argv) {
  if (argc > 1) {
    if (const Command* command = FindCommand(argv[1])) return RunCommand(*command, argc, argv);
  }
  PlatformApp app;
  app.resources = kModuleResources;
  app.resourceCount = kModuleResourceCount;
  app.winMain = WinMain;
  app.iconId = IDI_APP;
  app.title = "Tavelko";
  app.windowClass = "tavelko";
  app.appId = "org.tavelko.Tavelko";
  app.moduleName = "tavelko.exe";
  app.version = "tavelko " TAVELKO_VERSION;
  const int status = PlatformMain(argc, argv, app);
  // Reached only after PlatformMain returns, so the command list follows the platform's own
  // output.
  if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::string commands;
    AppendCommandsHelp(commands);
    std::fputs(commands.c_str(), stdout);
  }
  return status;
}
