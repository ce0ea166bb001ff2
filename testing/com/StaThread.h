// StaThread: a thread of its own in a single-threaded apartment, with a message loop, for tests
// that need an object to live in another apartment than the test's. Run() sends work to it and
// waits for it while the calling thread does nothing else; Post() sends work without waiting.
// Calls from other apartments into objects made on the thread run as its loop dispatches them,
// between pieces of work.
//
// Threads: construct, Stop() and destroy on one thread; Run() and Post() from any thread while
// the StaThread lives and is not stopped. Work that Run() waits for must not wait for the
// calling thread.
#pragma once

#include <functional>
#include <future>
#include <thread>

#include "platform/com/Apartment.h"
#include "platform/win32/Messages.h"
#include "platform/win32/Thread.h"

namespace testing_support {

class StaThread {
public:
    // Starts the thread and returns once it is in its apartment and its message queue exists.
    StaThread()
    {
        std::promise<DWORD> started;
        std::future<DWORD> id = started.get_future();
        thread_ = std::thread([this, &started] {
            initResult_ = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
            // The queue exists before the thread is announced, so posts reach it.
            MSG message;
            PeekMessage(&message, nullptr, 0, 0, PM_NOREMOVE);
            started.set_value(GetCurrentThreadId());
            while (GetMessage(&message, nullptr, 0, 0) > 0) {
                if (message.message == kWork) {
                    auto* work = reinterpret_cast<std::function<void()>*>(message.lParam);
                    (*work)();
                    delete work;
                    continue;
                }
                DispatchMessage(&message);
            }
            if (SUCCEEDED(initResult_))
                CoUninitialize();
        });
        threadId_ = id.get();
    }
    ~StaThread() { Stop(); }
    StaThread(const StaThread&) = delete;
    StaThread& operator=(const StaThread&) = delete;

    DWORD ThreadId() const { return threadId_; }
    // What CoInitializeEx returned on the thread.
    HRESULT InitResult() const { return initResult_; }

    // Queues the work on the thread and returns at once.
    void Post(std::function<void()> work)
    {
        auto* held = new std::function<void()>(std::move(work));
        if (!PostThreadMessage(threadId_, kWork, 0, reinterpret_cast<LPARAM>(held)))
            delete held;
    }

    // Runs the work on the thread and returns its result once it is done.
    template <class F>
    auto Run(F work) -> decltype(work())
    {
        using Result = decltype(work());
        std::packaged_task<Result()> task(std::move(work));
        std::future<Result> result = task.get_future();
        Post([&task] { task(); });
        return result.get();
    }

    // Ends the loop after the work queued before; the thread leaves its apartment and ends. A
    // second call does nothing.
    void Stop()
    {
        if (!thread_.joinable())
            return;
        Post([] { PostQuitMessage(0); });
        thread_.join();
    }

private:
    static constexpr UINT kWork = WM_APP + 0x51;
    std::thread thread_;
    DWORD threadId_ = 0;
    HRESULT initResult_ = E_FAIL;
};

}  // namespace testing_support
