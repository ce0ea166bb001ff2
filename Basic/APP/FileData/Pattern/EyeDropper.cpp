// The eye dropper and the multiple protection or mark: not built yet, every method answers
// E_NOTIMPL.
#include "Basic/APP/FileData/Pattern/PatternObject.h"

HRESULT STDMETHODCALLTYPE CPattern::SwitchEyeDropper(_EEyeDropperMode)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::SetEyeDropperPosition(int, int, char)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::SetEyeDropperColor(UINT, UINT, UINT)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::GetEyeDropperColor(UINT*, UINT*, UINT*)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::GetEyeDropperStructure(int*, _structEyeDropper**)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::GetEyeDropperStructureAtPosition(int, int, int*, _structEyeDropper**)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::SetEyeDropperStructure(int, _structEyeDropper*)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::SetMultipleProtection(int, int, char, char)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::SetMultipleMark(int, int, char, char)
{
    return E_NOTIMPL;
}
