// The screen info header's plain per-screen forwarders: each checks the screen number, calls the
// screen's operation for the same value and records what it throws under the method's marks.
// None sends an event; SetOutputable alone marks the pattern modified.
#include "Basic/APP/FileData/ColorInfo/screeninfounit/ScreenInfoHeader.h"
#include "Basic/APP/FileData/ColorInfo/screeninfounit/detail/HeaderGuard.h"

// The name comes back as a BSTR that passes to the caller, who must release it with SysFreeString,
// as the cleanup in GetWrongPPs does with the names it takes from the same screen call.
HRESULT CScreenInfoHeader::GetName(USHORT u_usScreenNr, BSTR* u_pstrName)
{
    // The output pointer is tested before OnScreen is entered. A null pointer therefore gives
    // E_POINTER even when the screen number is bad as well, and this early return leaves no error
    // recorded.
    if (!u_pstrName)
        return E_POINTER;
    // __LINE__ expands here, in the forwarder, so a recorded error points at this method and not
    // at the shared guard. The lambda captures by reference, which works because it runs before
    // this call returns.
    return OnScreen<kR>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        s.GetName(u_pstrName);
    });
}

// The string goes to the screen as it comes. A null BSTR stands for an empty string by COM
// convention, so it is not answered with E_POINTER the way a null output pointer is.
HRESULT CScreenInfoHeader::SetProductionName(USHORT u_usScreenNr, BSTR u_strProductionName)
{
    return OnScreen<kM>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        s.SetProductionName(u_strProductionName);
    });
}

// Only the name is handed over. The screen does the rest, and its status can be read afterwards
// with GetPPStatus.
HRESULT CScreenInfoHeader::SetPPDataFromCalibrator(USHORT u_usScreenNr, BSTR u_bstrPPName)
{
    return OnScreen<kM>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        s.SetPPDataFromCalibrator(u_bstrPPName);
    });
}

// The caller owns the returned BSTR and must free it. GetWrongPPs asks the screen for this same
// name when it reports a screen whose status is ePPNotFound.
HRESULT CScreenInfoHeader::GetProductionName(USHORT u_usScreenNr, BSTR* u_pstrProductionName)
{
    if (!u_pstrProductionName)
        return E_POINTER;
    return OnScreen<kR>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        s.GetProductionName(u_pstrProductionName);
    });
}

// The status is assigned only after the screen has answered. If the screen number is refused or
// the screen throws, the caller's variable keeps its old value.
HRESULT CScreenInfoHeader::GetPPStatus(USHORT u_usScreenNr, _EPPStatus* u_pePPStatus)
{
    if (!u_pePPStatus)
        return E_POINTER;
    return OnScreen<kNone>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        *u_pePPStatus = s.GetPPStatus();
    });
}

// The status set here decides what GetWrongPPs reports: from screen 1 on, each screen whose status
// is not ePPCorrect ends up in its list.
HRESULT CScreenInfoHeader::SetPPStatus(USHORT u_usScreenNr, _EPPStatus u_ePPStatus)
{
    return OnScreen<kNone>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        s.SetPPStatus(u_ePPStatus);
    });
}

// The matching setter is not a plain forwarder. SetNrOfShades accepts only 2, 256 or 4096, tells
// the observers and has the overlay structures updated.
HRESULT CScreenInfoHeader::GetNrOfShades(USHORT u_usScreenNr, USHORT* u_pusNrOfShades)
{
    if (!u_pusNrOfShades)
        return E_POINTER;
    return OnScreen<kNone>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        *u_pusNrOfShades = s.GetNrOfShades();
    });
}

// The interface carries flags as char while the screen takes a bool. The comparison with 0 makes
// any non-zero value, such as 1, 2 or -1, select the screen.
HRESULT CScreenInfoHeader::SelectForPrinting(USHORT u_usScreenNr, char u_boSelect)
{
    return OnScreen<kNone>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        s.SelectForPrinting(u_boSelect != 0);
    });
}

// The bool is turned into exactly 1 or 0, so a value passed to SelectForPrinting as 2 would be
// read back as 1 and not as 2.
HRESULT CScreenInfoHeader::IsSelectedForPrinting(USHORT u_usScreenNr, char* u_pboSelected)
{
    if (!u_pboSelected)
        return E_POINTER;
    return OnScreen<kNone>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        *u_pboSelected = s.IsSelectedForPrinting() ? 1 : 0;
    });
}

