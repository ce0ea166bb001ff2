// The setup sheet's page rules on fake controls: the exchange of the machine and application
// pages with the setup entries, the first page's own entries, the device change, the unit texts
// and the delay measurement.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Station/hwconf32/MachinePages.h"
#include "Station/hwconf32/tests/PageContext.h"
#include "Station/hwconf32/tests/SetupFixture.h"
#include "platform/hwview/HwView32.h"
#include "platform/ports/Rtime32.h"
#include "testing/clock/VirtualClock.h"
#include "testing/ports/HwViewRecorder.h"

namespace {

using hwconf32_test::FakePageContext;
using hwconf32_test::Store;
using hwconf32_test::Stored;
using testing_support::FakeWindow;

constexpr const char* kDevice = "Record Station";
constexpr const char* kGlobal = "1GlobalSettings";

// The page's controls as fake windows: edits, check boxes and the lists with their template
// items.
void AddBoundControls(FakeWindow& page, const hwconf32::CBoundPage& logic)
{
    for (size_t i = 0; i < logic.BindingCount(); ++i) {
        const hwconf32::SetupBinding& b = logic.Bindings()[i];
        // Several bindings may name the same control; the window made for the first one serves
        // them all.
        if (page.Child(b.control) != nullptr)
            continue;
        switch (b.kind) {
        case hwconf32::SetupBinding::kNumber:
        case hwconf32::SetupBinding::kText:
            page.Add(b.control, "Edit");
            break;
        case hwconf32::SetupBinding::kCheck:
            page.Add(b.control, "Button");
            break;
        case hwconf32::SetupBinding::kTextList:
        case hwconf32::SetupBinding::kIndexList: {
            FakeWindow& list = page.Add(b.control, "ComboBox");
            // The items stand in the order of the dialog template, since the index lists are read
            // by position. List 1011 starts with six laser types, and the tests count on that
            // number.
            std::vector<const char*> items;
            if (b.control == 1011)
                items = {"M500", "M800", "N1000", "88P-4", "Millennia 5i", "K250"};
            else if (b.control == 1024)
                items = {"RGB", "XYZ"};
            else
                items = {"0", "180 ", "90 CW", "90 CCW"};
            for (const char* item : items)
                list.AddString(item);
            break;
        }
        }
    }
}

// One page, built and loaded as the sheet does on its first activation.
template <class Page>
struct PageUnderTest {
    Page logic;
    FakeWindow window;
    // Holds references to the page logic and the window, so it has to be declared after both of
    // them.
    FakePageContext ctx{logic, window};

