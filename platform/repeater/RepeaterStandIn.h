// CRepeaterStandIn, the class RepeaterStandIn: our stand-in for the outside repeater that the
// pattern creates by CLSID_Repeater with a RepeaterCreateInfo (the drop kind and the pattern).
//
// Both copies sample nearest-neighbour: destination pixel (i, j) of the width x height block takes
// the model's pixel at (file start x + floor(i / zoom x), file start y + floor(j / zoom y)),
// placed into the repeat (SetInRapp with the raw data's size, the drop of repeat 1 and the
// creation's drop kind). x is the model's line (a design column), y the pixel in the line.
// CopyBlockToBuffer writes 8-bit values: L08 as stored, L12 as v >> 4, TrC as the mean of its
// three colour bytes. Block pixel (i, j) goes to buffer position (bufStartX + i, bufStartY + j),
// x to the right and y downward from the buffer's top left; the buffer mode names how the buffer
// lies in memory: HorizLines holds bufHeight rows of bufWidth bytes, VertLines bufWidth columns of
// bufHeight bytes, and OrgLB stores the bottom row (or the bottom end of each column) first,
// OrgLT the top one. CopyBlockToLines writes the model's own values into line linesStartX + i,
// pixel linesStartY + j. Destination positions outside the buffer or the lines are skipped;
// everything else there stays as it was.
//
// The repeater keeps the pattern without a reference (the pattern owns the repeater) and
// observes it; on the pattern's Destroy event it lets go, and from then on (as before Create)
// every call fails with error 7. The six other slots answer E_NOTIMPL.
//
// Apartment-threaded; no lock.
#pragma once

#include "Defines/ObserverItf.h"
#include "Includes/OmbraItf.h"
#include "Includes/PatternItf.h"
#include "Includes/RepeaterItf.h"
#include "Includes/TDErrorImpl.h"
#include "platform/com/AtlCom.h"

class ATL_NO_VTABLE CRepeaterStandIn : public CComObjectRootEx<CComSingleThreadModel>,
                                       public CComCoClass<CRepeaterStandIn, &CLSID_Repeater>,
                                       public ITDErrorImpl,
                                       public IObservingImpl<CRepeaterStandIn>,
                                       public IRepeater,
                                       public IOmbraCreate {
public:
    DECLARE_REGISTRY(CRepeaterStandIn, "Repeater.RepeaterStandIn.1", "Repeater.RepeaterStandIn",
                     "RepeaterStandIn Class", THREADFLAGS_APARTMENT)
    BEGIN_COM_MAP(CRepeaterStandIn)
    COM_INTERFACE_ENTRY(IRepeater)
    COM_INTERFACE_ENTRY(IOmbraCreate)
    COM_INTERFACE_ENTRY(IObserving)
    COM_INTERFACE_ENTRY(IObserverSink)
    COM_INTERFACE_ENTRY(ITDError)
    END_COM_MAP()

    // The block must be a RepeaterCreateInfo (6 for another size, 7 for a null block or
    // pattern); a second Create is refused with 6.
    HRESULT STDMETHODCALLTYPE Create(BYTE* u_pbyCreateInfo, unsigned int uiBytes) override;
    // The pattern's Destroy event: stop observing it and forget it.
    HRESULT STDMETHODCALLTYPE InformedAction(ULONG u_ulInfoSource, _EObserverEvent u_eReason, void* u_pvData,
                                             int u_inDataSize) override;

    // 7 for a null buffer; 6 for a negative size, a zoom not above 0, an unknown buffer mode or
    // a design of no pixels; a size of 0 copies nothing.
    HRESULT STDMETHODCALLTYPE CopyBlockToBuffer(USHORT u_usPackageNr, USHORT u_usModelNr, int u_inFileStartX,
                                                int u_inFileStartY, BYTE* u_pbyBuffer, int u_inBufWidth,
                                                int u_inBufHeight, int u_inBufStartX, int u_inBufStartY, int u_inWidth,
                                                int u_inHeight, double u_dbZoomX, double u_dbZoomY,
                                                _EBufferMode u_eBufferMode) override;
    // The same checks; 7 also for a null line among those written. u_boReserved is not read.
    HRESULT STDMETHODCALLTYPE CopyBlockToLines(USHORT u_usPackageNr, USHORT u_usModelNr, int u_inFileStartX,
                                               int u_inFileStartY, ILineData** u_ppLines, int u_inLinesWidth,
                                               int u_inLinesHeight, int u_inLinesStartX, int u_inLinesStartY,
                                               int u_inWidth, int u_inHeight, char u_boReserved, double u_dbZoomX,
                                               double u_dbZoomY) override;
    HRESULT STDMETHODCALLTYPE Reserved05() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved06() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved07() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved08() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved09() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved10() override { return E_NOTIMPL; }

private:
    IPattern* m_pPattern = nullptr;  // not held: the pattern owns the repeater
    _EDropKind m_eDropKind = DropKind_None;
};
