/*
 * Test doubles for the output parameter object, its class object and a base colour. Interface
 * calls on a RecordingOutputParam go through Record first, which logs the call as text and can
 * make it fail; after that the method checks its pointers and answers from preset fields. Most
 * setters leave nothing behind but their log entry, so a getter usually returns the prepared
 * answer and not the value set before; the raster graph and the outputable flag are the state that
 * does read back. RecordingOutputParamClass serves such objects to CoCreateInstance between
 * Register and Revoke and lists them in made. FakeBaseColor keeps no log and returns the values it
 * was given.
 */
#include "testing/fwhost/ScreenDoubles.h"

#include <cstring>

#include "platform/com/Activation.h"
#include "platform/com/TaskMem.h"
#include "platform/win32/Format.h"

namespace {

// Makes an object on the heap and returns it with one reference held by the smart pointer. The
// result is null when creation fails, because made then stays null.
template <class T>
CComPtr<T> MakeObject()
{
    CComObject<T>* made = nullptr;
    CComObject<T>::CreateInstance(&made);
    // CComObject::CreateInstance leaves the reference count at zero, so this CComPtr takes the
    // first reference. Handing out the raw pointer instead would leave the object without an
    // owner.
    return CComPtr<T>(made);
}

}  // namespace

CComPtr<RecordingOutputParam> RecordingOutputParam::Make()
{
    return MakeObject<RecordingOutputParam>();
}

// Formats a number for the call log. %g keeps six significant digits and drops trailing zeros:
// 150.0 becomes "150", 0.25 stays "0.25", and 1234567 becomes "1.23457e+06". Expected strings in
// tests have to be written in this form, and values that differ only beyond the sixth digit look
// the same in the log.
std::string RecordingOutputParam::Number(double value)
{
    return win32::Format("%g", value);
}

// Common entry step of the interface methods. It appends one entry such as "SetDrop(0.5)" to
// calls, then returns E_FAIL if a failure was asked for, and S_OK otherwise. Callers return a
// failure at once, so a failing call changes no other state and writes no output.
HRESULT RecordingOutputParam::Record(const char* name, const std::string& arguments)
{
    // Logged before the failure check, so a call that is made to fail still appears in calls, in
    // its right order.
    calls.push_back(std::string(name) + "(" + arguments + ")");
    // failWith is the error code handed to SetError, while the HRESULT is E_FAIL whatever the
    // code. It is not cleared here, so later calls fail too until the test sets it back to zero.
    if (failWith) {
        // The line and file given are those of this helper, not of the interface method that was
        // called; the last entry in calls tells which method it was.
        SetError(failWith, __LINE__, __FILE__);
        return E_FAIL;
    }
    return S_OK;
}

// Returns a fresh copy of the graph that the receiver must free with CoTaskMemFree. An empty graph
// gives null, as does a failed allocation.
USHORT* RecordingOutputParam::CopyGraph() const
{
    if (graph.empty())
        return nullptr;
    // The size is in bytes: a graph of 256 entries takes 512 bytes, since a USHORT has two.
    auto* copy = static_cast<USHORT*>(CoTaskMemAlloc(graph.size() * sizeof(USHORT)));
    if (copy)
        std::memcpy(copy, graph.data(), graph.size() * sizeof(USHORT));
    return copy;
}

// Takes the creation data as raw bytes, keeps it in created and sizes the graph from it. The call
// is logged with its byte count before the arguments are checked, so a refused call is in the log
// as well.
HRESULT RecordingOutputParam::Create(BYTE* u_pbyCreateInfo, unsigned int uiBytes)
{
    if (HRESULT failed = Record("Create", Number(uiBytes)); FAILED(failed))
        return failed;
    // The byte count must match the structure exactly, because the copy below always reads
    // sizeof(created) bytes. A null buffer also gives E_INVALIDARG here, not E_POINTER, and a
    // refusal leaves created and graph as they were.
    if (!u_pbyCreateInfo || uiBytes != sizeof(created))
        return E_INVALIDARG;
    // Copied bytewise, as a BYTE pointer need not be aligned for the structure.
    std::memcpy(&created, u_pbyCreateInfo, sizeof(created));
    // The graph starts as zeros, one for each entry announced: a usGraphSize of 256 gives 256
    // zeros, and 0 gives an empty graph.
    graph.assign(created.usGraphSize, 0);
    return S_OK;
}

