/*
 * Ties the start and end of the library to its loading and unloading. A static object hands both
 * functions to g_libraryStart, and its destructor calls End. theApp must stay declared before
 * g_lifetime: statics of one file are destroyed in reverse order, so the application object still
 * exists when ExitInstance is needed.
 */
#include "Station/en8io/TrvEn8ioApp.h"

#include "Station/StationUIBase/IdleLoop.h"
#include "Station/en8io/TrvEn8io.h"
#include "Station/en8io/detail/LibraryState.h"
#include "Station/trverr32/Trverr32.h"

namespace {

CDLLApp theApp;

bool StartLibrary() { return theApp.InitInstance() != FALSE; }

void EndLibrary() { theApp.ExitInstance(); }

// Gives the library's start its work and ends the library when it unloads.
struct LibraryLifetime {
    LibraryLifetime() { en8io::g_libraryStart.SetWork(&StartLibrary, &EndLibrary); }
    ~LibraryLifetime() { en8io::g_libraryStart.End(); }
} g_lifetime;

}  // namespace

CDLLApp::CDLLApp() : CWinApp("TRVEN832.DLL") {}

BOOL CDLLApp::InitInstance()
{
    SetRegistryKey("TarvoTrv");
    TRVERROR_WriteToLOGFile("TRVEN832.DLL InitInstance \n");
    return TRUE;
}

int CDLLApp::ExitInstance()
{
    en8io::LibraryState& state = en8io::State();
    delete state.setup;
    // Cleared so that later null checks do not take the deleted record for a live one.
    state.setup = nullptr;
    return CWinApp::ExitInstance();
}

extern "C" {

TRVEN8IO_API int TRVEN8IO_PreTranslateMessage(MSG* message)
{
    EN8IO_ENTER();
    return theApp.PreTranslateMessage(message);
}

TRVEN8IO_API int TRVEN8IO_OnIdle()
{
    EN8IO_ENTER();
    return station_ui_base::RunIdleLoop(theApp);
}

}  // extern "C"
