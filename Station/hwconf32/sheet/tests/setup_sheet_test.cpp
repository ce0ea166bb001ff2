// The setup sheet end to end, offscreen: HDWSETUP_ShowDialog with the real windows, driven
// through their controls as an operator would, and what reaches the registry.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <spawn.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "Station/StationUIBase/qt/ListCtrlEx.h"
#include "Station/StationUIBase/qt/StatusBoxWindow.h"
#include "Station/trverr32/Trverr32.h"
#include "platform/hwview/HwView32.h"
#include "Station/hwconf32/Hwconf32.h"
#include "Station/hwconf32/sheet/Hwconf32Sheet.h"
#include "platform/helpkit/HelpKit32.h"
#include "platform/ui/qt/ControlIds.h"
#include "platform/ui/qt/PropertySheetHost.h"
#include "platform/win32/DataRoot.h"
#include "platform/win32/Registry.h"
#include "platform/win32/WinError.h"
#include "testing/ScriptedMessageBoxes.h"
#include "testing/ui/UiTesting.h"

// Runs the modal setup sheet from inside its own event loop and compares what it shows with what
// it stores. The sheet tests first arrange registry values and, where needed, the marker file, an
// access code and the queued message box answers, then call RunSheet. That call blocks until the
// steps close the sheet, so checks inside the steps see it open and checks after it see the
// outcome. A dialog opened from a page needs its own WhenModal call before the click that opens
// it, because that click blocks as well.
extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr const char* kDevice = "KOR9100";
constexpr const char* kGlobal = "1GlobalSettings";

// Creates the key when it does not exist yet. The ASSERT leaves just this helper, so a failed
// create marks the test as failed while the caller goes on.
void SetValue(const std::string& key, const char* name, const char* text)
{
    HKEY open = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyEx(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                            &open, nullptr));
    // The size of a REG_SZ value includes the terminating zero, hence the + 1: "300" is written as
    // 4 bytes.
    RegSetValueEx(open, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), static_cast<DWORD>(strlen(text) + 1));
    RegCloseKey(open);
}

// Gives "<missing>" both for a key that cannot be opened and for a value that cannot be read. A
// text too long for the 1024 byte buffer fails the query too and looks the same.
std::string Value(const std::string& key, const char* name)
{
    HKEY open = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &open) != ERROR_SUCCESS)
        return "<missing>";
    char text[1024] = {};
    DWORD size = sizeof text;
    const LSTATUS status = RegQueryValueEx(open, name, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(open);
    return status == ERROR_SUCCESS ? std::string(text) : "<missing>";
}

std::string Settings(const std::string& section) { return "Software\\TarvoTrv\\Settings\\" + section; }
std::string Stored(const std::string& section, const char* name) { return Value(Settings(section), name); }
void Store(const std::string& section, const char* name, const char* text) { SetValue(Settings(section), name, text); }

// The marker file of the operator modes with a stamp of `age` seconds ago and fall-back 1.
void WriteMarker(long age)
{
    std::string bytes(1184, '\0');
    const auto stamp = static_cast<uint32_t>(std::time(nullptr) - age);
    // The stamp goes into bytes 1056 to 1059, lowest byte first: 0x01020304 is laid down as 04 03
    // 02 01. MarkerStamp reads it back in the same order.
    for (int i = 0; i < 4; ++i)
        bytes[1056 + i] = static_cast<char>(stamp >> (8 * i));
    bytes[1060] = 1;
    std::ofstream(win32::DataFolder("windows") / "opmark.drv", std::ios::binary) << bytes;
}

