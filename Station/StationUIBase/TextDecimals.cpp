// Data exchange of a double with a fixed number of decimals.
#include "Station/StationUIBase/TextDecimals.h"

#include "platform/win32/Format.h"

void DDX_TextDecimals(CDataExchange* pDX, int nIDC, double& value, int decimals)
{
    ui::Window* control = pDX ? pDX->PrepareCtrl(nIDC) : nullptr;
    if (!control)
        return;
    CString format;
    // The doubled percent sign leaves a literal one, so decimals = 3 builds "%.3f" and 2.5 is
    // shown as 2.500.
    format.Format("%%.%df", decimals);
    if (pDX->m_bSaveAndValidate) {
        double parsed = 0.0;
        // An empty or non-numeric field stores 0 rather than keeping the old value.
        if (win32::Scan(control->Text(), "%lf", &parsed) != 1)
            parsed = 0.0;
        value = parsed;
    } else {
        CString text;
        text.Format(format, value);
        control->SetText(text);
    }
}
