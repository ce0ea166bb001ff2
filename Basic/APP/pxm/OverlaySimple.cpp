// The overlay simulation; see OverlaySimple.h.
#include "Basic/APP/pxm/OverlaySimple.h"

#include <algorithm>
#include <cstring>

#include "Basic/APP/ccmbridge/CcmBridge.h"
#include "Basic/APP/pxm/OverlayFactors.h"
#include "Basic/APP/pxm/detail/EnergyTable.h"
#include "Basic/APP/pxm/detail/MethodBodies.h"
#include "Includes/ColorInfoItf.h"
#include "Includes/ColorwayItf.h"
#include "Includes/PatternItf.h"
#include "platform/com/TaskMem.h"

using pxm::detail::kMaxLayers;

namespace {

// A density plane that is missing reads as this density everywhere.
constexpr uint8_t kMissingPlaneDensity = 254;
// Combinations of up to this many layers are keyed in 64 bits for the pixel cache.
constexpr int kCachedLayers = 8;
// After this many pixels the cache is dropped for the rest of a call when it found less than a
// tenth of them (continuous-tone planes repeat too few combinations to pay for the look-ups).
constexpr int64_t kCacheTrialPixels = 65536;

// pxmL08ToTRC corrects a pixel with this set when PropertySum reports white.last, and with the
// lower set otherwise.
constexpr pxm::detail::WhiteParameters kUpperSet = {0.52f, 25.8f, 0.6f, 1.55f, 0.106f, -0.008f, 2.0f};
// The lower set's second chroma factor is 1.102 (the database's built-in set 5 has 0.102).
constexpr pxm::detail::WhiteParameters kLowerSet = {0.62f, 23.6f, 0.6f, 1.38f, 1.102f, -0.01f, 2.66f};

}  // namespace

COverlaySimple::COverlaySimple() : m_upper(kUpperSet), m_lower(kLowerSet)
{
    // Before the first prepareLayers, position i prints slot i.
    for (int i = 0; i < kSlots; ++i)
        m_printOrder[i] = i;
}

HRESULT COverlaySimple::FinalConstruct()
{
    // The allocation is caught here because an exception must not cross the COM creation path; the
    // caller sees E_OUTOFMEMORY instead.
    try {
        m_xyzRow.resize(3);
    } catch (...) {
        SetError(kError, __LINE__, "OverlaySimple.cpp");
        return E_OUTOFMEMORY;
    }
    // The free-threaded marshaler lets other apartments in the process call this object directly,
    // without a proxy. The reference it returns is given back in FinalRelease.
    return CoCreateFreeThreadedMarshaler(GetUnknown(), &m_pMarshaler);
}

void COverlaySimple::FinalRelease()
{
    if (m_pMarshaler) {
        m_pMarshaler->Release();
        m_pMarshaler = nullptr;
    }
    for (int slot = 0; slot < kSlots; ++slot) {
        if (m_calculators[slot]) {
            // Unobserving can throw. The exception is swallowed and deleted so that the remaining
            // slots are still released and their tables freed.
            try {
                UnobserveObject(m_calculators[slot], true);
            } catch (COmbraException* e) {
                e->Delete();
            }
            m_calculators[slot].Release();
        }
        FreeEnergyCopy(slot);
    }
}

void COverlaySimple::Raise(int error, int line)
{
    // The exception is allocated on the heap and caught by pointer, so Raise belongs inside a body
    // run by OmbraMethodBody or RecordAs, or in a helper called from one.
    throw new COmbraException(error, "OverlaySimple.cpp", line);
}

void COverlaySimple::FreeEnergyCopy(int slot)
{
    // CoTaskMemFree accepts null, and clearing the entry afterwards makes a second call harmless.
    CoTaskMemFree(m_energy[slot].table);
    m_energy[slot] = {};
}

