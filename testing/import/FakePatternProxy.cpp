#include "testing/import/FakePatternProxy.h"

#include <utility>

CComPtr<FakePatternProxy> FakePatternProxy::Make()
{
    CComObject<FakePatternProxy>* made = nullptr;
    CComObject<FakePatternProxy>::CreateInstance(&made);
    return CComPtr<FakePatternProxy>(made);
}

HRESULT FakePatternProxy::Log(const char* method, std::vector<long long> args, IBaseColor* colour)
{
    Call call;
    call.method = method;
    call.args = std::move(args);
    call.colour = colour;
    if (colour)
        colour->GetXYZ(&call.xyz[0], &call.xyz[1], &call.xyz[2]);
    calls.push_back(std::move(call));
    auto failure = failures.find(method);
    if (failure != failures.end()) {
        SetError(failure->second, __LINE__, "FakePatternProxy.cpp");
        return E_FAIL;
    }
    return S_OK;
}

std::vector<std::string> FakePatternProxy::Names() const
{
    std::vector<std::string> names;
    for (const Call& call : calls) {
        std::string text = call.method + "(";
        for (size_t i = 0; i < call.args.size(); ++i)
            text += (i ? ", " : "") + std::to_string(call.args[i]);
        names.push_back(text + ")");
    }
    return names;
}

HRESULT FakePatternProxy::SetData(UINT_PTR u_uiData)
{
    pattern = reinterpret_cast<IPattern*>(u_uiData);
    return Log("SetData", {u_uiData ? 1 : 0});
}

HRESULT FakePatternProxy::GetData(unsigned int** u_ppuiData)
{
    if (!u_ppuiData)
        return E_POINTER;
    *u_ppuiData = reinterpret_cast<unsigned int*>(static_cast<IPattern*>(pattern));
    return S_OK;
}

HRESULT FakePatternProxy::GetNrOfScreens(unsigned short* u_pusNrOfScreens)
{
    if (!u_pusNrOfScreens)
        return E_POINTER;
    const HRESULT hr = Log("GetNrOfScreens", {});
    if (SUCCEEDED(hr))
        *u_pusNrOfScreens = screens;
    return hr;
}

HRESULT FakePatternProxy::SetColor(unsigned int u_uiScreenNr, IBaseColor* u_pColor, short u_shColorwayNr)
{
    return Log("SetColor", {u_uiScreenNr, u_shColorwayNr}, u_pColor);
}

HRESULT FakePatternProxy::SetNrOfShades(unsigned int u_uiScreenNr, unsigned short u_usNumberOfShades)
{
    return Log("SetNrOfShades", {u_uiScreenNr, u_usNumberOfShades});
}

HRESULT FakePatternProxy::AddScreen(IBaseColor* u_pColor, _EHalftoneMode u_eHalftoneMode,
                                    _ECompressMode u_eCompressMode)
{
    return Log("AddScreen", {u_eHalftoneMode, u_eCompressMode}, u_pColor);
}

HRESULT FakePatternProxy::SetPatternOpacity(unsigned short u_usOpacity, char u_boUpdate)
{
    return Log("SetPatternOpacity", {u_usOpacity, u_boUpdate});
}

CComPtr<FakePlugInRegistrar> FakePlugInRegistrar::Make()
{
    CComObject<FakePlugInRegistrar>* made = nullptr;
    CComObject<FakePlugInRegistrar>::CreateInstance(&made);
    return CComPtr<FakePlugInRegistrar>(made);
}

HRESULT FakePlugInRegistrar::RegisterPlugIn(const CLSID* u_pClsid, LONG u_loKind)
{
    calls.push_back({true, u_pClsid ? *u_pClsid : CLSID{}, u_loKind});
    return failure;
}

HRESULT FakePlugInRegistrar::UnregisterPlugIn(const CLSID* u_pClsid, LONG u_loKind)
{
    calls.push_back({false, u_pClsid ? *u_pClsid : CLSID{}, u_loKind});
    return failure;
}
