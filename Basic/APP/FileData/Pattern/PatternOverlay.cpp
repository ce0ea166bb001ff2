// Overlay, halftone and rendering objects, and the creation of objects in the pattern's own
// apartment: the simulation objects the pattern owns (one overlay, one halftone calculator per
// screen of the current colourway), the stored layer list of the current colourway and the
// copies handed out of it and of other colourways, and the views' rendering objects.
#include <algorithm>
#include <cstring>

#include "Basic/APP/FileData/Pattern/PatternObject.h"
#include "Basic/APP/FileData/Pattern/detail/OverlaySupport.h"
#include "Includes/OmbraGlobals.h"
#include "platform/com/Activation.h"
#include "platform/com/TaskMem.h"
#include "platform/mfc/ModuleState.h"

// The braces passed in become the body of a lambda that captures by reference, so a `return;`
// inside them ends only that body and the method then returns what OmbraMethodBody yields. The
// macro is variadic because commas in the body would otherwise split it into several arguments.
#define OVERLAY_BODY(...) OmbraMethodBody<OmbraCatch::All>(this, kSource, __LINE__, [&] __VA_ARGS__)

namespace {

// An overlay operation without an overlay object.
constexpr int kNoOverlay = 4601;

// The caller's copy of a layer list while it is made: on failure every reference added and
// every mark table is given back with the array.
class CallerCopy {
public:
    // The records are copied bit by bit, so the base colour pointers are only borrowed from the
    // source list until AddReferences has run. The source must stay alive until then.
    explicit CallerCopy(const std::vector<_structOverlayCalc>& records)
        : count_(static_cast<int>(records.size()))
    {
        // An empty list makes no allocation: Array() and Commit() then give null, and the loops
        // over count_ do nothing.
        if (count_ == 0)
            return;
        array_ = static_cast<_structOverlayCalc*>(::CoTaskMemAlloc(sizeof(_structOverlayCalc) * count_));
        if (!array_)
            throw new COmbraException(OMBRA_E_OUTOFMEMORY, CPattern::kSource, __LINE__);
        std::memcpy(array_, records.data(), sizeof(_structOverlayCalc) * count_);
        // The copied mark table pointers belong to the source record. They are cleared because the
        // destructor frees whatever table it finds here, and a failure right after this
        // constructor would otherwise free a table twice.
        for (int i = 0; i < count_; ++i)
            array_[i].pboMarked = nullptr;
    }
    CallerCopy(const CallerCopy&) = delete;
    CallerCopy& operator=(const CallerCopy&) = delete;
    ~CallerCopy()
    {
        // Null after Commit, when the caller owns the array and everything in it, and also for an
        // empty list.
        if (!array_)
            return;
        for (int i = 0; i < count_; ++i) {
            // Before AddReferences has finished, the copy holds no reference of its own, and
            // releasing here would take one away from the source list. The mark tables need no
            // such flag, since null is a valid argument to CoTaskMemFree.
            if (referenced_ && array_[i].pIBaseColor)
                array_[i].pIBaseColor->Release();
            ::CoTaskMemFree(array_[i].pboMarked);
        }
        ::CoTaskMemFree(array_);
    }

