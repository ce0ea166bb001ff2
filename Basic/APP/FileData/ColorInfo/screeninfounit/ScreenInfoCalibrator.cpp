// CScreenInfo: production parameters from the calibration data bank, the check against it and
// the number of shades with the graphs it brings.
#include <cstring>
#include <vector>

#include "Basic/APP/FileData/ColorInfo/screeninfounit/ScreenInfo.h"
#include "Basic/APP/FileData/ColorInfo/screeninfounit/detail/ScreenInfoRaise.h"
#include "Includes/OmbraGlobals.h"
#include "platform/com/TaskMem.h"
#include "platform/utilities/Utilities.h"

using screeninfo_detail::Raise;

namespace {

constexpr const char* kWrongGraphSize = "Warning: Wrong graph size in the calibration data bank !";
constexpr int kBankGraphSize = 255;

// The bank's graph, freed on every path.
struct BankGraph {
    BankGraph() = default;
    BankGraph(const BankGraph&) = delete;
    BankGraph& operator=(const BankGraph&) = delete;
    ~BankGraph() { CoTaskMemFree(values); }
    // The number of values that may be read: a null graph counts as none, whatever its count.
    int Usable() const { return values && size > 0 ? size : 0; }

    USHORT* values = nullptr;
    int size = 0;
};

struct RasterData {
    float angle = 0;
    float size = 0;
    _RasterMode mode{};
    _RasterCorr correction{};
    BYTE level = 0;
    BankGraph graph;
};

struct OutputData {
    _ScreenType type{};
    _OutputDevice device{};
    USHORT mesh = 0;
    float hres = 0;
    float vres = 0;
    BYTE notApproved = 0;
};

void GetRaster(ICalibrator* bank, BSTR name, RasterData& data)
{
    BYTE unused[4] = {};
    ThrowIfFailed(bank->GetRasterPPData(name, &data.angle, &data.size, &data.mode, &data.correction, &data.level,
                                        &unused[0], &unused[1], &unused[2], &unused[3], &data.graph.values,
                                        &data.graph.size),
                  bank);
}

void GetOutput(ICalibrator* bank, BSTR name, OutputData& data)
{
    COmbraBSTR text;
    ThrowIfFailed(bank->GetOutputPPData(name, &text, &data.type, &data.device, &data.mesh, &data.hres, &data.vres,
                                        &data.notApproved),
                  bank);
}

// A screen graph of n entries from the bank's g values: entry 0 is 0, then n - 1 values from
// entry `start` on while the bank holds them; a bank graph too short for that (4096 shades, or
// a short bank) is stretched over the screen's entries instead, so no entry past the bank's end
// is read.
std::vector<uint16_t> BuildGraph(int n, int start, const USHORT* bank, int g)
{
    std::vector<uint16_t> graph(static_cast<size_t>(n), 0);
    if (g >= start + n - 1) {
        std::memcpy(graph.data() + 1, bank + start, static_cast<size_t>(n - 1) * sizeof(uint16_t));
    } else if (n == 2) {
        graph[1] = bank[g - 1];
    } else {
        const uint64_t span = static_cast<uint64_t>(g - 1);
        const uint64_t steps = static_cast<uint64_t>(n - 2);
        for (int i = 1; i < n; ++i)
            graph[static_cast<size_t>(i)] = bank[(2 * static_cast<uint64_t>(i - 1) * span + steps) / (2 * steps)];
    }
    return graph;
}

// The data bank's error number of a failure, for the callers that treat 28 and 29 on their own.
int ErrorNumber(COmbraException* e)
{
    return e->GetError();
}

}  // namespace

void CScreenInfo::BuildAndSetGraph(IOutputParam* set, int n, const unsigned short* bank, int bankSize)
{
    // The sets hold no graph below 2 entries.
    if (!set || n < 2)
        return;
    if (!bank || bankSize <= 0) {
        ThrowIfFailed(set->SetDefaultRasterGraph(n), set);
        return;
    }
    std::vector<uint16_t> graph = BuildGraph(n, n == 2 ? 254 : 0, bank, bankSize);
    ThrowIfFailed(set->SetRasterGraph(n, graph.data()), set);
}

bool CScreenInfo::GraphDiffers(int start, const unsigned short* bank, int bankSize)
{
    int size = 0;
    USHORT* values = nullptr;
    GetRasterGraph(&size, &values);
    BankGraph own;
    own.values = values;
    own.size = size;
    // Without a bank graph, or without screen entries beyond 0, there is nothing to compare; the
    // expected graph is built by the same rule as a graph taken from the bank, so neither graph
    // is read past its end.
    if (own.Usable() < 2 || !bank || bankSize <= 0)
        return false;
    std::vector<uint16_t> expected = BuildGraph(size, start, bank, bankSize);
    return std::memcmp(expected.data() + 1, values + 1, static_cast<size_t>(size - 1) * sizeof(uint16_t)) != 0;
}

