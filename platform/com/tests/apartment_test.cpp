// Apartments, marshalling and the Global Interface Table between threads.
#include <gtest/gtest.h>

#include <atomic>

#include "platform/com/tests/ComTestSupport.h"
#include "testing/com/StaThread.h"
#include "platform/com/tests/SampleInterfaces.h"
#include "platform/com/AtlCom.h"
#include "platform/com/Marshal.h"
#include "platform/win32/Handle.h"
#include "platform/win32/Sync.h"

namespace {

using comtest::ApartmentScope;
using testing_support::StaThread;

// A callback that lives in the apartment of the thread that made it.
class ATL_NO_VTABLE CCallback : public CComObjectRootEx<CComSingleThreadModel>, public ISampleCallback {
public:
    BEGIN_COM_MAP(CCallback)
    COM_INTERFACE_ENTRY(ISampleCallback)
    END_COM_MAP()
    HRESULT STDMETHODCALLTYPE Notify(LONG value, DWORD* threadId) override
    {
        // Stored so that a test can check that the value arrived unchanged, apart from the thread
        // id.
        last = value;
        *threadId = GetCurrentThreadId();
        return S_OK;
    }
    LONG last = 0;
};

// raw, if given, receives a borrowed pointer for reading last; it is valid while the returned
// interface pointer or a copy of it is held.
CComPtr<ISampleCallback> MakeCallback(CComObject<CCallback>** raw = nullptr)
{
    CComObject<CCallback>* callback = nullptr;
    EXPECT_EQ(CComObject<CCallback>::CreateInstance(&callback), S_OK);
    if (raw)
        *raw = callback;
    // CreateInstance leaves the reference count at zero; this CComPtr takes the first reference.
    return CComPtr<ISampleCallback>(callback);
}

// Needs a thread that has entered an apartment, because it goes through CoCreateInstance. Code
// outside an apartment uses com::GlobalInterfaceTable() instead.
IGlobalInterfaceTable* Git()
{
    IGlobalInterfaceTable* git = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER, IID_IGlobalInterfaceTable,
                               reinterpret_cast<void**>(&git)),
              S_OK);
    return git;
}

// Creates a class on the thread and registers it in the GIT; returns the cookie and the raw pointer.
DWORD CreateAndRegister(StaThread& thread, REFCLSID clsid, ISampleObject** raw = nullptr)
{
    // The whole body runs on the given thread, so an apartment-threaded object lives there. When
    // object goes out of scope the table's registration keeps it alive, so raw is borrowed and
    // serves for comparing addresses until the cookie is revoked.
    return thread.Run([&]() -> DWORD {
        CComPtr<ISampleObject> object;
        EXPECT_EQ(object.CoCreateInstance(clsid), S_OK);
        DWORD cookie = 0;
        EXPECT_EQ(Git()->RegisterInterfaceInGlobal(object, IID_ISampleObject, &cookie), S_OK);
        if (raw)
            *raw = object;
        return cookie;
    });
}

// The tests create classes by CLSID, so the server has to be registered before each body runs. A
// fatal failure in SetUp makes gtest skip the body.
class ComApartments : public testing::Test {
protected:
    void SetUp() override { comtest::RegisterSampleServer(); }
};

