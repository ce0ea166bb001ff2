// ui::PropertySheetHost: the Qt host of property sheets whose logic lives below the UI
// (platform/ui/PropertySheetPresenter.h), and the system's one property-sheet window. A QDialog
// with the sheet's caption, a QTabWidget with one tab per page (the page's caption) and the
// buttons OK (1), Cancel (2) and Apply (12321). Each page is a dialog window of its own (ids do
// not collide between pages) whose template is built from the builder registered for (module,
// template id) at the page's first activation (LogicDialog.h); the first page is built when the
// sheet is first shown. The host keeps the order of PropertySheetPresenter.h: OnSetActive at
// each activation, OnKillActive when a tab is left (FALSE keeps it), OnApply of every built page
// on OK and Apply, OnRelease of every page when the sheet closes. A page's controls reach its
// OnCommand and their user messages its OnMessage. ui::InstallQtPropertySheetPresenter() makes
// it the presenter of ui::DoModalSheet. GUI thread only.
#pragma once

#include <QDialog>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/PropertySheetPresenter.h"

class QTabWidget;

namespace ui {

class PropertySheetHost : public QDialog, public PropertySheetContext {
    Q_OBJECT
public:
    PropertySheetHost(const char* module, PropertySheetLogic& sheet, QWidget* owner);
    ~PropertySheetHost() override;

    Window* Wnd() override;
    void EndDialog(INT_PTR result) override;
    int GetActiveIndex() override;
    PropertyPageContext* Page(int index) override;

    QTabWidget* Tabs() const { return tabs_; }
    // The page's window; null while it is not built.
    QWidget* PageWidget(int index) const;
    // Runs OnRelease of every page (once; the presenter calls it when the sheet closed).
    void Release();

    void accept() override;
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    class PageSlot;

    // Builds the page at its first activation; false when it has no template.
    bool Build(int index);
    void Activate(int index);
    void TabChanged(int index);
    // OnApply of every built page; false when one refused.
    bool ApplyPages();
    void Apply();

    std::string module_;
    PropertySheetLogic& sheet_;
    QTabWidget* tabs_;
    std::vector<std::unique_ptr<PageSlot>> pages_;
    int active_ = -1;
    bool initialised_ = false;
    bool released_ = false;
    bool switching_ = false;
};

// Installs the PropertySheetHost presenter and returns the previous one.
PropertySheetPresenter InstallQtPropertySheetPresenter();

}  // namespace ui