void CScreenInfo::SetPPDataFromCalibrator(BSTR ppName)
{
    CComPtr<ICalibrator> bank;
    DllGetCalibrator(&bank);
    if (!bank)
        return;
    OutputData output;
    GetOutput(bank, ppName, output);
    m_eScreenType = output.type;
    m_eDevice = output.device;
    SetOutputable(true);
    m_uiMesh = output.mesh;
    m_bPPApproved = output.notApproved == 0;
    SetOutputHRes(output.hres);
    SetOutputVRes(output.vres);
    m_bstrProductionName = ppName;
    m_bstrWrongPPName = COmbraBSTR();

    RasterData raster;
    GetRaster(bank, ppName, raster);
    if (raster.graph.size != kBankGraphSize)
        DllLogMsg(4096, __FILE__, __LINE__, kWrongGraphSize);
    SetRasterParameter(raster.angle, raster.size, raster.mode, raster.correction, raster.level);
    BuildAndSetGraph(Current(), m_usNrOfShades, raster.graph.values, raster.graph.Usable());
}

void CScreenInfo::CheckPPData()
{
    CComPtr<ICalibrator> bank;
    DllGetCalibrator(&bank);
    if (!bank)
        return;
    try {
        RasterData raster;
        GetRaster(bank, m_bstrProductionName, raster);
        if (raster.graph.size != kBankGraphSize)
            DllLogMsg(4096, __FILE__, __LINE__, kWrongGraphSize);
        double angle = 0, size = 0, level = 0;
        _RasterMode mode{};
        _RasterCorr correction{};
        GetRasterAngle(&angle);
        GetRasterSize(&size);
        GetRasterMode(&mode);
        GetRasterCorrection(&correction);
        GetRasterLevel(&level);
        bool differs = static_cast<double>(raster.angle) != angle || static_cast<double>(raster.size) != size ||
                       raster.mode != mode || raster.correction != correction;
        if (mode == RST_TYPE_TWOLEVEL) {
            differs = differs || raster.level != static_cast<BYTE>(static_cast<int>(level + 0.5));
        } else {
            const int start = LongForm() && m_usNrOfShades == 2 ? 254 : 0;
            differs = GraphDiffers(start, raster.graph.values, raster.graph.Usable()) || differs;
        }

        OutputData output;
        GetOutput(bank, m_bstrProductionName, output);
        double hres = 0, vres = 0;
        GetOutputHRes(&hres);
        GetOutputVRes(&vres);
        const bool outputMatches = output.type == m_eScreenType && output.device == m_eDevice &&
                                   output.mesh == m_uiMesh && static_cast<double>(output.hres) == hres &&
                                   static_cast<double>(output.vres) == vres &&
                                   (output.notApproved != 0) != m_bPPApproved;
        if (!differs && outputMatches)
            return;

        m_ePPStatus = ePPDataMissmatch;
        m_bstrWrongPPName = m_bstrProductionName;
        // A mismatched screen must not keep a name the bank knows. A bank that knows every name
        // would keep the search going forever, so it stops after a fixed number of names and
        // keeps the last one tried.
        for (int step = 0;; ++step) {
            if (step == kMaxRenameSteps) {
                DllLogMsg(4096, __FILE__, __LINE__,
                          "Warning: No free production name found in the calibration data bank !");
                break;
            }
            IncrementTailNumber(&m_bstrProductionName.m_str);
            COmbraBSTR text;
            const HRESULT hr = bank->LookUp(m_bstrProductionName, &text);
            if (SUCCEEDED(hr))
                continue;
            try {
                ThrowIfFailed(hr, bank);
            } catch (COmbraException* e) {
                if (ErrorNumber(e) != CALIBRATOR_E_UNKNOWNNAME)
                    throw;
                e->Delete();
                break;
            }
        }
    } catch (COmbraException* e) {
        if (ErrorNumber(e) != CALIBRATOR_E_NOPRODUCTION)
            throw;
        e->Delete();
        m_ePPStatus = ePPNotFound;
    }
}

void CScreenInfo::SetNrOfShades(unsigned short nrOfShades)
{
    m_usNrOfShades = nrOfShades;
    ResetFlags(nrOfShades);
    CComPtr<ICalibrator> bank;
    DllGetCalibrator(&bank);
    for (int slot = 0; slot < 3; ++slot) {
        IOutputParam* set = m_sets[static_cast<size_t>(slot)];
        if (slot == static_cast<int>(m_eDevice) && bank) {
            m_ePPStatus = ePPCorrect;
            try {
                RasterData raster;
                GetRaster(bank, m_bstrProductionName, raster);
                BuildAndSetGraph(set, nrOfShades, raster.graph.values, raster.graph.Usable());
            } catch (COmbraException* e) {
                if (ErrorNumber(e) != CALIBRATOR_E_NOPRODUCTION)
                    throw;
                e->Delete();
                m_ePPStatus = ePPNotFound;
            }
            if (m_ePPStatus == ePPNotFound && set && nrOfShades >= 2)
                ThrowIfFailed(set->SetDefaultRasterGraph(nrOfShades), set);
        } else if (set && nrOfShades >= 2) {
            ThrowIfFailed(set->SetDefaultRasterGraph(nrOfShades), set);
        }
    }
}