// Logs the five values in parameter order, with the two enums as their numeric values. An angle of
// 45, a size of 60, enum values 1 and 0 and a level of 0.5 give "SetRasterParameter(45, 60, 1, 0,
// 0.5)". The values are not stored.
HRESULT RecordingOutputParam::SetRasterParameter(double u_dbRasterAngle, double u_dbRasterSize, _RasterMode u_eRasterMode, _RasterCorr u_eRasterCorr, double u_dbRasterLevel)
{
    if (HRESULT failed = Record("SetRasterParameter", Number(u_dbRasterAngle) + ", " + Number(u_dbRasterSize) + ", " + Number(static_cast<double>(u_eRasterMode)) + ", " + Number(static_cast<double>(u_eRasterCorr)) + ", " + Number(u_dbRasterLevel)); FAILED(failed))
        return failed;
    return S_OK;
}

// Pattern of the getters for a double: log, check the pointer, answer with doubleAnswer. That one
// field serves them all, so a test that needs different values from two getters must change it
// between the calls. A call with a null pointer is logged before it returns E_POINTER.
HRESULT RecordingOutputParam::GetRasterAngle(double* u_pdbRasterAngle)
{
    // Out() takes no argument, so the log entry does not depend on the pointer that was passed.
    if (HRESULT failed = Record("GetRasterAngle", Out()); FAILED(failed))
        return failed;
    if (!u_pdbRasterAngle)
        return E_POINTER;
    *u_pdbRasterAngle = doubleAnswer;
    return S_OK;
}

HRESULT RecordingOutputParam::GetRasterSize(double* u_pdbRasterSize)
{
    if (HRESULT failed = Record("GetRasterSize", Out()); FAILED(failed))
        return failed;
    if (!u_pdbRasterSize)
        return E_POINTER;
    *u_pdbRasterSize = doubleAnswer;
    return S_OK;
}

// Getters for an enum share enumAnswer, cast to the type asked for. The cast checks nothing, so
// the test has to choose a number that makes sense for the enum it reads.
HRESULT RecordingOutputParam::GetRasterCorrection(_RasterCorr* u_peRasterCorr)
{
    if (HRESULT failed = Record("GetRasterCorrection", Out()); FAILED(failed))
        return failed;
    if (!u_peRasterCorr)
        return E_POINTER;
    *u_peRasterCorr = static_cast<_RasterCorr>(enumAnswer);
    return S_OK;
}

HRESULT RecordingOutputParam::GetRasterLevel(double* u_pdbRasterLevel)
{
    if (HRESULT failed = Record("GetRasterLevel", Out()); FAILED(failed))
        return failed;
    if (!u_pdbRasterLevel)
        return E_POINTER;
    *u_pdbRasterLevel = doubleAnswer;
    return S_OK;
}

HRESULT RecordingOutputParam::GetRasterMode(_RasterMode* u_peRasterMode)
{
    if (HRESULT failed = Record("GetRasterMode", Out()); FAILED(failed))
        return failed;
    if (!u_peRasterMode)
        return E_POINTER;
    *u_peRasterMode = static_cast<_RasterMode>(enumAnswer);
    return S_OK;
}