// Answers for one shade of one screen. The shade number is not checked here but left to the
// screen, and its result is handed on without being reduced to 1 or 0. For the question over all
// screens use IsAnythingProtected, which reads a cached flag.
HRESULT CScreenInfoHeader::IsProtected(USHORT u_usScreenNr, int u_inShadeNr, char* u_pboProtected)
{
    if (!u_pboProtected)
        return E_POINTER;
    return OnScreen<kNone>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        *u_pboProtected = s.IsProtected(u_inShadeNr);
    });
}

// Marks one shade and passes the flag on unconverted. Unlike SetMark with its update flag set, it
// neither informs observers nor has the overlay structures updated, so a caller who needs that
// must see to it separately.
HRESULT CScreenInfoHeader::Mark(USHORT u_usScreenNr, int u_inShadeNr, char u_boMark)
{
    return OnScreen<kNone>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        s.Mark(u_inShadeNr, u_boMark);
    });
}

// Reads back one shade only. IsScreenMarked puts the same question to the screen for each shade in
// turn, from 0 up, and stops at the first marked one.
HRESULT CScreenInfoHeader::IsMarked(USHORT u_usScreenNr, int u_inShadeNr, char* u_pboMarked)
{
    if (!u_pboMarked)
        return E_POINTER;
    return OnScreen<kNone>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        *u_pboMarked = s.IsMarked(u_inShadeNr);
    });
}

// Delivered by assignment after the screen's getter returns, so a refused screen number leaves the
// caller's double untouched.
HRESULT CScreenInfoHeader::GetScaleFactor(USHORT u_usScreenNr, double* u_pdbScaleFactor)
{
    if (!u_pdbScaleFactor)
        return E_POINTER;
    return OnScreen<kNone>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        *u_pdbScaleFactor = s.GetScaleFactor();
    });
}

// Gives exactly 1 or 0, the same two values that SetWasRastered distinguishes.
HRESULT CScreenInfoHeader::GetWasRastered(USHORT u_usScreenNr, char* u_pboWasRastered)
{
    if (!u_pboWasRastered)
        return E_POINTER;
    return OnScreen<kNone>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        *u_pboWasRastered = s.GetWasRastered() ? 1 : 0;
    });
}

// Non-zero counts as true. Only the screen's flag is touched: the pattern is not marked modified
// and no observer hears of it.
HRESULT CScreenInfoHeader::SetWasRastered(USHORT u_usScreenNr, char u_boWasRastered)
{
    return OnScreen<kNone>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        s.SetWasRastered(u_boWasRastered != 0);
    });
}

// Size and array are delivered together, so both pointers must be given, even by a caller
// interested in the size alone. The transparency flag is reduced to a bool first, so 1 and 2 ask
// for the same thing.
HRESULT CScreenInfoHeader::GetProtect(USHORT u_usScreenNr, char u_boTransparency, int* u_pinSize, char** u_ppaboProtect)
{
    if (!u_pinSize || !u_ppaboProtect)
        return E_POINTER;
    // The screen writes straight into the caller's two variables. After a failed call neither
    // should be relied on, since nothing here resets them.
    return OnScreen<kRM>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        s.GetProtect(u_boTransparency != 0, u_pinSize, u_ppaboProtect);
    });
}

// Works like GetProtect but for the marks, with the same demand that both output pointers are
// given.
HRESULT CScreenInfoHeader::GetMark(USHORT u_usScreenNr, char u_boTransparency, int* u_pinSize, char** u_ppaboMark)
{
    if (!u_pinSize || !u_ppaboMark)
        return E_POINTER;
    return OnScreen<kRM>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        s.GetMark(u_boTransparency != 0, u_pinSize, u_ppaboMark);
    });
}

// Assigned after the screen's getter returns, so the variable changes only on success.
HRESULT CScreenInfoHeader::GetDevice(USHORT u_usScreenNr, _OutputDevice* u_peDevice)
{
    if (!u_peDevice)
        return E_POINTER;
    return OnScreen<kNone>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        *u_peDevice = s.GetDevice();
    });
}

// Stores the device and nothing else. The output modes for engraver and plotter have setters of
// their own and are not adjusted by this method.
HRESULT CScreenInfoHeader::SetDevice(USHORT u_usScreenNr, _OutputDevice u_eDevice)
{
    return OnScreen<kNone>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        s.SetDevice(u_eDevice);
    });
}