// Replaces the slot's private copy of its calculator's energies, which the pixel loops read
// without calling the calculator. The old copy goes first, so if the new one cannot be had the
// slot has no table and LayersOf refuses it, rather than printing with outdated energies.
void COverlaySimple::TakeEnergyCopy(int slot)
{
    FreeEnergyCopy(slot);
    ICOMHalftone* calculator = m_calculators[slot];
    if (!calculator)
        return;
    CComPtr<IPXMEnergyTable> sized;
    // CopyEnergyTable is preferred because it reports the row count along with the table. A
    // calculator resized to 100 rows would otherwise be read as if it had the default number.
    if (SUCCEEDED(calculator->QueryInterface(IID_IPXMEnergyTable, reinterpret_cast<void**>(&sized))) && sized) {
        float* table = nullptr;
        int rows = 0;
        ThrowIfFailed(sized->CopyEnergyTable(&table, &rows), sized);
        m_energy[slot] = {table, table ? rows : 0};
        return;
    }
    // A calculator of another module: its table has the rows of a new calculator.
    void* table = nullptr;
    calculator->getFastEnergyTable(&table);
    m_energy[slot] = {static_cast<float*>(table), table ? pxm::detail::kDefaultEnergyRows : 0};
}

void COverlaySimple::EmptySlot(int slot)
{
    CComPtr<ICOMHalftone> calculator;
    // The pointer is moved out of the slot before unobserving, so the slot is already empty if
    // UnobserveObject throws or calls back into this object. The local reference keeps the
    // calculator alive until that call is done.
    calculator.Attach(m_calculators[slot].Detach());
    FreeEnergyCopy(slot);
    if (calculator)
        UnobserveObject(calculator, true);
}

// ---- ICOMOverlay

HRESULT COverlaySimple::CloneButUseSameHTCalculator(ICOMOverlay** u_ppIOverlay)
{
    // The clone shares the calculators up to the first empty slot, but observes them itself and
    // takes its own energy copies. The print order is not carried over: position i prints slot i
    // until prepareLayers is called on the clone.
    return OmbraMethodBody(this, __FILE__, __LINE__, [&] {
        if (!u_ppIOverlay)
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        CComObject<COverlaySimple>* made = nullptr;
        ThrowIfFailedNoItf(CComObject<COverlaySimple>::CreateInstance(&made));
        // CreateInstance hands out an object with a reference count of zero. This pointer takes
        // the first reference, so the clone is destroyed if setting a calculator throws, and
        // Detach passes the reference to the caller.
        CComPtr<ICOMOverlay> clone(made);
        for (int slot = 0; slot < kSlots && m_calculators[slot]; ++slot)
            ThrowIfFailed(clone->setHalftoneCalculator(slot, m_calculators[slot]), clone);
        *u_ppIOverlay = clone.Detach();
    });
}

// Sets which slot each print position uses: with the list 2, 0 the first position prints slot 2
// and the second slot 0. The same slot may appear more than once.
HRESULT COverlaySimple::prepareLayers(int u_iSize, int* u_piLayers)
{
    return OmbraMethodBody(this, __FILE__, __LINE__, [&] {
        // The order is checked whole before it is taken: a count beyond the 66 positions or a
        // slot number beyond the 66 slots would have been written past the tables.
        if (u_iSize < 1 || u_iSize > kMaxLayers)
            Raise(OMBRA_E_INVALIDVALUE, __LINE__);
        if (!u_piLayers)
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        for (int i = 0; i < u_iSize; ++i)
            if (u_piLayers[i] < 0 || u_piLayers[i] >= kSlots)
                Raise(OMBRA_E_INDEX, __LINE__);
        bool special = false;
        for (int i = 0; i < u_iSize; ++i) {
            ICOMHalftone* calculator = m_calculators[u_piLayers[i]];
            if (!calculator)
                continue;  // an empty slot is refused when it is printed
            _EBaseColorProperties property = BCP_None;
            ThrowIfFailed(calculator->getProperty(&property), calculator);
            // One layer whose property is not BCP_Opaque is enough to send pxmL08ToTRC through
            // PropertySum for all pixels; BCP_None counts as such a property too. The cheaper
            // PlainSum serves when all filled slots in the list are opaque.
            special = special || property != BCP_Opaque;
        }
        // The members change only after the last call that can fail, so a refused order leaves the
        // previous one in force. Positions past u_iSize keep their earlier slots.
        std::copy(u_piLayers, u_piLayers + u_iSize, m_printOrder.begin());
        m_specialLayers = special;
    });
}

