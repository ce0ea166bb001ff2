// The apartments, stubs and proxy managers behind the public calls. Private to PlatformCom.
//
// An Apartment owns a queue of jobs (calls and releases sent to it) and the stubs of the objects
// it has handed to other apartments: each stub holds the object's references (its identity and
// the interfaces asked for), which are only ever called and released on the home thread. An
// ExportRef is one counted handle on a stub; ObjRefs, proxy managers and GIT entries hold them.
// A ProxyManager is the identity of a proxy in its client apartment, one per stub and client.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/com/ProxySupport.h"
#include "platform/com/Unknown.h"
#include "platform/win32/WinTypes.h"

namespace com::detail {

// The private IID answered by a proxy manager (to tell a proxy from an object).
DEFINE_GUID_TEXT(IID_ITarvoProxyManager, "8A1D4C62-2F7B-4E19-B3D5-6C0E9A7F1B24");

// Work sent to an apartment. Run executes it on the apartment's thread; Abort is called instead
// when the apartment ends before running it (still on its thread, or on the thread that ends).
class Job {
public:
    virtual ~Job() = default;
    virtual void Run() = 0;
    virtual void Abort(bool onHomeThread) = 0;
};

// What a thread blocks on while it waits for a call it made.
struct Waiter {
    std::mutex mutex;
    std::condition_variable signal;
};

class Apartment : public std::enable_shared_from_this<Apartment> {
public:
    enum class Kind { Single, Multi };

    explicit Apartment(Kind kind);
    ~Apartment();

    Kind kind() const { return kind_; }
    DWORD threadId() const { return threadId_; }
    HWND window() const { return window_; }

    // Single-threaded: binds the apartment to the calling thread (its hidden window).
    bool AttachThread();

    // Queues a job; false when the apartment no longer takes it (a release job is taken until
    // the apartment has finished ending).
    bool Submit(Job* job, bool isRelease);
    // Runs `work` on this apartment's thread from the calling thread (in `caller`) and waits,
    // running calls into `caller` meanwhile when it is single-threaded.
    HRESULT Call(Apartment* caller, HRESULT (*thunk)(void*), void* work);
    // Runs the queued jobs (the hidden window's handler and the waits of the thread).
    void RunQueued();
    // True when the calling thread belongs to this apartment.
    bool IsCurrent() const;

    // Ends the apartment on its own thread: queued calls fail with RPC_E_DISCONNECTED, every
    // stub's references are released. With `threadGone` (the thread ended without leaving),
    // nothing is released: the references leak, since no thread may call them any more.
    void End(bool threadGone);
    bool Ended() const { return ended_.load(); }

    // Stubs (on the home thread unless said otherwise).
    // Exports interface `iid` of an object; takes over the references `identity` and `itf`.
    uint64_t Export(IUnknown* identity, REFIID iid, IUnknown* itf);
    // The cached interface pointer of a stub, without a reference (any thread); null when not
    // cached or the stub is gone.
    void* FindStubInterface(uint64_t stub, REFIID iid);
    // The interface of a stub, asking the object for it when not cached; with a reference
    // (addRef) or without. RPC_E_DISCONNECTED when the stub is gone, E_NOINTERFACE.
    HRESULT StubInterface(uint64_t stub, REFIID iid, bool addRef, void** object);
    // Drops one handle on a stub (any thread); the last one releases the object on its thread.
    void ReleaseStub(uint64_t stub);

    // Proxy managers living in this apartment (client side), keyed by stub.
    HRESULT ProxyFor(const std::shared_ptr<ExportRef>& target, ProxyManager** manager);
    void ForgetProxy(uint64_t stub, ProxyManager* manager);

    // The multi-threaded apartment: threads that entered it (the workers do not count).
    int AddMember() { return ++members_; }
    int RemoveMember() { return --members_; }

private:
    struct Stub {
        IUnknown* identity = nullptr;
        std::vector<std::pair<IID, IUnknown*>> interfaces;
        uint32_t handles = 0;
    };

