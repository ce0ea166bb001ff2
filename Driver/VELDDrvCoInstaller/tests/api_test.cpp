// The VELDDRV_* functions on a base-only board: the request each sends (code, input bytes and
// lengths), the success rules, and the arguments refused before anything is sent.
#include <functional>
#include <limits>
#include <string>

#include "Driver/VELDDrvCoInstaller/VELDDrvApi.h"
#include "Driver/VELDDrvCoInstaller/tests/ApiFixture.h"
#include "platform/win32/LastError.h"
#include "platform/win32/WinError.h"

namespace velddrv_test {
namespace {

using namespace velddrv;
using kernel::IRP_MJ_DEVICE_CONTROL;
using kernel::IRP_MJ_WRITE;

// The vector is sizeof(Record) bytes long and codec::Encode gets a bare pointer without a length,
// so this helper suits records whose encoded form is exactly as long as the struct.
template <class Record>
std::vector<uint8_t> Encoded(const Record& record)
{
    std::vector<uint8_t> bytes(sizeof(Record));
    codec::Encode(record, bytes.data());
    return bytes;
}

// Expected bytes of a DWORD argument, made by the codec. Rows with literal bytes, such as {4, 3,
// 2, 1} for 0x01020304, pin the low-byte-first order without going through this helper.
std::vector<uint8_t> U32(uint32_t v)
{
    std::vector<uint8_t> bytes(4);
    codec::EncodeU32(v, bytes.data());
    return bytes;
}

// One API call together with the first request it must send and the value it must return. The test
// walks the rows in order on a single handle, so an earlier row can change what a later one finds.
struct Row {
    const char* name;
    // Takes the handle as a parameter, so the table can be built without knowing which handle the
    // fixture opened.
    std::function<BOOL(HANDLE)> call;
    uint8_t major;
    uint32_t code;
    // The exact control input. It stays empty for calls that only ask for data, and for the write,
    // whose payload travels in another buffer.
    std::vector<uint8_t> input;
    // Size of the answer the call makes room for, in encoded bytes rather than in the size of the
    // caller's variables; 0 where no answer is expected.
    uint32_t outputLength;
    // What the call returns against the base device. FALSE here does not mean that nothing was
    // sent: the request is still checked.
    BOOL result;
};

// Builds the table. The expected bytes are encoded now, but the calls run later and read the
// records then. A Set row must therefore stay ahead of the Get row that shares its record:
// GetHardwareInfo overwrites info and GetIPGAndEncoderPulses overwrites pulses, after which a Set
// would send other bytes than those expected.
std::vector<Row> Rows()
{
    // These are static because the lambdas capture nothing and run after this function has
    // returned; ordinary locals would be gone by then.
    static _HardwareInfo info;
    static _HardwareStatus status;
    static _IPGAndEncoderPulses pulses;
    static _OutputParams output;
    static _OutputStatus outputStatus;
    static _OKSParams oks[2];
    static _SimmerParams simmer;
    static _AxisParams axis;
    static _AxisStatus axisStatus;
    static _ChannelParams channels[3];
    static _ChannelStatus channelStatus[2];
    static DWORD value;
    static BYTE byte;
    // The caller gets BOOLs of four bytes, while the request asks for one byte per state: two
    // inputs give an output length of 2, not 8.
    static BOOL states[2];
    static const _EDigitalInputID ids[2] = {DigitalInputID_QDX_FAHR, DigitalInputID_RXA_FINP0};
    // Three words make the 6 bytes passed to VELDDRV_Write. Their high and low bytes differ, so
    // swapped bytes would show in the final comparison of the test.
    static const WORD words[3] = {0x1234, 0xABCD, 0x0001};
    // Distinct non-zero values make the encoded records differ from blank ones, so a call that
    // sent an empty record would not match.
    info.serialNumber = 77;
    // This one must not be zero: a pulse record left at its defaults is refused before sending, as
    // the bad-argument test checks, and the row would then find no request.
    pulses.ipgPulses = 5000;
    output.P[0] = 2500;
    // Just the second element is marked, so the comparison also shows that the call steps through
    // the array and keeps its order.
    oks[1].maximumPower = 900;
    simmer.mainDuty = 300;
    axis.target = 99;
    channels[2].power = 123;

    // An array travels as its encoded records back to back, with no count in front and no padding
    // between them; the driver's side can tell the number from the input length alone.
    std::vector<uint8_t> oksBytes = Encoded(oks[0]);
    for (uint8_t b : Encoded(oks[1]))
        oksBytes.push_back(b);
    std::vector<uint8_t> channelBytes;
    for (auto& c : channels)
        for (uint8_t b : Encoded(c))
            channelBytes.push_back(b);
    // Two bytes per character, low byte first: U+014E becomes 4E 01. Its high byte is not zero, so
    // a path narrowed to single bytes would fail here. Three characters and the terminator make 8
    // bytes.
    const std::vector<uint8_t> path = {'a', 0, ':', 0, 0x4E, 0x01, 0, 0};  // "a:Ŏ" and its terminator
    static const char16_t widePath[] = u"a:\u014E";
    // Each identifier is sent as four bytes, so the two of them give 8 bytes of input.
    std::vector<uint8_t> idBytes = U32(ids[0]);
    for (uint8_t b : U32(ids[1]))
        idBytes.push_back(b);

    // Literal inputs show the layout where two arguments are joined: SetDigitalOutput sends the
    // identifier 9 in four bytes and the flag in one, 5 bytes in all; SetAnalogOutput sends 10 and
    // then 1000, which is 0x3E8 and so E8 03 00 00. Answers for arrays scale with the count: 78
    // bytes for two channel states is 39 for one.
    return {
        // A write carries its words in the request's buffer, not as control input (checked below);
        // unarmed, the base device takes none of them, so not all bytes were written.
        {"Write", [](HANDLE h) { return VELDDRV_Write(h, words, 6); }, IRP_MJ_WRITE, 0, {}, 0, FALSE},
        {"Reset", [](HANDLE h) { return VELDDRV_Reset(h); }, IRP_MJ_DEVICE_CONTROL, IOCTL_RESET, {}, 0, TRUE},
        {"SetHeartBeat", [](HANDLE h) { return VELDDRV_SetHeartBeat(h, 7); }, IRP_MJ_DEVICE_CONTROL,
         IOCTL_SET_HEARTBEAT, U32(7), 0, TRUE},
        {"SetError", [](HANDLE h) { return VELDDRV_SetError(h, TRUE); }, IRP_MJ_DEVICE_CONTROL, IOCTL_SET_ERROR, {1},
         0, TRUE},
        {"FlashHardware", [](HANDLE h) { return VELDDRV_FlashHardware(h, widePath); }, IRP_MJ_DEVICE_CONTROL,
         IOCTL_FLASH_HARDWARE, path, 0, TRUE},
        {"StoreNonVolatile", [](HANDLE h) { return VELDDRV_StoreNonVolatile(h, widePath); }, IRP_MJ_DEVICE_CONTROL,
         IOCTL_STORE_NONVOLATILE, path, 0, TRUE},
        {"RestoreNonVolatile", [](HANDLE h) { return VELDDRV_RestoreNonVolatile(h, widePath); },
         IRP_MJ_DEVICE_CONTROL, IOCTL_RESTORE_NONVOLATILE, path, 0, TRUE},
        {"SetOperatingHours", [](HANDLE h) { return VELDDRV_SetOperatingHours(h, 0x01020304); },
         IRP_MJ_DEVICE_CONTROL, IOCTL_SET_OPERATING_HOURS, {4, 3, 2, 1}, 0, TRUE},
        {"GetOperatingHours", [](HANDLE h) { return VELDDRV_GetOperatingHours(h, &value); }, IRP_MJ_DEVICE_CONTROL,
         IOCTL_GET_OPERATING_HOURS, {}, 4, TRUE},
        {"SetHardwareInfo", [](HANDLE h) { return VELDDRV_SetHardwareInfo(h, &info); }, IRP_MJ_DEVICE_CONTROL,
         IOCTL_SET_HARDWARE_INFO, Encoded(info), 0, TRUE},
        {"GetHardwareInfo", [](HANDLE h) { return VELDDRV_GetHardwareInfo(h, &info); }, IRP_MJ_DEVICE_CONTROL,
         IOCTL_GET_HARDWARE_INFO, {}, 135, TRUE},
        {"GetHardwareStatus", [](HANDLE h) { return VELDDRV_GetHardwareStatus(h, &status); }, IRP_MJ_DEVICE_CONTROL,
         IOCTL_GET_HARDWARE_STATUS, {}, 9, TRUE},
        // No unit fills the states, so the base device answers no bytes: short, so false.
        {"GetDigitalInput", [](HANDLE h) { return VELDDRV_GetDigitalInput(h, ids, states, 2); },
         IRP_MJ_DEVICE_CONTROL, IOCTL_GET_DIGITAL_INPUT, idBytes, 2, FALSE},
        {"SetDigitalOutput", [](HANDLE h) { return VELDDRV_SetDigitalOutput(h, DigitalOutputID_QDX_PL_SC, TRUE); },
         IRP_MJ_DEVICE_CONTROL, IOCTL_SET_DIGITAL_OUTPUT, {9, 0, 0, 0, 1}, 0, TRUE},
        {"GetAnalogInput", [](HANDLE h) { return VELDDRV_GetAnalogInput(h, AnalogInputID_GVL_AN2, &value); },
         IRP_MJ_DEVICE_CONTROL, IOCTL_GET_ANALOG_INPUT, U32(22), 4, TRUE},
        {"SetAnalogOutput", [](HANDLE h) { return VELDDRV_SetAnalogOutput(h, AnalogOutputID_RXA_DAC1, 1000); },
         IRP_MJ_DEVICE_CONTROL, IOCTL_SET_ANALOG_OUTPUT, {10, 0, 0, 0, 0xE8, 0x03, 0, 0}, 0, TRUE},
        {"SetIPGAndEncoderPulses", [](HANDLE h) { return VELDDRV_SetIPGAndEncoderPulses(h, &pulses); },
         IRP_MJ_DEVICE_CONTROL, IOCTL_SET_IPG_ENCODER_PULSES, Encoded(pulses), 0, TRUE},
        {"GetIPGAndEncoderPulses", [](HANDLE h) { return VELDDRV_GetIPGAndEncoderPulses(h, &pulses); },
         IRP_MJ_DEVICE_CONTROL, IOCTL_GET_IPG_ENCODER_PULSES, {}, 21, TRUE},
        {"GetSyncImpulse", [](HANDLE h) { return VELDDRV_GetSyncImpulse(h, &byte); }, IRP_MJ_DEVICE_CONTROL,
         IOCTL_GET_SYNC_IMPULSE, {}, 1, TRUE},
        {"SetOutputParams", [](HANDLE h) { return VELDDRV_SetOutputParams(h, &output); }, IRP_MJ_DEVICE_CONTROL,
         IOCTL_SET_OUTPUT_PARAMS, Encoded(output), 0, TRUE},
        {"GetOutputStatus", [](HANDLE h) { return VELDDRV_GetOutputStatus(h, &outputStatus); }, IRP_MJ_DEVICE_CONTROL,
         IOCTL_GET_OUTPUT_STATUS, {}, 19, TRUE},
        {"SetOKSParams", [](HANDLE h) { return VELDDRV_SetOKSParams(h, oks, 2); }, IRP_MJ_DEVICE_CONTROL,
         IOCTL_SET_OKS_PARAMS, oksBytes, 0, TRUE},
        {"SetSimmerParams", [](HANDLE h) { return VELDDRV_SetSimmerParams(h, &simmer); }, IRP_MJ_DEVICE_CONTROL,
         IOCTL_SET_SIMMER_PARAMS, Encoded(simmer), 0, TRUE},
        {"SetAxisXParams", [](HANDLE h) { return VELDDRV_SetAxisXParams(h, &axis, &value); }, IRP_MJ_DEVICE_CONTROL,
         IOCTL_SET_AXIS_X_PARAMS, Encoded(axis), 4, TRUE},
        {"SetAxisZParams", [](HANDLE h) { return VELDDRV_SetAxisZParams(h, &axis, &value); }, IRP_MJ_DEVICE_CONTROL,
         IOCTL_SET_AXIS_Z_PARAMS, Encoded(axis), 4, TRUE},
        {"SetAxisYParams", [](HANDLE h) { return VELDDRV_SetAxisYParams(h, &axis); }, IRP_MJ_DEVICE_CONTROL,
         IOCTL_SET_AXIS_Y_PARAMS, Encoded(axis), 0, TRUE},
        {"GetAxisXStatus", [](HANDLE h) { return VELDDRV_GetAxisXStatus(h, &axisStatus); }, IRP_MJ_DEVICE_CONTROL,
         IOCTL_GET_AXIS_X_STATUS, {}, 13, TRUE},
        {"GetAxisYStatus", [](HANDLE h) { return VELDDRV_GetAxisYStatus(h, &axisStatus); }, IRP_MJ_DEVICE_CONTROL,
         IOCTL_GET_AXIS_Y_STATUS, {}, 13, TRUE},
        {"GetAxisZStatus", [](HANDLE h) { return VELDDRV_GetAxisZStatus(h, &axisStatus); }, IRP_MJ_DEVICE_CONTROL,
         IOCTL_GET_AXIS_Z_STATUS, {}, 13, TRUE},
        {"GetFixingSystemID", [](HANDLE h) { return VELDDRV_GetFixingSystemID(h, &value); }, IRP_MJ_DEVICE_CONTROL,
         IOCTL_GET_FIXING_SYSTEM_ID, {}, 4, TRUE},
        // As the digital inputs: only a unit fills channel states.
        {"GetChannelStatus", [](HANDLE h) { return VELDDRV_GetChannelStatus(h, channelStatus, 2); },
         IRP_MJ_DEVICE_CONTROL, IOCTL_GET_CHANNEL_STATUS, {}, 78, FALSE},
        {"SetChannelParams", [](HANDLE h) { return VELDDRV_SetChannelParams(h, channels, 3); }, IRP_MJ_DEVICE_CONTROL,
         IOCTL_SET_CHANNEL_PARAMS, channelBytes, 0, TRUE},
        {"SetShutterOpen", [](HANDLE h) { return VELDDRV_SetShutterOpen(h, TRUE); }, IRP_MJ_DEVICE_CONTROL,
         IOCTL_SET_SHUTTER_OPEN, {1}, 0, TRUE},
        {"SetPulseExplicit", [](HANDLE h) { return VELDDRV_SetPulseExplicit(h, FALSE); }, IRP_MJ_DEVICE_CONTROL,
         IOCTL_SET_PULSE_EXPLICIT, {0}, 0, TRUE},
    };
}

// Gives each test a started board with a counting filter on it and one open handle. Tests compare
// request counts from before and after a step, so whatever the open itself sends does not disturb
// them.
class CoInstApi : public ApiTest {
protected:
    // If the open fails, the assertion ends the set-up and the test body is skipped, but TearDown
    // still runs; it then finds the invalid handle and closes nothing.
    void SetUp() override
    {
        Start();
        filter_ = &FilterOn();
        handle_ = VELDDRV_Open(0);
        ASSERT_NE(handle_, INVALID_HANDLE_VALUE);
    }
    // A test that closes the handle itself must set handle_ back to INVALID_HANDLE_VALUE, or it
    // would be closed a second time here.
    void TearDown() override
    {
        if (handle_ != INVALID_HANDLE_VALUE)
            VELDDRV_Close(handle_);
    }
    // The number of requests so far is also the index that the next request will have in
    // Requests().
    size_t Seen() { return filter_->Requests().size(); }

