/*
 * Runs one progress display in the host from Begin through SetRange and StepAndCheckCancel to End,
 * tied together by the owner id that Begin obtains.
 */
#include "Includes/ProgressHelper.h"

#include "Defines/AtlExt.h"
#include "Includes/OmbraException.h"
#include "Includes/OmbraGlobals.h"
#include "platform/com/AtlBase.h"
#include "platform/win32/Keys.h"

CProgressHelper::~CProgressHelper()
{
    if (m_pProgress)
        m_pProgress->Release();
}

int CProgressHelper::Begin(const OLECHAR* text)
{
    CComPtr<IModuleMgr> moduleMgr;
    DllGetModuleMgr(&moduleMgr);
    if (moduleMgr) {
        CComPtr<IOmbraModule> module;
        ThrowIfFailed(moduleMgr->GetCurrentModule(&module), moduleMgr);
        if (!module)
            throw new COmbraException(OMBRA_E_NULLPOINTER, StripSourcePath(__FILE__), __LINE__);
        ThrowIfFailed(module->GetProgressOwnerID(&m_inOwnerID), module);
    }
    // A second Begin keeps the service already fetched, as overwriting the raw pointer would lose
    // its reference.
    if (!m_pProgress)
        DllGetProgressMgr(&m_pProgress);
    if (m_pProgress) {
        COmbraBSTR caption(text);
        ThrowIfFailed(m_pProgress->BeginProgress(m_inOwnerID, 1, 0, 0, 1, caption), m_pProgress);
    }
    return m_inOwnerID;
}

// Before Begin the service pointer is null, so a range set then is silently dropped.
void CProgressHelper::SetRange(int low, int high)
{
    if (m_pProgress)
        ThrowIfFailed(m_pProgress->SetProgressRange(m_inOwnerID, 0, low, high), m_pProgress);
}

void CProgressHelper::End()
{
    // The service pointer is kept for another Begin and released in the destructor.
    if (m_pProgress)
        ThrowIfFailed(m_pProgress->EndProgress(m_inOwnerID, 0), m_pProgress);
}

bool CProgressHelper::StepAndCheckCancel(int position)
{
    // Starts at 0 so that without a service only the keys decide.
    BYTE cancel = 0;
    if (m_pProgress)
        ThrowIfFailed(m_pProgress->StepProgress(m_inOwnerID, 0, position, &cancel), m_pProgress);
    // Down now or pressed since the last query: any non-zero answer.
    if (GetAsyncKeyState(VK_ESCAPE) != 0 || GetAsyncKeyState(VK_CANCEL) != 0)
        cancel = 1;
    return cancel != 0;
}