HRESULT COverlaySimple::setHalftoneCalculator(int u_iLayer, ICOMHalftone* u_pHTCalc)
{
    if (u_iLayer < 0 || u_iLayer >= kSlots) {
        SetError(OMBRA_E_INDEX, __LINE__, "OverlaySimple.cpp");
        return E_FAIL;
    }
    if (!u_pHTCalc) {
        SetError(OMBRA_E_NULLPOINTER, __LINE__, "OverlaySimple.cpp");
        return E_FAIL;
    }
    return pxm::detail::RecordAs(this, kError, __FILE__, __LINE__, [&] {
        // The caller may pass the calculator that is already in the slot. Without this extra
        // reference, emptying the slot could release the last one and leave u_pHTCalc dangling.
        CComPtr<ICOMHalftone> keep(u_pHTCalc);
        if (m_calculators[u_iLayer])
            EmptySlot(u_iLayer);
        // Observing comes before storing: if it throws, the slot stays empty instead of holding a
        // calculator whose changes would go unnoticed.
        ObserveObject(u_pHTCalc, true);
        m_calculators[u_iLayer] = u_pHTCalc;
        TakeEnergyCopy(u_iLayer);
    });
}

// Gives the calculators the colours of one colorway in two passes. The first reads and checks all
// of them, the second changes the calculators, so a missing colour or an empty slot is found
// before anything has been altered. A negative number stands for the pattern's current colorway.
void COverlaySimple::LoadColorway(IPattern* pattern, int number)
{
    if (!pattern)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    CComPtr<IColorInfo> colorInfo;
    ThrowIfFailed(pattern->GetColorInfo(&colorInfo), pattern);
    if (!colorInfo)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    USHORT colorway = 0;
    if (number < 0)
        ThrowIfFailed(colorInfo->GetCurrentColorway(&colorway), colorInfo);
    else if (number > 0xFFFF)
        Raise(OMBRA_E_INDEX, __LINE__);
    else
        colorway = static_cast<USHORT>(number);
    CComPtr<IColorwayHeader> header;
    ThrowIfFailed(colorInfo->GetColorwayHeader(colorway, &header), colorInfo);
    if (!header)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    CComPtr<IColorwayColor> colors;
    ThrowIfFailedNoItf(header->QueryInterface(IID_IColorwayColor, reinterpret_cast<void**>(&colors)));
    USHORT screens = 0;
    char blotch = 0;
    ThrowIfFailed(header->GetNrOfScreens(&screens, &blotch), header);
    // When the blotch flag is clear there is one colour more than there are screens: 5 screens
    // need 6 calculators, but 5 when the flag is set.
    const int count = screens + (blotch ? 0 : 1);
    if (count > kSlots)
        Raise(OMBRA_E_INDEX, __LINE__);

    struct Colour {
        float xyz[3];
        _EBaseColorProperties property;
    };
    std::vector<Colour> colours(count);
    for (int i = 0; i < count; ++i) {
        // Every colour needs a calculator; none is changed unless all of them have one.
        if (!m_calculators[i])
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        Colour& colour = colours[i];
        ThrowIfFailed(colors->GetXYZColor(static_cast<USHORT>(i), &colour.xyz[0], &colour.xyz[1], &colour.xyz[2]),
                      colors);
        CComPtr<IBaseColor> base;
        ThrowIfFailed(colors->GetColor(static_cast<USHORT>(i), &base), colors);
        colour.property = BCP_None;
        if (base)
            ThrowIfFailed(base->GetProperty(&colour.property), base);
    }
    for (int i = 0; i < count; ++i) {
        ICOMHalftone* calculator = m_calculators[i];
        // The order matters: CHalftoneSimple::setXYZ resets the property to BCP_None, so setting
        // the property first would lose it.
        ThrowIfFailed(calculator->setXYZ(colours[i].xyz), calculator);
        ThrowIfFailed(calculator->setProperty(colours[i].property), calculator);
        // The copy is taken here too: with no observer registered the calculator's change
        // event never arrives, and the old energies would be used.
        TakeEnergyCopy(i);
    }
    // Recorded last, so a load that fails part way is tried again by the next pxmL08ToTRC with
    // this number.
    m_loadedColorway = number;
}