// Reads the stamp that WriteMarker or the library left. A marker that is absent or too short makes
// at() throw, which fails the test instead of giving a made-up stamp.
uint32_t MarkerStamp()
{
    std::ifstream in(win32::DataFolder("windows") / "opmark.drv", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    uint32_t stamp = 0;
    // The step through unsigned char matters: a byte of 0x80 or more could otherwise be
    // sign-extended and set the higher bits of the stamp.
    for (int i = 0; i < 4; ++i)
        stamp |= static_cast<uint32_t>(static_cast<unsigned char>(bytes.at(1056 + i))) << (8 * i);
    return stamp;
}

// Feeds the input to the tool's standard input and returns its exit code, or -1 when it could not
// be started or did not exit normally.
int RunAccessCodeTool(const std::string& arguments, const std::string& input)
{
    // A tool that ends before reading its input would otherwise kill the whole test program when
    // the pipe is written. The setting stays in force for the rest of the process.
    std::signal(SIGPIPE, SIG_IGN);
    FILE* tool = popen((std::string(HWCONF_ACCESSCODES_PATH) + " " + arguments + " 2>/dev/null").c_str(), "w");
    if (tool == nullptr)
        return -1;
    std::fputs(input.c_str(), tool);
    // Waits for the tool to end, so what it has written is in place when the caller goes on.
    const int status = pclose(tool);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Null when the id is not found or the control is of another class. Sheet::Text relies on this to
// try one class after the other.
template <class T>
T* Item(QWidget* window, int id)
{
    return qobject_cast<T*>(ui::GetDlgItem(window, id));
}

// The running sheet as the test sees it.
struct Sheet {
    // Borrowed from the running modal loop and valid just while the steps run; a Sheet must not be
    // kept beyond them.
    ui::PropertySheetHost* host;

    // Changes the tab as a click on it would, so the page left and the page entered both run their
    // own logic. Page returns a page without this, which is enough for the first page, in front
    // when the sheet opens.
    QWidget* Show(int page)
    {
        host->Tabs()->setCurrentIndex(page);
        return host->PageWidget(page);
    }
    QWidget* Page(int page) const { return host->PageWidget(page); }
    // Sends real key strokes instead of setText, so the edit's length limit and its user-edit
    // signals take part. Delete removes the selected old text first, without which the new text
    // would depend on what was there.
    void Type(QWidget* page, int id, const char* text)
    {
        QLineEdit* edit = Item<QLineEdit>(page, id);
        ASSERT_NE(nullptr, edit) << id;
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, QString::fromUtf8(text));
    }
    void Click(QWidget* page, int id)
    {
        QAbstractButton* button = Item<QAbstractButton>(page, id);
        ASSERT_NE(nullptr, button) << id;
        // Clicks 6 pixels from the left edge, where a check box or radio button has its indicator.
        // The centre of a widget stretched by its layout can lie beyond the caption, where a click
        // has no effect.
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(6, button->height() / 2));
    }
    void Choose(QWidget* page, int id, const char* item)
    {
        QComboBox* list = Item<QComboBox>(page, id);
        ASSERT_NE(nullptr, list) << id;
        const int index = list->findText(QString::fromUtf8(item));
        ASSERT_GE(index, 0) << item;
        list->setCurrentIndex(index);
        // Qt emits activated() for a choice by the user and not for setCurrentIndex(), so it is
        // raised by hand for handlers that listen to it.
        emit list->activated(index);
    }
    QString Text(QWidget* page, int id) const
    {
        if (auto* edit = Item<QLineEdit>(page, id))
            return edit->text();
        if (auto* list = Item<QComboBox>(page, id))
            return list->currentText();
        if (auto* label = Item<QLabel>(page, id))
            return label->text();
        return QStringLiteral("<none>");
    }
    // Has no null check, so the id must name a button on this page.
    bool Checked(QWidget* page, int id) const { return Item<QAbstractButton>(page, id)->isChecked(); }
    // The picture is of the whole sheet with the tab that is in front, so Show has to be called
    // first.
    void Screenshot(int page, const char* name) { testing_ui::SaveScreenshot(host, QString::fromUtf8(name)); (void)page; }
    // Looks the button up in the sheet and not in a page: OK, Cancel and Apply belong to the frame
    // around the pages.
    void Press(int id) { QTest::mouseClick(Item<QPushButton>(host, id), Qt::LeftButton); }
};

// Runs `steps` on the sheet once it is shown, then HDWSETUP_ShowDialog; its result.
int RunSheet(const std::function<void(Sheet&)>& steps, int startFlag = 0)
{
    testing_ui::WhenModal([steps](QWidget* modal) {
        auto* host = qobject_cast<ui::PropertySheetHost*>(modal);
        ASSERT_NE(nullptr, host);
        ASSERT_TRUE(testing_ui::ShowAndActivate(host));
        Sheet sheet{host};
        steps(sheet);
    });
    return HDWSETUP_ShowDialog(nullptr, startFlag);
}

