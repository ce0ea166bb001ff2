// Broadcast to the listeners of one data root over local sockets.
//
// Wire form of one message, native byte order (both ends run on this host):
//   offset 0  uint32 message
//   offset 4  uint32 zero
//   offset 8  uint64 wParam
//   offset 16 int64  lParam
// The listener answers with one byte once its handler has returned.
#include "platform/win32/PeerBroadcast.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/win32/DataRoot.h"

namespace win32 {
namespace {

constexpr size_t kWireSize = 24;

std::filesystem::path AnnouncementFolder()
{
    const std::filesystem::path folder = DataFolder("run") / "broadcast";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return folder;
}

// FNV-1a of the data root, so listeners of different data roots never meet.
uint64_t RootKey()
{
    // Listener and sender each compute this key here and meet only when both results are equal, so
    // the start value, the multiplier and the text of the data root must be the same in all
    // programs of one root.
    uint64_t hash = 1469598103934665603ull;
    for (char c : DataRoot().string()) {
        // Bytes of 0x80 and above would sign-extend where char is signed and change the upper 56
        // bits too.
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

// The abstract socket address of a listener named `id`; returns the address length.
socklen_t ListenerAddress(const std::string& id, uint64_t rootKey, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    char name[96];
    const int length = std::snprintf(name, sizeof name, "tarvo-broadcast-%016llx-%s",
                                     static_cast<unsigned long long>(rootKey), id.c_str());
    const size_t used = std::min(static_cast<size_t>(length), sizeof address.sun_path - 2);
    // Abstract namespace: a leading NUL, then the name.
    std::memcpy(address.sun_path + 1, name, used);
    // An abstract name is compared by its length as well as its bytes, and no NUL ends it. The
    // length therefore covers the family field, the leading NUL and exactly `used` characters;
    // passing sizeof address would give a different name.
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + used);
}

// Repeats send until all bytes are out, since one call may take only a part. MSG_NOSIGNAL turns a
// write to a closed peer into an error return; without it SIGPIPE would by default end the
// process.
bool WriteAll(int fd, const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Reads exactly `size` bytes, waiting at most `timeoutMs` for the whole of them.
bool ReadAll(int fd, void* data, size_t size, int timeoutMs)
{
    char* p = static_cast<char*>(data);
    // One deadline for the whole read: a peer that trickles single bytes cannot restart the wait,
    // and a poll cut short by a signal resumes with the time left.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (size > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                 std::chrono::steady_clock::now());
        // Zero is let through, so poll looks once without waiting and picks up bytes that have
        // already arrived.
        if (left.count() < 0)
            return false;
        pollfd waiter{fd, POLLIN, 0};
        const int ready = ::poll(&waiter, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        const ssize_t n = ::recv(fd, p, size, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Together with the process id, this count keeps two listeners of one process from claiming the
// same socket name.
std::atomic<unsigned> g_listenerCount{0};

}  // namespace

// Shared by the owning object and its thread. The constructor sets the fields that Run reads
// before the thread starts, and the destructor joins before it closes anything, so no lock is
// needed. A `listenFd` of -1 means that no thread was started.
struct BroadcastListener::State {
    Handler handler;
    int listenFd = -1;
    int wakePipe[2] = {-1, -1};
    std::filesystem::path announcement;
    std::thread thread;

    void Run()
    {
        for (;;) {
            pollfd waiters[2] = {{listenFd, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
            const int ready = ::poll(waiters, 2, -1);
            if (ready < 0 && errno == EINTR)
                continue;
            // The stop signal is tested before the socket, so connections still queued do not
            // delay the end.
            if (ready < 0 || (waiters[1].revents & (POLLIN | POLLHUP)) != 0)
                return;
            if ((waiters[0].revents & POLLIN) == 0)
                continue;
            const int peer = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (peer < 0)
                continue;
            unsigned char wire[kWireSize];
            // A client that connects and sends nothing holds this thread for about a second; then
            // its connection is closed without an answer. Other clients wait in the socket's queue
            // meanwhile.
            if (ReadAll(peer, wire, sizeof wire, 1000)) {
                uint32_t message;
                uint64_t wParam;
                int64_t lParam;
                std::memcpy(&message, wire, 4);
                std::memcpy(&wParam, wire + 8, 8);
                std::memcpy(&lParam, wire + 16, 8);
                if (handler)
                    handler(message, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
                const char ack = 1;
                WriteAll(peer, &ack, 1);
            }
            ::close(peer);
        }
    }
};

BroadcastListener::BroadcastListener(Handler handler) : state_(std::make_unique<State>())
{
    state_->handler = std::move(handler);
    // Process 4711 names its first two listeners 4711-1 and 4711-2. The same text is the file name
    // of the announcement and the tail of the socket name, which is how a sender gets from one to
    // the other.
    const std::string id = std::to_string(::getpid()) + "-" + std::to_string(++g_listenerCount);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    sockaddr_un address;
    const socklen_t length = ListenerAddress(id, RootKey(), address);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd, 16) != 0 ||
        ::pipe2(state_->wakePipe, O_CLOEXEC) != 0) {
        ::close(fd);
        return;
    }
    state_->listenFd = fd;
    // The announcement is made only once the socket listens, so an announcement whose socket
    // refuses a connection belongs to a process that has ended.
    state_->announcement = AnnouncementFolder() / id;
    if (FILE* marker = std::fopen(state_->announcement.c_str(), "w"))
        std::fclose(marker);
    State* state = state_.get();
    state_->thread = std::thread([state] { state->Run(); });
}

BroadcastListener::~BroadcastListener()
{
    if (state_->listenFd < 0)
        return;
    // The announcement goes first so that later broadcasts do not find this listener, then the
    // thread is woken, and the descriptors are closed only after the join, when Run no longer uses
    // them. The join waits for a handler that is still running, so a listener must not be
    // destroyed from its own handler.
    std::error_code ec;
    std::filesystem::remove(state_->announcement, ec);
    const char stop = 0;
    (void)!::write(state_->wakePipe[1], &stop, 1);
    state_->thread.join();
    ::close(state_->listenFd);
    ::close(state_->wakePipe[0]);
    ::close(state_->wakePipe[1]);
}

bool BroadcastListener::IsListening() const { return state_->listenFd >= 0; }

int BroadcastToPeers(UINT message, WPARAM wParam, LPARAM lParam, DWORD timeoutPerPeerMs)
{
    const std::filesystem::path folder = AnnouncementFolder();
    std::vector<std::filesystem::path> announcements;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        announcements.push_back(entry.path());
    std::sort(announcements.begin(), announcements.end());

    unsigned char wire[kWireSize] = {};
    const uint32_t message32 = message;
    const uint64_t wParam64 = wParam;
    const int64_t lParam64 = lParam;
    std::memcpy(wire, &message32, 4);
    std::memcpy(wire + 8, &wParam64, 8);
    std::memcpy(wire + 16, &lParam64, 8);

    const uint64_t rootKey = RootKey();
    // Larger values would turn negative as int: 0xFFFFFFFF is cut to 2147483647 ms, a little under
    // 25 days.
    const int timeout = static_cast<int>(std::min<DWORD>(timeoutPerPeerMs, 0x7FFFFFFF));
    int acknowledged = 0;
    for (const auto& announcement : announcements) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            break;
        sockaddr_un address;
        const socklen_t length = ListenerAddress(announcement.filename().string(), rootKey, address);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
            // These two errors mean that no socket listens under that name. Any other error leaves
            // the announcement in place, since its listener may still be alive.
            if (errno == ECONNREFUSED || errno == ENOENT)
                std::filesystem::remove(announcement, ec);  // its process has ended
            ::close(fd);
            continue;
        }
        char ack = 0;
        // A listener that is not counted may still have handled the message: the bytes are already
        // sent, and a slow handler can finish after the timeout.
        if (WriteAll(fd, wire, sizeof wire) && ReadAll(fd, &ack, 1, timeout))
            ++acknowledged;
        ::close(fd);
    }
    return acknowledged;
}

}  // namespace win32