// Returns the current graph as a size and a copy that the caller must free. An empty graph gives
// size 0 and a null pointer with S_OK.
HRESULT RecordingOutputParam::GetRasterGraph(int* u_pinSize, USHORT** u_ppusRasterGraph)
{
    if (HRESULT failed = Record("GetRasterGraph", Out() + ", " + Out()); FAILED(failed))
        return failed;
    // The size is written before the second pointer is checked, so a call with a null array
    // pointer returns E_POINTER but has already stored the size.
    if (!u_pinSize)
        return E_POINTER;
    *u_pinSize = static_cast<int>(graph.size());
    if (!u_ppusRasterGraph)
        return E_POINTER;
    *u_ppusRasterGraph = CopyGraph();
    return S_OK;
}

// Replaces the graph with zeros of the given size. The size in created is not touched, so the two
// can differ afterwards.
HRESULT RecordingOutputParam::SetDefaultRasterGraph(int u_inSize)
{
    if (HRESULT failed = Record("SetDefaultRasterGraph", Number(static_cast<double>(u_inSize))); FAILED(failed))
        return failed;
    // A negative size counts as 0 and empties the graph; without this test the cast to size_t
    // would turn -1 into a huge length.
    graph.assign(u_inSize > 0 ? static_cast<size_t>(u_inSize) : 0, 0);
    return S_OK;
}

// Copies the caller's values into graph, where GetRasterGraph finds them. The log holds the size
// but not the values, so a test checks those through graph.
HRESULT RecordingOutputParam::SetRasterGraph(int u_inSize, USHORT* u_pusRasterGraph)
{
    if (HRESULT failed = Record("SetRasterGraph", Number(static_cast<double>(u_inSize)) + ", " + Out()); FAILED(failed))
        return failed;
    // Null is refused whatever the size, so even a size of 0 needs a valid pointer, unlike in
    // SetSplinePointsForRaster.
    if (!u_pusRasterGraph)
        return E_POINTER;
    // A size of 0 or less gives an empty range and so clears the graph; a positive size must not
    // exceed the number of values behind the pointer.
    graph.assign(u_pusRasterGraph, u_pusRasterGraph + (u_inSize > 0 ? u_inSize : 0));
    return S_OK;
}

HRESULT RecordingOutputParam::SetRasterGraphMode(_ERasterGraphMode u_eRasterGraphMode)
{
    if (HRESULT failed = Record("SetRasterGraphMode", Number(static_cast<double>(u_eRasterGraphMode))); FAILED(failed))
        return failed;
    return S_OK;
}

HRESULT RecordingOutputParam::GetRasterGraphMode(_ERasterGraphMode* u_peRasterGraphMode)
{
    if (HRESULT failed = Record("GetRasterGraphMode", Out()); FAILED(failed))
        return failed;
    if (!u_peRasterGraphMode)
        return E_POINTER;
    *u_peRasterGraphMode = static_cast<_ERasterGraphMode>(enumAnswer);
    return S_OK;
}

// Logs the count and drops the points, so GetSplinePointsForRaster does not give them back.
HRESULT RecordingOutputParam::SetSplinePointsForRaster(USHORT u_usCount, USHORT* u_pusPoints)
{
    if (HRESULT failed = Record("SetSplinePointsForRaster", Number(static_cast<double>(u_usCount)) + ", " + Out()); FAILED(failed))
        return failed;
    // A null pointer is an error only when points are announced: count 0 with null returns S_OK,
    // count 3 with null returns E_POINTER.
    return u_usCount && !u_pusPoints ? E_POINTER : S_OK;
}

// Reports that there are no points: count 0 and a null array, so the caller has nothing to free.
// The count is written before the array pointer is checked.
HRESULT RecordingOutputParam::GetSplinePointsForRaster(USHORT* u_pusCount, USHORT** u_ppusPoints)
{
    if (HRESULT failed = Record("GetSplinePointsForRaster", Out() + ", " + Out()); FAILED(failed))
        return failed;
    if (!u_pusCount)
        return E_POINTER;
    *u_pusCount = 0;
    if (!u_ppusPoints)
        return E_POINTER;
    *u_ppusPoints = nullptr;
    return S_OK;
}

