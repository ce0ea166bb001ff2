// Data exchange between controls and profile entries.
#include "Station/StationUIBase/INIDataExchange.h"

void DDX_INIData(CDataExchange* pDX, int nIDC, CINIData& data, LPCTSTR format)
{
    ui::Window* control = pDX ? pDX->PrepareCtrl(nIDC) : nullptr;
    if (!control)
        return;
    // The class name as the Win32 call reads it: at most 19 characters, upper-cased.
    CString className = control->ClassName().Left(19);
    className.MakeUpper();
    const bool button = className == "BUTTON";
    if (pDX->m_bSaveAndValidate) {
        if (button)
            data.SetWord(control->GetCheck());
        else
            data.SetString(control->Text());
        return;
    }
    if (button) {
        // Truncated toward zero; a value beyond int (or not a number) is clamped, not converted
        // with undefined result.
        const double value = data.GetDouble();
        int state = 0;
        if (value >= 2147483647.0)
            state = 2147483647;
        else if (value <= -2147483648.0)
            state = -2147483647 - 1;
        else if (value == value)
            state = static_cast<int>(value);
        control->SetCheck(state);
    } else if (format != nullptr) {
        CString text;
        text.Format(format, data.GetDouble());
        control->SetText(text);
    } else {
        control->SetText(data.GetString());
    }
}