// Collects what the sums need for the first n print positions. The table pointers are borrowed
// from m_energy, so the result is valid only until one of those slots is copied anew or emptied;
// take it after LoadColorway, and do not keep it.
pxm::detail::Layers COverlaySimple::LayersOf(int n, bool withProperties)
{
    pxm::detail::Layers layers;
    layers.n = n;
    layers.factors = pxm::OverlayFactorTable();
    // Without a settings store there are no factors; the next call tries again.
    if (!layers.factors)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    const pxm::detail::EnergyCopy& ground = m_energy[0];
    if (!m_calculators[0] || !ground.table)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    // The ground is slot 0 at full tone, whatever the print order says. A table of 256 rows gives
    // row 255, at float 765; one of 100 rows gives its last, row 99, at float 297.
    std::memcpy(layers.background, ground.table + 3 * std::min(255, ground.rows - 1), sizeof(layers.background));
    for (int i = 0; i < n; ++i) {
        const int slot = m_printOrder[i];
        const pxm::detail::EnergyCopy& copy = m_energy[slot];
        if (!m_calculators[slot] || !copy.table)
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        layers.tables[i] = copy.table;
        // Tables may differ in length from slot to slot, so each layer carries its own last row as
        // the bound for density look-ups.
        layers.lastRow[i] = copy.rows - 1;
        if (withProperties) {
            _EBaseColorProperties property = BCP_None;
            ThrowIfFailed(m_calculators[slot]->getProperty(&property), m_calculators[slot]);
            layers.opaque[i] = property == BCP_Opaque;
            // A layer can be opaque, white or neither: BCP_None sets neither flag, and any other
            // property except BCP_Opaque sets white.
            layers.white[i] = property != BCP_Opaque && property != BCP_None;
        }
    }
    return layers;
}