HRESULT RecordingOutputParam::SetOpenArea(double u_dbOpenArea)
{
    if (HRESULT failed = Record("SetOpenArea", Number(u_dbOpenArea)); FAILED(failed))
        return failed;
    return S_OK;
}

HRESULT RecordingOutputParam::GetOpenArea(double* u_pdbOpenArea)
{
    if (HRESULT failed = Record("GetOpenArea", Out()); FAILED(failed))
        return failed;
    if (!u_pdbOpenArea)
        return E_POINTER;
    *u_pdbOpenArea = doubleAnswer;
    return S_OK;
}

// Stores the flag that GetOutputable reads back. The log keeps the raw number while the flag is
// reduced to true or false: 5 is logged as "SetOutputable(5)" but reads back as 1.
HRESULT RecordingOutputParam::SetOutputable(char u_boOutputable)
{
    if (HRESULT failed = Record("SetOutputable", Number(static_cast<double>(u_boOutputable))); FAILED(failed))
        return failed;
    outputable = u_boOutputable != 0;
    return S_OK;
}

// Does not look at the outputable flag: it succeeds even after SetOutputable(0), and a test gets a
// failure from it through failWith.
HRESULT RecordingOutputParam::CheckIfOutputable()
{
    if (HRESULT failed = Record("CheckIfOutputable", ""); FAILED(failed))
        return failed;
    return S_OK;
}

HRESULT RecordingOutputParam::GetOutputable(USHORT* u_pusOutputable)
{
    if (HRESULT failed = Record("GetOutputable", Out()); FAILED(failed))
        return failed;
    if (!u_pusOutputable)
        return E_POINTER;
    *u_pusOutputable = outputable;
    return S_OK;
}

// Getters for an unsigned count answer with countAnswer, which this method shares with
// GetRepeatsInCircumference and GetTime.
HRESULT RecordingOutputParam::GetNrOfOutputs(unsigned int* u_puiNrOfOutputs)
{
    if (HRESULT failed = Record("GetNrOfOutputs", Out()); FAILED(failed))
        return failed;
    if (!u_puiNrOfOutputs)
        return E_POINTER;
    *u_puiNrOfOutputs = static_cast<unsigned int>(countAnswer);
    return S_OK;
}

HRESULT RecordingOutputParam::GetRepeatsInCircumference(unsigned int* u_puiRepeats)
{
    if (HRESULT failed = Record("GetRepeatsInCircumference", Out()); FAILED(failed))
        return failed;
    if (!u_puiRepeats)
        return E_POINTER;
    *u_puiRepeats = static_cast<unsigned int>(countAnswer);
    return S_OK;
}

HRESULT RecordingOutputParam::GetCircumference(double* u_pdbCircumference)
{
    if (HRESULT failed = Record("GetCircumference", Out()); FAILED(failed))
        return failed;
    if (!u_pdbCircumference)
        return E_POINTER;
    *u_pdbCircumference = doubleAnswer;
    return S_OK;
}

HRESULT RecordingOutputParam::GetRepeatWidth(double* u_pdbRepeatWidth)
{
    if (HRESULT failed = Record("GetRepeatWidth", Out()); FAILED(failed))
        return failed;
    if (!u_pdbRepeatWidth)
        return E_POINTER;
    *u_pdbRepeatWidth = doubleAnswer;
    return S_OK;
}

HRESULT RecordingOutputParam::GetRepeatHeight(double* u_pdbRepeatHeight)
{
    if (HRESULT failed = Record("GetRepeatHeight", Out()); FAILED(failed))
        return failed;
    if (!u_pdbRepeatHeight)
        return E_POINTER;
    *u_pdbRepeatHeight = doubleAnswer;
    return S_OK;
}

