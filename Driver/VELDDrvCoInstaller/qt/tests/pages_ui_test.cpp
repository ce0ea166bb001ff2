// The co-installer's pages as an operator sees them, offscreen: the sheet of a board with its
// settings page and its "Test" page, the login, and the values written when the sheet closes.
// Each page and tab is written as a screenshot.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <atomic>

#include <QComboBox>
#include <QLabel>
#include <QProgressBar>

#include "Driver/VELDDrv/VELDDrvProtocol.h"
#include "Driver/VELDDrvCoInstaller/CoInstaller.h"
#include "Driver/VELDDrvCoInstaller/ProgressWindow.h"
#include "Driver/VELDDrvCoInstaller/ServiceTabs.h"
#include "Driver/VELDDrvCoInstaller/PropertySheet.h"
#include "Driver/VELDDrvCoInstaller/ServiceCode.h"
#include "Driver/VELDDrvCoInstaller/SettingsPage.h"
#include "Driver/VELDDrvCoInstaller/TestPage.h"
#include "Driver/VELDDrvCoInstaller/qt/VELDDrvCoInstallerQt.h"
#include "platform/ui/qt/ControlIds.h"
#include "platform/ui/qt/PropertySheetHost.h"
#include "platform/win32/WinError.h"
#include "testing/clock/VirtualClock.h"
#include "testing/kernel/KernelTestBed.h"
#include "testing/kernel/RecordingFilter.h"
#include "testing/ui/UiTesting.h"

// Loads the driver on a simulated board, has the co-installer make its property pages and operates
// them through their control ids. Making the pages and showing the sheet both block in a modal
// window, so each test registers a WhenModal callback first and does its clicks and checks inside
// it. Flags set at the end of the callbacks tell the test body that they ran through. What the
// sheet stored is read back from the board's hardware key after the sheet has closed.
extern "C" kernel::NTSTATUS DriverEntry(kernel::DriverObject* driver, const char* registryPath);

namespace {

using namespace velddrv;

// Null both when the window has no control with this id and when the control is of another class,
// so a wrong T looks like a missing control.
template <class T>
T* Item(QWidget* window, int id)
{
    return qobject_cast<T*>(ui::GetDlgItem(window, id));
}

// A failed ASSERT here leaves only this function; the calling test goes on and reports the effects
// of the missing click too.
void Click(QWidget* page, int id)
{
    auto* button = Item<QAbstractButton>(page, id);
    ASSERT_NE(button, nullptr) << id;
    // Aims near the left edge, where a check box or radio button has its indicator. Such a button
    // can be stretched wider than its caption, and a click in the middle could then miss the part
    // that reacts.
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(6, button->height() / 2));
}