// Prints a rectangle of density planes into a buffer of four bytes a pixel. Each pixel's densities
// are summed to an energy, turned into an XYZ triple and then, a row at a time, into screen
// colour. With few layers, combinations already seen are taken from a cache and only the new ones
// are computed.
HRESULT COverlaySimple::pxmL08ToTRC(void** u_pL08SrcDensityBuffer, int iModels, int u_uiSrcBufferW,
                                    int u_uiSrcBufferH, int u_uiSrcX, int u_uiSrcY, void* u_ptrcTRCDstBuffer,
                                    int u_uiTRCBufferW, int u_uiTRCBufferH, int u_uiTRCX, int u_uiTRCY,
                                    int /*u_ucConstAlpha*/, int u_uiWidth, int u_uiHeight, IPattern* u_pPattern,
                                    int u_inColorwayNr)
{
    return OmbraMethodBody(this, __FILE__, __LINE__, [&] {
        if (iModels < 1 || iModels > kMaxLayers)
            Raise(OMBRA_E_INVALIDVALUE, __LINE__);
        if (!u_pL08SrcDensityBuffer)
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        if (u_uiSrcX < 0 || u_uiSrcY < 0 || u_uiTRCX < 0 || u_uiTRCY < 0)
            Raise(OMBRA_E_INDEX, __LINE__);
        // The area is clipped against both buffers, in 64 bits.
        const int64_t width = std::min<int64_t>({u_uiWidth, int64_t(u_uiSrcBufferW) - u_uiSrcX,
                                                 int64_t(u_uiTRCBufferW) - u_uiTRCX});
        // Width and height are cut to what both buffers hold from their start points. A request
        // for 20 rows from row 90 of a source of 100 rows prints 10.
        const int64_t height = std::min<int64_t>({u_uiHeight, int64_t(u_uiSrcBufferH) - u_uiSrcY,
                                                  int64_t(u_uiTRCBufferH) - u_uiTRCY});
        // An area wholly outside a buffer is a success with nothing to do, even when the
        // destination is null.
        if (width <= 0 || height <= 0)
            return;
        if (!u_ptrcTRCDstBuffer)
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        // Tested before LoadColorway, so that a missing factor table is reported before any
        // calculator has been given new colours.
        if (!pxm::OverlayFactorTable())
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        if (u_inColorwayNr != m_loadedColorway)
            LoadColorway(u_pPattern, u_inColorwayNr);

        const int n = iModels;
        // This has to follow LoadColorway, which frees and replaces the energy copies these layers
        // point to.
        const pxm::detail::Layers layers = LayersOf(n, m_specialLayers);
        const uint8_t* planes[kMaxLayers];
        for (int j = 0; j < n; ++j)
            planes[j] = static_cast<const uint8_t*>(u_pL08SrcDensityBuffer[j]);
        // The row buffer grows but does not shrink, so later calls of the same width allocate
        // nothing. It is sized even when caching starts on, since the cache may be dropped between
        // rows.
        if (m_xyzRow.size() < static_cast<size_t>(width) * 3)
            m_xyzRow.resize(static_cast<size_t>(width) * 3);

        auto* destination = static_cast<unsigned char*>(u_ptrcTRCDstBuffer);
        // Each density takes eight bits of the key, so eight layers fill the 64 bits exactly and a
        // ninth would push the first one out.
        bool cached = n <= kCachedLayers;
        int64_t looked = 0, found = 0;
        if (cached)
            m_scratch.Begin();
        uint8_t d[kMaxLayers];
        float energy[3];
        CRemission& remission = m_remissions[0];
        for (int64_t r = 0; r < height; ++r) {
            // Rows are addressed by the full buffer width, not by the clipped width: one byte a
            // pixel in the planes, four in the destination. The 64-bit arithmetic keeps large
            // offsets from overflowing an int.
            const int64_t sourceRow = (u_uiSrcY + r) * int64_t(u_uiSrcBufferW) + u_uiSrcX;
            unsigned char* out = destination + ((u_uiTRCY + r) * int64_t(u_uiTRCBufferW) + u_uiTRCX) * 4;
            // The choice is made between rows, so one row never mixes the miss lists with
            // m_xyzRow. After 65536 pixels, 6553 hits drop the cache (65530 is less than 65536),
            // while 6554 keep it.
            if (cached && looked >= kCacheTrialPixels && found * 10 < looked)
                cached = false;
            if (cached) {
                m_scratch.missColumns.clear();
                m_scratch.missKeys.clear();
                m_scratch.missXyz.clear();
            }
            for (int64_t x = 0; x < width; ++x) {
                uint64_t key = 0;
                for (int j = 0; j < n; ++j) {
                    d[j] = planes[j] ? planes[j][sourceRow + x] : kMissingPlaneDensity;
                    // Two layers with densities 10 and 20 give the key 10 × 256 + 20 = 2580. The
                    // key holds densities but not inks, so a cached colour is good only for the
                    // layers of this call.
                    key = (key << 8) | d[j];
                }
                if (cached) {
                    ++looked;
                    uint32_t bgr = 0;
                    // Colours enter the cache when their row is converted, so a combination
                    // repeated within the row of its first appearance is computed each time; hits
                    // start with the next row.
                    if (m_scratch.Find(key, bgr)) {
                        ++found;
                        out[4 * x] = static_cast<unsigned char>(bgr);
                        out[4 * x + 1] = static_cast<unsigned char>(bgr >> 8);
                        out[4 * x + 2] = static_cast<unsigned char>(bgr >> 16);
                        continue;
                    }
                }
                unsigned short triple[3];
                if (m_specialLayers) {
                    const pxm::detail::WhiteOfPixel white = pxm::detail::PropertySum(layers, d, energy);
                    std::memcpy(remission.GetValues(), energy, sizeof(energy));
                    remission.GetXYZReflection(triple);
                    // The correction works on the finished XYZ triple, so it has to come after
                    // GetXYZReflection. A pixel with no white density keeps the plain result.
                    if (white.density > 0)
                        pxm::detail::WhiteCorrect(triple, white.last ? m_upper : m_lower, white.density);
                } else {
                    pxm::detail::PlainSum(layers, d, energy);
                    std::memcpy(remission.GetValues(), energy, sizeof(energy));
                    remission.GetXYZReflection(triple);
                }
                if (cached) {
                    // Misses are gathered with their column and key, because the colour transform
                    // runs once for all of them after the row and the results must then find their
                    // way back.
                    m_scratch.missColumns.push_back(static_cast<int>(x));
                    m_scratch.missKeys.push_back(key);
                    m_scratch.missXyz.insert(m_scratch.missXyz.end(), triple, triple + 3);
                } else {
                    std::memcpy(&m_xyzRow[3 * x], triple, sizeof(triple));
                }
            }
            if (!cached) {
                XYZToRGB(m_xyzRow.data(), out, static_cast<int>(width));
                continue;
            }
            const int misses = static_cast<int>(m_scratch.missColumns.size());
            if (misses == 0)
                continue;
            m_scratch.missPixels.resize(static_cast<size_t>(misses) * 4);
            XYZToRGB(m_scratch.missXyz.data(), m_scratch.missPixels.data(), misses);
            // Entry k of the three miss lists and pixel k of the transform belong together. The
            // colour is packed with its first byte lowest, which is the order the hit branch above
            // unpacks.
            for (int k = 0; k < misses; ++k) {
                const unsigned char* bgr = &m_scratch.missPixels[4 * static_cast<size_t>(k)];
                unsigned char* pixel = out + 4 * static_cast<int64_t>(m_scratch.missColumns[k]);
                pixel[0] = bgr[0];
                pixel[1] = bgr[1];
                pixel[2] = bgr[2];
                m_scratch.Keep(m_scratch.missKeys[k], bgr[0] | (uint32_t(bgr[1]) << 8) | (uint32_t(bgr[2]) << 16));
            }
        }
    });
}

