// The service tabs of the "Test" page on fake windows over a base-only board: what each action
// sends, what it refuses before sending, what it shows, and that its button is disabled while it
// runs.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "Driver/VELDDrvCoInstaller/ServiceTabs.h"
#include "Driver/VELDDrvCoInstaller/VELDDrvApi.h"
#include "Driver/VELDDrvCoInstaller/tests/ApiFixture.h"
#include "Station/hwconf32/tests/PageContext.h"
#include "platform/ui/FileDialog.h"
#include "platform/win32/crt.h"
#include "testing/FakeWindow.h"
#include "testing/ScriptedMessageBoxes.h"
#include "testing/clock/VirtualClock.h"

namespace velddrv_test {
namespace {

using namespace velddrv;
using testing_support::FakeWindow;
using Seen = testing_support::RecordingFilter::Seen;
using kernel::IRP_MJ_DEVICE_CONTROL;
using kernel::IRP_MJ_WRITE;

// Completes a request with fixed bytes and true, so that it does not reach the board. The copy is
// skipped when there is nothing to copy or the request has no system buffer.
testing_support::RecordingFilter::Script Answer(std::vector<uint8_t> bytes)
{
    return [bytes](kernel::Request& r) {
        const uint32_t count = static_cast<uint32_t>(bytes.size());
        if (count && r.SystemBuffer())
            std::copy(bytes.begin(), bytes.begin() + std::min(count, r.SystemBufferLength()), r.SystemBuffer());
        r.Complete(kernel::STATUS_SUCCESS, count);
        return true;
    };
}

// Gives a record's bytes as the board would send them, for use with Answer. The buffer has the
// record's size in memory, so this relies on that being its encoded size as well.
template <class Record>
std::vector<uint8_t> Encoded(const Record& record)
{
    std::vector<uint8_t> bytes(sizeof(Record));
    codec::Encode(record, bytes.data());
    return bytes;
}

// One tab on a fake window that holds every control number of its range.
template <class Tab>
class TabOnWindow {
public:
    template <class... Args>
    explicit TabOnWindow(Args&&... args) : tab(std::forward<Args>(args)...), context(tab, window)
    {
        // The controls must exist before OnInitDialog runs, because the tab fills its lists and
        // default texts there. Adding all 99 numbers spares each test a list of its own; the tab's
        // template number keeps the ranges apart.
        for (int n = 1; n <= 99; ++n)
            window.Add(TabControl(tab.TemplateId(), n), "Edit");
        tab.OnInitDialog(context);
    }
    FakeWindow* Control(int n) { return window.Child(TabControl(tab.TemplateId(), n)); }
    void Set(int n, const char* text) { Control(n)->SetText(text); }
    // Sets the box without telling the tab. A test that wants the action as well must call Click
    // after it.
    void Check(int n, bool on = true) { Control(n)->SetCheck(on ? 1 : 0); }
    CString Text(int n) { return Control(n)->Text(); }
    bool Checked(int n) { return Control(n)->GetCheck() != 0; }
    // Delivers the button's click straight to the tab and requires that the tab handles it. The
    // action has ended when this returns, so texts, boxes and recorded requests can be read at
    // once.
    void Click(int n) { EXPECT_TRUE(tab.OnCommand(context, TabControl(tab.TemplateId(), n), BN_CLICKED)); }
    bool Successful() { return Checked(kTabSuccessful); }
    bool SyntaxError() { return Checked(kTabSyntaxError); }

    // Declared in this order because the context is built from the tab and the window and so has
    // to come after both.
    Tab tab;
    FakeWindow window;
    hwconf32_test::FakePageContext context;
};

// Fixture shared by the tab tests: one base board, a handle that is passed to each tab, and a
// filter that records or answers what the tabs send.
class ServiceTabs : public ApiTest {
protected:
    void SetUp() override
    {
        Start(1);
        device_ = VELDDRV_Open(0);
        ASSERT_NE(device_, INVALID_HANDLE_VALUE);
        // The filter is attached after the card is open, so the open is not recorded and Count()
        // starts at 0. Tests that expect "nothing sent" compare with 0 directly and depend on this
        // order.
        filter_ = &FilterOn();
    }
    void TearDown() override { VELDDRV_Close(device_); }

    // The device-control requests of one code seen so far.
    std::vector<Seen> Sent(uint32_t code)
    {
        // Gathers copies in the order they were sent, from the whole test so far: at(0) is the
        // first request of a code, back() the latest. Earlier clicks stay in the list, so a test
        // that clicks twice has to count both.
        std::vector<Seen> found;
        for (const Seen& s : filter_->Requests())
            if (s.major == IRP_MJ_DEVICE_CONTROL && s.code == code)
                found.push_back(s);
        return found;
    }
    std::vector<Seen> Writes()
    {
        std::vector<Seen> found;
        for (const Seen& s : filter_->Requests())
            if (s.major == IRP_MJ_WRITE)
                found.push_back(s);
        return found;
    }
    size_t Count() { return filter_->Requests().size(); }
    // Writes of words complete whole, as an output unit takes them; their lengths are kept.
    void AcceptWrites()
    {
        // Completes each write in full here, so the board needs no arming before it. The lengths
        // are in bytes, two for each word.
        filter_->SetScript(IRP_MJ_WRITE, 0, [this](kernel::Request& r) {
            writeLengths_.push_back(r.WriteLength());
            r.Complete(kernel::STATUS_SUCCESS, r.WriteLength());
            return true;
        });
    }

