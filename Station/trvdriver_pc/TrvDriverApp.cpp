#include "Station/trvdriver_pc/TrvDriverApp.h"

#include "Station/trvdriver_pc/detail/DriverState.h"

namespace {

CDLLApp theApp;

bool StartLibrary() { return theApp.InitInstance() != FALSE; }

void EndLibrary() { theApp.ExitInstance(); }

// Gives the library's start its work and ends the library when it unloads.
struct LibraryLifetime {
    LibraryLifetime() { trvdriver::g_libraryStart.SetWork(&StartLibrary, &EndLibrary); }
    ~LibraryLifetime() { trvdriver::g_libraryStart.End(); }
} g_lifetime;

}  // namespace

CDLLApp::CDLLApp() : CWinApp("TRVDRIVER.DLL") {}

CDLLApp::~CDLLApp() = default;

BOOL CDLLApp::InitInstance()
{
    SetRegistryKey("TarvoTrv");
    return TRUE;
}

int CDLLApp::ExitInstance() { return CWinApp::ExitInstance(); }
