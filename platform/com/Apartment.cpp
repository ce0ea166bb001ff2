// Apartments: entering and leaving them, their job queues, the worker threads of the
// multi-threaded apartment and the host single-threaded apartment.
#include "platform/com/Apartment.h"

#include <chrono>
#include <future>
#include <system_error>

#include "platform/com/detail/Runtime.h"
#include "platform/win32/Messages.h"
#include "platform/win32/Thread.h"

namespace com::detail {

__attribute__((tls_model("initial-exec"))) constinit thread_local Apartment* t_currentApartment = nullptr;

namespace {

// Messages of the hidden window of a single-threaded apartment (private to that window).
constexpr UINT kWakeMessage = WM_USER + 0x2C0;
constexpr UINT kQuitMessage = WM_USER + 0x2C1;

// How many worker threads the multi-threaded apartment may run at most. A worker is busy while
// a call runs on it, including while that call waits for a call it made; new workers are
// started while every worker is busy, so nested calls never wait for a free worker.
constexpr size_t kMaxWorkers = 256;

// How long a caller spins for the answer before it blocks (and serves calls into its own apartment).
constexpr std::chrono::microseconds kSpinBeforeBlocking{20};

struct ThreadState {
    int entries = 0;
    bool multi = false;
    bool worker = false;
    ApartmentPtr apartment;
    Waiter waiter;  // what this thread waits on for its calls while in the multi-threaded apartment

    ~ThreadState();
};

thread_local ThreadState t_thread;
// Sets the thread's apartment and its plain copy that CurrentApartment reads.
void SetThreadApartment(ThreadState& thread, ApartmentPtr apartment)
{
    thread.apartment = std::move(apartment);
    t_currentApartment = thread.apartment.get();
}

// Process-wide state; never destroyed, so that threads still running at exit find it whole.
struct Globals {
    std::mutex mutex;
    ApartmentPtr multi;
    ApartmentPtr host;
    std::thread hostThread;
};

Globals& TheGlobals()
{
    static Globals* globals = new Globals;
    return *globals;
}

std::atomic<uint64_t> g_nextStub{1};

ThreadState::~ThreadState()
{
    // The thread ends without having left its apartment: nothing of it may run any more.
    if (entries > 0 && apartment && !worker) {
        if (multi) {
            std::lock_guard<std::mutex> lock(TheGlobals().mutex);
            apartment->RemoveMember();
        } else {
            apartment->End(true);
        }
    }
    t_currentApartment = nullptr;  // the reference goes with this state
}

// A call sent to an apartment; lives on the caller's stack until it is done.
class CallJob final : public Job {
public:
    CallJob(HRESULT (*thunk)(void*), void* work, Waiter* waiter) : thunk_(thunk), work_(work), waiter_(waiter) {}

    void Run() override { Complete(thunk_(work_)); }
    void Abort(bool) override { Complete(RPC_E_DISCONNECTED); }

    bool done = false;  // guarded by the waiter's mutex
    std::atomic<bool> finished{false};  // the same, for a caller that spins before it blocks
    HRESULT result = S_OK;

private:
    void Complete(HRESULT hr)
    {
        // The caller may return as soon as it sees `done` or `finished`: the job is not touched
        // after that store.
        std::lock_guard<std::mutex> lock(waiter_->mutex);
        result = hr;
        done = true;
        Waiter* waiter = waiter_;
        finished.store(true, std::memory_order_release);
        waiter->signal.notify_all();
    }

