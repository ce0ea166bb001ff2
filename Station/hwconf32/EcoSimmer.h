// CEcoSimmer: the simmer dialog of the ecoKOR laser ("ecoKOR Simmer", template 122). It reads
// setup entries 118 to 123 when it is made, checks each value's range when OK saves it (a value
// outside shows the range message and keeps the dialog open) and then writes all six at once.
// User-interface thread only.
#pragma once

#include "Station/hwconf32/detail/Local.h"
#include "platform/ui/DialogPresenter.h"

class HWCONF32_LOCAL CEcoSimmer : public ui::DialogLogic {
public:
    CEcoSimmer();

    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK(ui::DialogContext& ctx) override;

    double m_dMainFreq;     // kHz, 25 to 80
    double m_dMainDuty;     // %, 1 to 60
    double m_dSimmerDelay;  // µs, 0 to 1000
    double m_dSimmerFreq;   // kHz, 10 to 50
    double m_dSimmerDuty;   // %, 0 to 20
    int m_nOffSync;         // "Off", "1/2 Pixel", "1 Pixel"
};
