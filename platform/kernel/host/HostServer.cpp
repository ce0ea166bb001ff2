/*
 * Accepts connections on a Unix socket and answers the request frames that arrive on them. The
 * acceptor thread begun by Start gives each accepted descriptor its own detached thread, which
 * alternates between parsing buffered bytes, answering and receiving. Stop reaches those threads
 * through two shared members: connections_ lets it shut their sockets down, and running_ tells it
 * when the last one has finished with this object. It joins the acceptor before walking the set,
 * so no connection can be added behind it.
 */
#include "platform/kernel/host/HostServer.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/kernel/FrameServer.h"
#include "platform/win32/DataRoot.h"

namespace kernel {
namespace {

bool SendAll(int fd, const std::vector<uint8_t>& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        // send may take only part of the bytes, so the loop resumes at sent. MSG_NOSIGNAL turns a
        // vanished peer into an error return instead of a SIGPIPE.
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

void HostServer::ServeStream(Kernel& kernel, int fd)
{
    FrameServer server(kernel);
    std::vector<uint8_t> buffer;
    uint8_t chunk[65536];
    for (;;) {
        setupapi::FrameRequest request;
        size_t consumed = 0;
        const setupapi::ParseResult result = setupapi::ParseRequest(buffer.data(), buffer.size(), request, consumed);
        if (result == setupapi::ParseResult::Broken)
            break;
        if (result == setupapi::ParseResult::Complete) {
            buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(consumed));
            if (!SendAll(fd, setupapi::EncodeAnswer(server.Serve(request))))
                break;
            // One read can bring several requests, so the buffer is parsed again before recv,
            // which could block while a whole request waits.
            continue;
        }
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        buffer.insert(buffer.end(), chunk, chunk + n);
    }
    // FrameServer's end closes the connection's files.
}

bool HostServer::Start()
{
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = setupapi::HostSocketName(win32::DataRoot().string());
    std::memcpy(address.sun_path + 1, name.data(), std::min(name.size(), sizeof address.sun_path - 2));
    // An abstract address begins with a zero byte and its length is significant, so the name's
    // exact size is counted: 2 + 1 + 29 = 32 bytes here.
    const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(listener_, 16) != 0) {
        ::close(listener_);
        listener_ = -1;
        return false;
    }
    acceptor_ = std::thread([this] { AcceptLoop(); });
    return true;
}

void HostServer::AcceptLoop()
{
    while (!stopping_) {
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // Only the host's own user may talk to the driver.
        ucred peer{};
        socklen_t size = sizeof peer;
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::getuid()) {
            ::close(fd);
            continue;
        }
        {
            std::lock_guard lock(mutex_);
            connections_.insert(fd);
        }
        // Counted before the thread exists, so Stop cannot see zero while a connection is about to
        // start.
        ++running_;
        std::thread([this, fd] {
            ServeStream(kernel_, fd);
            {
                std::lock_guard lock(mutex_);
                // Erased before the close, so Stop cannot shut down a descriptor number that has
                // since been reused.
                connections_.erase(fd);
            }
            ::close(fd);
            --running_;
        }).detach();
    }
}

void HostServer::Stop()
{
    if (listener_ < 0)
        return;
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    if (acceptor_.joinable())
        acceptor_.join();
    ::close(listener_);
    listener_ = -1;
    {
        std::lock_guard lock(mutex_);
        for (int fd : connections_)
            ::shutdown(fd, SHUT_RDWR);
    }
    while (running_ > 0)
        std::this_thread::yield();
}

}  // namespace kernel
