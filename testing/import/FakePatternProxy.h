// Doubles of the import filters' neighbours, shared by the import filter tests:
//   FakePatternProxy    IPatternProxy: logs every call it answers with its arguments (a colour
//                       by its pointer and its X, Y, Z at the call), answers GetNrOfScreens with
//                       `screens`, and fails a method named in `failures` with E_FAIL and that
//                       record. SetData holds the pattern it is given.
//   FakePlugInRegistrar IPlugInRegistrar: records each call with its class and kind, and answers
//                       `failure` when that is set.
// Register either under its CLSID with InstanceClass (testing/fwhost/MaskDrawDoubles.h), so that
// the code under test reaches it by creation. Counted as live test objects. Used on the test's
// thread.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Includes/ColorwayItf.h"
#include "Includes/PatternItf.h"
#include "Includes/PatternProxyItf.h"
#include "Includes/PlugInRegistrarItf.h"
#include "Includes/TDErrorImpl.h"
#include "ImportFakes.h"
#include "platform/com/AtlCom.h"
#include "testing/fwhost/LiveObjects.h"

class FakePatternProxy : public CComObjectRootEx<CComSingleThreadModel>, public IPatternProxyNotImpl,
                         public ITDErrorImpl {
public:
    BEGIN_COM_MAP(FakePatternProxy)
    COM_INTERFACE_ENTRY(IPatternProxy)
    COM_INTERFACE_ENTRY(ITDError)
    END_COM_MAP()

    struct Call {
        std::string method;
        std::vector<long long> args;  // the integer arguments in order
        IBaseColor* colour = nullptr;  // not held
        float xyz[3] = {};
        std::vector<double> values;          // the floating-point arguments in order
        std::string text;                    // a text argument, as UTF-8
        std::vector<unsigned short> table;   // a table argument (the raster graph)
    };

    static CComPtr<FakePatternProxy> Make();

    HRESULT STDMETHODCALLTYPE SetData(UINT_PTR u_uiData) override;
    HRESULT STDMETHODCALLTYPE GetData(unsigned int** u_ppuiData) override;
    HRESULT STDMETHODCALLTYPE GetNrOfScreens(unsigned short* u_pusNrOfScreens) override;
    HRESULT STDMETHODCALLTYPE SetColor(unsigned int u_uiScreenNr, IBaseColor* u_pColor, short u_shColorwayNr) override;
    HRESULT STDMETHODCALLTYPE SetNrOfShades(unsigned int u_uiScreenNr, unsigned short u_usNumberOfShades) override;
    HRESULT STDMETHODCALLTYPE AddScreen(IBaseColor* u_pColor, _EHalftoneMode u_eHalftoneMode,
                                        _ECompressMode u_eCompressMode) override;
    HRESULT STDMETHODCALLTYPE SetPatternOpacity(unsigned short u_usOpacity, char u_boUpdate) override;
    // The output, raster and text setters of the older design files: logged with their values;
    // the raster getters answer `rasterAngle`, `rasterSize` and `rasterCorr`.
    HRESULT STDMETHODCALLTYPE SetOutputable(char u_boValue, int u_inScreenNr) override;
    HRESULT STDMETHODCALLTYPE SetRemarks(BSTR u_bstrRemark) override;
    HRESULT STDMETHODCALLTYPE SetCustomer(BSTR u_bstrCustomer) override;
    HRESULT STDMETHODCALLTYPE SetDate(BSTR u_bstrDate) override;
    HRESULT STDMETHODCALLTYPE SetChartRemarks(BSTR u_bstrChartRemarks) override;
    HRESULT STDMETHODCALLTYPE SetRasterParameter(unsigned short u_usScreenNr, double u_dbAngle, double u_dbSize,
                                                 _RasterMode u_eMode, _RasterCorr u_eCorrMode,
                                                 double u_dbLevel) override;
    HRESULT STDMETHODCALLTYPE GetRasterCorr(unsigned short u_usScreenNr, _RasterCorr* u_peRasterCorr) override;
    HRESULT STDMETHODCALLTYPE GetRasterAngle(unsigned short u_usScreenNr, double* u_pdbRasterAngle) override;
    HRESULT STDMETHODCALLTYPE GetRasterSize(unsigned short u_usScreenNr, double* u_pdbRasterSize) override;
    HRESULT STDMETHODCALLTYPE SetRasterGraph(unsigned short u_usScreenNr, unsigned short* u_ppusRasterGraph,
                                             int u_pinSize) override;
    HRESULT STDMETHODCALLTYPE SetDevice(unsigned short u_usScreenNr, _OutputDevice u_eOutputDevice) override;
    HRESULT STDMETHODCALLTYPE SetOutputRepeatsInCircumference(unsigned short u_usScreenNr,
                                                              unsigned int u_uiRepeatsInCircum) override;
    HRESULT STDMETHODCALLTYPE SetOutputCircumference(unsigned short u_usScreenNr, double u_dbValue) override;
    HRESULT STDMETHODCALLTYPE SetOutputRepeatWidth(unsigned short u_usScreenNr, double u_dbValue) override;
    HRESULT STDMETHODCALLTYPE SetOutputRepeatHeight(unsigned short u_usScreenNr, double u_dbValue) override;
    HRESULT STDMETHODCALLTYPE SetOutputDrop(unsigned short u_usScreenNr, double u_dbValue) override;
    HRESULT STDMETHODCALLTYPE SetOutputPulseLength(unsigned short u_usScreenNr, double u_dbValue) override;
    HRESULT STDMETHODCALLTYPE SetOutputVRes(unsigned short u_usScreenNr, double u_dbValue) override;
    HRESULT STDMETHODCALLTYPE SetOutputHRes(unsigned short u_usScreenNr, double u_dbValue) override;
    HRESULT STDMETHODCALLTYPE SetOutputWidth(unsigned short u_usScreenNr, double u_dbValue) override;
    HRESULT STDMETHODCALLTYPE SetOutputHeight(unsigned short u_usScreenNr, double u_dbValue) override;
    HRESULT STDMETHODCALLTYPE SetOutputStart(unsigned short u_usScreenNr, double u_dbValue) override;
    HRESULT STDMETHODCALLTYPE SetOutputSpeed(unsigned short u_usScreenNr, double u_dbValue) override;
    HRESULT STDMETHODCALLTYPE SetOutputPower(unsigned short u_usScreenNr, double u_dbValue) override;
    HRESULT STDMETHODCALLTYPE SetOutputFocus(unsigned short u_usScreenNr, double u_dbValue) override;
    HRESULT STDMETHODCALLTYPE SetEngraverOutputMode(unsigned short u_usScreenNr, _EngraverMode u_OutputMode) override;
    HRESULT STDMETHODCALLTYPE SetPlotterOutputMode(unsigned short u_usScreenNr, _PlotterMode u_OutputMode) override;
    // The screen, colourway and text setters of the framework pattern files, logged likewise
    // (SetSequence logs its entries as the table).
    HRESULT STDMETHODCALLTYPE SetOutputTime(unsigned short u_usScreenNr, unsigned int u_uiOutputTime) override;
    HRESULT STDMETHODCALLTYPE SetScreenName(unsigned short u_usScreenNr, BSTR u_bstrName) override;
    HRESULT STDMETHODCALLTYPE SetProductionProcess(BSTR Name, int ScreenNr) override;
    HRESULT STDMETHODCALLTYPE SetPPApproved(char boYesNo, int inScreenNr) override;
    HRESULT STDMETHODCALLTYPE SetNameOfColorway(unsigned short u_usNr, BSTR u_bstrName) override;
    HRESULT STDMETHODCALLTYPE AddColorway(BSTR u_bstrName) override;
    HRESULT STDMETHODCALLTYPE SetBlotch(char u_boBlotch, short u_shColorwayNr) override;
    HRESULT STDMETHODCALLTYPE SetSequence(unsigned short u_usNrOfScreens, unsigned short* u_pusSequence) override;
    HRESULT STDMETHODCALLTYPE SetCurrentColorway(unsigned short u_usNr, char u_boUpdate) override;
    HRESULT STDMETHODCALLTYPE SetDesign(BSTR u_bstrDesign) override;
    HRESULT STDMETHODCALLTYPE SetOrder(BSTR u_bstrOrder) override;

    // The calls of one method, in order.
    std::vector<Call> CallsOf(const std::string& method) const;

    // The log as text, one call a line: "SetColor(0, 0)" (colours left out).
    std::vector<std::string> Names() const;

    unsigned short screens = 1;
    std::map<std::string, int> failures;  // method name -> record number
    std::vector<Call> calls;
    CComPtr<IPattern> pattern;
    double rasterAngle = 45.0;
    double rasterSize = 60.0;
    _RasterCorr rasterCorr = RasterCorrRaster;

    virtual ~FakePatternProxy() = default;

private:
    HRESULT Log(const char* method, std::vector<long long> args, IBaseColor* colour = nullptr);
    HRESULT LogValue(const char* method, unsigned short screen, double value);
    HRESULT LogText(const char* method, BSTR text);

    FwLiveObject live_;
};

class FakePlugInRegistrar : public CComObjectRootEx<CComSingleThreadModel>, public IPlugInRegistrarNotImpl {
public:
    BEGIN_COM_MAP(FakePlugInRegistrar)
    COM_INTERFACE_ENTRY(IPlugInRegistrar)
    END_COM_MAP()

    struct Call {
        bool doRegister;
        CLSID clsid;
        LONG kind;
    };

    static CComPtr<FakePlugInRegistrar> Make();

    HRESULT STDMETHODCALLTYPE RegisterPlugIn(const CLSID* u_pClsid, LONG u_loKind) override;
    HRESULT STDMETHODCALLTYPE UnregisterPlugIn(const CLSID* u_pClsid, LONG u_loKind) override;

    std::vector<Call> calls;
    HRESULT failure = S_OK;

    virtual ~FakePlugInRegistrar() = default;

private:
    FwLiveObject live_;
};
