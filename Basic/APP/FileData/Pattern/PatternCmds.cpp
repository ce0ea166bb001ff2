// The undo/redo command list (IPatternCmds): not built yet, every method answers E_NOTIMPL.
#include "Basic/APP/FileData/Pattern/PatternObject.h"

HRESULT STDMETHODCALLTYPE CPattern::AddCmdEntry(BSTR, UINT)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::TerminateLocking(UINT)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::SetLastDoneToUndone(UINT)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::SetLastUndoneToDone(UINT)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::RemoveLastDone()
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::GetNrOfDoneEntries(UINT*)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::GetNrOfUnDoneEntries(UINT*)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::GetNameOfDoneEntry(UINT, BSTR*)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::GetNameOfUnDoneEntry(UINT, BSTR*)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::IsLockedByCmd(char*)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::LockByCmd(UINT)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::GetLastDoneCmdID(UINT, UINT*)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::GetLastUndoneCmdID(UINT, UINT*)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::ResetCmdEntries()
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::RemoveOldestDone()
{
    return E_NOTIMPL;
}

// Not built yet: the list is emptied without asking anyone.
void CPattern::ClearCmdEntries(bool)
{
    m_cmdEntries.clear();
    m_inLastDone = -1;
}