    HANDLE device_ = INVALID_HANDLE_VALUE;
    CountingFilter* filter_ = nullptr;
    std::vector<uint32_t> writeLengths_;
};

TEST_F(ServiceTabs, BasicPortAccessNeedsAPortAndTriesAndCountsThem)
{
    TabOnWindow<BasicTab> t(device_);
    // Port 0 or no tries: nothing is done.
    const struct {
        const char* port;
        const char* tries;
    } idle[] = {{"0", "3"}, {"0x300", "0"}};
    // Both buttons are tried for each row. Port 0 or 0 tries is readable input, so nothing is sent
    // and no success is shown; text that is no number, like "zz" below, sets the syntax error box
    // instead.
    for (const auto& c : idle) {
        t.Set(BasicTab::Port, c.port);
        t.Set(BasicTab::Value, "5");
        t.Set(BasicTab::Tries, c.tries);
        t.Click(BasicTab::Write);
        t.Click(BasicTab::Read);
        EXPECT_EQ(Count(), 0u) << c.port << " " << c.tries;
        EXPECT_FALSE(t.Successful());
    }
    t.Set(BasicTab::Port, "zz");
    t.Click(BasicTab::Write);
    EXPECT_TRUE(t.SyntaxError());
    EXPECT_EQ(Count(), 0u);

    // Three writes, each with arm flag 0, and the button disabled while they run.
    std::vector<bool> enabledDuring;
    // Looks at the button from inside the request, the only moment at which the action is known to
    // be running. It returns false, so the write still reaches the board and is counted as okay.
    filter_->SetScript(IRP_MJ_DEVICE_CONTROL, IOCTL_WRITE_PORT, [&](kernel::Request&) {
        enabledDuring.push_back(t.Control(BasicTab::Write)->IsEnabled() != 0);
        return false;
    });
    t.Set(BasicTab::Port, "0x8300");
    t.Set(BasicTab::Value, "0x1234");
    t.Set(BasicTab::Tries, "3");
    t.Click(BasicTab::Write);
    const auto writes = Sent(IOCTL_WRITE_PORT);
    ASSERT_EQ(writes.size(), 3u);
    // Port 0x8300 and value 0x1234, each low byte first, and then arm flag 0 for a plain write.
    for (const Seen& w : writes)
        EXPECT_EQ(w.input, (std::vector<uint8_t>{0x00, 0x83, 0x34, 0x12, 0}));
    EXPECT_EQ(enabledDuring, (std::vector<bool>{false, false, false}));
    EXPECT_TRUE(t.Control(BasicTab::Write)->IsEnabled());
    EXPECT_EQ(t.Text(BasicTab::Current), "3");
    EXPECT_EQ(t.Text(BasicTab::Okay), "3");
    EXPECT_TRUE(t.Successful());
    EXPECT_FALSE(t.SyntaxError());

    // "Fast": one arming write, then one write of three words, which the armed base device takes.
    t.Check(BasicTab::Fast);
    t.Click(BasicTab::Write);
    const auto armed = Sent(IOCTL_WRITE_PORT);
    // Four in all: the three plain writes from before and one new request, whose last byte is the
    // arm flag. The three tries then travel as three words in a single write, yet the counters
    // still show 3.
    ASSERT_EQ(armed.size(), 4u);
    EXPECT_EQ(armed[3].input[4], 1);
    ASSERT_EQ(Writes().size(), 1u);
    EXPECT_EQ(t.Text(BasicTab::Current), "3");
    EXPECT_EQ(t.Text(BasicTab::Okay), "3");

    // "&Read" with "Fast" makes the same armed write, with the value 0.
    std::vector<uint8_t> words;
    filter_->SetScript(IRP_MJ_WRITE, 0, [&words](kernel::Request& r) {
        const auto* bytes = static_cast<const uint8_t*>(r.MapUserBuffer());
        words.assign(bytes, bytes + r.WriteLength());
        return false;
    });
    t.Click(BasicTab::Read);
    // Three tries of value 0 give six zero bytes. That no read request appears shows that "Fast"
    // turns the read into a write.
    EXPECT_EQ(words, std::vector<uint8_t>(6, 0));
    EXPECT_EQ(Sent(IOCTL_READ_PORT).size(), 0u);

    // Reads show the value in decimal or hex.
    t.Check(BasicTab::Fast, false);
    filter_->SetScript(IRP_MJ_DEVICE_CONTROL, IOCTL_READ_PORT, Answer({0xCD, 0xAB}));
    t.Set(BasicTab::Tries, "2");
    t.Click(BasicTab::Read);
    EXPECT_EQ(Sent(IOCTL_READ_PORT).size(), 2u);
    // The bytes CD AB are the word 0xABCD, which is 43981 in decimal. The display box decides the
    // form at the time of the click, so the same answer then shows as 0xabcd.
    EXPECT_EQ(t.Text(BasicTab::Value), "43981");
    t.Check(BasicTab::DisplayHex);
    t.Click(BasicTab::Read);
    EXPECT_EQ(t.Text(BasicTab::Value), "0xabcd");
    EXPECT_EQ(t.Text(BasicTab::Okay), "2");
}

TEST_F(ServiceTabs, BasicStatusErrorResetAndHours)
{
    TabOnWindow<BasicTab> t(device_);
    _HardwareStatus status;
    status.error = 1;
    status.errorReport = 0x80;
    filter_->SetScript(IRP_MJ_DEVICE_CONTROL, IOCTL_GET_HARDWARE_STATUS, Answer(Encoded(status)));
    t.Click(BasicTab::GetStatus);
    EXPECT_TRUE(t.Checked(BasicTab::Error));
    EXPECT_EQ(t.Text(BasicTab::ErrorReport), "128");
    // The tick left by the status is taken away first, so the button sends 0: it transmits the
    // state of the box and not a fixed 1.
    t.Check(BasicTab::Error, false);
    t.Click(BasicTab::SetError);
    EXPECT_EQ(Sent(IOCTL_SET_ERROR).back().input, (std::vector<uint8_t>{0}));
    t.Click(BasicTab::ResetUnits);
    EXPECT_EQ(Sent(IOCTL_RESET).size(), 1u);
    t.Set(BasicTab::Hours, "0x10");
    t.Click(BasicTab::SetHours);
    // The field accepts hexadecimal text: "0x10" is 16, sent as four bytes.
    EXPECT_EQ(Sent(IOCTL_SET_OPERATING_HOURS).back().input, (std::vector<uint8_t>{16, 0, 0, 0}));
    EXPECT_TRUE(t.Successful());
}

TEST_F(ServiceTabs, IoSendsIdsByListPositionAndNeverAnAnalogValueAbove1000)
{
    TabOnWindow<IoTab> t(device_);
    EXPECT_EQ(t.Control(IoTab::DigitalOutput)->GetCount(), 39);
    EXPECT_EQ(t.Control(IoTab::DigitalInput)->GetCount(), 64);
    // The input list also offers outputs, whose states can be read back; the first of them stands
    // at position 40.
    EXPECT_EQ(CString(t.Control(IoTab::DigitalInput)->GetLBText(40)), "DigitalOutputID_GVL_0");
    // A list position is not the ID that is sent. Position 9 goes out as ID 10, and further down
    // digital output 15 goes out as 16, digital input 40 as 81 and analog input 2 as 22, so the
    // tab has to translate each one.
    t.Control(IoTab::AnalogOutput)->SetCurSel(9);
    t.Set(IoTab::AnalogOutputValue, "1001");
    t.Click(IoTab::SetAnalog);
    // 1001 is stopped in the tab before any request, and 1000, sent as E8 03, is the highest value
    // that passes.
    EXPECT_EQ(Count(), 0u);
    EXPECT_TRUE(t.SyntaxError());
    t.Set(IoTab::AnalogOutputValue, "1000");
    t.Click(IoTab::SetAnalog);
    EXPECT_EQ(Sent(IOCTL_SET_ANALOG_OUTPUT).at(0).input, (std::vector<uint8_t>{10, 0, 0, 0, 0xE8, 0x03, 0, 0}));
    EXPECT_TRUE(t.Successful());

    t.Control(IoTab::DigitalOutput)->SetCurSel(15);
    t.Check(IoTab::DigitalOutputState);
    t.Click(IoTab::SetDigital);
    EXPECT_EQ(Sent(IOCTL_SET_DIGITAL_OUTPUT).at(0).input, (std::vector<uint8_t>{16, 0, 0, 0, 1}));
    t.Control(IoTab::DigitalInput)->SetCurSel(40);
    filter_->SetScript(IRP_MJ_DEVICE_CONTROL, IOCTL_GET_DIGITAL_INPUT, Answer({1}));
    t.Click(IoTab::GetDigital);
    EXPECT_EQ(Sent(IOCTL_GET_DIGITAL_INPUT).at(0).input, (std::vector<uint8_t>{81, 0, 0, 0}));
    EXPECT_TRUE(t.Checked(IoTab::DigitalInputState));
    t.Control(IoTab::AnalogInput)->SetCurSel(2);
    filter_->SetScript(IRP_MJ_DEVICE_CONTROL, IOCTL_GET_ANALOG_INPUT, Answer({0xFA, 0, 0, 0}));
    t.Check(IoTab::AnalogHex);
    t.Click(IoTab::GetAnalog);
    EXPECT_EQ(Sent(IOCTL_GET_ANALOG_INPUT).at(0).input, (std::vector<uint8_t>{22, 0, 0, 0}));
    // 0xFA is 250; the hexadecimal form is padded to four digits.
    EXPECT_EQ(t.Text(IoTab::AnalogInputValue), "0x00fa");
}

TEST_F(ServiceTabs, AxisMovesReferencesAndStopsWithOneKeptRecord)
{
    TabOnWindow<AxisTab> t(device_);
    EXPECT_TRUE(t.Checked(AxisTab::AxisX));
    EXPECT_TRUE(t.Checked(AxisTab::Home));
    // The answer to an axis command is the position reached: 0x3039, or 12345, which the tab shows
    // as done.
    filter_->SetScript(IRP_MJ_DEVICE_CONTROL, IOCTL_SET_AXIS_X_PARAMS, Answer({0x39, 0x30, 0, 0}));
    t.Set(AxisTab::Position, "5000");
    t.Click(AxisTab::Stop);
    auto sent = Sent(IOCTL_SET_AXIS_X_PARAMS);
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].input.size(), 2068u);
    // Zero-filled record: home (0), slow, no ramp; the stop byte set, the reference byte clear.
    EXPECT_EQ(sent[0].input[0], 0x88);
    EXPECT_EQ(sent[0].input[4], 0);
    EXPECT_EQ(sent[0].input[8], 0);
    EXPECT_EQ(sent[0].input[9], 1);
    EXPECT_EQ(sent[0].input[10], 0);
    EXPECT_EQ(sent[0].input[16], 0);
    EXPECT_EQ(t.Text(AxisTab::PositionDone), "12345");

