// The colour info's construction, creation, copying and ending, its getters and the helpers
// that the other parts share.
#include "Basic/APP/FileData/ColorInfo/colorinfounit/ColorInfo.h"

#include <cstring>
#include <string>

#include "Includes/ColorInfoCreateInfo.h"
#include "Includes/ColorwayHeaderCreateInfo.h"
#include "Includes/OmbraException.h"
#include "Includes/OmbraGlobals.h"

namespace {

// Ties a colour table to one pattern and manages its life: creation, copying into another colour
// info, and the end. Create registers this object as an observer of the pattern, then makes the
// screen info header, the mask info header and the first colourway. Destroy goes the other way: it
// informs its own observers, leaves the pattern and ends the sub-objects. The helpers throw on a
// failed call, so they belong inside an OmbraMethodBody lambda. They share the screen and
// colourway counts, the current colourway index and the colourway array, and the counts have to
// agree with what the sub-objects hold.
constexpr const char* kSource = "ColorInfo";

// The exception is thrown as a pointer, so a handler has to catch COmbraException* and dispose of
// it with Delete, as Clone does.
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
    // Copying the raw pointer out adds no reference, so the caller's one is added by hand. An
    // empty holder still gives S_OK with a null pointer; callers must test both.
    if (held)
        held->AddRef();
    return S_OK;
}

}  // namespace

// The colourway count starts at 1 while the array stays empty until Create fills entry 0. Lookups
// therefore test the count and the array size.
CColorInfo::CColorInfo() : CTagFileObject(kMainID, 0, kVersion) {}

// Drops references only. Informing observers, leaving the pattern and ending the sub-objects is
// the work of Destroy.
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
        // The size must match exactly; a longer block is refused just like a shorter one.
        if (uiBytes != sizeof(ColorInfoCreateInfo))
            Raise(OMBRA_E_INVALIDVALUE, __LINE__);
        ColorInfoCreateInfo info;
        // The bytes are copied into a local struct because a BYTE pointer promises no alignment
        // for the pointer inside.
        std::memcpy(&info, u_pbyCreateInfo, sizeof(info));
        // A pattern that cannot be observed gives a colour info that never learns of its end;
        // it is refused before anything is created.
        CComPtr<IObserving> observing;
        if (!info.pattern ||
            FAILED(info.pattern->QueryInterface(IID_IObserving, reinterpret_cast<void**>(&observing))) || !observing)
            Raise(OMBRA_E_NOINTERFACE, __LINE__);
        // Registration comes before the pattern is stored and before any sub-object exists, so a
        // refusal here leaves this object as it was.
        ThrowIfFailed(observing->AddObserver(static_cast<IObserverSink*>(this)), observing);
        m_pPattern = info.pattern;
        // One struct serves both headers, since each needs the same pattern and the same owner.
        InfoHeaderCreateInfo headers{info.pattern, static_cast<IColorInfo*>(this)};
        CreateTemplateComponent(m_pScreenInfoHeader, CLSID_ScreenInfoHeader, &headers);
        CreateTemplateComponent(m_pMaskInfoHeader, CLSID_MaskInfoHeader, &headers);
        // One entry, to match the initial colourway count of 1; the 0 in the create info below is
        // that colourway's number.
        m_colorways.SetSize(1, false, true);
        ColorwayHeaderCreateInfo colorway{info.pattern, static_cast<IColorInfo*>(this), 0};
        m_colorways.CreateAt(0, CLSID_ColorwayHeader, &colorway);
    });
}


// Reacts to two events and answers S_OK to the rest. The engraving flag is the first byte of the
// event data, and it overwrites whatever SetEngravingMode stored before.
HRESULT CColorInfo::InformedAction(ULONG u_ulInfoSource, _EObserverEvent u_eReason, void* u_pvData, int u_inDataSize)
{
    InformedActionScope busy(*this);
    if (u_eReason == ObserverEvent_EngravingModeChanged) {
        // An event without data carries no flag; it is ignored rather than read.
        if (u_pvData && u_inDataSize > 0)
            m_boEngravingMode = *static_cast<const char*>(u_pvData);
        return S_OK;
    }
    if (u_eReason != ObserverEvent_Destroy)
        return S_OK;
    // Only the pattern's own end lets it go; a missing registration (4351) is no error.
    return ReleaseObservedByID(u_ulInfoSource, m_pPattern, true, nullptr) ? S_OK : E_FAIL;
}