// Reads the raw bytes of a value from board 0's hardware key. A missing key or value gives an
// empty vector, which fails a comparison with the expected bytes.
std::vector<BYTE> Value(const char* name)
{
    HKEY key = nullptr;
    std::vector<BYTE> data;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, testing_support::HardwareKeyPath(0).c_str(), 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return data;
    DWORD size = 0;
    DWORD type = 0;
    // The first query passes no buffer and yields only the size; the second fills the buffer sized
    // from it.
    if (RegQueryValueEx(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
        data.resize(size);
        RegQueryValueEx(key, name, nullptr, &type, data.data(), &size);
    }
    RegCloseKey(key);
    return data;
}

// Replaces the whole text in one step instead of sending key strokes, so earlier content needs no
// clearing.
void Type(QWidget* page, int id, const char* text)
{
    auto* edit = Item<QLineEdit>(page, id);
    ASSERT_NE(edit, nullptr) << id;
    edit->setText(QString::fromUtf8(text));
}

QString TextOf(QWidget* page, int id)
{
    auto* edit = Item<QLineEdit>(page, id);
    return edit ? edit->text() : QStringLiteral("<none>");
}

// False for a missing box as well as for an unchecked one, so a false result alone does not show
// that the box exists.
bool CheckedIn(QWidget* page, int id)
{
    auto* box = Item<QAbstractButton>(page, id);
    return box && box->isChecked();
}

// Each service tab as the operator sees it, with one action run on a few of them.
void ShowEveryServiceTab(QWidget* host, QWidget* test, QTabWidget* tabs)
{
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        // The index counts the tab widget and kServiceTabs alike, which relies on the tabs having
        // been added in the table's order.
        const int t = kServiceTabs[i].templateId;
        EXPECT_EQ(tabs->currentWidget()->objectName(), QStringLiteral("dialog%1").arg(t));
        EXPECT_TRUE(tabs->currentWidget()->isVisible());
        switch (t) {
        case 116:
            Click(test, TabControl(t, GeneralTab::Get));
            EXPECT_EQ(TextOf(test, TabControl(t, GeneralTab::DeviceMask)), QStringLiteral("0x00000010"));
            EXPECT_EQ(Item<QComboBox>(test, TabControl(t, GeneralTab::DeviceType))->currentText(),
                      QStringLiteral("DeviceTypeID_Undefined"));
            break;
        case 117:
            Type(test, TabControl(t, BasicTab::Port), "0x8300");
            Type(test, TabControl(t, BasicTab::Value), "7");
            // Three tries are asked for, so both the current count and the count of good writes
            // must end at 3.
            Type(test, TabControl(t, BasicTab::Tries), "3");
            Click(test, TabControl(t, BasicTab::Write));
            EXPECT_EQ(TextOf(test, TabControl(t, BasicTab::Current)), QStringLiteral("3"));
            EXPECT_EQ(TextOf(test, TabControl(t, BasicTab::Okay)), QStringLiteral("3"));
            EXPECT_TRUE(CheckedIn(test, TabControl(t, kTabSuccessful)));
            EXPECT_TRUE(Item<QAbstractButton>(test, TabControl(t, BasicTab::Write))->isEnabled());
            break;
        case 118:
            EXPECT_EQ(Item<QComboBox>(test, TabControl(t, IoTab::DigitalInput))->count(), 64);
            // The value 1001 must be turned down as a syntax error.
            Type(test, TabControl(t, IoTab::AnalogOutputValue), "1001");
            Click(test, TabControl(t, IoTab::SetAnalog));
            EXPECT_TRUE(CheckedIn(test, TabControl(t, kTabSyntaxError)));
            break;
        case 121:
            Type(test, TabControl(t, OksTab::Channels), "5");
            Click(test, TabControl(t, OksTab::Set));
            EXPECT_TRUE(CheckedIn(test, TabControl(t, kTabSyntaxError)));
            EXPECT_FALSE(CheckedIn(test, TabControl(t, kTabSuccessful)));
            break;
        default:
            break;
        }
        // Spaces in a caption become hyphens, so that the screenshot names contain none.
        testing_ui::SaveScreenshot(host, QStringLiteral("test-tab-%1").arg(QString::fromUtf8(kServiceTabs[i].caption))
                                             .replace(QLatin1Char(' '), QLatin1Char('-')));
    }
}

class PagesUi : public ::testing::Test {
protected:
    // The board's configuration and key values must be complete before the test bed is built from
    // them. The page builders are registered here because they have to be in place before
    // AddPages() runs.
    PagesUi()
    {
        testing_support::TestBoard board;
        board.config.units = 0x10;
        board.key["DeviceMask"] = 0x10;
        board.key["ChannelControlType"] = 2;
        board.key["ChannelControlUsedCOM"] = 4;
        // 0x21 sets bits 0 and 5, and 0x84 below sets bits 2 and 7; the settings page must show
        // exactly these boxes as checked.
        board.key["InvertSensorsAndSwitchesMask"] = 0x21;
        board.key["DisableSensorsAndSwitchesMask"] = 0x84;
        board.keyStrings["NIOSSrecFile"] = "C:\\nios\\ykf.srec";
        bed_ = std::make_unique<testing_support::KernelTestBed>(std::vector<testing_support::TestBoard>{board});
        // An ASSERT cannot be used in a constructor, as it returns a value-less result; a failed
        // load is recorded and construction goes on.
        EXPECT_EQ(bed_->Load(&DriverEntry), kernel::STATUS_SUCCESS);
        velddrvqt::InstallPropertyPages();
    }

