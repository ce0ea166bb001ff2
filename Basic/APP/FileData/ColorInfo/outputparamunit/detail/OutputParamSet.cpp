/*
 * Holds the raster, geometry and machine values of one output set in a single struct and moves
 * them between the pattern's raw data, the settings store, a binary record body and COM callers.
 * Derived kinds supply the record head, focus rule, outputable test and defaults through virtual
 * hooks that the shared paths call. Building and loading fill a separate copy and move it into
 * m_values at the end, so a throw leaves the old values. Build, SaveBody and LoadBody let
 * exceptions out, whereas interface methods that raise do so inside Run, which yields an HRESULT.
 */
#include "Basic/APP/FileData/ColorInfo/outputparamunit/detail/OutputParamSet.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Basic/APP/coreio/BinFileArchiver.h"
#include "Includes/OmbraException.h"
#include "Includes/OmbraGlobals.h"
#include "Includes/RawDataItf.h"
#include "Includes/SaturatingCast.h"
#include "Includes/ScreenInfoItf.h"
#include "platform/com/AtlBase.h"
#include "platform/com/TaskMem.h"

namespace outputparam_detail {

namespace {

// The sums must match what SaveBody writes field by field: 22 common bytes, 28 fixed bytes in the
// current layout, 536 in the older one. LoadBody reuses the first and last but spells out the
// current layout's parts itself, so a new field there has to be added in both places.
constexpr uint64_t kCommonBytes = 2 + 4 + 8 + 8;
// Mode, correction, level code, graph size, open area, kept value, graph mode, point count.
constexpr uint64_t kCurrentFixedBytes = 4 + 4 + 2 + 2 + 8 + 2 + 4 + 2;
// Mode code, correction code, level code, 255 codes, open area, two kept values.
constexpr uint64_t kOlderBytes = 4 + 4 + 2 + 255 * 2 + 8 + 4 + 4;
constexpr int kOlderCodes = 255;
constexpr double kOlderLevelScale = 6.4516;

// Copies n 16-bit values. glibc's string move slows down by an order of magnitude when the
// target sits a few bytes behind the source modulo 4 KiB, and the block the caller gets for a
// graph lands there or not by the heap's chance: such pairs go through a plain loop instead.
void CopyGraph(uint16_t* to, const uint16_t* from, size_t n)
{
    // Unsigned wraparound keeps the distance right when the target lies before the source: 16
    // bytes before gives 4080, which is within 256 of a multiple of 4096 and so takes the loop.
    const uintptr_t apart = (reinterpret_cast<uintptr_t>(to) - reinterpret_cast<uintptr_t>(from)) % 4096;
    if (apart > 256 && apart < 4096 - 256) {
        std::memcpy(to, from, n * sizeof(uint16_t));
        return;
    }
    for (size_t i = 0; i < n; ++i)
        to[i] = from[i];
}

// BuildInto and the current-layout branch of LoadBody accept only these sizes; SetRasterGraph and
// SetDefaultRasterGraph do not ask here and take any size from 2 to 65535.
bool KnownGraphSize(unsigned size)
{
    return size == 2 || size == 256 || size == 4096;
}

// Inverse of ModeOfOlderCode for modes 0 to 7, for example 0 to 5 and back to 0. The two tables
// have to be changed together; a mode outside the range is written as 0.
int32_t OlderModeCode(int32_t mode)
{
    switch (mode) {
    case 0: return 5;
    case 1: return 2;
    case 2: return 1;
    case 3: return 4;
    case 4: return 3;
    case 5: return 6;
    case 6: return 7;
    case 7: return 8;
    default: return 0;
    }
}

int32_t ModeOfOlderCode(int32_t code)
{
    switch (code) {
    case 1: return 2;
    case 2: return 1;
    case 3: return 4;
    case 4: return 3;
    case 5: return 0;
    case 6: return 5;
    case 7: return 6;
    case 8: return 7;
    default: return RST_TYPE_LAST;
    }
}

// Truncates the percentage onto the graph's scale, so 50 becomes 127 for 256 entries and 2047 for
// 4096. The cap keeps the topmost code, 255 or 4095, from being produced even for a level of 100.
uint16_t LevelCode(double level, size_t graphSize)
{
    if (graphSize > 256)
        return static_cast<uint16_t>(std::min(TruncateTo<int32_t>(level * 4095 / 100), 4094));
    return static_cast<uint16_t>(std::min(TruncateTo<int32_t>(level * 255 / 100), 254));
}

}  // namespace

// About 99.61 for graphs of up to 256 entries and about 99.98 for larger ones.
double MaxRasterLevel(size_t graphSize)
{
    return graphSize > 256 ? 4094 * 100.0 / 4095 : 254 * 100.0 / 255;
}

double ClampRasterLevel(double level, size_t graphSize)
{
    // The negated test also catches NaN, for which every ordered comparison is false; std::min
    // would otherwise hand the NaN straight back.
    if (!(level >= 0))
        return 0;
    return std::min(level, MaxRasterLevel(graphSize));
}

// The size must be at least 2, because the step divides by size - 1; BuildInto and
// SetDefaultRasterGraph check that first. The ramp runs from 0 to exactly 4095 whatever its size:
// two entries give 0 and 4095, and entry 128 of 256 is 128 * 4095 / 255 = 2055.
std::vector<uint16_t> LinearRamp(int size)
{
    std::vector<uint16_t> ramp(static_cast<size_t>(size));
    for (int i = 0; i < size; ++i)
        ramp[i] = static_cast<uint16_t>(static_cast<int64_t>(i) * 4095 / (size - 1));
    return ramp;
}

// Leaves the graph empty and does not check the graph size; that happens in BuildInto. The owner
// is held by reference and must outlive the set.
COutputParamSet::COutputParamSet(SetOwner& owner, uint16_t mode, uint16_t screenNr, uint16_t graphSize)
    : m_owner(owner), m_mode(mode), m_graphSize(graphSize)
{
    m_values.screenNr = screenNr;
}

COutputParamSet::~COutputParamSet() = default;

// Throws a pointer to a heap object, so a handler has to catch COmbraException* and not a
// reference. The line is passed in because __LINE__ here would name this function and not the
// place that failed.
void COutputParamSet::Raise(int error, int line)
{
    throw new COmbraException(error, StripSourcePath(__FILE__), line);
}

template <class Body>
HRESULT COutputParamSet::Run(int line, Body&& body)
{
    return OmbraMethodBody(m_owner.Errors(), "OutputParam", line, body);
}

// The kind test sits inside the body given to Run, so a call on the wrong kind is reported through
// the owner's error record like other failures, and the body is not run.
template <class Body>
HRESULT COutputParamSet::OfKind(bool plot, int line, Body&& body)
{
    return Run(line, [&] {
        if (IsPlot() != plot)
            Raise(OUTPUTPARAM_E_KIND, line);
        body();
    });
}

// Identity and lifetime are the outer object's: a client holding only this interface keeps the
// outer object alive, and releasing it never deletes the set directly.
HRESULT COutputParamSet::QueryInterface(REFIID iid, void** object)
{
    return m_owner.Outer()->QueryInterface(iid, object);
}
ULONG COutputParamSet::AddRef()
{
    return m_owner.Outer()->AddRef();
}
ULONG COutputParamSet::Release()
{
    return m_owner.Outer()->Release();
}

// ---- building ----------------------------------------------------------------------------------

void COutputParamSet::BuildInto(OutputParamValues& v)
{
    IPattern* pattern = m_owner.Pattern();
    if (!pattern)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    _EPatternAccess access = PatternAccess_Create;
    ThrowIfFailed(pattern->GetPatternAccess(&access), pattern);
    CComPtr<IRawData> raw;
    ThrowIfFailed(pattern->GetRawData(&raw), pattern);
    if (!raw)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    // Raw data is checked here only when the pattern's access is something other than read;
    // SetDefault makes the same check for every access before it gets here.
    if (access != PatternAccess_Read)
        ThrowIfFailed(raw->Check(access), raw);
    if (!KnownGraphSize(m_graphSize))
        Raise(OUTPUTPARAM_E_GRAPHSIZE, __LINE__);
    OutputParamValues built;
    built.screenNr = v.screenNr;
    built.graph = LinearRamp(m_graphSize);
    // A local of the enum type is needed because the getter writes through an enum pointer while
    // the struct stores the kind as int32_t.
    _EDropKind kind = DropKind_None;
    ThrowIfFailed(raw->GetWidthmm(&built.repeatWidth), raw);
    ThrowIfFailed(raw->GetHeightmm(&built.repeatHeight), raw);
    ThrowIfFailed(raw->GetDropmm(&built.drop), raw);
    ThrowIfFailed(raw->GetDropKind(&kind), raw);
    ThrowIfFailed(raw->GetResX(&built.hres), raw);
    ThrowIfFailed(raw->GetResY(&built.vres), raw);
    built.dropKind = kind;
    built.repeats = 1;
    built.outputMode = InitialOutputMode();
    CComPtr<IGeneralSettings> settings;
    DllGetOmbraRegistry(&settings);
    // The defaults come from the settings store; without one the set cannot be built.
    if (!settings)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    const OutputDefaults defaults = ReadDefaults(settings);
    built.rasterAngle = defaults.rasterAngle;
    built.rasterSize = defaults.rasterSize;
    built.rasterMode = defaults.rasterMode;
    built.rasterCorrection = defaults.rasterCorrection;
    // The settings hold the level as a code on the graph's own scale, not as a percentage: code
    // 128 gives 50.2 with 256 entries, and code 2048 gives 50.01 with 4096.
    const double scale = m_graphSize > 256 ? 4095.0 : 255.0;
    built.rasterLevel = ClampRasterLevel(defaults.rasterLevel * 100.0 / scale, m_graphSize);
    built.circumference = defaults.circumference;
    built.speed = defaults.speed;
    built.power = defaults.power;
    built.width = defaults.width;
    v = std::move(built);
}

// Unlike SetDefaultFromRawData, this sets neither the default focus and time nor the outputable
// flag, which stays 0 after a plain build.
void COutputParamSet::Build()
{
    OutputParamValues v = m_values;
    BuildInto(v);
    m_values = std::move(v);
}

// ---- record body -------------------------------------------------------------------------------

uint64_t COutputParamSet::BodyBytes(bool lengthFlag) const
{
    if (!lengthFlag)
        return HeadBytes() + kCommonBytes + kOlderBytes;
    return HeadBytes() + kCommonBytes + kCurrentFixedBytes + 2 * m_values.graph.size() +
           2 * m_values.splinePoints.size();
}

// The order of the calls is the file format, and LoadBody reads in the same order. Without the
// length flag the values are converted to the older codes and the graph mode and spline points are
// not stored.
void COutputParamSet::SaveBody(CBinFileArchiver* archive, bool lengthFlag)
{
    OutputParamValues& v = m_values;
    SaveHead(archive, v);
    archive->SaveValue(v.outputable);
    archive->SaveValue(v.nrOfOutputs);
    archive->SaveValue(v.rasterSize);
    archive->SaveValue(v.rasterAngle);
    if (lengthFlag) {
        archive->SaveValue(v.rasterMode);
        archive->SaveValue(v.rasterCorrection);
        // The clamped level is written back into the set, so saving can change what GetRasterLevel
        // returns. This matters when the graph was replaced after the level was set, since the
        // ceiling depends on the graph's size.
        v.rasterLevel = ClampRasterLevel(v.rasterLevel, v.graph.size());
        archive->SaveValue(LevelCode(v.rasterLevel, v.graph.size()));
        // The cast loses nothing, as the graph setters refuse more than 65535 entries.
        archive->SaveValue(static_cast<uint16_t>(v.graph.size()));
        archive->SaveValueA(v.graph.data(), static_cast<int>(v.graph.size()));
        archive->SaveValue(v.openArea);
        archive->SaveValue(v.afterOpenArea);
        archive->SaveValue(v.graphMode);
        // The record counts points while the vector counts values, two for each point.
        archive->SaveValue(static_cast<uint16_t>(v.splinePoints.size() / 2));
        archive->SaveValueA(v.splinePoints.data(), static_cast<int>(v.splinePoints.size()));
        return;
    }
    archive->SaveValue(OlderModeCode(v.rasterMode));
    archive->SaveValue(static_cast<int32_t>(v.rasterCorrection == RasterCorrRaster ? 2 : 0));
    // Rounds to the nearest code: a level of 50 gives 322.58 + 0.5, stored as 323, and a level of
    // 100 gives 645.
    archive->SaveValue(static_cast<uint16_t>(TruncateTo<int32_t>(std::clamp(v.rasterLevel, 0.0, 100.0) *
                                                                    kOlderLevelScale + 0.5)));
    uint16_t codes[kOlderCodes] = {};
    const size_t n = v.graph.size();
    if (n == 2) {
        // A two-entry graph has no curve to sample, so its upper value fills all codes; 4095
        // becomes 254.
        std::fill(codes, codes + kOlderCodes, static_cast<uint16_t>(TruncateTo<int32_t>(v.graph[1] * 254.0 / 4095 + 0.5)));
    } else if (n == 256) {
        for (int i = 0; i < kOlderCodes; ++i) {
            // The older layout runs in the opposite direction and has one entry fewer: code 0
            // comes from graph entry 255, code 127 from entry 127 and code 254 from entry 0.
            // Rounding skips entry 128.
            const int from = 255 - TruncateTo<int32_t>(i * 255.0 / 254 + 0.5);
            codes[i] = static_cast<uint16_t>(TruncateTo<int32_t>(v.graph[from] * 254.0 / 4095 + 0.5));
        }
    }
    archive->SaveValueA(codes, kOlderCodes);
    archive->SaveValue(v.openArea);
    archive->SaveValue(v.keptSecond);
    archive->SaveValue(v.keptFirst);
}

// The length is treated as a lower bound: a longer body is accepted and its surplus is left unread
// here. The screen number is not part of the body and must already be set, because the shade check
// uses it.
void COutputParamSet::LoadBody(CBinFileArchiver* archive, bool lengthFlag, int16_t version, uint64_t length)
{
    // Every size is checked against the stored body before it is read or allocated, and the
    // values go into a copy that replaces the set's only when the whole body was read.
    const uint64_t fixed = HeadBytes() + kCommonBytes + (lengthFlag ? 4 + 4 + 2 + 2 : kOlderBytes);
    if (length < fixed)
        Raise(COREIO_E_ENDOFFILE, __LINE__);
    // The copy takes the set's values but its two lists, which the body replaces (the points
    // are carried over below where the body holds none).
    OutputParamValues v;
    {
        // Parking the two lists outside leaves empty vectors to copy, which need no allocation, so
        // nothing can throw before the lists are moved back into the set.
        std::vector<uint16_t> graph = std::move(m_values.graph);
        std::vector<uint16_t> points = std::move(m_values.splinePoints);
        v = m_values;
        m_values.graph = std::move(graph);
        m_values.splinePoints = std::move(points);
    }
    bool pointsRead = false;
    LoadHead(archive, v);
    archive->LoadValue(v.outputable);
    archive->LoadValue(v.nrOfOutputs);
    archive->LoadValue(v.rasterSize);
    archive->LoadValue(v.rasterAngle);
    if (lengthFlag) {
        archive->LoadValue(v.rasterMode);
        archive->LoadValue(v.rasterCorrection);
        // The current layout stores the correction as its enum value, whereas the older one writes
        // 0 or 2 and reads both 1 and 2 as raster correction.
        if (v.rasterCorrection > 1)
            v.rasterCorrection = 1;
        uint16_t levelCode = 0;
        uint16_t graphSize = 0;
        archive->LoadValue(levelCode);
        archive->LoadValue(graphSize);
        IPattern* pattern = m_owner.Pattern();
        if (!pattern)
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        CComPtr<IScreenInfo> screens;
        ThrowIfFailed(pattern->GetScreenInfo(&screens), pattern);
        if (!screens)
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        // The stored graph must fit the pattern's screen: a 256-entry graph is refused for a
        // screen with 4096 shades, although both sizes are valid by themselves.
        USHORT shades = 0;
        ThrowIfFailed(screens->GetNrOfShades(v.screenNr, &shades), screens);
        if (graphSize != shades || !KnownGraphSize(graphSize))
            Raise(OUTPUTPARAM_E_SHADES, __LINE__);
        // Adds the graph, the open area and the kept value; records above version 100 also carry
        // the graph mode and the point count. With a 108-byte head and 256 entries that makes 142
        // + 512 + 10 + 6 = 670, matching BodyBytes without points.
        uint64_t needed = fixed + 2ull * graphSize + 8 + 2;
        if (version > 100)
            needed += 4 + 2;
        if (length < needed)
            Raise(COREIO_E_ENDOFFILE, __LINE__);
        v.graph.assign(graphSize, 0);
        archive->LoadValueA(v.graph.data(), graphSize);
        const double scale = graphSize <= 256 ? 255.0 : 4095.0;
        // The inverse of LevelCode loses the fraction cut off on saving: 50 was stored as 127 and
        // comes back as 49.80.
        v.rasterLevel = ClampRasterLevel(levelCode * 100.0 / scale, graphSize);
        archive->LoadValue(v.openArea);
        archive->LoadValue(v.afterOpenArea);
        // A version 100 record ends before these fields, so the set keeps the graph mode and
        // points it had.
        if (version > 100) {
            uint16_t count = 0;
            archive->LoadValue(v.graphMode);
            archive->LoadValue(count);
            // The count comes from the record, so the four bytes for each point are checked before
            // the vector is sized by it.
            if (length < needed + 4ull * count)
                Raise(COREIO_E_ENDOFFILE, __LINE__);
            v.splinePoints.assign(2u * count, 0);
            if (count)
                archive->LoadValueA(v.splinePoints.data(), 2 * count);
            pointsRead = true;
        }
    } else {
        int32_t modeCode = 0;
        int32_t correctionCode = 0;
        uint16_t levelCode = 0;
        archive->LoadValue(modeCode);
        archive->LoadValue(correctionCode);
        archive->LoadValue(levelCode);
        v.rasterMode = ModeOfOlderCode(modeCode);
        v.rasterCorrection = correctionCode == 1 || correctionCode == 2 ? RasterCorrRaster : RasterCorrNone;
        uint16_t codes[kOlderCodes] = {};
        archive->LoadValueA(codes, kOlderCodes);
        // The older layout always yields 256 entries, whatever size the set held before.
        v.graph.assign(256, 0);
        for (int i = 0; i < 256; ++i) {
            // Undoes the reversal made in SaveBody and stretches 255 codes over 256 entries: entry
            // 0 takes code 254, entry 255 takes code 0, and entries 127 and 128 both take code
            // 127.
            const int from = 254 - TruncateTo<int32_t>(i * 254.0 / 255 + 0.5);
            v.graph[i] = static_cast<uint16_t>(TruncateTo<int32_t>(codes[from] * 4095.0 / 254 + 0.5));
        }
        // Code 323 comes back as about 50.07. Code 645 gives 99.98, above the ceiling for 256
        // entries, and is cut to 99.61.
        v.rasterLevel = std::clamp(levelCode * (1 / kOlderLevelScale), 0.0, MaxRasterLevel(256));
        archive->LoadValue(v.openArea);
        archive->LoadValue(v.keptSecond);
        archive->LoadValue(v.keptFirst);
    }
    // The points were deliberately left out of the copy above, so without this line the final move
    // would erase them for records that hold none.
    if (!pointsRead)
        v.splinePoints = m_values.splinePoints;
    m_values = std::move(v);
}

// ---- IOutputParam ------------------------------------------------------------------------------

#define OUTPUTPARAM_GET(method, type, field)            \
    HRESULT COutputParamSet::method(type* out)          \
    {                                                   \
        if (!out)                                       \
            return E_POINTER;                           \
        *out = static_cast<type>(m_values.field);       \
        return S_OK;                                    \
    }
// These setters store the value as given, without range checks or adjusting related fields; a
// value that needs a clamp or a kind check has a handwritten setter below.
#define OUTPUTPARAM_SET(method, type, field)            \
    HRESULT COutputParamSet::method(type value)         \
    {                                                   \
        m_values.field = value;                         \
        return S_OK;                                    \
    }

// The generated getters return E_POINTER directly, without Run and so without touching the error
// record. The cast turns the stored integers back into the interface's enum types.
OUTPUTPARAM_GET(GetRasterAngle, double, rasterAngle)
OUTPUTPARAM_GET(GetRasterSize, double, rasterSize)
OUTPUTPARAM_GET(GetRasterCorrection, _RasterCorr, rasterCorrection)
OUTPUTPARAM_GET(GetRasterLevel, double, rasterLevel)
OUTPUTPARAM_GET(GetRasterMode, _RasterMode, rasterMode)
OUTPUTPARAM_GET(GetRasterGraphMode, _ERasterGraphMode, graphMode)
OUTPUTPARAM_GET(GetOpenArea, double, openArea)
OUTPUTPARAM_GET(GetNrOfOutputs, unsigned int, nrOfOutputs)
OUTPUTPARAM_GET(GetRepeatsInCircumference, unsigned int, repeats)
OUTPUTPARAM_GET(GetCircumference, double, circumference)
OUTPUTPARAM_GET(GetRepeatWidth, double, repeatWidth)
OUTPUTPARAM_GET(GetRepeatHeight, double, repeatHeight)
OUTPUTPARAM_GET(GetDrop, double, drop)
OUTPUTPARAM_GET(GetDropKind, _EDropKind, dropKind)
OUTPUTPARAM_GET(GetHRes, double, hres)
OUTPUTPARAM_GET(GetVRes, double, vres)
OUTPUTPARAM_GET(GetWidth, double, width)
OUTPUTPARAM_GET(GetHeight, double, height)
OUTPUTPARAM_GET(GetStart, double, start)
OUTPUTPARAM_GET(GetSpeed, double, speed)
OUTPUTPARAM_GET(GetFocus, double, focus)
OUTPUTPARAM_GET(GetPower, double, power)
OUTPUTPARAM_GET(GetPulsLength, double, pulsLength)
OUTPUTPARAM_GET(GetTime, unsigned int, time)
OUTPUTPARAM_SET(SetRasterGraphMode, _ERasterGraphMode, graphMode)
OUTPUTPARAM_SET(SetOpenArea, double, openArea)
OUTPUTPARAM_SET(SetNrOfOutputs, unsigned int, nrOfOutputs)
OUTPUTPARAM_SET(SetRepeatsInCircumference, unsigned int, repeats)
OUTPUTPARAM_SET(SetCircumference, double, circumference)
OUTPUTPARAM_SET(SetRepeatWidth, double, repeatWidth)
OUTPUTPARAM_SET(SetRepeatHeight, double, repeatHeight)
OUTPUTPARAM_SET(SetDrop, double, drop)
OUTPUTPARAM_SET(SetDropKind, _EDropKind, dropKind)
OUTPUTPARAM_SET(SetHRes, double, hres)
OUTPUTPARAM_SET(SetVRes, double, vres)
OUTPUTPARAM_SET(SetWidth, double, width)
OUTPUTPARAM_SET(SetHeight, double, height)
OUTPUTPARAM_SET(SetSpeed, double, speed)
OUTPUTPARAM_SET(SetPower, double, power)
OUTPUTPARAM_SET(SetPulsLength, double, pulsLength)
OUTPUTPARAM_SET(SetTime, unsigned int, time)
OUTPUTPARAM_SET(SetScreenNr, USHORT, screenNr)

HRESULT COutputParamSet::SetRasterParameter(double u_dbRasterAngle, double u_dbRasterSize, _RasterMode u_eRasterMode,
                                            _RasterCorr u_eRasterCorr, double u_dbRasterLevel)
{
    // The level's ceiling comes from the graph held at the time of the call: 100 is stored as
    // about 99.61 with 256 entries and 99.98 with 4096.
    m_values.rasterAngle = u_dbRasterAngle;
    m_values.rasterSize = u_dbRasterSize;
    m_values.rasterMode = u_eRasterMode;
    m_values.rasterCorrection = u_eRasterCorr;
    m_values.rasterLevel = ClampRasterLevel(u_dbRasterLevel, m_values.graph.size());
    return S_OK;
}

HRESULT COutputParamSet::GetRasterGraph(int* u_pinSize, USHORT** u_ppusRasterGraph)
{
    if (!u_pinSize || !u_ppusRasterGraph)
        return E_POINTER;
    return Run(__LINE__, [&] {
        // The caller receives its own copy and must release it with CoTaskMemFree. Both outputs
        // are written only after the allocation succeeded, and an empty graph may yield a null
        // pointer with size 0.
        const size_t bytes = m_values.graph.size() * sizeof(uint16_t);
        auto* copy = static_cast<USHORT*>(CoTaskMemAlloc(bytes));
        if (!copy && bytes)
            Raise(OMBRA_E_OUTOFMEMORY, __LINE__);
        CopyGraph(copy, m_values.graph.data(), m_values.graph.size());
        *u_pinSize = static_cast<int>(m_values.graph.size());
        *u_ppusRasterGraph = copy;
    });
}

HRESULT COutputParamSet::SetDefaultRasterGraph(int u_inSize)
{
    return Run(__LINE__, [&] {
        // Two entries are the least LinearRamp can divide by, and 65535 is the most the record's
        // 16-bit size field can hold.
        if (u_inSize < 2 || u_inSize > 0xFFFF)
            Raise(OMBRA_E_INVALIDVALUE, __LINE__);
        // The size given at construction does not change, so a later SetDefault returns to a ramp
        // of that original size.
        m_values.graph = LinearRamp(u_inSize);
    });
}

HRESULT COutputParamSet::SetRasterGraph(int u_inSize, USHORT* u_pusRasterGraph)
{
    return Run(__LINE__, [&] {
        if (u_inSize < 2 || u_inSize > 0xFFFF)
            Raise(OMBRA_E_INVALIDVALUE, __LINE__);
        if (!u_pusRasterGraph)
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        // The entries are copied, so the caller keeps its buffer; the values themselves are not
        // checked.
        m_values.graph.assign(u_pusRasterGraph, u_pusRasterGraph + u_inSize);
    });
}

HRESULT COutputParamSet::SetSplinePointsForRaster(USHORT u_usCount, USHORT* u_pusPoints)
{
    return Run(__LINE__, [&] {
        // A null pointer is allowed with a count of 0, which clears the list. CopyTo relies on
        // this, since the data pointer of an empty vector may be null.
        if (u_usCount && !u_pusPoints)
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        if (u_usCount == 0)
            m_values.splinePoints.clear();
        else
            m_values.splinePoints.assign(u_pusPoints, u_pusPoints + 2 * size_t{u_usCount});
    });
}

HRESULT COutputParamSet::GetSplinePointsForRaster(USHORT* u_pusCount, USHORT** u_ppusPoints)
{
    if (!u_pusCount || !u_ppusPoints)
        return E_POINTER;
    return Run(__LINE__, [&] {
        // The count is in points, so the returned block holds twice as many values. With no points
        // only the count is written and the pointer output keeps what the caller had in it, so
        // read the count first.
        const size_t count = m_values.splinePoints.size() / 2;
        *u_pusCount = static_cast<USHORT>(count);
        if (count == 0)
            return;
        const size_t bytes = m_values.splinePoints.size() * sizeof(uint16_t);
        auto* copy = static_cast<USHORT*>(CoTaskMemAlloc(bytes));
        if (!copy)
            Raise(OMBRA_E_OUTOFMEMORY, __LINE__);
        std::memcpy(copy, m_values.splinePoints.data(), bytes);
        *u_ppusPoints = copy;
    });
}

HRESULT COutputParamSet::SetOutputable(char u_boOutputable)
{
    m_values.outputable = u_boOutputable ? 1 : 0;
    return S_OK;
}

// Can only lower the flag, never raise it. Once the kind's test has failed, correcting the values
// is not enough: SetOutputable, the defaults or a load must set the flag again.
HRESULT COutputParamSet::CheckIfOutputable()
{
    if (!MayBeOutput(m_values))
        m_values.outputable = 0;
    return S_OK;
}

HRESULT COutputParamSet::GetOutputable(USHORT* u_pusOutputable)
{
    if (!u_pusOutputable)
        return E_POINTER;
    // Reading the flag runs the check first, so this getter can change the set.
    CheckIfOutputable();
    *u_pusOutputable = m_values.outputable;
    return S_OK;
}

HRESULT COutputParamSet::GetEngraverOutputMode(_EngraverMode* u_peEngraverMode)
{
    if (!u_peEngraverMode)
        return E_POINTER;
    // Engraver and plotter modes share one integer field; the kind check keeps a value of one enum
    // from being read or written as the other.
    return OfKind(false, __LINE__, [&] {
        *u_peEngraverMode = static_cast<_EngraverMode>(m_values.outputMode);
    });
}

HRESULT COutputParamSet::GetPlotterOutputMode(_PlotterMode* u_pePlotterMode)
{
    if (!u_pePlotterMode)
        return E_POINTER;
    return OfKind(true, __LINE__, [&] {
        *u_pePlotterMode = static_cast<_PlotterMode>(m_values.outputMode);
    });
}

HRESULT COutputParamSet::SetEngraverOutputMode(_EngraverMode u_eEngraverMode)
{
    return OfKind(false, __LINE__, [&] {
        m_values.outputMode = u_eEngraverMode;
    });
}

HRESULT COutputParamSet::SetPlotterOutputMode(_PlotterMode u_ePlotterMode)
{
    return OfKind(true, __LINE__, [&] {
        m_values.outputMode = u_ePlotterMode;
    });
}

// Clamps to the range from 0 to the repeat width held now, so the width has to be set first: with
// a width of 640, a start of 700 becomes 640.
HRESULT COutputParamSet::SetStart(double u_dbStart)
{
    double start = u_dbStart;
    if (start < 0)
        start = 0;
    if (start > m_values.repeatWidth)
        start = m_values.repeatWidth;
    m_values.start = start;
    return S_OK;
}

HRESULT COutputParamSet::SetFocus(double u_dbFocus)
{
    m_values.focus = ClampFocus(u_dbFocus);
    return S_OK;
}

HRESULT COutputParamSet::SetStartPositionX(double u_dbStartPositionX)
{
    return OfKind(true, __LINE__, [&] {
        m_values.startPositionX = u_dbStartPositionX;
    });
}

HRESULT COutputParamSet::SetStartPositionY(double u_dbStartPositionY)
{
    return OfKind(true, __LINE__, [&] {
        m_values.startPositionY = u_dbStartPositionY;
    });
}

HRESULT COutputParamSet::GetStartPositionX(double* u_pdbStartPositionX)
{
    if (!u_pdbStartPositionX)
        return E_POINTER;
    return OfKind(true, __LINE__, [&] {
        *u_pdbStartPositionX = m_values.startPositionX;
    });
}

HRESULT COutputParamSet::GetStartPositionY(double* u_pdbStartPositionY)
{
    if (!u_pdbStartPositionY)
        return E_POINTER;
    return OfKind(true, __LINE__, [&] {
        *u_pdbStartPositionY = m_values.startPositionY;
    });
}

HRESULT COutputParamSet::SetDefault()
{
    // The lambda returns the inner call's HRESULT, because SetDefaultFromRawData has its own Run
    // and reports failure by result, not by exception.
    return Run(__LINE__, [&]() -> HRESULT {
        IPattern* pattern = m_owner.Pattern();
        if (!pattern)
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        _EPatternAccess access = PatternAccess_Create;
        ThrowIfFailed(pattern->GetPatternAccess(&access), pattern);
        CComPtr<IRawData> raw;
        ThrowIfFailed(pattern->GetRawData(&raw), pattern);
        if (!raw)
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        ThrowIfFailed(raw->Check(access), raw);
        return SetDefaultFromRawData();
    });
}

HRESULT COutputParamSet::SetDefaultFromRawData()
{
    return Run(__LINE__, [&] {
        OutputParamValues v = m_values;
        // Has to come before the focus, which is worked out from the resolution just read: 100
        // gives 1000 / 100 * 1.25 = 12.5 before the clamp.
        BuildInto(v);
        // 1000 / resolution x * 1.25, through the kind's focus rule.
        v.focus = ClampFocus(1000 / v.hres * 1.25);
        TakeDefaultTime(v);
        v.outputable = 1;
        m_values = std::move(v);
    });
}

HRESULT COutputParamSet::CopyTo(IOutputParam* u_pIOutputParam)
{
    return Run(__LINE__, [&] {
        IOutputParam* other = u_pIOutputParam;
        if (!other)
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        // Working from copies gives the setters the non-const buffers they ask for and keeps the
        // source intact even when the target is this same set.
        const OutputParamValues v = m_values;
        std::vector<uint16_t> graph = v.graph;
        std::vector<uint16_t> points = v.splinePoints;
        ThrowIfFailed(other->SetRasterParameter(v.rasterAngle, v.rasterSize, static_cast<_RasterMode>(v.rasterMode),
                                                static_cast<_RasterCorr>(v.rasterCorrection), v.rasterLevel),
                      other);
        ThrowIfFailed(other->SetRasterGraph(static_cast<int>(graph.size()), graph.data()), other);
        ThrowIfFailed(other->SetRasterGraphMode(static_cast<_ERasterGraphMode>(v.graphMode)), other);
        ThrowIfFailed(other->SetSplinePointsForRaster(static_cast<USHORT>(points.size() / 2), points.data()), other);
        ThrowIfFailed(other->SetOutputable(static_cast<char>(v.outputable)), other);
        ThrowIfFailed(other->SetNrOfOutputs(v.nrOfOutputs), other);
        ThrowIfFailed(other->SetOpenArea(v.openArea), other);
        ThrowIfFailed(other->SetRepeatsInCircumference(v.repeats), other);
        ThrowIfFailed(other->SetCircumference(v.circumference), other);
        // The repeat width must go over before the start, because a target of this class clamps
        // the start against the width it holds at that moment.
        ThrowIfFailed(other->SetRepeatWidth(v.repeatWidth), other);
        ThrowIfFailed(other->SetRepeatHeight(v.repeatHeight), other);
        ThrowIfFailed(other->SetDrop(v.drop), other);
        ThrowIfFailed(other->SetDropKind(static_cast<_EDropKind>(v.dropKind)), other);
        ThrowIfFailed(other->SetHRes(v.hres), other);
        ThrowIfFailed(other->SetVRes(v.vres), other);
        ThrowIfFailed(other->SetWidth(v.width), other);
        ThrowIfFailed(other->SetHeight(v.height), other);
        ThrowIfFailed(other->SetStart(v.start), other);
        ThrowIfFailed(other->SetFocus(v.focus), other);
        ThrowIfFailed(other->SetSpeed(v.speed), other);
        ThrowIfFailed(other->SetPower(v.power), other);
        ThrowIfFailed(other->SetTime(v.time), other);
        ThrowIfFailed(other->SetPulsLength(v.pulsLength), other);
    });
}

HRESULT COutputParamSet::Destroy()
{
    // The owner's method reports failure by throwing, so it runs inside Run to give the caller an
    // HRESULT. Building and loading the current layout both raise when the owner no longer has a
    // pattern.
    return Run(__LINE__, [&] { m_owner.DestroyForSet(); });
}

}  // namespace outputparam_detail
