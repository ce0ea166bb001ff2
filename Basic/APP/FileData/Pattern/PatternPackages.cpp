// Packages, selection and model properties: the package count, the current package and the
// save-bitmap flag's address; the rest is not built yet and answers E_NOTIMPL.
#include "Basic/APP/FileData/Pattern/PatternObject.h"

#include "platform/win32/Sync.h"

HRESULT STDMETHODCALLTYPE CPattern::GetNrOfPackages(USHORT* u_pusNrOfPackages)
{
    if (!u_pusNrOfPackages)
        return E_POINTER;
    *u_pusNrOfPackages = m_usNrOfPackages;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CPattern::SetNrOfPackages(USHORT u_usNrOfPackages)
{
    m_usNrOfPackages = u_usNrOfPackages;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CPattern::GetCurrentPackage(USHORT* u_pusCurrentPackage)
{
    if (!u_pusCurrentPackage)
        return E_POINTER;
    *u_pusCurrentPackage = m_usCurrentPackage;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CPattern::SetCurrentPackage(USHORT u_usCurrentPackage)
{
    if (u_usCurrentPackage == m_usCurrentPackage)
        return S_OK;
    m_usCurrentPackage = u_usCurrentPackage;
    USHORT payload = u_usCurrentPackage;
    return InformObservers(ObserverEvent_CurrentPackageChanged, &payload, sizeof payload);
}

// The address is the header's (in this process and apartment); no check.
HRESULT STDMETHODCALLTYPE CPattern::SetPointerOfBitmapFlag(LONG* u_pdwBitmapFlag)
{
    m_plBitmapFlag = u_pdwBitmapFlag;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CPattern::GetPointerOfBitmapFlag(LONG** u_ppdwBitmapFlag)
{
    if (!u_ppdwBitmapFlag)
        return E_POINTER;
    *u_ppdwBitmapFlag = m_plBitmapFlag;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CPattern::AddPackage(BSTR, BSTR)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::RemovePackage(USHORT)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::IsModelDeleted(USHORT, USHORT, char*)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::SelectScreen(USHORT, USHORT, _ESelectStatus, char)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::SelectMask(USHORT, _ESelectStatus, char)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::IsModelSelected(USHORT, USHORT, _ESelectStatus*)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::GetUIStates(USHORT, USHORT*, char**)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::GetModelTypes(USHORT, USHORT*, _EModelType**)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::GetEditProperties(USHORT, USHORT*, _EditProperties**)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::GetControlNrFromPosition(USHORT, USHORT, _EModelType*, USHORT*)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::GetModelProperties(USHORT, USHORT, _EModelType*, _EPixmapType*)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::SetMinRequiredNrOfFileLines(int)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::IsModelCompressed(USHORT, _EModelType, USHORT, char*)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::SetModelOpacity(USHORT, _EModelType, USHORT, USHORT)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::GetModelOpacity(USHORT, _EModelType, USHORT, USHORT*)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::SetModelRGBColor(USHORT, USHORT, UINT)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::GetModelRGBColor(USHORT, USHORT, UINT*)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::SetModelTRCColor(USHORT, USHORT, UINT)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::GetModelTRCColor(USHORT, USHORT, UINT*)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::SetModelL12Value(USHORT, USHORT, USHORT)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::GetModelL12Value(USHORT, USHORT, USHORT*)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::SetModelL08Value(USHORT, USHORT, BYTE)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::GetModelL08Value(USHORT, USHORT, BYTE*)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::SetPictureTRCColor(USHORT, UINT, char)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::GetPictureTRCColor(USHORT, UINT*)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::SetScreenL12Value(USHORT, USHORT, USHORT, char)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::GetScreenL12Value(USHORT, USHORT, USHORT*)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::SetScreenL08Value(USHORT, USHORT, BYTE, char)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::GetScreenL08Value(USHORT, USHORT, BYTE*)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::SetMaskL08Value(USHORT, BYTE, char)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::GetMaskL08Value(USHORT, BYTE*)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::GetSelectedModelProperties(USHORT*, USHORT**, UINT**, _EPixmapType**, UINT*, short*, USHORT*)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::ActivateProtectedScreens(char)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::SetQuickMaskDisplayMode(_EQuickMaskDisplayMode, char)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::GetQuickMaskDisplayMode(_EQuickMaskDisplayMode*)
{
    return E_NOTIMPL;
}
