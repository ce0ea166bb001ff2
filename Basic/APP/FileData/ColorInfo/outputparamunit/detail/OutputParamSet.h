// The parameter sets behind an OutputParam object: one base that holds every value, answers
// IOutputParam and reads and writes the record body, and the plot, engrave and expose kinds,
// which hold what differs (the head of the body, the outputable rule, the focus clamp, the time,
// the output mode and the settings group they take their defaults from).
//
// Record body (main ID 0x4384, sub ID = the mode, version 101), every number in the archive's
// byte order:
//   head, engrave and expose (108 bytes): repeat width, repeat height, drop (double each),
//     repeats in circumference (uint32), horizontal and vertical resolution, width,
//     circumference, start (double each), output mode (int32), power, speed, focus, pulse
//     length (double each), time (uint32)
//   head, plot (112 bytes): repeat width, repeat height, drop, horizontal and vertical
//     resolution, width, height, start (double each), output mode (int32), start position x,
//     start position y, power, speed, focus (double each), time (uint32)
//   common: outputable (uint16), number of outputs (uint32), raster size, raster angle (double)
//   then with the length flag: raster mode, raster correction (int32), level code (uint16),
//     graph size (uint16), the graph (uint16 each), open area (double), a kept uint16, graph
//     mode (int32), spline point count (uint16), the points (two uint16 each)
//   or without it (older layout): old raster mode code, old correction code (int32), level code
//     (uint16), 255 graph codes (uint16 each), open area (double), the two kept uint32 values,
//     second then first
//
// The set shares the reference count and the error record of its outer object. Used on the
// outer object's apartment only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Includes/OutputParamItf.h"
#include "Includes/PatternItf.h"
#include "Includes/SettingsItf.h"
#include "Includes/TDErrorImpl.h"

class CBinFileArchiver;

namespace outputparam_detail {

// Every value of a set, so that a load or a rebuild works on a copy and commits it whole.
struct OutputParamValues {
    uint16_t screenNr = 0;
    double rasterAngle = 0;
    double rasterSize = 0;
    int32_t rasterMode = 0;
    int32_t rasterCorrection = 0;
    double rasterLevel = 0;
    std::vector<uint16_t> graph;
    int32_t graphMode = RasterGraphMode_Normal;
    std::vector<uint16_t> splinePoints;  // two values a point
    double openArea = 0;
    uint16_t afterOpenArea = 0;
    uint16_t outputable = 0;
    uint32_t nrOfOutputs = 0;
    uint32_t repeats = 1;
    double circumference = 0;
    double repeatWidth = 0;
    double repeatHeight = 0;
    double drop = 0;
    int32_t dropKind = DropKind_None;
    double hres = 0;
    double vres = 0;
    double width = 0;
    double height = 0;
    double start = 0;
    double focus = 0;
    double speed = 0;
    double power = 0;
    double pulsLength = 0;
    uint32_t time = 0;
    double startPositionX = 0;
    double startPositionY = 0;
    uint32_t keptFirst = 0;
    uint32_t keptSecond = 0;
    int32_t outputMode = 0;
};

// The raw settings defaults of one kind, as its settings group hands them out.
struct OutputDefaults {
    double rasterAngle = 0;
    double rasterSize = 0;
    _RasterMode rasterMode = RST_TYPE_TWOLEVEL;
    _RasterCorr rasterCorrection = RasterCorrNone;
    USHORT rasterLevel = 0;
    double circumference = 0;
    double speed = 0;
    double power = 0;
    double width = 0;
};

// What the set needs of its outer object.
class SetOwner {
public:
    virtual ITDErrorImpl* Errors() = 0;
    virtual IUnknown* Outer() = 0;
    // The held pattern (no reference), or null.
    virtual IPattern* Pattern() = 0;
    // IOutputParam::Destroy: announces the end, then lets go of the pattern (throws).
    virtual void DestroyForSet() = 0;

protected:
    ~SetOwner() = default;
};

// The level's upper end for a graph of `graphSize` entries: the top code of its scale minus one.
double MaxRasterLevel(size_t graphSize);
// The level clamped to [0, MaxRasterLevel]; a negative or undefined level is 0.
double ClampRasterLevel(double level, size_t graphSize);
// The linear ramp of `size` entries: value i = trunc(i * 4095 / (size - 1)).
std::vector<uint16_t> LinearRamp(int size);

class COutputParamSet : public IOutputParam {
public:
    // A set of the owner for mode / screen / graph size; Build gives it its values.
    COutputParamSet(SetOwner& owner, uint16_t mode, uint16_t screenNr, uint16_t graphSize);
    virtual ~COutputParamSet();
    COutputParamSet(const COutputParamSet&) = delete;
    COutputParamSet& operator=(const COutputParamSet&) = delete;