    HRESULT (*thunk_)(void*);
    void* work_;
    Waiter* waiter_;
};

void HostThreadMain(std::shared_ptr<std::promise<ApartmentPtr>>);

}  // namespace

// ---- Apartment ---------------------------------------------------------------------------------

Apartment::Apartment(Kind kind) : kind_(kind) {}

Apartment::~Apartment() = default;

bool Apartment::AttachThread()
{
    threadId_ = GetCurrentThreadId();
    window_ = win32::CreateMessageWindow(&Apartment::WindowProcedure, reinterpret_cast<LONG_PTR>(this));
    return window_ != nullptr;
}

LRESULT CALLBACK Apartment::WindowProcedure(HWND window, UINT message, WPARAM, LPARAM)
{
    if (message == kWakeMessage) {
        auto* apartment = reinterpret_cast<Apartment*>(GetWindowLongPtr(window, GWLP_USERDATA));
        if (apartment) {
            apartment->wakePosted_ = false;
            apartment->RunQueued();
        }
    } else if (message == kQuitMessage) {
        PostQuitMessage(0);
    }
    return 0;
}

bool Apartment::IsCurrent() const
{
    return t_currentApartment == this;
}

bool Apartment::Submit(Job* job, bool isRelease)
{
    {
        std::lock_guard<std::mutex> lock(waiter_.mutex);
        if (finished_ || (closed_ && !isRelease))
            return false;
        queue_.push_back(job);
        queued_.fetch_add(1, std::memory_order_relaxed);
        if (kind_ == Kind::Multi) {
            if (idleWorkers_ == 0 && !closed_)
                StartWorkerLocked();
            waiter_.signal.notify_one();
        } else {
            waiter_.signal.notify_all();
        }
    }
    if (kind_ == Kind::Single)
        WakeThread();
    return true;
}

void Apartment::WakeThread()
{
    // One wake message at a time is enough: its handler runs everything queued.
    if (!wakePosted_.exchange(true)) {
        if (!PostMessage(window_, kWakeMessage, 0, 0))
            wakePosted_ = false;
    }
}

void Apartment::RunQueued()
{
    for (;;) {
        Job* job;
        {
            std::lock_guard<std::mutex> lock(waiter_.mutex);
            if (queue_.empty())
                return;
            job = queue_.front();
            queue_.pop_front();
            queued_.fetch_sub(1, std::memory_order_relaxed);
        }
        job->Run();
    }
}

HRESULT Apartment::Call(Apartment* caller, HRESULT (*thunk)(void*), void* work)
{
    bool callerIsSingle = caller && caller->kind_ == Kind::Single;
    Waiter* waiter = callerIsSingle ? &caller->waiter_ : &t_thread.waiter;
    CallJob job(thunk, work, waiter);
    if (!Submit(&job, false))
        return RPC_E_DISCONNECTED;
    // Most calls are answered within microseconds: a short spin saves the caller a wake-up.
    auto spinEnd = std::chrono::steady_clock::now() + kSpinBeforeBlocking;
    while (!job.finished.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < spinEnd) {
        if (callerIsSingle && caller->queued_.load(std::memory_order_relaxed) > 0)
            break;  // a call into this apartment (a call-back) is waiting to run
        __builtin_ia32_pause();
    }
    if (job.finished.load(std::memory_order_acquire))
        return job.result;
    std::unique_lock<std::mutex> lock(waiter->mutex);
    while (!job.done) {
        // A single-threaded caller keeps serving calls into its own apartment meanwhile, so a
        // call-back from the object does not deadlock.
        if (callerIsSingle && !caller->queue_.empty()) {
            Job* incoming = caller->queue_.front();
            caller->queue_.pop_front();
            caller->queued_.fetch_sub(1, std::memory_order_relaxed);
            lock.unlock();
            incoming->Run();
            lock.lock();
            continue;
        }
        waiter->signal.wait(lock);
    }
    return job.result;
}

void Apartment::StartWorkerLocked()
{
    if (workers_.size() >= kMaxWorkers || stopWorkers_)
        return;
    ApartmentPtr self = shared_from_this();
    try {
        workers_.emplace_back([self] { self->WorkerLoop(); });
        ++idleWorkers_;  // counted idle until it takes its first job
    } catch (const std::system_error&) {
        // No thread: the queued job waits for a worker that finishes its current one.
    }
}

void Apartment::WorkerLoop()
{
    ThreadState& thread = t_thread;
    thread.entries = 1;
    thread.multi = true;
    thread.worker = true;
    SetThreadApartment(thread, shared_from_this());
    std::unique_lock<std::mutex> lock(waiter_.mutex);
    --idleWorkers_;
    for (;;) {
        if (!queue_.empty()) {
            Job* job = queue_.front();
            queue_.pop_front();
            queued_.fetch_sub(1, std::memory_order_relaxed);
            lock.unlock();
            job->Run();
            lock.lock();
            continue;
        }
        if (stopWorkers_)
            break;
        ++idleWorkers_;
        waiter_.signal.wait(lock);
        --idleWorkers_;
    }
    lock.unlock();
    SetThreadApartment(thread, nullptr);
    thread.entries = 0;
}

void Apartment::End(bool threadGone)
{
    std::deque<Job*> pending;
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> lock(waiter_.mutex);
        closed_ = true;
        ended_ = true;
        pending.swap(queue_);
        queued_ = 0;
        if (kind_ == Kind::Multi) {
            stopWorkers_ = true;
            workers.swap(workers_);
            waiter_.signal.notify_all();
        }
    }
    for (Job* job : pending)
        job->Abort(!threadGone);
    for (std::thread& worker : workers) {
        if (worker.get_id() == std::this_thread::get_id())
            worker.detach();
        else if (threadGone)
            worker.detach();
        else
            worker.join();
    }