HRESULT RecordingOutputParam::GetDrop(double* u_pdbDrop)
{
    if (HRESULT failed = Record("GetDrop", Out()); FAILED(failed))
        return failed;
    if (!u_pdbDrop)
        return E_POINTER;
    *u_pdbDrop = doubleAnswer;
    return S_OK;
}

HRESULT RecordingOutputParam::GetDropKind(_EDropKind* u_peDropKind)
{
    if (HRESULT failed = Record("GetDropKind", Out()); FAILED(failed))
        return failed;
    if (!u_peDropKind)
        return E_POINTER;
    *u_peDropKind = static_cast<_EDropKind>(enumAnswer);
    return S_OK;
}

HRESULT RecordingOutputParam::GetHRes(double* u_pdbHRes)
{
    if (HRESULT failed = Record("GetHRes", Out()); FAILED(failed))
        return failed;
    if (!u_pdbHRes)
        return E_POINTER;
    *u_pdbHRes = doubleAnswer;
    return S_OK;
}

HRESULT RecordingOutputParam::GetVRes(double* u_pdbVRes)
{
    if (HRESULT failed = Record("GetVRes", Out()); FAILED(failed))
        return failed;
    if (!u_pdbVRes)
        return E_POINTER;
    *u_pdbVRes = doubleAnswer;
    return S_OK;
}

HRESULT RecordingOutputParam::GetWidth(double* u_pdbWidth)
{
    if (HRESULT failed = Record("GetWidth", Out()); FAILED(failed))
        return failed;
    if (!u_pdbWidth)
        return E_POINTER;
    *u_pdbWidth = doubleAnswer;
    return S_OK;
}

HRESULT RecordingOutputParam::GetHeight(double* u_pdbHeight)
{
    if (HRESULT failed = Record("GetHeight", Out()); FAILED(failed))
        return failed;
    if (!u_pdbHeight)
        return E_POINTER;
    *u_pdbHeight = doubleAnswer;
    return S_OK;
}

HRESULT RecordingOutputParam::GetStart(double* u_pdbStart)
{
    if (HRESULT failed = Record("GetStart", Out()); FAILED(failed))
        return failed;
    if (!u_pdbStart)
        return E_POINTER;
    *u_pdbStart = doubleAnswer;
    return S_OK;
}

HRESULT RecordingOutputParam::GetSpeed(double* u_pdbSpeed)
{
    if (HRESULT failed = Record("GetSpeed", Out()); FAILED(failed))
        return failed;
    if (!u_pdbSpeed)
        return E_POINTER;
    *u_pdbSpeed = doubleAnswer;
    return S_OK;
}

HRESULT RecordingOutputParam::GetFocus(double* u_pdbFocus)
{
    if (HRESULT failed = Record("GetFocus", Out()); FAILED(failed))
        return failed;
    if (!u_pdbFocus)
        return E_POINTER;
    *u_pdbFocus = doubleAnswer;
    return S_OK;
}

HRESULT RecordingOutputParam::GetPower(double* u_pdbPower)
{
    if (HRESULT failed = Record("GetPower", Out()); FAILED(failed))
        return failed;
    if (!u_pdbPower)
        return E_POINTER;
    *u_pdbPower = doubleAnswer;
    return S_OK;
}

HRESULT RecordingOutputParam::GetPulsLength(double* u_pdbPulsLength)
{
    if (HRESULT failed = Record("GetPulsLength", Out()); FAILED(failed))
        return failed;
    if (!u_pdbPulsLength)
        return E_POINTER;
    *u_pdbPulsLength = doubleAnswer;
    return S_OK;
}

HRESULT RecordingOutputParam::GetTime(unsigned int* u_puiTime)
{
    if (HRESULT failed = Record("GetTime", Out()); FAILED(failed))
        return failed;
    if (!u_puiTime)
        return E_POINTER;
    *u_puiTime = static_cast<unsigned int>(countAnswer);
    return S_OK;
}

