// The pattern's sub-object accessors and the display state that views share, with the events
// that announce their changes.
#include <cstring>

#include "Basic/APP/FileData/Pattern/PatternObject.h"
#include "Basic/APP/FileData/Pattern/detail/SubObjects.h"
#include "platform/com/Activation.h"

// The body is passed as a lambda that captures by reference. The macro is variadic because commas
// in the body that stand outside parentheses would otherwise split it into several macro
// arguments. A return inside the body leaves only the lambda, and OmbraMethodBody supplies the
// method's HRESULT. Bodies may return nothing or an HRESULT, but all returns of one body must
// agree in type.
#define PATTERN_BODY(...) OmbraMethodBody<OmbraCatch::NoMemory>(this, kSource, __LINE__, [&] __VA_ARGS__)
// Same wrapper with the wider catch setting. The three methods that hand out repeaters use it.
#define PATTERN_BODY_MEMORY(...) OmbraMethodBody<OmbraCatch::All>(this, kSource, __LINE__, [&] __VA_ARGS__)

namespace {

// Assign: the member takes the new pointer (reference added, the old one released).
template <class Itf>
HRESULT Assign(CComPtr<Itf>& member, Itf* object)
{
    member = object;
    // A null object is accepted and simply empties the member. No event is sent from here.
    return S_OK;
}

}  // namespace

// Gives the colour info for use within the calling method. It reports a missing one by throwing,
// so it belongs inside a PATTERN_BODY: outside one the exception would leave through the COM
// method.
IColorInfo* CPattern::RequireColorInfo()
{
    // Before a file set is new or open there is no colour info: the forwarders fail cleanly
    // instead of calling through a null pointer.
    if (!m_pColorInfo)
        throw new COmbraException(OMBRA_E_NULLPOINTER, kSource, __LINE__);
    // No reference is added for the caller. The pointer stays good only while m_pColorInfo holds
    // the object, so callers must not release it or keep it.
    return m_pColorInfo;
}

// ---- Sub-object accessors ------------------------------------------------------------------------

HRESULT STDMETHODCALLTYPE CPattern::GetRawData(IRawData** u_ppIRawData)
{
    // CopyTo adds a reference that the caller has to release. While no raw data is set, the caller
    // gets a null pointer together with S_OK, so success alone does not prove there is an object.
    // The other getters built on CopyTo behave the same way.
    return m_pRawData.CopyTo(u_ppIRawData);
}

// Replaces the raw data and tells observers about the drop that comes with it. Null is allowed:
// the held raw data is ended, the member becomes empty and no event is sent.
HRESULT STDMETHODCALLTYPE CPattern::SetRawData(IRawData* u_pIRawData)
{
    // The raw data already held stays as it is: ending it and keeping the ended pointer would
    // leave the pattern with a dead sub-object.
    if (u_pIRawData && u_pIRawData == m_pRawData.p)
        return S_OK;
    // The old object is ended while the member still refers to it, and only then replaced. The new
    // one is tied to this pattern through SetPattern before observers hear of it, and its drop is
    // read back from it so that the payload describes the new data. BeforeDocChanged and
    // DocChanged bracket the DropChanged event.
    return PATTERN_BODY({
        designdoc::EndSubObject(m_pRawData);
        m_pRawData = u_pIRawData;
        if (!u_pIRawData)
            return;
        ThrowIfFailed(u_pIRawData->SetPattern(Self()), u_pIRawData);
        Inform(ObserverEvent_BeforeDocChanged);
        double drop = 0;
        _EDropKind kind = DropKind_None;
        ThrowIfFailed(u_pIRawData->GetDropmm(&drop), u_pIRawData);
        ThrowIfFailed(u_pIRawData->GetDropKind(&kind), u_pIRawData);
        // 16 bytes: the drop in mm, the drop kind as 32 bits, 4 zero bytes.
        uint8_t payload[16] = {};
        int32_t kindValue = kind;
        std::memcpy(payload, &drop, 8);
        std::memcpy(payload + 8, &kindValue, 4);
        Inform(ObserverEvent_DropChanged, payload, sizeof payload);
        Inform(ObserverEvent_DocChanged);
    });
}

