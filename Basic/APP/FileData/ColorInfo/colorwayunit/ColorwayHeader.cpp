/*
 * Keeps one colourway: an array of colours, their sequence, names and kitchen texts, property bits
 * and a lock. OwnFinalConstruct fills in the defaults, Create ties the object to a pattern and a
 * colour info and observes both, and Destroy or a destroy event from either lets go again. Calls
 * for one screen fetch their colour through Colour, which checks the index, and pass the work on
 * to it. Changes that others must see are announced through the pattern's observers, not this
 * object's own. The last counted colour is the blotch, with the screens before it.
 */
#include "Basic/APP/FileData/ColorInfo/colorwayunit/ColorwayHeader.h"

#include <utility>

#include "Includes/ColorwayHeaderCreateInfo.h"
#include "Includes/OmbraGlobals.h"
#include "Includes/TextManagerItf.h"

namespace {

constexpr int kNoScreen = 4280;
constexpr int kLocked = 4309;
constexpr unsigned kDefaultNameChars = 8;

[[noreturn]] void Raise(int error, int line)
{
    throw new COmbraException(error, StripSourcePath(__FILE__), line);
}

// A text of the text manager; empty without one.
COmbraBSTR TextOf(ITextManager* texts, int number)
{
    COmbraBSTR text;
    // A failed look-up counts as no text, so the construction goes on with an empty one.
    if (texts && FAILED(texts->GetString(number, &text)))
        text.Attach(nullptr);
    return text;
}

}  // namespace

// Variadic because braces do not shield commas from the preprocessor: a body with "substrate,
// process, group" would otherwise fall apart into several arguments. The body is a lambda, so a
// return inside it leaves the lambda, and locals of the method are captured by reference.
#define COLORWAY_BODY(...) OmbraMethodBody(this, __FILE__, __LINE__, [&] { __VA_ARGS__ })
// Stands before the body and leaves the method itself. It brings its own semicolon, so it is used
// without one.
#define COLORWAY_OUT(out) \
    if (!(out))           \
        return E_POINTER;

CColorwayHeader::CColorwayHeader() : CTagFileObject(kMainID, kSubID, kVersion) {}

CColorwayHeader::~CColorwayHeader() = default;

// The default name is at most 8 characters of text 56 plus " 1", so a text "Colourway" would give
// "Colourwa 1".
HRESULT CColorwayHeader::OwnFinalConstruct()
{
    return COLORWAY_BODY({
        m_sequence.fill(0);
        for (uint16_t i = 0; i < m_usColorCount; ++i) {
            // Made without a screen number, so each starts as a blotch colour with screen -1; the
            // sequence table starts as the identity, entry i holding i.
            m_colors[i] = std::make_unique<CColorwayColor>(kColorSubID, kColorVersion);
            m_sequence[i] = i;
        }
        // The text manager may be missing; both texts are then empty and the name is " 1".
        CComPtr<ITextManager> texts;
        DllGetTextHub(&texts);
        const COmbraBSTR name = TextOf(texts, 56);
        const COmbraBSTR kitchen = TextOf(texts, 62);
        std::u16string full(name.View().substr(0, kDefaultNameChars));
        full += u" 1";
        m_bstrName.Attach(SysAllocStringLen(full.data(), static_cast<UINT>(full.size())));
        if (!m_bstrName)
            return E_OUTOFMEMORY;
        try {
            // One text serves as substrate, process and group, but each member gets its own
            // string, since SetKitchen replaces them separately.
            m_bstrSubstrate = COmbraBSTR(static_cast<const OLECHAR*>(kitchen));
            m_bstrProcess = COmbraBSTR(static_cast<const OLECHAR*>(kitchen));
            m_bstrGroup = COmbraBSTR(static_cast<const OLECHAR*>(kitchen));
        } catch (COmbraException* e) {
            // The exception is turned into a return code here, so nobody further up will delete
            // it.
            e->Delete();
            return E_OUTOFMEMORY;
        }
        return S_OK;
    });
}