// The flag is inverted on its way to the screen: 0 from the caller becomes true and any other
// value becomes false.
HRESULT CScreenInfoHeader::SetPPApproved(USHORT u_usScreenNr, char u_boPPApproved)
{
    return OnScreen<kNone>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        // GetPPApproved inverts in the same way, so the pair must be changed together. A caller's
        // 1 is passed on as false, and a false from the screen is read back as 1; inverting on one
        // side only would flip the value for callers.
        s.SetPPApproved(u_boPPApproved == 0);
    });
}

// Undoes the inversion made by SetPPApproved, so true in the screen is reported as 0 and false as
// 1. Code that talks to the screen directly sees the opposite of what callers of this interface
// see.
HRESULT CScreenInfoHeader::GetPPApproved(USHORT u_usScreenNr, char* u_pboPPApproved)
{
    if (!u_pboPPApproved)
        return E_POINTER;
    return OnScreen<kNone>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        *u_pboPPApproved = s.GetPPApproved() ? 0 : 1;
    });
}

// Type and mesh are set in one call, although GetScreenType and GetMesh read them one at a time.
// To change just one, a caller has to read the other first and pass it back in.
HRESULT CScreenInfoHeader::SetScreen(USHORT u_usScreenNr, _ScreenType u_eScreenType, unsigned int u_uiMesh)
{
    return OnScreen<kNone>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        s.SetScreen(u_eScreenType, u_uiMesh);
    });
}

// Reads the first half of what SetScreen stores.
HRESULT CScreenInfoHeader::GetScreenType(USHORT u_usScreenNr, _ScreenType* u_peScreenType)
{
    if (!u_peScreenType)
        return E_POINTER;
    return OnScreen<kNone>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        *u_peScreenType = s.GetScreenType();
    });
}

// Reads the second half of what SetScreen stores, as an unsigned number.
HRESULT CScreenInfoHeader::GetMesh(USHORT u_usScreenNr, unsigned int* u_puiMesh)
{
    if (!u_puiMesh)
        return E_POINTER;
    return OnScreen<kNone>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        *u_puiMesh = s.GetMesh();
    });
}

// Sets five raster values at once; each has its own getter below. Angle, size and level are all
// doubles, so the compiler does not notice when two of them are swapped and the order of the
// arguments has to be kept with care.
HRESULT CScreenInfoHeader::SetRasterParameter(USHORT u_usScreenNr, double u_dbRasterAngle, double u_dbRasterSize, _RasterMode u_eRasterMode, _RasterCorr u_eRasterCorr, double u_dbRasterLevel)
{
    return OnScreen<kR>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        s.SetRasterParameter(u_dbRasterAngle, u_dbRasterSize, u_eRasterMode, u_eRasterCorr, u_dbRasterLevel);
    });
}

// Here the screen gets the caller's pointer and writes the value itself, while GetMesh and its
// like assign a returned value. What the variable holds after an exception is thus up to the
// screen.
HRESULT CScreenInfoHeader::GetRasterAngle(USHORT u_usScreenNr, double* u_pdbRasterAngle)
{
    if (!u_pdbRasterAngle)
        return E_POINTER;
    return OnScreen<kR>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        s.GetRasterAngle(u_pdbRasterAngle);
    });
}

HRESULT CScreenInfoHeader::GetRasterSize(USHORT u_usScreenNr, double* u_pdbRasterSize)
{
    if (!u_pdbRasterSize)
        return E_POINTER;
    return OnScreen<kR>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        s.GetRasterSize(u_pdbRasterSize);
    });
}

// The correction is one of the five values of SetRasterParameter and has no setter of its own
// among these forwarders.
HRESULT CScreenInfoHeader::GetRasterCorrection(USHORT u_usScreenNr, _RasterCorr* u_peRasterCorr)
{
    if (!u_peRasterCorr)
        return E_POINTER;
    return OnScreen<kR>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        s.GetRasterCorrection(u_peRasterCorr);
    });
}

HRESULT CScreenInfoHeader::GetRasterLevel(USHORT u_usScreenNr, double* u_pdbRasterLevel)
{
    if (!u_pdbRasterLevel)
        return E_POINTER;
    return OnScreen<kR>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        s.GetRasterLevel(u_pdbRasterLevel);
    });
}

HRESULT CScreenInfoHeader::GetRasterMode(USHORT u_usScreenNr, _RasterMode* u_peRasterMode)
{
    if (!u_peRasterMode)
        return E_POINTER;
    return OnScreen<kR>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        s.GetRasterMode(u_peRasterMode);
    });
}

