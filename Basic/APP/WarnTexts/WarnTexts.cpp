#include "Basic/APP/WarnTexts/WarnTexts.h"

#include "platform/mfc/ModuleState.h"
#include "platform/mfc/StringTable.h"

CString GetWarningString(int id)
{
    if (id <= 0)
        return CString();
    // The library's own string tables, whoever calls it: where LoadString looks with this
    // library's module state current, read without switching the thread's module state.
    LPCSTR text = AfxFindString(AfxGetStaticModuleState()->m_hCurrentResourceHandle, static_cast<UINT>(id));
    return text ? CString(text) : CString();
}