HRESULT CColorwayHeader::Create(BYTE* u_pbyCreateInfo, unsigned int u_uiBytes)
{
    // The size is the one check that the bytes are a ColorwayHeaderCreateInfo before they are cast
    // to it. Both pointers in it must be set. A reference is kept after the object has been
    // observed, so Destroy finds no pointer that was not observed.
    return COLORWAY_BODY({
        if (u_uiBytes != sizeof(ColorwayHeaderCreateInfo))
            Raise(OMBRA_E_INVALIDVALUE, __LINE__);
        if (!u_pbyCreateInfo)
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        const auto* info = reinterpret_cast<const ColorwayHeaderCreateInfo*>(u_pbyCreateInfo);
        if (!info->pattern || !info->colorInfo)
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        m_usColorwayNr = info->colorwayNumber;
        ObserveObject(info->pattern);
        m_pPattern = info->pattern;
        try {
            ObserveObject(info->colorInfo);
        } catch (...) {
            // A failed creation ends the object: the pattern must not keep calling its sink.
            try {
                // A second failure during this undo is dropped, so that the caller gets the first
                // one, rethrown below.
                UnobserveObject(m_pPattern, true);
            } catch (COmbraException* e) {
                e->Delete();
            }
            m_pPattern.Release();
            throw;
        }
        m_pColorInfo = info->colorInfo;
    });
}

// ---- helpers -----------------------------------------------------------------------------------

CColorwayColor& CColorwayHeader::Colour(unsigned i) const
{
    // Three separate guards: the count, the array bound and an empty slot. The last is needed
    // because SetNumberOfScreens can raise the count without making colours. A count of 0 refuses
    // every index.
    if (i >= m_usColorCount || i >= kSlots || !m_colors[i])
        Raise(kNoScreen, __LINE__);
    return *m_colors[i];
}

void CColorwayHeader::RefuseWhenLocked() const
{
    if (m_boLocked)
        Raise(kLocked, __LINE__);
}

void CColorwayHeader::InformPattern(_EObserverEvent reason, void* data, int size)
{
    // Without a pattern the event is dropped without an error, so setters also work before Create
    // and after Destroy. Where data is given it points to a local of the caller, so an observer
    // may read it during the call but must not keep the pointer.
    if (!m_pPattern)
        return;
    CComPtr<IObserving> observing;
    ThrowIfFailed(m_pPattern->QueryInterface(IID_IObserving, reinterpret_cast<void**>(&observing)), m_pPattern);
    ThrowIfFailed(observing->InformObservers(reason, data, size), observing);
}


// ---- IColorwayHeader: plain fields ---------------------------------------------------------------

HRESULT CColorwayHeader::SetNumberOfScreens(USHORT u_usNrOfScreens)
{
    // Changes the count alone; no colour is made or removed. The count includes the blotch colour,
    // so 5 stands for 4 screens and the blotch.
    return COLORWAY_BODY({
        // A count beyond the arrays would let later calls index past them.
        if (u_usNrOfScreens > kSlots)
            Raise(4281, __LINE__);
        m_usColorCount = u_usNrOfScreens;
    });
}

HRESULT CColorwayHeader::GetBlotch(char* u_pboBlotch)
{
    COLORWAY_OUT(u_pboBlotch)
    *u_pboBlotch = m_boBlotch ? 1 : 0;
    return S_OK;
}

HRESULT CColorwayHeader::SetBlotch(char u_boBlotch, char u_boUpdate)
{
    // Brought to true or false first, so that 1 and 2 compare equal and do not set off the events
    // again.
    const bool flag = u_boBlotch != 0;
    if (flag == m_boBlotch)
        return S_OK;
    // BeforeDocChanged has to go out while the old flag still stands, and it does so even without
    // an update. If it fails, the flag is unchanged. With an update the overlay structures are
    // renewed before observers hear of the new blotch, and the variable tags are saved last.
    return COLORWAY_BODY({
        InformPattern(ObserverEvent_BeforeDocChanged);
        m_boBlotch = flag;
        if (u_boUpdate) {
            CallPattern([](IPattern* p) { return p->UpdateStructForOverlayCalc(1); });
            uint16_t value = flag ? 1 : 0;
            InformPattern(ObserverEvent_BlotchChanged, &value, sizeof(value));
            CallPattern([](IPattern* p) { return p->SaveVariableTags(1); });
        }
    });
}