// The size is an int and the elements are USHORT, so the size counts values and not bytes if it is
// passed back to SetRasterGraph. Both pointers are required.
HRESULT CScreenInfoHeader::GetRasterGraph(USHORT u_usScreenNr, int* u_pinSize, USHORT** u_ppusRasterGraph)
{
    if (!u_pinSize || !u_ppusRasterGraph)
        return E_POINTER;
    return OnScreen<kR>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        s.GetRasterGraph(u_pinSize, u_ppusRasterGraph);
    });
}

// The size must match the number of values behind the pointer, because neither is checked here and
// the screen has no other way to learn the length.
HRESULT CScreenInfoHeader::SetRasterGraph(USHORT u_usScreenNr, int u_inSize, USHORT* u_pusRasterGraph)
{
    return OnScreen<kR>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        s.SetRasterGraph(u_inSize, u_pusRasterGraph);
    });
}

// Switches the mode only. The graph values themselves are changed by SetRasterGraph,
// SetDefaultRasterGraph or SetSplinePointsForRaster, and this call does not touch them on its own
// level.
HRESULT CScreenInfoHeader::SetRasterGraphMode(USHORT u_usScreenNr, _ERasterGraphMode u_eRasterGraphMode)
{
    return OnScreen<kR>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        s.SetRasterGraphMode(u_eRasterGraphMode);
    });
}

HRESULT CScreenInfoHeader::GetRasterGraphMode(USHORT u_usScreenNr, _ERasterGraphMode* u_peRasterGraphMode)
{
    if (!u_peRasterGraphMode)
        return E_POINTER;
    return OnScreen<kR>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        s.GetRasterGraphMode(u_peRasterGraphMode);
    });
}

// The count is a USHORT, so one call can describe at most 65535 points, while SetRasterGraph takes
// its size as an int.
HRESULT CScreenInfoHeader::SetSplinePointsForRaster(USHORT u_usScreenNr, USHORT u_usCount, USHORT* u_pusPoints)
{
    return OnScreen<kR>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        s.SetSplinePointsForRaster(u_usCount, u_pusPoints);
    });
}

// Count and points belong together and both pointers must be given. The count has the same USHORT
// type as in the setter, so it can be handed back unchanged.
HRESULT CScreenInfoHeader::GetSplinePointsForRaster(USHORT u_usScreenNr, USHORT* u_pusCount, USHORT** u_ppusPoints)
{
    if (!u_pusCount || !u_ppusPoints)
        return E_POINTER;
    return OnScreen<kR>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        s.GetSplinePointsForRaster(u_pusCount, u_ppusPoints);
    });
}

// Only a size is passed, so the graph's values have to come from the screen itself.
HRESULT CScreenInfoHeader::SetDefaultRasterGraph(USHORT u_usScreenNr, int u_inSize)
{
    return OnScreen<kR>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        s.SetDefaultRasterGraph(u_inSize);
    });
}

// The value goes through as given. No unit or range is enforced at this level, so a limit can only
// come from the screen.
HRESULT CScreenInfoHeader::SetOpenArea(USHORT u_usScreenNr, double u_dbOpenArea)
{
    return OnScreen<kR>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        s.SetOpenArea(u_dbOpenArea);
    });
}

HRESULT CScreenInfoHeader::GetOpenArea(USHORT u_usScreenNr, double* u_pdbOpenArea)
{
    if (!u_pdbOpenArea)
        return E_POINTER;
    return OnScreen<kR>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        s.GetOpenArea(u_pdbOpenArea);
    });
}

// Nothing but the screen number is passed, so the caller cannot influence the defaults; single
// values can be changed afterwards with the SetOutput methods.
HRESULT CScreenInfoHeader::SetOutputDefault(USHORT u_usScreenNr)
{
    return OnScreen<kR>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        s.SetOutputDefault();
    });
}

// Changes the screen first and then marks the pattern modified, so that the change counts as
// unsaved work. No other forwarder here needs the pattern.
HRESULT CScreenInfoHeader::SetOutputable(USHORT u_usScreenNr, char u_boOutputable)
{
    return OnScreen<kR>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        s.SetOutputable(u_boOutputable != 0);
        // The pattern is looked up only after the screen has been changed. If it is missing, or
        // SetModifiedFlag fails, the call reports an error although the screen already holds the
        // new value.
        IPattern* pattern = PatternOrRaise(__LINE__);
        ThrowIfFailed(pattern->SetModifiedFlag(1), pattern);
    });
}

