// The Qt property-sheet host: pages built at their first activation, leaving a page, OK, Apply,
// Cancel and the release of every page.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

#include <string>
#include <vector>

#include "platform/ui/qt/ControlIds.h"
#include "platform/ui/qt/LogicDialog.h"
#include "platform/ui/qt/PropertySheetHost.h"
#include "testing/ui/UiTesting.h"

namespace {

// A page with one edit (1001) whose text it keeps; it records what the host calls.
class RecordingPage : public ui::PropertyPageLogic {
public:
    // The log is held by reference and shared with the sheet and the other pages, so one vector
    // shows the order of calls across them. It must outlive the page, because OnRelease still
    // writes to it.
    RecordingPage(int templateId, const char* caption, std::vector<std::string>& log)
        : ui::PropertyPageLogic(templateId, caption), log_(log)
    {
    }
    BOOL OnInitDialog(ui::DialogContext& ctx) override
    {
        log_.push_back(std::string(Caption()) + std::string(" init"));
        return ui::PropertyPageLogic::OnInitDialog(ctx);
    }
    void DoDataExchange(CDataExchange* pDX) override { DDX_Text(pDX, 1001, text); }
    BOOL OnSetActive(ui::PropertyPageContext&) override
    {
        log_.push_back(std::string(Caption()) + std::string(" active"));
        return TRUE;
    }
    // A FALSE result keeps the page active. With keep unset, the result is that of
    // UpdateData(TRUE), which saves the edit into text, so leaving the page is what stores its
    // contents.
    BOOL OnKillActive(ui::PropertyPageContext& ctx) override
    {
        log_.push_back(std::string(Caption()) + std::string(" kill"));
        return keep ? FALSE : ctx.UpdateData(TRUE);
    }
    BOOL OnApply(ui::PropertyPageContext&) override
    {
        log_.push_back(std::string(Caption()) + std::string(" apply"));
        return TRUE;
    }
    // ctx is null for a page that was never built. The log text keeps the two cases apart, and
    // nothing here may use ctx without that check.
    void OnRelease(ui::PropertyPageContext* ctx) override
    {
        log_.push_back(std::string(Caption()) + std::string(ctx != nullptr ? " release" : " release unbuilt"));
    }
    CString text;
    bool keep = false;

private:
    std::vector<std::string>& log_;
};

// Logs into the same vector as the pages. OnCommand returns FALSE for each id, which leaves the
// host to carry on with its own handling, such as ending the sheet after OK.
class RecordingSheet : public ui::PropertySheetLogic {
public:
    explicit RecordingSheet(std::vector<std::string>& log) : ui::PropertySheetLogic("Settings"), log_(log) {}
    BOOL OnInitDialog(ui::PropertySheetContext& ctx) override
    {
        log_.push_back("sheet init");
        // The button is enabled here because the test clicks it later, and Qt delivers no click to
        // a disabled button.
        if (ui::Window* apply = ctx.Wnd()->Item(ID_APPLY_NOW))
            apply->Enable(TRUE);
        return TRUE;
    }
    BOOL OnCommand(ui::PropertySheetContext&, int id) override
    {
        log_.push_back("sheet command " + std::to_string(id));
        return FALSE;
    }

private:
    std::vector<std::string>& log_;
};

// Both templates use this builder, so id 1001 exists once per page. A test must therefore look the
// edit up from the page widget and not from the host.
void BuildEditPage(QDialog* page)
{
    auto* layout = new QVBoxLayout(page);
    auto* edit = new QLineEdit(page);
    ui::SetDlgCtrlID(edit, 1001);
    layout->addWidget(edit);
}

// Installs the Qt presenter for one test and puts the former one back afterwards. Templates 501
// and 502 are registered but not 503, which works because no test activates the third page.
class PropertySheetHostTest : public testing::Test {
protected:
    PropertySheetHostTest() : previous_(ui::InstallQtPropertySheetPresenter())
    {
        ui::RegisterDialogTemplate("SHEETTEST", 501, &BuildEditPage);
        ui::RegisterDialogTemplate("SHEETTEST", 502, &BuildEditPage);
    }
    ~PropertySheetHostTest() override { ui::SetPropertySheetPresenter(std::move(previous_)); }