// Checks first how one thread enters and leaves apartments, then what a thread gets when it uses
// COM outside an apartment or calls a proxy of another one.
TEST_F(ComApartments, ModeChangeAndThreadsOutsideCom)
{
    std::thread([] {
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        // A refused mode change does not count as an entry, while the S_FALSE of the next line
        // does. Three calls therefore need two CoUninitialize calls.
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), RPC_E_CHANGED_MODE);
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);
        APTTYPE type;
        APTTYPEQUALIFIER qualifier;
        EXPECT_EQ(CoGetApartmentType(&type, &qualifier), S_OK);
        EXPECT_EQ(type, APTTYPE_MTA);
        CoUninitialize();
        CoUninitialize();
        // After the second CoUninitialize the thread is outside COM again, which is what lets the
        // next line enter with the other mode.
        EXPECT_EQ(CoGetApartmentType(&type, &qualifier), CO_E_NOTINITIALIZED);
        // CoInitialize enters a single-threaded apartment, so the refusal is now checked in the
        // opposite direction.
        EXPECT_EQ(CoInitialize(nullptr), S_OK);
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
        CoUninitialize();
    }).join();

    StaThread owner;
    DWORD cookie = CreateAndRegister(owner, CLSID_SampleObject);
    ApartmentScope apartment;
    CComPtr<ISampleObject> proxy;
    ASSERT_EQ(Git()->GetInterfaceFromGlobal(cookie, IID_ISampleObject, reinterpret_cast<void**>(&proxy)), S_OK);
    // The new thread starts outside any apartment, so creation, the table and the borrowed proxy
    // all have to answer CO_E_NOTINITIALIZED.
    std::thread([&] {
        CComPtr<ISampleObject> object;
        EXPECT_EQ(object.CoCreateInstance(CLSID_SampleObject), CO_E_NOTINITIALIZED);
        void* fetched = nullptr;
        EXPECT_EQ(com::GlobalInterfaceTable()->GetInterfaceFromGlobal(cookie, IID_ISampleObject, &fetched),
                  CO_E_NOTINITIALIZED);
        LONG sum = 0;
        EXPECT_EQ(proxy->Add(1, 2, &sum), CO_E_NOTINITIALIZED);
        // A proxy belongs to its apartment: another apartment's thread may not call it.
        ApartmentScope other;
        // The same call gets a different error now: the thread is in an apartment, but not in the
        // one the proxy was made for.
        EXPECT_EQ(proxy->Add(1, 2, &sum), RPC_E_WRONG_THREAD);
    }).join();
    EXPECT_EQ(Git()->RevokeInterfaceFromGlobal(cookie), S_OK);
}

// Follows one object through its proxy: calls, callbacks, strings, returned objects, arrays and
// identity all have to survive the crossing between two apartments.
TEST_F(ComApartments, CallThroughTheGitRunsOnTheObjectsThreadAndCallsBack)
{
    StaThread owner;
    ISampleObject* raw = nullptr;
    DWORD cookie = CreateAndRegister(owner, CLSID_SampleObject, &raw);

    ApartmentScope apartment;
    CComPtr<ISampleObject> proxy;
    ASSERT_EQ(Git()->GetInterfaceFromGlobal(cookie, IID_ISampleObject, reinterpret_cast<void**>(&proxy)), S_OK);
    // A different address shows that a proxy was handed out. The thread id below then shows that
    // calls through it reach the owner's thread.
    EXPECT_NE(proxy.p, raw);
    DWORD thread = 0;
    ASSERT_EQ(proxy->GetThreadId(&thread), S_OK);
    EXPECT_EQ(thread, owner.ThreadId());

    CComObject<CCallback>* callbackObject = nullptr;
    CComPtr<ISampleCallback> callback = MakeCallback(&callbackObject);
    DWORD callbackThread = 0;
    // This thread is blocked in CallBack while the owner calls Notify back on it. The wait has to
    // serve incoming calls, otherwise both threads would wait for each other.
    ASSERT_EQ(proxy->CallBack(callback, 41, &callbackThread), S_OK);
    EXPECT_EQ(callbackThread, GetCurrentThreadId());
    // Read through the object itself rather than the interface; this is fine because the callback
    // lives on this thread.
    EXPECT_EQ(callbackObject->last, 41);

    CComBSTR answer;
    ASSERT_EQ(proxy->Echo(CComBSTR(u"hello"), &answer), S_OK);
    EXPECT_TRUE(answer == u"hello back");

    // Interfaces handed out by the object come back as proxies to its apartment.
    CComPtr<ISampleObject> child;
    ASSERT_EQ(proxy->CreateChild(&child), S_OK);
    ASSERT_EQ(child->GetThreadId(&thread), S_OK);
    EXPECT_EQ(thread, owner.ThreadId());
    ISampleObject* children[3] = {};
    // The array length comes from the count argument, so all three slots must come back filled.
    // Each holds a reference of its own, released by hand in the loop.
    ASSERT_EQ(proxy->CreateChildren(3, children), S_OK);
    for (ISampleObject* each : children) {
        ASSERT_NE(each, nullptr);
        thread = 0;
        EXPECT_EQ(each->GetThreadId(&thread), S_OK);
        EXPECT_EQ(thread, owner.ThreadId());
        each->Release();
    }
    // A proxy passed back to its object's apartment arrives as the object itself.
    BOOL same = FALSE;
    // The object compares IUnknown pointers on its own thread, so the argument must be turned back
    // into the original pointer there. A proxy to itself would give FALSE.
    ASSERT_EQ(proxy->IsSame(proxy, &same), S_OK);
    EXPECT_TRUE(same);
    ASSERT_EQ(proxy->IsSame(child, &same), S_OK);
    EXPECT_FALSE(same);

    // One identity for all interfaces of the proxy; no proxy, no interface.
    CComQIPtr<ISampleInfo> info(proxy.p);
    ASSERT_TRUE(info);
    CComBSTR name;
    EXPECT_EQ(info->GetName(&name), S_OK);
    EXPECT_TRUE(proxy.IsEqualObject(info));
    CComPtr<ISampleObject> again;
    ASSERT_EQ(Git()->GetInterfaceFromGlobal(cookie, IID_ISampleObject, reinterpret_cast<void**>(&again)), S_OK);
    // A second fetch in the same apartment gives the existing proxy instead of another one, so
    // pointer comparison works for proxies too.
    EXPECT_EQ(again.p, proxy.p);
    // The object does have ISampleLocal in its map, but the interface has no proxy. The query
    // therefore fails and CComQIPtr stays null.
    CComQIPtr<ISampleLocal> local(proxy.p);
    EXPECT_FALSE(local);
    EXPECT_EQ(Git()->RevokeInterfaceFromGlobal(cookie), S_OK);
}

