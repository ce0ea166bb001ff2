// Saving and closing of the pattern: not built yet. SaveVariableTags, which the sub-objects
// call, succeeds doing nothing; the others answer E_NOTIMPL. The export is PatternExport.cpp.
#include "Basic/APP/FileData/Pattern/PatternObject.h"

HRESULT STDMETHODCALLTYPE CPattern::CloseFile(char)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::QuickSave()
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::SaveFile(BSTR)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::SaveFileAs(BSTR)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::SaveVariableTags(char)
{
    return S_OK;
}