// The result is a USHORT although SetOutputable takes a char, so callers need a variable of the
// wider type.
HRESULT CScreenInfoHeader::GetOutputable(USHORT u_usScreenNr, USHORT* u_pusOutputable)
{
    if (!u_pusOutputable)
        return E_POINTER;
    return OnScreen<kR>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        s.GetOutputable(u_pusOutputable);
    });
}

// This and the getters down to GetOutputTime each fetch a single output value. A caller reading
// several makes several calls, each with its own screen number check and its own result to test.
HRESULT CScreenInfoHeader::GetOutputRepeatsInCircumference(USHORT u_usScreenNr, unsigned int* u_puiRepeatsInCircumference)
{
    if (!u_puiRepeatsInCircumference)
        return E_POINTER;
    return OnScreen<kR>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        s.GetOutputRepeatsInCircumference(u_puiRepeatsInCircumference);
    });
}

HRESULT CScreenInfoHeader::GetOutputCircumference(USHORT u_usScreenNr, double* u_pdbCircumference)
{
    if (!u_pdbCircumference)
        return E_POINTER;
    return OnScreen<kR>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        s.GetOutputCircumference(u_pdbCircumference);
    });
}

HRESULT CScreenInfoHeader::GetOutputRepeatWidth(USHORT u_usScreenNr, double* u_pdbRepeatWidth)
{
    if (!u_pdbRepeatWidth)
        return E_POINTER;
    return OnScreen<kR>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        s.GetOutputRepeatWidth(u_pdbRepeatWidth);
    });
}

HRESULT CScreenInfoHeader::GetOutputRepeatHeight(USHORT u_usScreenNr, double* u_pdbRepeatHeight)
{
    if (!u_pdbRepeatHeight)
        return E_POINTER;
    return OnScreen<kR>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        s.GetOutputRepeatHeight(u_pdbRepeatHeight);
    });
}

HRESULT CScreenInfoHeader::GetOutputDrop(USHORT u_usScreenNr, double* u_pdbDrop)
{
    if (!u_pdbDrop)
        return E_POINTER;
    return OnScreen<kR>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        s.GetOutputDrop(u_pdbDrop);
    });
}

// The kind is kept apart from the drop value: GetOutputDrop and this method have to be called
// together to learn both.
HRESULT CScreenInfoHeader::GetOutputDropKind(USHORT u_usScreenNr, _EDropKind* u_peDropKind)
{
    if (!u_peDropKind)
        return E_POINTER;
    return OnScreen<kR>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        s.GetOutputDropKind(u_peDropKind);
    });
}

// Horizontal and vertical resolution are separate values, so neither can be assumed to follow from
// the other.
HRESULT CScreenInfoHeader::GetOutputHRes(USHORT u_usScreenNr, double* u_pdbHRes)
{
    if (!u_pdbHRes)
        return E_POINTER;
    return OnScreen<kR>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        s.GetOutputHRes(u_pdbHRes);
    });
}

HRESULT CScreenInfoHeader::GetOutputVRes(USHORT u_usScreenNr, double* u_pdbVRes)
{
    if (!u_pdbVRes)
        return E_POINTER;
    return OnScreen<kR>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        s.GetOutputVRes(u_pdbVRes);
    });
}

HRESULT CScreenInfoHeader::GetOutputWidth(USHORT u_usScreenNr, double* u_pdbWidth)
{
    if (!u_pdbWidth)
        return E_POINTER;
    return OnScreen<kR>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        s.GetOutputWidth(u_pdbWidth);
    });
}

HRESULT CScreenInfoHeader::GetOutputHeight(USHORT u_usScreenNr, double* u_pdbHeight)
{
    if (!u_pdbHeight)
        return E_POINTER;
    return OnScreen<kR>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        s.GetOutputHeight(u_pdbHeight);
    });
}

HRESULT CScreenInfoHeader::GetOutputStart(USHORT u_usScreenNr, double* u_pdbStart)
{
    if (!u_pdbStart)
        return E_POINTER;
    return OnScreen<kR>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        s.GetOutputStart(u_pdbStart);
    });
}

HRESULT CScreenInfoHeader::GetOutputSpeed(USHORT u_usScreenNr, double* u_pdbSpeed)
{
    if (!u_pdbSpeed)
        return E_POINTER;
    return OnScreen<kR>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        s.GetOutputSpeed(u_pdbSpeed);
    });
}