    t.Check(AxisTab::Front);
    t.Check(AxisTab::Fast);
    t.Click(AxisTab::Reference);
    sent = Sent(IOCTL_SET_AXIS_X_PARAMS);
    EXPECT_EQ(sent.back().input[4], 1);
    EXPECT_EQ(sent.back().input[8], 1);
    // The tab keeps one record from click to click, so each action must clear the byte of the one
    // before. After Stop set byte 9, Reference has to send it as 0 and set byte 10; Move then
    // sends both as 0.
    EXPECT_EQ(sent.back().input[9], 0);
    EXPECT_EQ(sent.back().input[10], 1);

    // The X box is cleared by hand before Z is ticked, so that just one axis is chosen.
    t.Check(AxisTab::AxisX, false);
    t.Check(AxisTab::AxisZ);
    t.Click(AxisTab::Move);
    sent = Sent(IOCTL_SET_AXIS_Z_PARAMS);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0].input[9], 0);
    EXPECT_EQ(sent[0].input[10], 0);
    const size_t before = Count();
    t.Click(AxisTab::Ramp);
    // The ramp button sends nothing by itself.
    EXPECT_EQ(Count(), before);
}

TEST_F(ServiceTabs, GvlSendsTheTextAndItsByteFieldsAndRefusesBadOnes)
{
    TabOnWindow<GvlTab> t(device_);
    t.Set(GvlTab::Command, "AB");
    t.Set(GvlTab::Tries, "2");
    // Each field must be one byte. 256 is one too many, -1 is below the range and "x" is no
    // number; one bad field refuses the whole command, even when the field before it is good.
    const struct {
        const char* fields[3];
    } refused[] = {{{"1", "256", ""}}, {{"-1", "", ""}}, {{"x", "", ""}}};
    for (const auto& c : refused) {
        for (int i = 0; i < 3; ++i)
            t.Set(GvlTab::FirstField + i, c.fields[i]);
        t.Click(GvlTab::Send);
        EXPECT_TRUE(t.SyntaxError()) << c.fields[0] << c.fields[1];
    }
    t.Set(GvlTab::FirstField, "1");
    t.Set(GvlTab::FirstField + 1, "0x02");
    t.Set(GvlTab::FirstField + 2, "");
    t.Set(GvlTab::FirstField + 3, "9");  // after the first empty field: not sent
    t.Set(GvlTab::Tries, "0");
    t.Click(GvlTab::Send);
    EXPECT_TRUE(t.SyntaxError());
    // 252 characters and the two filled fields make 254 bytes, which is refused before anything is
    // sent.
    t.Set(GvlTab::Command, std::string(252, 'C').c_str());
    t.Set(GvlTab::Tries, "1");
    t.Click(GvlTab::Send);
    EXPECT_TRUE(t.SyntaxError());
    EXPECT_EQ(Count(), 0u);

    t.Set(GvlTab::Command, "AB");
    t.Set(GvlTab::Tries, "2");
    t.Click(GvlTab::Send);
    const auto sent = Sent(IOCTL_TRANSMIT_COMMAND);
    ASSERT_EQ(sent.size(), 2u);
    // The command's characters come first, followed by one byte for each field up to the first
    // empty one. Two tries send this same request twice.
    EXPECT_EQ(sent[0].input, (std::vector<uint8_t>{'A', 'B', 1, 2}));
    EXPECT_TRUE(t.Successful());

    filter_->SetScript(IRP_MJ_DEVICE_CONTROL, IOCTL_RECEIVE_COMMAND, Answer({'O', 'K', 7}));
    t.Set(GvlTab::Tries, "1");
    t.Click(GvlTab::Receive);
    EXPECT_EQ(t.Text(GvlTab::Answer), "\"O\", \"K\", \"\a\"");
    // The three forms of one answer: as text the byte 7 stands as the raw character, as decimal
    // each byte has three digits, and as hexadecimal two.
    EXPECT_EQ(GvlTab::FormatAnswer(reinterpret_cast<const BYTE*>("OK\a"), 3, GvlTab::Decimal), "079, 075, 007");
    EXPECT_EQ(GvlTab::FormatAnswer(reinterpret_cast<const BYTE*>("OK\a"), 3, GvlTab::Hex), "0x4f, 0x4b, 0x07");
    t.Click(GvlTab::Clear);
    EXPECT_EQ(t.Text(GvlTab::FirstField), "");
    EXPECT_EQ(t.Text(GvlTab::Answer), "");
}

