// A page or dialog context over a FakeWindow tree for the tests of the setup sheet's logic
// without Qt: UpdateData runs the logic's exchange on the tree, EndDialog and SetModified are
// recorded.
#pragma once

#include "platform/ui/PropertySheetPresenter.h"
#include "testing/FakeWindow.h"

namespace hwconf32_test {

class FakePageContext : public ui::PropertyPageContext {
public:
    FakePageContext(ui::DialogLogic& logic, testing_support::FakeWindow& window) : logic_(logic), window_(window) {}

    ui::Window* Wnd() override { return &window_; }
    BOOL UpdateData(BOOL save) override { return ui::UpdateData(logic_, &window_, save); }
    void EndDialog(INT_PTR result) override { ended_ = result; }
    void SetModified(BOOL changed) override { modified_ = changed != 0; }

    INT_PTR Ended() const { return ended_; }
    bool Modified() const { return modified_; }

private:
    ui::DialogLogic& logic_;
    testing_support::FakeWindow& window_;
    INT_PTR ended_ = 0;
    bool modified_ = false;
};

}  // namespace hwconf32_test