    // Declared before the sheet and the pages, which bind references to it. Members are destroyed
    // in reverse order, so the log goes after them.
    std::vector<std::string> log_;
    RecordingSheet sheet_{log_};
    RecordingPage first_{501, "First", log_};
    RecordingPage second_{502, "Second", log_};
    RecordingPage third_{503, "Third", log_};

private:
    ui::PropertySheetPresenter previous_;
};

TEST_F(PropertySheetHostTest, PagesAreBuiltWhenFirstShownAndAppliedOnOk)
{
    for (RecordingPage* page : {&first_, &second_, &third_})
        sheet_.AddPage(page);
    // DoModalSheet returns only when the sheet has ended, so the steps to run inside it are handed
    // over beforehand.
    testing_ui::WhenModal([this](QWidget* modal) {
        auto* host = qobject_cast<ui::PropertySheetHost*>(modal);
        ASSERT_NE(nullptr, host);
        ASSERT_TRUE(testing_ui::ShowAndActivate(host));
        EXPECT_EQ(QStringLiteral("Settings"), host->windowTitle());
        EXPECT_EQ(QStringLiteral("Second"), host->Tabs()->tabText(1));
        EXPECT_EQ(nullptr, host->PageWidget(1)) << "not built before its first activation";
        EXPECT_TRUE(qobject_cast<QPushButton*>(ui::GetDlgItem(host, ID_APPLY_NOW))->isEnabled());
        QTest::keyClicks(ui::GetDlgItem(host->PageWidget(0), 1001), QStringLiteral("one"));
        // The refused attempt logs the first "First kill" and the tab goes back to 0. With keep
        // cleared, the second attempt logs another kill, saves "one", and only then is the second
        // page built and activated.
        first_.keep = true;
        host->Tabs()->setCurrentIndex(1);
        EXPECT_EQ(0, host->Tabs()->currentIndex()) << "the page refused to be left";
        first_.keep = false;
        host->Tabs()->setCurrentIndex(1);
        EXPECT_EQ(1, host->GetActiveIndex());
        ASSERT_NE(nullptr, host->PageWidget(1));
        // Apply reaches the built pages in order, then the sheet gets the command 12321. No page
        // is killed by it, so the active page stays active.
        QTest::mouseClick(qobject_cast<QPushButton*>(ui::GetDlgItem(host, ID_APPLY_NOW)), Qt::LeftButton);
        // OK applies the built pages again before the sheet sees command 1, and the active second
        // page is killed last, before the releases.
        QTest::mouseClick(qobject_cast<QPushButton*>(ui::GetDlgItem(host, IDOK)), Qt::LeftButton);
    });
    EXPECT_EQ(IDOK, ui::DoModalSheet("SHEETTEST", sheet_, nullptr));
    // OnApply exchanges no data here, so the text can only have come from the successful
    // OnKillActive.
    EXPECT_EQ("one", std::string(first_.text));
    const std::vector<std::string> expected = {
        "First init", "First active", "sheet init", "First kill", "First kill", "Second init", "Second active",
        "First apply", "Second apply", "sheet command 12321", "First apply", "Second apply", "sheet command 1",
        "Second kill", "First release", "Second release", "Third release unbuilt"};
    EXPECT_EQ(expected, log_);
}

TEST_F(PropertySheetHostTest, CancelEndsTheSheetWithoutApplying)
{
    sheet_.AddPage(&first_);
    testing_ui::WhenModal([](QWidget* modal) {
        ASSERT_TRUE(testing_ui::ShowAndActivate(modal));
        QTest::mouseClick(qobject_cast<QPushButton*>(ui::GetDlgItem(modal, IDCANCEL)), Qt::LeftButton);
    });
    EXPECT_EQ(IDCANCEL, ui::DoModalSheet("SHEETTEST", sheet_, nullptr));
    // Cancel sends command 2 to the sheet and then releases the page. There is no kill and no
    // apply, so the edit is not saved, yet the release still happens.
    const std::vector<std::string> expected = {"First init", "First active", "sheet init", "sheet command 2",
                                               "First release"};
    EXPECT_EQ(expected, log_);
}

}  // namespace
