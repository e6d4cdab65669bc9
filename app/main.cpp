// The executable: the platform's options, then the application's WinMain.
#include "platform/host/platform.h"
#include "res/resource_ids.h"

int main(int argc, char** argv) {
  return PlatformMain(argc, argv, kModuleResources, kModuleResourceCount, WinMain);
}