TEST_F(ServiceTabs, OksAndChannelControlKeepTheirRecordsAndRefuseCountsOutsideThem)
{
    TabOnWindow<OksTab> oks(device_);
    EXPECT_EQ(oks.Text(OksTab::MaximumPower), "1000");
    // The tab holds four records, so 5 would run past them and 0 would send none. Both are refused
    // before a request is made.
    oks.Set(OksTab::Channels, "5");
    oks.Click(OksTab::Set);
    EXPECT_TRUE(oks.SyntaxError());
    oks.Set(OksTab::Channels, "0");
    oks.Click(OksTab::Set);
    EXPECT_TRUE(oks.SyntaxError());
    EXPECT_EQ(Count(), 0u);
    oks.Control(OksTab::Mode)->SetCurSel(2);
    oks.Set(OksTab::Channels, "2");
    oks.Set(OksTab::Offset, "10");
    oks.Set(OksTab::ClockDivider, "30");
    oks.Set(OksTab::MaximumPower, "900");
    oks.Click(OksTab::Set);
    const auto sent = Sent(IOCTL_SET_OKS_PARAMS);
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].input.size(), 32u);
    // The second of the two 16-byte records sent, with the same values as entered: mode 2, offset
    // 10, maximum power 900 (0x0384) and clock divider 30.
    const std::vector<uint8_t> one = {2, 0, 0, 0, 10, 0, 0, 0, 0x84, 0x03, 0, 0, 30, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(sent[0].input.begin() + 16, sent[0].input.end()), one);
    // Two channels were set, so the fourth record keeps its default of 1000. Records() is reached
    // without a tab object, so the records are shared state and not part of one window.
    EXPECT_EQ(OksTab::Records()[3].maximumPower, 1000u);

    TabOnWindow<ChannelTab> ch(device_);
    // The power fields are valid in each round, so the refusal can only come from the count and
    // the channel. The count may be neither 0 nor 256, and the channel may be neither negative nor
    // 255 when four are given.
    const struct {
        const char* channels;
        const char* channel;
    } refused[] = {{"4", "255"}, {"0", "0"}, {"256", "0"}, {"4", "-1"}};
    for (const auto& c : refused) {
        ch.Set(ChannelTab::Channels, c.channels);
        ch.Set(ChannelTab::Channel, c.channel);
        ch.Set(ChannelTab::Power, "1");
        ch.Set(ChannelTab::PowerIncrement, "1");
        ch.Set(ChannelTab::PowerDecrement, "1");
        ch.Click(ChannelTab::Set);
        EXPECT_TRUE(ch.SyntaxError()) << c.channels << "/" << c.channel;
        ch.Click(ChannelTab::Get);
        EXPECT_TRUE(ch.SyntaxError()) << c.channels << "/" << c.channel;
    }
    // "&Get" shows a channel only among those read.
    ch.Set(ChannelTab::Channels, "2");
    // Channels are numbered from 0, so reading two gives channels 0 and 1, and channel 2 is just
    // past them.
    ch.Set(ChannelTab::Channel, "2");
    ch.Click(ChannelTab::Get);
    EXPECT_TRUE(ch.SyntaxError());
    EXPECT_EQ(Sent(IOCTL_SET_CHANNEL_PARAMS).size() + Sent(IOCTL_GET_CHANNEL_STATUS).size(), 0u);

    ch.Set(ChannelTab::Channels, "4");
    ch.Set(ChannelTab::Channel, "3");
    ch.Set(ChannelTab::Power, "700");
    ch.Set(ChannelTab::PowerIncrement, "5");
    ch.Set(ChannelTab::PowerDecrement, "6");
    ch.Check(ChannelTab::Unregulated);
    ch.Click(ChannelTab::Set);
    const auto params = Sent(IOCTL_SET_CHANNEL_PARAMS);
    ASSERT_EQ(params.size(), 1u);
    ASSERT_EQ(params[0].input.size(), 4u * 27u);
    _ChannelParams third;
    // Channel 3 of four, counted from 0, starts at byte 3 × 27 = 81. All four records travel in
    // one request of 108 bytes, although only this one was edited.
    codec::Decode(params[0].input.data() + 3 * 27, third);
    EXPECT_EQ(+third.power, 700u);
    EXPECT_EQ(+third.powerIncrement, 5u);
    EXPECT_EQ(+third.powerDecrement, 6u);
    // The box says "Unregulated" while the field says regulated, so a tick must arrive as 0.
    EXPECT_EQ(+third.regulated, 0);
    EXPECT_EQ(+third.on, 1);
    EXPECT_EQ(params[0].input[26], 1);  // channel 0 keeps its default
    EXPECT_TRUE(ch.Successful());

    _ChannelStatus status[2];
    status[1].power = 42;
    status[1].stable = 1;
    // Two status records of 39 bytes each. Channel 1 is the second, so its record begins at byte
    // 39, and 78 is also the output length the tab has to ask for.
    std::vector<uint8_t> answer(78);
    codec::Encode(status[0], answer.data());
    codec::Encode(status[1], answer.data() + 39);
    filter_->SetScript(IRP_MJ_DEVICE_CONTROL, IOCTL_GET_CHANNEL_STATUS, Answer(answer));
    ch.Set(ChannelTab::Channels, "2");
    ch.Set(ChannelTab::Channel, "1");
    ch.Click(ChannelTab::Get);
    EXPECT_EQ(Sent(IOCTL_GET_CHANNEL_STATUS).at(0).outputLength, 78u);
    EXPECT_EQ(ch.Text(ChannelTab::StatusPower), "42");
    EXPECT_TRUE(ch.Checked(ChannelTab::Stable));
    // Not set by this test: it is the record's default of 1, carried through encoding and shown.
    EXPECT_TRUE(ch.Checked(ChannelTab::CriticalError));

    // The tick is set before the click because the action sends the state it finds in the box.
    // OutputExplicit was not ticked and therefore sends 0.
    ch.Check(ChannelTab::ShutterOpen);
    ch.Click(ChannelTab::ShutterOpen);
    EXPECT_EQ(Sent(IOCTL_SET_SHUTTER_OPEN).at(0).input, (std::vector<uint8_t>{1}));
    ch.Click(ChannelTab::OutputExplicit);
    EXPECT_EQ(Sent(IOCTL_SET_PULSE_EXPLICIT).at(0).input, (std::vector<uint8_t>{0}));
}