TEST_F(ComApartments, GitInTheObjectsOwnApartmentGivesTheObject)
{
    StaThread owner;
    ISampleObject* raw = nullptr;
    DWORD cookie = CreateAndRegister(owner, CLSID_SampleObject, &raw);
    // The fetch runs on the thread that registered the object, so no apartment is crossed. The
    // address outlives the CComPtr because the table still holds the object.
    ISampleObject* fetched = owner.Run([&] {
        CComPtr<ISampleObject> object;
        EXPECT_EQ(Git()->GetInterfaceFromGlobal(cookie, IID_ISampleObject, reinterpret_cast<void**>(&object)), S_OK);
        return object.p;
    });
    EXPECT_EQ(fetched, raw);
    // This thread never entered an apartment, so the table is reached directly instead of through
    // Git().
    EXPECT_EQ(com::GlobalInterfaceTable()->RevokeInterfaceFromGlobal(cookie), S_OK);
}

// Both classes are registered for either apartment kind, one with the free-threaded marshaler and
// one without. For both, the other apartment must get the raw pointer and calls must run on the
// calling thread.
TEST_F(ComApartments, AgileObjectsAreHandedOutDirectly)
{
    StaThread owner;
    for (const CLSID* clsid : {&CLSID_SampleAgile, &CLSID_SampleBoth}) {
        ISampleObject* raw = nullptr;
        DWORD cookie = CreateAndRegister(owner, *clsid, &raw);
        // Declared before the CComPtr so that it is destroyed after it: the interface is released
        // before the thread leaves the apartment. The other tests keep the same order.
        ApartmentScope apartment;
        CComPtr<ISampleObject> fetched;
        ASSERT_EQ(Git()->GetInterfaceFromGlobal(cookie, IID_ISampleObject, reinterpret_cast<void**>(&fetched)), S_OK);
        EXPECT_EQ(fetched.p, raw);
        DWORD thread = 0;
        ASSERT_EQ(fetched->GetThreadId(&thread), S_OK);
        EXPECT_EQ(thread, GetCurrentThreadId());
        EXPECT_EQ(Git()->RevokeInterfaceFromGlobal(cookie), S_OK);
    }
}