    // The background flag of each record's package, read once per package; records of a
    // package the pattern does not have keep the byte.
    void SetBackgroundFlags(IImageModelContainerHeader* header, USHORT packages)
    {
        if (!array_)
            return;
        // The header is needed only when there are records to mark, so an empty copy passes
        // without one.
        if (!header)
            throw new COmbraException(OMBRA_E_NULLPOINTER, CPattern::kSource, __LINE__);
        // Reading the flags into a table first means one header call per package, not one per
        // record. With 2 packages and 50 records that is 2 calls.
        std::vector<char> flags(packages, 0);
        for (USHORT p = 0; p < packages; ++p)
            ThrowIfFailed(header->GetBackgroundFlag(p, &flags[p]), header);
        // The comparison also bounds the table index. Package number 0xFFFF can never be below a
        // USHORT count, so such records keep their byte.
        for (int i = 0; i < count_; ++i)
            if (array_[i].usPackageNr < packages)
                array_[i].boBkgFlag = flags[array_[i].usPackageNr];
    }
    // One reference for the caller on every base colour.
    void AddReferences()
    {
        for (int i = 0; i < count_; ++i)
            if (array_[i].pIBaseColor)
                array_[i].pIBaseColor->AddRef();
        // Set only after the whole loop, because the destructor takes it to mean that each
        // non-null base colour has had its AddRef.
        referenced_ = true;
    }
    _structOverlayCalc* Array() { return array_; }
    int Count() const { return count_; }
    // Hands the array over and leaves null behind, so the destructor does nothing. Call it last:
    // after it, Array() is null while Count() still gives the old number.
    _structOverlayCalc* Commit() { return std::exchange(array_, nullptr); }

private:
    int count_ = 0;
    // Allocated with CoTaskMemAlloc because the receiver of the COM call has to free it with
    // CoTaskMemFree.
    _structOverlayCalc* array_ = nullptr;
    bool referenced_ = false;
};

// Throws, so it has to be called inside a method body that turns exceptions into an HRESULT. It
// also serves for input pointers that must not be null, as in AddRenderingObj.
void RequireOut(const void* pointer)
{
    if (!pointer)
        throw new COmbraException(OMBRA_E_NULLPOINTER, CPattern::kSource, __LINE__);
}

}  // namespace