    std::unordered_map<uint64_t, Stub> stubs;
    {
        std::lock_guard<std::mutex> lock(stubMutex_);
        stubsEnded_ = true;
        stubs.swap(stubs_);
        stubByIdentity_.clear();
    }
    if (!threadGone)
        for (auto& [id, stub] : stubs)
            ReleaseStubReferences(stub);

    // Releases sent while the apartment was ending.
    {
        std::lock_guard<std::mutex> lock(waiter_.mutex);
        finished_ = true;
        pending.clear();
        pending.swap(queue_);
        queued_ = 0;
    }
    for (Job* job : pending)
        job->Abort(!threadGone);

    if (!threadGone && window_) {
        DestroyWindow(window_);
        window_ = nullptr;
    }
}

// ---- Stubs ---------------------------------------------------------------------------------------

void Apartment::ReleaseStubReferences(Stub& stub)
{
    for (auto& [iid, itf] : stub.interfaces)
        if (itf)
            itf->Release();
    stub.interfaces.clear();
    if (stub.identity)
        stub.identity->Release();
    stub.identity = nullptr;
}

uint64_t Apartment::Export(IUnknown* identity, REFIID iid, IUnknown* itf)
{
    std::vector<IUnknown*> surplus;
    uint64_t id = 0;
    {
        std::lock_guard<std::mutex> lock(stubMutex_);
        if (stubsEnded_) {
            surplus = {identity, itf};
        } else {
            auto found = stubByIdentity_.find(identity);
            if (found != stubByIdentity_.end()) {
                id = found->second;
                surplus.push_back(identity);
            } else {
                id = g_nextStub++;
                stubs_[id].identity = identity;
                stubByIdentity_[identity] = id;
            }
            Stub& stub = stubs_[id];
            bool cached = false;
            for (auto& entry : stub.interfaces)
                if (entry.first == iid)
                    cached = true;
            if (cached)
                surplus.push_back(itf);
            else
                stub.interfaces.emplace_back(iid, itf);
            ++stub.handles;
        }
    }
    for (IUnknown* unknown : surplus)
        if (unknown)
            unknown->Release();
    return id;
}

void* Apartment::FindStubInterface(uint64_t stub, REFIID iid)
{
    std::lock_guard<std::mutex> lock(stubMutex_);
    auto found = stubs_.find(stub);
    if (found == stubs_.end())
        return nullptr;
    if (iid == IID_IUnknown)
        return found->second.identity;
    for (auto& entry : found->second.interfaces)
        if (entry.first == iid)
            return entry.second;
    return nullptr;
}

