// CExposingSettings: the exposing dialog ("Exposing settings", template 116) of the MB/ZEB page.
// Report list 1052 shows ten rows of the current device's exposing lists (speed, moves and
// step-motor frequency); the operator edits the cells in place. The values are limited when
// they are saved, and they are only set in the store's lists: they reach the registry with the
// store's own entries after a confirmed sheet. "&Close" is the dialog's OK. User-interface
// thread only.
#pragma once

#include "Station/hwconf32/detail/Local.h"
#include "platform/ui/DialogPresenter.h"

class CSetup;

class HWCONF32_LOCAL CExposingSettings : public ui::DialogLogic {
public:
    // `store`: the owner of the lists (the sheet's first page).
    explicit CExposingSettings(CSetup& store);

    // The columns and the ten rows, each column a quarter of the list's width, then the cells.
    BOOL OnInitDialog(ui::DialogContext& ctx) override;
    void DoDataExchange(CDataExchange* pDX) override;
    // WM_USER+21 of the list (an edit moved on or was left): the cells saved and shown again.
    LRESULT OnMessage(ui::DialogContext& ctx, UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    CSetup& m_store;
};