// Selects the device whose section the tests then read, and gives four sections a default value.
// The destructor runs the library's clean-up, which can still write changed entries back, so a
// test that checks those has to call the clean-up itself.
class SetupSheetTest : public testing::Test {
protected:
    SetupSheetTest()
    {
        hwconf32sheet::InstallSetupWindows();
        for (const char* section : {"KOR9100", "ZEB 2", "WRP 7", kGlobal})
            SetValue(std::string("Software\\TarvoTrv\\DefaultSettings\\") + section, "RPMMin", "300");
        Store(kGlobal, "Device", kDevice);
    }
    ~SetupSheetTest() override { HDWSETUP_CleanUpDLL(); }

    // A service mode 4 in force: its access code set, the marker stamped an hour ago.
    void ServiceMode()
    {
        // The tool reads the code from its input, so the line end belongs to the text. The
        // operator mode test types the same code without it.
        ASSERT_EQ(0, RunAccessCodeTool("set 4", "s3rv1ce\n"));
        WriteMarker(3600);
        Store(kGlobal, "OPMode", "4");
    }
};

TEST_F(SetupSheetTest, SetThroughTheControlsTakenOverAndShownAgain)
{
    ServiceMode();
    testing_support::ScriptedMessageBoxes boxes;
    boxes.Answer(IDOK);  // 97
    // Taken before the sheet runs, as confirming it writes a new stamp.
    const uint32_t stampBefore = MarkerStamp();
    const int result = RunSheet([](Sheet& sheet) {
        QWidget* base = sheet.Page(0);
        EXPECT_EQ(QStringLiteral("Tarvo Quenlar Device settings"), sheet.host->windowTitle());
        EXPECT_EQ(QStringLiteral("Base settings"), sheet.host->Tabs()->tabText(0));
        EXPECT_EQ(QStringLiteral("Base settings - Version: 5.00/00"), base->windowTitle());
        EXPECT_EQ(QStringLiteral("KOR9100"), sheet.Text(base, 1003));
        EXPECT_EQ(QStringLiteral("Emulation is: OFF"), sheet.Text(base, 1072));
        EXPECT_TRUE(Item<QPushButton>(sheet.host, ID_APPLY_NOW)->isEnabled());
        QWidget* kor = sheet.Show(1);
        EXPECT_TRUE(Item<QLineEdit>(kor, 1012)->isEnabled()) << "unlocked in service mode 4";
        EXPECT_TRUE(Item<QPushButton>(kor, 1094)->isVisibleTo(kor));
        // The number changes form on its way: typed as 455.5, stored as "455.50000", and shown as
        // 455.5 again when the sheet is reopened.
        sheet.Type(kor, 1012, "455.5");
        QWidget* wds = sheet.Show(2);
        sheet.Choose(wds, 1024, "RGB");
        QWidget* apps = sheet.Show(7);
        sheet.Click(apps, 1069);
        sheet.Click(apps, 1071);
        // Going back to the first page also leaves the applications page, whose two clicks are
        // then written like those of the other pages. The first page's own values wait for OK.
        QWidget* base2 = sheet.Show(0);
        sheet.Choose(base2, 1040, "German");
        sheet.Click(base2, 1042);
        sheet.Press(IDOK);
    });
    EXPECT_EQ(1, result);
    ASSERT_EQ(1u, boxes.Boxes().size());
    EXPECT_NE(std::string::npos, boxes.Boxes()[0].text.find("F0097")) << boxes.Boxes()[0].text;
    EXPECT_EQ("455.50000", Stored(kDevice, "RPMMin"));
    EXPECT_EQ("RGB", Stored(kDevice, "Scanoptic"));
    // Clicking 1069 and 1071 stores 5 for the two together. The second run finds exactly these
    // checked and 1070 between them not.
    EXPECT_EQ("5", Stored(kGlobal, "Emulation"));
    EXPECT_EQ("1", Stored(kGlobal, "Language"));
    EXPECT_EQ("0", Stored(kGlobal, "Measure"));
    // The old stamp was an hour old, so a renewed one is about 3600 seconds later. Asking for 3000
    // leaves ten minutes for a slow run and still fails when the stamp is untouched.
    EXPECT_GE(MarkerStamp(), stampBefore + 3000) << "the stamp is renewed";

    boxes.Answer(IDOK);  // 98: the language command of the OK is pending
    const int again = RunSheet([](Sheet& sheet) {
        QWidget* base = sheet.Page(0);
        EXPECT_EQ(QStringLiteral("German"), sheet.Text(base, 1040));
        EXPECT_TRUE(sheet.Checked(base, 1042));
        QWidget* kor = sheet.Show(1);
        EXPECT_EQ(QStringLiteral("455.5"), sheet.Text(kor, 1012));
        EXPECT_EQ(QStringLiteral("RGB"), sheet.Text(sheet.Show(2), 1024));
        QWidget* apps = sheet.Show(7);
        EXPECT_TRUE(sheet.Checked(apps, 1069));
        EXPECT_FALSE(sheet.Checked(apps, 1070));
        EXPECT_TRUE(sheet.Checked(apps, 1071));
        // Every page as the operator finds it after the change.
        const char* names[] = {"page-1-base-settings", "page-2-kor-kox", "page-3-wds", "page-4-fz", "page-5-wrp",
                               "page-6-mb-zeb", "page-7-electronic-9000", "page-8-applications"};
        for (int page = 0; page < 8; ++page) {
            sheet.Show(page);
            sheet.Screenshot(page, names[page]);
        }
        sheet.Press(IDCANCEL);
    });
    EXPECT_EQ(2, again);
    // The list of boxes covers both runs, so the second sheet's message is at index 1.
    ASSERT_EQ(2u, boxes.Boxes().size());
    EXPECT_NE(std::string::npos, boxes.Boxes()[1].text.find("F0098"));
}