    // The set of the mode (10, 20, 30), or null for another mode.
    static std::unique_ptr<COutputParamSet> Make(SetOwner& owner, uint16_t mode, uint16_t screenNr,
                                                 uint16_t graphSize);

    // Building (from the pattern's raw data and the settings store); throws and leaves the set
    // unchanged on failure.
    void Build();

    // The record body.
    uint64_t BodyBytes(bool lengthFlag) const;
    void SaveBody(CBinFileArchiver* archive, bool lengthFlag);
    // Reads the body of a record of `version` and `length` bytes; throws and leaves the set as
    // it was when anything is wrong with it.
    void LoadBody(CBinFileArchiver* archive, bool lengthFlag, int16_t version, uint64_t length);

    const OutputParamValues& Values() const { return m_values; }

    // ---- IUnknown: the outer object's
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // ---- IOutputParam
    HRESULT STDMETHODCALLTYPE SetRasterParameter(double u_dbRasterAngle, double u_dbRasterSize,
                                                 _RasterMode u_eRasterMode, _RasterCorr u_eRasterCorr,
                                                 double u_dbRasterLevel) override;
    HRESULT STDMETHODCALLTYPE GetRasterAngle(double* u_pdbRasterAngle) override;
    HRESULT STDMETHODCALLTYPE GetRasterSize(double* u_pdbRasterSize) override;
    HRESULT STDMETHODCALLTYPE GetRasterCorrection(_RasterCorr* u_peRasterCorr) override;
    HRESULT STDMETHODCALLTYPE GetRasterLevel(double* u_pdbRasterLevel) override;
    HRESULT STDMETHODCALLTYPE GetRasterMode(_RasterMode* u_peRasterMode) override;
    HRESULT STDMETHODCALLTYPE GetRasterGraph(int* u_pinSize, USHORT** u_ppusRasterGraph) override;
    HRESULT STDMETHODCALLTYPE SetDefaultRasterGraph(int u_inSize) override;
    HRESULT STDMETHODCALLTYPE SetRasterGraph(int u_inSize, USHORT* u_pusRasterGraph) override;
    HRESULT STDMETHODCALLTYPE SetRasterGraphMode(_ERasterGraphMode u_eRasterGraphMode) override;
    HRESULT STDMETHODCALLTYPE GetRasterGraphMode(_ERasterGraphMode* u_peRasterGraphMode) override;
    HRESULT STDMETHODCALLTYPE SetSplinePointsForRaster(USHORT u_usCount, USHORT* u_pusPoints) override;
    HRESULT STDMETHODCALLTYPE GetSplinePointsForRaster(USHORT* u_pusCount, USHORT** u_ppusPoints) override;
    HRESULT STDMETHODCALLTYPE SetOpenArea(double u_dbOpenArea) override;
    HRESULT STDMETHODCALLTYPE GetOpenArea(double* u_pdbOpenArea) override;
    HRESULT STDMETHODCALLTYPE SetOutputable(char u_boOutputable) override;
    HRESULT STDMETHODCALLTYPE CheckIfOutputable() override;
    HRESULT STDMETHODCALLTYPE GetOutputable(USHORT* u_pusOutputable) override;
    HRESULT STDMETHODCALLTYPE GetNrOfOutputs(unsigned int* u_puiNrOfOutputs) override;
    HRESULT STDMETHODCALLTYPE GetRepeatsInCircumference(unsigned int* u_puiRepeats) override;
    HRESULT STDMETHODCALLTYPE GetCircumference(double* u_pdbCircumference) override;
    HRESULT STDMETHODCALLTYPE GetRepeatWidth(double* u_pdbRepeatWidth) override;
    HRESULT STDMETHODCALLTYPE GetRepeatHeight(double* u_pdbRepeatHeight) override;
    HRESULT STDMETHODCALLTYPE GetDrop(double* u_pdbDrop) override;
    HRESULT STDMETHODCALLTYPE GetDropKind(_EDropKind* u_peDropKind) override;
    HRESULT STDMETHODCALLTYPE GetHRes(double* u_pdbHRes) override;
    HRESULT STDMETHODCALLTYPE GetVRes(double* u_pdbVRes) override;
    HRESULT STDMETHODCALLTYPE GetWidth(double* u_pdbWidth) override;
    HRESULT STDMETHODCALLTYPE GetHeight(double* u_pdbHeight) override;
    HRESULT STDMETHODCALLTYPE GetStart(double* u_pdbStart) override;
    HRESULT STDMETHODCALLTYPE GetSpeed(double* u_pdbSpeed) override;
    HRESULT STDMETHODCALLTYPE GetFocus(double* u_pdbFocus) override;
    HRESULT STDMETHODCALLTYPE GetPower(double* u_pdbPower) override;
    HRESULT STDMETHODCALLTYPE GetPulsLength(double* u_pdbPulsLength) override;
    HRESULT STDMETHODCALLTYPE GetTime(unsigned int* u_puiTime) override;
    HRESULT STDMETHODCALLTYPE GetEngraverOutputMode(_EngraverMode* u_peEngraverMode) override;
    HRESULT STDMETHODCALLTYPE GetPlotterOutputMode(_PlotterMode* u_pePlotterMode) override;
    HRESULT STDMETHODCALLTYPE SetNrOfOutputs(unsigned int u_uiNrOfOutputs) override;
    HRESULT STDMETHODCALLTYPE SetRepeatsInCircumference(unsigned int u_uiRepeats) override;
    HRESULT STDMETHODCALLTYPE SetCircumference(double u_dbCircumference) override;
    HRESULT STDMETHODCALLTYPE SetRepeatWidth(double u_dbRepeatWidth) override;
    HRESULT STDMETHODCALLTYPE SetRepeatHeight(double u_dbRepeatHeight) override;
    HRESULT STDMETHODCALLTYPE SetDrop(double u_dbDrop) override;
    HRESULT STDMETHODCALLTYPE SetDropKind(_EDropKind u_eDropKind) override;
    HRESULT STDMETHODCALLTYPE SetHRes(double u_dbHRes) override;
    HRESULT STDMETHODCALLTYPE SetVRes(double u_dbVRes) override;
    HRESULT STDMETHODCALLTYPE SetWidth(double u_dbWidth) override;
    HRESULT STDMETHODCALLTYPE SetHeight(double u_dbHeight) override;
    HRESULT STDMETHODCALLTYPE SetStart(double u_dbStart) override;
    HRESULT STDMETHODCALLTYPE SetSpeed(double u_dbSpeed) override;
    HRESULT STDMETHODCALLTYPE SetFocus(double u_dbFocus) override;
    HRESULT STDMETHODCALLTYPE SetPower(double u_dbPower) override;
    HRESULT STDMETHODCALLTYPE SetPulsLength(double u_dbPulsLength) override;
    HRESULT STDMETHODCALLTYPE SetEngraverOutputMode(_EngraverMode u_eEngraverMode) override;
    HRESULT STDMETHODCALLTYPE SetPlotterOutputMode(_PlotterMode u_ePlotterMode) override;
    HRESULT STDMETHODCALLTYPE SetTime(unsigned int u_uiTime) override;
    HRESULT STDMETHODCALLTYPE SetStartPositionX(double u_dbStartPositionX) override;
    HRESULT STDMETHODCALLTYPE SetStartPositionY(double u_dbStartPositionY) override;
    HRESULT STDMETHODCALLTYPE GetStartPositionX(double* u_pdbStartPositionX) override;
    HRESULT STDMETHODCALLTYPE GetStartPositionY(double* u_pdbStartPositionY) override;
    HRESULT STDMETHODCALLTYPE SetDefault() override;
    HRESULT STDMETHODCALLTYPE SetDefaultFromRawData() override;
    HRESULT STDMETHODCALLTYPE CopyTo(IOutputParam* u_pIOutputParam) override;
    HRESULT STDMETHODCALLTYPE Destroy() override;
    HRESULT STDMETHODCALLTYPE SetScreenNr(USHORT u_usScreenNr) override;

protected:
    // ---- what each kind holds
    virtual bool IsPlot() const = 0;
    // The kind's settings defaults, read through its own settings group.
    virtual OutputDefaults ReadDefaults(IGeneralSettings* settings) const = 0;
    virtual int32_t InitialOutputMode() const = 0;
    virtual uint64_t HeadBytes() const = 0;
    virtual void SaveHead(CBinFileArchiver* archive, const OutputParamValues& v) const = 0;
    virtual void LoadHead(CBinFileArchiver* archive, OutputParamValues& v) const = 0;
    virtual bool MayBeOutput(const OutputParamValues& v) const = 0;
    virtual double ClampFocus(double focus) const = 0;
    // The time the defaults give (engrave and expose); the plot set keeps its time.
    virtual void TakeDefaultTime(OutputParamValues& v) const = 0;

    // Runs a method body with the outer object's error record.
    template <class Body>
    HRESULT Run(int line, Body&& body);
    // Run for a method of the plot set only (`plot`) or of the other two; 4260 for the others.
    template <class Body>
    HRESULT OfKind(bool plot, int line, Body&& body);
    [[noreturn]] static void Raise(int error, int line);

private:
    void BuildInto(OutputParamValues& v);

    SetOwner& m_owner;
    uint16_t m_mode;
    uint16_t m_graphSize;
    OutputParamValues m_values;
};

}  // namespace outputparam_detail