// A stale cookie must fail rather than reach an object registered later, so the first cookie is
// tried again after a second registration.
TEST_F(ComApartments, RevokedCookiesAreRefusedAndNeverReused)
{
    StaThread owner;
    DWORD first = CreateAndRegister(owner, CLSID_SampleObject);
    ApartmentScope apartment;
    IGlobalInterfaceTable* git = Git();
    ASSERT_EQ(git->RevokeInterfaceFromGlobal(first), S_OK);
    EXPECT_EQ(git->RevokeInterfaceFromGlobal(first), E_INVALIDARG);
    // Starts out non-null so that the check below proves that a failed fetch clears the output
    // pointer.
    void* fetched = reinterpret_cast<void*>(1);
    EXPECT_EQ(git->GetInterfaceFromGlobal(first, IID_ISampleObject, &fetched), E_INVALIDARG);
    EXPECT_EQ(fetched, nullptr);
    DWORD second = CreateAndRegister(owner, CLSID_SampleObject);
    EXPECT_NE(second, first);
    EXPECT_EQ(git->GetInterfaceFromGlobal(first, IID_ISampleObject, &fetched), E_INVALIDARG);
    // Zero is not a valid cookie, so it can stand for "not registered".
    EXPECT_EQ(git->GetInterfaceFromGlobal(0, IID_ISampleObject, &fetched), E_INVALIDARG);
    DWORD unused = 0;
    EXPECT_EQ(git->RegisterInterfaceInGlobal(nullptr, IID_ISampleObject, &unused), E_INVALIDARG);
    EXPECT_EQ(git->RevokeInterfaceFromGlobal(second), S_OK);
}

TEST_F(ComApartments, InterfacesWithoutProxyCannotBeMarshalled)
{
    StaThread owner;
    // Creating the object and asking for ISampleLocal works inside its own apartment. Registering
    // it fails because no proxy exists for that interface, and so there is no cookie to revoke.
    HRESULT hr = owner.Run([] {
        CComPtr<ISampleLocal> object;
        EXPECT_EQ(object.CoCreateInstance(CLSID_SampleObject), S_OK);
        DWORD cookie = 0;
        return Git()->RegisterInterfaceInGlobal(object, IID_ISampleLocal, &cookie);
    });
    EXPECT_EQ(hr, REGDB_E_IIDNOTREG);
}

TEST_F(ComApartments, ProxiesAnswerDisconnectedOnceTheObjectsApartmentEnds)
{
    // Held by pointer so that the thread can be ended in the middle of the test while the proxy
    // and the cookie live on.
    auto owner = std::make_unique<StaThread>();
    DWORD cookie = CreateAndRegister(*owner, CLSID_SampleObject);
    ApartmentScope apartment;
    CComPtr<ISampleObject> proxy;
    ASSERT_EQ(Git()->GetInterfaceFromGlobal(cookie, IID_ISampleObject, reinterpret_cast<void**>(&proxy)), S_OK);
    owner.reset();  // the thread leaves its apartment and ends
    LONG sum = 0;
    EXPECT_EQ(proxy->Add(1, 2, &sum), RPC_E_DISCONNECTED);
    // A query for an interface this proxy has not fetched before cannot reach the object either,
    // so it yields null.
    CComQIPtr<ISampleInfo> info(proxy.p);
    EXPECT_FALSE(info);
    void* fetched = nullptr;
    EXPECT_EQ(Git()->GetInterfaceFromGlobal(cookie, IID_ISampleObject, &fetched), RPC_E_DISCONNECTED);
    // The cookie outlives the apartment of its object and still has to be revoked.
    EXPECT_EQ(Git()->RevokeInterfaceFromGlobal(cookie), S_OK);
}

