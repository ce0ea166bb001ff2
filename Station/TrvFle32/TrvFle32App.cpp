#include "Station/TrvFle32/TrvFle32App.h"

#include <cstdlib>

#include "Station/TrvFle32/detail/Library.h"
#include "Station/trverr32/Trverr32.h"
#include "platform/win32/Handle.h"

namespace {

CDLLApp theApp;

bool ended = false;

// Runs once, from whichever of the two ends below comes first.
void EndLibrary()
{
    if (ended)
        return;
    ended = true;
    theApp.ExitInstance();
}

void EndAtExit() { trvfle::g_libraryStart.End(); }

// The end logs a line, so it must run before the log's own state goes. That state is made by
// the start's log line, after this library's static objects; at process exit their destructors
// would run after it had gone. An exit handler registered after the start's line runs before it,
// at exit or when the library is unloaded earlier.
// The end also closes the files still open, through the platform's table of kernel handles. That
// table is made at its first use, which may come after the start (a program without log
// settings makes its first handle with its first design file); made then, it would be destroyed
// before the exit handler runs, and the closes would go through freed memory. So the start makes
// it before it registers the handler, which then runs while the table still exists.
bool StartLibrary()
{
    const bool started = theApp.InitInstance() != FALSE;
    if (started) {
        win32::FindHandle(nullptr);
        std::atexit(&EndAtExit);
    }
    return started;
}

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