// The output parameters the test sent after its re-initialisation.
std::vector<_OutputParams> Params(const std::vector<Seen>& sent)
{
    // Decodes every request in the order sent, the re-initialising one at index 0 included, so the
    // tries start at index 1.
    std::vector<_OutputParams> params;
    for (const Seen& s : sent) {
        _OutputParams p;
        codec::Decode(s.input.data(), p);
        params.push_back(p);
    }
    return params;
}

TEST_F(ServiceTabs, TqdWriteRandomDrawsInsideTheHardwareLimits)
{
    // The board's limits are supplied here, since the random values are drawn inside them. 80000
    // is above 65535, so the separate limit on the height is put to the test as well.
    _HardwareInfo info;
    info.syncDelayStep = 7;
    info.lowestCircumference = 2500;
    info.highestCircumference = 80000;
    filter_->SetScript(IRP_MJ_DEVICE_CONTROL, IOCTL_GET_HARDWARE_INFO, Answer(Encoded(info)));
    AcceptWrites();
    TabOnWindow<OutputTestTab> t(device_, false);
    const struct {
        const char* circumference;
        const char* data;
    } refused[] = {{"0", "1"}, {"1000", "65536"}, {"1000", "x"}};
    // These rows have either a circumference of 0 or a data word that does not fit 16 bits. Both
    // buttons refuse them before they ask the board for its limits, so the count is still 0.
    for (const auto& c : refused) {
        t.Set(OutputTestTab::Circumference, c.circumference);
        t.Set(OutputTestTab::Data, c.data);
        t.Click(OutputTestTab::WriteRandom);
        EXPECT_TRUE(t.SyntaxError()) << c.circumference << " " << c.data;
        t.Click(OutputTestTab::Write);
        EXPECT_TRUE(t.SyntaxError());
    }
    EXPECT_EQ(Count(), 0u);

    // A fixed seed makes the 60 draws the same on each run, so a failure can be repeated.
    crt::srand(1);
    t.Set(OutputTestTab::Circumference, "1");
    t.Set(OutputTestTab::Data, "0xFFFF");
    for (int n : {OutputTestTab::OutputHeight, OutputTestTab::SyncDelay, OutputTestTab::AdvanceFactor,
                  OutputTestTab::Delay})
        t.Set(n, "0");
    t.Set(OutputTestTab::Tries, "60");
    t.Click(OutputTestTab::WriteRandom);
    EXPECT_TRUE(t.Successful());
    EXPECT_EQ(t.Text(OutputTestTab::Current), "60");
    EXPECT_EQ(t.Text(OutputTestTab::Okay), "60");
    const auto sent = Params(Sent(IOCTL_SET_OUTPUT_PARAMS));
    // One request re-initialises the output, and each of the 60 tries then sends its own
    // parameters.
    ASSERT_EQ(sent.size(), 61u);
    EXPECT_EQ(+sent[0].reinitialise, 1);
    bool heightBelowCircumference = false;
    for (size_t i = 1; i < sent.size(); ++i) {
        const _OutputParams& p = sent[i];
        EXPECT_EQ(+p.reinitialise, 0);
        EXPECT_GE(+p.P[0], 2500u);
        EXPECT_LT(+p.P[0], 80000u);
        // The height P[2] is bounded twice, by the circumference drawn in the same try and by 16
        // bits. The sync delay P[4] stays below the height and is a whole multiple of the board's
        // step: with a step of 7, values such as 0, 7 or 14.
        EXPECT_GE(+p.P[2], 2500u);
        EXPECT_LE(+p.P[2], +p.P[0]);
        EXPECT_LT(+p.P[2], 65536u);
        EXPECT_EQ(+p.P[3], +p.P[2]);
        EXPECT_LT(+p.P[4], +p.P[2]);
        EXPECT_EQ(+p.P[4] % 7, 0u);
        heightBelowCircumference = heightBelowCircumference || +p.P[2] < +p.P[0];
    }
    // Without this the loop would also pass if each height simply equalled its circumference.
    EXPECT_TRUE(heightBelowCircumference);
    // Each try wrote as many copies of the data word as the highest accepted circumference.
    EXPECT_EQ(writeLengths_, std::vector<uint32_t>(60, 160000));
}