// Covers three kinds of stream content: normal marshal data that works once, bytes that are not
// marshal data, and table data that works until it is released.
TEST_F(ComApartments, StreamsCarryAnInterfaceToAnotherThreadOnce)
{
    StaThread owner;
    IStream* stream = owner.Run([] {
        CComPtr<ISampleObject> object;
        EXPECT_EQ(object.CoCreateInstance(CLSID_SampleObject), S_OK);
        IStream* marshalled = nullptr;
        EXPECT_EQ(CoMarshalInterThreadInterfaceInStream(IID_ISampleObject, object, &marshalled), S_OK);
        return marshalled;
    });
    ASSERT_NE(stream, nullptr);
    CComPtr<IStream> copy;
    // CoGetInterfaceAndReleaseStream gives away the original stream, so a clone is kept to try the
    // same marshal data a second time.
    ASSERT_EQ(stream->Clone(&copy), S_OK);

    ApartmentScope apartment;
    CComPtr<ISampleObject> proxy;
    ASSERT_EQ(CoGetInterfaceAndReleaseStream(stream, IID_ISampleObject, reinterpret_cast<void**>(&proxy)), S_OK);
    DWORD thread = 0;
    ASSERT_EQ(proxy->GetThreadId(&thread), S_OK);
    EXPECT_EQ(thread, owner.ThreadId());
    // Normal marshal data is used up by its unmarshal.
    void* second = nullptr;
    EXPECT_EQ(CoUnmarshalInterface(copy, IID_ISampleObject, &second), CO_E_OBJNOTCONNECTED);

    CComPtr<IStream> garbage;
    ASSERT_EQ(com::CreateMemoryStream(&garbage), S_OK);
    // The 16 characters are written without the terminating null. Writing moves the position to
    // the end, so the stream must be rewound before it is read.
    garbage->Write("not marshal data", 16, nullptr);
    LARGE_INTEGER start{};
    garbage->Seek(start, STREAM_SEEK_SET, nullptr);
    // Unreadable data gets a different error from well-formed data whose object can no longer be
    // reached, which is CO_E_OBJNOTCONNECTED.
    EXPECT_EQ(CoUnmarshalInterface(garbage, IID_ISampleObject, &second), E_INVALIDARG);

    // Table marshal data serves any number of unmarshals until it is released.
    CComPtr<IStream> table;
    ASSERT_EQ(com::CreateMemoryStream(&table), S_OK);
    // What is marshalled here is the proxy, not the object. Unmarshalling in the same apartment
    // must therefore give this very proxy back.
    ASSERT_EQ(CoMarshalInterface(table, IID_ISampleObject, proxy, MSHCTX_INPROC, nullptr, MSHLFLAGS_TABLESTRONG), S_OK);
    for (int i = 0; i < 2; ++i) {
        // Each unmarshal reads from the current position, so the stream is rewound every time,
        // also before the release and the last attempt.
        table->Seek(start, STREAM_SEEK_SET, nullptr);
        CComPtr<ISampleObject> again;
        ASSERT_EQ(CoUnmarshalInterface(table, IID_ISampleObject, reinterpret_cast<void**>(&again)), S_OK);
        EXPECT_EQ(again.p, proxy.p);
    }
    table->Seek(start, STREAM_SEEK_SET, nullptr);
    // Ends the registration behind the table data. The bytes in the stream remain, but they no
    // longer lead to an object.
    EXPECT_EQ(CoReleaseMarshalData(table), S_OK);
    table->Seek(start, STREAM_SEEK_SET, nullptr);
    EXPECT_EQ(CoUnmarshalInterface(table, IID_ISampleObject, &second), CO_E_OBJNOTCONNECTED);
}

TEST_F(ComApartments, ApartmentClassesCreatedFromTheMultiThreadedApartmentLiveInAHostApartment)
{
    // Runs on a thread of its own, so that the multi-threaded apartment does not affect the mode
    // of the test's main thread. An ASSERT in here leaves just the lambda.
    std::thread([] {
        ApartmentScope multi(COINIT_MULTITHREADED);
        CComPtr<ISampleObject> object;
        ASSERT_EQ(object.CoCreateInstance(CLSID_SampleObject), S_OK);
        DWORD first = 0;
        DWORD second = 0;
        ASSERT_EQ(object->GetThreadId(&first), S_OK);
        ASSERT_EQ(object->GetThreadId(&second), S_OK);
        // The object may not live on a multi-threaded caller, so another thread hosts it. Two
        // equal ids show that the host stays the same between calls.
        EXPECT_NE(first, GetCurrentThreadId());
        EXPECT_EQ(first, second);

        // A callback of the multi-threaded apartment runs on one of its threads, not the host's.
        CComPtr<ISampleCallback> callback = MakeCallback();
        DWORD callbackThread = 0;
        ASSERT_EQ(object->CallBack(callback, 1, &callbackThread), S_OK);
        // Any thread of the multi-threaded apartment may serve the callback, so no exact id can be
        // expected, merely that it is not the host's.
        EXPECT_NE(callbackThread, first);

        // An agile class is made right here.
        CComPtr<ISampleObject> agile;
        ASSERT_EQ(agile.CoCreateInstance(CLSID_SampleAgile), S_OK);
        ASSERT_EQ(agile->GetThreadId(&first), S_OK);
        EXPECT_EQ(first, GetCurrentThreadId());
        // An outer object cannot aggregate an object of another apartment.
        CComPtr<IUnknown> aggregated;
        // Aggregation needs direct pointers between the outer and the inner object. The
        // apartment-threaded class would be created in the host apartment, so the request is
        // refused.
        EXPECT_EQ(CoCreateInstance(CLSID_SampleObject, agile, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                   reinterpret_cast<void**>(&aggregated)),
                  CLASS_E_NOAGGREGATION);
    }).join();
}

