// The application context and the globals beside it; all zero at process start.
#include "app/context.h"
#include "books/state_files.h"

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

InputHandlerOps InputHandler;
StateFileOps StateFiles;