// ---- helpers ---------------------------------------------------------------------------------

IPattern* CColorInfo::Pattern()
{
    // Returns a borrowed pointer without a new reference. After Destroy the pattern is gone and
    // this throws, which is why edits call Pattern() first and may use m_pPattern directly
    // afterwards.
    if (!m_pPattern)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    return m_pPattern;
}

// Throws unless the number lies below the count, lies inside the array and names a filled entry;
// EndColorway leaves entries empty. The pointer is borrowed from the array, so code that removes
// the entry must hold its own reference, as ChangeColorwaySequence does.
IColorwayHeader* CColorInfo::Colorway(USHORT nr)
{
    if (nr >= m_usNrOfColorways || nr >= m_colorways.GetCount() || !m_colorways.GetAt(nr))
        Raise(COLORINFO_E_NOCOLORWAY, __LINE__);
    return m_colorways.GetAt(nr);
}

// Asks the header for its colour interface. The result holds its own reference and refers to the
// same colourway, so colours set through it are the header's colours.
CComPtr<IColorwayColor> CColorInfo::ColorwayColor(USHORT nr)
{
    IColorwayHeader* header = Colorway(nr);
    CComPtr<IColorwayColor> colour;
    ThrowIfFailed(header->QueryInterface(IID_IColorwayColor, reinterpret_cast<void**>(&colour)), header);
    return colour;
}

// A second interface of the object in m_pScreenInfoHeader, so errors of calls made through it can
// be reported against that header.
CComPtr<IScreenInfo> CColorInfo::ScreenInfo()
{
    if (!m_pScreenInfoHeader)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    CComPtr<IScreenInfo> info;
    ThrowIfFailed(m_pScreenInfoHeader->QueryInterface(IID_IScreenInfo, reinterpret_cast<void**>(&info)),
                  m_pScreenInfoHeader);
    return info;
}

// Works as ScreenInfo does, for the mask info header.
CComPtr<IMaskInfo> CColorInfo::MaskInfo()
{
    if (!m_pMaskInfoHeader)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    CComPtr<IMaskInfo> info;
    ThrowIfFailed(m_pMaskInfoHeader->QueryInterface(IID_IMaskInfo, reinterpret_cast<void**>(&info)),
                  m_pMaskInfoHeader);
    return info;
}

CComPtr<IImageModelContainer> CColorInfo::Container(USHORT package)
{
    CComPtr<IImageModelContainer> container;
    ThrowIfFailed(Pattern()->GetImageModelContainer(package, &container), m_pPattern);
    // Success without a container is turned into an error here, so callers can use the result
    // without a test.
    if (!container)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    return container;
}

// Sends through the pattern's own observer list, whereas Notify uses the list of this object. As
// this object is registered with the pattern too, InformedAction must tolerate events sent from
// here.
void CColorInfo::PatternNotify(_EObserverEvent reason, const void* data, int size)
{
    CComPtr<IObserving> observing;
    ThrowIfFailed(Pattern()->QueryInterface(IID_IObserving, reinterpret_cast<void**>(&observing)), m_pPattern);
    ThrowIfFailed(observing->InformObservers(reason, const_cast<void*>(data), size), observing);
}

// Belongs after the argument checks and before the first change. If the pattern is gone it throws,
// and the edit stops with nothing altered.
void CColorInfo::BeforeChange()
{
    PatternNotify(ObserverEvent_BeforeDocChanged, nullptr, 0);
}

