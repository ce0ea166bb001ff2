// CScreenInfo: the raster and output parameters, passed to the current set unchanged. Without
// a current set a getter gives its default, leaves its argument or raises 4260, as each one says.
#include "Basic/APP/FileData/ColorInfo/screeninfounit/ScreenInfo.h"

#include "Basic/APP/FileData/ColorInfo/screeninfounit/detail/ScreenInfoRaise.h"
#include "Includes/OmbraGlobals.h"
#include "platform/win32/Format.h"

using screeninfo_detail::Raise;

namespace {

// What a getter does without a current set.
enum class Missing { Default, Leave, Raise };

// Shared body of the simple getters. The null check comes first, so a null argument raises even
// where a missing set would be tolerated. T is named at each call because a literal such as 0 for
// an unsigned short would otherwise deduce a second, conflicting type. The line number comes from
// the calling getter, so a raise here points to that getter and not to this helper.
template <class T>
void Get(IOutputParam* set, HRESULT (STDMETHODCALLTYPE IOutputParam::*method)(T*), T* out, Missing missing,
         T fallback, int line)
{
    if (!out)
        Raise(OMBRA_E_NULLPOINTER, line);
    if (set) {
        // A failing set raises; the fallback stands in only for a missing set, never for a failed
        // call.
        ThrowIfFailed((set->*method)(out), set);
        return;
    }
    // Here and in the Leave case *out is not written and fallback is not read, which is why those
    // callers pass {}.
    if (missing == Missing::Raise)
        Raise(SCREENINFO_E_NODEVICE, line);
    if (missing == Missing::Default)
        *out = fallback;
}

}  // namespace

// Without a current set the values are dropped: nothing is raised, and nothing here keeps them for
// a set that becomes current later.
void CScreenInfo::SetRasterParameter(double angle, double size, _RasterMode mode, _RasterCorr correction, double level)
{
    if (IOutputParam* set = Current())
        ThrowIfFailed(set->SetRasterParameter(angle, size, mode, correction, level), set);
}

// The graph comes back in COM task memory, which the caller releases with CoTaskMemFree, as
// GraphSizeOf does. Without a current set neither argument is written, so the caller should
// initialise both before the call.
void CScreenInfo::GetRasterGraph(int* size, unsigned short** graph)
{
    if (IOutputParam* set = Current())
        ThrowIfFailed(set->GetRasterGraph(size, graph), set);
}

// The size is not compared with m_usNrOfShades here. In the 64-bit form GetSavedBytes does compare
// them: an outputable set with a 10-entry graph on a 12-shade screen makes it raise
// OUTPUTPARAM_E_SHADES, and the screen is not written.
void CScreenInfo::SetRasterGraph(int size, unsigned short* graph)
{
    if (IOutputParam* set = Current())
        ThrowIfFailed(set->SetRasterGraph(size, graph), set);
}

// The size should be the screen's number of shades, for the same check at save time. LoadAsTagObj
// makes the same call on a set that has no stored record.
void CScreenInfo::SetDefaultRasterGraph(int size)
{
    if (IOutputParam* set = Current())
        ThrowIfFailed(set->SetDefaultRasterGraph(size), set);
}

void CScreenInfo::SetRasterGraphMode(_ERasterGraphMode mode)
{
    if (IOutputParam* set = Current())
        ThrowIfFailed(set->SetRasterGraphMode(mode), set);
}

void CScreenInfo::SetSplinePointsForRaster(unsigned short count, unsigned short* points)
{
    if (IOutputParam* set = Current())
        ThrowIfFailed(set->SetSplinePointsForRaster(count, points), set);
}

// Without a current set both arguments keep what the caller put in them, with no error to tell the
// two cases apart.
void CScreenInfo::GetSplinePointsForRaster(unsigned short* count, unsigned short** points)
{
    if (IOutputParam* set = Current())
        ThrowIfFailed(set->GetSplinePointsForRaster(count, points), set);
}

