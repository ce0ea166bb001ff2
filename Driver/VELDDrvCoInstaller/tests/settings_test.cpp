// The settings page on a fake window tree: reading the hardware key, the controls each bit
// shows, saving back with the bits the page does not show kept, and the write and restart at
// release after Apply.
#include <gtest/gtest.h>

#include <optional>

#include "Driver/VELDDrvCoInstaller/tests/ApiFixture.h"
#include "Driver/VELDDrvCoInstaller/tests/PageFixture.h"
#include "platform/ui/FileDialog.h"
#include "Station/hwconf32/tests/PageContext.h"
#include "platform/kernel/setupapi/SetupApi.h"
#include "testing/ScriptedMessageBoxes.h"

namespace velddrv_test {
namespace {

using namespace velddrv;
using testing_support::FakeWindow;

// The shared fake context, final so that a fixture may end it in place.
struct PageContext final : hwconf32_test::FakePageContext {
    using FakePageContext::FakePageContext;
};

// Shared ground for the page tests: one fake window with the settings controls, and a context that
// ties it to the page under test. UpdateData(FALSE) carries the settings into the controls and
// UpdateData(TRUE) carries the controls back, so a test sets the key values first, calls Page(),
// then changes the controls.
class CoInstSettings : public ApiTest {
protected:
    void SetUp() override
    {
        // Two boards, although the page is opened over board 0's key only, so that the release
        // test can see that board 1 is restarted as well.
        Start(2);
        AddSettingsControls(window_);
    }
    // A page over board 0's key, loaded into the window.
    std::unique_ptr<SettingsPage> Page()
    {
        // The key values are taken up as they stand at this moment; a test that wants others must
        // set them before calling Page().
        auto page = std::make_unique<SettingsPage>(OpenHardwareKey(0));
        // emplace replaces the context of an earlier page, so a test may call Page() repeatedly on
        // the same window, and UpdateData then works on the newest page.
        context_.emplace(*page, window_);
        EXPECT_TRUE(context_->UpdateData(FALSE));
        return page;
    }
    int Check(int id) { return window_.Child(id)->GetCheck(); }