    // The co-installer's pages for board 0, as the Device Manager asks for them.
    SP_ADDPROPERTYPAGE_DATA AddPages(HDEVINFO info, SP_DEVINFO_DATA& device)
    {
        SP_DEVICE_INTERFACE_DATA data{sizeof(SP_DEVICE_INTERFACE_DATA), {}, 0, 0};
        EXPECT_TRUE(SetupDiEnumDeviceInterfaces(info, nullptr, &GUID_VELDDRV_INTERFACE, 0, &data));
        DWORD required = 0;
        // Called without a detail buffer, for the sake of `device`, which the calls below need to
        // name the board.
        SetupDiGetDeviceInterfaceDetail(info, &data, nullptr, 0, &required, &device);
        SP_ADDPROPERTYPAGE_DATA pages{};
        pages.ClassInstallHeader = {sizeof(SP_CLASSINSTALL_HEADER), DIF_ADDPROPERTYPAGE_ADVANCED};
        EXPECT_TRUE(SetupDiSetClassInstallParams(info, &device, &pages.ClassInstallHeader, sizeof pages));
        // Blocks while the progress window is open, so the callback that ends that window must be
        // registered before AddPages() is called.
        EXPECT_EQ(CallbackDeviceCoInstaller(DIF_ADDPROPERTYPAGE_ADVANCED, info, &device, nullptr),
                  static_cast<DWORD>(NO_ERROR));
        // Reads the parameters back, because the co-installer leaves its page handles and their
        // count in the device's stored parameters and not in the local copy.
        EXPECT_TRUE(SetupDiGetClassInstallParams(info, &device, &pages.ClassInstallHeader, sizeof pages, nullptr));
        return pages;
    }

    // Declared before filter_ because members are destroyed in reverse order; swapping the two
    // would end the bed while the filter is still on its stack.
    std::unique_ptr<testing_support::KernelTestBed> bed_;
    // A filter a test puts on board 0's stack; it leaves the stack before the bed ends.
    std::unique_ptr<testing_support::RecordingFilter> filter_;
};