    PageUnderTest()
    {
        AddBoundControls(window, logic);
        // These controls are added by number, apart from the binding table. Among them are 1057
        // for the path and 1069 to 1071 for the emulation bits, which belong to the first page's
        // own entries.
        for (int id : {1057, 1072, 1051, 1094})
            window.Add(id, "Edit");
        for (int id : {1060, 1069, 1070, 1071})
            window.Add(id, "Button");
    }
    void Start()
    {
        logic.OnInitDialog(ctx);
        logic.OnSetActive(ctx);
    }
    // The control must be one that the constructor has added, because the lookup result is used
    // without a check.
    void Type(int id, const char* text) { window.Child(id)->SetText(text); }
    // TRUE moves the controls' contents into the entries and FALSE shows the entries in the
    // controls, as in MFC. A result of zero means that the exchange was refused.
    bool Save() { return ctx.UpdateData(TRUE) != 0; }
    std::string Text(int id) { return std::string(window.Child(id)->Text()); }
};

class SetupPagesTest : public hwconf32_test::SetupTest {};

// The stored text and the text shown again are kept apart because their formats differ: an entry
// is stored with five decimals, such as 250.00000, while the control shows it in the format of its
// binding, here 250.0.
struct NumberCase {
    const char* page;
    int control;
    const char* typed;
    const char* entry;
    const char* stored;
    const char* shownAgain;
};

template <class Page>
void RunNumberCase(const NumberCase& c)
{
    PageUnderTest<Page> page;
    page.Start();
    page.Type(c.control, c.typed);
    ASSERT_TRUE(page.Save());
    EXPECT_EQ(c.stored, Stored(kDevice, c.entry)) << c.page << " " << c.control << " " << c.typed;
    // Shows the entry again over the typed text, so the check sees the limited value and not what
    // was typed.
    page.ctx.UpdateData(FALSE);
    EXPECT_EQ(c.shownAgain, page.Text(c.control)) << c.page << " " << c.control;
}

TEST_F(SetupPagesTest, NumbersAreLimitedAndFormattedByTheirBinding)
{
    // 300 is cut to the upper limit of 250, while -5 passes, so this binding does not stop at
    // zero. A text without a number counts as 0.
    const NumberCase fz[] = {
        {"FZ", 1014, "300", "Plotpower", "250.00000", "250.0"},
        {"FZ", 1014, "-5", "Plotpower", "-5.00000", "-5.0"},
        {"FZ", 1012, "abc", "RPMMin", "0.00000", "0.0"},
    };
    for (const NumberCase& c : fz)
        RunNumberCase<CFZSettings>(c);
    // Values are pulled to the nearer limit: 0 becomes 1, and 1500 becomes 999. 12.345678 is
    // rounded to five decimals, and 1e999, too large for a double, ends at the upper limit like
    // any other large number.
    const NumberCase zeb[] = {
        {"MB/ZEB", 619, "0", "RowsBetween2Valves", "1.00000", "1"},
        {"MB/ZEB", 1035, "1500", "ValveCount", "999.00000", "999"},
        {"MB/ZEB", 1037, "12.345678", "UMAfterOneBlock", "12.34568", "12.34568"},
        {"MB/ZEB", 1038, "1e999", "ValveCountStartOffset", "999.00000", "999"},
    };
    for (const NumberCase& c : zeb)
        RunNumberCase<CZebSettings>(c);
    const NumberCase kor[] = {{"KOR/KOX", 1012, "455.5", "RPMMin", "455.50000", "455.5"}};
    for (const NumberCase& c : kor)
        RunNumberCase<CKOSettings>(c);
}

TEST_F(SetupPagesTest, AWholeNumberThatDoesNotFitShowsItsLowSixteenBits)
{
    // 70000 - 65536 = 4464. The limit of 999 works when the page is saved and not when a stored
    // value is shown, so the low sixteen bits appear as they are. A stored "nan" is shown as 0.
    Store(kDevice, "ValveCount", "70000");
    Store(kDevice, "RowsBetween2Valves", "nan");
    PageUnderTest<CZebSettings> page;
    page.Start();
    EXPECT_EQ("4464", page.Text(1035));
    EXPECT_EQ("0", page.Text(619));
}

TEST_F(SetupPagesTest, ListsSelectByTheStoredValue)
{
    // None of the three stored values is among the items of its list, and each list deals with
    // that in its own way.
    Store(kDevice, "Lasertype", "K300");
    Store(kDevice, "Scanoptic", "ABC");
    Store(kDevice, "RotationAngleExternalFiles", "45");
    {
        PageUnderTest<CKOSettings> kor;
        kor.Start();
        FakeWindow* list = kor.window.Child(1011);
        // Six template items and the added K300. The unknown type is kept as a choice, so saving
        // the page does not lose it.
        EXPECT_EQ(7, list->GetCount()) << "the stored laser type is added";
        EXPECT_EQ("K300", std::string(list->Text()));
    }
    {
        PageUnderTest<CWDSSettings> wds;
        wds.Start();
        // This list takes no additions: the unknown "ABC" leaves it at two items and selects the
        // first.
        EXPECT_EQ(2, wds.window.Child(1024)->GetCount());
        EXPECT_EQ("RGB", std::string(wds.window.Child(1024)->Text()));
        wds.window.Child(1024)->SetCurSel(1);
        ASSERT_TRUE(wds.Save());
        EXPECT_EQ("XYZ", Stored(kDevice, "Scanoptic"));
    }
    PageUnderTest<CAppSettings> app;
    app.Start();
    // An angle of 45 fits none of the items, so item 0 is selected.
    EXPECT_EQ(0, app.window.Child(1062)->GetCurSel());
    app.window.Child(1062)->SetCurSel(3);
    ASSERT_TRUE(app.Save());
    // An index list stores the value that belongs to the position: item 3, "90 CCW", gives -90,
    // and neither the index nor the item's text is kept.
    EXPECT_EQ("-90.00000", Stored(kDevice, "RotationAngleExternalFiles"));
    app.window.Child(1062)->SetCurSel(-1);
    ASSERT_TRUE(app.Save());
    EXPECT_EQ("0.00000", Stored(kDevice, "RotationAngleExternalFiles")) << "no selection counts as item 0";
}

TEST_F(SetupPagesTest, TheEmulationBitsAreTheFirstPagesAndWaitForTheSheet)
{
    // 6 is 4 + 2, so the check box for bit 1 is clear and those for bits 2 and 4 are set.
    Store(kGlobal, "Emulation", "6");
    PageUnderTest<CAppSettings> app;
    app.Start();
    EXPECT_EQ(0, app.window.Child(1069)->GetCheck());
    EXPECT_EQ(1, app.window.Child(1070)->GetCheck()) << "Emulate CAN";
    EXPECT_EQ(1, app.window.Child(1071)->GetCheck()) << "Emulate KPD";
    EXPECT_TRUE(app.ctx.Modified());
    app.window.Child(1069)->SetCheck(1);
    app.window.Child(1070)->SetCheck(0);
    app.Type(1057, "D:\\DESIGNS\\");
    ASSERT_TRUE(app.Save());
    // Bit 1 was switched on and bit 2 off, while bit 4 stayed: 1 + 4 = 5. The value is put
    // together from all three boxes.
    EXPECT_STREQ("5", hwconf32::Store().m_Emulation.GetString());
    EXPECT_STREQ("D:\\DESIGNS\\", hwconf32::Store().m_Path.GetString());
    EXPECT_EQ("6", Stored(kGlobal, "Emulation")) << "the store's own entries are written with the store";
    // Deleting the store writes its members to the registry, so the same values that were held
    // back above are found there afterwards.
    hwconf32::DeleteStore();
    EXPECT_EQ("5", Stored(kGlobal, "Emulation"));
    EXPECT_EQ("D:\\DESIGNS\\", Stored(kGlobal, "Path"));
}

TEST_F(SetupPagesTest, ALongStoredTextIsKeptWhole)
{
    // At 300 characters the text is longer than a buffer of 256 bytes, so a cut on loading,
    // showing or saving would be noticed.
    const std::string longAddress(300, '7');
    Store(kGlobal, "Device9000IPAddress", longAddress.c_str());
    PageUnderTest<CVxWSettings> page;
    page.Start();
    EXPECT_EQ(longAddress, page.Text(1073));
    ASSERT_TRUE(page.Save());
    EXPECT_EQ(longAddress, Stored(kGlobal, "Device9000IPAddress"));
}

// The first page on fake controls, with a device list of the default tree.
struct BasePage {
    FakeWindow window;
    // The first page is the store object itself and is not owned here, so the store must outlive
    // this fixture.
    CSetup* logic;
    // Held by pointer because it is made at the end of the constructor, once the window has its
    // title and all its controls.
    std::unique_ptr<FakePageContext> ctx;