// Shows the two times of writing: a page writes its values when it is left, the first page when
// the sheet is confirmed. Cancel therefore drops the unit choice but cannot take back the 380
// already written.
TEST_F(SetupSheetTest, CancelKeepsTheFirstPageButNotWhatAPageLeftBehind)
{
    ServiceMode();
    Store(kGlobal, "Language", "7");
    const int result = RunSheet([](Sheet& sheet) {
        sheet.Click(sheet.Page(0), 1042);  // inch, on the first page: not kept
        QWidget* kor = sheet.Show(1);
        sheet.Type(kor, 1012, "380");
        sheet.Show(2);  // leaving the page writes its values
        sheet.Press(IDCANCEL);
    });
    EXPECT_EQ(2, result);
    EXPECT_EQ("380.00000", Stored(kDevice, "RPMMin"));
    EXPECT_EQ("<missing>", Stored(kGlobal, "Measure"));
    // The stored 7 has survived the sheet. It differs from the 0 that the library reports, so the
    // last check can tell a write by the clean-up from a value that was there before.
    EXPECT_EQ("7", Stored(kGlobal, "Language"));
    // The switch is on again: entries changed now are written back.
    EXPECT_EQ(0, HDWSETUP_GetLanguage());
    // Called here because the entries must be written before the check. The fixture's destructor
    // calls it once more afterwards.
    HDWSETUP_CleanUpDLL();
    EXPECT_EQ("0", Stored(kGlobal, "Language"));
}

TEST_F(SetupSheetTest, CancelWithAPendingCopyCommandSaysSo)
{
    // Stands for one command still waiting in the copy program's list. In the first test a
    // language change leaves such a command; here it is planted directly, so Cancel alone brings
    // up the message.
    SetValue("Software\\TarvoTrv\\filerelay.ini\\Commands", "Number", "1");
    testing_support::ScriptedMessageBoxes boxes;
    boxes.Answer(IDOK);
    EXPECT_EQ(2, RunSheet([](Sheet& sheet) { sheet.Press(IDCANCEL); }));
    ASSERT_EQ(1u, boxes.Boxes().size());
    EXPECT_NE(std::string::npos, boxes.Boxes()[0].text.find("F0098"));
}

