/*
 * Records the calls made on a pattern proxy so that a test can check their order and arguments,
 * and lets chosen methods fail. Most methods go through Log, directly or by way of LogValue and
 * LogText; it appends one entry to `calls` and then looks the method up in `failures`. Methods
 * with doubles, texts or tables complete that entry afterwards through `calls.back()`. A second,
 * smaller class records plug-in registrations and answers them with one preset result.
 */
#include "testing/import/FakePatternProxy.h"

#include <utility>

#include "platform/com/BStr.h"

CComPtr<FakePatternProxy> FakePatternProxy::Make()
{
    // The new object starts with no references; the returned CComPtr takes the first.
    CComObject<FakePatternProxy>* made = nullptr;
    CComObject<FakePatternProxy>::CreateInstance(&made);
    return CComPtr<FakePatternProxy>(made);
}

// The entry is stored before the failure is looked up, so a failing call is recorded too. Callers
// rely on this: after Log returns, whatever its result, `calls.back()` is their own entry.
HRESULT FakePatternProxy::Log(const char* method, std::vector<long long> args, IBaseColor* colour)
{
    Call call;
    call.method = method;
    call.args = std::move(args);
    call.colour = colour;
    // The XYZ values are read during the call, so the record keeps them even if the colour is
    // changed later.
    if (colour)
        colour->GetXYZ(&call.xyz[0], &call.xyz[1], &call.xyz[2]);
    calls.push_back(std::move(call));
    // The entry in `failures` is not used up: the method fails on each call until the test takes
    // it out.
    auto failure = failures.find(method);
    if (failure != failures.end()) {
        SetError(failure->second, __LINE__, "FakePatternProxy.cpp");
        return E_FAIL;
    }
    return S_OK;
}

// Only `args` is written out: SetColor for screen 2 and colorway 0 gives "SetColor(2, 0)", while
// SetRemarks gives "SetRemarks()", its text being kept in `text`.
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
    // The integer carries an IPattern pointer. It is stored before the call is logged, so it is
    // kept even when SetData is set to fail.
    pattern = reinterpret_cast<IPattern*>(u_uiData);
    // Logs 1 or 0 instead of the address, which would differ from run to run; a test can expect
    // "SetData(1)".
    return Log("SetData", {u_uiData ? 1 : 0});
}

// Hands back the pointer from SetData in the guise of an unsigned int pointer, without an AddRef
// for the caller. This call is not logged, so it never shows in Names.
HRESULT FakePatternProxy::GetData(unsigned int** u_ppuiData)
{
    if (!u_ppuiData)
        return E_POINTER;
    *u_ppuiData = reinterpret_cast<unsigned int*>(static_cast<IPattern*>(pattern));
    return S_OK;
}

HRESULT FakePatternProxy::GetNrOfScreens(unsigned short* u_pusNrOfScreens)
{
    // A null output pointer is refused before logging and leaves no entry in `calls`.
    if (!u_pusNrOfScreens)
        return E_POINTER;
    const HRESULT hr = Log("GetNrOfScreens", {});
    // On a scripted failure the caller's variable stays as it was.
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
    // Adding a screen does not raise `screens`; GetNrOfScreens goes on returning the preset count.
    return Log("AddScreen", {u_eHalftoneMode, u_eCompressMode}, u_pColor);
}

HRESULT FakePatternProxy::SetPatternOpacity(unsigned short u_usOpacity, char u_boUpdate)
{
    // The char flag is recorded as a number: opacity 80 with flag 1 reads "SetPatternOpacity(80,
    // 1)".
    return Log("SetPatternOpacity", {u_usOpacity, u_boUpdate});
}

// The double goes into `values`, apart from the integer `args`, so a test can compare it without
// going through text.
HRESULT FakePatternProxy::LogValue(const char* method, unsigned short screen, double value)
{
    const HRESULT hr = Log(method, {screen});
    calls.back().values = {value};
    return hr;
}

HRESULT FakePatternProxy::LogText(const char* method, BSTR text)
{
    const HRESULT hr = Log(method, {});
    calls.back().text = com::BstrToUtf8(text);
    return hr;
}

// Returns copies in call order, so the result stays valid while `calls` grows.
std::vector<FakePatternProxy::Call> FakePatternProxy::CallsOf(const std::string& method) const
{
    std::vector<Call> found;
    for (const Call& call : calls) {
        if (call.method == method)
            found.push_back(call);
    }
    return found;
}

HRESULT FakePatternProxy::SetOutputable(char u_boValue, int u_inScreenNr)
{
    return Log("SetOutputable", {u_boValue, u_inScreenNr});
}

