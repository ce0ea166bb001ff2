// What the YKF tests share: a board with the YKF unit and the processor model, the software file
// under the data root, S-records made with their checksums, and waits on the virtual clock.
#pragma once

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>

#include "Driver/VELDDrv/VELDDrvDevice_YKF.h"
#include "Driver/VELDDrv/tests/DriverFixture.h"
#include "platform/kernel/Dispatcher.h"
#include "platform/kernel/Kernel.h"
#include "platform/kernel/board/models/YkfModel.h"
#include "platform/win32/Path.h"

namespace velddrv_test {

// One S-record of `type` over `bytes` (address and data), with its length and checksum.
inline std::string SRecord(char type, const std::vector<uint8_t>& bytes, int checksumOffset = 0)
{
    std::string line = std::string("S") + type;
    // The length counts the address and data bytes plus the checksum byte, and is itself part of
    // the sum. Two hex digits hold at most 255, so `bytes` may have at most 254 entries.
    unsigned sum = static_cast<unsigned>(bytes.size() + 1);
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned>(bytes.size() + 1));
    line += hex;
    for (uint8_t b : bytes) {
        std::snprintf(hex, sizeof hex, "%02X", b);
        line += hex;
        sum += b;
    }
    // The checksum is the low byte of the sum's complement. For type '1' over 10 00 01 02 03 04
    // the length is 07, the sum 21 hex and the checksum DE, which gives S107100001020304DE; a
    // checksumOffset of 1 turns DE into DF and so makes a bad record.
    std::snprintf(hex, sizeof hex, "%02X", (~sum + static_cast<unsigned>(checksumOffset)) & 0xFF);
    return line + hex;
}

inline std::string ThreeRecords()
{
    // A header, one data record of four bytes for address 0x1000 and an end record, with an empty
    // line before the last.
    return SRecord('0', {0, 0, 'h', 'i'}) + "\r\n" + SRecord('1', {0x10, 0x00, 1, 2, 3, 4}) + "\r\n\r\n" +
           SRecord('9', {0, 0}) + "\r\n";
}

inline void WriteDriveFile(const std::string& windowsPath, const std::string& bytes)
{
    const auto host = win32::ToHostPath(windowsPath);
    // Binary mode keeps the line ends exactly as given, and trunc drops what an earlier test left
    // under the same name.
    std::ofstream out(host.path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string ReadDriveFile(const std::string& windowsPath)
{
    const auto host = win32::ToHostPath(windowsPath);
    std::ifstream in(host.path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::vector<uint8_t> WidePath(const std::string& text, bool terminator = false)
{
    // Each character becomes a 16-bit unit, low byte first, with a zero high byte: "C:" gives 43
    // 00 3A 00. That holds for ASCII text; nothing is converted from UTF-8.
    std::vector<uint8_t> b;
    for (char c : text) {
        b.push_back(static_cast<uint8_t>(c));
        b.push_back(0);
    }
    if (terminator) {
        b.push_back(0);
        b.push_back(0);
    }
    return b;
}

struct YkfOptions {
    uint32_t revision = 2;
    bool ify = false;
    uint32_t mask = velddrv::DeviceMask_YKF;
    uint32_t channelControlType = 0;
    std::string software = ThreeRecords();
    bool open = true;
};

class YkfTest : public DriverTest {
protected:
    using Options = YkfOptions;
    void StartYkf(const Options& o)
    {
        // A model that is already set is kept with its state, and the constructor's arguments then
        // do not apply; the two setters below bring it to these options in either case.
        model_ = model_ ? model_ : std::make_shared<kernel::board::YkfModel>(o.revision, o.ify);
        model_->SetRevision(o.revision);
        model_->SetIfyAttached(o.ify);
        WriteDriveFile("C:\\nios.srec", o.software);
        auto board = MaskBoard(0);
        // Only the key's mask changes. config.units stays 0 because the unit's model is the one
        // added through extraUnits.
        board.key["DeviceMask"] = o.mask;
        board.key["ChannelControlType"] = o.channelControlType;
        board.keyStrings["NIOSSrecFile"] = "C:\\nios.srec";
        board.config.extraUnits.push_back(model_);
        Start({board});
        for (kernel::Device* d = Bed().Kernel().StackTop(0); d && !ykf_; d = d->Lower())
            ykf_ = dynamic_cast<velddrv::VELDDrvDevice_YKF*>(d);
        ASSERT_NE(ykf_, nullptr);
        // With `open` false no file is opened here, and Ioctl dereferences file_, so such a test
        // has to open one before it sends requests.
        if (o.open) {
            file_ = Bed().Open();
            ASSERT_TRUE(file_);
        }
    }
    // Starts and waits until the processor software runs.
    void StartRunning(Options o = {})
    {
        StartYkf(o);
        ASSERT_TRUE(PassUntil([&] { return ykf_->ProcessorState() == 1000; }, 20'000));
    }
    void Pass(int64_t ms) { kernel::DelayExecution(kernel::Timeout::RelativeMs(ms)); }
    bool PassUntil(const std::function<bool()>& done, int64_t ms = 5000)
    {
        // done() is asked before each step of 100 ms and once more after the last, so a condition
        // met during the last step still counts. A limit of 250 ms can pass three steps, 300 ms in
        // all; a limit of 0 only asks.
        for (int64_t t = 0; t < ms && !done(); t += 100)
            Pass(100);
        return done();
    }
    kernel::NTSTATUS Ioctl(uint32_t code, const std::vector<uint8_t>& in, uint32_t out,
                           std::vector<uint8_t>* answer = nullptr)
    {
        return Bed().Ioctl(*file_, code, in, out, answer);
    }
    bool Traced(const std::string& part)
    {
        const auto lines = Bed().Traces();
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }
    int64_t LastRecord()
    {
        const auto events = EventsAfter(0);
        return events.empty() ? 0 : events.back().record;
    }
    size_t Count(const std::vector<uint32_t>& ids, uint32_t id)
    {
        return static_cast<size_t>(std::count(ids.begin(), ids.end(), id));
    }
    // The datagrams of message `id` the model took.
    std::vector<kernel::board::YkfModel::Datagram> Messages(uint32_t id)
    {
        std::vector<kernel::board::YkfModel::Datagram> out;
        for (auto& d : model_->Datagrams())
            if (d.id == id)
                out.push_back(d);
        return out;
    }
    std::shared_ptr<kernel::board::YkfModel> model_;
    std::shared_ptr<kernel::FileObject> file_;
    velddrv::VELDDrvDevice_YKF* ykf_ = nullptr;
};

inline std::vector<uint8_t> U32s(std::initializer_list<uint32_t> values)
{
    std::vector<uint8_t> b;
    for (uint32_t v : values) {
        b.resize(b.size() + 4);
        // The pointer is taken after the resize, which may move the buffer. {1, 0x100} gives 01 00
        // 00 00 00 01 00 00.
        win32::WriteLittleEndian<uint32_t>(b.data() + b.size() - 4, v);
    }
    return b;
}

}  // namespace velddrv_test