    FakeWindow window_;
    // Empty until Page() runs, because the context needs a page to refer to. Tests that
    // dereference it must have called Page() first.
    std::optional<PageContext> context_;
};

TEST_F(CoInstSettings, DeviceMaskShowsItsControlsAndKeepsTheBitsItDoesNotShow)
{
    // 0x39E is 0x200 | 0x100 | 0x80 | 0x10 | 0x08 | 0x04 | 0x02: all five unit boxes, the RXA
    // output (0x10) and 0x200, which has no control here.
    Bed().SetKeyValue(0, "DeviceMask", 0x39E);
    auto page = Page();
    EXPECT_EQ(Check(IDC_BOARD_PZJ), 0);
    EXPECT_EQ(Check(IDC_BOARD_LOGIO), 1);  // bit 0 clear: the bus interface
    for (int id : {IDC_UNIT_IPG, IDC_UNIT_QDX, IDC_UNIT_GVL, IDC_UNIT_YKF, IDC_UNIT_COM})
        EXPECT_EQ(Check(id), 1) << id;
    EXPECT_EQ(Check(IDC_OUTPUT_RXA), 1);
    EXPECT_EQ(Check(IDC_OUTPUT_TQD), 0);
    EXPECT_EQ(Check(IDC_OUTPUT_NONE), 0);

    // TQD in place of RXA, QDX off, PZJ on: bit 0x200 stays.
    window_.Child(IDC_OUTPUT_RXA)->SetCheck(0);
    // The test clears the old button itself before setting the new one, so that exactly one output
    // is checked when the controls are read back.
    window_.Child(IDC_OUTPUT_TQD)->SetCheck(1);
    window_.Child(IDC_UNIT_QDX)->SetCheck(0);
    window_.Child(IDC_BOARD_LOGIO)->SetCheck(0);
    window_.Child(IDC_BOARD_PZJ)->SetCheck(1);
    ASSERT_TRUE(context_->UpdateData(TRUE));
    // From 0x39E, RXA to TQD swaps 0x10 for 0x20, QDX off drops 0x04 and PZJ on adds 0x01, which
    // gives 0x3AB.
    EXPECT_EQ(page->Settings().deviceMask, 0x200u | 0x100 | 0x80 | 0x20 | 0x08 | 0x02 | 0x01);
    window_.Child(IDC_OUTPUT_TQD)->SetCheck(0);
    window_.Child(IDC_OUTPUT_NONE)->SetCheck(1);
    ASSERT_TRUE(context_->UpdateData(TRUE));
    // 0x270 covers 0x200 and the bits 0x10, 0x20 and 0x40. With the "none" output chosen, those
    // three must be clear while 0x200 is still kept.
    EXPECT_EQ(page->Settings().deviceMask & 0x270u, 0x200u);
}

TEST_F(CoInstSettings, EachSensorAndSwitchBitHasItsInvertAndDisableBox)
{
    // Axis X sensor left, switch left, sensor right, switch right, then axis Z.
    const DWORD bits[8] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80};
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        // 0x100 lies above the eight box bits, so it stands for a bit the page does not show and
        // must survive the save.
        Bed().SetKeyValue(0, "InvertSensorsAndSwitchesMask", bits[i] | 0x100);
        // The disable mask runs in the opposite direction, so a mix-up of the two masks would
        // show. i and 7 - i are never equal, so both masks always name different boxes.
        Bed().SetKeyValue(0, "DisableSensorsAndSwitchesMask", bits[7 - i]);
        auto page = Page();
        for (int j = 0; j < 8; ++j) {
            // The window still holds the checks of the previous round, so the expected zeros also
            // prove that loading clears boxes and does not only set them.
            EXPECT_EQ(Check(IDC_INVERT_FIRST + j), j == i ? 1 : 0);
            EXPECT_EQ(Check(IDC_DISABLE_FIRST + j), j == 7 - i ? 1 : 0);
        }
        // And back: the box alone sets its bit.
        window_.Child(IDC_INVERT_FIRST + i)->SetCheck(0);
        window_.Child(IDC_DISABLE_FIRST + i)->SetCheck(1);
        ASSERT_TRUE(context_->UpdateData(TRUE));
        EXPECT_EQ(page->Settings().invertSensorsAndSwitchesMask, 0x100u);
        // The newly checked box joins the bit loaded from the key. For i = 0 that is 0x01 | 0x80 =
        // 0x81.
        EXPECT_EQ(page->Settings().disableSensorsAndSwitchesMask, bits[i] | bits[7 - i]);
    }
    // The examples: 0x21 is X "Sensor left" and Z "Switch left"; 0x84 X "Sensor right" and Z
    // "Switch right".
    Bed().SetKeyValue(0, "InvertSensorsAndSwitchesMask", 0x21);
    Bed().SetKeyValue(0, "DisableSensorsAndSwitchesMask", 0x84);
    auto page = Page();
    EXPECT_EQ(Check(IDC_INVERT_FIRST + 0), 1);
    EXPECT_EQ(Check(IDC_INVERT_FIRST + 5), 1);
    EXPECT_EQ(Check(IDC_DISABLE_FIRST + 2), 1);
    EXPECT_EQ(Check(IDC_DISABLE_FIRST + 7), 1);
}