HRESULT RecordingOutputParam::GetEngraverOutputMode(_EngraverMode* u_peEngraverMode)
{
    if (HRESULT failed = Record("GetEngraverOutputMode", Out()); FAILED(failed))
        return failed;
    if (!u_peEngraverMode)
        return E_POINTER;
    *u_peEngraverMode = static_cast<_EngraverMode>(enumAnswer);
    return S_OK;
}

HRESULT RecordingOutputParam::GetPlotterOutputMode(_PlotterMode* u_pePlotterMode)
{
    if (HRESULT failed = Record("GetPlotterOutputMode", Out()); FAILED(failed))
        return failed;
    if (!u_pePlotterMode)
        return E_POINTER;
    *u_pePlotterMode = static_cast<_PlotterMode>(enumAnswer);
    return S_OK;
}

// Like the other plain setters that follow, it keeps nothing: GetNrOfOutputs goes on answering
// countAnswer whatever was set here.
HRESULT RecordingOutputParam::SetNrOfOutputs(unsigned int u_uiNrOfOutputs)
{
    if (HRESULT failed = Record("SetNrOfOutputs", Number(static_cast<double>(u_uiNrOfOutputs))); FAILED(failed))
        return failed;
    return S_OK;
}

HRESULT RecordingOutputParam::SetRepeatsInCircumference(unsigned int u_uiRepeats)
{
    if (HRESULT failed = Record("SetRepeatsInCircumference", Number(static_cast<double>(u_uiRepeats))); FAILED(failed))
        return failed;
    return S_OK;
}

HRESULT RecordingOutputParam::SetCircumference(double u_dbCircumference)
{
    if (HRESULT failed = Record("SetCircumference", Number(u_dbCircumference)); FAILED(failed))
        return failed;
    return S_OK;
}

HRESULT RecordingOutputParam::SetRepeatWidth(double u_dbRepeatWidth)
{
    if (HRESULT failed = Record("SetRepeatWidth", Number(u_dbRepeatWidth)); FAILED(failed))
        return failed;
    return S_OK;
}

HRESULT RecordingOutputParam::SetRepeatHeight(double u_dbRepeatHeight)
{
    if (HRESULT failed = Record("SetRepeatHeight", Number(u_dbRepeatHeight)); FAILED(failed))
        return failed;
    return S_OK;
}

HRESULT RecordingOutputParam::SetDrop(double u_dbDrop)
{
    if (HRESULT failed = Record("SetDrop", Number(u_dbDrop)); FAILED(failed))
        return failed;
    return S_OK;
}

HRESULT RecordingOutputParam::SetDropKind(_EDropKind u_eDropKind)
{
    if (HRESULT failed = Record("SetDropKind", Number(static_cast<double>(u_eDropKind))); FAILED(failed))
        return failed;
    return S_OK;
}

HRESULT RecordingOutputParam::SetHRes(double u_dbHRes)
{
    if (HRESULT failed = Record("SetHRes", Number(u_dbHRes)); FAILED(failed))
        return failed;
    return S_OK;
}

HRESULT RecordingOutputParam::SetVRes(double u_dbVRes)
{
    if (HRESULT failed = Record("SetVRes", Number(u_dbVRes)); FAILED(failed))
        return failed;
    return S_OK;
}

HRESULT RecordingOutputParam::SetWidth(double u_dbWidth)
{
    if (HRESULT failed = Record("SetWidth", Number(u_dbWidth)); FAILED(failed))
        return failed;
    return S_OK;
}

HRESULT RecordingOutputParam::SetHeight(double u_dbHeight)
{
    if (HRESULT failed = Record("SetHeight", Number(u_dbHeight)); FAILED(failed))
        return failed;
    return S_OK;
}

HRESULT RecordingOutputParam::SetStart(double u_dbStart)
{
    if (HRESULT failed = Record("SetStart", Number(u_dbStart)); FAILED(failed))
        return failed;
    return S_OK;
}

