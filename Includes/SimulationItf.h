// The colour simulation (PXM) as the service locator reaches it: the simulation factory that
// DllGetSimulation creates once per process by its class id, the simulations it hands out by
// name, their halftone calculators (one ink at every density), and the overlay simulations that
// print several calculators' inks over each other. The classes are registered for both
// threading models, so every apartment calls them directly: the halftone and the overlay have
// no proxy (raw tables and planes cross their methods). Declarations only.
#pragma once

#include "Defines/TypeLibEnums.h"
#include "Defines/TypeLibIids.h"
#include "platform/com/BStr.h"
#include "platform/com/Guid.h"
#include "platform/com/Unknown.h"

struct IPattern;

// The factory's coclass COMPXMFactory and the module's other coclasses.
DEFINE_GUID_TEXT(CLSID_COMPXMFactory, "A6AB3E48-F8BA-4FAE-8B77-494C6AF54DE4");
DEFINE_GUID_TEXT(CLSID_Simulation, "CC472AC3-A6D9-4C72-9C3B-2BE6F99F878B");
DEFINE_GUID_TEXT(CLSID_HalftoneSimple, "E90B2C55-E4C7-4B89-A13A-C594C47E10C6");
DEFINE_GUID_TEXT(CLSID_OverlaySimple, "5AB37D2F-FDE0-405C-AC2A-DFF75AB8B6E5");

// The halftone calculator of one ink. getEnergy returns a float, so the interface has no proxy:
// its objects are agile. Slots from 3.
/* [local] */ struct ICOMHalftone : public IUnknown {
    // Sets the ink from three floats X, Y, Z.
    virtual HRESULT STDMETHODCALLTYPE setXYZ(float* u_pflValues) = 0;
    virtual float STDMETHODCALLTYPE getEnergy(int u_iDensity, int u_iWaveLength) = 0;
    virtual HRESULT STDMETHODCALLTYPE toCIELab(int u_iDensity, float** u_ppflValue) = 0;
    // Writes the display colour of the density as three floats red, green, blue (0 to 255) into
    // the array whose address the caller stored where u_ppflValue points.
    virtual HRESULT STDMETHODCALLTYPE toRGB(int u_iDensity, float** u_ppflValue) = 0;
    // The density (0 to 255) that gives lightness u_dbLSrc between u_dbLBase (255) and the
    // paper's lightness (0).
    virtual HRESULT STDMETHODCALLTYPE toDensity(float u_dbLBase, float u_dbLSrc, float* u_pflDensity) = 0;
    // Reallocates both tables with u_inSize rows, zero-filled until the next setXYZ.
    virtual HRESULT STDMETHODCALLTYPE setSize(int u_inSize) = 0;
    // A copy of the energy table (three floats a row) from the COM task allocator, which the
    // caller frees; null when there are no rows.
    virtual void STDMETHODCALLTYPE getFastEnergyTable(void** u_ppCXYZTable) = 0;
    virtual HRESULT STDMETHODCALLTYPE setProperty(_EBaseColorProperties u_eValue) = 0;
    virtual HRESULT STDMETHODCALLTYPE getProperty(_EBaseColorProperties* u_peValue) = 0;
};
DEFINE_INTERFACE_IID(ICOMHalftone, IIDTEXT_ICOMHalftone)

// The overlay simulation of several inks, one halftone calculator per colour slot (0 to 65).
// Agile through its free-threaded marshaler; slots from 3.
/* [local] */ struct ICOMOverlay : public IUnknown {
    // A new overlay of this module with this one's calculators from slot 0 to the first empty one.
    virtual HRESULT STDMETHODCALLTYPE CloneButUseSameHTCalculator(ICOMOverlay** u_ppIOverlay) = 0;
    // The print order: u_iSize slot numbers, position 0 printed first.
    virtual HRESULT STDMETHODCALLTYPE prepareLayers(int u_iSize, int* u_piLayers) = 0;
    virtual HRESULT STDMETHODCALLTYPE setHalftoneCalculator(int u_iLayer, ICOMHalftone* u_pHTCalc) = 0;
    // Turns an area of iModels 8-bit density planes into 32-bit screen pixels (blue, green, red,
    // fourth byte kept) with the colours of colourway u_inColorwayNr of the pattern.
    virtual HRESULT STDMETHODCALLTYPE pxmL08ToTRC(void** u_pL08SrcDensityBuffer, int iModels, int u_uiSrcBufferW,
                                                  int u_uiSrcBufferH, int u_uiSrcX, int u_uiSrcY,
                                                  void* u_ptrcTRCDstBuffer, int u_uiTRCBufferW, int u_uiTRCBufferH,
                                                  int u_uiTRCX, int u_uiTRCY, int u_ucConstAlpha, int u_uiWidth,
                                                  int u_uiHeight, /* [opaque] */ IPattern* u_pPattern,
                                                  int u_inColorwayNr) = 0;
    virtual HRESULT STDMETHODCALLTYPE pxmDensityToFloatRGB(int* u_pinSrcDensities, int iModels,
                                                           float* u_pflRGBDstBuffer) = 0;
    virtual HRESULT STDMETHODCALLTYPE pxmDensityToMultipliedXYZ(int* u_pinSrcDensities, int iModels,
                                                                unsigned short* u_pusXYZDstBuffer) = 0;
    // Gives up every calculator.
    virtual HRESULT STDMETHODCALLTYPE Destroy() = 0;
};
DEFINE_INTERFACE_IID(ICOMOverlay, IIDTEXT_ICOMOverlay)

struct ICOMSimulation : public IUnknown {
    // A new halftone calculator; the caller gets one reference, the simulation keeps another.
    virtual HRESULT STDMETHODCALLTYPE createHalftone(ICOMHalftone** u_ppHalftone) = 0;
    virtual HRESULT STDMETHODCALLTYPE createOverlay(ICOMOverlay** u_ppOverlay) = 0;
    virtual HRESULT STDMETHODCALLTYPE destroyOverlay(ICOMOverlay* u_pOverlay) = 0;
    // Gives up the simulation's reference of a calculator it created.
    virtual HRESULT STDMETHODCALLTYPE destroyHalftone(ICOMHalftone* u_pHalftone) = 0;
    virtual HRESULT STDMETHODCALLTYPE getSubstrateColor(float** u_pplab) = 0;
    virtual HRESULT STDMETHODCALLTYPE getMattWhiteFactor(int intSet, _EMattWhiteFactors eFactor, double* pdblFactor) = 0;
};
DEFINE_INTERFACE_IID(ICOMSimulation, IIDTEXT_ICOMSimulation)

struct ICOMPXMFactory : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE destroySimulation(BSTR u_bstrName) = 0;
    // The simulation of that name, without a reference for the caller (the factory keeps it);
    // a null out pointer does nothing.
    virtual HRESULT STDMETHODCALLTYPE createSimulation(BSTR u_bstrName, ICOMSimulation** u_ppSimulation) = 0;
};
DEFINE_INTERFACE_IID(ICOMPXMFactory, IIDTEXT_ICOMPXMFactory)
