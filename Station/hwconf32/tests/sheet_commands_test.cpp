// The setup sheet's own commands on a fake running sheet: OK, Apply with the left Ctrl key
// toggled, and Install.
#include <gtest/gtest.h>

#include <memory>

#include "Station/hwconf32/InstallPropertySheet.h"
#include "Station/hwconf32/MachinePages.h"
#include "Station/hwconf32/detail/Sheet.h"
#include "Station/hwconf32/tests/PageContext.h"
#include "Station/hwconf32/tests/SetupFixture.h"
#include "platform/win32/KeyState.h"
#include "testing/FakeWindow.h"

namespace {

using hwconf32_test::FakePageContext;
using hwconf32_test::Stored;
using testing_support::FakeWindow;

// A running sheet of fake windows: the sheet with its Apply button and one built page.
class FakeSheetContext : public ui::PropertySheetContext {
public:
    FakeSheetContext(ui::DialogLogic& page, FakeWindow& pageWindow) : page_(page, pageWindow)
    {
        // Apply starts disabled, so that StartingEnablesApply can tell that the sheet itself
        // turned it on.
        sheet_.Add(ID_APPLY_NOW, "Button").Enable(FALSE);
    }
    ui::Window* Wnd() override { return &sheet_; }
    // Only records the result. Ended() stays 0 until the sheet ends, which can't be confused with
    // IDOK, whose value is 1.
    void EndDialog(INT_PTR result) override { ended_ = result; }
    int GetActiveIndex() override { return 0; }
    ui::PropertyPageContext* Page(int index) override { return index == 0 ? &page_ : nullptr; }

    INT_PTR Ended() const { return ended_; }
    FakeWindow& SheetWindow() { return sheet_; }

private:
    FakeWindow sheet_;
    FakePageContext page_;
    INT_PTR ended_ = 0;
};

class ToggledLeftControl : public win32::KeySource {
public:
    SHORT AsyncKeyState(int) override { return 0; }
    // Reports the toggle state of the left Ctrl key alone, while AsyncKeyState says that no key is
    // held down; the sheet must therefore go by the toggle.
    bool IsToggled(int virtualKey) override { return virtualKey == VK_LCONTROL; }
};

class SheetCommandsTest : public hwconf32_test::SetupTest {
protected:
    SheetCommandsTest() : ctx_(page_, pageWindow_)
    {
        // The store object itself serves as the sheet's first page. It is added before
        // OnInitDialog starts the sheet.
        sheet_.AddPage(&hwconf32::Store());
        pageWindow_.Add(1095, "Button");
        sheet_.OnInitDialog(ctx_);
    }

    CInstallPropertySheet sheet_;
    FakeWindow pageWindow_;
    CFZSettings page_;
    // Declared after the page and its window because its constructor receives both; members are
    // constructed in declaration order and destroyed in reverse.
    FakeSheetContext ctx_;
};

TEST_F(SheetCommandsTest, StartingEnablesApply)
{
    EXPECT_TRUE(ctx_.SheetWindow().Child(ID_APPLY_NOW)->IsEnabled());
    EXPECT_STREQ("Tarvo Quenlar Device settings", sheet_.Caption());
    EXPECT_EQ(&hwconf32::Store(), sheet_.FirstPage());
}

TEST_F(SheetCommandsTest, OkInstallsAndEnds)
{
    EXPECT_TRUE(sheet_.OnCommand(ctx_, IDOK));
    EXPECT_EQ(IDOK, ctx_.Ended());
    EXPECT_EQ(1, hwconf32::PendingCopyCommands()) << "the install routine ran";
    EXPECT_EQ(0u, sheet_.m_nInstall);
}

TEST_F(SheetCommandsTest, ApplyWithTheLeftControlToggledWritesEveryLiveEntry)
{
    // With write-back off, the first Apply leaves the changed language out of the registry. The
    // second, with the key toggled, writes "2" despite the switch.
    hwconf32::SetWriteBackSwitch(FALSE);
    hwconf32::Store().m_Language.SetString("2");
    EXPECT_TRUE(sheet_.OnCommand(ctx_, ID_APPLY_NOW));
    EXPECT_EQ(0, ctx_.Ended()) << "Apply keeps the sheet open";
    EXPECT_EQ("<missing>", Stored("1GlobalSettings", "Language"));
    ToggledLeftControl keys;
    // The key source is declared first, so it outlives this object that installs it for the rest
    // of the test.
    win32::ScopedKeySource installed(keys);
    EXPECT_TRUE(sheet_.OnCommand(ctx_, ID_APPLY_NOW));
    EXPECT_EQ("2", Stored("1GlobalSettings", "Language"));
}

TEST_F(SheetCommandsTest, InstallSetsTheFlagAndEndsWithOk)
{
    EXPECT_TRUE(sheet_.OnCommand(ctx_, 1010));
    // Install leaves its mark in m_nInstall and ends with IDOK, the same result as OK; the flag
    // tells the two apart, since OK leaves it at 0.
    EXPECT_EQ(1u, sheet_.m_nInstall);
    EXPECT_EQ(IDOK, ctx_.Ended());
    EXPECT_EQ(0, hwconf32::PendingCopyCommands()) << "no install routine";
    EXPECT_FALSE(sheet_.OnCommand(ctx_, IDCANCEL)) << "Cancel is the host's";
}

}  // namespace