HRESULT RecordingOutputParam::SetSpeed(double u_dbSpeed)
{
    if (HRESULT failed = Record("SetSpeed", Number(u_dbSpeed)); FAILED(failed))
        return failed;
    return S_OK;
}

HRESULT RecordingOutputParam::SetFocus(double u_dbFocus)
{
    if (HRESULT failed = Record("SetFocus", Number(u_dbFocus)); FAILED(failed))
        return failed;
    return S_OK;
}

HRESULT RecordingOutputParam::SetPower(double u_dbPower)
{
    if (HRESULT failed = Record("SetPower", Number(u_dbPower)); FAILED(failed))
        return failed;
    return S_OK;
}

HRESULT RecordingOutputParam::SetPulsLength(double u_dbPulsLength)
{
    if (HRESULT failed = Record("SetPulsLength", Number(u_dbPulsLength)); FAILED(failed))
        return failed;
    return S_OK;
}

HRESULT RecordingOutputParam::SetEngraverOutputMode(_EngraverMode u_eEngraverMode)
{
    if (HRESULT failed = Record("SetEngraverOutputMode", Number(static_cast<double>(u_eEngraverMode))); FAILED(failed))
        return failed;
    return S_OK;
}

HRESULT RecordingOutputParam::SetPlotterOutputMode(_PlotterMode u_ePlotterMode)
{
    if (HRESULT failed = Record("SetPlotterOutputMode", Number(static_cast<double>(u_ePlotterMode))); FAILED(failed))
        return failed;
    return S_OK;
}

// Large times lose digits in the log: 1234567 is recorded as "SetTime(1.23457e+06)".
HRESULT RecordingOutputParam::SetTime(unsigned int u_uiTime)
{
    if (HRESULT failed = Record("SetTime", Number(static_cast<double>(u_uiTime))); FAILED(failed))
        return failed;
    return S_OK;
}

HRESULT RecordingOutputParam::SetStartPositionX(double u_dbStartPositionX)
{
    if (HRESULT failed = Record("SetStartPositionX", Number(u_dbStartPositionX)); FAILED(failed))
        return failed;
    return S_OK;
}

HRESULT RecordingOutputParam::SetStartPositionY(double u_dbStartPositionY)
{
    if (HRESULT failed = Record("SetStartPositionY", Number(u_dbStartPositionY)); FAILED(failed))
        return failed;
    return S_OK;
}

HRESULT RecordingOutputParam::GetStartPositionX(double* u_pdbStartPositionX)
{
    if (HRESULT failed = Record("GetStartPositionX", Out()); FAILED(failed))
        return failed;
    if (!u_pdbStartPositionX)
        return E_POINTER;
    *u_pdbStartPositionX = doubleAnswer;
    return S_OK;
}

HRESULT RecordingOutputParam::GetStartPositionY(double* u_pdbStartPositionY)
{
    if (HRESULT failed = Record("GetStartPositionY", Out()); FAILED(failed))
        return failed;
    if (!u_pdbStartPositionY)
        return E_POINTER;
    *u_pdbStartPositionY = doubleAnswer;
    return S_OK;
}

// Logged as "SetDefault()" and nothing more; graph, the outputable flag and the preset answers
// keep their values.
HRESULT RecordingOutputParam::SetDefault()
{
    if (HRESULT failed = Record("SetDefault", ""); FAILED(failed))
        return failed;
    return S_OK;
}

HRESULT RecordingOutputParam::SetDefaultFromRawData()
{
    if (HRESULT failed = Record("SetDefaultFromRawData", ""); FAILED(failed))
        return failed;
    return S_OK;
}

// Copies nothing to the target and makes no call on it; it only tells a null target from a valid
// pointer.
HRESULT RecordingOutputParam::CopyTo(IOutputParam* u_pIOutputParam)
{
    if (HRESULT failed = Record("CopyTo", Out()); FAILED(failed))
        return failed;
    return u_pIOutputParam ? S_OK : E_POINTER;
}

