// The co-installer entry points: which devices get pages, the pages added, the boxes of its
// failures, and the sheet that shows the pages.
#include <gtest/gtest.h>

#include "Driver/VELDDrvCoInstaller/CoInstaller.h"
#include "Driver/VELDDrvCoInstaller/PropertySheet.h"
#include "Driver/VELDDrvCoInstaller/ServiceCode.h"
#include "Driver/VELDDrvCoInstaller/tests/ApiFixture.h"
#include "Driver/VELDDrvCoInstaller/tests/PageFixture.h"
#include "Station/hwconf32/tests/PageContext.h"
#include "platform/ui/TemplateModules.h"
#include "testing/ScriptedMessageBoxes.h"

namespace velddrv_test {
namespace {

using namespace velddrv;
using testing_support::ScriptedMessageBoxes;

// A board's device record in a list of the class, as the Device Manager holds it.
class DeviceRecord {
public:
    // Finds the board by walking the interfaces of the class until the enumeration fails, and
    // keeps the record whose DevInst equals the board's index. Without a match, device_ stays
    // blank.
    explicit DeviceRecord(size_t board)
    {
        info_ = SetupDiGetClassDevs(&GUID_VELDDRV_INTERFACE, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
        for (DWORD i = 0;; ++i) {
            // The size field has to be filled in before the call, as SetupAPI uses it to check
            // which structure it was given.
            SP_DEVICE_INTERFACE_DATA data{sizeof(SP_DEVICE_INTERFACE_DATA), {}, 0, 0};
            if (!SetupDiEnumDeviceInterfaces(info_, nullptr, &GUID_VELDDRV_INTERFACE, i, &data))
                break;
            DWORD required = 0;
            SP_DEVINFO_DATA device{sizeof(SP_DEVINFO_DATA), {}, 0, 0};
            // With no detail buffer the call reports failure for lack of room but still fills in
            // the device record, which is the part needed here; its result is therefore not
            // checked.
            SetupDiGetDeviceInterfaceDetail(info_, &data, nullptr, 0, &required, &device);
            if (device.DevInst == board)
                device_ = device;
        }
    }
    // The device list belongs to this object, so Info() and Device() must not be used after it is
    // gone.
    ~DeviceRecord() { SetupDiDestroyDeviceInfoList(info_); }
    HDEVINFO Info() const { return info_; }
    SP_DEVINFO_DATA* Device() { return &device_; }

    // Sets the add-page parameters with `pages` dynamic pages present.
    bool SetPages(DWORD pages)
    {
        // Zeroed first, so the page slots that count as already present hold null handles. The
        // tests must not destroy those, just the ones added behind them.
        SP_ADDPROPERTYPAGE_DATA data{};
        data.ClassInstallHeader = {sizeof(SP_CLASSINSTALL_HEADER), DIF_ADDPROPERTYPAGE_ADVANCED};
        data.NumDynamicPages = pages;
        return SetupDiSetClassInstallParams(info_, &device_, &data.ClassInstallHeader, sizeof data);
    }
    // Returns a copy of the stored parameters. The page handles in it still refer to the live
    // pages, so a test that added pages has to destroy them or let a sheet do so.
    SP_ADDPROPERTYPAGE_DATA Pages()
    {
        SP_ADDPROPERTYPAGE_DATA data{};
        data.ClassInstallHeader = {sizeof(SP_CLASSINSTALL_HEADER), DIF_ADDPROPERTYPAGE_ADVANCED};
        EXPECT_TRUE(SetupDiGetClassInstallParams(info_, &device_, &data.ClassInstallHeader, sizeof data, nullptr));
        return data;
    }
    // Calls the entry point with the request for advanced pages and no co-installer context. Its
    // result is NO_ERROR even when pages could not be made, so tests look at Pages() as well.
    DWORD AddPages() { return CallbackDeviceCoInstaller(DIF_ADDPROPERTYPAGE_ADVANCED, info_, &device_, nullptr); }

private:
    HDEVINFO info_ = INVALID_HANDLE_VALUE;
    SP_DEVINFO_DATA device_{sizeof(SP_DEVINFO_DATA), {}, 0, 0};
};

class CoInstPages : public ApiTest {
protected:
    void SetUp() override { Start(1); }
};

// Runs first: the mark that the windows are installed lasts for the process.
TEST_F(CoInstPages, WithoutTheWindowsInstalledNoPageIsAdded)
{
    // The mark is not set yet, so the request succeeds and the page count stays at 0. GoogleTest
    // runs the tests of a suite in the order they are defined unless shuffled, which keeps this
    // one ahead of those that set the mark.
    DeviceRecord record(0);
    ASSERT_TRUE(record.SetPages(0));
    EXPECT_EQ(record.AddPages(), static_cast<DWORD>(NO_ERROR));
    EXPECT_EQ(record.Pages().NumDynamicPages, 0u);
    ui::MarkTemplatesInstalled(kCoInstallerModule);
}

TEST_F(CoInstPages, TheSettingsAndTestPagesFollowThePagesPresent)
{
    // Repeated in each later test so that it also works when it is run alone.
    ui::MarkTemplatesInstalled(kCoInstallerModule);
    DeviceRecord record(0);
    // With three pages present, the new ones take slots 3 and 4 and the count becomes 5.
    ASSERT_TRUE(record.SetPages(3));
    EXPECT_EQ(record.AddPages(), static_cast<DWORD>(NO_ERROR));
    const auto data = record.Pages();
    ASSERT_EQ(data.NumDynamicPages, 5u);
    ui::PropertyPageLogic* settings = PageLogic(data.DynamicPages[3]);
    ui::PropertyPageLogic* test = PageLogic(data.DynamicPages[4]);
    ASSERT_NE(settings, nullptr);
    ASSERT_NE(test, nullptr);
    EXPECT_EQ(settings->TemplateId(), 112);
    EXPECT_EQ(settings->Caption(), "Settings");
    EXPECT_EQ(test->TemplateId(), 114);
    EXPECT_EQ(test->Caption(), "Test");
    // The Test page holds the device's own interface open.
    EXPECT_NE(static_cast<TestPage*>(test)->Device(), INVALID_HANDLE_VALUE);
    EXPECT_TRUE(DestroyPropertySheetPage(data.DynamicPages[3]));
    EXPECT_TRUE(DestroyPropertySheetPage(data.DynamicPages[4]));
    // A handle is good for one destroy: the second attempt returns FALSE and the handle no longer
    // leads to a page.
    EXPECT_FALSE(DestroyPropertySheetPage(data.DynamicPages[4]));
    EXPECT_EQ(PageLogic(data.DynamicPages[4]), nullptr);
}

TEST_F(CoInstPages, OtherDevicesRequestsAndFullSheetsGetNoPage)
{
    ui::MarkTemplatesInstalled(kCoInstallerModule);
    DeviceRecord record(0);
    // 20 is the capacity of the DynamicPages array, so there is no slot left and the count must
    // stay as it was.
    ASSERT_TRUE(record.SetPages(20));
    EXPECT_EQ(record.AddPages(), static_cast<DWORD>(NO_ERROR));
    EXPECT_EQ(record.Pages().NumDynamicPages, 20u);

    ASSERT_TRUE(record.SetPages(0));
    // Works on a copy, so the record still names the real board. Flipping one bit of the class
    // GUID is enough to make it a device of another class.
    SP_DEVINFO_DATA other = *record.Device();
    other.ClassGuid.Data1 ^= 1;
    EXPECT_EQ(CallbackDeviceCoInstaller(DIF_ADDPROPERTYPAGE_ADVANCED, record.Info(), &other, nullptr),
              static_cast<DWORD>(NO_ERROR));
    EXPECT_EQ(CallbackDeviceCoInstaller(DIF_PROPERTYCHANGE, record.Info(), record.Device(), nullptr),
              static_cast<DWORD>(NO_ERROR));
    EXPECT_EQ(record.Pages().NumDynamicPages, 0u);
    // The class entry point leaves even the page request to the default handling, unlike the
    // device entry point, which answers NO_ERROR.
    EXPECT_EQ(CallbackClassCoInstaller(DIF_ADDPROPERTYPAGE_ADVANCED, record.Info(), record.Device(), nullptr),
              static_cast<DWORD>(ERROR_DI_DO_DEFAULT));
}

TEST_F(CoInstPages, AKeyThatCannotBeOpenedMakesNoSettingsPage)
{
    ui::MarkTemplatesInstalled(kCoInstallerModule);
    DeviceRecord record(0);
    ASSERT_TRUE(record.SetPages(0));
    // Removing the board's hardware key makes the Settings page fail while the device itself can
    // still be opened.
    ASSERT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, testing_support::HardwareKeyPath(0).c_str()), ERROR_SUCCESS);
    ScriptedMessageBoxes boxes;
    boxes.Answer(IDOK);
    EXPECT_EQ(record.AddPages(), static_cast<DWORD>(NO_ERROR));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Error: Cannot open Registrykey for certain device");
    EXPECT_EQ(boxes.Boxes()[0].style & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
    // A missing Settings page does not stop the Test page, which moves up into slot 0.
    const auto data = record.Pages();
    ASSERT_EQ(data.NumDynamicPages, 1u);
    EXPECT_EQ(PageLogic(data.DynamicPages[0])->TemplateId(), 114);
    DestroyPropertySheetPage(data.DynamicPages[0]);
}

TEST_F(CoInstPages, AFailureHalfWayDestroysThePagesMadeAndSaysSo)
{
    ui::MarkTemplatesInstalled(kCoInstallerModule);
    DeviceRecord record(0);
    ASSERT_TRUE(record.SetPages(2));
    // The interface goes away before the Test page looks for it.
    const auto paths = Bed().Kernel().DeviceInterfaces(GUID_VELDDRV_INTERFACE);
    // The record has to be built before this, because its constructor finds the board through the
    // same interface.
    ASSERT_EQ(Bed().Kernel().SetDeviceInterfaceState(paths[0], false), kernel::STATUS_SUCCESS);
    ScriptedMessageBoxes boxes;
    // Two answers are queued for the two boxes that follow: one for the failed search and one for
    // the page request as a whole.
    boxes.Answer(IDOK);
    boxes.Answer(IDOK);
    EXPECT_EQ(record.AddPages(), static_cast<DWORD>(NO_ERROR));
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Error: SetupDiEnumDeviceInterfaces() returned with error");
    EXPECT_EQ(boxes.Boxes()[1].text, "Error: SetupDiSetClassInstallParams() returned with error");
    // The stored parameters keep the count of 2 from before, so no handle of a half-finished
    // attempt is left in them.
    EXPECT_EQ(record.Pages().NumDynamicPages, 2u);
}

TEST_F(CoInstPages, TheSheetShowsThePagesAndEndsThemAfterwards)
{
    ui::MarkTemplatesInstalled(kCoInstallerModule);
    DeviceRecord record(0);
    ASSERT_TRUE(record.SetPages(0));
    record.AddPages();
    auto data = record.Pages();
    ASSERT_EQ(data.NumDynamicPages, 2u);
    // A presenter that applies the sheet and closes it, as OK does.
    std::vector<std::string> shown;
    // The presenter below uses this window and the list of captions by reference, so both must
    // outlive the call that shows the sheet.
    testing_support::FakeWindow settingsWindow;
    AddSettingsControls(settingsWindow);
    auto previous = ui::SetPropertySheetPresenter([&](const char* module, ui::PropertySheetLogic& sheet, HWND) {
        EXPECT_STREQ(module, kCoInstallerModule);
        shown.push_back(static_cast<const char*>(sheet.Caption()));
        auto& settings = *sheet.GetPage(0);
        shown.push_back(static_cast<const char*>(settings.Caption()));
        shown.push_back(static_cast<const char*>(sheet.GetPage(1)->Caption()));
        hwconf32_test::FakePageContext context(settings, settingsWindow);
        settings.OnInitDialog(context);
        // Ticking the box and applying must do two things, checked after the sheet has closed:
        // store EnableDMA as 1 and restart the board, which then appears as VELDDrvDevice2.
        settingsWindow.Child(IDC_ENABLE_DMA)->SetCheck(1);
        EXPECT_TRUE(settings.OnApply(context));
        settings.OnRelease(&context);
        // The Test page was never given a window here, so it is released without a context.
        sheet.GetPage(1)->OnRelease(nullptr);
        return static_cast<INT_PTR>(IDOK);
    });
    EXPECT_EQ(ShowPropertySheet(nullptr, "Board properties", data.DynamicPages, data.NumDynamicPages), IDOK);
    // Put back before the locals go out of scope, since the presenter holds references to them.
    ui::SetPropertySheetPresenter(previous);
    EXPECT_EQ(shown, (std::vector<std::string>{"Board properties", "Settings", "Test"}));
    EXPECT_EQ(ReadValue(0, "EnableDMA").data, (std::vector<BYTE>{1}));
    EXPECT_EQ(Bed().StackNames(0).back(), "VELDDrvDevice2");
    // Showing the sheet used up its pages: the handle leads nowhere now, and a second sheet made
    // from it fails with -1.
    EXPECT_EQ(PageLogic(data.DynamicPages[0]), nullptr);
    EXPECT_EQ(ShowPropertySheet(nullptr, "", data.DynamicPages, 1), -1);
}

TEST_F(CoInstPages, TheTestPageOpensTheServiceTabsOnlyForTheServiceCode)
{
    ui::MarkTemplatesInstalled(kCoInstallerModule);
    DeviceRecord record(0);
    ASSERT_TRUE(record.SetPages(0));
    record.AddPages();
    auto data = record.Pages();
    // With no pages present before, Settings is in slot 0 and Test in slot 1.
    auto* page = static_cast<TestPage*>(PageLogic(data.DynamicPages[1]));
    ASSERT_NE(page, nullptr);
    testing_support::FakeWindow window;
    AddLoginControls(window);
    hwconf32_test::FakePageContext context(*page, window);
    page->OnInitDialog(context);
    EXPECT_EQ(CString(window.Child(IDC_TEST_TABS)->Text()), "Login");
    // Enters a code and presses the login button. The field must be empty afterwards whether the
    // code was right or wrong.
    const auto login = [&](const char* code) {
        window.Child(IDC_LOGIN_CODE)->SetText(code);
        page->OnCommand(context, IDC_LOGIN_LOGIN, BN_CLICKED);
        EXPECT_EQ(CString(window.Child(IDC_LOGIN_CODE)->Text()), "");
    };
    // Without a code file no code opens them.
    login("abcdef12");
    EXPECT_EQ(page->Tabs(), (std::vector<std::string>{"Login"}));
    std::string error;
    // From here on a code is stored. The upper-case spelling and the empty entry must still be
    // refused, so the comparison respects case and a blank field opens nothing.
    ASSERT_TRUE(SetServiceCode("abcdef12", error)) << error;
    login("ABCDEF12");
    login("");
    EXPECT_EQ(page->Tabs(), (std::vector<std::string>{"Login"}));
    EXPECT_FALSE(page->ServiceTabsOpen());
    login("abcdef12");
    // The service tabs replace Login instead of joining it. There are 13, and the last one, index
    // 12, ends up selected.
    const std::vector<std::string> service = {"General", "Basic",  "IO",   "OutputStatus",    "GVL", "OKS", "TQD",
                                              "Simmer",  "RXA",    "Axis", "Drum", "Channel control", "YKF"};
    EXPECT_EQ(page->Tabs(), service);
    EXPECT_EQ(page->SelectedTab(), 12);
    EXPECT_EQ(CString(window.Child(IDC_TEST_TABS)->Text()), "YKF");

    // "&Quit Errors" clears the error flag; "&Get" shows the hardware information.
    auto& filter = FilterOn();
    // The filter was put on just before, after the page had opened its device, so the request list
    // starts empty and this button's request is the sole entry.
    page->OnCommand(context, IDC_LOGIN_QUIT_ERRORS, BN_CLICKED);
    const auto seen = filter.Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].code, IOCTL_SET_ERROR);
    EXPECT_EQ(seen[0].input, (std::vector<uint8_t>{0}));
    page->OnCommand(context, IDC_LOGIN_GET, BN_CLICKED);
    // The base device reports zeros, which the page shows as eight hex digits and as the undefined
    // device type.
    EXPECT_EQ(CString(window.Child(IDC_INFO_UNIT_ID)->Text()), "0x00000000");
    EXPECT_EQ(CString(window.Child(IDC_INFO_DEVICE_TYPE)->Text()), "Undefined");

    // Releasing the page closes the device.
    page->OnRelease(&context);
    EXPECT_EQ(filter.Closes(), 1);
    EXPECT_EQ(page->Device(), INVALID_HANDLE_VALUE);
    // Releasing a page closes its device but leaves the page handle in being, so both pages are
    // still destroyed here.
    DestroyPropertySheetPage(data.DynamicPages[0]);
    DestroyPropertySheetPage(data.DynamicPages[1]);
}

}  // namespace
}  // namespace velddrv_test
