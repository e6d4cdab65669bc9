// The application context and the globals beside it; all zero at process start, and again after
// ResetAppGlobals.
#include "state/context.h"
#include "state/state_files.h"
#include "state/progress.h"

#include <cstring>

AppContext appContext;
HWND mainWindow;
int32_t errorShown;
int32_t* bookFileSizes;
UINT_PTR loadTimerId;
int32_t loadAborted;
LoadJob* loadJob;
TextCanvas* canvas;
SHACTIVATEINFO activateInfo;
SHMENUBARINFO menuBarInfo;
DrillProgress drillProgress;
bool tornDown;

StateFileOps StateFiles;

void ResetAppGlobals() {
  std::memset(&appContext, 0, sizeof appContext);
  mainWindow = nullptr;
  errorShown = 0;
  bookFileSizes = nullptr;
  loadTimerId = 0;
  loadAborted = 0;
  loadJob = nullptr;
  canvas = nullptr;
  std::memset(&activateInfo, 0, sizeof activateInfo);
  std::memset(&menuBarInfo, 0, sizeof menuBarInfo);
  std::memset(&drillProgress, 0, sizeof drillProgress);
  tornDown = false;
}