// Begins with a code set for mode 4 but without a stored mode, unlike ServiceMode, so the pages
// unlock through the dialog alone.
TEST_F(SetupSheetTest, TheOperatorModeDialogChangesTheModeByAccessCode)
{
    ASSERT_EQ(0, RunAccessCodeTool("set 4", "s3rv1ce\n"));
    WriteMarker(3600);
    testing_support::ScriptedMessageBoxes boxes;
    boxes.Answer(IDOK);  // message 1 for the wrong code
    boxes.Answer(IDOK);  // 97
    const int result = RunSheet([](Sheet& sheet) {
        QWidget* base = sheet.Page(0);
        // A wrong code, then Cancel: nothing changes.
        testing_ui::WhenModal([](QWidget* dialog) {
            ASSERT_TRUE(testing_ui::ShowAndActivate(dialog));
            QLineEdit* password = Item<QLineEdit>(dialog, 207);
            EXPECT_EQ(QLineEdit::Password, password->echoMode());
            QTest::keyClicks(password, QStringLiteral("wrong"));
            QTest::mouseClick(Item<QPushButton>(dialog, 1049), Qt::LeftButton);
            QTest::mouseClick(Item<QPushButton>(dialog, IDCANCEL), Qt::LeftButton);
        });
        // The steps for the dialog must be registered by now, since this click does not return
        // until the dialog is closed.
        sheet.Click(base, 1046);
        testing_ui::WhenModal([](QWidget* dialog) {
            ASSERT_TRUE(testing_ui::ShowAndActivate(dialog));
            QComboBox* modes = Item<QComboBox>(dialog, 1048);
            EXPECT_EQ(1, modes->currentIndex()) << "the mode in force";
            QTest::keyClicks(Item<QLineEdit>(dialog, 207), QStringLiteral("s3rv1ce"));
            QTest::mouseClick(Item<QPushButton>(dialog, 1049), Qt::LeftButton);
            // The accepted code alone moves the list from entry 1 to entry 4; nothing is chosen in
            // the list by hand.
            EXPECT_EQ(4, modes->currentIndex());
            testing_ui::SaveScreenshot(dialog, QStringLiteral("operator-mode"));
            QTest::mouseClick(Item<QPushButton>(dialog, IDOK), Qt::LeftButton);
        });
        sheet.Click(base, 1046);
        // The later activations unlock the pages.
        QWidget* kor = sheet.Show(1);
        EXPECT_TRUE(Item<QLineEdit>(kor, 1012)->isEnabled());
        EXPECT_TRUE(Item<QPushButton>(kor, 1094)->isVisibleTo(kor));
        QWidget* zeb = sheet.Show(5);
        EXPECT_TRUE(Item<QPushButton>(zeb, 1051)->isVisibleTo(zeb));
        sheet.Press(IDOK);
    });
    EXPECT_EQ(1, result);
    ASSERT_EQ(2u, boxes.Boxes().size());
    EXPECT_NE(std::string::npos, boxes.Boxes()[0].text.find("F0001"));
    EXPECT_EQ("4", Stored(kGlobal, "OPMode"));
}

