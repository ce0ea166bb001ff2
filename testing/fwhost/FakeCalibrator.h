// FakeCalibrator: the calibration data bank for tests, a table of productions (name -> output
// values, raster values and a graph of any length, a null graph with a count when `nullGraph`).
// LookUp fails with E_FAIL and record 28 for a name the table lacks, the two getters with 29.
// Switches: `knowAll` makes LookUp succeed for every name; `failNext` fails the next call of
// any of the three with that record; `lookUps`, `rasterCalls` and `outputCalls` count the calls.
// Every text and graph handed out is newly allocated for the caller. Tests register it with
// DllSetCalibrator. Counts as a live test object; apartment-threaded.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Includes/TDErrorImpl.h"
#include "testing/fwhost/LiveObjects.h"
#include "OmbraServiceFakes.h"
#include "platform/com/AtlCom.h"

class FakeCalibrator : public CComObjectRootEx<CComSingleThreadModel>, public ICalibratorNotImpl,
                       public ITDErrorImpl {
public:
    struct Production {
        // Output values.
        _ScreenType screenType = ScreenFlat;
        _OutputDevice device = DeviceEngraver;
        USHORT mesh = 100;
        float hres = 20.0f;
        float vres = 20.0f;
        BYTE notApproved = 0;
        // Raster values.
        float angle = 30.0f;
        float size = 40.0f;
        _RasterMode mode = RST_TYPE_MAGENTA;
        _RasterCorr correction = RasterCorrRaster;
        BYTE level = 128;
        std::vector<USHORT> graph;
        bool nullGraph = false;  // hand out a null graph with graph.size() as its count
    };

    BEGIN_COM_MAP(FakeCalibrator)
    COM_INTERFACE_ENTRY(ICalibrator)
    COM_INTERFACE_ENTRY(ITDError)
    END_COM_MAP()

    static CComPtr<FakeCalibrator> Make();

    HRESULT STDMETHODCALLTYPE LookUp(BSTR u_bstrPPName, BSTR* u_pbstrText) override;
    HRESULT STDMETHODCALLTYPE GetRasterPPData(BSTR u_bstrPPName, float* u_pflAngle, float* u_pflSize,
                                              _RasterMode* u_peRasterMode, _RasterCorr* u_peRasterCorr,
                                              BYTE* u_pbyLevel, BYTE* u_pbyUnused1, BYTE* u_pbyUnused2,
                                              BYTE* u_pbyUnused3, BYTE* u_pbyUnused4, USHORT** u_ppusGraph,
                                              int* u_pinGraphSize) override;
    HRESULT STDMETHODCALLTYPE GetOutputPPData(BSTR u_bstrPPName, BSTR* u_pbstrText, _ScreenType* u_peScreenType,
                                              _OutputDevice* u_peDevice, USHORT* u_pusMesh, float* u_pflHRes,
                                              float* u_pflVRes, BYTE* u_pbyNotApproved) override;

    // The graph 0, 1, ..., count - 1 scaled by `step`.
    static std::vector<USHORT> Ramp(int count, int step = 1);

    std::map<std::string, Production> productions;  // by UTF-8 name
    bool knowAll = false;
    int failNext = 0;
    int lookUps = 0;
    int rasterCalls = 0;
    int outputCalls = 0;

    virtual ~FakeCalibrator() = default;

private:
    // The production of that name, or null after putting `error` into the record.
    const Production* Find(BSTR name, int error);
    HRESULT Fail(int error);
    bool TakeFailure(int* error);

    FwLiveObject live_;
};
