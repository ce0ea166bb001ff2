// Clone and preview of the pattern: not built yet, every method answers E_NOTIMPL.
#include "Basic/APP/FileData/Pattern/PatternObject.h"

HRESULT STDMETHODCALLTYPE CPattern::CreatePreview(IPattern**, int, int, UINT, UINT, UINT, UINT)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::CloneWithEmptyModels(IPattern**, IRawData*, BSTR, int, char)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::CloneWithoutModels(IPattern**, IRawData*, BSTR, char)
{
    return E_NOTIMPL;
}
