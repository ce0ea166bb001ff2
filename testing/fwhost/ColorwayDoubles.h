// Doubles of the colourways' neighbours:
//   FakeColorInfo   the colour info of a design: its mode, its current colourway and its screen
//                   info header (GetScreenInfoHeader hands out what `screenInfoHeader` holds).
//                   Its IObserving is the observer mix-in over the registered observer, so a
//                   colourway can watch it and hear its destroy event.
// Counts as a live test object; apartment-threaded, used on the test's thread.
#pragma once

#include "Defines/ObserverItf.h"
#include "Includes/ColorInfoItf.h"
#include "Includes/ScreenInfoItf.h"
#include "Includes/TDErrorImpl.h"
#include "testing/fwhost/LiveObjects.h"
#include "ColorwayFakes.h"
#include "platform/com/AtlCom.h"

class FakeColorInfo : public CComObjectRootEx<CComSingleThreadModel>, public IColorInfoNotImpl, public ITDErrorImpl,
                      public IObservingImpl<FakeColorInfo> {
public:
    BEGIN_COM_MAP(FakeColorInfo)
    COM_INTERFACE_ENTRY(IColorInfo)
    COM_INTERFACE_ENTRY(IObserving)
    COM_INTERFACE_ENTRY(IObserverSink)
    COM_INTERFACE_ENTRY(ITDError)
    END_COM_MAP()

    static CComPtr<FakeColorInfo> Make();
    void FinalRelease() { screenInfoHeader.Release(); }

    HRESULT STDMETHODCALLTYPE GetScreenInfoHeader(IScreenInfoHeader** u_ppIScreenInfoHeader) override;
    HRESULT STDMETHODCALLTYPE GetCurrentColorway(USHORT* u_pusCurrentColorway) override;
    HRESULT STDMETHODCALLTYPE GetColorInfoMode(_EColorInfoMode* u_peColorInfoMode) override;
    HRESULT STDMETHODCALLTYPE InformedAction(ULONG, _EObserverEvent, void*, int) override { return S_OK; }

    int mode = ColorInfoMode_Edit;
    USHORT currentColorway = 0;
    CComPtr<IScreenInfoHeader> screenInfoHeader;
    virtual ~FakeColorInfo() = default;

private:
    FwLiveObject live_;
};
