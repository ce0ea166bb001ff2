// The Qt host of property sheets.
#include "platform/ui/qt/PropertySheetHost.h"

#include <QApplication>
#include <QDialogButtonBox>

#include <algorithm>
#include <QLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

#include "platform/mfc/String.h"
#include "platform/ui/qt/ControlEvents.h"
#include "platform/ui/qt/ControlIds.h"
#include "platform/ui/qt/LogicDialog.h"
#include "platform/ui/qt/QtWindow.h"
#include "platform/ui/qt/UserMessage.h"
#include "platform/win32/DebugOutput.h"

namespace ui {

// One page: its window (a dialog window inside its tab) and the context its logic sees.
class PropertySheetHost::PageSlot : public QDialog, public PropertyPageContext {
public:
    // Qt::Widget overrides the window flag a QDialog would otherwise have, so the page sits inside
    // its tab and does not open as a window.
    PageSlot(PropertyPageLogic& logic, QWidget* parent) : QDialog(parent, Qt::Widget), logic_(logic) {}

    PropertyPageLogic& Logic() { return logic_; }
    bool Built() const { return built_; }
    void SetBuilt() { built_ = true; }

    Window* Wnd() override { return QtWindow::Of(this); }
    BOOL UpdateData(BOOL save) override { return ui::UpdateData(logic_, Wnd(), save); }
    // A page ends nothing by itself: the sheet ends with the result.
    void EndDialog(INT_PTR result) override
    {
        // window() is the top-level window around the page. If that is not a sheet, the call does
        // nothing.
        if (auto* host = qobject_cast<PropertySheetHost*>(window()))
            host->EndDialog(result);
    }
    void SetModified(BOOL changed) override { modified_ = changed != 0; }

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == UserMessageEvent::EventType()) {
            auto* message = static_cast<UserMessageEvent*>(event);
            message->setResult(logic_.OnMessage(*this, message->message(), message->wParam(), message->lParam()));
            return true;
        }
        return QDialog::event(event);
    }

private:
    PropertyPageLogic& logic_;
    bool built_ = false;
    bool modified_ = false;
};

namespace {

INT_PTR PresentSheetWithQt(const char* module, PropertySheetLogic& sheet, HWND owner)
{
    QWidget* parent = QtWindow::WidgetOf(owner);
    if (!parent)
        parent = QApplication::activeWindow();
    PropertySheetHost host(module, sheet, parent ? parent->window() : nullptr);
    const int result = host.exec();
    // OnRelease runs while the sheet and its page windows still exist. The destructor calls
    // Release again, which then returns at once.
    host.Release();
    return result;
}

}  // namespace

PropertySheetHost::PropertySheetHost(const char* module, PropertySheetLogic& sheet, QWidget* owner)
    : QDialog(owner), module_(module ? module : ""), sheet_(sheet), tabs_(new QTabWidget(this))
{
    setWindowTitle(QString::fromUtf8(static_cast<LPCTSTR>(sheet.Caption())));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    auto* buttons = new QDialogButtonBox(this);
    auto* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    auto* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    auto* apply = buttons->addButton(QStringLiteral("&Apply"), QDialogButtonBox::ApplyRole);
    SetDlgCtrlID(ok, IDOK);
    SetDlgCtrlID(cancel, IDCANCEL);
    SetDlgCtrlID(apply, ID_APPLY_NOW);
    ok->setDefault(true);
    apply->setEnabled(false);
    layout->addWidget(buttons);
    connect(ok, &QPushButton::clicked, this, &PropertySheetHost::accept);
    connect(cancel, &QPushButton::clicked, this, &PropertySheetHost::reject);
    connect(apply, &QPushButton::clicked, this, &PropertySheetHost::Apply);

    for (int index = 0; index < sheet.GetPageCount(); ++index) {
        PropertyPageLogic* logic = sheet.GetPage(index);
        // The page has two owners, its Qt parent and the unique_ptr. Deleting it through the
        // unique_ptr detaches it from the parent, so it is not deleted twice.
        auto slot = std::make_unique<PageSlot>(*logic, tabs_);
        SetDialogWindow(slot.get());
        tabs_->addTab(slot.get(), QString::fromUtf8(static_cast<LPCTSTR>(logic->Caption())));
        pages_.push_back(std::move(slot));
    }
    // Connected after the tabs are added, because adding the first one already changes the current
    // index from -1 to 0.
    connect(tabs_, &QTabWidget::currentChanged, this, &PropertySheetHost::TabChanged);
}

PropertySheetHost::~PropertySheetHost()
{
    // Runs before the pages are cleared, since OnRelease is handed the page as its context.
    Release();
    // The page windows go before the tab widget that shows them, which must not report the
    // tabs it loses on the way.
    disconnect(tabs_, nullptr, this, nullptr);
    pages_.clear();
}

Window* PropertySheetHost::Wnd() { return QtWindow::Of(this); }

void PropertySheetHost::EndDialog(INT_PTR result) { done(static_cast<int>(result)); }

int PropertySheetHost::GetActiveIndex() { return active_; }

// Null for an index out of range and for a page not yet activated. A page counts as built before
// its OnInitDialog runs, so it can already be fetched from there.
PropertyPageContext* PropertySheetHost::Page(int index)
{
    if (index < 0 || index >= static_cast<int>(pages_.size()) || !pages_[static_cast<size_t>(index)]->Built())
        return nullptr;
    return pages_[static_cast<size_t>(index)].get();
}

QWidget* PropertySheetHost::PageWidget(int index) const
{
    if (index < 0 || index >= static_cast<int>(pages_.size()) || !pages_[static_cast<size_t>(index)]->Built())
        return nullptr;
    return pages_[static_cast<size_t>(index)].get();
}