// Only logs the call. The log and the other fields stay readable for as long as a reference to the
// object is held.
HRESULT RecordingOutputParam::Destroy()
{
    if (HRESULT failed = Record("Destroy", ""); FAILED(failed))
        return failed;
    return S_OK;
}

HRESULT RecordingOutputParam::SetScreenNr(USHORT u_usScreenNr)
{
    if (HRESULT failed = Record("SetScreenNr", Number(static_cast<double>(u_usScreenNr))); FAILED(failed))
        return failed;
    return S_OK;
}

CComPtr<RecordingOutputParamClass> RecordingOutputParamClass::Make()
{
    return MakeObject<RecordingOutputParamClass>();
}

// Class factory method reached through activation once Register has run. Each successful call
// makes a new RecordingOutputParam, so clients do not share a log.
HRESULT RecordingOutputParamClass::CreateInstance(IUnknown* outer, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // The out pointer is already null at this point, so the caller sees null on this and the later
    // failures. Aggregation is refused, as the object is built without an outer unknown.
    if (outer)
        return CLASS_E_NOAGGREGATION;
    CComPtr<RecordingOutputParam> set = RecordingOutputParam::Make();
    if (!set)
        return E_OUTOFMEMORY;
    // Added before the interface query, so an object whose requested interface is refused is
    // listed too. The test finds the object here to preset answers or read its log.
    made.push_back(set);
    // The query takes the reference that goes to the caller; the local pointer gives up its own on
    // return.
    return set->QueryInterface(iid, object);
}

// Makes CLSID_OutputParam activations in this process arrive at this object. REGCLS_MULTIPLEUSE
// lets one registration serve any number of them. COM holds a reference to the class object until
// Revoke, and there is room for one cookie, so each Register needs its Revoke before the next.
HRESULT RecordingOutputParamClass::Register()
{
    return CoRegisterClassObject(CLSID_OutputParam, GetUnknown(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie_);
}

// Ends the registration. A cookie of 0 means not registered, so a call without a Register, or a
// second call, does nothing and returns S_OK.
HRESULT RecordingOutputParamClass::Revoke()
{
    HRESULT hr = cookie_ ? CoRevokeClassObject(cookie_) : S_OK;
    // Cleared whatever the result, so a failed revocation is reported once and not tried again.
    cookie_ = 0;
    return hr;
}

// Makes a colour that GetXYZ answers with x, y and z. The value for GetTrcColor is separate: it is
// not computed from these three and has to be set in trc.
CComPtr<FakeBaseColor> FakeBaseColor::Make(float x, float y, float z)
{
    CComPtr<FakeBaseColor> color = MakeObject<FakeBaseColor>();
    color->xyz[0] = x;
    color->xyz[1] = y;
    color->xyz[2] = z;
    return color;
}

HRESULT FakeBaseColor::GetXYZ(float* u_pdbX, float* u_pdbY, float* u_pdbZ)
{
    // Same failure switch as in Record: the code goes to SetError and the caller gets E_FAIL,
    // before the pointers are looked at.
    if (failWith) {
        SetError(failWith, __LINE__, __FILE__);
        return E_FAIL;
    }
    // All three pointers are checked before the first write, so a call with one null pointer
    // leaves the other two targets unchanged.
    if (!u_pdbX || !u_pdbY || !u_pdbZ)
        return E_POINTER;
    *u_pdbX = xyz[0];
    *u_pdbY = xyz[1];
    *u_pdbZ = xyz[2];
    return S_OK;
}

// Does not consult failWith, so this call still succeeds on a colour whose GetXYZ is set to fail.
HRESULT FakeBaseColor::GetTrcColor(uint32_t* u_ptrcColor)
{
    if (!u_ptrcColor)
        return E_POINTER;
    *u_ptrcColor = trc;
    return S_OK;
}
