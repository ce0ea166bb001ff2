// Marshalling between apartments, the free-threaded marshaler and the Global Interface Table.
//
// Marshalling hands an interface pointer that is valid in one apartment to another. Unmarshalled
// in the object's own apartment, the pointer is the object itself; in any other apartment it is
// a proxy: each of its calls runs on the object's apartment thread while the calling thread
// waits and keeps running calls into its own apartment, so a call-back into the caller does not
// deadlock. Interface pointers that pass as arguments of a proxied call are marshalled the same
// way; every other argument (numbers, BSTRs, VARIANTs, caller-allocated buffers, records) passes
// as in a plain call, since caller and object share the process. An object that aggregates the
// free-threaded marshaler, or whose class is registered for both threading models
// (DECLARE_REGISTRY with THREADFLAGS_BOTH), is agile: it is handed to every apartment as
// itself. Proxies come from the proxy generator (platform/com/tools/comproxygen.py); an
// interface without a generated proxy cannot be marshalled (REGDB_E_IIDNOTREG).
//
// The marshal data written to a stream is a reference into this process only. All functions
// are safe from any thread; those that marshal or unmarshal need the calling thread to be in an
// apartment (CO_E_NOTINITIALIZED otherwise).
#pragma once

#include "platform/com/Stream.h"
#include "platform/com/Unknown.h"

// Destination contexts and marshal flags.
#define MSHCTX_LOCAL 0u
#define MSHCTX_NOSHAREDMEM 1u
#define MSHCTX_DIFFERENTMACHINE 2u
#define MSHCTX_INPROC 3u

#define MSHLFLAGS_NORMAL 0u
#define MSHLFLAGS_TABLESTRONG 1u
#define MSHLFLAGS_TABLEWEAK 2u
#define MSHLFLAGS_NOPING 4u

struct IMarshal : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetUnmarshalClass(REFIID iid, void* object, DWORD destContext,
                                                        void* destContextData, DWORD flags, CLSID* unmarshaler) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMarshalSizeMax(REFIID iid, void* object, DWORD destContext,
                                                        void* destContextData, DWORD flags, DWORD* size) = 0;
    virtual HRESULT STDMETHODCALLTYPE MarshalInterface(IStream* stream, REFIID iid, void* object, DWORD destContext,
                                                       void* destContextData, DWORD flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE UnmarshalInterface(IStream* stream, REFIID iid, void** object) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReleaseMarshalData(IStream* stream) = 0;
    virtual HRESULT STDMETHODCALLTYPE DisconnectObject(DWORD reserved) = 0;
};
DEFINE_INTERFACE_IID(IMarshal, "00000003-0000-0000-C000-000000000046")

struct IGlobalInterfaceTable : public IUnknown {
    // Registers an interface of an object valid in the caller's apartment; the table holds a
    // reference until the cookie is revoked. E_INVALIDARG for a null pointer or cookie,
    // E_NOINTERFACE, REGDB_E_IIDNOTREG (no proxy for the interface and the object not agile).
    virtual HRESULT STDMETHODCALLTYPE RegisterInterfaceInGlobal(IUnknown* object, REFIID iid, DWORD* cookie) = 0;
    // Drops the registration; E_INVALIDARG for a cookie that is not (or no longer) registered.
    virtual HRESULT STDMETHODCALLTYPE RevokeInterfaceFromGlobal(DWORD cookie) = 0;
    // A pointer valid in the caller's apartment, with a reference for the caller: the object
    // itself in its own apartment or when agile, else a proxy. E_INVALIDARG for an unknown
    // cookie, RPC_E_DISCONNECTED when the object's apartment has ended.
    virtual HRESULT STDMETHODCALLTYPE GetInterfaceFromGlobal(DWORD cookie, REFIID iid, void** object) = 0;
};
DEFINE_INTERFACE_IID(IGlobalInterfaceTable, "00000146-0000-0000-C000-000000000046")

DEFINE_GUID_TEXT(CLSID_StdGlobalInterfaceTable, "00000323-0000-0000-C000-000000000046");
DEFINE_GUID_TEXT(CLSID_InProcFreeMarshaler, "0000033A-0000-0000-C000-000000000046");

// Writes marshal data for `object`'s interface `iid` at the stream's position. MSHLFLAGS_NORMAL
// data is unmarshalled once; table data (TABLESTRONG, TABLEWEAK) any number of times until
// CoReleaseMarshalData. E_NOINTERFACE, REGDB_E_IIDNOTREG, CO_E_NOTINITIALIZED.
HRESULT CoMarshalInterface(IStream* stream, REFIID iid, IUnknown* object, DWORD destContext, LPVOID destContextData,
                           DWORD flags);
// Reads marshal data at the stream's position and gives a pointer valid in the caller's
// apartment. E_INVALIDARG for data that is not marshal data, CO_E_OBJNOTCONNECTED for data
// already used up or released, RPC_E_DISCONNECTED when the object's apartment has ended.
HRESULT CoUnmarshalInterface(IStream* stream, REFIID iid, LPVOID* object);
// Releases marshal data that will not be unmarshalled.
HRESULT CoReleaseMarshalData(IStream* stream);

// Marshals into a new memory stream positioned at its start, for one unmarshal on another thread.
HRESULT CoMarshalInterThreadInterfaceInStream(REFIID iid, LPUNKNOWN object, LPSTREAM* stream);
// Unmarshals from such a stream and releases the stream (also when unmarshalling fails).
HRESULT CoGetInterfaceAndReleaseStream(LPSTREAM stream, REFIID iid, LPVOID* object);

// Creates the free-threaded marshaler aggregated by `outer`: the object answers IMarshal through
// the returned inner IUnknown and is then handed to every apartment directly. E_INVALIDARG for
// a null out pointer, E_OUTOFMEMORY.
HRESULT CoCreateFreeThreadedMarshaler(LPUNKNOWN outer, LPUNKNOWN* marshaler);

namespace com {

// True when the object is handed to every apartment as itself (free-threaded marshaler, a
// class registered for both threading models, or a layer object such as the Global Interface
// Table). Ask only in the apartment the pointer is valid in.
bool IsAgileObject(IUnknown* object);

// The process's Global Interface Table without a reference (it is never destroyed).
IGlobalInterfaceTable* GlobalInterfaceTable();

}  // namespace com