// The shape of a module's own apartment thread: it serves creation requests posted as a
// registered thread message and hands the objects back marshalled in a stream, while the
// requester waits dispatching its own messages.
struct CreationRequest {
    // Set after result and stream are written, so the requester reads them once the wait on it has
    // ended.
    HANDLE reply;
    // Stays null unless marshalling succeeds. The requester takes it over, and
    // CoGetInterfaceAndReleaseStream releases it.
    IStream* stream;
    HRESULT result;
};

// parameter points to the caller's event handle, which is set once the thread can take messages.
// The loop then runs until WM_QUIT, for which GetMessageA returns zero.
DWORD WINAPI CreationThread(LPVOID parameter)
{
    auto* started = static_cast<HANDLE*>(parameter);
    CoInitialize(nullptr);
    MSG message;
    // Peeking creates the thread's message queue. Without it a message posted right after the
    // event is set could fail to arrive.
    PeekMessageA(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
    // Registering the same string gives the same message id in the whole process, so both threads
    // agree on it without sharing a variable.
    UINT create = RegisterWindowMessageA("ATL_CREATE_OBJECT");
    SetEvent(*started);
    while (GetMessageA(&message, nullptr, 0, 0)) {
        if (message.message == create) {
            auto* request = reinterpret_cast<CreationRequest*>(message.lParam);
            CComPtr<IUnknown> object;
            request->result = CoCreateInstance(CLSID_SampleObject, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                               reinterpret_cast<void**>(&object));
            if (SUCCEEDED(request->result))
                request->result = CoMarshalInterThreadInterfaceInStream(IID_ISampleObject, object, &request->stream);
            // The request lives on the requester's stack and may be gone as soon as this event is
            // set, so it must not be touched afterwards.
            SetEvent(request->reply);
        }
        DispatchMessageA(&message);
    }
    CoUninitialize();
    return 0;
}

TEST_F(ComApartments, AModulesOwnApartmentThreadServesCreationRequests)
{
    // The new thread reads this handle through its address, so the variable must stay in scope
    // until that thread has signalled.
    HANDLE started = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    DWORD threadId = 0;
    HANDLE thread = CreateThread(nullptr, 0, &CreationThread, &started, 0, &threadId);
    ASSERT_NE(thread, nullptr);
    ASSERT_EQ(WaitForSingleObject(started, INFINITE), WAIT_OBJECT_0);

    ApartmentScope apartment;
    CreationRequest request{CreateEvent(nullptr, FALSE, FALSE, nullptr), nullptr, S_OK};
    ASSERT_TRUE(PostThreadMessageA(threadId, RegisterWindowMessageA("ATL_CREATE_OBJECT"), 0,
                                   reinterpret_cast<LPARAM>(&request)));
    // Waits for the reply while dispatching this thread's messages, as an apartment thread must do
    // to stay reachable for calls from others.
    ASSERT_TRUE(AtlWaitWithMessageLoop(request.reply));
    CloseHandle(request.reply);
    ASSERT_EQ(request.result, S_OK);
    CComPtr<ISampleObject> object;
    ASSERT_EQ(CoGetInterfaceAndReleaseStream(request.stream, IID_ISampleObject, reinterpret_cast<void**>(&object)),
              S_OK);
    DWORD objectThread = 0;
    ASSERT_EQ(object->GetThreadId(&objectThread), S_OK);
    EXPECT_EQ(objectThread, threadId);
    // The object calls back into this apartment while this thread waits in its call.
    CComPtr<ISampleCallback> callback = MakeCallback();
    DWORD callbackThread = 0;
    ASSERT_EQ(object->CallBack(callback, 5, &callbackThread), S_OK);
    EXPECT_EQ(callbackThread, GetCurrentThreadId());
    // The proxy is let go while the other thread still runs its loop, before WM_QUIT ends that
    // loop and the apartment.
    object.Release();

    ASSERT_TRUE(PostThreadMessageA(threadId, WM_QUIT, 0, 0));
    // The handles are closed after the thread has ended, when nothing uses the event any more.
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    CloseHandle(thread);
    CloseHandle(started);
}

}  // namespace
