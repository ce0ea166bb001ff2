// The host's services that framework code calls, known by interface id and by the slots it
// uses: the process-wide observer registry (IObserver), the log sink (ILogger), the module
// manager (IModuleMgr) with the module object (IOmbraModule) and the plug-in manager
// (IPlugInMgr) it hands out, and the progress display (IProgress). The host registers them with the service locator (Includes/OmbraGlobals.h);
// their proxies are generated into the Utilities library, so they reach every apartment through
// the Global Interface Table. Slots that framework code does not call are declared as
// ReservedNN placeholders, so that the slots it calls sit where the host has them; the host's
// own methods there are its business. Declarations only.
#pragma once

#include "Includes/OmbraItf.h"

// The process-wide observer registry. Every operation names the observed object first, by its
// IObserving face, and an event reaches its sinks with the observed object's observer id as the
// source. The observed object is an identity: it is passed as it is, not marshalled, since an
// object names itself even from its destructor (RemoveAllObservers); an observer in another
// apartment must not call it. The sinks are marshalled as usual.
struct IObserver : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE AddObserver(/* [opaque] */ IObserving* u_pObserved,
                                                  IObserverSink* u_pObserverToAdd) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveObserver(/* [opaque] */ IObserving* u_pObserved,
                                                     IObserverSink* u_pObserverToRemove) = 0;
    virtual HRESULT STDMETHODCALLTYPE InformObservers(/* [opaque] */ IObserving* u_pObserved,
                                                      _EObserverEvent u_eReason, void* u_pvData,
                                                      int u_inDataSize) = 0;
    virtual HRESULT STDMETHODCALLTYPE EnableObserver(/* [opaque] */ IObserving* u_pObserved) = 0;
    virtual HRESULT STDMETHODCALLTYPE DisableObserver(/* [opaque] */ IObserving* u_pObserved) = 0;
    virtual HRESULT STDMETHODCALLTYPE ActivateArming(/* [opaque] */ IObserving* u_pObserved) = 0;
    virtual HRESULT STDMETHODCALLTYPE Disarm(/* [opaque] */ IObserving* u_pObserved, _EObserverEvent u_eReason,
                                             void* u_pvData, int u_inDataSize) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveAllObservers(/* [opaque] */ IObserving* u_pObserved) = 0;
    virtual HRESULT STDMETHODCALLTYPE TryRemoveObserver(/* [opaque] */ IObserving* u_pObserved,
                                                        IObserverSink* u_pObserverToRemove) = 0;
    virtual HRESULT STDMETHODCALLTYPE CopyObservers(/* [opaque] */ IObserving* u_pObserved, ULONG u_ulObserverID) = 0;
};
DEFINE_INTERFACE_IID(IObserver, IIDTEXT_IObserver)

// The log sink behind DllLogMsg.
struct ILogger : public IUnknown {
    // One log line: level, full source path, source line, text.
    virtual HRESULT STDMETHODCALLTYPE LogMsg(int u_inLevel, BSTR u_bstrFile, int u_inLine, BSTR u_bstrText) = 0;
};
DEFINE_INTERFACE_IID(ILogger, IIDTEXT_ILogger)

// A module of the host, as the module manager hands it out.
struct IOmbraModule : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Reserved03() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved04() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved05() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved06() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved07() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved08() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved09() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved10() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved11() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved12() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved13() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved14() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved15() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved16() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved17() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved18() = 0;
    // Slot 19: the owner id under which the module's progress displays run.
    virtual HRESULT STDMETHODCALLTYPE GetProgressOwnerID(int* u_pinOwnerID) = 0;
};
DEFINE_INTERFACE_IID(IOmbraModule, IIDTEXT_IOmbraModule)

// The host's plug-in manager: it keeps the undo data of the plug-ins' editing commands.
struct IPlugInMgr : public IUnknown {
    // Slot 3: an entry of a pattern's command list is about to leave the list. S_OK: it may go
    // (its undo data is dropped); S_FALSE: it may not; a failure ends the caller's operation.
    virtual HRESULT STDMETHODCALLTYPE DiscardCmd(UINT u_uiCmdID) = 0;
};
DEFINE_INTERFACE_IID(IPlugInMgr, IIDTEXT_IPlugInMgr)

// The host's module manager.
struct IModuleMgr : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Reserved03() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved04() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved05() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved06() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved07() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved08() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved09() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved10() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved11() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved12() = 0;
    // Slot 13: the module in whose name the caller works, with a reference for the caller.
    virtual HRESULT STDMETHODCALLTYPE GetCurrentModule(IOmbraModule** u_ppIModule) = 0;
    // Slot 14: the plug-in manager, with a reference for the caller; null when the host has none.
    virtual HRESULT STDMETHODCALLTYPE GetPlugInMgr(IPlugInMgr** u_ppIPlugInMgr) = 0;
};
DEFINE_INTERFACE_IID(IModuleMgr, IIDTEXT_IModuleMgr)

// The host's progress display. Each call names the progress owner id first.
struct IProgress : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Reserved03() = 0;
    // Slot 4: moves the display to the position; sets *u_pbyCancel when the user asked to cancel.
    virtual HRESULT STDMETHODCALLTYPE StepProgress(int u_inOwnerID, int u_inPart, int u_inPosition,
                                                   BYTE* u_pbyCancel) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved05() = 0;
    // Slot 6: closes the display.
    virtual HRESULT STDMETHODCALLTYPE EndProgress(int u_inOwnerID, int u_inPart) = 0;
    // Slot 7: the range of the positions.
    virtual HRESULT STDMETHODCALLTYPE SetProgressRange(int u_inOwnerID, int u_inPart, int u_inLow, int u_inHigh) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved08() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved09() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved10() = 0;
    // Slot 11: opens a display with its text.
    virtual HRESULT STDMETHODCALLTYPE BeginProgress(int u_inOwnerID, int u_inParts, int u_inFirst, int u_inFlags,
                                                    int u_inCancelable, BSTR u_bstrText) = 0;
};
DEFINE_INTERFACE_IID(IProgress, IIDTEXT_IProgress)
