// The host's socket server: listens on the data root's abstract socket, serves peers of its own
// user id only (SO_PEERCRED), one thread per connection, each with its own FrameServer. A frame
// that breaks the form closes only its own connection, and a closed connection closes the files
// it opened. Start and Stop from one thread; the connections run on their own.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <set>
#include <thread>

#include "platform/kernel/Kernel.h"

namespace kernel {

class HostServer {
public:
    explicit HostServer(Kernel& kernel) : kernel_(kernel) {}
    ~HostServer() { Stop(); }
    // Binds the socket; false when it is taken or cannot be made.
    bool Start();
    // Stops accepting and ends every connection.
    void Stop();

    // Serves one connection until it ends or breaks the form (the fuzz target drives it too).
    static void ServeStream(Kernel& kernel, int fd);

private:
    void AcceptLoop();
    Kernel& kernel_;
    int listener_ = -1;
    std::thread acceptor_;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::set<int> connections_;
    std::atomic<int> running_{0};
};

}  // namespace kernel
