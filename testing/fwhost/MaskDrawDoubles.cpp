/*
 * Plays prepared data back through the drawing interfaces and records how they were called. A walk
 * stores its arguments, then drives the sink from the script. A kernel call stores its arguments,
 * builds lines holding one byte value, and hands out the same object as the source of its rows.
 * InstanceClass puts such an object behind a CLSID with a class factory that only queries the
 * object it holds.
 */
#include "testing/fwhost/MaskDrawDoubles.h"

#include <cstring>

#include "Defines/AtlExt.h"

HRESULT ScriptedWalker::Walk(ICoordPolygon* u_pIPolygon, int u_inX, int u_inY, int u_inReserved1, int u_inReserved2,
                             int u_inReserved3, int u_inReserved4, int u_inReserved5, int u_inReserved6,
                             IPolygonLineSink* u_pISink)
{
    // Recorded before the sink check, so a walk refused with E_POINTER still appears in walks.
    walks.push_back({u_pIPolygon, u_inX, u_inY,
                     {u_inReserved1, u_inReserved2, u_inReserved3, u_inReserved4, u_inReserved5, u_inReserved6}});
    if (!u_pISink)
        return E_POINTER;
    for (const Step& step : script) {
        if (step.progress) {
            if (u_pISink->StepProgress(step.position))
                return S_OK;
            continue;
        }
        const HRESULT hr = u_pISink->ProcessLine(step.line, step.position, 0, 0, step.cut);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

HRESULT ScriptedKernel::CreateKernel(int u_inWidth, int u_inHeight, int u_inReserved1, int u_inFirst, int u_inSecond,
                                     _ESoftType u_eSoftType, _EBodyType u_eBodyType, int u_inReserved2,
                                     ISoftKernelRows** u_ppKernel)
{
    kernels.push_back({u_inWidth, u_inHeight, u_inReserved1, u_inFirst, u_inSecond, u_eSoftType, u_eBodyType,
                       u_inReserved2});
    if (!u_ppKernel || u_inWidth < 1)
        return E_INVALIDARG;
    try {
        LineDataCreateInfo info{1, u_inWidth};
        CreateTemplateComponent(rows_, CLSID_LineData, &info);
    } catch (COmbraException* e) {
        e->Delete();
        return E_FAIL;
    }
    size_ = u_inWidth;
    HRESULT hr = rows_->InitLines(0, size_, static_cast<unsigned int>(size_), 0);
    // The kernel is square and u_inHeight is only recorded: a width of 3 fills rows 0 to 2 with 3
    // bytes of value each. The first failing call ends the loop.
    for (int j = 0; SUCCEEDED(hr) && j < size_; ++j) {
        CComPtr<ILineData> row;
        hr = rows_->QueryLine(&row, j);
        void* buffer = nullptr;
        if (SUCCEEDED(hr))
            hr = row->GetLine(&buffer);
        if (SUCCEEDED(hr))
            std::memset(buffer, value, static_cast<size_t>(size_));
    }
    if (FAILED(hr))
        return hr;
    *u_ppKernel = static_cast<ISoftKernelRows*>(this);
    // The caller's reference, needed because the pointer handed out is this object itself.
    AddRef();
    return S_OK;
}

HRESULT ScriptedKernel::GetRow(ILineData** u_ppRow, int u_inRow)
{
    if (!u_ppRow)
        return E_POINTER;
    if (!rows_ || u_inRow < 0 || u_inRow >= size_)
        return E_INVALIDARG;
    return rows_->QueryLine(u_ppRow, u_inRow);
}

CComPtr<InstanceClass> InstanceClass::Register(REFCLSID clsid, IUnknown* object)
{
    CComObject<InstanceClass>* made = nullptr;
    if (FAILED(CComObject<InstanceClass>::CreateInstance(&made)))
        return nullptr;
    // A new CComObject has a reference count of zero; held takes the first reference and frees the
    // object if registration fails.
    CComPtr<InstanceClass> held(made);
    held->object_ = object;
    if (FAILED(CoRegisterClassObject(clsid, held->GetUnknown(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                     &held->cookie_)))
        return nullptr;
    return held;
}

HRESULT InstanceClass::Revoke()
{
    const HRESULT hr = cookie_ ? CoRevokeClassObject(cookie_) : S_OK;
    // With the cookie cleared, a second Revoke answers S_OK without calling COM again.
    cookie_ = 0;
    return hr;
}

HRESULT InstanceClass::CreateInstance(IUnknown* outer, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    return object_->QueryInterface(iid, object);
}