// Goes through one full session: cancel the progress window, check and change the settings, log
// in, visit the service tabs and close with OK.
TEST_F(PagesUi, TheSheetShowsTheSettingsAndTestPagesAndWritesAtClose)
{
    std::string error;
    ASSERT_TRUE(SetServiceCode("abcdef12", error)) << error;
    HDEVINFO info = SetupDiGetClassDevs(&GUID_VELDDRV_INTERFACE, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    SP_DEVINFO_DATA device{sizeof(SP_DEVINFO_DATA), {}, 0, 0};
    // The board has no processor that reports its download: the progress window waits at 0
    // until it is cancelled.
    bool cancelled = false;
    // An ASSERT that fails in this callback only leaves the callback, so `cancelled` is set last
    // and checked outside.
    testing_ui::WhenModal([&](QWidget* modal) {
        ASSERT_EQ(modal->objectName(), QStringLiteral("dialog130"));
        EXPECT_EQ(Item<QLabel>(modal, IDC_PROGRESS_TEXT)->text(), QStringLiteral("Connecting to hardware..."));
        testing_ui::SaveScreenshot(modal, QStringLiteral("progress-connecting"));
        QTest::mouseClick(Item<QPushButton>(modal, IDCANCEL), Qt::LeftButton);
        cancelled = true;
    });
    SP_ADDPROPERTYPAGE_DATA pages = AddPages(info, device);
    // Cancelling the progress window does not keep the pages from being made.
    ASSERT_EQ(pages.NumDynamicPages, 2u);
    EXPECT_TRUE(cancelled);

    bool ran = false;
    testing_ui::WhenModal([&](QWidget* modal) {
        auto* host = qobject_cast<ui::PropertySheetHost*>(modal);
        ASSERT_NE(host, nullptr);
        ASSERT_TRUE(testing_ui::ShowAndActivate(host));
        ASSERT_EQ(host->Tabs()->count(), 2);
        EXPECT_EQ(host->Tabs()->tabText(0), QStringLiteral("Settings"));
        EXPECT_EQ(host->Tabs()->tabText(1), QStringLiteral("Test"));

        QWidget* settings = host->PageWidget(0);
        ASSERT_NE(settings, nullptr);
        EXPECT_EQ(settings->objectName(), QStringLiteral("dialog112"));
        EXPECT_TRUE(Item<QAbstractButton>(settings, IDC_BOARD_LOGIO)->isChecked());
        EXPECT_TRUE(Item<QAbstractButton>(settings, IDC_OUTPUT_RXA)->isChecked());
        EXPECT_TRUE(Item<QAbstractButton>(settings, IDC_CHANNEL_SERIAL)->isChecked());
        EXPECT_EQ(Item<QLineEdit>(settings, IDC_CHANNEL_COM)->text(), QStringLiteral("4"));
        // Invert mask 0x21: bit 0 is the left sensor of axis X, and bit 5 = 4 + 1 is the left
        // switch of axis Z.
        EXPECT_TRUE(Item<QAbstractButton>(settings, IDC_INVERT_FIRST + 0)->isChecked());
        EXPECT_TRUE(Item<QAbstractButton>(settings, IDC_INVERT_FIRST + 5)->isChecked());
        // Disable mask 0x84: bit 2 is the right sensor of axis X, and bit 7 = 4 + 3 is the right
        // switch of axis Z.
        EXPECT_TRUE(Item<QAbstractButton>(settings, IDC_DISABLE_FIRST + 2)->isChecked());
        EXPECT_TRUE(Item<QAbstractButton>(settings, IDC_DISABLE_FIRST + 7)->isChecked());
        EXPECT_EQ(Item<QLineEdit>(settings, IDC_SREC_FILE)->text(), QStringLiteral("C:\\nios\\ykf.srec"));
        testing_ui::SaveScreenshot(host, QStringLiteral("settings"));
        // Found by class, which works as long as the settings page holds a single tab widget.
        auto* sensorTabs = settings->findChild<QTabWidget*>();
        ASSERT_NE(sensorTabs, nullptr);
        sensorTabs->setCurrentIndex(1);
        testing_ui::SaveScreenshot(host, QStringLiteral("settings-axis-z"));
        // These two clicks are the changes that the checks of EnableDMA and DeviceMask after the
        // sheet look for.
        Click(settings, IDC_ENABLE_DMA);
        Click(settings, IDC_UNIT_IPG);
        testing_ui::SaveScreenshot(host, QStringLiteral("settings-changed"));

        host->Tabs()->setCurrentIndex(1);
        QWidget* test = host->PageWidget(1);
        ASSERT_NE(test, nullptr);
        auto* tabs = Item<QTabWidget>(test, IDC_TEST_TABS);
        ASSERT_NE(tabs, nullptr);
        ASSERT_EQ(tabs->count(), 1);
        EXPECT_EQ(tabs->tabText(0), QStringLiteral("Login"));
        Click(test, IDC_LOGIN_GET);
        EXPECT_EQ(Item<QLineEdit>(test, IDC_INFO_DEVICE_MASK)->text(), QStringLiteral("0x00000010"));
        testing_ui::SaveScreenshot(host, QStringLiteral("test-login"));
        auto* code = Item<QLineEdit>(test, IDC_LOGIN_CODE);
        EXPECT_EQ(code->echoMode(), QLineEdit::Password);
        // The same letters in upper case must be refused: the Login tab stays and the field is
        // emptied.
        code->setText(QStringLiteral("ABCDEF12"));
        Click(test, IDC_LOGIN_LOGIN);
        EXPECT_EQ(tabs->count(), 1);
        EXPECT_TRUE(code->text().isEmpty());
        code->setText(QStringLiteral("abcdef12"));
        Click(test, IDC_LOGIN_LOGIN);
        // Lets posted work run before the tabs are counted. From here on `code` must not be used,
        // since ShowServiceTabs() hands the Login tab and its controls to deleteLater().
        testing_ui::DeliverPosted();
        ASSERT_EQ(tabs->count(), 13);
        EXPECT_EQ(tabs->tabText(0), QStringLiteral("General"));
        EXPECT_EQ(tabs->tabText(1), QStringLiteral("Basic"));
        // The login selects the tab "YKF", the last of the thirteen, and not the first one.
        EXPECT_EQ(tabs->currentIndex(), 12);
        EXPECT_EQ(tabs->tabText(12), QStringLiteral("YKF"));
        testing_ui::SaveScreenshot(host, QStringLiteral("test-service-tabs"));
        ShowEveryServiceTab(host, test, tabs);

        // OK ends the modal loop, so ShowPropertySheet() below returns IDOK.
        QTest::mouseClick(Item<QPushButton>(host, IDOK), Qt::LeftButton);
        ran = true;
    });
    EXPECT_EQ(ShowPropertySheet(nullptr, "PCI\\SIMBOARD\\0 Properties", pages.DynamicPages, pages.NumDynamicPages),
              IDOK);
    EXPECT_TRUE(ran);
    SetupDiDestroyDeviceInfoList(info);
    EXPECT_EQ(Value("EnableDMA"), (std::vector<BYTE>{1}));
    // Checking IPG added 0x02 to the stored 0x10, giving 0x12, kept as four bytes with the lowest
    // first.
    EXPECT_EQ(Value("DeviceMask"), (std::vector<BYTE>{0x12, 0, 0, 0}));
    // The board was restarted with the new mask: its IPG unit over the RXA unit, as board 2.
    EXPECT_EQ(bed_->StackNames(0).back(), "VELDDrvDevice2");
}

TEST_F(PagesUi, TheProgressWindowFollowsTheDownloadUntilItFinishes)
{
    testing_support::ScopedVirtualClock clock;
    // The board reports its download at 400 until the test lets it finish.
    std::atomic<uint32_t> state{400};
    filter_ = std::make_unique<testing_support::RecordingFilter>();
    testing_support::RecordingFilter& filter = *filter_;
    // The script completes the status request itself, so the answer carries the download state
    // chosen here and not the driver's own.
    filter.SetScript(kernel::IRP_MJ_DEVICE_CONTROL, IOCTL_GET_HARDWARE_STATUS, [&state](kernel::Request& r) {
        _HardwareStatus status;
        status.downloadState = state.load();
        codec::Encode(status, r.SystemBuffer());
        r.Complete(kernel::STATUS_SUCCESS, 9);
        return true;
    });
    // The filter must sit on top of the stack before AddPages() starts asking for the status.
    filter.InsertAbove(bed_->Kernel().StackTop(0));
    HDEVINFO info = SetupDiGetClassDevs(&GUID_VELDDRV_INTERFACE, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    SP_DEVINFO_DATA device{sizeof(SP_DEVINFO_DATA), {}, 0, 0};
    bool shown = false;
    testing_ui::WhenModal([&](QWidget* modal) {
        ASSERT_EQ(modal->objectName(), QStringLiteral("dialog130"));
        EXPECT_EQ(modal->windowTitle(), QStringLiteral("Progress"));
        auto* text = Item<QLabel>(modal, IDC_PROGRESS_TEXT);
        auto* bar = Item<QProgressBar>(modal, IDC_PROGRESS_BAR);
        ASSERT_NE(bar, nullptr);
        // Each wait runs the event loop, so the window can go on updating. The limit of 1000
        // rounds turns a text that never comes into a failed check instead of a hang.
        for (int i = 0; i < 1000 && text->text() != QStringLiteral("Downloading software..."); ++i)
            QTest::qWait(1);
        EXPECT_EQ(text->text(), QStringLiteral("Downloading software..."));
        // The bar shows the reported state unscaled: 400 in the status is 400 on the bar.
        EXPECT_EQ(bar->value(), 400);
        testing_ui::SaveScreenshot(modal, QStringLiteral("progress-downloading"));
        // Reporting 1000 is the only thing that ends the window here; no button is clicked.
        state = 1000;
        shown = true;
    });
    SP_ADDPROPERTYPAGE_DATA pages = AddPages(info, device);
    EXPECT_TRUE(shown);
    // It closed by itself when the download reached 1000, and the pages were made.
    ASSERT_EQ(pages.NumDynamicPages, 2u);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // These pages are never given to a property sheet, so the test has to destroy them itself.
    DestroyPropertySheetPage(pages.DynamicPages[0]);
    DestroyPropertySheetPage(pages.DynamicPages[1]);
    SetupDiDestroyDeviceInfoList(info);
}

}  // namespace