HRESULT FakePatternProxy::SetRemarks(BSTR u_bstrRemark)
{
    return LogText("SetRemarks", u_bstrRemark);
}

HRESULT FakePatternProxy::SetCustomer(BSTR u_bstrCustomer)
{
    return LogText("SetCustomer", u_bstrCustomer);
}

HRESULT FakePatternProxy::SetDate(BSTR u_bstrDate)
{
    return LogText("SetDate", u_bstrDate);
}

HRESULT FakePatternProxy::SetChartRemarks(BSTR u_bstrChartRemarks)
{
    return LogText("SetChartRemarks", u_bstrChartRemarks);
}

HRESULT FakePatternProxy::SetRasterParameter(unsigned short u_usScreenNr, double u_dbAngle, double u_dbSize,
                                             _RasterMode u_eMode, _RasterCorr u_eCorrMode, double u_dbLevel)
{
    const HRESULT hr = Log("SetRasterParameter", {u_usScreenNr, u_eMode, u_eCorrMode});
    // The order is angle, size, level; the screen and the two modes are in `args`.
    calls.back().values = {u_dbAngle, u_dbSize, u_dbLevel};
    return hr;
}

HRESULT FakePatternProxy::GetRasterCorr(unsigned short u_usScreenNr, _RasterCorr* u_peRasterCorr)
{
    if (!u_peRasterCorr)
        return E_POINTER;
    *u_peRasterCorr = rasterCorr;
    // The value is written before Log runs, so here, unlike in GetNrOfScreens, the caller gets it
    // even when the call is set to fail. The angle and size getters do the same.
    return Log("GetRasterCorr", {u_usScreenNr});
}

HRESULT FakePatternProxy::GetRasterAngle(unsigned short u_usScreenNr, double* u_pdbRasterAngle)
{
    if (!u_pdbRasterAngle)
        return E_POINTER;
    *u_pdbRasterAngle = rasterAngle;
    return Log("GetRasterAngle", {u_usScreenNr});
}

HRESULT FakePatternProxy::GetRasterSize(unsigned short u_usScreenNr, double* u_pdbRasterSize)
{
    if (!u_pdbRasterSize)
        return E_POINTER;
    *u_pdbRasterSize = rasterSize;
    return Log("GetRasterSize", {u_usScreenNr});
}

HRESULT FakePatternProxy::SetRasterGraph(unsigned short u_usScreenNr, unsigned short* u_ppusRasterGraph, int u_pinSize)
{
    const HRESULT hr = Log("SetRasterGraph", {u_usScreenNr, u_pinSize});
    // The caller's buffer is copied during the call. With a null pointer or a size of zero or less
    // the table stays empty, while the size passed is still in `args`.
    if (u_ppusRasterGraph && u_pinSize > 0)
        calls.back().table.assign(u_ppusRasterGraph, u_ppusRasterGraph + u_pinSize);
    return hr;
}

HRESULT FakePatternProxy::SetDevice(unsigned short u_usScreenNr, _OutputDevice u_eOutputDevice)
{
    return Log("SetDevice", {u_usScreenNr, u_eOutputDevice});
}

HRESULT FakePatternProxy::SetOutputRepeatsInCircumference(unsigned short u_usScreenNr, unsigned int u_uiRepeatsInCircum)
{
    return Log("SetOutputRepeatsInCircumference", {u_usScreenNr, u_uiRepeatsInCircum});
}