HRESULT CColorwayHeader::GetOffsetToNextColorway(ULONGLONG* u_pui64Offset)
{
    COLORWAY_OUT(u_pui64Offset)
    *u_pui64Offset = m_ui64NextColorway;
    return S_OK;
}

HRESULT CColorwayHeader::SetOffsetToNextColorway(ULONGLONG u_ui64Offset)
{
    m_ui64NextColorway = u_ui64Offset;
    return S_OK;
}

HRESULT CColorwayHeader::SetName(BSTR u_bstrName)
{
    // Not refused when locked, unlike the property and kitchen setters. The event carries the
    // number the colour info reports as current, or 0 without a colour info, not this header's own
    // number.
    return COLORWAY_BODY({
        m_bstrName = COmbraBSTR(static_cast<const OLECHAR*>(u_bstrName));
        CallPattern([](IPattern* p) { return p->SetModifiedFlag(1); });
        USHORT current = 0;
        if (m_pColorInfo)
            ThrowIfFailed(m_pColorInfo->GetCurrentColorway(&current), m_pColorInfo);
        InformPattern(ObserverEvent_ColorwayNameChanged, &current, sizeof(current));
    });
}

HRESULT CColorwayHeader::GetName(BSTR* u_pbstrName)
{
    COLORWAY_OUT(u_pbstrName)
    return COLORWAY_BODY(*u_pbstrName = m_bstrName.Copy(););
}

HRESULT CColorwayHeader::SetDescription(BSTR u_bstrDescription)
{
    return COLORWAY_BODY(m_bstrDescription = COmbraBSTR(static_cast<const OLECHAR*>(u_bstrDescription)););
}

HRESULT CColorwayHeader::GetDescription(BSTR* u_pbstrDescription)
{
    COLORWAY_OUT(u_pbstrDescription)
    return COLORWAY_BODY(*u_pbstrDescription = m_bstrDescription.Copy(););
}

HRESULT CColorwayHeader::SetProperty(_EColorwayProperty u_eProperty, char u_boSendEvent)
{
    // Adds bits to those already set: 1 followed by 4 gives 5. Taking bits away needs
    // ResetProperty, as a value of 0 changes none.
    return COLORWAY_BODY({
        RefuseWhenLocked();
        m_inProperty |= u_eProperty;
        CallPattern([](IPattern* p) { return p->SetModifiedFlag(1); });
        if (u_boSendEvent)
            InformPattern(ObserverEvent_ColorwayPropertyChanged);
    });
}

HRESULT CColorwayHeader::GetProperty(_EColorwayProperty* u_peProperty)
{
    COLORWAY_OUT(u_peProperty)
    *u_peProperty = static_cast<_EColorwayProperty>(m_inProperty);
    return S_OK;
}

HRESULT CColorwayHeader::SetCalculationProperty(int u_inCalculationProperty)
{
    return COLORWAY_BODY({
        RefuseWhenLocked();
        m_inCalculationProperty = u_inCalculationProperty;
    });
}

HRESULT CColorwayHeader::GetCalculationProperty(int* u_pinCalculationProperty)
{
    COLORWAY_OUT(u_pinCalculationProperty)
    *u_pinCalculationProperty = m_inCalculationProperty;
    return S_OK;
}

HRESULT CColorwayHeader::ResetProperty(_EColorwayProperty u_eProperty, char)
{
    // From 5, a reset of 4 leaves 1. The event goes out whatever the second argument says.
    return COLORWAY_BODY({
        RefuseWhenLocked();
        m_inProperty &= ~static_cast<int32_t>(u_eProperty);
        CallPattern([](IPattern* p) { return p->SetModifiedFlag(1); });
        InformPattern(ObserverEvent_ColorwayPropertyChanged);
    });
}