HRESULT CScreenInfoHeader::GetOutputFocus(USHORT u_usScreenNr, double* u_pdbFocus)
{
    if (!u_pdbFocus)
        return E_POINTER;
    return OnScreen<kR>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        s.GetOutputFocus(u_pdbFocus);
    });
}

// Engraver and plotter each have a mode with its own enumeration. This getter does not look at the
// screen's device, so the caller has to know which of the two modes applies.
HRESULT CScreenInfoHeader::GetEngraverOutputMode(USHORT u_usScreenNr, _EngraverMode* u_peEngraverMode)
{
    if (!u_peEngraverMode)
        return E_POINTER;
    return OnScreen<kR>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        s.GetEngraverOutputMode(u_peEngraverMode);
    });
}

HRESULT CScreenInfoHeader::GetPlotterOutputMode(USHORT u_usScreenNr, _PlotterMode* u_pePlotterMode)
{
    if (!u_pePlotterMode)
        return E_POINTER;
    return OnScreen<kR>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        s.GetPlotterOutputMode(u_pePlotterMode);
    });
}

HRESULT CScreenInfoHeader::GetOutputPower(USHORT u_usScreenNr, double* u_pdbPower)
{
    if (!u_pdbPower)
        return E_POINTER;
    return OnScreen<kR>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        s.GetOutputPower(u_pdbPower);
    });
}

HRESULT CScreenInfoHeader::GetOutputPulsLength(USHORT u_usScreenNr, double* u_pdbPulsLength)
{
    if (!u_pdbPulsLength)
        return E_POINTER;
    return OnScreen<kR>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        s.GetOutputPulsLength(u_pdbPulsLength);
    });
}

// The time is a whole unsigned number, unlike the doubles used for speed, focus, power and pulse
// length.
HRESULT CScreenInfoHeader::GetOutputTime(USHORT u_usScreenNr, unsigned int* u_puiTime)
{
    if (!u_puiTime)
        return E_POINTER;
    return OnScreen<kR>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        s.GetOutputTime(u_puiTime);
    });
}

// This and the setters down to SetOutputTime each change one value. They are independent calls:
// when a later one fails, the values already set stay as they are.
HRESULT CScreenInfoHeader::SetOutputRepeatsInCircumference(USHORT u_usScreenNr, unsigned int u_uiRepeatsInCircumference)
{
    return OnScreen<kR>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        s.SetOutputRepeatsInCircumference(u_uiRepeatsInCircumference);
    });
}

HRESULT CScreenInfoHeader::SetOutputCircumference(USHORT u_usScreenNr, double u_dbCircumference)
{
    return OnScreen<kR>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        s.SetOutputCircumference(u_dbCircumference);
    });
}

// Sets the width only; the height has to be set by its own call when both change.
HRESULT CScreenInfoHeader::SetOutputRepeatWidth(USHORT u_usScreenNr, double u_dbRepeatWidth)
{
    return OnScreen<kR>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        s.SetOutputRepeatWidth(u_dbRepeatWidth);
    });
}

HRESULT CScreenInfoHeader::SetOutputRepeatHeight(USHORT u_usScreenNr, double u_dbRepeatHeight)
{
    return OnScreen<kR>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        s.SetOutputRepeatHeight(u_dbRepeatHeight);
    });
}

HRESULT CScreenInfoHeader::SetOutputDrop(USHORT u_usScreenNr, double u_dbDrop)
{
    return OnScreen<kR>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        s.SetOutputDrop(u_dbDrop);
    });
}

// Changes the kind without touching the number that was passed to SetOutputDrop.
HRESULT CScreenInfoHeader::SetOutputDropKind(USHORT u_usScreenNr, _EDropKind u_eDropKind)
{
    return OnScreen<kR>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        s.SetOutputDropKind(u_eDropKind);
    });
}

HRESULT CScreenInfoHeader::SetOutputHRes(USHORT u_usScreenNr, double u_dbHRes)
{
    return OnScreen<kR>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        s.SetOutputHRes(u_dbHRes);
    });
}

HRESULT CScreenInfoHeader::SetOutputVRes(USHORT u_usScreenNr, double u_dbVRes)
{
    return OnScreen<kR>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        s.SetOutputVRes(u_dbVRes);
    });
}