// Reaches the observers of this colour info. A failure is thrown, so the caller's later steps,
// such as saving the tags, do not run.
void CColorInfo::Notify(_EObserverEvent reason, const void* data, int size)
{
    ThrowIfFailed(InformObservers(reason, const_cast<void*>(data), size), static_cast<IObserving*>(this));
}

bool CColorInfo::UseCompression()
{
    CComPtr<IGeneralSettings> settings;
    DllGetOmbraRegistry(&settings);
    // Missing settings mean no compression and are no error, while a failing read of existing
    // settings throws.
    if (!settings)
        return false;
    char compressed = 0;
    ThrowIfFailed(settings->GetUseCompression(&compressed), settings);
    return compressed != 0;
}

void CColorInfo::UpdateScreenColors(int screen)
{
    if (m_usNrOfScreens == 0 || !m_pScreenInfoHeader)
        return;
    CComPtr<IColorwayColor> colour = ColorwayColor(m_usCurrentColorway);
    CComPtr<IScreenInfo> info = ScreenInfo();
    // With 5 screens, -1 gives the range 0 to 5 and 3 gives 3 to 4. A single number is not
    // compared with the count here; callers do that first.
    const USHORT first = screen < 0 ? 0 : static_cast<USHORT>(screen);
    const USHORT end = screen < 0 ? m_usNrOfScreens : static_cast<USHORT>(screen + 1);
    for (USHORT s = first; s < end; ++s) {
        CComPtr<IBaseColor> base;
        ThrowIfFailed(colour->GetColor(s, &base), colour);
        ThrowIfFailed(info->SetBaseColor(s, base), info);
    }
}

// Runs over the array rather than the count and skips empty entries. Entries below `from` keep
// their numbers, so `from` must be the lowest index that moved.
void CColorInfo::RenumberColorways(USHORT from)
{
    for (ULONG i = from; i < m_colorways.GetCount(); ++i) {
        IColorwayHeader* header = m_colorways.GetAt(i);
        if (header)
            ThrowIfFailed(header->SetColorwayNr(static_cast<USHORT>(i)), header);
    }
}

void CColorInfo::EndColorway(USHORT nr)
{
    // A local reference keeps the header alive after its entry is emptied, until it has been
    // ended. The entry itself stays, so other indexes do not shift; shrinking the array and the
    // count is left to the caller.
    CComPtr<IColorwayHeader> header;
    m_colorways.GetAt(nr, &header);
    m_colorways.ReleaseAt(nr);
    DestroyAndFinalRelease(header);
}

void CColorInfo::EndSubObjects()
{
    DestroyAndFinalRelease(m_pScreenInfoHeader);
    DestroyAndFinalRelease(m_pMaskInfoHeader);
    // Counting up works because EndColorway empties entries without removing them.
    for (ULONG i = 0; i < m_colorways.GetCount(); ++i)
        EndColorway(static_cast<USHORT>(i));
}

// Clones colourway `from`, appends the clone and returns it with a reference of its own. With 3
// colourways the clone lands at index 3, the count becomes 4 and the clone gets number 3 in place
// of the one copied from its source.
CComPtr<IColorwayHeader> CColorInfo::CloneAppend(USHORT from)
{
    IColorwayHeader* source = Colorway(from);
    CComPtr<IColorwayHeader> copy;
    ThrowIfFailed(source->Clone(&copy, Pattern(), static_cast<IColorInfo*>(this)), source);
    if (!copy)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    // The array and the count move together, so that no entry lies beyond the count.
    m_colorways.SetSize(m_usNrOfColorways, true, true);
    m_colorways.Add(copy);
    ++m_usNrOfColorways;
    ThrowIfFailed(copy->SetColorwayNr(static_cast<USHORT>(m_usNrOfColorways - 1u)), copy);
    return copy;
}

// ---- copying and ending ------------------------------------------------------------------------