HRESULT COverlaySimple::pxmDensityToFloatRGB(int* u_pinSrcDensities, int iModels, float* u_pflRGBDstBuffer)
{
    return OmbraMethodBody(this, __FILE__, __LINE__, [&] {
        if (iModels < 1 || iModels > kMaxLayers)
            Raise(OMBRA_E_INVALIDVALUE, __LINE__);
        if (!u_pinSrcDensities || !u_pflRGBDstBuffer)
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        // A single ink takes the colour straight from its calculator, without ground or overlay
        // factors, and so works without a settings store. The calculator gives red first, and the
        // swap stores blue first.
        if (iModels == 1) {
            ICOMHalftone* calculator = m_calculators[m_printOrder[0]];
            if (!calculator)
                Raise(OMBRA_E_NULLPOINTER, __LINE__);
            float rgb[3] = {};
            // toRGB expects a pointer to a pointer and writes through it into the local array, so
            // the caller's buffer is untouched if the call fails.
            float* place = rgb;
            ThrowIfFailed(calculator->toRGB(u_pinSrcDensities[0], &place), calculator);
            u_pflRGBDstBuffer[0] = rgb[2];
            u_pflRGBDstBuffer[1] = rgb[1];
            u_pflRGBDstBuffer[2] = rgb[0];
            return;
        }
        // The layers' properties are not asked for: several inks are summed as plain ones here,
        // whatever prepareLayers found.
        const pxm::detail::Layers layers = LayersOf(iModels, false);
        float energy[3];
        pxm::detail::PlainSum(layers, u_pinSrcDensities, energy);
        CRemission& remission = m_remissions[1];
        std::memcpy(remission.GetValues(), energy, sizeof(energy));
        unsigned short triple[3];
        remission.GetXYZReflection(triple);
        XYZToRGB(triple, u_pflRGBDstBuffer);
    });
}