// The object is made on the thread that runs this call: for a Pattern that is the pattern
// apartment's thread, and the pointer reaches another apartment marshalled.
HRESULT STDMETHODCALLTYPE CPattern::CreateObjInPatternSTA(CLSID* u_pCLSID, IUnknown** u_pObj)
{
    // Switches MFC to this module's state until the method returns; without it MFC code reached
    // from here could look up resources and state in the calling module.
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return OmbraMethodBody<OmbraCatch::NoMemory>(this, kSource, __LINE__, [&] {
        if (!u_pCLSID || !u_pObj)
            throw new COmbraException(OMBRA_E_NULLPOINTER, kSource, __LINE__);
        // The object is asked for as IUnknown, without an outer object and in-process only. The
        // caller receives the one reference and queries for the interface it needs.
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

// ---- The layer lists ----------------------------------------------------------------------------

HRESULT STDMETHODCALLTYPE CPattern::GetOverlayStructForCurrentColorway(int* u_pinEntireLength, int* u_pinScreenLength,
                                                                       int* u_pinPictureLength, int* u_pinMaskLength,
                                                                       _structOverlayCalc** u_ppStructOverlayCalc,
                                                                       ICOMOverlay** u_ppIOverlay)
{
    // Hands out a copy of the stored list, and an empty list is an error. The order matters:
    // background flags are set while records without a package still carry 0xFFFF, and only
    // afterwards is that number turned into 0. Done the other way round, they would take the flag
    // of package 0. The outputs are written once nothing more can throw, and the overlay pointer
    // is optional.
    return OVERLAY_BODY({
        for (const void* out : {static_cast<const void*>(u_pinEntireLength), static_cast<const void*>(u_pinScreenLength),
                                static_cast<const void*>(u_pinPictureLength), static_cast<const void*>(u_pinMaskLength),
                                static_cast<const void*>(u_ppStructOverlayCalc)})
            RequireOut(out);
        if (m_overlayStruct.empty() || m_inEntireLength == 0)
            throw new COmbraException(OMBRA_E_NULLPOINTER, kSource, __LINE__);
        CallerCopy copy(m_overlayStruct);
        copy.SetBackgroundFlags(m_pHeader, m_usNrOfPackages);
        copy.AddReferences();
        if (m_usBlendOpacity != 0)
            AttachMarkTables(copy.Array(), copy.Count(), m_inScreenLength, m_inPictureLength);
        for (int i = 0; i < copy.Count(); ++i)
            if (copy.Array()[i].usPackageNr == 0xFFFF)
                copy.Array()[i].usPackageNr = 0;
        *u_pinEntireLength = m_inEntireLength;
        *u_pinScreenLength = m_inScreenLength;
        *u_pinPictureLength = m_inPictureLength;
        *u_pinMaskLength = m_inMaskLength;
        *u_ppStructOverlayCalc = copy.Commit();
        if (u_ppIOverlay)
            m_pOverlay.CopyTo(u_ppIOverlay);
    });
}

// Answers from the stored list for the current colourway and collects the layers afresh for any
// other one. In both cases the overlay handed out is the pattern's single overlay object.
HRESULT STDMETHODCALLTYPE CPattern::GetOverlayStructForColorway(USHORT u_usColorwayNr, int* u_pinEntireLength,
                                                                int* u_pinScreenLength, int* u_pinPictureLength,
                                                                int* u_pinMaskLength,
                                                                _structOverlayCalc** u_ppStructOverlayCalc,
                                                                ICOMOverlay** u_ppIOverlay)
{
    USHORT current = 0;
    // A body of its own, so that failing to find the current colourway is reported before the
    // output pointers are looked at. `current` lies outside it because the comparison below needs
    // the value.
    HRESULT hr = OVERLAY_BODY({
        IColorInfo* colorInfo = RequireColorInfo();
        ThrowIfFailed(colorInfo->GetCurrentColorway(&current), colorInfo);
    });
    if (FAILED(hr))
        return hr;
    // Going through the stored list matters, as it may have been replaced by
    // SetStructForOverlayCalc; collecting anew would lose that content.
    if (u_usColorwayNr == current)
        return GetOverlayStructForCurrentColorway(u_pinEntireLength, u_pinScreenLength, u_pinPictureLength,
                                                  u_pinMaskLength, u_ppStructOverlayCalc, u_ppIOverlay);
    // Collects into a local list and leaves the stored list and its lengths alone. The records are
    // linked to their alpha masks before the copy is made, so the copy carries the result.
    return OVERLAY_BODY({
        for (const void* out : {static_cast<const void*>(u_pinEntireLength), static_cast<const void*>(u_pinScreenLength),
                                static_cast<const void*>(u_pinPictureLength), static_cast<const void*>(u_pinMaskLength),
                                static_cast<const void*>(u_ppStructOverlayCalc)})
            RequireOut(out);
        OverlayLayers layers;
        CollectOverlayLayers(u_usColorwayNr, false, layers);
        if (layers.entire == 0)
            throw new COmbraException(OMBRA_E_NULLPOINTER, kSource, __LINE__);
        LinkAlphaMaskLayers(layers);
        CallerCopy copy(layers.records);
        copy.SetBackgroundFlags(m_pHeader, m_usNrOfPackages);
        copy.AddReferences();
        AttachMarkTables(copy.Array(), copy.Count(), layers.screens, layers.pictures);
        *u_pinEntireLength = layers.entire;
        *u_pinScreenLength = layers.screens;
        *u_pinPictureLength = layers.pictures;
        *u_pinMaskLength = layers.masks;
        *u_ppStructOverlayCalc = copy.Commit();
        if (u_ppIOverlay)
            m_pOverlay.CopyTo(u_ppIOverlay);
    });
}

HRESULT STDMETHODCALLTYPE CPattern::GetAlternativeOverlayStructForColorway(
    USHORT u_usColorwayNr, USHORT u_usNrOfModels, _ModelPosition* u_pstructModelPos, int* u_pinEntireLength,
    int* u_pinScreenLength, int* u_pinPictureLength, int* u_pinMaskLength, _structOverlayCalc** u_ppStructOverlayCalc,
    ICOMOverlay** u_ppIOverlay)
{
    // The outputs are reset before the layers are collected, so an error during collecting leaves
    // zero lengths and a null array. If no layer is kept, the method succeeds and the array stays
    // null.
    return OVERLAY_BODY({
        for (const void* out : {static_cast<const void*>(u_pinEntireLength), static_cast<const void*>(u_pinScreenLength),
                                static_cast<const void*>(u_pinPictureLength), static_cast<const void*>(u_pinMaskLength),
                                static_cast<const void*>(u_ppStructOverlayCalc)})
            RequireOut(out);
        if (u_usNrOfModels > 0 && !u_pstructModelPos)
            throw new COmbraException(OMBRA_E_NULLPOINTER, kSource, __LINE__);
        *u_pinEntireLength = *u_pinScreenLength = *u_pinPictureLength = *u_pinMaskLength = 0;
        *u_ppStructOverlayCalc = nullptr;

        OverlayLayers all;
        CollectOverlayLayers(u_usColorwayNr, true, all);

        // Keep the background, the blotch, the alpha masks and the layers of the listed models
        // (every element of the list is compared; a layer is kept once however often it is
        // listed, so that the counts stay those of the kept layers).
        const int screens = all.screens, pictures = all.pictures, masks = all.masks;
        OverlayLayers kept;
        kept.screens = screens;
        kept.pictures = pictures;
        kept.masks = masks;
        for (int idx = 0; idx < static_cast<int>(all.records.size()); ++idx) {
            const _structOverlayCalc& layer = all.records[idx];
            // The list is laid out as index 0, pictures, screens, masks and then the rest, where
            // the screen count includes index 0. With 2 pictures, 4 screens and 1 mask, the
            // pictures are 1 to 2, the screens 3 to 5, the mask is 6, and everything from 7 on is
            // kept.
            bool keep = layer.usModelPos == 0xFFFF || layer.usModelPos == 0xFFFE || idx >= screens + pictures + masks;
            // Package and model position must both match, since a position is compared only within
            // its package. The loop stops at the first match and is skipped for layers already
            // kept.
            for (USHORT e = 0; !keep && e < u_usNrOfModels; ++e)
                keep = u_pstructModelPos[e].usPackageNr == layer.usPackageNr &&
                       u_pstructModelPos[e].usModelPosition == layer.usModelPos;
            if (keep) {
                kept.records.push_back(layer);
                continue;
            }
            // The dropped layer is assigned to its group by its index in the full list, so the
            // unchanged counts are used for the ranges. The counts in `kept` shrink during the
            // loop and would shift the borders.
            if (idx >= 1 && idx <= pictures)
                --kept.pictures;
            else if (idx >= pictures + 1 && idx <= pictures + screens - 1)
                --kept.screens;
            else if (idx >= pictures + screens && idx <= pictures + screens + masks - 1)
                --kept.masks;
        }
        kept.entire = static_cast<int>(kept.records.size());
        kept.colours = std::move(all.colours);

        // Regroup the screen layers into runs of one screen.
        const int first = kept.pictures + 1;
        const int last = std::min(kept.pictures + kept.screens - 1, kept.entire - 1);
        const int screenLayers = last - first + 1;
        if (screenLayers == 2) {
            kept.records[first].usRepeat = 1;
        } else if (screenLayers >= 3) {
            // Dropping layers can shorten a run or bring two runs of one screen together, so the
            // repeats are counted again. The first layer of a run gets its length and the others
            // 0: screens 3, 3, 5 give 2, 0, 1. Only neighbours are joined, so 3, 5, 3 gives 1, 1,
            // 1.
            for (int run = first; run <= last;) {
                int end = run + 1;
                while (end <= last && kept.records[end].usScreenNr == kept.records[run].usScreenNr)
                    ++end;
                kept.records[run].usRepeat = static_cast<USHORT>(end - run);
                for (int j = run + 1; j < end; ++j)
                    kept.records[j].usRepeat = 0;
                run = end;
            }
        }

        *u_pinScreenLength = kept.screens;
        *u_pinPictureLength = kept.pictures;
        *u_pinMaskLength = kept.masks;
        *u_pinEntireLength = kept.entire;
        if (kept.entire == 0)
            return;
        LinkAlphaMaskLayers(kept);
        CallerCopy copy(kept.records);
        copy.SetBackgroundFlags(m_pHeader, m_usNrOfPackages);
        copy.AddReferences();
        *u_ppStructOverlayCalc = copy.Commit();
        if (u_ppIOverlay)
            m_pOverlay.CopyTo(u_ppIOverlay);
    });
}

// The stored records take their own reference on each base colour and keep no mark table (a
// table belongs to the copy it was handed out with).
HRESULT STDMETHODCALLTYPE CPattern::SetStructForOverlayCalc(int u_inEntireLength, int u_inScreenLength,
                                                            int u_inPictureLength, int u_inMaskLength,
                                                            _structOverlayCalc* u_pStructOverlayCalc)
{
    // Replaces the stored list and its lengths as a whole. The three group lengths are added in 64
    // bits, as 2,000,000,000 twice would overflow an int; they may add up to less than the entire
    // length. The new lists are built in locals, so a failure leaves the old state untouched. A
    // length of 0 with a null array empties the list.
    return OVERLAY_BODY({
        if (u_inEntireLength < 0 || u_inScreenLength < 0 || u_inPictureLength < 0 || u_inMaskLength < 0)
            throw new COmbraException(OMBRA_E_INVALIDVALUE, kSource, __LINE__);
        if (static_cast<int64_t>(u_inScreenLength) + u_inPictureLength + u_inMaskLength > u_inEntireLength)
            throw new COmbraException(OMBRA_E_INVALIDVALUE, kSource, __LINE__);
        if (u_inEntireLength > 0 && !u_pStructOverlayCalc)
            throw new COmbraException(OMBRA_E_NULLPOINTER, kSource, __LINE__);
        std::vector<_structOverlayCalc> records(u_pStructOverlayCalc, u_pStructOverlayCalc + u_inEntireLength);
        std::vector<CComPtr<IBaseColor>> colours;
        colours.reserve(records.size());
        for (_structOverlayCalc& record : records) {
            // Only the stored copy loses the pointer; the caller's array is not changed and the
            // caller still owns its table.
            record.pboMarked = nullptr;
            // The records hold plain pointers and this second list holds the references that keep
            // them valid, so the two must be replaced together. Records without a colour add
            // nothing, so the indexes of the two lists need not match.
            if (record.pIBaseColor)
                colours.emplace_back(record.pIBaseColor);
        }
        m_overlayStruct = std::move(records);
        m_overlayColours = std::move(colours);
        m_inEntireLength = u_inEntireLength;
        m_inScreenLength = u_inScreenLength;
        m_inPictureLength = u_inPictureLength;
        m_inMaskLength = u_inMaskLength;
    });
}

HRESULT STDMETHODCALLTYPE CPattern::GetLengthsOfStructForOverlay(int* u_pinEntireLength, int* u_pinScreenLength,
                                                                 int* u_pinPictureLength, int* u_pinMaskLength)
{
    // Each output is optional here, so a caller can ask for a single length and pass null for the
    // others.
    if (u_pinEntireLength)
        *u_pinEntireLength = m_inEntireLength;
    if (u_pinScreenLength)
        *u_pinScreenLength = m_inScreenLength;
    if (u_pinPictureLength)
        *u_pinPictureLength = m_inPictureLength;
    if (u_pinMaskLength)
        *u_pinMaskLength = m_inMaskLength;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CPattern::GetLengthOfStructForOverlay(int* u_pinEntireLength)
{
    if (!u_pinEntireLength)
        return E_POINTER;
    *u_pinEntireLength = m_inEntireLength;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CPattern::PutAlphaMasksInStructForOverlay(char u_boAlphaMasks)
{
    // Any non-zero value counts as set. The stored list is not rebuilt here.
    m_boAlphaMasksInOverlay = u_boAlphaMasks != 0;
    return S_OK;
}

// ---- The simulation objects -----------------------------------------------------------------------

// The simulation comes without a reference and is asked anew by every method.
ICOMSimulation* CPattern::RequireSimulation()
{
    // The simulation is picked by the calculation method set at this moment, so existing objects
    // are also destroyed through the one that method selects. Keep this in mind before changing
    // the method while an overlay or calculators exist.
    ICOMSimulation* simulation = DllGetSimulation(m_eOverlayCalcMethod);
    if (!simulation)
        throw new COmbraException(OMBRA_E_NULLPOINTER, kSource, __LINE__);
    return simulation;
}

void CPattern::DestroyHalftones(ICOMSimulation* simulation)
{
    // The list is emptied before the first destroy call. If one call fails and throws, the pattern
    // no longer holds calculators that are already destroyed, and the remaining ones are released
    // with the local list.
    std::vector<CComPtr<ICOMHalftone>> halftones = std::move(m_halftones);
    m_halftones.clear();
    for (CComPtr<ICOMHalftone>& halftone : halftones)
        ThrowIfFailed(simulation->destroyHalftone(halftone), simulation);
}

// The counterpart of OverlayDestroy for places that must not throw: results are ignored, and
// without a simulation the pointers are simply released.
void CPattern::GiveBackSimulationObjects() noexcept
{
    // Avoids asking for a simulation when there is nothing to give back, which also makes a second
    // call harmless.
    if (!m_pOverlay && m_halftones.empty())
        return;
    if (ICOMSimulation* simulation = DllGetSimulation(m_eOverlayCalcMethod)) {
        for (CComPtr<ICOMHalftone>& halftone : m_halftones)
            simulation->destroyHalftone(halftone);
        if (m_pOverlay)
            simulation->destroyOverlay(m_pOverlay);
    }
    m_halftones.clear();
    m_pOverlay.Release();
}

CPattern::SimulationObjectsRelease::~SimulationObjectsRelease()
{
    // Runs during destruction, so the owner's overlay, calculator list and calculation method must
    // still be alive at this point.
    owner->GiveBackSimulationObjects();
}

HRESULT STDMETHODCALLTYPE CPattern::GetHalftoneCalc(USHORT u_usScreenNr, ICOMHalftone** u_pIHalfTone)
{
    CComPtr<IColorwayColor> colour;
    // The colour itself is not used. The call makes the method fail with the colour's own error
    // when the pattern cannot supply one, even before the output pointer is checked.
    HRESULT hr = GetColorwayColor(&colour);
    if (FAILED(hr))
        return hr;
    if (!u_pIHalfTone)
        return E_POINTER;
    return OVERLAY_BODY({
        *u_pIHalfTone = nullptr;
        // A screen beyond the calculators is refused rather than read past the list.
        if (u_usScreenNr >= m_halftones.size())
            throw new COmbraException(OMBRA_E_INDEX, kSource, __LINE__);
        m_halftones[u_usScreenNr].CopyTo(u_pIHalfTone);
    });
}

HRESULT STDMETHODCALLTYPE CPattern::OverlayDestroy()
{
    // The calculators go before the overlay that was given them in HalftoneInitialize. With
    // nothing to destroy the call succeeds, provided that a simulation is available.
    return OVERLAY_BODY({
        ICOMSimulation* simulation = RequireSimulation();
        DestroyHalftones(simulation);
        if (m_pOverlay) {
            // Moved into a local so that the member is already null if destroyOverlay fails; the
            // local drops the pattern's reference at the end of the block.
            CComPtr<ICOMOverlay> overlay = std::move(m_pOverlay);
            m_pOverlay.Release();
            ThrowIfFailed(simulation->destroyOverlay(overlay), simulation);
        }
    });
}

HRESULT STDMETHODCALLTYPE CPattern::OverlayInitialize(char u_boCreate)
{
    // With u_boCreate zero the existing overlay is kept and only its calculators are made again,
    // which requires an overlay to be there. Otherwise the old calculators and overlay are
    // destroyed first and a new overlay is created.
    HRESULT hr = OVERLAY_BODY({
        if (!u_boCreate && !m_pOverlay)
            throw new COmbraException(kNoOverlay, kSource, __LINE__);
        ICOMSimulation* simulation = RequireSimulation();
        if (!u_boCreate)
            return;
        DestroyHalftones(simulation);
        if (m_pOverlay) {
            // The member must be empty before createOverlay writes into it through its address, or
            // the old reference would be lost.
            CComPtr<ICOMOverlay> overlay = std::move(m_pOverlay);
            m_pOverlay.Release();
            ThrowIfFailed(simulation->destroyOverlay(overlay), simulation);
        }
        ThrowIfFailed(simulation->createOverlay(&m_pOverlay), simulation);
        if (!m_pOverlay)
            throw new COmbraException(OMBRA_E_NULLPOINTER, kSource, __LINE__);
    });
    if (FAILED(hr))
        return hr;
    // Runs in both cases and outside the body, since it does its own error handling. It goes on to
    // rebuild the layer list and inform the observers.
    return HalftoneInitialize();
}

HRESULT STDMETHODCALLTYPE CPattern::HalftoneInitialize()
{
    // Makes the calculators anew from the current colourway's colours. If a step fails, those made
    // so far stay in m_halftones, where the next DestroyHalftones or GiveBackSimulationObjects
    // finds them.
    HRESULT hr = OVERLAY_BODY({
        if (!m_pOverlay)
            throw new COmbraException(kNoOverlay, kSource, __LINE__);
        ICOMSimulation* simulation = RequireSimulation();
        DestroyHalftones(simulation);
        CComPtr<IColorwayColor> colour;
        ThrowIfFailed(GetColorwayColor(&colour), Observed());
        if (!colour)
            throw new COmbraException(OMBRA_E_NULLPOINTER, kSource, __LINE__);
        CComPtr<IColorwayHeader> colorway;
        ThrowIfFailed(colour->QueryInterface(IID_IColorwayHeader, reinterpret_cast<void**>(&colorway)), colour);
        USHORT screens = 0;
        char blotch = 0;
        ThrowIfFailed(colorway->GetNrOfScreens(&screens, &blotch), colorway);
        // Without the blotch the count leaves out its screen: one calculator per screen.
        const int count = blotch ? screens : screens + 1;
        for (int i = 0; i < count; ++i) {
            // A screen count of 5 gives calculators 0 to 4 with the blotch and 0 to 5 without it.
            // The loop runs on an int because the count can reach 65536, which a USHORT counter
            // could never get to.
            const USHORT screen = static_cast<USHORT>(i);
            float xyz[3] = {};
            ThrowIfFailed(colour->GetXYZColor(screen, &xyz[0], &xyz[1], &xyz[2]), colour);
            CComPtr<IBaseColor> base;
            ThrowIfFailed(colour->GetColor(screen, &base), colour);
            if (!base)
                throw new COmbraException(OMBRA_E_NULLPOINTER, kSource, __LINE__);
            _EBaseColorProperties property{};
            ThrowIfFailed(base->GetProperty(&property), base);
            CComPtr<ICOMHalftone> halftone;
            ThrowIfFailed(simulation->createHalftone(&halftone), simulation);
            if (!halftone)
                throw new COmbraException(OMBRA_E_NULLPOINTER, kSource, __LINE__);
            // Stored before it is set up, so that a failure in the calls below still leaves it
            // where it will be destroyed through the simulation.
            m_halftones.push_back(halftone);
            ThrowIfFailed(halftone->setXYZ(xyz), halftone);
            ThrowIfFailed(halftone->setProperty(property), halftone);
            // The list was emptied above, so index i is also its position in m_halftones:
            // GetHalftoneCalc returns the same object the overlay uses for that screen.
            ThrowIfFailed(m_pOverlay->setHalftoneCalculator(i, halftone), m_pOverlay);
        }
    });
    if (FAILED(hr))
        return hr;
    // The layer list is rebuilt only after every calculator is in place, and the observers are
    // told.
    return UpdateStructForOverlayCalc(TRUE);
}

HRESULT STDMETHODCALLTYPE CPattern::UpdateStructForOverlayCalc(char u_boSendEvent)
{
    // The old list goes first, records before the references they rely on. If the current
    // colourway cannot be read, the list stays empty and GetOverlayStructForCurrentColorway
    // refuses it, so no layers of an earlier colourway are handed out. A list set through
    // SetStructForOverlayCalc is lost here.
    return OVERLAY_BODY({
        m_overlayStruct.clear();
        m_overlayColours.clear();
        m_inEntireLength = m_inScreenLength = m_inPictureLength = m_inMaskLength = 0;
        IColorInfo* colorInfo = RequireColorInfo();
        USHORT current = 0;
        ThrowIfFailed(colorInfo->GetCurrentColorway(&current), colorInfo);
        BuildOverlayStruct(current);
        if (u_boSendEvent) {
            // Sent after the list has been built, so an observer that reads it back during the
            // event gets the new layers.
            Inform(ObserverEvent_AddItemsToOverlayStruct);
            Inform(ObserverEvent_OverlayStructChanged);
        }
    });
}

// ---- Rendering objects ---------------------------------------------------------------------------

HRESULT STDMETHODCALLTYPE CPattern::AddRenderingObj(IRenderingObj* u_pIRenderingObj, UINT* u_puiIndex)
{
    return OVERLAY_BODY({
        RequireOut(u_pIRenderingObj);
        RequireOut(u_puiIndex);
        for (ULONG i = 0; i < m_renderingObjs.GetCount(); ++i) {
            // A freed slot is used again before the list grows, and no entry ever moves, so
            // indexes given out earlier stay valid. With slots 0 and 2 taken and 1 empty, the new
            // object gets index 1; with no gap it gets the old count.
            if (!m_renderingObjs.GetAt(i)) {
                m_renderingObjs.SetAt(i, u_pIRenderingObj);
                *u_puiIndex = i;
                return;
            }
        }
        *u_puiIndex = m_renderingObjs.GetCount();
        m_renderingObjs.Add(u_pIRenderingObj);
    });
}

HRESULT STDMETHODCALLTYPE CPattern::RemoveRenderingObj(UINT u_uiIndex)
{
    // Empties the slot without closing the gap, because the other views still use their own
    // indexes. AddRenderingObj may give this index to another object later.
    m_renderingObjs.ReleaseAt(u_uiIndex);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CPattern::GetRenderingObjList(UINT* u_puiNrOfObjects, IRenderingObj*** u_ppIRenderingObj)
{
    // The list has one entry per slot, freed slots included, so a position in it equals the index
    // from AddRenderingObj and the count can exceed the number of live objects. Without slots the
    // result is 0 and null.
    return OVERLAY_BODY({
        RequireOut(u_puiNrOfObjects);
        RequireOut(u_ppIRenderingObj);
        const ULONG count = m_renderingObjs.GetCount();
        IRenderingObj** list = nullptr;
        if (count != 0) {
            // Task memory, which the caller has to free with CoTaskMemFree.
            list = static_cast<IRenderingObj**>(::CoTaskMemAlloc(sizeof(IRenderingObj*) * count));
            if (!list)
                throw new COmbraException(OMBRA_E_OUTOFMEMORY, kSource, __LINE__);
            for (ULONG i = 0; i < count; ++i)
                m_renderingObjs.GetAt(i, &list[i]);
        }
        *u_puiNrOfObjects = count;
        *u_ppIRenderingObj = list;
    });
}

void CPattern::ReleaseRenderingObjs() noexcept
{
    // Each slot is released before the array is cut to size 0. After this, indexes from
    // AddRenderingObj no longer mean anything and numbering starts again at 0.
    for (ULONG i = 0; i < m_renderingObjs.GetCount(); ++i)
        m_renderingObjs.ReleaseAt(i);
    m_renderingObjs.SetSize(0, false, true);
}

#undef OVERLAY_BODY