    void WakeThread();
    void StartWorkerLocked();
    void WorkerLoop();
    static void ReleaseStubReferences(Stub& stub);
    static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    const Kind kind_;
    DWORD threadId_ = 0;
    HWND window_ = nullptr;

    // The queue; for a single-threaded apartment this waiter is also what its thread waits on.
    Waiter waiter_;
    std::deque<Job*> queue_;
    std::atomic<int> queued_{0};  // the queue's length, read without the lock
    bool closed_ = false;    // takes no more calls
    std::atomic<bool> ended_{false};
    bool finished_ = false;  // takes nothing more
    std::atomic<bool> wakePosted_{false};

    // Workers of the multi-threaded apartment.
    std::vector<std::thread> workers_;
    int idleWorkers_ = 0;
    bool stopWorkers_ = false;
    std::atomic<int> members_{0};

    std::mutex stubMutex_;
    bool stubsEnded_ = false;
    std::unordered_map<uint64_t, Stub> stubs_;
    std::unordered_map<IUnknown*, uint64_t> stubByIdentity_;

    std::mutex proxyMutex_;
    std::unordered_map<uint64_t, ProxyManager*> proxies_;
};

using ApartmentPtr = std::shared_ptr<Apartment>;

// One counted handle on a stub.
class ExportRef {
public:
    ExportRef(ApartmentPtr home, uint64_t stub) : home_(std::move(home)), stub_(stub) {}
    ~ExportRef() { home_->ReleaseStub(stub_); }
    ExportRef(const ExportRef&) = delete;
    ExportRef& operator=(const ExportRef&) = delete;

    const ApartmentPtr& home() const { return home_; }
    uint64_t stub() const { return stub_; }

private:
    ApartmentPtr home_;
    uint64_t stub_;
};

// The identity of a proxy: answers IUnknown, creates the interface proxies on demand.
class ProxyManager final : public IUnknown {
public:
    ProxyManager(ApartmentPtr client, std::shared_ptr<ExportRef> target);
    ~ProxyManager();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // AddRef unless the count already reached 0 (a manager being destroyed).
    bool TryAddRef();

    const ApartmentPtr& client() const { return client_; }
    const std::shared_ptr<ExportRef>& target() const { return target_; }

    HRESULT BeginCall();
    HRESULT Invoke(HRESULT (*thunk)(void*), void* work);

private:
    struct Entry {
        IID iid;
        IUnknown* proxy;
        ProxyRecord* record;
    };

    std::atomic<ULONG> refs_{1};
    ApartmentPtr client_;
    std::shared_ptr<ExportRef> target_;
    std::mutex mutex_;
    std::vector<Entry> interfaces_;
};

// The calling thread's apartment without a reference, kept by Apartment.cpp beside the thread's
// own reference to it. In the initial-exec model a read is one load; a thread variable of a
// shared library otherwise costs a call to the TLS resolver on every access.
extern __attribute__((tls_model("initial-exec"))) constinit thread_local Apartment* t_currentApartment;

// The calling thread's apartment, or null.
inline Apartment* CurrentApartment()
{
    return t_currentApartment;
}
ApartmentPtr CurrentApartmentPtr();

// The multi-threaded apartment, made when missing (for "Free" classes created from a
// single-threaded apartment).
ApartmentPtr MultiThreadedApartment();
// The single-threaded apartment the layer runs for apartment-threaded classes created from the
// multi-threaded apartment; started when missing. Null when its thread cannot start.
ApartmentPtr HostApartment();

// The proxy class registered for an interface, with its live count raised; null when none.
ProxyRecord* AcquireProxyRecord(REFIID iid);
bool HasProxyRecord(REFIID iid);
// True when a proxy made by a class of the library at `base` is alive.
bool LibraryHasLiveProxies(const void* base);

// A job that releases references on the home thread.
class ReleaseJob final : public Job {
public:
    explicit ReleaseJob(std::vector<IUnknown*> references) : references_(std::move(references)) {}
    void Run() override;
    void Abort(bool onHomeThread) override;

private:
    std::vector<IUnknown*> references_;
};

}  // namespace com::detail