HRESULT CColorInfo::CopyTo(IColorInfo* u_pIColorInfo)
{
    return OmbraMethodBody(this, kSource, __LINE__, [&] {
        if (!u_pIColorInfo)
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        IColorInfo* target = u_pIColorInfo;
        // The plain counts go first, then the headers' contents, then the colourways.
        ThrowIfFailed(target->SetNumberOfScreens(m_usNrOfScreens), target);
        ThrowIfFailed(target->SetNumberOfMasks(m_usNrOfMasks), target);
        if (m_pScreenInfoHeader) {
            CComPtr<IScreenInfoHeader> screens;
            ThrowIfFailed(target->GetScreenInfoHeader(&screens), target);
            // A target without this header is passed over without an error.
            if (screens)
                ThrowIfFailed(m_pScreenInfoHeader->CopyTo(screens), m_pScreenInfoHeader);
        }
        if (m_pMaskInfoHeader) {
            CComPtr<IMaskInfoHeader> masks;
            ThrowIfFailed(target->GetMaskInfoHeader(&masks), target);
            if (masks)
                ThrowIfFailed(m_pMaskInfoHeader->CopyTo(masks), m_pMaskInfoHeader);
        }
        // A target of this class clones its colourway 0 until the count fits, so every index below
        // has a header to copy into. From 3 colourways into a fresh target, two clones are made
        // and then all three are overwritten.
        ThrowIfFailed(target->SetNumberOfColorways(m_usNrOfColorways), target);
        for (USHORT i = 0; i < m_usNrOfColorways; ++i) {
            CComPtr<IColorwayHeader> into;
            ThrowIfFailed(target->GetColorwayHeader(i, &into), target);
            IColorwayHeader* from = Colorway(i);
            ThrowIfFailed(from->CopyTo(into), from);
        }
        // Comes after the colourways because the number is checked against their count. FALSE
        // keeps the switch from raising change events.
        ThrowIfFailed(target->SetCurrentColorway(m_usCurrentColorway, FALSE), target);
        ThrowIfFailed(target->SetPictureProperties(static_cast<USHORT>(m_pictureProperties.size()),
                                                   m_pictureProperties.data()),
                      target);
    });
}

HRESULT CColorInfo::Clone(IColorInfo** u_ppIColorInfo, IPattern* u_pIPattern)
{
    if (!u_ppIColorInfo)
        return E_POINTER;
    *u_ppIColorInfo = nullptr;
    return OmbraMethodBody(this, kSource, __LINE__, [&] {
        CComPtr<IColorInfo> copy;
        // The copy belongs to the pattern given by the caller, which may differ from this object's
        // pattern.
        ColorInfoCreateInfo info{u_pIPattern};
        CreateTemplateComponent(copy, CLSID_ColorInfo, &info);
        // CopyTo has its own OmbraMethodBody and reports by HRESULT, so its failure has to be
        // tested here.
        const HRESULT hr = CopyTo(copy);
        if (FAILED(hr)) {
            // A half-made copy is ended, not handed out or leaked; the record of the copy's
            // failure stays this object's.
            try {
                DestroyAndFinalRelease(copy);
            } catch (COmbraException* e) {
                e->Delete();
            }
            return hr;
        }
        *u_ppIColorInfo = copy.Detach();
        return S_OK;
    });
}

HRESULT CColorInfo::Destroy()
{
    return OmbraMethodBody(this, kSource, __LINE__, [&] {
        // Observers are told first, while the pattern and the sub-objects can still be reached.
        Notify(ObserverEvent_Destroy, nullptr, 0);
        if (m_pPattern) {
            // The registration is undone while the pointer is still held; releasing it first would
            // leave nothing to unregister from.
            UnobserveObject(m_pPattern, true);
            m_pPattern.Release();
        }
        EndSubObjects();
    });
}

// ---- getters and plain fields --------------------------------------------------------------------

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