HRESULT CScreenInfoHeader::SetOutputWidth(USHORT u_usScreenNr, double u_dbWidth)
{
    return OnScreen<kR>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        s.SetOutputWidth(u_dbWidth);
    });
}

HRESULT CScreenInfoHeader::SetOutputHeight(USHORT u_usScreenNr, double u_dbHeight)
{
    return OnScreen<kR>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        s.SetOutputHeight(u_dbHeight);
    });
}

// One value of its own, separate from the start positions X and Y below.
HRESULT CScreenInfoHeader::SetOutputStart(USHORT u_usScreenNr, double u_dbStart)
{
    return OnScreen<kR>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        s.SetOutputStart(u_dbStart);
    });
}

HRESULT CScreenInfoHeader::SetOutputSpeed(USHORT u_usScreenNr, double u_dbSpeed)
{
    return OnScreen<kR>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        s.SetOutputSpeed(u_dbSpeed);
    });
}

// X and Y are set by two calls. If the second one fails, the screen is left with the new X and the
// old Y.
HRESULT CScreenInfoHeader::SetOutputStartPositionX(USHORT u_usScreenNr, double u_dbStartPositionX)
{
    return OnScreen<kR>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        s.SetOutputStartPositionX(u_dbStartPositionX);
    });
}

HRESULT CScreenInfoHeader::GetOutputStartPositionX(USHORT u_usScreenNr, double* u_pdbStartPositionX)
{
    if (!u_pdbStartPositionX)
        return E_POINTER;
    return OnScreen<kR>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        s.GetOutputStartPositionX(u_pdbStartPositionX);
    });
}

HRESULT CScreenInfoHeader::SetOutputStartPositionY(USHORT u_usScreenNr, double u_dbStartPositionY)
{
    return OnScreen<kR>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        s.SetOutputStartPositionY(u_dbStartPositionY);
    });
}

HRESULT CScreenInfoHeader::GetOutputStartPositionY(USHORT u_usScreenNr, double* u_pdbStartPositionY)
{
    if (!u_pdbStartPositionY)
        return E_POINTER;
    return OnScreen<kR>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        s.GetOutputStartPositionY(u_pdbStartPositionY);
    });
}

HRESULT CScreenInfoHeader::SetOutputFocus(USHORT u_usScreenNr, double u_dbFocus)
{
    return OnScreen<kR>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        s.SetOutputFocus(u_dbFocus);
    });
}

HRESULT CScreenInfoHeader::SetOutputPower(USHORT u_usScreenNr, double u_dbPower)
{
    return OnScreen<kR>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        s.SetOutputPower(u_dbPower);
    });
}

HRESULT CScreenInfoHeader::SetOutputPulsLength(USHORT u_usScreenNr, double u_dbPulsLength)
{
    return OnScreen<kR>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        s.SetOutputPulsLength(u_dbPulsLength);
    });
}

// The mode is handed over whatever device the screen is set to, so it can be prepared before
// SetDevice is called.
HRESULT CScreenInfoHeader::SetEngraverOutputMode(USHORT u_usScreenNr, _EngraverMode u_eEngraverMode)
{
    return OnScreen<kR>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        s.SetEngraverOutputMode(u_eEngraverMode);
    });
}

HRESULT CScreenInfoHeader::SetPlotterOutputMode(USHORT u_usScreenNr, _PlotterMode u_ePlotterMode)
{
    return OnScreen<kR>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        s.SetPlotterOutputMode(u_ePlotterMode);
    });
}

HRESULT CScreenInfoHeader::SetOutputTime(USHORT u_usScreenNr, unsigned int u_uiTime)
{
    return OnScreen<kR>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        s.SetOutputTime(u_uiTime);
    });
}

// A 64-bit offset, as in SetOffsetToFirstScreenInfo, which holds the one for the first screen.
// Storing it moves nothing.
HRESULT CScreenInfoHeader::SetOffsetToNext(USHORT u_usScreenNr, ULONGLONG u_ui64OffsetToNext)
{
    return OnScreen<kNone>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        s.SetOffsetToNext(u_ui64OffsetToNext);
    });
}

HRESULT CScreenInfoHeader::GetOffsetToNext(USHORT u_usScreenNr, ULONGLONG* u_pui64OffsetToNext)
{
    if (!u_pui64OffsetToNext)
        return E_POINTER;
    return OnScreen<kNone>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        *u_pui64OffsetToNext = s.GetOffsetToNext();
    });
}

