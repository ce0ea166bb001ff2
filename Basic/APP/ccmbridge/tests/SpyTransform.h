// A spy on the colour-transform component: registered as the class object of
// CLSID_ColorTransform, it makes objects that forward every call to a real ColorTransform (made by
// the module's own class object) and write down what reaches them: the real objects in creation
// order, and each Transform's formats, count and the bytes of its first input pixel. The spy
// objects aggregate nothing and are used from any thread; the log is locked. The scope ends with
// ReleaseAll, so no spy outlives its log in the bridge.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "Basic/APP/ccmbridge/CcmBridge.h"
#include "platform/colortransform/ColorTransformItf.h"
#include "platform/com/Activation.h"
#include "platform/com/AtlCom.h"

namespace bridgetest {

struct SpyLog {
    struct Call {
        DWORD inFormat = 0;
        DWORD outFormat = 0;
        LONG count = 0;
        std::vector<unsigned char> firstPixel;
    };
    std::mutex lock;
    std::vector<IColorTransform*> objects;  // the real objects, in creation order (not held)
    std::vector<Call> calls;

    Call Last()
    {
        std::lock_guard guard(lock);
        return calls.empty() ? Call{} : calls.back();
    }
};

inline size_t PixelBytes(DWORD format)
{
    return (format >> 3 & 7) * (format & 7) + (format >> 7 & 7);
}

class SpyTransform : public CComObjectRootEx<CComMultiThreadModel>, public IColorTransform,
                     public IColorProfileQuery {
public:
    BEGIN_COM_MAP(SpyTransform)
    COM_INTERFACE_ENTRY(IColorTransform)
    COM_INTERFACE_ENTRY(IColorProfileQuery)
    COM_INTERFACE_ENTRY_FUNC(IID_ITDError, 0, &SpyTransform::Forward)
    END_COM_MAP()

    HRESULT STDMETHODCALLTYPE SetInputProfile(BSTR path) override { return real->SetInputProfile(path); }
    HRESULT STDMETHODCALLTYPE SetInputProfileData(const BYTE* d, DWORD n) override { return real->SetInputProfileData(d, n); }
    HRESULT STDMETHODCALLTYPE GetInputProfile(BSTR* path) override { return real->GetInputProfile(path); }
    HRESULT STDMETHODCALLTYPE SetOutputProfile(BSTR path) override { return real->SetOutputProfile(path); }
    HRESULT STDMETHODCALLTYPE SetOutputProfileData(const BYTE* d, DWORD n) override { return real->SetOutputProfileData(d, n); }
    HRESULT STDMETHODCALLTYPE GetOutputProfile(BSTR* path) override { return real->GetOutputProfile(path); }
    HRESULT STDMETHODCALLTYPE Reserved09() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved10() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved11() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved12() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved13() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Transform(LONG intent, DWORD inFormat, const void* in, DWORD outFormat, void* out,
                                        LONG count, DWORD flags) override
    {
        SpyLog::Call call{inFormat, outFormat, count, {}};
        if (in) {
            const auto* bytes = static_cast<const unsigned char*>(in);
            call.firstPixel.assign(bytes, bytes + PixelBytes(inFormat));
        }
        {
            std::lock_guard guard(log->lock);
            log->calls.push_back(call);
        }
        return real->Transform(intent, inFormat, in, outFormat, out, count, flags);
    }
    HRESULT STDMETHODCALLTYPE Reserved03() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved04() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE IsProfileUsable(BSTR path, bool* found) override
    {
        CComPtr<IColorProfileQuery> query;
        real->QueryInterface(IID_IColorProfileQuery, reinterpret_cast<void**>(&query));
        return query->IsProfileUsable(path, found);
    }

    CComPtr<IColorTransform> real;
    SpyLog* log = nullptr;
    virtual ~SpyTransform() = default;

private:
    static HRESULT WINAPI Forward(void* self, REFIID iid, void** object, DWORD_PTR)
    {
        return static_cast<SpyTransform*>(self)->real->QueryInterface(iid, object);
    }
};

class SpyTransformClass : public CComObjectRootEx<CComMultiThreadModel>, public IClassFactory {
public:
    BEGIN_COM_MAP(SpyTransformClass)
    COM_INTERFACE_ENTRY(IClassFactory)
    END_COM_MAP()

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override
    {
        if (outer)
            return CLASS_E_NOAGGREGATION;
        CComPtr<IColorTransform> made;
        HRESULT hr = realClass->CreateInstance(nullptr, IID_IColorTransform, reinterpret_cast<void**>(&made));
        if (FAILED(hr))
            return hr;
        CComObject<SpyTransform>* spy = nullptr;
        CComObject<SpyTransform>::CreateInstance(&spy);
        CComPtr<IUnknown> hold(spy->GetUnknown());
        spy->real = made;
        spy->log = &log;
        {
            std::lock_guard guard(log.lock);
            log.objects.push_back(made);
        }
        return hold->QueryInterface(iid, object);
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

    CComPtr<IClassFactory> realClass;
    SpyLog log;
    virtual ~SpyTransformClass() = default;
};

// Registers a spy class for the scope's life; the module must be registered before.
class SpyScope {
public:
    SpyScope()
    {
        CComObject<SpyTransformClass>* made = nullptr;
        CComObject<SpyTransformClass>::CreateInstance(&made);
        spy_ = made;
        EXPECT_EQ(CoGetClassObject(CLSID_ColorTransform, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                   reinterpret_cast<void**>(&spy_->realClass)),
                  S_OK);
        EXPECT_EQ(CoRegisterClassObject(CLSID_ColorTransform, spy_->GetUnknown(), CLSCTX_INPROC_SERVER,
                                        REGCLS_MULTIPLEUSE, &cookie_),
                  S_OK);
    }
    ~SpyScope()
    {
        CCcmBridgeApp::ReleaseAll();  // the spies write into this scope's log
        CoRevokeClassObject(cookie_);
        spy_->realClass.Release();
    }
    SpyScope(const SpyScope&) = delete;
    SpyScope& operator=(const SpyScope&) = delete;

    SpyLog& Log() { return spy_->log; }

private:
    CComPtr<SpyTransformClass> spy_;
    DWORD cookie_ = 0;
};

}  // namespace bridgetest
