// The interfaces, classes and ids of the sample server module (SampleServer.cpp), shared by the
// server and the tests that load it by CLSID.
#pragma once

#include "platform/com/BStr.h"
#include "platform/com/Unknown.h"

struct ISampleCallback;

// The sample object's main interface.
struct ISampleObject : public IUnknown {
    // The id of the thread the call runs on.
    virtual HRESULT STDMETHODCALLTYPE GetThreadId(DWORD* threadId) = 0;
    virtual HRESULT STDMETHODCALLTYPE Add(LONG a, LONG b, LONG* sum) = 0;
    // Counts the call and returns the new count (so callers can check every call arrived once).
    virtual HRESULT STDMETHODCALLTYPE Count(LONG* count) = 0;
    // A copy of the text with " back" appended, as a new BSTR for the caller.
    virtual HRESULT STDMETHODCALLTYPE Echo(BSTR text, BSTR* answer) = 0;
    // Calls the callback's Notify(value) and hands back the thread id the callback ran on.
    virtual HRESULT STDMETHODCALLTYPE CallBack(ISampleCallback* callback, LONG value, DWORD* callbackThread) = 0;
    // A new object of the same class, made on the thread of this one.
    virtual HRESULT STDMETHODCALLTYPE CreateChild(ISampleObject** child) = 0;
    // Fills a caller-provided array with `count` new children.
    virtual HRESULT STDMETHODCALLTYPE CreateChildren(LONG count, /* [out, size_is(count)] */ ISampleObject** children) = 0;
    // Answers whether `other` is this very object (compared on this object's thread).
    virtual HRESULT STDMETHODCALLTYPE IsSame(IUnknown* other, BOOL* same) = 0;
};
DEFINE_INTERFACE_IID(ISampleObject, "3B8E51C2-7A4D-4E19-9C0B-5F2D6A1E8C70")

// The second interface of the sample object.
struct ISampleInfo : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetName(BSTR* name) = 0;
};
DEFINE_INTERFACE_IID(ISampleInfo, "3B8E51C2-7A4D-4E19-9C0B-5F2D6A1E8C71")

// Implemented by the caller; the sample object calls it back.
struct ISampleCallback : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Notify(LONG value, DWORD* threadId) = 0;
};
DEFINE_INTERFACE_IID(ISampleCallback, "3B8E51C2-7A4D-4E19-9C0B-5F2D6A1E8C72")

// An interface without a generated proxy (it cannot cross apartments).
struct ISampleLocal : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Nothing() = 0;
};
DEFINE_INTERFACE_IID(ISampleLocal, "3B8E51C2-7A4D-4E19-9C0B-5F2D6A1E8C73")

// Apartment-threaded: ISampleObject, ISampleInfo, ISampleLocal.
DEFINE_GUID_TEXT(CLSID_SampleObject, "6F0A2C1D-4B3E-4D5F-8A6B-7C8D9E0F1A20");
// Both, with the free-threaded marshaler.
DEFINE_GUID_TEXT(CLSID_SampleAgile, "6F0A2C1D-4B3E-4D5F-8A6B-7C8D9E0F1A21");
// Both, without a marshaler of its own.
DEFINE_GUID_TEXT(CLSID_SampleBoth, "6F0A2C1D-4B3E-4D5F-8A6B-7C8D9E0F1A22");
// The type library id the module registers.
DEFINE_GUID_TEXT(LIBID_SampleLib, "6F0A2C1D-4B3E-4D5F-8A6B-7C8D9E0F1A2F");

inline constexpr char kSampleProgId[] = "TarvoSample.SampleObject.1";
inline constexpr char kSampleIndependentProgId[] = "TarvoSample.SampleObject";
