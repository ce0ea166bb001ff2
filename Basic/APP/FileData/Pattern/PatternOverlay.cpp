// Overlay, halftone and rendering objects, and the creation of objects in the pattern's own
// apartment. CreateObjInPatternSTA and the getters of the two overlay calculation methods are
// built; OverlayInitialize, HalftoneInitialize and UpdateStructForOverlayCalc, which other
// components call, succeed doing nothing; the rest answers E_NOTIMPL.
#include "Basic/APP/FileData/Pattern/PatternObject.h"

#include "platform/com/Activation.h"
#include "platform/mfc/ModuleState.h"

// The object is made on the thread that runs this call: for a Pattern that is the pattern
// apartment's thread, and the pointer reaches another apartment marshalled.
HRESULT STDMETHODCALLTYPE CPattern::CreateObjInPatternSTA(CLSID* u_pCLSID, IUnknown** u_pObj)
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return OmbraMethodBody<OmbraCatch::NoMemory>(this, kSource, __LINE__, [&] {
        if (!u_pCLSID || !u_pObj)
            throw new COmbraException(OMBRA_E_NULLPOINTER, kSource, __LINE__);
        ThrowIfFailedNoItf(
            ::CoCreateInstance(*u_pCLSID, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(u_pObj)));
    });
}

HRESULT STDMETHODCALLTYPE CPattern::GetOverlayCalcMethod(_EOverlayCalcMethod* u_peCalcMethod)
{
    if (!u_peCalcMethod)
        return E_POINTER;
    *u_peCalcMethod = m_eOverlayCalcMethod;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CPattern::GetAlternativeOverlayCalcMethod(_EOverlayCalcMethod* u_peCalcMethod)
{
    if (!u_peCalcMethod)
        return E_POINTER;
    *u_peCalcMethod = m_eAlternativeOverlayCalcMethod;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CPattern::GetOverlayStructForCurrentColorway(int*, int*, int*, int*, _structOverlayCalc**, ICOMOverlay**)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::GetOverlayStructForColorway(USHORT, int*, int*, int*, int*, _structOverlayCalc**, ICOMOverlay**)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::GetAlternativeOverlayStructForColorway(USHORT, USHORT, _ModelPosition*, int*, int*, int*, int*, _structOverlayCalc**, ICOMOverlay**)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::SetStructForOverlayCalc(int, int, int, int, _structOverlayCalc*)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::GetLengthsOfStructForOverlay(int*, int*, int*, int*)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::GetLengthOfStructForOverlay(int*)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::GetHalftoneCalc(USHORT, ICOMHalftone**)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::OverlayDestroy()
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::AddRenderingObj(IRenderingObj*, UINT*)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::RemoveRenderingObj(UINT)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::GetRenderingObjList(UINT*, IRenderingObj***)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::PutAlphaMasksInStructForOverlay(char)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::OverlayInitialize(char)
{
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CPattern::HalftoneInitialize()
{
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CPattern::UpdateStructForOverlayCalc(char)
{
    return S_OK;
}

void CPattern::ReleaseRenderingObjs() noexcept
{
    m_renderingObjs.SetSize(0, false, true);
}
