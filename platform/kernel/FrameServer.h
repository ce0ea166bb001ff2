// FrameServer: runs decoded client frames against the process's kernel, with the files one
// connection opened. Closing the server (the connection's end) closes each of its files
// (cleanup, then close), so a client that dies releases what it held. One server per
// connection, used from that connection's thread.
#pragma once

#include <map>
#include <memory>

#include "platform/kernel/Kernel.h"
#include "platform/kernel/setupapi/Frame.h"

namespace kernel {

class FrameServer {
public:
    explicit FrameServer(Kernel& kernel) : kernel_(kernel) {}
    ~FrameServer() { CloseAll(); }
    FrameServer(const FrameServer&) = delete;
    FrameServer& operator=(const FrameServer&) = delete;

    setupapi::FrameAnswer Serve(const setupapi::FrameRequest& request);
    void CloseAll();

private:
    Kernel& kernel_;
    std::map<uint32_t, std::shared_ptr<FileObject>> files_;
};

// The in-process transport of tests: every call goes straight to a FrameServer of the kernel.
class InProcessTransport : public setupapi::Transport {
public:
    explicit InProcessTransport(Kernel& kernel) : server_(kernel) {}
    bool Call(const setupapi::FrameRequest& request, setupapi::FrameAnswer& answer) override;

private:
    std::mutex mutex_;
    FrameServer server_;
};

}  // namespace kernel