    explicit BasePage(CSetup& store) : logic(&store)
    {
        window.SetText("Base settings");
        window.Add(1003, "ComboBox");
        window.Add(1040, "ComboBox");
        for (int id : {1041, 1042, 1043, 1044, 1095, 1038, 1046})
            window.Add(id, "Button");
        for (int id : {1072, 1096, 1097})
            window.Add(id, "Edit");
        ctx = std::make_unique<FakePageContext>(store, window);
    }
    void Start()
    {
        logic->OnInitDialog(*ctx);
        // The same order as in PageUnderTest: the dialog is initialised once and then activated,
        // and only after both are the controls filled.
        logic->OnSetActive(*ctx);
    }
};

void DefaultSection(const char* section)
{
    // The device list is made from the sections of the defaults tree. The value itself does not
    // matter; it only brings the section into being.
    station_test::SetUserValue((std::string("Software\\TarvoTrv\\DefaultSettings\\") + section).c_str(), "RPMMin",
                               "300");
}

TEST_F(SetupPagesTest, TheFirstPageShowsTheStoredSettings)
{
    // No language has the number 7, and the page then shows English. "0" for the measure means
    // inch.
    Store(kGlobal, "Language", "7");
    Store(kGlobal, "Measure", "0");
    for (const char* section : {"zeb 2", "KOR9100", "1GlobalSettings", "Alpha"})
        DefaultSection(section);
    BasePage page(hwconf32::Store());
    page.Start();
    EXPECT_EQ((std::vector<std::string>{"Alpha", "KOR9100", "zeb 2"}), page.window.Child(1003)->Items())
        << "sorted without case, the global section left out";
    // The selection forced by the list is also taken into the store at once, without a save.
    EXPECT_STREQ("Alpha", hwconf32::Store().m_Device.GetString()) << "item 0 when the device is not listed";
    EXPECT_EQ("English", std::string(page.window.Child(1040)->Text()));
    EXPECT_EQ(1, page.window.Child(1042)->GetCheck()) << "inch";
    EXPECT_EQ(1, page.window.Child(1044)->GetCheck()) << "dpmm";
    EXPECT_EQ("10.000", std::string(page.window.Child(1097)->Text()));
    EXPECT_EQ("Base settings - Version: 5.00/00", std::string(page.window.Text()));
    EXPECT_EQ("Emulation is: OFF", std::string(page.window.Child(1072)->Text()));
    EXPECT_TRUE(page.ctx->Modified());

    page.window.Child(1040)->SetCurSel(1);  // German in the stored order of names
    ASSERT_TRUE(page.ctx->UpdateData(TRUE));
    EXPECT_STREQ("1", hwconf32::Store().m_Language.GetString());
    // The list position and the language number are different things: position 2 stores the number
    // 3, so the page has to translate between them.
    page.window.Child(1040)->SetCurSel(2);  // Italian, number 3
    ASSERT_TRUE(page.ctx->UpdateData(TRUE));
    EXPECT_STREQ("3", hwconf32::Store().m_Language.GetString());
}

TEST_F(SetupPagesTest, AnEmptyDeviceListLeavesTheDevice)
{
    // The device has a stored name but no section in the defaults tree, which leaves the list
    // empty.
    Store(kGlobal, "Device", "KOR9100");
    BasePage page(hwconf32::Store());
    page.Start();
    EXPECT_EQ(0, page.window.Child(1003)->GetCount());
    // Saving with nothing selected must not overwrite the device with an empty name.
    ASSERT_TRUE(page.ctx->UpdateData(TRUE));
    EXPECT_STREQ("KOR9100", hwconf32::Store().m_Device.GetString());
}

TEST_F(SetupPagesTest, ChoosingAnotherDeviceReloadsThePagesFromItsSection)
{
    for (const char* section : {"KOR9100", "KOR9300"})
        DefaultSection(section);
    // Different values in the two sections make it visible which of them a page has read.
    Store("KOR9100", "RPMMin", "400");
    Store("KOR9300", "RPMMin", "500");
    Store(kGlobal, "Device", "KOR9100");
    CSetup& store = hwconf32::Store();
    BasePage base(store);
    base.Start();
    PageUnderTest<CKOSettings> kor;
    kor.Start();
    EXPECT_EQ("400.0", kor.Text(1012));

    // Position 1 is KOR9300 in the sorted list. Setting the selection from code sends no
    // notification, so the next line delivers the change to the page by hand.
    base.window.Child(1003)->SetCurSel(1);
    store.OnCommand(*base.ctx, 1003, CBN_SELCHANGE);
    EXPECT_STREQ("KOR9300", store.m_Device.GetString());
    EXPECT_STREQ("KOR9300", hwconf32::GetLastShownDevice());
    // Entry 0 is kept per device, so its section follows the newly chosen device immediately.
    EXPECT_STREQ("KOR9300", store.EntrySection(0));
    // The other page does not change by itself: it reads the new section when it is activated
    // again, as happens when the user turns to its tab.
    kor.logic.OnSetActive(kor.ctx);
    EXPECT_EQ("500.0", kor.Text(1012));
    // The last shown device is state shared by the whole program, so it is set to a name that is
    // no device here before later tests run.
    hwconf32::SetLastShownDevice("Nothing");
}

TEST_F(SetupPagesTest, ResetDelayMeasuresUnderTheStatusBox)
{
    // The delay is measured against the virtual clock, so the result doesn't depend on the speed
    // or load of the machine, and the comparison at the end can measure a second time and expect
    // the same number.
    testing_support::ScopedVirtualClock clock;
    testing_support::HwViewRecorder recorder;
    BasePage page(hwconf32::Store());
    EXPECT_TRUE(hwconf32::Store().OnCommand(*page.ctx, 1038, BN_CLICKED));
    const auto calls = recorder.Calls();
    // Exactly two calls in this order: the status box is shown before the measurement and taken
    // away after it, so it cannot stay on the screen.
    ASSERT_EQ(2u, calls.size());
    EXPECT_EQ(testing_support::HwViewCall::Kind::kShowStatusBox, calls[0].kind);
    EXPECT_EQ(3011u, calls[0].messageId);
    EXPECT_EQ(testing_support::HwViewCall::Kind::kHideStatusBox, calls[1].kind);
    EXPECT_EQ(std::to_string(REALTIME_InitDelay(0)), hwconf32::Store().m_Delay.GetString());
}

TEST_F(SetupPagesTest, UnitTextsFollowTheUnitSettings)
{
    FakeWindow dialog;
    for (int id : {1001, 1002, 1003})
        dialog.Add(id, "Static", "unit");
    // Each item pairs a control with a kind of unit: 0 is the resolution and 1 the length. Control
    // 9999 does not exist and is passed over, and the unknown kind 7 leaves the text of 1003 as it
    // was.
    const MEASUREITEM items[] = {{1001, 0}, {1002, 1}, {9999, 1}, {1003, 7}};
    HDWSETUP_ReplaceMeasureItemText(ui::HandleOf(&dialog), items, 4);
    EXPECT_EQ("p/mm", std::string(dialog.Child(1001)->Text()));
    EXPECT_EQ("mm", std::string(dialog.Child(1002)->Text()));
    EXPECT_EQ("unit", std::string(dialog.Child(1003)->Text()));
    // The units are changed in the store object only, and the next call already uses them, so the
    // texts come from the store's current members and not from the registry.
    hwconf32::Store().m_Resolution.SetString("0");
    hwconf32::Store().m_Measure.SetString("0");
    HDWSETUP_ReplaceMeasureItemText(ui::HandleOf(&dialog), items, 4);
    EXPECT_EQ("dpi", std::string(dialog.Child(1001)->Text()));
    EXPECT_EQ("inch", std::string(dialog.Child(1002)->Text()));
    // Nothing happens without a window, a table or a count.
    HDWSETUP_ReplaceMeasureItemText(nullptr, items, 4);
    HDWSETUP_ReplaceMeasureItemText(ui::HandleOf(&dialog), nullptr, 4);
    HDWSETUP_ReplaceMeasureItemText(ui::HandleOf(&dialog), items, 0);
    // The handle outlives its window, which is gone at the end of the inner block. The call must
    // recognise this and return without touching the window.
    HWND stale = nullptr;
    {
        FakeWindow gone;
        stale = ui::HandleOf(&gone);
    }
    HDWSETUP_ReplaceMeasureItemText(stale, items, 4);
}

}  // namespace
