// COverlaySimple, the class OverlaySimple: the screen colour of several inks printed over each
// other. It holds one halftone calculator per colour slot (0 … 65) with a copy of each one's
// energy table, a print order of up to 66 positions, and turns 8-bit density planes into 32-bit
// screen pixels (pxmL08ToTRC) or one density combination into a colour. Inks combine by adding
// their energies weighted by the overlay factor of the ink under them (OverlayFactors.h); white
// pigment gets a lightness and chroma correction (detail/EnergySum.h).
//
// Agile through its aggregated free-threaded marshaler; it takes no lock of its own (the
// calculators lock themselves), so one object is used by one thread at a time.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "Basic/APP/pxm/detail/EnergySum.h"
#include "Defines/ObserverItf.h"
#include "Includes/SimulationItf.h"
#include "Includes/TDErrorImpl.h"
#include "platform/com/AtlCom.h"
#include "platform/pxmbasics/PXMBasics.h"

class ATL_NO_VTABLE COverlaySimple : public CComObjectRootEx<CComMultiThreadModel>,
                                     public CComCoClass<COverlaySimple, &CLSID_OverlaySimple>,
                                     public ICOMOverlay,
                                     public ITDErrorImpl,
                                     public IObservingImpl<COverlaySimple> {
public:
    DECLARE_REGISTRY(COverlaySimple, "PXM.OverlaySimple.1", "PXM.OverlaySimple", "OverlaySimple Class",
                     THREADFLAGS_BOTH)
    DECLARE_PROTECT_FINAL_CONSTRUCT()
    BEGIN_COM_MAP(COverlaySimple)
    COM_INTERFACE_ENTRY(ICOMOverlay)
    COM_INTERFACE_ENTRY_AGGREGATE(IID_IMarshal, m_pMarshaler)
    COM_INTERFACE_ENTRY(IObserverSink)
    COM_INTERFACE_ENTRY(IObserving)
    COM_INTERFACE_ENTRY(ITDError)
    END_COM_MAP()

    static constexpr int kSlots = pxm::detail::kMaxLayers;
    // The error number of setHalftoneCalculator.
    static constexpr int kError = 23;

    COverlaySimple();
    HRESULT FinalConstruct();
    void FinalRelease();

    HRESULT STDMETHODCALLTYPE CloneButUseSameHTCalculator(ICOMOverlay** u_ppIOverlay) override;
    HRESULT STDMETHODCALLTYPE prepareLayers(int u_iSize, int* u_piLayers) override;
    HRESULT STDMETHODCALLTYPE setHalftoneCalculator(int u_iLayer, ICOMHalftone* u_pHTCalc) override;
    HRESULT STDMETHODCALLTYPE pxmL08ToTRC(void** u_pL08SrcDensityBuffer, int iModels, int u_uiSrcBufferW,
                                          int u_uiSrcBufferH, int u_uiSrcX, int u_uiSrcY, void* u_ptrcTRCDstBuffer,
                                          int u_uiTRCBufferW, int u_uiTRCBufferH, int u_uiTRCX, int u_uiTRCY,
                                          int u_ucConstAlpha, int u_uiWidth, int u_uiHeight, IPattern* u_pPattern,
                                          int u_inColorwayNr) override;
    HRESULT STDMETHODCALLTYPE pxmDensityToFloatRGB(int* u_pinSrcDensities, int iModels,
                                                   float* u_pflRGBDstBuffer) override;
    HRESULT STDMETHODCALLTYPE pxmDensityToMultipliedXYZ(int* u_pinSrcDensities, int iModels,
                                                        unsigned short* u_pusXYZDstBuffer) override;
    HRESULT STDMETHODCALLTYPE Destroy() override;

    HRESULT STDMETHODCALLTYPE InformedAction(ULONG u_ulInfoSource, _EObserverEvent u_eReason, void* u_pvData,
                                             int u_inDataSize) override;

    IUnknown* m_pMarshaler = nullptr;

private:
    // Throws COmbraException `error` at `line`.
    [[noreturn]] static void Raise(int error, int line);
    // Frees slot's energy copy and takes it again from its calculator (throws on failure).
    void TakeEnergyCopy(int slot);
    void FreeEnergyCopy(int slot);
    // Stops observing the slot's calculator (a missing registration is no error), releases it,
    // clears the slot and frees its copy.
    void EmptySlot(int slot);
    // Gives the colours of colourway `number` (negative: the current one) to the calculators.
    void LoadColorway(IPattern* pattern, int number);
    // The energy tables, factors and background of the first `n` print positions.
    pxm::detail::Layers LayersOf(int n, bool withProperties);

    std::array<CComPtr<ICOMHalftone>, kSlots> m_calculators;
    std::array<pxm::detail::EnergyCopy, kSlots> m_energy;
    std::array<int, kSlots> m_printOrder;
    bool m_specialLayers = false;
    int m_loadedColorway = -100;
    std::vector<unsigned short> m_xyzRow;  // one 16-bit XYZ triple a pixel, grown, never shrunk
    pxm::detail::ConversionScratch m_scratch;
    pxm::detail::WhiteParameters m_upper;
    pxm::detail::WhiteParameters m_lower;
    CRemission m_remissions[3] = {CRemission(3), CRemission(3), CRemission(3)};
};