// The pointer goes to the screen without a null test, so a null is the screen's to deal with.
HRESULT CScreenInfoHeader::SetBaseColor(USHORT u_usScreenNr, IBaseColor* u_pIBaseColor)
{
    return OnScreen<kNone>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        s.SetBaseColor(u_pIBaseColor);
    });
}

// The screen writes a bool but the interface hands out a char, so a local stands between them.
HRESULT CScreenInfoHeader::GetShowProtect(USHORT u_usScreenNr, char* u_pboShowProtect)
{
    if (!u_pboShowProtect)
        return E_POINTER;
    return OnScreen<kNone>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        // Starting at false gives a defined 0 even if the screen writes nothing. The caller's char
        // is set only after the call has come back.
        bool on = false;
        s.GetShowProtect(&on);
        *u_pboShowProtect = on ? 1 : 0;
    });
}

// Takes the same detour through a bool as GetShowProtect. SetShowMark compares the screen's flag
// with the requested one before it changes anything.
HRESULT CScreenInfoHeader::GetShowMark(USHORT u_usScreenNr, char* u_pboShowMark)
{
    if (!u_pboShowMark)
        return E_POINTER;
    return OnScreen<kNone>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        bool on = false;
        s.GetShowMark(&on);
        *u_pboShowMark = on ? 1 : 0;
    });
}

// Tells whether this is the screen that RemoveScreen declines to remove. AddScreen makes the first
// screen of an empty list the background.
HRESULT CScreenInfoHeader::IsBackground(USHORT u_usScreenNr, char* u_pboBackground)
{
    if (!u_pboBackground)
        return E_POINTER;
    return OnScreen<kNone>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        bool on = false;
        s.IsBackground(&on);
        *u_pboBackground = on ? 1 : 0;
    });
}

// All three pointers must be given, and one null among them stops the call before the screen
// writes any component.
HRESULT CScreenInfoHeader::GetXYZColor(USHORT u_usScreenNr, float* u_pflX, float* u_pflY, float* u_pflZ)
{
    if (!u_pflX || !u_pflY || !u_pflZ)
        return E_POINTER;
    return OnScreen<kNone>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        s.GetXYZColor(u_pflX, u_pflY, u_pflZ);
    });
}

// The caller's pointer is cleared inside the lambda, after the screen number has been accepted. A
// bad number therefore leaves the old pointer in place, while a getter that throws or delivers
// nothing leaves null.
HRESULT CScreenInfoHeader::GetEngraver(USHORT u_usScreenNr, IOutputParam** u_ppIOutputParam)
{
    if (!u_ppIOutputParam)
        return E_POINTER;
    return OnScreen<kNone>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        *u_ppIOutputParam = nullptr;
        // The getter receives a pointer that is already null, so an old value in the caller's
        // variable cannot be mistaken for a result.
        s.GetEngraver(u_ppIOutputParam);
    });
}

// Follows GetEngraver, with the same clearing once the screen number is accepted.
HRESULT CScreenInfoHeader::GetExposer(USHORT u_usScreenNr, IOutputParam** u_ppIOutputParam)
{
    if (!u_ppIOutputParam)
        return E_POINTER;
    return OnScreen<kNone>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        *u_ppIOutputParam = nullptr;
        s.GetExposer(u_ppIOutputParam);
    });
}

// Follows GetEngraver too. The three getters share one interface type, so the method called is all
// that tells the caller which parameters were returned.
HRESULT CScreenInfoHeader::GetPlotter(USHORT u_usScreenNr, IOutputParam** u_ppIOutputParam)
{
    if (!u_ppIOutputParam)
        return E_POINTER;
    return OnScreen<kNone>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        *u_ppIOutputParam = nullptr;
        s.GetPlotter(u_ppIOutputParam);
    });
}

// Goes from a screen to its packages; GetScreensFromSecondaryPackage answers the reverse question.
// Count and array are filled together, so both pointers are required.
HRESULT CScreenInfoHeader::GetInvolvedPackages(USHORT u_usScreenNr, USHORT* u_pusNrOfPackages, USHORT** u_ppusPackages)
{
    if (!u_pusNrOfPackages || !u_ppusPackages)
        return E_POINTER;
    return OnScreen<kM>(u_usScreenNr, __LINE__, [&](CScreenInfo& s) {
        s.GetInvolvedPackages(u_pusNrOfPackages, u_ppusPackages);
    });
}