// Fills an empty entry only: an index beyond the count and an occupied entry are both refused with
// the same error. On refusal the caller keeps its reference; on success it has given it away.
HRESULT CColorInfo::SetColorwayHeader(USHORT u_usColorwayNr, IColorwayHeader* u_pIColorwayHeader)
{
    if (u_usColorwayNr >= m_usNrOfColorways || u_usColorwayNr >= m_colorways.GetCount() ||
        m_colorways.GetAt(u_usColorwayNr)) {
        SetError(COLORINFO_E_NOCOLORWAY, __LINE__, kSource);
        return E_FAIL;
    }
    // The caller's reference passes to the colour info.
    m_colorways.SetAt(u_usColorwayNr, u_pIColorwayHeader);
    if (u_pIColorwayHeader)
        u_pIColorwayHeader->Release();
    return S_OK;
}

HRESULT CColorInfo::GetColorwayNumber(BSTR u_bstrName, USHORT* u_pusColorwayNr)
{
    if (!u_pusColorwayNr)
        return E_POINTER;
    return OmbraMethodBody(this, kSource, __LINE__, [&] {
        const UINT length = u_bstrName ? SysStringLen(u_bstrName) : 0;
        for (USHORT i = 0; i < m_usNrOfColorways; ++i) {
            BSTR name = nullptr;
            IColorwayHeader* header = Colorway(i);
            ThrowIfFailed(header->GetName(&name), header);
            // A null name matches only a null name, not an empty one. Otherwise length and
            // characters must be identical, so case counts.
            const bool same = (!name || !u_bstrName)
                                  ? name == u_bstrName
                                  : SysStringLen(name) == length && std::char_traits<char16_t>::compare(name, u_bstrName, length) == 0;
            // Freed before the result is used, so the early return leaks nothing.
            SysFreeString(name);
            if (same) {
                *u_pusColorwayNr = i;
                return;
            }
        }
        Raise(COLORINFO_E_NOCOLORWAY, __LINE__);
    });
}

HRESULT CColorInfo::GetNumberOfScreens(USHORT u_usPackageNr, USHORT* u_pusNrOfScreens)
{
    if (!u_pusNrOfScreens)
        return E_POINTER;
    // Package 0 is answered from the count kept here, even without a screen info header; other
    // packages need that header.
    if (u_usPackageNr == 0) {
        *u_pusNrOfScreens = m_usNrOfScreens;
        return S_OK;
    }
    return OmbraMethodBody(this, kSource, __LINE__, [&] {
        if (!m_pScreenInfoHeader)
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        ThrowIfFailed(m_pScreenInfoHeader->GetNrOfScreens(u_usPackageNr, u_pusNrOfScreens), m_pScreenInfoHeader);
    });
}

HRESULT CColorInfo::GetNumberOfMasks(USHORT* u_pusNrOfMasks)
{
    if (!u_pusNrOfMasks)
        return E_POINTER;
    *u_pusNrOfMasks = m_usNrOfMasks;
    return S_OK;
}

// Stores the number only and creates or removes no masks; CopyTo sets it before the mask header's
// contents are copied.
HRESULT CColorInfo::SetNumberOfMasks(USHORT u_usNrOfMasks)
{
    m_usNrOfMasks = u_usNrOfMasks;
    return S_OK;
}

// Stores the number only, unlike SetNumberOfColorways, which also makes and ends headers.
HRESULT CColorInfo::SetNumberOfScreens(USHORT u_usNrOfScreens)
{
    m_usNrOfScreens = u_usNrOfScreens;
    return S_OK;
}

HRESULT CColorInfo::GetColorInfoMode(_EColorInfoMode* u_peColorInfoMode)
{
    if (!u_peColorInfoMode)
        return E_POINTER;
    *u_peColorInfoMode = m_eColorInfoMode;
    return S_OK;
}

// Stores the flag without informing observers.
HRESULT CColorInfo::SetEngravingMode(char boEngraving)
{
    m_boEngravingMode = boEngraving;
    return S_OK;
}

HRESULT CColorInfo::GetEngravingMode(char* pboEngraving)
{
    if (!pboEngraving)
        return E_POINTER;
    *pboEngraving = m_boEngravingMode;
    return S_OK;
}