HRESULT CColorwayHeader::CheckProperty(char* u_pboCheck, _EColorwayProperty u_eProperty)
{
    // The answer is the matching bits of the low byte, not 1: with 6 stored, asking for 4 gives 4.
    // Test it against 0.
    COLORWAY_OUT(u_pboCheck)
    *u_pboCheck = static_cast<char>(m_inProperty & u_eProperty & 0xFF);
    return S_OK;
}

HRESULT CColorwayHeader::SetStatus(_EColorwayStatus u_eStatus)
{
    return COLORWAY_BODY({
        RefuseWhenLocked();
        m_eStatus = u_eStatus;
    });
}

HRESULT CColorwayHeader::GetStatus(_EColorwayStatus* u_peStatus)
{
    COLORWAY_OUT(u_peStatus)
    *u_peStatus = m_eStatus;
    return S_OK;
}

HRESULT CColorwayHeader::SetKitchen(_KitchenKey u_structKitchen)
{
    // All three copies are made before the first member changes, so running out of memory leaves
    // the old kitchen whole and not a mixture.
    return COLORWAY_BODY({
        RefuseWhenLocked();
        COmbraBSTR substrate(static_cast<const OLECHAR*>(u_structKitchen.bstrSubstrate));
        COmbraBSTR process(static_cast<const OLECHAR*>(u_structKitchen.bstrProcess));
        COmbraBSTR group(static_cast<const OLECHAR*>(u_structKitchen.bstrGroup));
        m_bstrSubstrate = std::move(substrate);
        m_bstrProcess = std::move(process);
        m_bstrGroup = std::move(group);
    });
}

HRESULT CColorwayHeader::GetKitchen(_KitchenKey* u_pstructKitchen)
{
    // The locals own the copies until all three exist; if a later one fails, the earlier ones are
    // freed and the caller's struct is untouched. After Detach the caller owns the strings.
    COLORWAY_OUT(u_pstructKitchen)
    return COLORWAY_BODY({
        COmbraBSTR substrate, process, group;
        substrate.Attach(m_bstrSubstrate.Copy());
        process.Attach(m_bstrProcess.Copy());
        group.Attach(m_bstrGroup.Copy());
        u_pstructKitchen->bstrSubstrate = substrate.Detach();
        u_pstructKitchen->bstrProcess = process.Detach();
        u_pstructKitchen->bstrGroup = group.Detach();
    });
}

HRESULT CColorwayHeader::Destroy()
{
    // Observers are told while the pattern and colour info are still held, so they can still reach
    // them through this object's methods. If that fails nothing is released, and Destroy can be
    // called again. A repeated call after success finds both pointers empty.
    HRESULT hr = InformObservers(ObserverEvent_Destroy, nullptr, 0);
    if (FAILED(hr))
        return E_FAIL;
    return COLORWAY_BODY({
        if (m_pPattern) {
            UnobserveObject(m_pPattern, true);
            m_pPattern.Release();
        }
        if (m_pColorInfo) {
            UnobserveObject(m_pColorInfo, true);
            m_pColorInfo.Release();
        }
    });
}

HRESULT CColorwayHeader::GetFinalDestroyUnMshld(int*)
{
    return E_NOTIMPL;
}

HRESULT CColorwayHeader::GetFinalDestroy(IFinalDestroy** u_ppIFinalDestroy)
{
    return GetFinalDestroyImpl(u_ppIFinalDestroy);
}

HRESULT CColorwayHeader::SetColorwayNr(USHORT u_usColorwayNr)
{
    m_usColorwayNr = u_usColorwayNr;
    return S_OK;
}

HRESULT CColorwayHeader::GetColorwayNr(USHORT* u_pusColorwayNr)
{
    COLORWAY_OUT(u_pusColorwayNr)
    *u_pusColorwayNr = m_usColorwayNr;
    return S_OK;
}

