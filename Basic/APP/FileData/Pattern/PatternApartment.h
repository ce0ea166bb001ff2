// The pattern apartment of DesignDocUnit: one single-threaded apartment per process with a thread
// and a message loop of its own, in which every Pattern object is created and lives.
//
//   CPatternApartmentModule   the module object: the module and apartment lock counts (Lock and
//                             Unlock end the thread when both reach 0), the apartment record, the
//                             registered creation message, CreateInApartment and the unload
//                             clean-up;
//   CPatternApartment         the record of the apartment thread (id, handle, events, lock count);
//   CreateInApartmentRequest  one creation request posted to the thread;
//   CPatternApartmentClassFactory  the class object of Pattern: it asks the apartment to create.
//
// The thread starts at the first creation request and ends when the module's last lock goes; a
// later request starts it again (after the old thread has ended). Starting and stopping run under
// one lock of the module, and a requester holds a module lock from before it reads the record
// until it has read the reply, so a quit already queued cannot strand a request. Any thread may
// create and lock; everything here is safe from any thread.
#pragma once

#include <atomic>
#include <mutex>

#include "platform/com/AtlCom.h"
#include "platform/com/Stream.h"
#include "platform/win32/WinTypes.h"

// The apartment thread's record, made by Init and kept until the unload clean-up.
struct CPatternApartment {
    std::atomic<DWORD> dwThreadId{0};   // id of the running thread; 0 while none runs (or it stops)
    HANDLE hThread = nullptr;           // handle of the last thread started; closed by the next start
    HANDLE hStarted = nullptr;          // manual reset; set once the thread's queue exists
    HANDLE hStopped = nullptr;          // manual reset; set when the thread ends
    LONG lApartmentLocks = 0;           // module locks taken on the apartment thread itself
    std::atomic<bool> quitPending{false};  // a quit is posted and the thread has not read it yet

    // The thread's start routine: runs the apartment until its quit (see the source).
    static DWORD WINAPI ThreadProc(LPVOID record);
};

// One cross-thread creation; lives on the requester's stack until the reply has been read.
struct CreateInApartmentRequest {
    _ATL_CREATORFUNC* pfnCreator;   // the coclass's creation function
    const IID* piid;                // the interface asked for
    HANDLE hReply;                  // auto reset; set by the apartment thread when done
    IStream* pStream;               // the marshalled interface, filled by the apartment thread
    HRESULT hr;                     // the creation's or the marshalling's result
};

class CPatternApartmentModule : public CComModule {
public:
    CPatternApartmentModule() = default;
    // The unload clean-up: waits up to 100 ms for a running thread to stop; frees the record
    // unless the thread still runs (then the termination message is logged).
    ~CPatternApartmentModule() override;

    // Starts the module and makes the apartment record. E_OUTOFMEMORY without a record (the
    // library's start goes on).
    HRESULT Init(_ATL_OBJMAP_ENTRY* objectMap, HINSTANCE instance, const GUID* libId = nullptr);

    // The module count, and on the apartment thread the apartment count, up by one.
    LONG Lock() override;
    // Both down by one; when both are 0 and a thread runs, the thread is asked to quit.
    LONG Unlock() override;
    // The module's locks, a running apartment thread counting as one (so the library is not
    // unloaded under the thread).
    LONG GetLockCount() const;

    // Creates an object through `creator` on the apartment thread (starting it when none runs)
    // and hands back interface `iid`, usable on the calling thread. Fails at once, with the
    // system error mapped to an HRESULT, when the thread, an event or the post cannot be made.
    HRESULT CreateInApartment(_ATL_CREATORFUNC* creator, REFIID iid, void** object);

    // The record (null before Init or when it could not be made) and the creation message (0
    // until the first request registered it).
    CPatternApartment* GetApartment() const { return m_pApartment; }
    UINT GetCreateMessage() const { return m_uiCreateMessage.load(); }

    // The thread id of the running apartment thread, 0 when none.
    DWORD ApartmentThreadId() const { return m_pApartment ? m_pApartment->dwThreadId.load() : 0; }

    // Called by the apartment thread on its quit, under the start/stop lock: true (and the
    // thread's id cleared) when both counts are still 0, false when a lock came meanwhile.
    bool CommitToStop();
    // Called by the apartment thread when an exception ends it.
    void ClearRunningThread();

private:
    // Makes a running thread (waits for an old one to end first); the mapped error on failure.
    HRESULT EnsureThread();

    CPatternApartment* m_pApartment = nullptr;
    std::atomic<UINT> m_uiCreateMessage{0};
    mutable std::mutex m_startStop;
};

// The module object of DesignDocUnit.
extern CPatternApartmentModule _Module;

// The class object of Pattern: every instance is created in the pattern apartment.
class CPatternApartmentClassFactory : public CComClassFactory {
public:
    // E_POINTER for a null out pointer (before anything is cleared); CLASS_E_NOAGGREGATION for an
    // outer object, before any thread starts; else CreateInApartment.
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
};
