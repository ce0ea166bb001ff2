// The default transport: one stream connection to the host of this data root, opened at the
// first call and again after the host closed it. Calls are serialised on the connection.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <mutex>

#include "platform/kernel/setupapi/SetupApi.h"
#include "platform/win32/DataRoot.h"

namespace setupapi {
namespace {

// Sends each encoded request over one Unix stream socket and reads back a fixed-size answer
// header, then the output bytes whose count follows from that header. Call holds the mutex from
// the first byte sent to the last received, so threads share fd_ without mixing their frames. An
// fd_ of -1 means no connection, and the next Call then runs Connect. The two byte loops return
// false on an error or a closed peer; Call then drops the socket, because its place in the stream
// is no longer known.
bool SendAll(int fd, const uint8_t* data, size_t size)
{
    while (size) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error; without it SIGPIPE would by
        // default end the process.
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool ReceiveAll(int fd, uint8_t* data, size_t size)
{
    while (size) {
        const ssize_t n = ::recv(fd, data, size, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

class SocketTransport : public Transport {
public:
    ~SocketTransport() override
    {
        if (fd_ >= 0)
            ::close(fd_);
    }

    bool Call(const FrameRequest& request, FrameAnswer& answer) override
    {
        std::lock_guard lock(mutex_);
        const std::vector<uint8_t> bytes = EncodeRequest(request);
        // The second attempt is for a connection that went stale between calls: a ListInterfaces
        // that fails on the old socket is sent again on a new one. Other kinds fail at once, with
        // fd_ at -1 so that the next call reconnects.
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (fd_ < 0 && !Connect())
                return false;
            if (SendAll(fd_, bytes.data(), bytes.size()) && Receive(answer))
                return true;
            ::close(fd_);
            fd_ = -1;
            if (request.kind != FrameKind::ListInterfaces && request.kind != FrameKind::Open)
                return false;  // only requests that hold no state are sent again
        }
        return false;
    }

private:
    bool Connect()
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string name = HostSocketName(win32::DataRoot().string());
        // The first byte of sun_path stays zero, which on Linux puts the name in the abstract
        // namespace, so no socket file is left behind.
        std::memcpy(address.sun_path + 1, name.data(), std::min(name.size(), sizeof address.sun_path - 2));
        const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
            ::close(fd);
            return false;
        }
        // Set only once connected, so a failed attempt leaves fd_ at -1.
        fd_ = fd;
        return true;
    }

    bool Receive(FrameAnswer& answer)
    {
        uint8_t header[kAnswerHeaderSize];
        uint32_t length = 0;
        if (!ReceiveAll(fd_, header, sizeof header) || !ParseAnswerHeader(header, length, answer))
            return false;
        // The length counts the header too. An answer without output gives size 0, for which
        // ReceiveAll succeeds without calling recv.
        answer.output.resize(length - kAnswerHeaderSize);
        return ReceiveAll(fd_, answer.output.data(), answer.output.size());
    }

    std::mutex mutex_;
    int fd_ = -1;
};

}  // namespace

std::unique_ptr<Transport> MakeSocketTransport() { return std::make_unique<SocketTransport>(); }

Transport& SocketTransportInstance()
{
    // Built at the first call, which C++ makes safe between threads; the socket itself opens only
    // with the first Call.
    static SocketTransport transport;
    return transport;
}

}  // namespace setupapi