HRESULT CColorwayHeader::GetNrOfScreens(USHORT* u_pusNrOfScreens, char* u_pboBlotch)
{
    // The blotch counts as a screen when it is switched on: with 5 colours the answer is 5 with
    // blotch and 4 without. The test for 0 keeps the subtraction from going below zero.
    COLORWAY_OUT(u_pusNrOfScreens)
    COLORWAY_OUT(u_pboBlotch)
    *u_pboBlotch = m_boBlotch ? 1 : 0;
    *u_pusNrOfScreens = m_boBlotch || m_usColorCount == 0 ? m_usColorCount : m_usColorCount - 1;
    return S_OK;
}

HRESULT CColorwayHeader::SetLockColorway(char u_boLocked)
{
    m_boLocked = u_boLocked != 0;
    return S_OK;
}

HRESULT CColorwayHeader::GetLockColorway(char* u_pboLocked)
{
    COLORWAY_OUT(u_pboLocked)
    *u_pboLocked = m_boLocked ? 1 : 0;
    return S_OK;
}

// ---- copy and clone ----------------------------------------------------------------------------

void CColorwayHeader::CopyInto(IColorwayHeader* target)
{
    if (!target)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    CComPtr<IColorwayColor> colours;
    ThrowIfFailed(target->QueryInterface(IID_IColorwayColor, reinterpret_cast<void**>(&colours)), target);
    ThrowIfFailed(target->SetBlotch(m_boBlotch ? 1 : 0, 0), target);
    ThrowIfFailed(target->SetStatus(m_eStatus), target);
    // Borrows the members' strings for the call, so there is nothing to free here.
    _KitchenKey kitchen{m_bstrSubstrate, m_bstrProcess, m_bstrGroup};
    ThrowIfFailed(target->SetKitchen(kitchen), target);
    ThrowIfFailed(target->SetKitchen(kitchen), target);
    ThrowIfFailed(target->SetName(m_bstrName), target);
    ThrowIfFailed(target->SetDescription(m_bstrDescription), target);
    // Bits are added, so those the target already has stay set. The 0 holds back the event.
    ThrowIfFailed(target->SetProperty(static_cast<_EColorwayProperty>(m_inProperty), 0), target);
    ThrowIfFailed(target->SetCalculationProperty(m_inCalculationProperty), target);
    // Locking must come after the setters above, because status, kitchen and both property setters
    // of a locked colourway fail with 4309. The colour, sequence and picture calls below have no
    // such check in this class.
    ThrowIfFailed(target->SetLockColorway(m_boLocked ? 1 : 0), target);
    CComPtr<IBaseColor> blotch;
    // The blotch is the last colour here but goes to index 0 of the target, which fits a target
    // that holds nothing but its blotch colour. It must therefore come before the first AddScreen.
    // With a count of 0 the index wraps to a huge number and Colour raises 4280.
    Colour(m_usColorCount - 1u).GetColor(&blotch);
    ThrowIfFailed(colours->CopyColorFrom(0, blotch), colours);
    // Leaves out the blotch at the end: a count of 4 copies screens 0 to 2. The calls by index i
    // rely on each AddScreen having made the target's screen i.
    for (uint16_t i = 0; i + 1u < m_usColorCount; ++i) {
        CColorwayColor& colour = Colour(i);
        CComPtr<IBaseColor> base;
        colour.GetColor(&base);
        ThrowIfFailed(target->AddScreen(base), target);
        ThrowIfFailed(colours->SetSequenceNr(i, colour.GetSequenceNr()), colours);
        // Worked on as a copy, so turning an ignored selection into On in the first entry does not
        // alter the source.
        std::vector<_UIModelProperties> pictures = colour.Pictures();
        if (!pictures.empty() && pictures[0].eSelectedStatus == SelectStatus_Ignore)
            pictures[0].eSelectedStatus = SelectStatus_On;
        ThrowIfFailed(colours->SetScreenProperties(i, static_cast<USHORT>(pictures.size()), pictures.data()), colours);
    }
    // Comes last because the sequence covers the full colour count, which the target reaches once
    // its screens are added.
    ThrowIfFailed(target->SetSequence(m_usColorCount, m_sequence.data()), target);
}