bool PropertySheetHost::Build(int index)
{
    // The index is not checked here; Activate has done so.
    PageSlot& slot = *pages_[static_cast<size_t>(index)];
    if (slot.Built())
        return true;
    const DialogTemplateBuilder builder = FindDialogTemplate(module_.c_str(), slot.Logic().TemplateId());
    // A page without a template stays empty but is still marked as built, so its logic takes part
    // in OnInitDialog and OnApply like the others.
    if (!builder) {
        CString line;
        line.Format("Page %d of %s not shown: no template is registered", slot.Logic().TemplateId(),
                    module_.c_str());
        OutputDebugString(line);
    } else {
        // Controls made under a shown window stay hidden: the page is built hidden and shown
        // again, which shows every control its template did not hide.
        const bool shown = slot.isVisible();
        slot.hide();
        builder(&slot);
        if (shown)
            slot.show();
    }
    slot.SetBuilt();
    // The sheet grows to hold its largest page built so far.
    if (QLayout* pageLayout = slot.layout())
        pageLayout->activate();
    // The sheet grows by what the page lacks in each direction and never shrinks. A page needing
    // 400 x 300 in a room of 360 x 320 widens the sheet by 40 and leaves its height alone. Before
    // the sheet is visible nothing is resized here; showEvent fits the size.
    const QSize need = slot.sizeHint();
    const QSize room = isVisible() ? slot.size() : QSize(0, 0);
    if (isVisible() && (need.width() > room.width() || need.height() > room.height()))
        resize(size() + QSize(std::max(0, need.width() - room.width()), std::max(0, need.height() - room.height())));
    PageSlot* page = &slot;
    // The page is the root, so its controls end with it and their ids are read in its own id
    // space. The connection precedes OnInitDialog, so texts set there already reach OnCommand as
    // EN_CHANGE, unlike in LogicDialog.
    ConnectControlEvents(page, [page](QWidget* control, int code) {
        page->Logic().OnCommand(*page, GetDlgCtrlID(control), code);
    });
    slot.Logic().OnInitDialog(slot);
    return static_cast<bool>(builder);
}

void PropertySheetHost::Activate(int index)
{
    if (index < 0 || index >= static_cast<int>(pages_.size()))
        return;
    Build(index);
    // Set before OnSetActive, so that GetActiveIndex called from it names the new page.
    active_ = index;
    PageSlot& slot = *pages_[static_cast<size_t>(index)];
    slot.Logic().OnSetActive(slot);
}

void PropertySheetHost::TabChanged(int index)
{
    // Ignores the changes the host makes itself: the return to a tab that refused to be left, and
    // the first selection in showEvent.
    if (switching_ || !initialised_)
        return;
    if (active_ >= 0 && active_ != index) {
        PageSlot& left = *pages_[static_cast<size_t>(active_)];
        // The tab widget has already switched, so a refusal has to switch it back. Leaving page 0
        // for page 2, setCurrentIndex(0) reports index 0 again; without switching_ that would
        // reach Activate and call OnSetActive on a page that was never left.
        if (!left.Logic().OnKillActive(left)) {
            switching_ = true;
            tabs_->setCurrentIndex(active_);
            switching_ = false;
            return;
        }
    }
    Activate(index);
}

bool PropertySheetHost::ApplyPages()
{
    // Stops at the first refusal, and the pages before it stay applied. Pages never activated are
    // skipped, as they have no controls to read.
    for (auto& slot : pages_) {
        if (slot->Built() && !slot->Logic().OnApply(*slot))
            return false;
    }
    return true;
}

void PropertySheetHost::accept()
{
    // The order matters: the pages apply first, then the sheet's logic may take over the command
    // by returning non-zero, and last the active page may refuse to be left. Each of these keeps
    // the sheet open.
    if (!ApplyPages())
        return;
    if (sheet_.OnCommand(*this, IDOK))
        return;
    if (active_ >= 0) {
        PageSlot& slot = *pages_[static_cast<size_t>(active_)];
        if (!slot.Logic().OnKillActive(slot))
            return;
    }
    done(IDOK);
}

void PropertySheetHost::reject()
{
    // Cancel asks only the sheet's logic; the pages get neither OnApply nor OnKillActive.
    if (!sheet_.OnCommand(*this, IDCANCEL))
        done(IDCANCEL);
}

void PropertySheetHost::Apply()
{
    if (ApplyPages())
        sheet_.OnCommand(*this, ID_APPLY_NOW);
}

void PropertySheetHost::Release()
{
    if (released_)
        return;
    // Set before the loop, so a call to Release from within an OnRelease returns at once.
    released_ = true;
    // Pages never built are told too, with a null context, so that each logic can let go of what
    // it holds.
    for (auto& slot : pages_)
        slot->Logic().OnRelease(slot->Built() ? slot.get() : nullptr);
}

void PropertySheetHost::showEvent(QShowEvent* event)
{
    if (!initialised_ && !event->spontaneous()) {
        if (!pages_.empty()) {
            tabs_->setCurrentIndex(0);
            // Called directly because tab 0 is usually current already and setCurrentIndex then
            // reports nothing. If it does report, TabChanged ignores it while initialised_ is
            // false.
            Activate(0);
        }
        initialised_ = true;
        // Page 0 is built by now, so the sheet's logic can reach it through Page(0).
        sheet_.OnInitDialog(*this);
        // Enlarges the sheet to fit its first page but keeps a larger size. Centring follows
        // because it depends on the final size.
        resize(size().expandedTo(sizeHint()));
        QtWindow::Of(this)->Center();
    }
    QDialog::showEvent(event);
}

PropertySheetPresenter InstallQtPropertySheetPresenter() { return SetPropertySheetPresenter(&PresentSheetWithQt); }

}  // namespace ui
