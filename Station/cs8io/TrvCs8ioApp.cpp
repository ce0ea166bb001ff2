#include "Station/cs8io/TrvCs8ioApp.h"

#include "Station/StationUIBase/IdleLoop.h"
#include "Station/cs8io/TrvCs8io.h"
#include "Station/cs8io/detail/LibraryState.h"
#include "Station/trverr32/Trverr32.h"

namespace {

CDLLApp theApp;

bool StartLibrary() { return theApp.InitInstance() != FALSE; }

void EndLibrary() { theApp.ExitInstance(); }

// Gives the library's start its work and ends the library when it unloads.
struct LibraryLifetime {
    LibraryLifetime() { cs8io::g_libraryStart.SetWork(&StartLibrary, &EndLibrary); }
    ~LibraryLifetime() { cs8io::g_libraryStart.End(); }
} g_lifetime;

}  // namespace

CDLLApp::CDLLApp() : CWinApp("TRVCS832.DLL") {}

BOOL CDLLApp::InitInstance()
{
    SetRegistryKey("TarvoTrv");
    TRVERROR_WriteToLOGFile("TRVCS832.DLL InitInstance \n");
    return TRUE;
}

extern "C" {

TRVCS8IO_API int TRVCS8IO_PreTranslateMessage(MSG* message)
{
    CS8IO_ENTER();
    cs8io::LibraryState& state = cs8io::State();
    // A message filtered while a previous call is still inside is not filtered again.
    if (state.inPreTranslate)
        return 0;
    state.inPreTranslate = true;
    const int result = theApp.PreTranslateMessage(message);
    state.inPreTranslate = false;
    return result;
}

TRVCS8IO_API int TRVCS8IO_OnIdle()
{
    CS8IO_ENTER();
    return station_ui_base::RunIdleLoop(theApp);
}

}  // extern "C"
