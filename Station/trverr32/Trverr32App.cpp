// The library's application object, its start at the first export call and its exit at unload.
#include "Station/trverr32/Trverr32App.h"

#include "Station/StationUIBase/RegistryKey.h"
#include "Station/trverr32/Trverr32.h"
#include "Station/trverr32/detail/Library.h"

namespace {

CTrverr32App theApp;

// ExitInstance runs at unload whatever InitInstance answered.
bool StartLibrary()
{
    theApp.InitInstance();
    return true;
}

void EndLibrary() { theApp.ExitInstance(); }

// Ends the library when it unloads, before its application object goes (nothing when no
// export started it).
struct LibraryLifetime {
    ~LibraryLifetime() { trverr32::g_libraryStart.End(); }
} g_lifetime;

}  // namespace

namespace trverr32 {

constinit station_ui_base::LibraryStart g_libraryStart("TarvoTrv", &StartLibrary, &EndLibrary);

}  // namespace trverr32

CTrverr32App::CTrverr32App() : CWinApp("TRVERR32.DLL") {}

BOOL CTrverr32App::InitInstance()
{
    SetRegistryKey("TarvoTrv");
    if (!CWinApp::InitInstance())
        return FALSE;
    // The registered message "TRACEINFO" is taken at the first line to the trace window, so
    // that loading the library never touches the data root.
    InitRegistryKey("TarvoTrv");
    trverr32::g_libraryStart.NoteApplicationKeyed();
    return TRUE;
}

int CTrverr32App::ExitInstance()
{
    TRVERROR_CleanUpDLL();
    return CWinApp::ExitInstance();
}

extern "C" {

void TRVERROR_OnIdle()
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    for (LONG count = 0; theApp.OnIdle(count); ++count) {
    }
}

void TRVERROR_CleanUpDLL()
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    TRVERROR_OnIdle();
}

}  // extern "C"
