// VELDDrvDevice_YKF: the filter device of the YKF unit, the universal control board with its
// NIOS processor, the indexed registers of the pulse generator and drum measurement, the control
// register that routes the output path to the RXA or the TQD unit, and the IFY interface.
//
// It talks to the processor over a byte link (each byte with its check nibble) and, on top of
// it, with 104-byte datagrams. Its system thread loads the processor's software from the S-record
// file named by `NIOSSrecFile` (checked whole before a byte is sent), then polls the processor
// every second for its status text, error flags and channel values. Three requests move a flash
// image and the non-volatile store between files under the data root's drives and the board.
//
// Concurrency: the link mutex makes each string exchange atomic against the thread and other
// requests; the register semaphore serialises the indexed registers, the control semaphore the
// control register; the status-record semaphore guards the channel table shared with the thread;
// the spin lock guards the shadows and the status text; the processor state is interlocked.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Driver/VELDDrv/VELDDrvUnitDevice.h"
#include "platform/kernel/Dispatcher.h"
#include "platform/kernel/Pool.h"

namespace velddrv {

inline constexpr uint32_t kYkfDatagramSize = 104;
inline constexpr uint32_t kYkfWatermark = 0x77FF00AA;

// The check nibble of a link byte.
uint8_t YkfCheckNibble(uint8_t b);
// The data size a data type carries: its fixed size, -2 for type 19 (0 to 80), -1 when invalid.
int YkfDataTypeSize(uint32_t type);
// The datagram checksum over the header fields and the first `size` data bytes of `d`.
uint32_t YkfChecksum(const uint8_t* d, uint32_t size);

// Datagram layout (104 bytes, little-endian): 0 message id (1 to 25), 4 time stamp, 8 checksum,
// 12 watermark, 16 data type id, 20 data size, 24 up to 80 data bytes.
enum class YkfDatagramError { None, MessageId, DataSize };
// Fills `out` (104 bytes) with a request; false (and what is wrong) for an id or a size the data
// type does not allow.
YkfDatagramError YkfBuildDatagram(uint32_t id, uint32_t type, const uint8_t* data, uint32_t size, uint32_t stamp,
                                  uint8_t* out);
enum class YkfAnswerError { None, Checksum, DatagramSize, Watermark, MessageId, OtherMessageId, DataSize };
// Checks an answer of `got` bytes to a request of message `id`; its size is checked against what
// arrived before a data byte is summed.
YkfAnswerError YkfCheckAnswer(const uint8_t* answer, uint32_t got, uint32_t id);

class VELDDrvDevice_YKF : public VELDDrvUnitDevice {
public:
    static constexpr uint32_t kChannels = 255;
    static constexpr uint32_t kStateRunning = 1000;

    VELDDrvDevice_YKF(kernel::PhysicalDevice& physical, uint32_t boardNumber, bool busInterface,
                      kernel::RegistryKey& key);
    ~VELDDrvDevice_YKF() override;

    // The link operations. SendString and ReceiveString try three times, once when `single`;
    // ReceiveString returns the bytes received, 0 on failure.
    bool SendString(const uint8_t* bytes, uint32_t count, bool single);
    uint32_t ReceiveString(const uint8_t* request, uint32_t requestCount, uint8_t* buffer, uint32_t size,
                           bool single);
    // Sends a datagram (message id, data type, data) and checks its answer, whose data and size
    // land in `answer` (104 bytes) when given.
    bool Transmit(uint32_t id, uint32_t type, const uint8_t* data, uint32_t size, uint8_t* answer = nullptr);

