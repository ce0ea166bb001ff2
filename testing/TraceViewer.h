// TraceViewer: a tiny trace viewer for tests. While it lives it listens for the registered
// message "TRACEINFO" broadcast in the data root (win32/PeerBroadcast.h); for each one it opens
// the shared section "TRACEINFO", reads the one zero-terminated line in it and keeps it.
// Header-only; the lines are read on the listener's thread and handed out under a lock.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win32/FileMapping.h"
#include "platform/win32/Handle.h"
#include "platform/win32/Messages.h"
#include "platform/win32/PeerBroadcast.h"

namespace testing_support {

class TraceViewer {
public:
    TraceViewer()
        : message_(RegisterWindowMessage("TRACEINFO")),
          listener_([this](UINT message, WPARAM, LPARAM) { OnMessage(message); })
    {
    }

    bool IsListening() const { return listener_.IsListening(); }

    // Waits until `count` lines arrived (at most `timeout`), then returns all lines so far.
    std::vector<std::string> WaitForLines(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5))
    {
        std::unique_lock<std::mutex> guard(lock_);
        arrived_.wait_for(guard, timeout, [&] { return lines_.size() >= count; });
        return lines_;
    }

private:
    void OnMessage(UINT message)
    {
        if (message != message_)
            return;
        const HANDLE section = OpenFileMapping(FILE_MAP_READ, FALSE, "TRACEINFO");
        if (section == nullptr)
            return;
        const char* view = static_cast<const char*>(MapViewOfFile(section, FILE_MAP_READ, 0, 0, 2048));
        if (view != nullptr) {
            std::string line(view, strnlen(view, 2048));
            UnmapViewOfFile(view);
            std::lock_guard<std::mutex> guard(lock_);
            lines_.push_back(std::move(line));
            arrived_.notify_all();
        }
        CloseHandle(section);
    }

    UINT message_;
    std::mutex lock_;
    std::condition_variable arrived_;
    std::vector<std::string> lines_;
    win32::BroadcastListener listener_;  // last: it stops before the rest goes
};

}  // namespace testing_support
