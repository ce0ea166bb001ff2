// Apartments: where objects live and on which thread their methods run.
//
// A thread enters COM with CoInitialize / CoInitializeEx and leaves with as many CoUninitialize
// calls. A single-threaded apartment (COINIT_APARTMENTTHREADED) is its thread with its message
// queue (win32/Messages.h): calls from other apartments into its objects arrive as posted
// messages to a hidden window of the thread and run when the thread pumps messages (GetMessage
// and DispatchMessage), or while the thread itself waits for a call it made into another
// apartment. The multi-threaded apartment (COINIT_MULTITHREADED) is shared by every thread that
// enters it; calls into its objects from outside run on worker threads of the layer.
//
// When a single-threaded apartment ends (its last CoUninitialize), every object it handed to
// other apartments is released on its thread and every proxy to it answers RPC_E_DISCONNECTED.
// The multi-threaded apartment ends with the last CoUninitialize of a thread that entered it.
// A thread that ends without leaving its apartment only disconnects it (its objects leak, as
// they would on the platform).
//
// All functions act on the calling thread and are safe to call from any thread.
#pragma once

#include "platform/com/HResult.h"
#include "platform/win32/WinTypes.h"

#define COINIT_MULTITHREADED 0x0u
#define COINIT_APARTMENTTHREADED 0x2u
#define COINIT_DISABLE_OLE1DDE 0x4u
#define COINIT_SPEED_OVER_MEMORY 0x8u

enum APTTYPE : int {
    APTTYPE_CURRENT = -1,
    APTTYPE_STA = 0,
    APTTYPE_MTA = 1,
    APTTYPE_NA = 2,
    APTTYPE_MAINSTA = 3,
};

enum APTTYPEQUALIFIER : int {
    APTTYPEQUALIFIER_NONE = 0,
};

// Enters the apartment of `flags` (COINIT_APARTMENTTHREADED or COINIT_MULTITHREADED; the other
// bits are accepted and ignored). S_OK for the first entry, S_FALSE for a further one of the
// same kind (which still needs its CoUninitialize), RPC_E_CHANGED_MODE when the thread is
// already in the other kind of apartment (nothing changes then), E_OUTOFMEMORY.
HRESULT CoInitializeEx(LPVOID reserved, DWORD flags);
// CoInitializeEx with COINIT_APARTMENTTHREADED.
HRESULT CoInitialize(LPVOID reserved);
// Leaves one entry; the last one ends the thread's apartment (see above). Without an entry it
// does nothing.
void CoUninitialize();

// The kind of the calling thread's apartment; CO_E_NOTINITIALIZED when it is in none.
HRESULT CoGetApartmentType(APTTYPE* type, APTTYPEQUALIFIER* qualifier);