    uint32_t ProcessorState() const { return static_cast<uint32_t>(state_.load()); }
    const std::string& SoftwarePath() const { return filePath_; }

protected:
    kernel::NTSTATUS Create(kernel::Request& r) override;
    kernel::NTSTATUS DeviceControl(kernel::Request& r) override;
    kernel::NTSTATUS OnStartDevice(kernel::Request& r) override;
    kernel::NTSTATUS OnStopDevice(kernel::Request& r) override;
    kernel::NTSTATUS OnRemoveDevice(kernel::Request& r) override;

private:
    kernel::NTSTATUS Reset(kernel::Request& r);
    kernel::NTSTATUS SetError(kernel::Request& r);
    kernel::NTSTATUS HardwareInfo(kernel::Request& r);
    kernel::NTSTATUS HardwareStatus(kernel::Request& r);
    kernel::NTSTATUS SetPulses(kernel::Request& r);
    kernel::NTSTATUS GetPulses(kernel::Request& r);
    kernel::NTSTATUS Heartbeat(kernel::Request& r);
    kernel::NTSTATUS OutputParams(kernel::Request& r);
    kernel::NTSTATUS AxisSpeedSelect(kernel::Request& r, int axis);
    kernel::NTSTATUS Drum(kernel::Request& r);
    kernel::NTSTATUS DrumStatus(kernel::Request& r);
    kernel::NTSTATUS Value16(kernel::Request& r, uint32_t input, uint32_t message);
    kernel::NTSTATUS PulseExplicit(kernel::Request& r);
    kernel::NTSTATUS Shutter(kernel::Request& r);
    kernel::NTSTATUS ChannelParams(kernel::Request& r);
    kernel::NTSTATUS ChannelStatus(kernel::Request& r);
    kernel::NTSTATUS Flash(kernel::Request& r);
    kernel::NTSTATUS Store(kernel::Request& r);
    kernel::NTSTATUS Restore(kernel::Request& r);
    kernel::NTSTATUS Invalid(kernel::Request& r, int line);
    // A datagram request's common end: its message sent (STATUS_UNSUCCESSFUL when not), passed down.
    kernel::NTSTATUS SendMessage(kernel::Request& r, uint32_t id, uint32_t type, const uint8_t* data,
                                 uint32_t size, int line);
    bool Running() const { return state_.load() == static_cast<int32_t>(kStateRunning); }

    bool SendOnce(const uint8_t* bytes, uint32_t count);
    // Writes `word` (when not negative) and reads the link status until `done` holds, within the
    // link time-out; false on time-out or the error bit.
    template <class Done>
    bool LinkPhase(int32_t word, Done done, uint16_t* status, const char* text, bool errorEnds = true);
    bool SwitchOutputPath();
    bool SwitchIfy();
    bool SwitchBit(uint16_t bit, bool on);
    bool IfyAttached();
    uint16_t ReadIndexed(uint16_t index);
    void WriteIndexed(uint16_t index, uint16_t value);
    uint32_t DrumPeriod();

    // The path of a file request's input; empty (after its event) when refused.
    bool RequestPath(kernel::Request& r, std::string& path, const char* handler);
    // The path, and a processor that runs; false after failing the request.
    bool FileRequest(kernel::Request& r, std::string& path, const char* handler);
    bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, const std::string& prefix);
    bool SendPieces(uint32_t first, const std::vector<uint8_t>& bytes);

    void ThreadDownloadSoftware();
    void Download();
    void PollCycle();
    void StopThread();

    CSmartPort m_IoPortYKF_QDX_W_1, m_IoPortYKF_QDX_W_2, m_IoPortYKF_W_IPG_PRESCALER,
        m_IoPortYKF_W_IPG_PRESCALER2, m_IoPortYKF_RW_YKF_CONTROL_STATUS_REGISTER, m_IoPortYKF_RW_ADDRESS_SELECT,
        m_IoPortYKF_RW_DATA, m_IoPortNIOS_RW_ADDRESS_SELECT, m_IoPortNIOS_RW_DATA, m_IoPortNIOS_R_DATA_LOW,
        m_IoPortNIOS_R_DATA_HIGH, m_IoPortNIOS_R_REVISIONID, m_IoPortIFY_RW_CONTROL_LATCH_A,
        m_IoPortIFY_RW_CONTROL_LATCH_B, m_IoPortIFY_R_STATUS_A, m_IoPortIFY_R_STATUS_B, m_IoPortIFY_R_LVDS_DATA;
    std::vector<PortEntry> ports_;
    kernel::SpinLock lock_;
    kernel::Semaphore registerSemaphore_{1, 1, "YKF registers"};
    kernel::Semaphore controlSemaphore_{1, 1, "YKF control"};
    kernel::Semaphore statusSemaphore_{1, 1, "YKF status records"};
    kernel::Mutex linkMutex_{"YKF link"};
    kernel::Event wakeEvent_{kernel::EventType::Notification, false, "YKF wake"};
    kernel::Timer linkTimer_{"YKF link"};
    kernel::Timer switchTimer_{"YKF switch"};
    std::shared_ptr<kernel::SystemThread> thread_;
    std::string filePath_;
    uint32_t deviceMask_ = 0;
    bool invertFastSlow_ = false;
    bool channelControl_ = false;
    uint16_t heartbeat_ = 0;
    uint16_t control_ = 0;
    uint16_t latchB_ = 0;
    std::atomic<int32_t> state_{0};
    std::atomic<int32_t> running_{0};
    std::atomic<uint32_t> errorFlags_{0};
    std::atomic<uint32_t> channelCount_{0};
    uint32_t prescaler_ = 0;
    std::vector<uint8_t> channels_;      // 255 records of 39 bytes
    std::array<char, 1024> statusText_{};
    std::vector<uint8_t> software_;
};

}  // namespace velddrv