// Follows two entries that are too large through the list: they are cut to the limit in the cell,
// but reach the registry when the sheet itself is confirmed.
TEST_F(SetupSheetTest, TheExposingListIsLimitedAndWaitsForTheSheet)
{
    ServiceMode();
    testing_support::ScriptedMessageBoxes boxes;
    boxes.Answer(IDOK);  // 97
    const int result = RunSheet([](Sheet& sheet) {
        QWidget* zeb = sheet.Show(5);
        testing_ui::WhenModal([](QWidget* dialog) {
            ASSERT_TRUE(testing_ui::ShowAndActivate(dialog));
            auto* list = Item<QTreeWidget>(dialog, 1052);
            ASSERT_NE(nullptr, list);
            ASSERT_EQ(10, list->topLevelItemCount());
            EXPECT_EQ(QStringLiteral("Frequence"), list->headerItem()->text(3));
            CListCtrlEx* editable = CListCtrlEx::FromWindow(list);
            ASSERT_NE(nullptr, editable);
            QWidget* edit = editable->EditCell(0, 1);
            ASSERT_NE(nullptr, edit);
            QTest::keyClicks(edit, QStringLiteral("120"));
            // Tab takes the text and moves on; past the last column editing moves to the next
            // row, and the list tells the dialog.
            for (int column = 1; column <= 3; ++column) {
                // The focus is looked up anew for each Tab, as every move opens an editor in
                // another cell. Posted events have to be delivered in between, or the next key
                // could reach the old editor.
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                testing_ui::DeliverPosted();
            }
            // The 120 typed is cut to 99 and shown with three decimals.
            EXPECT_EQ(QStringLiteral("99.000"), list->topLevelItem(0)->text(1));
            edit = editable->EditCell(1, 3);
            ASSERT_NE(nullptr, edit);
            QTest::keyClicks(edit, QStringLiteral("3600"));
            QTest::keyClick(edit, Qt::Key_Tab);
            testing_ui::DeliverPosted();
            // The Tab before this took the 3600 and opened another cell; Escape closes that one
            // without changing it.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            EXPECT_EQ(QStringLiteral("3500"), list->topLevelItem(1)->text(3));
            testing_ui::SaveScreenshot(dialog, QStringLiteral("exposing-settings"));
            QTest::mouseClick(Item<QPushButton>(dialog, IDOK), Qt::LeftButton);
        });
        sheet.Click(zeb, 1051);
        EXPECT_EQ("<missing>", Stored(kDevice, "ExposeSpeedMS")) << "only after a confirmed sheet";
        sheet.Press(IDOK);
    });
    EXPECT_EQ(1, result);
    // Each entry joins one column over the rows, separated by semicolons. Row 0 of column 1 gives
    // the leading 99.00000, and row 1 of column 3 gives the second number, 3500.00000, below.
    // Comparing the position with 0 checks the beginning of the text alone.
    EXPECT_EQ(0u, Stored(kDevice, "ExposeSpeedMS").find("99.00000;0.00000"));
    EXPECT_EQ(0u, Stored(kDevice, "ExposeSMFrequence").find("0.00000;3500.00000;"));
}

// Control 1090 gets 30, which is refused, then 15, which is accepted with the other four fields
// unchanged. The refusal must leave the dialog open and nothing stored.
TEST_F(SetupSheetTest, TheSimmerDialogRefusesAValueOutOfRange)
{
    ServiceMode();
    testing_support::ScriptedMessageBoxes boxes;
    boxes.Answer(IDOK);  // the range message
    const int result = RunSheet([](Sheet& sheet) {
        QWidget* kor = sheet.Show(1);
        testing_ui::WhenModal([](QWidget* dialog) {
            ASSERT_TRUE(testing_ui::ShowAndActivate(dialog));
            auto fill = [dialog](int id, const char* text) {
                QLineEdit* edit = Item<QLineEdit>(dialog, id);
                edit->setText(QString::fromUtf8(text));
            };
            fill(1086, "40");
            fill(1087, "30");
            fill(1088, "100");
            fill(1089, "20");
            fill(1090, "30");
            testing_ui::SaveScreenshot(dialog, QStringLiteral("simmer"));
            QTest::mouseClick(Item<QPushButton>(dialog, IDOK), Qt::LeftButton);
            EXPECT_TRUE(dialog->isVisible()) << "stays open";
            EXPECT_EQ("<missing>", Stored(kDevice, "ecoSimmerDuty"));
            fill(1090, "15");
            QTest::mouseClick(Item<QPushButton>(dialog, IDOK), Qt::LeftButton);
        });
        sheet.Click(kor, 1094);
        EXPECT_EQ("15.00000", Stored(kDevice, "ecoSimmerDuty")) << "written at once";
        EXPECT_EQ("40.00000", Stored(kDevice, "ecoSimmerMainFreq"));
        // Cancelling the sheet does not undo the simmer values: this dialog writes on its own OK,
        // whereas the exposing list waits for the sheet.
        sheet.Press(IDCANCEL);
    });
    EXPECT_EQ(2, result);
    ASSERT_EQ(1u, boxes.Boxes().size());
}