// `#name` turns the method's name into the logged text, so the key in `failures` is the method
// name exactly. SetOutputWidth(2, 64.5) is logged as "SetOutputWidth(2)" with 64.5 in `values`.
#define FAKE_PROXY_VALUE_SETTER(name)                                                  \
    HRESULT FakePatternProxy::name(unsigned short u_usScreenNr, double u_dbValue)      \
    {                                                                                  \
        return LogValue(#name, u_usScreenNr, u_dbValue);                               \
    }
FAKE_PROXY_VALUE_SETTER(SetOutputCircumference)
FAKE_PROXY_VALUE_SETTER(SetOutputRepeatWidth)
FAKE_PROXY_VALUE_SETTER(SetOutputRepeatHeight)
FAKE_PROXY_VALUE_SETTER(SetOutputDrop)
FAKE_PROXY_VALUE_SETTER(SetOutputPulseLength)
FAKE_PROXY_VALUE_SETTER(SetOutputVRes)
FAKE_PROXY_VALUE_SETTER(SetOutputHRes)
FAKE_PROXY_VALUE_SETTER(SetOutputWidth)
FAKE_PROXY_VALUE_SETTER(SetOutputHeight)
FAKE_PROXY_VALUE_SETTER(SetOutputStart)
FAKE_PROXY_VALUE_SETTER(SetOutputSpeed)
FAKE_PROXY_VALUE_SETTER(SetOutputPower)
FAKE_PROXY_VALUE_SETTER(SetOutputFocus)
#undef FAKE_PROXY_VALUE_SETTER

HRESULT FakePatternProxy::SetEngraverOutputMode(unsigned short u_usScreenNr, _EngraverMode u_OutputMode)
{
    return Log("SetEngraverOutputMode", {u_usScreenNr, u_OutputMode});
}

HRESULT FakePatternProxy::SetPlotterOutputMode(unsigned short u_usScreenNr, _PlotterMode u_OutputMode)
{
    return Log("SetPlotterOutputMode", {u_usScreenNr, u_OutputMode});
}

CComPtr<FakePlugInRegistrar> FakePlugInRegistrar::Make()
{
    CComObject<FakePlugInRegistrar>* made = nullptr;
    CComObject<FakePlugInRegistrar>::CreateInstance(&made);
    return CComPtr<FakePlugInRegistrar>(made);
}

HRESULT FakePlugInRegistrar::RegisterPlugIn(const CLSID* u_pClsid, LONG u_loKind)
{
    // The leading flag tells registering (true) from unregistering (false), so one list keeps the
    // order of both. A null class id is recorded as an all-zero one.
    calls.push_back({true, u_pClsid ? *u_pClsid : CLSID{}, u_loKind});
    // Registering and unregistering share this result, and the call is recorded whatever it is.
    return failure;
}

HRESULT FakePlugInRegistrar::UnregisterPlugIn(const CLSID* u_pClsid, LONG u_loKind)
{
    calls.push_back({false, u_pClsid ? *u_pClsid : CLSID{}, u_loKind});
    return failure;
}

HRESULT FakePatternProxy::SetOutputTime(unsigned short u_usScreenNr, unsigned int u_uiOutputTime)
{
    return Log("SetOutputTime", {u_usScreenNr, u_uiOutputTime});
}

HRESULT FakePatternProxy::SetScreenName(unsigned short u_usScreenNr, BSTR u_bstrName)
{
    const HRESULT hr = LogText("SetScreenName", u_bstrName);
    // LogText logs no arguments, so the screen number is put in afterwards; Names then gives
    // "SetScreenName(3)" for screen 3.
    calls.back().args = {u_usScreenNr};
    return hr;
}

HRESULT FakePatternProxy::SetProductionProcess(BSTR Name, int ScreenNr)
{
    const HRESULT hr = LogText("SetProductionProcess", Name);
    // The number is signed here, so a negative ScreenNr is recorded as it was passed.
    calls.back().args = {ScreenNr};
    return hr;
}

HRESULT FakePatternProxy::SetPPApproved(char boYesNo, int inScreenNr)
{
    return Log("SetPPApproved", {boYesNo, inScreenNr});
}

HRESULT FakePatternProxy::SetNameOfColorway(unsigned short u_usNr, BSTR u_bstrName)
{
    const HRESULT hr = LogText("SetNameOfColorway", u_bstrName);
    calls.back().args = {u_usNr};
    return hr;
}

HRESULT FakePatternProxy::AddColorway(BSTR u_bstrName)
{
    // The name is all that is recorded; no colorway number is made up or returned.
    return LogText("AddColorway", u_bstrName);
}

HRESULT FakePatternProxy::SetBlotch(char u_boBlotch, short u_shColorwayNr)
{
    return Log("SetBlotch", {u_boBlotch, u_shColorwayNr});
}

HRESULT FakePatternProxy::SetSequence(unsigned short u_usNrOfScreens, unsigned short* u_pusSequence)
{
    const HRESULT hr = Log("SetSequence", {u_usNrOfScreens});
    // The screen count is also the length of the array, which must hold at least that many
    // entries. Three screens in the order 2, 0, 1 give `args` {3} and `table` {2, 0, 1}.
    if (u_pusSequence)
        calls.back().table.assign(u_pusSequence, u_pusSequence + u_usNrOfScreens);
    return hr;
}

HRESULT FakePatternProxy::SetCurrentColorway(unsigned short u_usNr, char u_boUpdate)
{
    // The choice is only recorded: no current colorway is kept, and later calls are logged with
    // just the numbers they are given.
    return Log("SetCurrentColorway", {u_usNr, u_boUpdate});
}

HRESULT FakePatternProxy::SetDesign(BSTR u_bstrDesign)
{
    return LogText("SetDesign", u_bstrDesign);
}

HRESULT FakePatternProxy::SetOrder(BSTR u_bstrOrder)
{
    return LogText("SetOrder", u_bstrOrder);
}
