// The machine and application pages of the setup sheet (pages 2 to 8), each a CHDWPropertyPage
// whose controls are bound to setup entries by a table (PageExchange.h); the application page
// also exchanges three of the first page's own entries. User-interface thread only.
#pragma once

#include <cstddef>

#include "Station/hwconf32/HDWPropertyPage.h"
#include "Station/hwconf32/PageExchange.h"
#include "Station/hwconf32/detail/Local.h"

namespace hwconf32 {

// A page whose controls a binding table names; `markModified` marks the page changed when it
// starts.
class HWCONF32_LOCAL CBoundPage : public CHDWPropertyPage {
public:
    CBoundPage(int templateId, LPCTSTR caption, const SetupBinding* table, size_t count, bool markModified);

    BOOL OnInitDialog(ui::DialogContext& ctx) override;
    void DoDataExchange(CDataExchange* pDX) override;

    const SetupBinding* Bindings() const { return m_pTable; }
    size_t BindingCount() const { return m_nCount; }

private:
    const SetupBinding* m_pTable;
    size_t m_nCount;
    bool m_bMarkModified;
};

}  // namespace hwconf32

class HWCONF32_LOCAL CKOSettings : public hwconf32::CBoundPage {
public:
    CKOSettings();
    // Shows "ecoKOR Laser details" (1094) above operator mode 2.
    BOOL OnInitDialog(ui::DialogContext& ctx) override;
    // "&Reset" (1085) and "ecoKOR Laser details" (1094).
    BOOL OnCommand(ui::DialogContext& ctx, int id, int code) override;
    // Sets the laser's days in operation and last day of operation to 0, written at once.
    void OnReset();
};

class HWCONF32_LOCAL CWDSSettings : public hwconf32::CBoundPage {
public:
    CWDSSettings();
};

class HWCONF32_LOCAL CFZSettings : public hwconf32::CBoundPage {
public:
    CFZSettings();
};

class HWCONF32_LOCAL CWRPSettings : public hwconf32::CBoundPage {
public:
    CWRPSettings();
};

class HWCONF32_LOCAL CZebSettings : public hwconf32::CBoundPage {
public:
    CZebSettings();
    // Shows "Exposing settings..." (1051) above operator mode 2.
    BOOL OnInitDialog(ui::DialogContext& ctx) override;
    // "Exposing settings..." (1051): the exposing dialog.
    BOOL OnCommand(ui::DialogContext& ctx, int id, int code) override;
};

class HWCONF32_LOCAL CVxWSettings : public hwconf32::CBoundPage {
public:
    CVxWSettings();
};

class HWCONF32_LOCAL CAppSettings : public hwconf32::CBoundPage {
public:
    CAppSettings();
    // The table's controls and the first page's Path, CalibrationModeOn and Emulation bits.
    void DoDataExchange(CDataExchange* pDX) override;
    // "Browse..." (1058): the folder dialog; a chosen folder becomes Path.
    BOOL OnCommand(ui::DialogContext& ctx, int id, int code) override;
};