TEST_F(ServiceTabs, RxaWritesTheFilesNumbersOrOneWordPer16PixelsTriesDelayApart)
{
    _HardwareInfo info;
    info.highestCircumference = 4;  // at most four numbers in a data file
    filter_->SetScript(IRP_MJ_DEVICE_CONTROL, IOCTL_GET_HARDWARE_INFO, Answer(Encoded(info)));
    std::vector<uint32_t> lengths;
    filter_->SetScript(IRP_MJ_WRITE, 0, [&lengths](kernel::Request& r) {
        lengths.push_back(r.WriteLength());
        r.Complete(kernel::STATUS_SUCCESS, r.WriteLength());
        return true;
    });
    testing_support::ScopedVirtualClock clock;
    TabOnWindow<OutputTestTab> t(device_, true);
    const std::pair<int, const char*> fields[] = {
        {OutputTestTab::Circumference, "5000"}, {OutputTestTab::OutputHeight, "33"},
        {OutputTestTab::SyncDelay, "4"},        {OutputTestTab::AdvanceFactor, "6"},
        {OutputTestTab::Data, "0x55"},          {OutputTestTab::Tries, "3"},
        {OutputTestTab::Delay, "250"},          {OutputTestTab::OutputBegin, "2"},
        {OutputTestTab::PulseDelay, "9"}};
    for (const auto& [n, text] : fields)
        t.Set(n, text);
    t.Check(OutputTestTab::Inverted);
    const uint64_t start = clock.Elapsed();
    t.Click(OutputTestTab::Write);
    EXPECT_TRUE(t.Successful());
    // The delay lies between tries and not after the last one: three tries at 250 ms make two
    // gaps, or 500 ms.
    EXPECT_EQ(clock.Elapsed() - start, 500'000'000u);
    EXPECT_EQ(lengths, (std::vector<uint32_t>{6, 6, 6}));  // 33 pixels: three words
    const auto sent = Params(Sent(IOCTL_SET_OUTPUT_PARAMS));
    ASSERT_EQ(sent.size(), 4u);
    const _OutputParams& p = sent[1];
    // The order in the record is not that of the form: circumference, output begin, height twice,
    // sync delay, pulse delay, advance factor.
    EXPECT_EQ((std::vector<uint32_t>(p.P, p.P + 7)), (std::vector<uint32_t>{5000, 2, 33, 33, 4, 9, 6}));
    EXPECT_EQ(+p.inverted, 1);

    // A chosen file's numbers instead of the data word; a bad file is refused with its box.
    const std::string good = std::filesystem::absolute("good.csv").string();
    // Comma, semicolon and line end all separate numbers, and hexadecimal is accepted. It holds
    // four numbers, exactly the limit set above, with 65535 as the largest word.
    std::ofstream(good) << "1, 2;0x10\n65535\n";
    // The hook answers in place of the file dialog. It refers to local variables, so it is taken
    // out again straight after the click.
    ui::SetFileDialogHook([&](const ui::FileDialogRequest& request, CString& path) {
        EXPECT_STREQ(request.filterName, "Comma-sepparated Files (.csv;.txt)");
        EXPECT_STREQ(request.filterPattern, "*.csv;*.txt");
        path = good.c_str();
        return true;
    });
    t.Click(OutputTestTab::LoadFile);
    ui::SetFileDialogHook({});
    EXPECT_EQ(t.Text(OutputTestTab::DataFile), good.c_str());
    lengths.clear();
    t.Set(OutputTestTab::Tries, "1");
    t.Click(OutputTestTab::Write);
    // The four numbers of the file make 8 bytes. The 33-pixel height, which gave 6 bytes before,
    // no longer decides the length once a file is chosen.
    EXPECT_EQ(lengths, (std::vector<uint32_t>{8}));
    const std::string bad = std::filesystem::absolute("bad.csv").string();
    // 65536 does not fit a word, so the whole file is refused, the good first number included. The
    // message box needs a scripted answer before the click, and nothing may be written.
    std::ofstream(bad) << "1, 65536\n";
    t.Set(OutputTestTab::DataFile, bad.c_str());
    lengths.clear();
    testing_support::ScriptedMessageBoxes boxes;
    boxes.Answer(IDOK);
    t.Click(OutputTestTab::Write);
    EXPECT_FALSE(t.Successful());
    EXPECT_TRUE(lengths.empty());
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].style & MB_ICONMASK, MB_ICONERROR);
}