HRESULT CColorwayHeader::CopyTo(IColorwayHeader* u_pIColorwayHeader)
{
    return COLORWAY_BODY(CopyInto(u_pIColorwayHeader););
}

HRESULT CColorwayHeader::Clone(IColorwayHeader** u_ppIColorwayHeader, IPattern* u_pIPattern,
                               IColorInfo* u_pIColorInfo)
{
    // The clone gets the next colourway number and is tied to the given pattern and colour info,
    // which may differ from this object's own. The out pointer is written on success alone.
    COLORWAY_OUT(u_ppIColorwayHeader)
    return COLORWAY_BODY({
        ColorwayHeaderCreateInfo info{u_pIPattern, u_pIColorInfo, static_cast<uint16_t>(m_usColorwayNr + 1)};
        CComPtr<IColorwayHeader> clone;
        CreateTemplateComponent(clone, CLSID_ColorwayHeader, &info);
        try {
            CopyInto(clone);
        } catch (...) {
            // The clone already observes its pattern and colour info, so it has to be destroyed
            // and not merely released. An error from that is dropped in favour of the one that
            // stopped the copy.
            try {
                DestroyAndFinalRelease(clone);
            } catch (COmbraException* e) {
                e->Delete();
            }
            throw;
        }
        *u_ppIColorwayHeader = clone.Detach();
    });
}

// ---- IColorwayColor ----------------------------------------------------------------------------
// Every colour index is checked against the colour count (4280) before anything is touched.

HRESULT CColorwayHeader::GetColor(USHORT u_usScreenNr, IBaseColor** u_ppIBaseColor)
{
    COLORWAY_OUT(u_ppIBaseColor)
    return COLORWAY_BODY(Colour(u_usScreenNr).GetColor(u_ppIBaseColor););
}

HRESULT CColorwayHeader::SetColor(USHORT u_usScreenNr, IBaseColor* u_pIBaseColor)
{
    // The index is looked at before the lock, so a bad index on a locked colourway reports 4280
    // and not 4309.
    return COLORWAY_BODY({
        CColorwayColor& colour = Colour(u_usScreenNr);
        RefuseWhenLocked();
        colour.SetColor(u_pIBaseColor);
    });
}

HRESULT CColorwayHeader::CopyColorFrom(USHORT u_usScreenNr, IBaseColor* u_pIBaseColor)
{
    return COLORWAY_BODY(Colour(u_usScreenNr).CopyColorFrom(u_pIBaseColor););
}

HRESULT CColorwayHeader::CopyColorTo(USHORT u_usScreenNr, IBaseColor** u_ppIBaseColor)
{
    // Despite the double pointer nothing is created: *u_ppIBaseColor must already be an object,
    // and it receives the colour.
    return COLORWAY_BODY({
        CColorwayColor& colour = Colour(u_usScreenNr);
        if (!u_ppIBaseColor)
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        colour.CopyColorTo(*u_ppIBaseColor);
    });
}

HRESULT CColorwayHeader::GetSequenceNr(USHORT u_usScreenNr, USHORT* u_pusSequenceNr)
{
    COLORWAY_OUT(u_pusSequenceNr)
    return COLORWAY_BODY(*u_pusSequenceNr = Colour(u_usScreenNr).GetSequenceNr(););
}

HRESULT CColorwayHeader::SetSequenceNr(USHORT u_usScreenNr, USHORT u_usSequenceNr)
{
    return COLORWAY_BODY(Colour(u_usScreenNr).SetSequenceNr(u_usSequenceNr););
}

HRESULT CColorwayHeader::GetXYZColor(USHORT u_usScreenNr, float* u_pflX, float* u_pflY, float* u_pflZ)
{
    return COLORWAY_BODY(Colour(u_usScreenNr).GetXYZColor(u_pflX, u_pflY, u_pflZ););
}