// Until the screen is rastered the value goes both to the screen's own field and to the set.
// Afterwards the field is frozen and only the set changes: with 40.0 stored, SetOpenArea(55.0)
// gives the set 55.0 while GetOpenArea still returns 40.0. The record saves the field, not the
// set's value.
void CScreenInfo::SetOpenArea(double value)
{
    // This runs before the check for a current set, so the field keeps the new value even when the
    // next line raises.
    if (!m_bWasRastered)
        m_dbOpenArea = value;
    IOutputParam* set = CurrentOrRaise(__LINE__);
    ThrowIfFailed(set->SetOpenArea(value), set);
}

// A rastered screen answers from its own field and needs no current set; otherwise the set is
// asked. With neither, *value is zeroed before the raise, unlike the Missing::Raise getters, which
// leave it untouched.
void CScreenInfo::GetOpenArea(double* value)
{
    if (!value)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    if (m_bWasRastered) {
        *value = m_dbOpenArea;
        return;
    }
    if (IOutputParam* set = Current()) {
        ThrowIfFailed(set->GetOpenArea(value), set);
        return;
    }
    *value = 0.0;
    Raise(SCREENINFO_E_NODEVICE, __LINE__);
}

// The flag decides whether the set takes part in a save: a set that is not outputable gets
// position 0 and no record, so its parameters are not written.
void CScreenInfo::SetOutputable(bool value)
{
    IOutputParam* set = CurrentOrRaise(__LINE__);
    ThrowIfFailed(set->SetOutputable(static_cast<char>(value)), set);
}

// Unlike the SetOutput... methods that take a value, this one does nothing when there is no
// current set.
void CScreenInfo::SetOutputDefault()
{
    IOutputParam* set = Current();
    if (!set)
        return;
    // The caller is told nothing of a failed reset, but the set's record goes to the log so
    // that the failure is not lost.
    if (FAILED(set->SetDefault())) {
        // Stays 0 when the set offers no ITDError or GetError does not fill it in, so a logged 0
        // does not mean that the reset worked.
        int error = 0;
        CComPtr<ITDError> errors;
        if (SUCCEEDED(set->QueryInterface(IID_ITDError, reinterpret_cast<void**>(&errors))) && errors)
            errors->GetError(&error);
        DllLogMsg(4096, __FILE__, __LINE__,
                  win32::Format("Warning: Resetting the output parameters failed with error %d !", error).c_str());
    }
}

void CScreenInfo::GetRasterAngle(double* value)
{
    Get<double>(Current(), &IOutputParam::GetRasterAngle, value, Missing::Default, 0.0, __LINE__);
}

void CScreenInfo::GetRasterSize(double* value)
{
    Get<double>(Current(), &IOutputParam::GetRasterSize, value, Missing::Default, 0.0, __LINE__);
}

// Raises without a set, although angle, size, correction and level fall back to a default; code
// that reads them all must expect the error here.
void CScreenInfo::GetRasterMode(_RasterMode* value)
{
    Get<_RasterMode>(Current(), &IOutputParam::GetRasterMode, value, Missing::Raise, {}, __LINE__);
}

void CScreenInfo::GetRasterCorrection(_RasterCorr* value)
{
    Get<_RasterCorr>(Current(), &IOutputParam::GetRasterCorrection, value, Missing::Default, RasterCorrNone, __LINE__);
}

void CScreenInfo::GetRasterLevel(double* value)
{
    Get<double>(Current(), &IOutputParam::GetRasterLevel, value, Missing::Default, 0.0, __LINE__);
}

// Without a set the argument keeps its old value and no error is raised, so the caller must
// initialise it.
void CScreenInfo::GetRasterGraphMode(_ERasterGraphMode* value)
{
    Get<_ERasterGraphMode>(Current(), &IOutputParam::GetRasterGraphMode, value, Missing::Leave, {}, __LINE__);
}

void CScreenInfo::GetOutputable(unsigned short* value)
{
    Get<unsigned short>(Current(), &IOutputParam::GetOutputable, value, Missing::Default, 0, __LINE__);
}

// The fallback is 1, not 0, so a caller may divide by the count or multiply with it even without a
// set.
void CScreenInfo::GetOutputRepeatsInCircumference(unsigned int* value)
{
    Get<unsigned int>(Current(), &IOutputParam::GetRepeatsInCircumference, value, Missing::Default, 1, __LINE__);
}

void CScreenInfo::GetOutputCircumference(double* value)
{
    Get<double>(Current(), &IOutputParam::GetCircumference, value, Missing::Raise, {}, __LINE__);
}

