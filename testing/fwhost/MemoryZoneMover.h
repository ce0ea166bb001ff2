// MemoryZoneMover: an ISimpleZoneMover over a buffer of its own, for tests and benchmarks: width x
// height 32-bit elements in rows of `pitch` elements (pitch >= width; the elements between
// width and pitch are part of no row). FillZone sets the elements of every row and counts its
// calls; GetZonePointer gives the element at (x, y) and the pitch, E_INVALIDARG outside the zone.
// Counts as a live test object. Apartment-threaded, used on the test's thread.
#pragma once

#include <vector>

#include "Includes/SimpleZoneMoverItf.h"
#include "testing/fwhost/LiveObjects.h"
#include "GeomFakes.h"
#include "platform/com/AtlCom.h"

class MemoryZoneMover : public CComObjectRootEx<CComSingleThreadModel>, public ISimpleZoneMoverNotImpl {
public:
    BEGIN_COM_MAP(MemoryZoneMover)
    COM_INTERFACE_ENTRY(ISimpleZoneMover)
    END_COM_MAP()

    // A zone with every element 0, pitch 0 meaning the width; one reference for the caller.
    static CComPtr<MemoryZoneMover> Make(unsigned int width, unsigned int height, unsigned int pitch = 0);

    HRESULT STDMETHODCALLTYPE FillZone(DWORD u_dwValue) override;
    HRESULT STDMETHODCALLTYPE GetZonePointer(unsigned int u_uiX, unsigned int u_uiY, DWORD** u_ppdwElement,
                                             unsigned int* u_puiPitch) override;

    DWORD& At(unsigned int x, unsigned int y) { return elements_[static_cast<size_t>(y) * pitch_ + x]; }
    unsigned int Pitch() const { return pitch_; }
    // Makes the reported pitch differ from the layout (to feed callers a bad zone).
    void ReportPitch(unsigned int pitch) { reportedPitch_ = pitch; }
    int fillCalls = 0;

    virtual ~MemoryZoneMover() = default;

private:
    unsigned int width_ = 0, height_ = 0, pitch_ = 0, reportedPitch_ = 0;
    std::vector<DWORD> elements_;
    FwLiveObject live_;
};