HRESULT STDMETHODCALLTYPE CPattern::GetOverview(IOverview** u_ppIOverview)
{
    return m_pOverview.CopyTo(u_ppIOverview);
}

// A plain exchange: the old overview is released but not ended through EndSubObject, and observers
// are not told. The setters for the comments, the polygon tag and the auto-cut tag work alike.
HRESULT STDMETHODCALLTYPE CPattern::SetOverview(IOverview* u_pIOverview)
{
    return Assign(m_pOverview, u_pIOverview);
}

HRESULT STDMETHODCALLTYPE CPattern::GetComments(IComments** u_ppIComments)
{
    return m_pComments.CopyTo(u_ppIComments);
}

HRESULT STDMETHODCALLTYPE CPattern::SetComments(IComments* u_pIComments)
{
    return Assign(m_pComments, u_pIComments);
}

HRESULT STDMETHODCALLTYPE CPattern::GetPolygonTag(IPolygonTag** u_ppIPolygonTag)
{
    return m_pPolygonTag.CopyTo(u_ppIPolygonTag);
}

HRESULT STDMETHODCALLTYPE CPattern::SetPolygonTag(IPolygonTag* u_pIPolygonTag)
{
    return Assign(m_pPolygonTag, u_pIPolygonTag);
}

HRESULT STDMETHODCALLTYPE CPattern::GetAutoCutTag(IAutoCutTag** u_ppIAutoCutTag)
{
    return m_pAutoCutTag.CopyTo(u_ppIAutoCutTag);
}

HRESULT STDMETHODCALLTYPE CPattern::SetAutoCutTag(IAutoCutTag* u_pIAutoCutTag)
{
    return Assign(m_pAutoCutTag, u_pIAutoCutTag);
}

HRESULT STDMETHODCALLTYPE CPattern::GetProfile(ILyrEmbeddedProfile** u_ppILyrEmbeddedProfile)
{
    return m_pProfile.CopyTo(u_ppILyrEmbeddedProfile);
}