void CScreenInfo::GetOutputRepeatWidth(double* value)
{
    Get<double>(Current(), &IOutputParam::GetRepeatWidth, value, Missing::Default, 0.0, __LINE__);
}

void CScreenInfo::GetOutputRepeatHeight(double* value)
{
    Get<double>(Current(), &IOutputParam::GetRepeatHeight, value, Missing::Default, 0.0, __LINE__);
}

void CScreenInfo::GetOutputDrop(double* value)
{
    Get<double>(Current(), &IOutputParam::GetDrop, value, Missing::Default, 0.0, __LINE__);
}

void CScreenInfo::GetOutputDropKind(_EDropKind* value)
{
    Get<_EDropKind>(Current(), &IOutputParam::GetDropKind, value, Missing::Default, DropKind_None, __LINE__);
}

// Both resolutions fall back to 1.0 rather than 0.0, which keeps a division by them defined.
void CScreenInfo::GetOutputHRes(double* value)
{
    Get<double>(Current(), &IOutputParam::GetHRes, value, Missing::Default, 1.0, __LINE__);
}

void CScreenInfo::GetOutputVRes(double* value)
{
    Get<double>(Current(), &IOutputParam::GetVRes, value, Missing::Default, 1.0, __LINE__);
}

// Width raises without a set while height falls back to 0.0, so a caller that reads height first
// gets a plausible number before the error.
void CScreenInfo::GetOutputWidth(double* value)
{
    Get<double>(Current(), &IOutputParam::GetWidth, value, Missing::Raise, {}, __LINE__);
}

void CScreenInfo::GetOutputHeight(double* value)
{
    Get<double>(Current(), &IOutputParam::GetHeight, value, Missing::Default, 0.0, __LINE__);
}

void CScreenInfo::GetOutputStart(double* value)
{
    Get<double>(Current(), &IOutputParam::GetStart, value, Missing::Default, 0.0, __LINE__);
}

void CScreenInfo::GetOutputSpeed(double* value)
{
    Get<double>(Current(), &IOutputParam::GetSpeed, value, Missing::Raise, {}, __LINE__);
}

void CScreenInfo::GetOutputFocus(double* value)
{
    Get<double>(Current(), &IOutputParam::GetFocus, value, Missing::Default, 0.0, __LINE__);
}

void CScreenInfo::GetOutputPower(double* value)
{
    Get<double>(Current(), &IOutputParam::GetPower, value, Missing::Raise, {}, __LINE__);
}

void CScreenInfo::GetOutputPulsLength(double* value)
{
    Get<double>(Current(), &IOutputParam::GetPulsLength, value, Missing::Default, 0.0, __LINE__);
}

void CScreenInfo::GetEngraverOutputMode(_EngraverMode* value)
{
    Get<_EngraverMode>(Current(), &IOutputParam::GetEngraverOutputMode, value, Missing::Default, ENGR_MODE_COMBINED, __LINE__);
}

void CScreenInfo::GetPlotterOutputMode(_PlotterMode* value)
{
    Get<_PlotterMode>(Current(), &IOutputParam::GetPlotterOutputMode, value, Missing::Default, PLOT_MODE_SPIRAL, __LINE__);
}

// Leaves the argument alone without a set, whereas SetOutputTime raises in the same state.
void CScreenInfo::GetOutputTime(unsigned int* value)
{
    Get<unsigned int>(Current(), &IOutputParam::GetTime, value, Missing::Leave, {}, __LINE__);
}

// Both start positions raise without a set; GetOutputStart gives 0.0 instead.
void CScreenInfo::GetOutputStartPositionX(double* value)
{
    Get<double>(Current(), &IOutputParam::GetStartPositionX, value, Missing::Raise, {}, __LINE__);
}

void CScreenInfo::GetOutputStartPositionY(double* value)
{
    Get<double>(Current(), &IOutputParam::GetStartPositionY, value, Missing::Raise, {}, __LINE__);
}

// This and the setters below share one pattern: CurrentOrRaise must deliver a set, since its
// result is used without a null check, and __LINE__ stays in each method so that the error names
// the right one. No range is checked here, not even a count of 0; a value the set refuses comes
// back as a raised error.
void CScreenInfo::SetOutputRepeatsInCircumference(unsigned int value)
{
    IOutputParam* set = CurrentOrRaise(__LINE__);
    ThrowIfFailed(set->SetRepeatsInCircumference(value), set);
}