// The probe program's window in a second process of this data root, until the test ends.
class WindowProbe {
public:
    WindowProbe()
    {
        // posix_spawn takes an array of non-const pointers ended by a null, hence the cast.
        char* argv[] = {const_cast<char*>(HWCONF32_WINDOW_PROBE_PATH), nullptr};
        posix_spawn(&pid_, HWCONF32_WINDOW_PROBE_PATH, nullptr, nullptr, argv, environ);
    }
    ~WindowProbe() { Close(); }
    // Waits until its window is announced; false after 10 seconds.
    bool WaitShown() const
    {
        // Needs both signs: the file tells that the probe has got past show(), the lookup that
        // this process can find the window. The loop makes 1000 rounds of 10 ms.
        for (int i = 0; i < 1000; ++i) {
            if (fs::exists(win32::DataRoot() / "probe-shown") &&
                HELPER_FindWindow("Tarvo Quenlar Engraving", 0) != nullptr)
                return true;
            QTest::qWait(10);
        }
        return false;
    }
    bool Raised() const
    {
        // The probe notes the request in its own process and at its own time, so this waits up to
        // 200 rounds of 10 ms, or 2 seconds, before it answers.
        for (int i = 0; i < 200 && !fs::exists(win32::DataRoot() / "probe-raised"); ++i)
            QTest::qWait(10);
        return fs::exists(win32::DataRoot() / "probe-raised");
    }
    // Can be called early and again by the destructor: once the process has been waited for, pid_
    // is 0 and a second call does nothing.
    void Close()
    {
        if (pid_ <= 0)
            return;
        std::ofstream(win32::DataRoot() / "probe-close") << "close\n";
        int status = 0;
        // Blocks until the probe has seen the file and ended, so its window is gone when Close
        // returns.
        waitpid(pid_, &status, 0);
        pid_ = 0;
    }

private:
    pid_t pid_ = 0;
};

