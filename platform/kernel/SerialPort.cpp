/*
 * Simulates a serial port in memory, with an attached peer at the other end of the line. Written
 * bytes go straight to the peer in the writer's thread, while bytes given to Push wait in a queue
 * until Read takes them. One mutex guards a port's state and is released before a peer callback,
 * so the peer can call back into the port without deadlock. Armed failures and short writes are
 * used up by the requests they hit. A process-wide table under a mutex of its own finds ports by
 * name.
 */
#include "platform/kernel/SerialPort.h"

#include <algorithm>
#include <cstring>

#include "platform/win32/ByteOrder.h"

namespace kernel {
namespace {

std::mutex& NamespaceMutex()
{
    static std::mutex m;
    return m;
}

std::map<std::string, std::shared_ptr<SerialPort>>& Namespace()
{
    static std::map<std::string, std::shared_ptr<SerialPort>> ports;
    return ports;
}

// Reads a little-endian word whatever the host's byte order; the caller must have checked the
// input's length.
uint32_t U32(const void* input, uint32_t offset)
{
    return win32::ReadLittleEndian<uint32_t>(static_cast<const uint8_t*>(input) + offset);
}

}  // namespace

// The event's label uses name_ because the parameter has been moved from by then, so name_ must be
// declared before dataReady_.
SerialPort::SerialPort(std::string name)
    : name_(std::move(name)), dataReady_(EventType::Notification, false, "serial data " + name_)
{
}

// Counts a request against the failure armed for its code and fires once, on the nth: armed with
// 3, the countdown goes 2, 1, 0 and the third request fails. The entry is then erased. The caller
// holds mutex_.
bool SerialPort::Fails(uint32_t code, NTSTATUS* status)
{
    auto it = failures_.find(code);
    if (it == failures_.end())
        return false;
    if (--it->second.countdown != 0)
        return false;
    *status = it->second.status;
    failures_.erase(it);
    return true;
}

NTSTATUS SerialPort::Open()
{
    SerialPeer* peer = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        NTSTATUS status = STATUS_SUCCESS;
        // Checked before open_, so attempts on a port that is already open count towards an armed
        // failure too.
        if (Fails(kOpen, &status))
            return status;
        if (open_)
            return STATUS_DEVICE_NOT_READY;
        open_ = true;
        // Each opening starts with an empty queue, while the settings carry over from the previous
        // one.
        queue_.clear();
        peer = peer_;
    }
    if (peer)
        peer->Opened(*this);
    return STATUS_SUCCESS;
}

void SerialPort::Close()
{
    SerialPeer* peer = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A repeated Close ends here, so the peer hears of each closing once.
        if (!open_)
            return;
        open_ = false;
        queue_.clear();
        peer = peer_;
    }
    if (peer)
        peer->Closed(*this);
}

bool SerialPort::IsOpen()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return open_;
}

NTSTATUS SerialPort::Control(uint32_t code, const void* input, uint32_t inputLength)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Logged before any check, so refused and unknown codes appear in the log as well.
    controlLog_.push_back(code);
    NTSTATUS status = STATUS_SUCCESS;
    if (Fails(code, &status))
        return status;
    const auto* in = static_cast<const uint8_t*>(input);
    // Sizes are minimums: a longer input is accepted and its surplus ignored, and a null input
    // fails whatever its stated length.
    auto need = [&](uint32_t size) { return in != nullptr && inputLength >= size; };
    switch (code) {
    case IOCTL_SERIAL_RESET_DEVICE:
        ++settings_.resets;
        queue_.clear();
        return STATUS_SUCCESS;
    case IOCTL_SERIAL_SET_BAUD_RATE:
        if (!need(4))
            return STATUS_INVALID_PARAMETER;
        settings_.baudRate = U32(in, 0);
        return STATUS_SUCCESS;
    case IOCTL_SERIAL_SET_LINE_CONTROL:
        if (!need(3))
            return STATUS_INVALID_PARAMETER;
        settings_.lineControl = {in[0], in[1], in[2]};
        return STATUS_SUCCESS;
    case IOCTL_SERIAL_SET_HANDFLOW:
        if (!need(16))
            return STATUS_INVALID_PARAMETER;
        settings_.handflow = {U32(in, 0), U32(in, 4), U32(in, 8), U32(in, 12)};
        return STATUS_SUCCESS;
    case IOCTL_SERIAL_SET_TIMEOUTS:
        if (!need(20))
            return STATUS_INVALID_PARAMETER;
        settings_.timeouts = {U32(in, 0), U32(in, 4), U32(in, 8), U32(in, 12), U32(in, 16)};
        return STATUS_SUCCESS;
    case IOCTL_SERIAL_SET_QUEUE_SIZE:
        if (!need(8))
            return STATUS_INVALID_PARAMETER;
        settings_.queueSize = {U32(in, 0), U32(in, 4)};
        return STATUS_SUCCESS;
    default:
        return STATUS_INVALID_PARAMETER;
    }
}