void CScreenInfo::SetOutputCircumference(double value)
{
    IOutputParam* set = CurrentOrRaise(__LINE__);
    ThrowIfFailed(set->SetCircumference(value), set);
}

void CScreenInfo::SetOutputRepeatWidth(double value)
{
    IOutputParam* set = CurrentOrRaise(__LINE__);
    ThrowIfFailed(set->SetRepeatWidth(value), set);
}

void CScreenInfo::SetOutputRepeatHeight(double value)
{
    IOutputParam* set = CurrentOrRaise(__LINE__);
    ThrowIfFailed(set->SetRepeatHeight(value), set);
}

void CScreenInfo::SetOutputDrop(double value)
{
    IOutputParam* set = CurrentOrRaise(__LINE__);
    ThrowIfFailed(set->SetDrop(value), set);
}

void CScreenInfo::SetOutputDropKind(_EDropKind value)
{
    IOutputParam* set = CurrentOrRaise(__LINE__);
    ThrowIfFailed(set->SetDropKind(value), set);
}

void CScreenInfo::SetOutputHRes(double value)
{
    IOutputParam* set = CurrentOrRaise(__LINE__);
    ThrowIfFailed(set->SetHRes(value), set);
}

void CScreenInfo::SetOutputVRes(double value)
{
    IOutputParam* set = CurrentOrRaise(__LINE__);
    ThrowIfFailed(set->SetVRes(value), set);
}

void CScreenInfo::SetOutputWidth(double value)
{
    IOutputParam* set = CurrentOrRaise(__LINE__);
    ThrowIfFailed(set->SetWidth(value), set);
}

void CScreenInfo::SetOutputHeight(double value)
{
    IOutputParam* set = CurrentOrRaise(__LINE__);
    ThrowIfFailed(set->SetHeight(value), set);
}

void CScreenInfo::SetOutputStart(double value)
{
    IOutputParam* set = CurrentOrRaise(__LINE__);
    ThrowIfFailed(set->SetStart(value), set);
}

void CScreenInfo::SetOutputSpeed(double value)
{
    IOutputParam* set = CurrentOrRaise(__LINE__);
    ThrowIfFailed(set->SetSpeed(value), set);
}

void CScreenInfo::SetOutputFocus(double value)
{
    IOutputParam* set = CurrentOrRaise(__LINE__);
    ThrowIfFailed(set->SetFocus(value), set);
}

void CScreenInfo::SetOutputPower(double value)
{
    IOutputParam* set = CurrentOrRaise(__LINE__);
    ThrowIfFailed(set->SetPower(value), set);
}

void CScreenInfo::SetOutputPulsLength(double value)
{
    IOutputParam* set = CurrentOrRaise(__LINE__);
    ThrowIfFailed(set->SetPulsLength(value), set);
}

// The mode can be set whatever m_eDevice holds; no comparison with the screen's device is made
// here, nor for the plotter mode below.
void CScreenInfo::SetEngraverOutputMode(_EngraverMode value)
{
    IOutputParam* set = CurrentOrRaise(__LINE__);
    ThrowIfFailed(set->SetEngraverOutputMode(value), set);
}

void CScreenInfo::SetPlotterOutputMode(_PlotterMode value)
{
    IOutputParam* set = CurrentOrRaise(__LINE__);
    ThrowIfFailed(set->SetPlotterOutputMode(value), set);
}

void CScreenInfo::SetOutputTime(unsigned int value)
{
    IOutputParam* set = CurrentOrRaise(__LINE__);
    ThrowIfFailed(set->SetTime(value), set);
}

void CScreenInfo::SetOutputStartPositionX(double value)
{
    IOutputParam* set = CurrentOrRaise(__LINE__);
    ThrowIfFailed(set->SetStartPositionX(value), set);
}

// X and Y are two separate calls, so when this one fails an X set just before remains in the set.
void CScreenInfo::SetOutputStartPositionY(double value)
{
    IOutputParam* set = CurrentOrRaise(__LINE__);
    ThrowIfFailed(set->SetStartPositionY(value), set);
}