// The embedded profile is the pattern's own: it is not replaced.
HRESULT STDMETHODCALLTYPE CPattern::SetProfile(ILyrEmbeddedProfile*)
{
    // The argument is ignored, yet the caller sees success. GetProfile goes on returning the
    // pattern's own profile afterwards.
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CPattern::GetVectorObjList(IVectorObjList** u_ppIVectorObjList)
{
    return m_pVectorObjList.CopyTo(u_ppIVectorObjList);
}

HRESULT STDMETHODCALLTYPE CPattern::GetEmbeddedObjList(ILyrEmbeddedObjList** u_ppILyrEmbeddedObjList)
{
    return m_pEmbeddedObjList.CopyTo(u_ppILyrEmbeddedObjList);
}

HRESULT STDMETHODCALLTYPE CPattern::GetImageModelContainerHeader(IImageModelContainerHeader** u_ppIImageModelContainerHeader)
{
    return m_pHeader.CopyTo(u_ppIImageModelContainerHeader);
}

HRESULT STDMETHODCALLTYPE CPattern::SetImageModelContainerHeader(IImageModelContainerHeader* u_pIImageModelContainerHeader)
{
    // The header already held stays (see SetRawData).
    if (u_pIImageModelContainerHeader && u_pIImageModelContainerHeader == m_pHeader.p)
        return S_OK;
    // With null, the old header is ended and the member stays empty. From then on
    // GetImageModelContainer fails until another header is set.
    return PATTERN_BODY({
        designdoc::EndSubObject(m_pHeader);
        m_pHeader = u_pIImageModelContainerHeader;
    });
}

HRESULT STDMETHODCALLTYPE CPattern::GetImageModelContainer(USHORT u_usPackageNr,
                                                          IImageModelContainer** u_ppIImageModelContainer)
{
    // A missing header is recorded with SetError and reported as E_FAIL before the body starts,
    // where the colour info forwarders throw OMBRA_E_NULLPOINTER instead.
    if (!m_pHeader) {
        SetError(OMBRA_E_EXCEPTION, __LINE__, kSource);
        return E_FAIL;
    }
    // The container is first held in a local smart pointer, so the caller's pointer is written
    // only after the header has delivered. The local reference is dropped on every way out, and
    // CopyTo adds the one that the caller owns.
    return PATTERN_BODY({
        CComPtr<IImageModelContainer> container;
        ThrowIfFailed(m_pHeader->GetImageModelContainer(u_usPackageNr, &container), m_pHeader);
        return container.CopyTo(u_ppIImageModelContainer);
    });
}

HRESULT STDMETHODCALLTYPE CPattern::GetColorInfo(IColorInfo** u_ppIColorInfo)
{
    return m_pColorInfo.CopyTo(u_ppIColorInfo);
}

HRESULT STDMETHODCALLTYPE CPattern::SetColorInfo(IColorInfo* u_pIColorInfo)
{
    // The colour info already held stays (see SetRawData).
    if (u_pIColorInfo && u_pIColorInfo == m_pColorInfo.p)
        return S_OK;
    // Setting null ends the old colour info and makes RequireColorInfo throw from then on, so the
    // screen, mask, colorway and mode methods fail until a new one is set. Unlike SetRawData, this
    // sends no event.
    return PATTERN_BODY({
        designdoc::EndSubObject(m_pColorInfo);
        m_pColorInfo = u_pIColorInfo;
    });
}

HRESULT STDMETHODCALLTYPE CPattern::GetScreenInfoHeader(IScreenInfoHeader** u_ppIScreenInfoHeader)
{
    return PATTERN_BODY({
        IColorInfo* colorInfo = RequireColorInfo();
        CComPtr<IScreenInfoHeader> header;
        ThrowIfFailed(colorInfo->GetScreenInfoHeader(&header), colorInfo);
        return header.CopyTo(u_ppIScreenInfoHeader);
    });
}

// Gets the screen info in two steps: fetch the header from the colour info, then ask that same
// object for IScreenInfo.
HRESULT STDMETHODCALLTYPE CPattern::GetScreenInfo(IScreenInfo** u_ppIScreenInfo)
{
    CComPtr<IScreenInfoHeader> header;
    // This call runs in a method body of its own, so a failure has already been handled there and
    // its code is passed on unchanged.
    HRESULT hr = GetScreenInfoHeader(&header);
    if (FAILED(hr))
        return hr;
    // A header call that succeeds without giving an object is not an error here: the caller then
    // gets a null screen info and S_OK. GetMaskInfo and GetColorwayColor treat a null header the
    // same way.
    return PATTERN_BODY({
        CComPtr<IScreenInfo> info;
        if (header)
            ThrowIfFailed(header->QueryInterface(IID_IScreenInfo, reinterpret_cast<void**>(&info)), header);
        return info.CopyTo(u_ppIScreenInfo);
    });
}

HRESULT STDMETHODCALLTYPE CPattern::GetMaskInfoHeader(IMaskInfoHeader** u_ppIMaskInfoHeader)
{
    // The caller's pointer goes straight to the colour info, with no local pointer between as in
    // GetScreenInfoHeader. What it holds after a failure is therefore up to that object.
    return PATTERN_BODY({
        IColorInfo* colorInfo = RequireColorInfo();
        ThrowIfFailed(colorInfo->GetMaskInfoHeader(u_ppIMaskInfoHeader), colorInfo);
    });
}

HRESULT STDMETHODCALLTYPE CPattern::GetMaskInfo(IMaskInfo** u_ppIMaskInfo)
{
    CComPtr<IMaskInfoHeader> header;
    HRESULT hr = GetMaskInfoHeader(&header);
    if (FAILED(hr))
        return hr;
    return PATTERN_BODY({
        CComPtr<IMaskInfo> info;
        if (header)
            ThrowIfFailed(header->QueryInterface(IID_IMaskInfo, reinterpret_cast<void**>(&info)), header);
        return info.CopyTo(u_ppIMaskInfo);
    });
}

HRESULT STDMETHODCALLTYPE CPattern::GetColorwayHeader(IColorwayHeader** u_ppIColorwayHeader)
{
    // The current index is read on each call and then used for the lookup. With a current colorway
    // of 2, for example, the header requested is number 2. Nothing is cached here, so the answer
    // follows the colour info's current choice at the time of the call.
    return PATTERN_BODY({
        IColorInfo* colorInfo = RequireColorInfo();
        USHORT current = 0;
        ThrowIfFailed(colorInfo->GetCurrentColorway(&current), colorInfo);
        ThrowIfFailed(colorInfo->GetColorwayHeader(current, u_ppIColorwayHeader), colorInfo);
    });
}

HRESULT STDMETHODCALLTYPE CPattern::GetColorwayColor(IColorwayColor** u_ppIColorwayColor)
{
    CComPtr<IColorwayHeader> header;
    HRESULT hr = GetColorwayHeader(&header);
    if (FAILED(hr))
        return hr;
    // The colour is another interface of the header object fetched above, so it belongs to the
    // colorway that was current during that fetch.
    return PATTERN_BODY({
        CComPtr<IColorwayColor> color;
        if (header)
            ThrowIfFailed(header->QueryInterface(IID_IColorwayColor, reinterpret_cast<void**>(&color)), header);
        return color.CopyTo(u_ppIColorwayColor);
    });
}

HRESULT STDMETHODCALLTYPE CPattern::GetColorInfoMode(_EColorInfoMode* u_peColorInfoMode)
{
    return PATTERN_BODY({
        IColorInfo* colorInfo = RequireColorInfo();
        ThrowIfFailed(colorInfo->GetColorInfoMode(u_peColorInfoMode), colorInfo);
    });
}

HRESULT STDMETHODCALLTYPE CPattern::SetColorInfoMode(_EColorInfoMode u_eColorInfoMode)
{
    // The mode is kept by the colour info, not by the pattern. This method neither compares it
    // with the old mode nor sends an event itself.
    return PATTERN_BODY({
        IColorInfo* colorInfo = RequireColorInfo();
        ThrowIfFailed(colorInfo->SetColorInfoMode(u_eColorInfoMode), colorInfo);
    });
}

// One place for creating repeaters. The result goes directly into the pointer passed in:
// GetRepeater passes its member, which caches the object, while the CreateAdditional methods pass
// a local.
void CPattern::MakeRepeater(CComPtr<IRepeater>& out, _EDropKind dropKind)
{
    designdoc::CreateRepeater(out, Self(), dropKind);
}

// Returns the pattern's shared repeater and creates it on first use. While m_pRepeater is set,
// later calls return that same object without reading the drop kind again.
HRESULT STDMETHODCALLTYPE CPattern::GetRepeater(IRepeater** u_ppIRepeater)
{
    return PATTERN_BODY_MEMORY({
        if (!m_pRepeater) {
            // DropKind_Side is the fallback while the pattern has no raw data. Otherwise the raw
            // data's own kind overwrites it.
            _EDropKind kind = DropKind_Side;
            if (m_pRawData)
                ThrowIfFailed(m_pRawData->GetDropKind(&kind), m_pRawData);
            MakeRepeater(m_pRepeater, kind);
        }
        return m_pRepeater.CopyTo(u_ppIRepeater);
    });
}

// Makes a new repeater on each call and leaves m_pRepeater alone. The out pointer is checked
// before anything is created, and Detach hands the local reference to the caller, who then owns
// it.
HRESULT STDMETHODCALLTYPE CPattern::CreateAdditionalRepeater(IRepeater** u_ppIRepeater)
{
    return PATTERN_BODY_MEMORY({
        if (!u_ppIRepeater)
            return E_POINTER;
        _EDropKind kind = DropKind_Side;
        if (m_pRawData)
            ThrowIfFailed(m_pRawData->GetDropKind(&kind), m_pRawData);
        CComPtr<IRepeater> repeater;
        MakeRepeater(repeater, kind);
        *u_ppIRepeater = repeater.Detach();
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE CPattern::CreateAdditionalRepeaterWithSpecialDropKind(IRepeater** u_ppIRepeater,
                                                                              _EDropKind u_eDropKind)
{
    // The drop kind comes from the caller alone, so the raw data is not consulted and need not
    // exist.
    return PATTERN_BODY_MEMORY({
        if (!u_ppIRepeater)
            return E_POINTER;
        CComPtr<IRepeater> repeater;
        MakeRepeater(repeater, u_eDropKind);
        *u_ppIRepeater = repeater.Detach();
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE CPattern::GetQuickMaskMgr(IQuickMaskMgr** u_ppIQuickMaskMgr)
{
    // Once a manager exists it is handed out directly, so the creation below runs only until it
    // has succeeded once.
    if (m_pQuickMaskMgr)
        return m_pQuickMaskMgr.CopyTo(u_ppIQuickMaskMgr);
    // The manager is stored only after it has been bound to this pattern. If creating or binding
    // fails, the member stays empty and the next call tries again. Storing it adds the member's
    // own reference, and Detach then passes the local one to the caller.
    return PATTERN_BODY({
        if (!u_ppIQuickMaskMgr)
            return E_POINTER;
        CComPtr<IQuickMaskMgr> manager;
        ThrowIfFailedChecked(manager.CoCreateInstance(CLSID_QuickMaskMgr, nullptr, CLSCTX_INPROC_SERVER), nullptr);
        ThrowIfFailed(manager->BindToQuickMaskOfPattern(Self()), manager);
        m_pQuickMaskMgr = manager;
        *u_ppIQuickMaskMgr = manager.Detach();
        return S_OK;
    });
}

// ---- State ---------------------------------------------------------------------------------------

HRESULT STDMETHODCALLTYPE CPattern::GetMarkColor(UINT* u_puiMarkColor)
{
    if (!u_puiMarkColor)
        return E_POINTER;
    *u_puiMarkColor = m_uiMarkColor;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CPattern::SetMarkColor(UINT u_uiMarkColor)
{
    // Setting the same colour again sends no events, so views are not refreshed for nothing.
    if (u_uiMarkColor == m_uiMarkColor)
        return S_OK;
    // BeforeDocChanged goes out while the old colour is still stored, so an observer can still
    // read it. The new colour is in place before MarkColorChanged and DocChanged are sent. The
    // result of the last notification becomes the method's result.
    return PATTERN_BODY({
        Inform(ObserverEvent_BeforeDocChanged);
        m_uiMarkColor = u_uiMarkColor;
        UINT payload = u_uiMarkColor;
        Inform(ObserverEvent_MarkColorChanged, &payload, sizeof payload);
        return InformObservers(ObserverEvent_DocChanged, nullptr, 0);
    });
}

// Invalidity is reported in two ways. A pattern that was never created gives S_OK and 0, while a
// failed check gives a failing HRESULT and leaves the flag unwritten. Callers must test the result
// before they read the flag.
HRESULT STDMETHODCALLTYPE CPattern::IsValid(char* u_pboValid)
{
    if (!u_pboValid)
        return E_POINTER;
    if (m_eCreationMode == CreationMode_None) {
        *u_pboValid = 0;
        return S_OK;
    }
    // Once a creation mode is set, raw data is required, and lacking it is an error rather than a
    // plain 0. The check depends on the current access mode, so the same data may be judged
    // differently under another one.
    return PATTERN_BODY({
        if (!m_pRawData)
            throw new COmbraException(OMBRA_E_NULLPOINTER, kSource, __LINE__);
        ThrowIfFailed(m_pRawData->Check(m_ePatternAccess), m_pRawData);
        *u_pboValid = 1;
    });
}

HRESULT STDMETHODCALLTYPE CPattern::SetValidImported()
{
    // Setting the import mode takes the pattern past the CreationMode_None test in IsValid. The
    // raw data is not checked here, so IsValid can still fail after this event has announced 1.
    // The event is sent on each call, even if the mode was already import.
    return PATTERN_BODY({
        m_eCreationMode = CreationMode_Import;
        char valid = 1;
        Inform(ObserverEvent_PatternValidityChanged, &valid, 1);
    });
}

HRESULT STDMETHODCALLTYPE CPattern::GetModifiedFlag(char* u_pboModified)
{
    if (!u_pboModified)
        return E_POINTER;
    *u_pboModified = m_boModified ? 1 : 0;
    return S_OK;
}

// The flag is stored even when the notification fails.
HRESULT STDMETHODCALLTYPE CPattern::SetModifiedFlag(char u_boModified)
{
    // Any nonzero value counts as true. Passing 2 when the flag is already set is therefore no
    // change and sends nothing.
    bool modified = u_boModified != 0;
    if (modified == m_boModified)
        return S_OK;
    m_boModified = modified;
    // The payload is a local variable, so its address is good only until this method returns.
    char payload = modified ? 1 : 0;
    return InformObservers(ObserverEvent_PatternChanged, &payload, 1);
}

HRESULT STDMETHODCALLTYPE CPattern::GetBlendOpacity(USHORT* u_pusOpacity)
{
    if (!u_pusOpacity)
        return E_POINTER;
    *u_pusOpacity = m_usBlendOpacity;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CPattern::SetBlendOpacity(USHORT u_usOpacity, char u_boUpdate)
{
    if (u_usOpacity == m_usBlendOpacity)
        return S_OK;
    // Example: going from 0 to 5 leaves 0, so rebuild is true. Going from 5 to 7 touches neither
    // limit, so a DocChanged event is enough. Going from 9 to 10 reaches 10 and rebuilds. The old
    // value must be saved before the member is overwritten, or the comparison would find no
    // crossing. Without u_boUpdate the value is only stored: no event goes out and no rebuild is
    // started.
    return PATTERN_BODY({
        if (u_boUpdate)
            Inform(ObserverEvent_BeforeDocChanged);
        // Crossing 0 or 10 changes which layers the overlay structure holds.
        const USHORT old = m_usBlendOpacity;
        const bool rebuild = ((u_usOpacity == 0) != (old == 0)) || ((u_usOpacity == 10) != (old == 10));
        m_usBlendOpacity = u_usOpacity;
        if (!u_boUpdate)
            return;
        USHORT payload = u_usOpacity;
        Inform(ObserverEvent_BlendOpacityChanged, &payload, sizeof payload);
        if (rebuild)
            UpdateStructForOverlayCalc(u_boUpdate);
        else
            Inform(ObserverEvent_DocChanged);
    });
}

HRESULT STDMETHODCALLTYPE CPattern::GetAlternativeBlendOpacity(USHORT* u_pusOpacity)
{
    if (!u_pusOpacity)
        return E_POINTER;
    *u_pusOpacity = m_usAlternativeBlendOpacity;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CPattern::SetAlternativeBlendOpacity(USHORT u_usOpacity)
{
    // Stored without a comparison, an event or a rebuild. A caller that wants views to show it has
    // to start the refresh itself.
    m_usAlternativeBlendOpacity = u_usOpacity;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CPattern::GetDisplayMode(_EDisplayMode* u_peDisplayMode)
{
    if (!u_peDisplayMode)
        return E_POINTER;
    *u_peDisplayMode = m_eDisplayMode;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CPattern::SetDisplayMode(_EDisplayMode u_eDisplayMode, char u_boUpdate)
{
    // Leaving early is consistent with the calculation method as well, since that was derived when
    // the mode was last set here.
    if (u_eDisplayMode == m_eDisplayMode)
        return S_OK;
    // The mode and its calculation method change together, even when u_boUpdate is 0:
    // DisplayMode_Overlay selects Complex, any other mode Simple. The flag decides only whether
    // observers are told.
    return PATTERN_BODY({
        if (u_boUpdate)
            Inform(ObserverEvent_BeforeDocChanged);
        m_eDisplayMode = u_eDisplayMode;
        m_eOverlayCalcMethod = u_eDisplayMode == DisplayMode_Overlay ? OverlayCalcMethod_Complex : OverlayCalcMethod_Simple;
        if (!u_boUpdate)
            return;
        // Views listen for the quick-mask display mode's event here, with that mode as payload.
        int32_t payload = m_eQuickMaskDisplayMode;
        Inform(ObserverEvent_QuickMaskDisplayModeChanged, &payload, sizeof payload);
        Inform(ObserverEvent_DocChanged);
    });
}

HRESULT STDMETHODCALLTYPE CPattern::GetAlternativeDisplayMode(_EDisplayMode* u_peDisplayMode)
{
    if (!u_peDisplayMode)
        return E_POINTER;
    *u_peDisplayMode = m_eAlternativeDisplayMode;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CPattern::SetAlternativeDisplayMode(_EDisplayMode u_eDisplayMode)
{
    m_eAlternativeDisplayMode = u_eDisplayMode;
    // Same rule as in SetDisplayMode, applied to the alternative pair. Both fields must be written
    // together to stay in step, and no event is sent.
    m_eAlternativeOverlayCalcMethod =
        u_eDisplayMode == DisplayMode_Overlay ? OverlayCalcMethod_Complex : OverlayCalcMethod_Simple;
    return S_OK;
}

// The overlay calculation methods follow the display modes; they are not set on their own.
HRESULT STDMETHODCALLTYPE CPattern::SetOverlayCalcMethod(_EOverlayCalcMethod)
{
    // The call is refused even when the method passed is the one already in use. To change it, set
    // the display mode.
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::SetAlternativeOverlayCalcMethod(_EOverlayCalcMethod)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::GetReopenFileMode(_EReopenFileMode* u_peReopenFileMode)
{
    if (!u_peReopenFileMode)
        return E_POINTER;
    *u_peReopenFileMode = m_eReopenFileMode;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CPattern::SetReopenFileMode(_EReopenFileMode u_eReopenFileMode)
{
    m_eReopenFileMode = u_eReopenFileMode;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CPattern::IsModelFullInMemory(char* u_pboFullInMemory)
{
    if (!u_pboFullInMemory)
        return E_POINTER;
    *u_pboFullInMemory = m_boFullModelInMemory ? 1 : 0;
    return S_OK;
}

// The flag is stored even when the notification fails.
HRESULT STDMETHODCALLTYPE CPattern::SetFullModelInMemory(char u_boFullInMemory)
{
    bool full = u_boFullInMemory != 0;
    if (full == m_boFullModelInMemory)
        return S_OK;
    // Stored before the notification, so an observer that calls IsModelFullInMemory in response
    // already gets the new state.
    m_boFullModelInMemory = full;
    char payload = full ? 1 : 0;
    return InformObservers(ObserverEvent_EntireModel, &payload, 1);
}

HRESULT STDMETHODCALLTYPE CPattern::GetOverlayProtection(char* u_pboProtect)
{
    if (!u_pboProtect)
        return E_POINTER;
    *u_pboProtect = m_boOverlayProtection ? 1 : 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CPattern::SetOverlayProtection(char u_boProtect, char u_boUpdate)
{
    // Reduced to true or false first, so that two different nonzero values are not taken for a
    // change.
    bool protect = u_boProtect != 0;
    if (protect == m_boOverlayProtection)
        return S_OK;
    // Only the protection event is sent, without the BeforeDocChanged and DocChanged pair that the
    // opacity and display mode setters use. With u_boUpdate at 0 the flag changes silently.
    return PATTERN_BODY({
        m_boOverlayProtection = protect;
        if (!u_boUpdate)
            return;
        char payload = protect ? 1 : 0;
        Inform(ObserverEvent_OverlayProtectionChanged, &payload, 1);
    });
}
