// The executable: the platform's options, then the application's WinMain.
#include "platform/host/platform.h"
#include "res/resource_ids.h"

int main(int argc, char** argv) {
  PlatformApp app;
  app.resources = kModuleResources;
  app.resourceCount = kModuleResourceCount;
  app.winMain = WinMain;
  app.iconId = IDI_APP;
  app.title = "Tavelko";
  app.windowClass = "tavelko";
  app.appId = "org.tavelko.Tavelko";
  app.moduleName = "tavelko.exe";
  return PlatformMain(argc, argv, app);
}