NTSTATUS SerialPort::Read(uint8_t* buffer, uint32_t length, uint32_t* got)
{
    *got = 0;
    SerialTimeouts t;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        NTSTATUS status = STATUS_SUCCESS;
        if (Fails(kRead, &status))
            return status;
        if (!open_)
            return STATUS_DEVICE_NOT_READY;
        // The read works with this copy, so time-outs changed while it waits apply from the next
        // read.
        t = settings_.timeouts;
    }
    if (length == 0 || buffer == nullptr)
        return STATUS_SUCCESS;
    // The serial driver's read rules: interval MAX with both totals 0 returns what waits; interval
    // and multiplier MAX with a constant returns at once when a byte waits, else with the first
    // byte or after the constant; otherwise the read waits for all bytes up to the total time-out
    // (none when both totals are 0).
    const bool immediate = t.readInterval == kSerialMaxTimeout && t.readTotalMultiplier == 0 && t.readTotalConstant == 0;
    const bool firstByte = t.readInterval == kSerialMaxTimeout && t.readTotalMultiplier == kSerialMaxTimeout &&
                           t.readTotalConstant != 0 && t.readTotalConstant != kSerialMaxTimeout;
    // For example, multiplier 2, constant 50 and length 10 allow 2 * 10 + 50 = 70 ms. The product
    // is taken in 64 bits because two 32-bit factors can overflow 32.
    uint64_t totalMs = 0;
    if (firstByte)
        totalMs = t.readTotalConstant;
    else if (!immediate)
        totalMs = uint64_t{t.readTotalMultiplier} * length + t.readTotalConstant;
    const bool unbounded = !immediate && !firstByte && totalMs == 0;
    const uint32_t want = firstByte ? 1 : length;
    const uint64_t deadline = NowNanoseconds() + totalMs * 1'000'000;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // want only decides when to return. In first-byte mode it is 1, yet TakeLocked gets
            // the full length, so all waiting bytes that fit are returned together.
            if (queue_.size() >= want || immediate || (firstByte && !queue_.empty())) {
                *got = TakeLocked(buffer, length);
                return STATUS_SUCCESS;
            }
            // Cleared under the mutex that Push holds while it inserts. Bytes added after the
            // check above are therefore signalled after this Clear, and the wake-up is not lost; a
            // late signal for bytes already taken only costs one more turn of the loop.
            dataReady_.Clear();
        }
        const uint64_t now = NowNanoseconds();
        if (!unbounded && now >= deadline)
            break;
        // The rest is rounded up to 100 ns units, so 1 ns waits 1 unit and 250 ns waits 3.
        // Rounding down could give a wait of 0 and spin until the deadline.
        const NTSTATUS w = dataReady_.Wait(unbounded ? Timeout::Infinite()
                                                     : Timeout::Relative100ns(static_cast<int64_t>((deadline - now + 99) / 100)));
        // Any other result goes round again, where the queue is checked before the deadline, so
        // bytes that arrive at the last moment still count.
        if (w == STATUS_POSSIBLE_DEADLOCK)
            return w;
    }
    // Time-out: what came in so far.
    std::lock_guard<std::mutex> lock(mutex_);
    *got = TakeLocked(buffer, length);
    return STATUS_SUCCESS;
}

