// The pattern apartment: its thread, its module lock counting and its class object.
#include "Basic/APP/FileData/Pattern/PatternApartment.h"

#include <new>

#include "Includes/OmbraGlobals.h"
#include "platform/com/Apartment.h"
#include "platform/com/Marshal.h"
#include "platform/win32/Format.h"
#include "platform/win32/Handle.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Messages.h"
#include "platform/win32/Thread.h"

namespace {

constexpr int kLogLevel = 0x1000;
constexpr char kQuitPostFailed[] = "Error: Failed to post termination message to Pattern apartment, Errorcode: %d !";
constexpr char kRequestPostFailed[] = "Error: Failed to post create object message to Pattern apartment, Errorcode: %d !";

void LogWithError(const char* format, int line, DWORD error)
{
    DllLogMsg(kLogLevel, __FILE__, line, win32::Format(format, static_cast<int>(error)).c_str());
}

// The last system error as an HRESULT; E_FAIL when the system gave none.
HRESULT LastErrorResult()
{
    DWORD error = GetLastError();
    return error ? HRESULT_FROM_WIN32(error) : E_FAIL;
}

// Waits for one of the handles while dispatching the calling thread's messages, so that a
// calling single-threaded apartment keeps serving calls. The index of the signalled handle, or
// -1 when the wait fails.
int WaitDispatching(const HANDLE* handles, DWORD count)
{
    for (;;) {
        DWORD result = MsgWaitForMultipleObjects(count, handles, FALSE, INFINITE, QS_ALLINPUT);
        if (result < WAIT_OBJECT_0 + count)
            return static_cast<int>(result - WAIT_OBJECT_0);
        if (result != WAIT_OBJECT_0 + count)
            return -1;
        MSG message;
        while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessage(&message);
            for (DWORD i = 0; i < count; ++i)
                if (WaitForSingleObject(handles[i], 0) == WAIT_OBJECT_0)
                    return static_cast<int>(i);
        }
    }
}

// Serves one creation request on the apartment thread.
void ServeRequest(CreateInApartmentRequest* request)
{
    IUnknown* created = nullptr;
    request->hr = request->pfnCreator(nullptr, IID_IUnknown, reinterpret_cast<void**>(&created));
    if (SUCCEEDED(request->hr))
        request->hr = CoMarshalInterThreadInterfaceInStream(*request->piid, created, &request->pStream);
    // The local reference goes in every case: an object whose marshalling failed would otherwise
    // stay alive with nobody able to reach it.
    if (created)
        created->Release();
    SetEvent(request->hReply);
}

}  // namespace

// ---- The thread --------------------------------------------------------------------------------

