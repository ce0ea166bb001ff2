// The service tabs of the "Test" page: one ui::DialogLogic per tab, each over the page's open
// device. A tab's controls carry ids of its own range (its dialog id × 100 + n), so that they
// live side by side inside the page's window; the page hands each command to the tab that owns
// its id. Every action disables its button while it runs and checks "Successful" or not
// afterwards; a text that does not parse with "%i", or a value outside its range, checks
// "Syntax error" and nothing is sent. GUI thread only.
#pragma once

#include <functional>

#include "platform/mfc/String.h"
#include "platform/ui/DialogPresenter.h"
#include "platform/win32/WinTypes.h"

namespace velddrv {

// The controls every tab has.
inline constexpr int kTabSuccessful = 98;   // "Successful"
inline constexpr int kTabSyntaxError = 99;  // "Syntax error"
constexpr int TabControl(int templateId, int n) { return templateId * 100 + n; }

class ServiceTab : public ui::DialogLogic {
public:
    ServiceTab(HANDLE device, int templateId) : device_(device), templateId_(templateId) {}

    int TemplateId() const { return templateId_; }
    // Whether the control id is one of this tab's.
    bool Owns(int id) const { return id / 100 == templateId_; }
    int Id(int n) const { return TabControl(templateId_, n); }

    BOOL OnInitDialog(ui::DialogContext& ctx) override;
    // Runs the action of a clicked button (see Action); FALSE for any other event.
    BOOL OnCommand(ui::DialogContext& ctx, int id, int code) override;

protected:
    // The tab's actions: what button `n` does. Returns false when `n` is no action of the tab.
    virtual bool Action(ui::DialogContext& ctx, int n) = 0;
    // Fills lists and defaults when the tabs open.
    virtual void Load(ui::DialogContext& /*ctx*/) {}

    HANDLE Device() const { return device_; }

    ui::Window* Control(ui::DialogContext& ctx, int n);
    CString Text(ui::DialogContext& ctx, int n);
    void SetText(ui::DialogContext& ctx, int n, const CString& text);
    bool Checked(ui::DialogContext& ctx, int n);
    void SetChecked(ui::DialogContext& ctx, int n, bool checked);
    int Selection(ui::DialogContext& ctx, int n);
    void FillList(ui::DialogContext& ctx, int n, const char* const* names, size_t count, int selected = 0);

    // The text of control `n` parsed with "%i" and inside [low, high]; false otherwise, which
    // marks the action's syntax error.
    bool Number(ui::DialogContext& ctx, int n, long long low, long long high, DWORD& value);
    bool NumberInt(ui::DialogContext& ctx, int n, int low, int high, int& value);
    // Marks the running action's input as not parsed.
    void SyntaxError() { syntaxError_ = true; }

private:
    HANDLE device_;
    int templateId_;
    bool syntaxError_ = false;
};

// "%i" as the Windows runtime reads it (decimal, 0x hex, 0 octal, a sign), into a 64-bit value;
// false when the text does not begin with a number.
bool ParseNumber(const char* text, long long& value);

}  // namespace velddrv