// Moves up to length bytes, oldest first, out of the queue; may return 0. The caller holds mutex_.
uint32_t SerialPort::TakeLocked(uint8_t* buffer, uint32_t length)
{
    const auto n = static_cast<uint32_t>(std::min<size_t>(length, queue_.size()));
    std::copy_n(queue_.begin(), n, buffer);
    queue_.erase(queue_.begin(), queue_.begin() + n);
    return n;
}

NTSTATUS SerialPort::Write(const uint8_t* bytes, uint32_t length, uint32_t* written)
{
    *written = 0;
    SerialPeer* peer = nullptr;
    uint32_t n = length;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        NTSTATUS status = STATUS_SUCCESS;
        if (Fails(kWrite, &status))
            return status;
        if (!open_)
            return STATUS_DEVICE_NOT_READY;
        // 0xFFFFFFFF means no short write is armed. Armed with 4, a write of 10 passes 4 bytes to
        // the peer and reports 4 with success, and the next write is whole again. Armed with 0,
        // the peer is not called.
        if (shortWrite_ != 0xFFFFFFFF) {
            n = std::min(n, shortWrite_);
            shortWrite_ = 0xFFFFFFFF;
        }
        peer = peer_;
    }
    if (peer && n != 0)
        peer->Received(*this, bytes, n);
    *written = n;
    return STATUS_SUCCESS;
}

void SerialPort::AttachPeer(SerialPeer* peer)
{
    std::lock_guard<std::mutex> lock(mutex_);
    peer_ = peer;
}

void SerialPort::DetachPeer()
{
    std::lock_guard<std::mutex> lock(mutex_);
    peer_ = nullptr;
}

void SerialPort::Push(const uint8_t* bytes, size_t count)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Bytes that arrive while the port is closed are dropped.
        if (!open_)
            return;
        queue_.insert(queue_.end(), bytes, bytes + count);
    }
    dataReady_.Set();
}

SerialPort::Settings SerialPort::CurrentSettings()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return settings_;
}

std::vector<uint32_t> SerialPort::ControlLog()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return controlLog_;
}

void SerialPort::FailRequest(uint32_t code, NTSTATUS status, uint32_t nth)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // nth counts from the next request, so 1 fails that one; 0 disarms the code, and arming again
    // restarts the count.
    if (nth == 0)
        failures_.erase(code);
    else
        failures_[code] = {status, nth};
}

void SerialPort::ShortWrite(uint32_t count)
{
    std::lock_guard<std::mutex> lock(mutex_);
    shortWrite_ = count;
}

void RegisterSerialPort(std::shared_ptr<SerialPort> port)
{
    std::lock_guard<std::mutex> lock(NamespaceMutex());
    Namespace()[port->Name()] = std::move(port);
}

void UnregisterSerialPort(const SerialPort* port)
{
    std::lock_guard<std::mutex> lock(NamespaceMutex());
    auto it = Namespace().find(port->Name());
    // A port registered later under the same name has taken over the entry, so the older port must
    // not remove it.
    if (it != Namespace().end() && it->second.get() == port)
        Namespace().erase(it);
}

NTSTATUS FindSerialPort(const std::string& name, std::shared_ptr<SerialPort>* port)
{
    std::lock_guard<std::mutex> lock(NamespaceMutex());
    auto it = Namespace().find(name);
    if (it == Namespace().end())
        return STATUS_OBJECT_NAME_NOT_FOUND;
    *port = it->second;
    return STATUS_SUCCESS;
}

}  // namespace kernel
