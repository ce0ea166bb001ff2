// The framework interfaces of the shared type library that the component kit implements: the
// error interface ITDError, the creation interface IOmbraCreate, the tagged-record face
// ITagObject, the explicit teardown IFinalDestroy, and the observer faces IObserving and
// IObserverSink. Each interface is declared whole, every method at its slot after IUnknown.
// Every framework coclass answers ITDError; a class answers one of the others when it takes its
// mix-in (ITagObjectImpl, IFinalDestroyImpl, IObservingImpl for both observer faces) or, for
// IOmbraCreate, implements Create itself. Their ids come from the one table
// (Defines/TypeLibIids.h); their proxies are generated into the Utilities library, so that every
// one of them crosses apartments. Declarations only.
#pragma once

#include "Defines/TypeLibEnums.h"
#include "Defines/TypeLibIids.h"
#include "Defines/TypeLibRecords.h"
#include "platform/com/Unknown.h"

struct IObserverSink;

// The error record of the object's latest failure (see ITDErrorImpl).
struct ITDError : public IUnknown {
    // The error number of the held record, which stays; E_POINTER when none is held or the out
    // pointer is null.
    virtual HRESULT STDMETHODCALLTYPE GetError(int* u_pinErrNumber) = 0;
    // Copies the held record to the caller (the text as a new BSTR the caller frees) and frees
    // it, so a record is read once; E_POINTER when none is held or the out pointer is null.
    virtual HRESULT STDMETHODCALLTYPE GetAllInfo(_TDComError* u_pComError) = 0;
};
DEFINE_INTERFACE_IID(ITDError, IIDTEXT_ITDError)

// Creation with a creation-info block: a typed record of native pointer fields whose byte count
// the receiver compares with the size of its own record.
struct IOmbraCreate : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Create(BYTE* u_pbyCreateInfo, unsigned int uiBytes) = 0;
};
DEFINE_INTERFACE_IID(IOmbraCreate, IIDTEXT_IOmbraCreate)

// The COM face of an object's tagged record (see ITagObjectImpl). Archivers are passed as raw
// pointers to the caller's binary archiver object.
struct ITagObject : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetMainID_COM(short u_shMainID) = 0;
    virtual HRESULT STDMETHODCALLTYPE UpdateMainID_COM(short u_sh64BitInt) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSubID_COM(short u_shSubID) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetVersion_COM(short u_shVersion) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetLength_COM(ULONGLONG u_in64Length) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMainID_COM(short* u_pshMainID) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSubID_COM(short* u_pshSubID) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetVersion_COM(short* u_pshVersion) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetLength_COM(ULONGLONG* u_pui64Length) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTagLength_COM(unsigned int* u_puiTagLength) = 0;
    virtual HRESULT STDMETHODCALLTYPE SaveTagObj_COM(void* u_pvBinFileArchiver) = 0;
    virtual HRESULT STDMETHODCALLTYPE LoadTagObj_COM(void* u_pvBinFileArchiver) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDeepSavedBytes_COM(ULONGLONG* u_pui64Size) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSavedBytes_COM(ULONGLONG* u_pui64Size) = 0;
    virtual HRESULT STDMETHODCALLTYPE LoadTagObjFrom_COM(void* u_pvBinFileArchiver, ULONGLONG u_ui64Position) = 0;
    virtual HRESULT STDMETHODCALLTYPE SaveTagObjAt_COM(void* u_pvBinFileArchiver, ULONGLONG u_ui64Position) = 0;
    virtual HRESULT STDMETHODCALLTYPE LookFor_COM(void* u_pvBinFileArchiver, char u_boBeforeTag) = 0;
    virtual HRESULT STDMETHODCALLTYPE LookFor_COM_NonThreadSafe(void* u_pvBinFileArchiver, char u_boBeforeTag) = 0;
    virtual HRESULT STDMETHODCALLTYPE LookForAndLoad_COM(void* u_pvBinFileArchiver, short u_shMainID,
                                                         short u_shSubID, short u_shVersion) = 0;
    virtual HRESULT STDMETHODCALLTYPE LookForAndLoad_COM_NonThreadSafe(void* u_pvBinFileArchiver, short u_shMainID,
                                                                       short u_shSubID, short u_shVersion) = 0;
    virtual HRESULT STDMETHODCALLTYPE SaveTagObj_COM_NonThreadSafe(void* u_pvBinFileArchiver) = 0;
    virtual HRESULT STDMETHODCALLTYPE LoadTagObj_COM_NonThreadSafe(void* u_pvBinFileArchiver) = 0;
    virtual HRESULT STDMETHODCALLTYPE SaveTag_COM(void* u_pvBinFileArchiver) = 0;
};
DEFINE_INTERFACE_IID(ITagObject, IIDTEXT_ITagObject)

// Gives back the five references the object took on itself when it was constructed.
struct IFinalDestroy : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE FinalDestroy() = 0;
};
DEFINE_INTERFACE_IID(IFinalDestroy, IIDTEXT_IFinalDestroy)

// An observable object. Every method forwards to the process-wide observer (IObserver) with the
// object itself as the observed one.
struct IObserving : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE AddObserver(IObserverSink* u_pObserverToAdd) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveObserver(IObserverSink* u_pObserverToRemove) = 0;
    virtual HRESULT STDMETHODCALLTYPE InformObservers(_EObserverEvent u_eReason, void* u_pvData,
                                                      int u_inDataSize) = 0;
    virtual HRESULT STDMETHODCALLTYPE EnableObserver() = 0;
    virtual HRESULT STDMETHODCALLTYPE DisableObserver() = 0;
    virtual HRESULT STDMETHODCALLTYPE ActivateArming() = 0;
    virtual HRESULT STDMETHODCALLTYPE Disarm(_EObserverEvent u_eReason, void* u_pvData, int u_inDataSize) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveAllObservers() = 0;
    virtual HRESULT STDMETHODCALLTYPE TryRemoveObserver(IObserverSink* u_pObserverToRemove) = 0;
    virtual HRESULT STDMETHODCALLTYPE CopyObservers(IUnknown* u_pObserverToRemove) = 0;
};
DEFINE_INTERFACE_IID(IObserving, IIDTEXT_IObserving)

// An observer of other objects.
struct IObserverSink : public IUnknown {
    // The object's observer id: a 32-bit id from the process-wide table, the same whether the
    // object is observed or observes.
    virtual HRESULT STDMETHODCALLTYPE GetObserverID(ULONG* u_pulObserverID) = 0;
    // One event of an observed object: its observer id as the source, the event, its data.
    virtual HRESULT STDMETHODCALLTYPE InformedAction(ULONG u_ulInfoSource, _EObserverEvent u_eReason,
                                                     void* u_pvData, int u_inDataSize) = 0;
};
DEFINE_INTERFACE_IID(IObserverSink, IIDTEXT_IObserverSink)