TEST_F(CoInstSettings, TheComNumberCountsOnlyWithAChannelControl)
{
    Bed().SetKeyValue(0, "ChannelControlType", 0x2);
    Bed().SetKeyValue(0, "ChannelControlUsedCOM", 3);
    auto page = Page();
    EXPECT_EQ(Check(IDC_CHANNEL_SERIAL), 1);
    EXPECT_EQ(CString(window_.Child(IDC_CHANNEL_COM)->Text()), "3");
    // 300 is beyond the accepted range, while 255 is accepted further down. The refusal makes
    // UpdateData return false, and the scripted box supplies the answer to its message.
    window_.Child(IDC_CHANNEL_COM)->SetText("300");
    {
        testing_support::ScriptedMessageBoxes boxes;
        boxes.Answer(IDOK);
        EXPECT_FALSE(context_->UpdateData(TRUE));
    }
    // "Off" neither reads nor checks the number.
    window_.Child(IDC_CHANNEL_SERIAL)->SetCheck(0);
    window_.Child(IDC_CHANNEL_OFF)->SetCheck(1);
    ASSERT_TRUE(context_->UpdateData(TRUE));
    EXPECT_EQ(page->Settings().channelControlType, 0u);
    // The edit control still reads "300" here, yet the number stays 3 from the key: neither the
    // refused save nor the one with "Off" has changed it.
    EXPECT_EQ(page->Settings().channelControlUsedCOM, 3u);
    window_.Child(IDC_CHANNEL_OFF)->SetCheck(0);
    window_.Child(IDC_CHANNEL_YKF)->SetCheck(1);
    window_.Child(IDC_CHANNEL_COM)->SetText("255");
    ASSERT_TRUE(context_->UpdateData(TRUE));
    EXPECT_EQ(page->Settings().channelControlType, 0x8u);
    EXPECT_EQ(page->Settings().channelControlUsedCOM, 255u);
}

TEST_F(CoInstSettings, MissingValuesReadAsZeroAndTheLoadButtonFillsThePath)
{
    // No value was set in the key beforehand, so the defaults come from the page and not from the
    // registry.
    auto page = Page();
    EXPECT_EQ(page->Settings().deviceMask, 0u);
    EXPECT_EQ(page->Settings().channelControlUsedCOM, 0u);
    EXPECT_EQ(page->Settings().niosSrecFile, "");
    ui::FileDialogRequest seen{};
    // The hook stands in for the user's choice: it records the request and returns a path with
    // true. The previous hook is put back right after the command, so that later dialogs are not
    // answered here.
    auto previous = ui::SetFileDialogHook([&seen](const ui::FileDialogRequest& request, CString& path) {
        seen = request;
        path = "C:\\nios\\board.srec";
        return true;
    });
    EXPECT_TRUE(page->OnCommand(*context_, IDC_SREC_LOAD, BN_CLICKED));
    ui::SetFileDialogHook(previous);
    EXPECT_STREQ(seen.filterName, "S-Record-File (*.srec)");
    EXPECT_STREQ(seen.filterPattern, "*.srec");
    EXPECT_STREQ(seen.defaultExtension, "srec");
    EXPECT_EQ(CString(window_.Child(IDC_SREC_FILE)->Text()), "C:\\nios\\board.srec");
    EXPECT_TRUE(context_->Modified());

    // A path of 1024 characters is too long for the page, and the save is refused with a message
    // box.
    window_.Child(IDC_SREC_FILE)->SetText(CString(std::string(1024, 'p').c_str()));
    testing_support::ScriptedMessageBoxes boxes;
    boxes.Answer(IDOK);
    EXPECT_FALSE(context_->UpdateData(TRUE));
}

