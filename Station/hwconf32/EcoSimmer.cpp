// The simmer dialog of the ecoKOR laser.
#include "Station/hwconf32/EcoSimmer.h"

#include "Station/hwconf32/Hwconf32.h"
#include "Station/hwconf32/detail/Library.h"

namespace {

// Numbers of the setup entries, used both to load the members in the constructor and to store them
// in OnOK; the two must stay paired.
enum : int {
    kMainFreq = 118,
    kMainDuty = 119,
    kSimmerDelay = 120,
    kSimmerFreq = 121,
    kSimmerDuty = 122,
    kOffSync = 123,
};

}  // namespace

// The entries are read once, here; a change made elsewhere while the dialog is open is not seen,
// and OK writes over it. Entries are doubles, so the list index is truncated to an int.
CEcoSimmer::CEcoSimmer()
    : m_dMainFreq(HDWSETUP_GetSetupValue(kMainFreq)),
      m_dMainDuty(HDWSETUP_GetSetupValue(kMainDuty)),
      m_dSimmerDelay(HDWSETUP_GetSetupValue(kSimmerDelay)),
      m_dSimmerFreq(HDWSETUP_GetSetupValue(kSimmerFreq)),
      m_dSimmerDuty(HDWSETUP_GetSetupValue(kSimmerDuty)),
      m_nOffSync(hwconf32::TruncateToInt(HDWSETUP_GetSetupValue(kOffSync)))
{
}

// Serves both directions. Each range check directly follows the transfer of its own value, so that
// a failure concerns the field just moved.
void CEcoSimmer::DoDataExchange(CDataExchange* pDX)
{
    DDX_Text(pDX, 1086, m_dMainFreq);
    DDV_MinMaxDouble(pDX, m_dMainFreq, 25.0, 80.0);
    DDX_Text(pDX, 1087, m_dMainDuty);
    DDV_MinMaxDouble(pDX, m_dMainDuty, 1.0, 60.0);
    DDX_Text(pDX, 1088, m_dSimmerDelay);
    DDV_MinMaxDouble(pDX, m_dSimmerDelay, 0.0, 1000.0);
    DDX_Text(pDX, 1089, m_dSimmerFreq);
    DDV_MinMaxDouble(pDX, m_dSimmerFreq, 10.0, 50.0);
    DDX_Text(pDX, 1090, m_dSimmerDuty);
    DDV_MinMaxDouble(pDX, m_dSimmerDuty, 0.0, 20.0);
    DDX_CBIndex(pDX, 1092, m_nOffSync);
}

void CEcoSimmer::OnOK(ui::DialogContext& ctx)
{
    // A main duty of 61, for example, fails its check and returns here, before the first write, so
    // none of the six entries changes.
    if (!ctx.UpdateData(TRUE))
        return;
    HDWSETUP_SetSetupValue(kMainFreq, m_dMainFreq);
    HDWSETUP_SetSetupValue(kMainDuty, m_dMainDuty);
    HDWSETUP_SetSetupValue(kSimmerDelay, m_dSimmerDelay);
    HDWSETUP_SetSetupValue(kSimmerFreq, m_dSimmerFreq);
    HDWSETUP_SetSetupValue(kSimmerDuty, m_dSimmerDuty);
    HDWSETUP_SetSetupValue(kOffSync, m_nOffSync);
    ctx.EndDialog(IDOK);
}
