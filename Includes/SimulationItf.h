// The colour simulation (PXM) as the service locator reaches it: the simulation factory that
// DllGetSimulation creates once per process by its class id, the simulations it hands out by
// name, their halftone calculators, and the overlay simulation they also create. They are
// declared as far as their callers use them: the overlay without methods, and the halftone
// nothing after toRGB. The classes are registered for both threading models, so every apartment
// calls them directly. Declarations only.
#pragma once

#include "Defines/TypeLibEnums.h"
#include "Defines/TypeLibIids.h"
#include "platform/com/BStr.h"
#include "platform/com/Guid.h"
#include "platform/com/Unknown.h"

// The factory's coclass COMPXMFactory.
DEFINE_GUID_TEXT(CLSID_COMPXMFactory, "A6AB3E48-F8BA-4FAE-8B77-494C6AF54DE4");

// The overlay simulation of several inks.
struct ICOMOverlay : public IUnknown {};
DEFINE_INTERFACE_IID(ICOMOverlay, IIDTEXT_ICOMOverlay)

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
};
DEFINE_INTERFACE_IID(ICOMHalftone, IIDTEXT_ICOMHalftone)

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