HRESULT CColorwayHeader::GetColorKey(USHORT u_usScreenNr, _ColorKey* u_pColorKey)
{
    return COLORWAY_BODY({
        CComPtr<IBaseColor> base;
        Colour(u_usScreenNr).GetColor(&base);
        ThrowIfFailed(base->GetColorKey(u_pColorKey), base);
    });
}

HRESULT CColorwayHeader::SetColorKey(USHORT u_usScreenNr, _ColorKey u_ColorKey)
{
    return COLORWAY_BODY({
        CComPtr<IBaseColor> base;
        Colour(u_usScreenNr).GetColor(&base);
        RefuseWhenLocked();
        ThrowIfFailed(base->SetColorKey(u_ColorKey), base);
    });
}

HRESULT CColorwayHeader::AddScreenToPackage(USHORT u_usScreenNr, USHORT u_usPackageNr)
{
    return COLORWAY_BODY(Colour(u_usScreenNr).AddScreenToPackage(u_usPackageNr););
}

HRESULT CColorwayHeader::RemoveScreenFromPackage(USHORT u_usScreenNr, USHORT u_usPackageNr)
{
    return COLORWAY_BODY(Colour(u_usScreenNr).RemoveScreenFromPackage(u_usPackageNr););
}

HRESULT CColorwayHeader::GetScreenProperties(USHORT u_usScreenNr, USHORT* u_pusNrOfPackages,
                                             _UIModelProperties** u_ppstructUIPictureProp)
{
    COLORWAY_OUT(u_pusNrOfPackages)
    return COLORWAY_BODY(Colour(u_usScreenNr).GetScreenProperties(u_pusNrOfPackages, u_ppstructUIPictureProp););
}

HRESULT CColorwayHeader::SetScreenProperties(USHORT u_usScreenNr, USHORT u_usNrOfPackages,
                                             _UIModelProperties* u_pstructUIPictureProp)
{
    return COLORWAY_BODY(Colour(u_usScreenNr).SetScreenProperties(u_usNrOfPackages, u_pstructUIPictureProp););
}

HRESULT CColorwayHeader::SetToggleStatusForScreen(USHORT u_usScreenNr, USHORT u_usPackageNr,
                                                  _ESelectStatus u_eToggleStatus, char u_boUpdate,
                                                  char* u_pboFound)
{
    // An unlisted package reads as Off, so switching it Off returns early like any status that is
    // already set, with no event and *u_pboFound unwritten. Switching it On goes through the whole
    // course and reports 0 as found.
    return COLORWAY_BODY({
        CColorwayColor& colour = Colour(u_usScreenNr);
        _ESelectStatus current = SelectStatus_Off;
        colour.GetToggleStatus(u_usPackageNr, &current);
        if (current == u_eToggleStatus)
            return;
        _EColorInfoMode mode = static_cast<_EColorInfoMode>(0);
        if (m_pColorInfo)
            ThrowIfFailed(m_pColorInfo->GetColorInfoMode(&mode), m_pColorInfo);
        CallPattern([](IPattern* p) { return p->SetModifiedFlag(1); });
        if (u_boUpdate)
            InformPattern(ObserverEvent_BeforeDocChanged);
        const bool found = colour.SetToggleStatus(u_usPackageNr, u_eToggleStatus);
        if (u_pboFound)
            *u_pboFound = found ? 1 : 0;
        if (u_boUpdate) {
            // The overlay structures are renewed before observers hear of the toggle, so they find
            // them up to date. The event data is three 16-bit numbers in the order package,
            // screen, colourway.
            CallPattern([](IPattern* p) { return p->UpdateStructForOverlayCalc(1); });
            uint16_t data[3] = {u_usPackageNr, u_usScreenNr, m_usColorwayNr};
            InformPattern(ObserverEvent_ToggleScreen, data, sizeof(data));
        }
        const int32_t bits = mode;
        if (bits & 0x21) {
            // Selection follows visibility here. Hiding a selected screen asks for Ignore, which
            // remembers that it was selected; showing it again finds Ignore and asks for On. A
            // screen that was Off stays unselected both times. The change goes through the pattern
            // and not straight into the colour.
            _ESelectStatus selected = SelectStatus_Off;
            colour.GetSelectedStatus(u_usPackageNr, &selected);
            if (u_eToggleStatus == SelectStatus_On && selected == SelectStatus_Ignore)
                CallPattern([&](IPattern* p) { return p->SelectScreen(u_usPackageNr, u_usScreenNr, SelectStatus_On, 1); });
            else if (u_eToggleStatus == SelectStatus_Off && selected == SelectStatus_On)
                CallPattern(
                    [&](IPattern* p) { return p->SelectScreen(u_usPackageNr, u_usScreenNr, SelectStatus_Ignore, 1); });
        }
        if (bits & 0x20000)
            CallPattern([&](IPattern* p) { return p->SelectScreen(u_usPackageNr, u_usScreenNr, u_eToggleStatus, 1); });
    });
}