DWORD WINAPI CPatternApartment::ThreadProc(LPVOID parameter)
{
    auto* record = static_cast<CPatternApartment*>(parameter);
    HANDLE stopped = record->hStopped;
    const UINT createMessage = _Module.GetCreateMessage();
    bool entered = false;
    try {
        entered = SUCCEEDED(CoInitialize(nullptr));
        MSG message;
        PeekMessageA(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
        SetEvent(record->hStarted);
        for (;;) {
            BOOL got = GetMessageA(&message, nullptr, 0, 0);
            if (got == -1)
                throw 0;
            if (got == 0) {
                // A quit that was posted when the counts reached 0 is void once a lock came
                // meanwhile (a request in flight, a new object): the thread serves on. The next
                // unlock to 0 may post again from here (before the counts are read again).
                record->quitPending = false;
                if (_Module.CommitToStop())
                    break;
                continue;
            }
            if (message.message == createMessage && message.lParam)
                ServeRequest(reinterpret_cast<CreateInApartmentRequest*>(message.lParam));
            IncrementPatternSTAInsideDispatch();
            DispatchMessageA(&message);
            DecrementPatternSTAInsideDispatch();
        }
    } catch (...) {
        // An exception ends the thread; the record says so and the next request starts anew.
        _Module.ClearRunningThread();
        DllLogMsg(kLogLevel, __FILE__, __LINE__, "Error: Pattern apartment ended by an exception !");
    }
    if (entered)
        CoUninitialize();
    // The record may be freed as soon as this is set: only locals from here on.
    SetEvent(stopped);
    return 0;
}

// ---- The module --------------------------------------------------------------------------------

HRESULT CPatternApartmentModule::Init(_ATL_OBJMAP_ENTRY* objectMap, HINSTANCE instance, const GUID* libId)
{
    CComModule::Init(objectMap, instance, libId);
    m_pApartment = new (std::nothrow) CPatternApartment();
    if (!m_pApartment)
        return E_OUTOFMEMORY;
    // The creation message is registered by the first request (EnsureThread), not here: this
    // runs while the library is being loaded, and the registration takes the registry's lock,
    // which another thread may hold while it waits for the loader.
    return S_OK;
}

CPatternApartmentModule::~CPatternApartmentModule()
{
    CPatternApartment* record = m_pApartment;
    if (!record || GetCurrentThreadId() == record->dwThreadId.load())
        return;
    if (record->hStopped && WaitForSingleObject(record->hStopped, 100) != WAIT_OBJECT_0) {
        // The thread still runs the module's code: the record stays (DllCanUnloadNow kept the
        // library loaded while it ran, so this is the process's exit).
        LogWithError(kQuitPostFailed, __LINE__, GetLastError());
        return;
    }
    record->dwThreadId = 0;
    for (HANDLE handle : {record->hThread, record->hStarted, record->hStopped})
        if (handle)
            CloseHandle(handle);
    delete record;
    m_pApartment = nullptr;
}

LONG CPatternApartmentModule::Lock()
{
    LONG count = InterlockedIncrement(&m_nLockCnt);
    if (m_pApartment && m_pApartment->dwThreadId.load() == GetCurrentThreadId())
        InterlockedIncrement(&m_pApartment->lApartmentLocks);
    return count;
}

LONG CPatternApartmentModule::Unlock()
{
    LONG count = InterlockedDecrement(&m_nLockCnt);
    CPatternApartment* record = m_pApartment;
    if (!record)
        return count;
    DWORD thread = record->dwThreadId.load();
    if (thread == GetCurrentThreadId() && thread != 0)
        InterlockedDecrement(&record->lApartmentLocks);
    // One quit at a time: while the thread has not read the last one (it is busy, or waits in a
    // call out), every further unlock to 0 would post another and fill its queue.
    if (count == 0 && InterlockedCompareExchange(&record->lApartmentLocks, 0, 0) == 0 && thread != 0 &&
        !record->quitPending.exchange(true)) {
        if (!PostThreadMessageA(thread, WM_QUIT, 0, 0)) {
            record->quitPending = false;
            LogWithError(kQuitPostFailed, __LINE__, GetLastError());
        }
    }
    return count;
}

LONG CPatternApartmentModule::GetLockCount() const
{
    LONG count = CComModule::GetLockCount();
    std::lock_guard<std::mutex> lock(m_startStop);
    if (m_pApartment && m_pApartment->hThread && WaitForSingleObject(m_pApartment->hThread, 0) == WAIT_TIMEOUT)
        ++count;
    return count;
}

bool CPatternApartmentModule::CommitToStop()
{
    std::lock_guard<std::mutex> lock(m_startStop);
    if (CComModule::GetLockCount() != 0 || InterlockedCompareExchange(&m_pApartment->lApartmentLocks, 0, 0) != 0)
        return false;
    m_pApartment->dwThreadId = 0;
    return true;
}

void CPatternApartmentModule::ClearRunningThread()
{
    std::lock_guard<std::mutex> lock(m_startStop);
    m_pApartment->dwThreadId = 0;
}

HRESULT CPatternApartmentModule::EnsureThread()
{
    // The creation message is registered before the start/stop lock is taken: registering takes
    // the registry's lock, under which a host may be loading this very module.
    if (!m_uiCreateMessage.load()) {
        const UINT message = RegisterWindowMessageA("ATL_CREATE_OBJECT");
        if (!message)
            return LastErrorResult();
        m_uiCreateMessage.store(message);
    }
    CPatternApartment* record = m_pApartment;
    for (;;) {
        std::unique_lock<std::mutex> lock(m_startStop);
        if (record->dwThreadId.load() != 0)
            return S_OK;
        if (record->hThread) {
            // The previous thread has committed to stop. It is waited for (outside the lock, with
            // this thread's messages served) before a new one starts, so that its stopped event
            // cannot fall into the new thread's time; whoever sees it ended closes its handle.
            HANDLE old = record->hThread;
            lock.unlock();
            WaitDispatching(&old, 1);
            lock.lock();
            if (record->hThread == old) {
                CloseHandle(old);
                record->hThread = nullptr;
            }
            continue;
        }
        for (HANDLE* event : {&record->hStarted, &record->hStopped}) {
            if (*event) {
                ResetEvent(*event);
            } else if (!(*event = CreateEventA(nullptr, TRUE, FALSE, nullptr))) {
                return LastErrorResult();
            }
        }
        record->quitPending = false;  // a quit left for the old thread is not the new one's
        DWORD id = 0;
        HANDLE thread = CreateThread(nullptr, 0, &CPatternApartment::ThreadProc, record, 0, &id);
        if (!thread)
            return LastErrorResult();
        record->hThread = thread;
        record->dwThreadId = id;
        return S_OK;
    }
}

HRESULT CPatternApartmentModule::CreateInApartment(_ATL_CREATORFUNC* creator, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (!m_pApartment)
        return E_OUTOFMEMORY;
    // The lock is held until the reply has been read, so that a quit the thread finds queued
    // before this request does not end it (it re-checks the counts).
    Lock();
    struct Unlocker {
        CPatternApartmentModule* module;
        ~Unlocker() { module->Unlock(); }
    } unlocker{this};

    HRESULT hr = EnsureThread();
    if (FAILED(hr))
        return hr;
    CPatternApartment* record = m_pApartment;
    DWORD thread = record->dwThreadId.load();
    if (thread == GetCurrentThreadId())
        return creator(nullptr, iid, object);

    CreateInApartmentRequest request{creator, &iid, CreateEventA(nullptr, FALSE, FALSE, nullptr), nullptr, S_OK};
    if (!request.hReply)
        return LastErrorResult();
    struct EventCloser {
        HANDLE event;
        ~EventCloser() { CloseHandle(event); }
    } closer{request.hReply};

    // Not a wait without limit: a thread that ends before it has its queue sets its stopped event.
    HANDLE start[2] = {record->hStarted, record->hStopped};
    if (WaitForMultipleObjects(2, start, FALSE, INFINITE) != WAIT_OBJECT_0)
        return RPC_E_DISCONNECTED;
    if (!PostThreadMessageA(thread, m_uiCreateMessage, 0, reinterpret_cast<LPARAM>(&request))) {
        DWORD error = GetLastError();
        LogWithError(kRequestPostFailed, __LINE__, error);
        return error ? HRESULT_FROM_WIN32(error) : E_FAIL;
    }
    HANDLE reply[2] = {request.hReply, record->hStopped};
    if (WaitDispatching(reply, 2) != 0)
        return RPC_E_DISCONNECTED;
    if (FAILED(request.hr))
        return request.hr;
    return CoGetInterfaceAndReleaseStream(request.pStream, iid, object);
}

// ---- The class object --------------------------------------------------------------------------

HRESULT STDMETHODCALLTYPE CPatternApartmentClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    return _Module.CreateInApartment(m_pfnCreateInstance, iid, object);
}
