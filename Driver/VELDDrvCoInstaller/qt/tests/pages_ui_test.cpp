// The co-installer's pages as an operator sees them, offscreen: the sheet of a board with its
// settings page and its "Test" page, the login, and the values written when the sheet closes.
// Each page and tab is written as a screenshot.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "Driver/VELDDrv/VELDDrvProtocol.h"
#include "Driver/VELDDrvCoInstaller/CoInstaller.h"
#include "Driver/VELDDrvCoInstaller/PropertySheet.h"
#include "Driver/VELDDrvCoInstaller/ServiceCode.h"
#include "Driver/VELDDrvCoInstaller/SettingsPage.h"
#include "Driver/VELDDrvCoInstaller/TestPage.h"
#include "Driver/VELDDrvCoInstaller/qt/VELDDrvCoInstallerQt.h"
#include "platform/ui/qt/ControlIds.h"
#include "platform/ui/qt/PropertySheetHost.h"
#include "platform/win32/WinError.h"
#include "testing/kernel/KernelTestBed.h"
#include "testing/ui/UiTesting.h"

extern "C" kernel::NTSTATUS DriverEntry(kernel::DriverObject* driver, const char* registryPath);

namespace {

using namespace velddrv;

template <class T>
T* Item(QWidget* window, int id)
{
    return qobject_cast<T*>(ui::GetDlgItem(window, id));
}

void Click(QWidget* page, int id)
{
    auto* button = Item<QAbstractButton>(page, id);
    ASSERT_NE(button, nullptr) << id;
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(6, button->height() / 2));
}

std::vector<BYTE> Value(const char* name)
{
    HKEY key = nullptr;
    std::vector<BYTE> data;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, testing_support::HardwareKeyPath(0).c_str(), 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return data;
    DWORD size = 0;
    DWORD type = 0;
    if (RegQueryValueEx(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
        data.resize(size);
        RegQueryValueEx(key, name, nullptr, &type, data.data(), &size);
    }
    RegCloseKey(key);
    return data;
}

class PagesUi : public ::testing::Test {
protected:
    PagesUi()
    {
        testing_support::TestBoard board;
        board.config.units = 0x10;
        board.key["DeviceMask"] = 0x10;
        board.key["ChannelControlType"] = 2;
        board.key["ChannelControlUsedCOM"] = 4;
        board.key["InvertSensorsAndSwitchesMask"] = 0x21;
        board.key["DisableSensorsAndSwitchesMask"] = 0x84;
        board.keyStrings["NIOSSrecFile"] = "C:\\nios\\ykf.srec";
        bed_ = std::make_unique<testing_support::KernelTestBed>(std::vector<testing_support::TestBoard>{board});
        EXPECT_EQ(bed_->Load(&DriverEntry), kernel::STATUS_SUCCESS);
        velddrvqt::InstallPropertyPages();
    }

    // The co-installer's pages for board 0, as the Device Manager asks for them.
    SP_ADDPROPERTYPAGE_DATA AddPages(HDEVINFO info, SP_DEVINFO_DATA& device)
    {
        SP_DEVICE_INTERFACE_DATA data{sizeof(SP_DEVICE_INTERFACE_DATA), {}, 0, 0};
        EXPECT_TRUE(SetupDiEnumDeviceInterfaces(info, nullptr, &GUID_VELDDRV_INTERFACE, 0, &data));
        DWORD required = 0;
        SetupDiGetDeviceInterfaceDetail(info, &data, nullptr, 0, &required, &device);
        SP_ADDPROPERTYPAGE_DATA pages{};
        pages.ClassInstallHeader = {sizeof(SP_CLASSINSTALL_HEADER), DIF_ADDPROPERTYPAGE_ADVANCED};
        EXPECT_TRUE(SetupDiSetClassInstallParams(info, &device, &pages.ClassInstallHeader, sizeof pages));
        EXPECT_EQ(CallbackDeviceCoInstaller(DIF_ADDPROPERTYPAGE_ADVANCED, info, &device, nullptr),
                  static_cast<DWORD>(NO_ERROR));
        EXPECT_TRUE(SetupDiGetClassInstallParams(info, &device, &pages.ClassInstallHeader, sizeof pages, nullptr));
        return pages;
    }

    std::unique_ptr<testing_support::KernelTestBed> bed_;
};

TEST_F(PagesUi, TheSheetShowsTheSettingsAndTestPagesAndWritesAtClose)
{
    std::string error;
    ASSERT_TRUE(SetServiceCode("abcdef12", error)) << error;
    HDEVINFO info = SetupDiGetClassDevs(&GUID_VELDDRV_INTERFACE, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    SP_DEVINFO_DATA device{sizeof(SP_DEVINFO_DATA), {}, 0, 0};
    SP_ADDPROPERTYPAGE_DATA pages = AddPages(info, device);
    ASSERT_EQ(pages.NumDynamicPages, 2u);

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
        EXPECT_TRUE(Item<QAbstractButton>(settings, IDC_INVERT_FIRST + 0)->isChecked());
        EXPECT_TRUE(Item<QAbstractButton>(settings, IDC_INVERT_FIRST + 5)->isChecked());
        EXPECT_TRUE(Item<QAbstractButton>(settings, IDC_DISABLE_FIRST + 2)->isChecked());
        EXPECT_TRUE(Item<QAbstractButton>(settings, IDC_DISABLE_FIRST + 7)->isChecked());
        EXPECT_EQ(Item<QLineEdit>(settings, IDC_SREC_FILE)->text(), QStringLiteral("C:\\nios\\ykf.srec"));
        testing_ui::SaveScreenshot(host, QStringLiteral("settings"));
        auto* sensorTabs = settings->findChild<QTabWidget*>();
        ASSERT_NE(sensorTabs, nullptr);
        sensorTabs->setCurrentIndex(1);
        testing_ui::SaveScreenshot(host, QStringLiteral("settings-axis-z"));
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
        code->setText(QStringLiteral("ABCDEF12"));
        Click(test, IDC_LOGIN_LOGIN);
        EXPECT_EQ(tabs->count(), 1);
        EXPECT_TRUE(code->text().isEmpty());
        code->setText(QStringLiteral("abcdef12"));
        Click(test, IDC_LOGIN_LOGIN);
        testing_ui::DeliverPosted();
        ASSERT_EQ(tabs->count(), 13);
        EXPECT_EQ(tabs->tabText(0), QStringLiteral("General"));
        EXPECT_EQ(tabs->tabText(1), QStringLiteral("Basic"));
        EXPECT_EQ(tabs->currentIndex(), 12);
        EXPECT_EQ(tabs->tabText(12), QStringLiteral("YKF"));
        testing_ui::SaveScreenshot(host, QStringLiteral("test-service-tabs"));

        QTest::mouseClick(Item<QPushButton>(host, IDOK), Qt::LeftButton);
        ran = true;
    });
    EXPECT_EQ(ShowPropertySheet(nullptr, "PCI\\SIMBOARD\\0 Properties", pages.DynamicPages, pages.NumDynamicPages),
              IDOK);
    EXPECT_TRUE(ran);
    SetupDiDestroyDeviceInfoList(info);
    EXPECT_EQ(Value("EnableDMA"), (std::vector<BYTE>{1}));
    EXPECT_EQ(Value("DeviceMask"), (std::vector<BYTE>{0x12, 0, 0, 0}));
    // The board was restarted with the new mask: its IPG unit over the RXA unit, as board 2.
    EXPECT_EQ(bed_->StackNames(0).back(), "VELDDrvDevice2");
}

}  // namespace