TEST_F(CoInstSettings, AfterApplyTheReleaseWritesEveryValueAndRestartsEveryBoard)
{
    auto page = Page();
    window_.Child(IDC_ENABLE_FASTWRITE)->SetCheck(1);
    window_.Child(IDC_IS_PLOTTER)->SetCheck(1);
    window_.Child(IDC_SREC_FILE)->SetText("C:\\nios.srec");
    ASSERT_TRUE(page->OnApply(*context_));
    // OnApply only marks the page as changed; the registry values and the restarts are checked
    // after OnRelease.
    EXPECT_TRUE(page->Changed());
    page->OnRelease(&*context_);

    for (const char* name : {"DeviceMask", "InvertSensorsAndSwitchesMask", "DisableSensorsAndSwitchesMask",
                             "ChannelControlType", "ChannelControlUsedCOM"}) {
        SCOPED_TRACE(name);
        const auto value = ReadValue(0, name);
        EXPECT_EQ(value.type, static_cast<DWORD>(REG_DWORD));
        EXPECT_EQ(value.data.size(), 4u);
    }
    // No unit was checked, so the mask is written as four zero bytes: a zero value is stored, not
    // left out.
    EXPECT_EQ(ReadValue(0, "DeviceMask").data, (std::vector<BYTE>{0, 0, 0, 0}));
    for (const char* name : {"EnableTrimMode", "EnableInterrupt", "EnableFastWrite", "EnableDMA", "EnableMemoryTest",
                             "IsPlotter", "InvertFastSlow"}) {
        SCOPED_TRACE(name);
        const auto value = ReadValue(0, name);
        EXPECT_EQ(value.type, static_cast<DWORD>(REG_BINARY));
        EXPECT_EQ(value.data.size(), 1u);
    }
    EXPECT_EQ(ReadValue(0, "EnableFastWrite").data, (std::vector<BYTE>{1}));
    EXPECT_EQ(ReadValue(0, "IsPlotter").data, (std::vector<BYTE>{1}));
    EXPECT_EQ(ReadValue(0, "EnableDMA").data, (std::vector<BYTE>{0}));
    const auto path = ReadValue(0, "NIOSSrecFile");
    EXPECT_EQ(path.type, static_cast<DWORD>(REG_SZ));
    // Length 13 takes in the terminating null after the 12 characters of the path, which is stored
    // as part of the REG_SZ data.
    EXPECT_EQ(std::string(path.data.begin(), path.data.end()), std::string("C:\\nios.srec", 13));
    // Both boards of the class were restarted: each stack is the next board of the driver.
    EXPECT_EQ(Bed().StackNames(0).back(), "VELDDrvDevice3");
    EXPECT_EQ(Bed().StackNames(1).back(), "VELDDrvDevice4");
}

TEST_F(CoInstSettings, WithoutApplyTheReleaseWritesNothing)
{
    auto page = Page();
    // A changed control alone must not lead to a write; without OnApply the release leaves key and
    // board alone.
    window_.Child(IDC_UNIT_YKF)->SetCheck(1);
    page->OnRelease(&*context_);
    // Type 0 means the value is not there. A write would have left EnableDMA as REG_BINARY, even
    // for an unchecked box.
    EXPECT_EQ(ReadValue(0, "EnableDMA").type, 0u);
    EXPECT_EQ(Bed().StackNames(0).back(), "VELDDrvDevice1");
}

// Fails every restart that reaches the kernel, in front of the test bed's transport.
class FailingRestarts : public setupapi::Transport {
public:
    // SetTransport hands back the transport it replaces. It is kept for forwarding and put back by
    // the destructor, so instances must end in reverse order of creation.
    FailingRestarts() : inner_(setupapi::SetTransport(this)) {}
    ~FailingRestarts() override { setupapi::SetTransport(inner_); }
    bool Call(const setupapi::FrameRequest& request, setupapi::FrameAnswer& answer) override
    {
        if (request.kind == setupapi::FrameKind::Restart) {
            // The call itself returns true and the failure travels in the answer's status. Other
            // requests go on to the inner transport, so registry and device access work as usual.
            answer.status = kernel::STATUS_UNSUCCESSFUL;
            return true;
        }
        return inner_->Call(request, answer);
    }

private:
    setupapi::Transport* inner_;
};

TEST_F(CoInstSettings, AFailingRestartShowsItsBox)
{
    auto page = Page();
    ASSERT_TRUE(page->OnApply(*context_));
    // Put in place only after the page was opened and applied, so just the release runs against
    // it.
    FailingRestarts failing;
    testing_support::ScriptedMessageBoxes boxes;
    boxes.Answer(IDOK);
    page->OnRelease(&*context_);
    // One box in all, although two boards are present and every restart fails.
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Error: Cannot restart certain device");
    EXPECT_EQ(boxes.Boxes()[0].style & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
    // The values were written all the same.
    EXPECT_EQ(ReadValue(0, "EnableDMA").type, static_cast<DWORD>(REG_BINARY));
}

}  // namespace
}  // namespace velddrv_test
