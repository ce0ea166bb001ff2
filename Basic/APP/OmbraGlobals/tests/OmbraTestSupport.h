// Helpers of the locator's tests: a single-threaded apartment on a thread of its own that runs
// work sent to it, and the error number of a call that throws COmbraException.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <thread>

#include "Includes/OmbraException.h"
#include "platform/com/Apartment.h"
#include "platform/win32/Messages.h"
#include "platform/win32/Thread.h"

namespace ombratest {

// A thread in a single-threaded apartment with a message loop; Run sends work to it and waits.
class StaThread {
public:
    StaThread()
    {
        std::promise<DWORD> started;
        std::future<DWORD> id = started.get_future();
        thread_ = std::thread([&started] {
            HRESULT entered = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
            MSG message;
            PeekMessage(&message, nullptr, 0, 0, PM_NOREMOVE);  // the queue exists before the thread is announced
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
            if (SUCCEEDED(entered))
                CoUninitialize();
        });
        threadId_ = id.get();
    }
    ~StaThread()
    {
        Post([] { PostQuitMessage(0); });
        thread_.join();
    }
    StaThread(const StaThread&) = delete;
    StaThread& operator=(const StaThread&) = delete;

    DWORD ThreadId() const { return threadId_; }

    template <class F>
    auto Run(F work) -> decltype(work())
    {
        std::packaged_task<decltype(work())()> task(std::move(work));
        auto result = task.get_future();
        Post([&task] { task(); });
        return result.get();
    }

private:
    static constexpr UINT kWork = WM_APP + 0x4F;

    void Post(std::function<void()> work)
    {
        auto* held = new std::function<void()>(std::move(work));
        if (!PostThreadMessage(threadId_, kWork, 0, reinterpret_cast<LPARAM>(held)))
            delete held;
    }

    std::thread thread_;
    DWORD threadId_ = 0;
};

// Enters a single-threaded apartment for the scope.
class Apartment {
public:
    Apartment() : entered_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) { EXPECT_TRUE(SUCCEEDED(entered_)); }
    ~Apartment()
    {
        if (SUCCEEDED(entered_))
            CoUninitialize();
    }
    Apartment(const Apartment&) = delete;
    Apartment& operator=(const Apartment&) = delete;

private:
    HRESULT entered_;
};

// The error number of the COmbraException the call throws; 0 when it throws none.
template <class F>
int ErrorOf(F call)
{
    try {
        call();
    } catch (COmbraException* exception) {
        int error = exception->GetError();
        exception->Delete();
        return error;
    }
    return 0;
}

}  // namespace ombratest