HRESULT Apartment::StubInterface(uint64_t stub, REFIID iid, bool addRef, void** object)
{
    *object = nullptr;
    IUnknown* identity = nullptr;
    IUnknown* cached = nullptr;
    {
        std::lock_guard<std::mutex> lock(stubMutex_);
        auto found = stubs_.find(stub);
        if (found == stubs_.end())
            return RPC_E_DISCONNECTED;
        identity = found->second.identity;
        if (iid == IID_IUnknown)
            cached = identity;
        for (auto& entry : found->second.interfaces)
            if (entry.first == iid)
                cached = entry.second;
    }
    // The references of a stub are released only on this thread, so they are still valid here.
    if (cached) {
        if (addRef)
            cached->AddRef();
        *object = cached;
        return S_OK;
    }
    IUnknown* asked = nullptr;
    HRESULT hr = identity->QueryInterface(iid, reinterpret_cast<void**>(&asked));
    if (FAILED(hr))
        return hr;
    if (!asked)
        return E_NOINTERFACE;
    {
        std::lock_guard<std::mutex> lock(stubMutex_);
        auto found = stubs_.find(stub);
        if (found == stubs_.end()) {
            asked->Release();
            return RPC_E_DISCONNECTED;
        }
        found->second.interfaces.emplace_back(iid, asked);
    }
    if (addRef)
        asked->AddRef();
    *object = asked;
    return S_OK;
}

void Apartment::ReleaseStub(uint64_t id)
{
    Stub removed;
    {
        std::lock_guard<std::mutex> lock(stubMutex_);
        if (stubsEnded_)
            return;
        auto found = stubs_.find(id);
        if (found == stubs_.end())
            return;
        if (--found->second.handles > 0)
            return;
        removed = std::move(found->second);
        stubByIdentity_.erase(removed.identity);
        stubs_.erase(found);
    }
    if (IsCurrent()) {
        ReleaseStubReferences(removed);
        return;
    }
    std::vector<IUnknown*> references;
    for (auto& entry : removed.interfaces)
        references.push_back(entry.second);
    references.push_back(removed.identity);
    auto* job = new ReleaseJob(std::move(references));
    if (!Submit(job, true))
        job->Abort(false);
}

void ReleaseJob::Run()
{
    for (IUnknown* unknown : references_)
        if (unknown)
            unknown->Release();
    delete this;
}

void ReleaseJob::Abort(bool onHomeThread)
{
    if (onHomeThread) {
        Run();
        return;
    }
    // Not on the objects' thread and it will not run again: the references are left alone.
    delete this;
}

// ---- Proxies living here -------------------------------------------------------------------------

HRESULT Apartment::ProxyFor(const std::shared_ptr<ExportRef>& target, ProxyManager** manager)
{
    std::lock_guard<std::mutex> lock(proxyMutex_);
    auto found = proxies_.find(target->stub());
    if (found != proxies_.end() && found->second->TryAddRef()) {
        *manager = found->second;
        return S_OK;
    }
    auto* created = new (std::nothrow) ProxyManager(shared_from_this(), target);
    if (!created)
        return E_OUTOFMEMORY;
    proxies_[target->stub()] = created;
    *manager = created;
    return S_OK;
}

void Apartment::ForgetProxy(uint64_t stub, ProxyManager* manager)
{
    std::lock_guard<std::mutex> lock(proxyMutex_);
    auto found = proxies_.find(stub);
    if (found != proxies_.end() && found->second == manager)
        proxies_.erase(found);
}

// ---- Process-wide apartments -----------------------------------------------------------------------

ApartmentPtr CurrentApartmentPtr()
{
    return t_thread.apartment;
}

ApartmentPtr MultiThreadedApartment()
{
    Globals& globals = TheGlobals();
    std::lock_guard<std::mutex> lock(globals.mutex);
    if (!globals.multi || globals.multi->Ended())
        globals.multi = std::make_shared<Apartment>(Apartment::Kind::Multi);
    return globals.multi;
}

