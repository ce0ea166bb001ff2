#include "Station/TrvFle32/TrvFle32App.h"

#include "Station/TrvFle32/detail/Library.h"
#include "Station/trverr32/Trverr32.h"

namespace {

CDLLApp theApp;

bool StartLibrary() { return theApp.InitInstance() != FALSE; }

void EndLibrary() { theApp.ExitInstance(); }

// Gives the library's start its work and ends the library when it unloads.
struct LibraryLifetime {
    LibraryLifetime() { trvfle::g_libraryStart.SetWork(&StartLibrary, &EndLibrary); }
    ~LibraryLifetime() { trvfle::g_libraryStart.End(); }
} g_lifetime;

}  // namespace

CDLLApp::CDLLApp() : CWinApp("TRVFILE.DLL") {}

CDLLApp::~CDLLApp() = default;

BOOL CDLLApp::InitInstance()
{
    SetRegistryKey("TarvoTrv");
    TRVERROR_WriteToLOGFile("TrvFle32.dll initialized\n");
    return TRUE;
}

int CDLLApp::ExitInstance()
{
    trvfle::DeleteAllFiles();
    TRVERROR_WriteToLOGFile("TRVFILE.DLL leaved\n");
    return CWinApp::ExitInstance();
}