TEST_F(ServiceTabs, GeneralOutputStatusSimmerDrumAndYkf)
{
    TabOnWindow<GeneralTab> general(device_);
    general.Click(GeneralTab::Get);
    EXPECT_EQ(general.Text(GeneralTab::UnitId), "0x00000000");  // the base device fills only the mask
    EXPECT_EQ(CString(general.Control(GeneralTab::DeviceType)->GetLBText(0)), "DeviceTypeID_Undefined");
    general.Control(GeneralTab::DeviceType)->SetCurSel(DeviceTypeID_Belvan);
    general.Set(GeneralTab::Serial, "4711");
    general.Click(GeneralTab::Reset);
    _HardwareInfo written;
    codec::Decode(Sent(IOCTL_SET_HARDWARE_INFO).at(0).input.data(), written);
    EXPECT_EQ(+written.deviceType, DeviceTypeID_Belvan);
    EXPECT_EQ(+written.serialNumber, 4711u);
    // The record sent holds the two values entered on the form and defaults for the rest. The unit
    // ID goes out as 0xFFFFFFFF although the tab showed 0x00000000 after "Get".
    EXPECT_EQ(+written.unitId, 0xFFFFFFFFu);
    EXPECT_EQ(+written.highestCircumference, 120000u);

    _OutputStatus status;
    status.writeAllowed = 1;
    // The value 2 ticks the box of bank 1 and leaves that of bank 0 clear.
    status.currentBank = 2;
    status.bank0Counter = 17;
    filter_->SetScript(IRP_MJ_DEVICE_CONTROL, IOCTL_GET_OUTPUT_STATUS, Answer(Encoded(status)));
    TabOnWindow<OutputStatusTab> output(device_);
    output.Click(OutputStatusTab::Get);
    EXPECT_TRUE(output.Checked(OutputStatusTab::WriteAllowed));
    EXPECT_FALSE(output.Checked(OutputStatusTab::Bank0));
    EXPECT_TRUE(output.Checked(OutputStatusTab::Bank1));
    EXPECT_EQ(output.Text(OutputStatusTab::Bank0Counter), "17");

    TabOnWindow<SimmerTab> simmer(device_);
    const char* values[] = {"5000", "601", "10", "20000", "300"};
    // The five value fields have consecutive control numbers from MainFrequency on, so the second,
    // 601, is the main duty. It is one above the limit, and the corrected 600 is the highest value
    // accepted.
    for (int i = 0; i < 5; ++i)
        simmer.Set(SimmerTab::MainFrequency + i, values[i]);
    simmer.Click(SimmerTab::Set);
    EXPECT_TRUE(simmer.SyntaxError());  // the main duty is limited to 600
    simmer.Set(SimmerTab::MainDuty, "600");
    simmer.Control(SimmerTab::SimmerMode)->SetCurSel(3);
    simmer.Click(SimmerTab::Set);
    _SimmerParams sp;
    codec::Decode(Sent(IOCTL_SET_SIMMER_PARAMS).at(0).input.data(), sp);
    EXPECT_EQ(+sp.mainDuty, 600u);
    EXPECT_EQ(+sp.simmerMode, 3u);

    TabOnWindow<DrumTab> drum(device_);
    drum.Set(DrumTab::OutputValue, "250");
    drum.Click(DrumTab::SetSpeed);
    const auto speed = Sent(IOCTL_SET_AXIS_Y_PARAMS).at(0).input;
    // Bytes 4 to 15 hold direction 1, fast 1 and the speed. The tab sends 250 just as typed,
    // without the tenfold step of the driver's percent member.
    EXPECT_EQ(std::vector<uint8_t>(speed.begin() + 4, speed.begin() + 16),
              (std::vector<uint8_t>{1, 0, 0, 0, 1, 0, 0, 0, 250, 0, 0, 0}));
    drum.Set(DrumTab::IpgPulses, "0");
    drum.Click(DrumTab::SetPulses);
    EXPECT_TRUE(drum.SyntaxError());
    EXPECT_TRUE(Sent(IOCTL_SET_IPG_ENCODER_PULSES).empty());
    _IPGAndEncoderPulses pulses;
    pulses.encoderB = 99;
    pulses.ipgReady = 1;
    // The ID is shown by its place in the list, position 4. SetPulses later sends the ID and not
    // the position, so the choice made by this read must come back unchanged.
    pulses.prescaler = IPGPrescalerID_3;
    filter_->SetScript(IRP_MJ_DEVICE_CONTROL, IOCTL_GET_IPG_ENCODER_PULSES, Answer(Encoded(pulses)));
    // "Get" on this tab makes two requests, the pulses and the sync impulse, and so needs both
    // answers.
    filter_->SetScript(IRP_MJ_DEVICE_CONTROL, IOCTL_GET_SYNC_IMPULSE, Answer({1}));
    drum.Click(DrumTab::GetPulses);
    EXPECT_EQ(drum.Text(DrumTab::EncoderB), "99");
    EXPECT_TRUE(drum.Checked(DrumTab::IpgReady));
    EXPECT_EQ(drum.Control(DrumTab::Prescaler)->GetCurSel(), 4);
    EXPECT_EQ(drum.Text(DrumTab::SyncPulse), "1");
    drum.Set(DrumTab::IpgPulses, "2500");
    drum.Set(DrumTab::SyncDelay, "3");
    drum.Click(DrumTab::SetPulses);
    _IPGAndEncoderPulses sentPulses;
    codec::Decode(Sent(IOCTL_SET_IPG_ENCODER_PULSES).at(0).input.data(), sentPulses);
    EXPECT_EQ(+sentPulses.ipgPulses, 2500u);
    EXPECT_EQ(+sentPulses.prescaler, static_cast<uint32_t>(IPGPrescalerID_3));

    TabOnWindow<YkfTab> ykf(device_);
    // The file's extension and the button together select the request. A .pof file can only be
    // flashed, in either case of letters; a .dat file is stored by Flash and restored by Upload;
    // another extension is refused.
    const struct {
        const char* path;
        int button;
        uint32_t code;  // 0: refused
    } files[] = {{"C:\\fw\\ykf.POF", YkfTab::Flash, IOCTL_FLASH_HARDWARE},
                 {"C:\\fw\\store.dat", YkfTab::Flash, IOCTL_STORE_NONVOLATILE},
                 {"C:\\fw\\store.dat", YkfTab::Upload, IOCTL_RESTORE_NONVOLATILE},
                 {"C:\\fw\\ykf.pof", YkfTab::Upload, 0},
                 {"C:\\fw\\ykf.srec", YkfTab::Flash, 0}};
    for (const auto& f : files) {
        const size_t before = Count();
        ykf.Set(YkfTab::File, f.path);
        ykf.Click(f.button);
        if (f.code == 0) {
            EXPECT_TRUE(ykf.SyntaxError()) << f.path;
            EXPECT_EQ(Count(), before);
            continue;
        }
        const auto sent = Sent(f.code);
        // One request per row is enough to check, because no code appears twice in the table.
        ASSERT_EQ(sent.size(), 1u) << f.path;
        // The wide path with its terminator.
        EXPECT_EQ(sent[0].input.size(), 2 * (std::strlen(f.path) + 1));
        EXPECT_EQ(sent[0].input[0], 'C');
        EXPECT_TRUE(ykf.Successful());
    }
}

}  // namespace
}  // namespace velddrv_test