// The fall-back is a 16-bit number, low byte first: bytes 02 00 at 1060 give 2. WriteMarker sets
// the low byte to 1, so another value shows that the library has rewritten it.
uint16_t MarkerFallback()
{
    std::ifstream in(win32::DataFolder("windows") / "opmark.drv", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return static_cast<uint16_t>(static_cast<unsigned char>(bytes.at(1060)) |
                                 (static_cast<unsigned char>(bytes.at(1061)) << 8));
}

// The probe stays open through the first run, so searching again finds it once more and the answer
// No ends the sheet with 2. With the probe closed, the second run goes through.
TEST_F(SetupSheetTest, ARunningStationProgramMustBeClosedFirst)
{
    WindowProbe probe;
    ASSERT_TRUE(probe.WaitShown());
    testing_support::ScriptedMessageBoxes boxes;
    boxes.Answer(IDOK);  // 95
    boxes.Answer(IDYES);  // 96: search again
    boxes.Answer(IDNO);   // 96: give up
    const int result = RunSheet([](Sheet& sheet) {
        sheet.Click(sheet.Page(0), 1042);
        sheet.Press(IDOK);
    });
    EXPECT_EQ(2, result);
    const auto shown = boxes.Boxes();
    ASSERT_EQ(3u, shown.size());
    EXPECT_NE(std::string::npos, shown[0].text.find("F0095"));
    EXPECT_NE(std::string::npos, shown[1].text.find("F0096"));
    EXPECT_NE(std::string::npos, shown[2].text.find("F0096"));
    EXPECT_TRUE(probe.Raised()) << "brought to the top";
    EXPECT_EQ("<missing>", Stored(kGlobal, "Measure")) << "nothing of the first page is taken over";

    probe.Close();
    // A stamp 20 hours old and a stored mode of 2 let the confirmed sheet show both changes in the
    // marker: a later stamp and a fall-back of 2 instead of 1.
    WriteMarker(20 * 3600);
    Store(kGlobal, "OPMode", "2");
    const uint32_t before = MarkerStamp();
    boxes.Answer(IDOK);  // 97
    EXPECT_EQ(1, RunSheet([](Sheet& sheet) { sheet.Press(IDOK); }));
    ASSERT_EQ(4u, boxes.Boxes().size());
    EXPECT_NE(std::string::npos, boxes.Boxes()[3].text.find("F0097"));
    EXPECT_GT(MarkerStamp(), before);
    EXPECT_EQ(2, MarkerFallback());
}

// A copy program that notes that it ran.
void InstallCopyProgram(const fs::path& folder, const fs::path& note)
{
    fs::create_directories(folder);
    // A shell script under the program's name, started through its first line. The note's path
    // stands in single quotes, so it may contain spaces but no apostrophe.
    std::ofstream(folder / "filerelay.exe") << "#!/bin/sh\necho ran > '" << note.string() << "'\n";
    fs::permissions(folder / "filerelay.exe", fs::perms::owner_all);
}

TEST_F(SetupSheetTest, AConfirmedSheetStartsTheCopyProgramWhenAsked)
{
    const fs::path ran = win32::DataRoot() / "copy-program-ran";
    const fs::path planted = win32::DataRoot() / "planted-program-ran";
    InstallCopyProgram(win32::InstallRoot(), ran);
    // A second program of the same name in the current directory leaves a different note, which
    // tells the two folders apart.
    InstallCopyProgram(fs::current_path(), planted);
    testing_support::ScriptedMessageBoxes boxes;
    boxes.Answer(IDOK);  // 97
    EXPECT_EQ(1, RunSheet([](Sheet& sheet) { sheet.Press(IDOK); }, 1));
    // The copy program may still be running when the sheet has returned, so its note is awaited
    // for up to 5 seconds.
    for (int i = 0; i < 500 && !fs::exists(ran); ++i)
        QTest::qWait(10);
    EXPECT_TRUE(fs::exists(ran));
    EXPECT_FALSE(fs::exists(planted)) << "never the current directory's";
}

TEST_F(SetupSheetTest, WithoutTheCopyProgramTheSettingsAreTakenOverAllTheSame)
{
    testing_support::ScriptedMessageBoxes boxes;
    boxes.Answer(IDOK);  // 97
    EXPECT_EQ(1, RunSheet([](Sheet& sheet) { sheet.Press(IDOK); }, 1));
    // The usual message stays the only one: a copy program that is not there adds no box and does
    // not change the result.
    EXPECT_EQ(1u, boxes.Boxes().size());
}

TEST_F(SetupSheetTest, BrowseChoosesTheDefaultPathInWindowsForm)
{
    // The folder drives/c of the data root appears as drive C:, so this one must come back as
    // C:\DESIGNS.
    const fs::path designs = win32::DataRoot() / "drives" / "c" / "DESIGNS";
    fs::create_directories(designs);
    const int result = RunSheet([designs](Sheet& sheet) {
        QWidget* apps = sheet.Show(7);
        testing_ui::WhenModal([designs](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(nullptr, dialog);
            EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
            dialog->setDirectory(QString::fromStdString(designs.parent_path().string()));
            dialog->selectFile(QString::fromStdString(designs.string()));
            testing_ui::SaveScreenshot(dialog, QStringLiteral("folder-dialog"));
            // accept() is protected in QFileDialog, so it is called by name through the
            // meta-object.
            QMetaObject::invokeMethod(dialog, "accept");
        });
        sheet.Click(apps, 1058);
        EXPECT_EQ(QStringLiteral("C:\\DESIGNS"), sheet.Text(apps, 1057));
        sheet.Press(IDCANCEL);
    });
    EXPECT_EQ(2, result);
}

TEST_F(SetupSheetTest, TheStatusBoxShowsItsMessage)
{
    InstallStatusBoxWindow();
    HDWGUI_ShowStatusBox(3011);
    QWidget* box = StatusBoxWindow();
    ASSERT_NE(nullptr, box);
    EXPECT_TRUE(box->isVisible());
    char text[512] = {};
    // The expected text comes from the message table itself, so a change of wording does not break
    // the test.
    TRVERROR_GetMessage(3011, text, sizeof text);
    QLabel* label = box->findChild<QLabel*>();
    ASSERT_NE(nullptr, label);
    EXPECT_EQ(QString::fromUtf8(text), label->text());
    testing_ui::SaveScreenshot(box, QStringLiteral("status-box-3011"));
    HDWGUI_HideStatusBox();
    // Lets a deferred removal of the window take place before the check that it is gone.
    testing_ui::DeliverPosted();
    EXPECT_EQ(nullptr, StatusBoxWindow());
}

}  // namespace