HRESULT COverlaySimple::pxmDensityToMultipliedXYZ(int* u_pinSrcDensities, int iModels,
                                                  unsigned short* u_pusXYZDstBuffer)
{
    return OmbraMethodBody(this, __FILE__, __LINE__, [&] {
        if (iModels < 1 || iModels > kMaxLayers)
            Raise(OMBRA_E_INVALIDVALUE, __LINE__);
        if (!u_pinSrcDensities || !u_pusXYZDstBuffer)
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        const pxm::detail::Layers layers = LayersOf(iModels, false);
        float energy[3];
        if (iModels == 1) {
            // One ink: its energy over the ground, not weighted.
            const float* e = layers.tables[0] + 3 * pxm::detail::Row(u_pinSrcDensities[0], layers.lastRow[0]);
            for (int c = 0; c < 3; ++c) {
                const float v = e[c] + layers.background[c];
                // The comparison is written so that a negative sum and a NaN both become 0. An
                // energy of 0.30 over a ground of 0.05 gives 0.35.
                energy[c] = v > 0.0f ? v : 0.0f;
            }
        } else {
            pxm::detail::PlainSum(layers, u_pinSrcDensities, energy);
        }
        CRemission& remission = m_remissions[2];
        std::memcpy(remission.GetValues(), energy, sizeof(energy));
        remission.GetXYZReflection(u_pusXYZDstBuffer);
    });
}

HRESULT COverlaySimple::Destroy()
{
    // Gives up the calculators but leaves the object usable: setHalftoneCalculator can fill the
    // slots again, and until then printing is refused.
    return OmbraMethodBody(this, __FILE__, __LINE__, [&] {
        for (int slot = 0; slot < kSlots; ++slot)
            if (m_calculators[slot])
                EmptySlot(slot);
    });
}

HRESULT COverlaySimple::InformedAction(ULONG u_ulInfoSource, _EObserverEvent u_eReason, void*, int)
{
    // Handling an event can unobserve or query a calculator, which may bring another event back
    // in. The nested one is answered with S_OK and ignored, so the slots are not changed
    // underneath the loop below.
    if (inInformedAction)
        return S_OK;
    InformedActionScope busy(*this);
    if (u_eReason != ObserverEvent_Destroy && u_eReason != ObserverEvent_HalftoneXYZChanged)
        return S_OK;
    return OmbraMethodBody(this, __FILE__, __LINE__, [&] {
        // The loop does not stop at the first match, because one calculator may sit in several
        // slots and each has its own energy copy.
        for (int slot = 0; slot < kSlots; ++slot) {
            if (!m_calculators[slot] || !HasObserverID(u_ulInfoSource, m_calculators[slot]))
                continue;
            // A calculator being destroyed is dropped from its slot; one with a new colour stays,
            // and only its energies are copied again.
            if (u_eReason == ObserverEvent_Destroy)
                EmptySlot(slot);
            else
                TakeEnergyCopy(slot);
        }
    });
}
