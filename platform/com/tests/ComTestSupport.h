// Helpers of the component layer's tests: a single-threaded apartment thread that runs work
// sent to it while it pumps its messages, and the sample server's registration.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <thread>

#include "platform/com/Activation.h"
#include "platform/com/Apartment.h"
#include "platform/win32/Messages.h"
#include "platform/win32/Thread.h"

namespace comtest {

// Where the build put the sample server and the library without entry points.
inline const char* SampleServerPath() { return TARVO_SAMPLE_SERVER; }
inline const char* NoEntryServerPath() { return TARVO_NO_ENTRY_SERVER; }

inline void RegisterSampleServer()
{
    ASSERT_EQ(com::RegisterServerModule(SampleServerPath()), S_OK) << com::ModuleLoadErrorText();
}

// A thread in a single-threaded apartment with a message loop. Run() sends work to it and waits
// for it while the calling thread does nothing else; Post() sends work without waiting.
class StaThread {
public:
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
    HRESULT InitResult() const { return initResult_; }

    void Post(std::function<void()> work)
    {
        auto* held = new std::function<void()>(std::move(work));
        if (!PostThreadMessage(threadId_, kWork, 0, reinterpret_cast<LPARAM>(held)))
            delete held;
    }

    template <class F>
    auto Run(F work) -> decltype(work())
    {
        using Result = decltype(work());
        std::packaged_task<Result()> task(std::move(work));
        std::future<Result> result = task.get_future();
        Post([&task] { task(); });
        return result.get();
    }

    // Ends the loop; the thread leaves its apartment and ends.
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

// Enters an apartment for the scope of a test.
class ApartmentScope {
public:
    explicit ApartmentScope(DWORD flags = COINIT_APARTMENTTHREADED) : result_(CoInitializeEx(nullptr, flags)) {}
    ~ApartmentScope()
    {
        if (SUCCEEDED(result_))
            CoUninitialize();
    }
    HRESULT Result() const { return result_; }

private:
    HRESULT result_;
};

}  // namespace comtest