namespace {

void HostThreadMain(std::shared_ptr<std::promise<ApartmentPtr>> started)
{
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        started->set_value(nullptr);
        return;
    }
    started->set_value(t_thread.apartment);
    MSG message;
    while (GetMessage(&message, nullptr, 0, 0) > 0)
        DispatchMessage(&message);
    CoUninitialize();
}

}  // namespace

ApartmentPtr HostApartment()
{
    Globals& globals = TheGlobals();
    std::lock_guard<std::mutex> lock(globals.mutex);
    if (globals.host && !globals.host->Ended())
        return globals.host;
    if (globals.hostThread.joinable())
        globals.hostThread.join();
    auto started = std::make_shared<std::promise<ApartmentPtr>>();
    std::future<ApartmentPtr> apartment = started->get_future();
    try {
        globals.hostThread = std::thread(HostThreadMain, started);
    } catch (const std::system_error&) {
        return nullptr;
    }
    globals.host = apartment.get();
    return globals.host;
}

namespace {

// Ends the host apartment with the multi-threaded apartment that uses it.
void StopHostApartment()
{
    Globals& globals = TheGlobals();
    ApartmentPtr host;
    std::thread thread;
    {
        std::lock_guard<std::mutex> lock(globals.mutex);
        host = std::move(globals.host);
        thread = std::move(globals.hostThread);
    }
    if (host)
        PostMessage(host->window(), kQuitMessage, 0, 0);
    if (thread.joinable())
        thread.join();
}

}  // namespace

}  // namespace com::detail

using namespace com::detail;

HRESULT CoInitializeEx(LPVOID, DWORD flags)
{
    ThreadState& thread = t_thread;
    bool multi = (flags & COINIT_APARTMENTTHREADED) == 0;
    if (thread.entries > 0) {
        if (thread.multi != multi)
            return RPC_E_CHANGED_MODE;
        ++thread.entries;
        return S_FALSE;
    }
    if (multi) {
        Globals& globals = TheGlobals();
        std::lock_guard<std::mutex> lock(globals.mutex);
        if (!globals.multi || globals.multi->Ended())
            globals.multi = std::make_shared<Apartment>(Apartment::Kind::Multi);
        globals.multi->AddMember();
        SetThreadApartment(thread, globals.multi);
    } else {
        auto apartment = std::make_shared<Apartment>(Apartment::Kind::Single);
        if (!apartment->AttachThread())
            return E_OUTOFMEMORY;
        SetThreadApartment(thread, std::move(apartment));
    }
    thread.multi = multi;
    thread.entries = 1;
    return S_OK;
}

HRESULT CoInitialize(LPVOID reserved)
{
    return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED);
}

void CoUninitialize()
{
    ThreadState& thread = t_thread;
    if (thread.entries == 0)
        return;
    // A worker of the multi-threaded apartment stays in it whatever the calls it runs do.
    if (thread.worker && thread.entries == 1)
        return;
    if (--thread.entries > 0)
        return;
    ApartmentPtr apartment = thread.apartment;
    if (!thread.multi) {
        apartment->End(false);
    } else {
        // Leaving and joining the multi-threaded apartment are serialised, so no thread joins
        // it while its last member ends it.
        bool last = false;
        {
            Globals& globals = TheGlobals();
            std::lock_guard<std::mutex> lock(globals.mutex);
            last = apartment->RemoveMember() == 0;
            if (last && globals.multi == apartment)
                globals.multi.reset();
        }
        if (last) {
            apartment->End(false);
            StopHostApartment();
        }
    }
    SetThreadApartment(thread, nullptr);
}

HRESULT CoGetApartmentType(APTTYPE* type, APTTYPEQUALIFIER* qualifier)
{
    if (!type || !qualifier)
        return E_INVALIDARG;
    *qualifier = APTTYPEQUALIFIER_NONE;
    Apartment* apartment = CurrentApartment();
    if (!apartment) {
        *type = APTTYPE_CURRENT;
        return CO_E_NOTINITIALIZED;
    }
    *type = apartment->kind() == Apartment::Kind::Single ? APTTYPE_STA : APTTYPE_MTA;
    return S_OK;
}