    // Not owned: it points at the filter that FilterOn returned by reference.
    CountingFilter* filter_ = nullptr;
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// Runs the table on one handle. The write's payload is not part of the recorded input, so a script
// copies it on the way past and it is compared once at the end.
TEST_F(CoInstApi, EveryFunctionSendsItsRequestAndAppliesItsSuccessRule)
{
    // The script keeps a reference to this vector, so it has to be declared outside the loop and
    // no write may be sent once the test body has ended.
    std::vector<uint8_t> written;
    filter_->SetScript(IRP_MJ_WRITE, 0, [&written](kernel::Request& r) {
        const auto* bytes = static_cast<const uint8_t*>(r.MapUserBuffer());
        if (bytes)
            written.assign(bytes, bytes + r.WriteLength());
        // Returning false without completing the request lets it go on to the device, which still
        // decides the result; the script in Answer returns true because it has completed the
        // request itself.
        return false;
    });
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.name);
        const size_t before = Seen();
        EXPECT_EQ(row.call(handle_), row.result);
        // The first request that passed is the call's (the driver re-issues axis requests below).
        const auto seen = filter_->Requests();
        // This stops the test when the call sent nothing, since seen[before] would then be read
        // past the end.
        ASSERT_GT(seen.size(), before);
        EXPECT_EQ(seen[before].major, row.major);
        EXPECT_EQ(seen[before].code, row.code);
        EXPECT_EQ(seen[before].inputLength, row.input.size());
        EXPECT_EQ(seen[before].input, row.input);
        EXPECT_EQ(seen[before].outputLength, row.outputLength);
    }
    // The words 0x1234, 0xABCD and 0x0001 arrive low byte first, and the full payload was handed
    // over although the call returned FALSE.
    EXPECT_EQ(written, (std::vector<uint8_t>{0x34, 0x12, 0xCD, 0xAB, 0x01, 0x00}));
}

TEST_F(CoInstApi, TheBaseDevicesAnswersComeBackDecoded)
{
    // The mask starts at 0x55 so that reading 0 afterwards proves the answer was decoded into the
    // record and not merely left alone. The unary plus hands EXPECT_EQ a promoted copy instead of
    // a reference to the field.
    _HardwareInfo info;
    info.deviceMask = 0x55;
    ASSERT_TRUE(VELDDRV_GetHardwareInfo(handle_, &info));
    EXPECT_EQ(+info.deviceMask, 0u);
    // The flag set by one request is read back by another, so the 1 below comes from the device's
    // state and not from a default.
    ASSERT_TRUE(VELDDRV_SetError(handle_, TRUE));
    _HardwareStatus status;
    ASSERT_TRUE(VELDDRV_GetHardwareStatus(handle_, &status));
    EXPECT_EQ(+status.error, 1);
}

// A script that completes `code` with `status` and `bytes` of output.
testing_support::RecordingFilter::Script Answer(kernel::NTSTATUS status, std::vector<uint8_t> bytes)
{
    // Status and bytes are captured by value because the script runs long after Answer has
    // returned.
    return [status, bytes](kernel::Request& r) {
        const uint32_t count = static_cast<uint32_t>(bytes.size());
        // An answer without bytes, or a request without a system buffer, skips the copy. Otherwise
        // the copy is cut to the buffer's length.
        if (count && r.SystemBuffer())
            std::copy(bytes.begin(), bytes.begin() + std::min(count, r.SystemBufferLength()), r.SystemBuffer());
        // The reported count is the full size of the answer even if less was copied, as the API's
        // length check works on the count that comes back.
        r.Complete(status, count);
        return true;
    };
}

TEST_F(CoInstApi, AnswersOfTheWrongLengthOrValueFail)
{
    // The request succeeds but reports 8 bytes where the status record takes 9. The short answer
    // alone must fail the call, with ERROR_INVALID_DATA.
    filter_->SetScript(IRP_MJ_DEVICE_CONTROL, IOCTL_GET_HARDWARE_STATUS,
                       Answer(kernel::STATUS_SUCCESS, std::vector<uint8_t>(8, 0)));
    _HardwareStatus status;
    EXPECT_FALSE(VELDDRV_GetHardwareStatus(handle_, &status));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));

    // 1001 is one above the largest accepted reading. The answer has the right length, so the
    // value itself is refused, and the caller's variable keeps its 5.
    filter_->SetScript(IRP_MJ_DEVICE_CONTROL, IOCTL_GET_ANALOG_INPUT, Answer(kernel::STATUS_SUCCESS, U32(1001)));
    DWORD value = 5;
    EXPECT_FALSE(VELDDRV_GetAnalogInput(handle_, AnalogInputID_GVL_AN0, &value));
    EXPECT_EQ(value, 5u);
    // A new script for the same code takes the place of the earlier one. 1000 is the limit itself
    // and still passes.
    filter_->SetScript(IRP_MJ_DEVICE_CONTROL, IOCTL_GET_ANALOG_INPUT, Answer(kernel::STATUS_SUCCESS, U32(1000)));
    EXPECT_TRUE(VELDDRV_GetAnalogInput(handle_, AnalogInputID_GVL_AN0, &value));
    EXPECT_EQ(value, 1000u);

    // A failure status fails the call whatever came back, and leaves the driver's error.
    filter_->SetScript(IRP_MJ_DEVICE_CONTROL, IOCTL_FLASH_HARDWARE, Answer(kernel::STATUS_INVALID_PARAMETER, {}));
    EXPECT_FALSE(VELDDRV_FlashHardware(handle_, u"x.pof"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // The answer has the full four bytes, so nothing but the failure status can make this call
    // return FALSE.
    filter_->SetScript(IRP_MJ_DEVICE_CONTROL, IOCTL_GET_OPERATING_HOURS,
                       Answer(kernel::STATUS_UNSUCCESSFUL, {1, 2, 3, 4}));
    EXPECT_FALSE(VELDDRV_GetOperatingHours(handle_, &value));
}

TEST_F(CoInstApi, BadArgumentsFailBeforeAnythingIsSent)
{
    static const WORD words[2] = {1, 2};
    _HardwareInfo info;
    // Left at its defaults on purpose: its pulse count of zero is the bad argument.
    _IPGAndEncoderPulses noPulses;
    _OKSParams oks;
    _ChannelParams channel;
    _ChannelStatus channelStatus;
    const _EDigitalInputID id = DigitalInputID_QDX_FAHR;
    BOOL state = FALSE;
    DWORD value = 0;
    // The lambdas capture by reference and run within this test body. The oversized counts go with
    // pointers to single objects, so they rely on the refusal coming before any element is read.
    // For 32 bits, 0x40000000 identifiers of 4 bytes wrap to 0, and 0x06A00000 channel states of
    // 39 bytes are 4,334,813,184 bytes, which wrap to 39,845,888.
    const struct {
        const char* name;
        std::function<BOOL()> call;
    } cases[] = {
        {"analog output 1001", [&] { return VELDDRV_SetAnalogOutput(handle_, AnalogOutputID_QDX_AN0, 1001); }},
        {"IPG pulses 0", [&] { return VELDDRV_SetIPGAndEncoderPulses(handle_, &noPulses); }},
        {"null record", [&] { return VELDDRV_GetHardwareInfo(handle_, nullptr); }},
        {"null set record", [&] { return VELDDRV_SetOutputParams(handle_, nullptr); }},
        {"null path", [&] { return VELDDRV_FlashHardware(handle_, nullptr); }},
        {"null value", [&] { return VELDDRV_GetOperatingHours(handle_, nullptr); }},
        {"null position", [&] { return VELDDRV_SetAxisXParams(handle_, nullptr, &value); }},
        {"null words", [&] { return VELDDRV_Write(handle_, nullptr, 4); }},
        {"odd write", [&] { return VELDDRV_Write(handle_, words, 3); }},
        {"empty write", [&] { return VELDDRV_Write(handle_, words, 0); }},
        {"zero inputs", [&] { return VELDDRV_GetDigitalInput(handle_, &id, &state, 0); }},
        {"zero OKS", [&] { return VELDDRV_SetOKSParams(handle_, &oks, 0); }},
        {"zero channels", [&] { return VELDDRV_SetChannelParams(handle_, &channel, 0); }},
        {"zero statuses", [&] { return VELDDRV_GetChannelStatus(handle_, &channelStatus, 0); }},
        // Byte sizes that do not fit 32 bits would wrap to a short request.
        {"OKS count too large", [&] { return VELDDRV_SetOKSParams(handle_, &oks, 0x10000000); }},
        {"channel count too large", [&] { return VELDDRV_SetChannelParams(handle_, &channel, 0x09800000); }},
        {"status count too large", [&] { return VELDDRV_GetChannelStatus(handle_, &channelStatus, 0x06A00000); }},
        {"input count too large", [&] { return VELDDRV_GetDigitalInput(handle_, &id, &state, 0x40000000); }},
    };
    const size_t before = Seen();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the error first means each case has to set ERROR_INVALID_PARAMETER itself and
        // cannot pass on the one left by the case before.
        SetLastError(0);
        EXPECT_FALSE(c.call());
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    // Compared once after the loop: not one of the refused calls may have reached the driver.
    EXPECT_EQ(Seen(), before);

    // The arguments are good here and the handle is not, which must give a different error from
    // the cases above.
    SetLastError(0);
    EXPECT_FALSE(VELDDRV_GetHardwareInfo(INVALID_HANDLE_VALUE, &info));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(VELDDRV_Write(INVALID_HANDLE_VALUE, words, 4));
    EXPECT_FALSE(VELDDRV_Close(INVALID_HANDLE_VALUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(Seen(), before);
}

TEST_F(CoInstApi, InstallDriverDoesNothingAndSucceeds)
{
    // The 42 shows that the result is really written with 0. The second call shows that a null
    // path, an undefined device type and a null result pointer are accepted too.
    int result = 42;
    EXPECT_TRUE(VELDDRV_InstallDriver(nullptr, "C:\\driver", DeviceTypeID_rotaKOR, &result));
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(VELDDRV_InstallDriver(nullptr, nullptr, DeviceTypeID_Undefined, nullptr));
}

TEST_F(CoInstApi, CloseEndsTheHandle)
{
    ASSERT_TRUE(VELDDRV_Close(handle_));
    EXPECT_EQ(filter_->Closes(), 1);
    _HardwareStatus status;
    // The old handle value is used again on purpose: after the close it must be refused like an
    // invalid one.
    EXPECT_FALSE(VELDDRV_GetHardwareStatus(handle_, &status));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    // Keeps TearDown from closing the handle again.
    handle_ = INVALID_HANDLE_VALUE;
}

}  // namespace
}  // namespace velddrv_test
