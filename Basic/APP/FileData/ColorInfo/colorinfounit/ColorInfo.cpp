// The colour info's construction, creation and the getters of its sub-objects.
#include "Basic/APP/FileData/ColorInfo/colorinfounit/ColorInfo.h"

#include <cstring>

#include "Includes/ColorInfoCreateInfo.h"
#include "Includes/ColorwayHeaderCreateInfo.h"
#include "Includes/OmbraException.h"

namespace {

constexpr const char* kSource = "ColorInfo";

[[noreturn]] void Raise(int error, int line)
{
    throw new COmbraException(error, kSource, line);
}

// Hands out `held` with a reference (null while there is none).
template <class Itf>
HRESULT HandOut(const CComPtr<Itf>& held, Itf** out)
{
    if (!out)
        return E_POINTER;
    *out = held;
    if (held)
        held->AddRef();
    return S_OK;
}

}  // namespace

CColorInfo::CColorInfo() : CTagFileObject(kMainID, 0, kVersion) {}

CColorInfo::~CColorInfo()
{
    // Sub-objects that were never ended by their owner still hold references here; they go
    // with the colour info.
    m_colorways.SetSize(0, false, true);
    m_pMaskInfoHeader.Release();
    m_pScreenInfoHeader.Release();
    m_pPattern.Release();
}

HRESULT CColorInfo::Create(BYTE* u_pbyCreateInfo, unsigned int uiBytes)
{
    return OmbraMethodBody(this, kSource, __LINE__, [&] {
        if (!u_pbyCreateInfo)
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        if (uiBytes != sizeof(ColorInfoCreateInfo))
            Raise(OMBRA_E_INVALIDVALUE, __LINE__);
        ColorInfoCreateInfo info;
        std::memcpy(&info, u_pbyCreateInfo, sizeof(info));
        // A pattern that cannot be observed gives a colour info that never learns of its end;
        // it is refused before anything is created.
        CComPtr<IObserving> observing;
        if (!info.pattern ||
            FAILED(info.pattern->QueryInterface(IID_IObserving, reinterpret_cast<void**>(&observing))) || !observing)
            Raise(OMBRA_E_NOINTERFACE, __LINE__);
        ThrowIfFailed(observing->AddObserver(static_cast<IObserverSink*>(this)), observing);
        m_pPattern = info.pattern;
        InfoHeaderCreateInfo headers{info.pattern, static_cast<IColorInfo*>(this)};
        CreateTemplateComponent(m_pScreenInfoHeader, CLSID_ScreenInfoHeader, &headers);
        CreateTemplateComponent(m_pMaskInfoHeader, CLSID_MaskInfoHeader, &headers);
        m_colorways.SetSize(1, false, true);
        ColorwayHeaderCreateInfo colorway{info.pattern, static_cast<IColorInfo*>(this), 0};
        m_colorways.CreateAt(0, CLSID_ColorwayHeader, &colorway);
    });
}

HRESULT CColorInfo::InformedAction(ULONG, _EObserverEvent, void*, int)
{
    InformedActionScope busy(*this);
    return S_OK;
}

void CColorInfo::SaveAsTagObj(CBinFileArchiver*)
{
    Raise(OMBRA_E_NOTIMPL, __LINE__);
}

void CColorInfo::LoadAsTagObj(CBinFileArchiver*)
{
    Raise(OMBRA_E_NOTIMPL, __LINE__);
}

uint64_t CColorInfo::GetSavedBytes()
{
    Raise(OMBRA_E_NOTIMPL, __LINE__);
}

HRESULT CColorInfo::GetScreenInfoHeader(IScreenInfoHeader** u_ppIScreenInfoHeader)
{
    return HandOut(m_pScreenInfoHeader, u_ppIScreenInfoHeader);
}

HRESULT CColorInfo::GetMaskInfoHeader(IMaskInfoHeader** u_ppIMaskInfoHeader)
{
    return HandOut(m_pMaskInfoHeader, u_ppIMaskInfoHeader);
}

HRESULT CColorInfo::GetColorwayHeader(USHORT u_usColorwayNr, IColorwayHeader** u_ppIColorwayHeader)
{
    if (!u_ppIColorwayHeader)
        return E_POINTER;
    if (u_usColorwayNr >= m_usNrOfColorways || u_usColorwayNr >= m_colorways.GetCount()) {
        SetError(COLORINFO_E_NOCOLORWAY, __LINE__, kSource);
        return E_FAIL;
    }
    return OmbraMethodBody(this, kSource, __LINE__, [&] { return m_colorways.GetAt(u_usColorwayNr, u_ppIColorwayHeader); });
}

HRESULT CColorInfo::GetCurrentColorway(USHORT* u_pusCurrentColorway)
{
    if (!u_pusCurrentColorway)
        return E_POINTER;
    *u_pusCurrentColorway = m_usCurrentColorway;
    return S_OK;
}

HRESULT CColorInfo::GetNumberOfColorways(USHORT* u_pusNrOfColorways)
{
    if (!u_pusNrOfColorways)
        return E_POINTER;
    *u_pusNrOfColorways = m_usNrOfColorways;
    return S_OK;
}

HRESULT CColorInfo::GetFinalDestroy(IFinalDestroy** u_ppIFinalDestroy)
{
    return GetFinalDestroyImpl(u_ppIFinalDestroy);
}

HRESULT CColorInfo::GetFinalDestroyUnMshld(int* u_pinFinalDestroy)
{
    return GetFinalDestroyUnMshldImpl(u_pinFinalDestroy);
}
