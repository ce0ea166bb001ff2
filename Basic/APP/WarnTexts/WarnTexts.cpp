#include "Basic/APP/WarnTexts/WarnTexts.h"

#include "platform/mfc/ModuleState.h"

CString GetWarningString(int id)
{
    // The library's own string tables are current for the call, whoever calls it.
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    CString text;
    if (id > 0)
        text.LoadString(static_cast<UINT>(id));
    return text;
}