HRESULT CColorwayHeader::GetToggleStatusForScreen(USHORT u_usScreenNr, USHORT u_usPackageNr,
                                                  _ESelectStatus* u_peToggleStatus, char* u_pboFound)
{
    COLORWAY_OUT(u_peToggleStatus)
    return COLORWAY_BODY({
        const bool found = Colour(u_usScreenNr).GetToggleStatus(u_usPackageNr, u_peToggleStatus);
        if (u_pboFound)
            *u_pboFound = found ? 1 : 0;
    });
}

HRESULT CColorwayHeader::SetSelectedStatusForScreen(USHORT u_usScreenNr, USHORT u_usPackageNr,
                                                    _ESelectStatus u_eSelectedStatus, char* u_pboFound)
{
    // Sets the state quietly: no event, no modified flag and no lock check, unlike the toggle
    // call, which reports to the pattern.
    return COLORWAY_BODY({
        const bool found = Colour(u_usScreenNr).SetSelectedStatus(u_usPackageNr, u_eSelectedStatus);
        if (u_pboFound)
            *u_pboFound = found ? 1 : 0;
    });
}

HRESULT CColorwayHeader::GetSelectedStatusForScreen(USHORT u_usScreenNr, USHORT u_usPackageNr,
                                                    _ESelectStatus* u_peSelectedStatus, char* u_pboFound)
{
    COLORWAY_OUT(u_peSelectedStatus)
    return COLORWAY_BODY({
        const bool found = Colour(u_usScreenNr).GetSelectedStatus(u_usPackageNr, u_peSelectedStatus);
        if (u_pboFound)
            *u_pboFound = found ? 1 : 0;
    });
}

HRESULT CColorwayHeader::ReplacePackageNr(USHORT u_usScreenNr, USHORT u_usOldPackageNr, USHORT u_usNewPackageNr)
{
    return COLORWAY_BODY(Colour(u_usScreenNr).ReplacePackageNr(u_usOldPackageNr, u_usNewPackageNr););
}

// ---- IObserverSink -----------------------------------------------------------------------------

HRESULT CColorwayHeader::InformedAction(ULONG u_ulInfoSource, _EObserverEvent u_eReason, void*, int)
{
    // Other events from the observed objects are acknowledged without doing anything.
    if (u_eReason != ObserverEvent_Destroy)
        return S_OK;
    InformedActionScope busy(*this);
    return COLORWAY_BODY({
        bool found = false;
        if (!ReleaseObservedByID(u_ulInfoSource, m_pPattern, true, &found))
            return E_FAIL;
        if (found) {
            // The colours may hold references of their own to the pattern, which would keep it
            // alive after its destroy event. The whole array is walked, not just the counted part,
            // so a colour beyond the count lets go too.
            for (auto& colour : m_colors)
                if (colour)
                    colour->ReleasePattern();
        }
        if (!ReleaseObservedByID(u_ulInfoSource, m_pColorInfo, true, &found))
            return E_FAIL;
        return S_OK;
    });
}
