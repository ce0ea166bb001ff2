// Serial ports of the driver framework: "\DosDevices\COM<n>" objects in a namespace of their own,
// registered by the simulated peer on the other end of the line (a unit model of the board).
// Nothing here opens a real serial device.
//
// A driver opens a port by name and sends it the serial driver's configuration requests, whose
// values the port keeps, reads that follow the five time-outs, and writes that go to the peer.
// The peer pushes bytes into the port's receive queue and is told of opens, closes and writes.
// Any request, or a short write, can be made to fail by a test. Time-outs are framework waits, so
// they pass in virtual time under a virtual clock. Safe from any thread.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/kernel/Dispatcher.h"

namespace kernel {

// The serial driver's control codes.
inline constexpr uint32_t IOCTL_SERIAL_SET_BAUD_RATE = 0x001B0004;
inline constexpr uint32_t IOCTL_SERIAL_SET_QUEUE_SIZE = 0x001B0008;
inline constexpr uint32_t IOCTL_SERIAL_SET_LINE_CONTROL = 0x001B000C;
inline constexpr uint32_t IOCTL_SERIAL_SET_TIMEOUTS = 0x001B001C;
inline constexpr uint32_t IOCTL_SERIAL_RESET_DEVICE = 0x001B002C;
inline constexpr uint32_t IOCTL_SERIAL_SET_HANDFLOW = 0x001B0064;

inline constexpr uint32_t kSerialMaxTimeout = 0xFFFFFFFF;

// Input records of the configuration requests (little-endian, packed as the serial driver's).
struct SerialTimeouts {
    uint32_t readInterval = 0, readTotalMultiplier = 0, readTotalConstant = 0;
    uint32_t writeTotalMultiplier = 0, writeTotalConstant = 0;
};
struct SerialLineControl {
    uint8_t stopBits = 0, parity = 0, wordLength = 8;  // stop bits: 0 = one
};
struct SerialHandflow {
    uint32_t controlHandShake = 0, flowReplace = 0, xonLimit = 0, xoffLimit = 0;
};
struct SerialQueueSize {
    uint32_t inSize = 0, outSize = 0;
};

class SerialPort;

// The device on the other end of the line.
class SerialPeer {
public:
    virtual ~SerialPeer() = default;
    virtual void Opened(SerialPort&) {}
    virtual void Closed(SerialPort&) {}
    // The bytes a write put on the line.
    virtual void Received(SerialPort& port, const uint8_t* bytes, size_t count) = 0;
};

class SerialPort {
public:
    explicit SerialPort(std::string name);
    const std::string& Name() const { return name_; }

    // The driver's side. Open fails with STATUS_DEVICE_NOT_READY when the port is open already
    // (a serial port has one user) or its open fails by injection.
    NTSTATUS Open();
    void Close();
    bool IsOpen();
    // A configuration request; STATUS_INVALID_PARAMETER for an unknown code or a short input.
    NTSTATUS Control(uint32_t code, const void* input, uint32_t inputLength);
    // Reads up to `length` bytes as the time-outs say; `*got` is the count (0 after a time-out,
    // which is a success as on the serial driver).
    NTSTATUS Read(uint8_t* buffer, uint32_t length, uint32_t* got);
    NTSTATUS Write(const uint8_t* bytes, uint32_t length, uint32_t* written);

    // The peer's side.
    void AttachPeer(SerialPeer* peer);
    void DetachPeer();
    // Appends to the receive queue (dropped while the port is closed, as on a line nobody reads).
    void Push(const uint8_t* bytes, size_t count);
    void Push(const std::string& text) { Push(reinterpret_cast<const uint8_t*>(text.data()), text.size()); }

    // What the port keeps of its configuration.
    struct Settings {
        uint32_t baudRate = 0;
        SerialLineControl lineControl;
        SerialHandflow handflow;
        SerialTimeouts timeouts;
        SerialQueueSize queueSize;
        uint32_t resets = 0;
    };
    Settings CurrentSettings();
    // Every configuration request in order (code), for tests.
    std::vector<uint32_t> ControlLog();

    // Fault switches: the `nth` next request of `code` fails with `status` (0: the open, 1: a
    // read, 2: a write, else a control code); a write puts only `count` bytes on the line.
    static constexpr uint32_t kOpen = 0, kRead = 1, kWrite = 2;
    void FailRequest(uint32_t code, NTSTATUS status, uint32_t nth = 1);
    void ShortWrite(uint32_t count);

private:
    bool Fails(uint32_t code, NTSTATUS* status);  // under mutex_
    // Moves up to `length` waiting bytes into `buffer`; the count. Under mutex_.
    uint32_t TakeLocked(uint8_t* buffer, uint32_t length);

    std::string name_;
    std::mutex mutex_;
    Event dataReady_;
    SerialPeer* peer_ = nullptr;
    bool open_ = false;
    std::deque<uint8_t> queue_;
    Settings settings_;
    std::vector<uint32_t> controlLog_;
    struct Failure {
        NTSTATUS status;
        uint32_t countdown;
    };
    std::map<uint32_t, Failure> failures_;
    uint32_t shortWrite_ = 0xFFFFFFFF;
};

// The namespace of serial ports. Registering a taken name replaces it.
void RegisterSerialPort(std::shared_ptr<SerialPort> port);
// Removes the port under its name, unless another has taken the name since.
void UnregisterSerialPort(const SerialPort* port);
// STATUS_OBJECT_NAME_NOT_FOUND for a name nobody registered.
NTSTATUS FindSerialPort(const std::string& name, std::shared_ptr<SerialPort>* port);

}  // namespace kernel
