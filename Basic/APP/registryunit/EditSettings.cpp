/*
 * Holds the editor's tool options in plain members and ties each to a named value of the settings
 * store. The constructor does the real work: it gives every member its built-in value and then
 * enters it in the group's table, which the inherited loading code works from. After that each
 * interface method is one call to a base class helper, which gets the member and the caller's
 * value or pointer. A new option therefore needs a member, an initial value, a table entry and its
 * pair of methods, and the compiler does not notice a forgotten table entry.
 */
#include "Basic/APP/registryunit/EditSettings.h"

#include "Basic/APP/registryunit/OmbraRegistry.h"

// The owner must not be null, since its Identity() is called for the first base before anything
// else is built. Members are initialised in the order of their declaration in the class, not of
// this list, so the two are kept in the same order. These initial values are the only built-in
// ones: no constants or default methods repeat them, so a changed default is changed here alone.
CEditSettings::CEditSettings(COmbraRegistry* owner)
    : CGroupFace<IEditSettings>(owner->Identity()),
      CSettingsGroup(owner, 210, "Edit Settings", __FILE__),
      m_uiEditModuleIndex(0),
      m_eEditAlgorithm(EditAlgorithm_DrawNormal),
      m_boEdgeToEdge(0),
      m_uiOpacity(100),
      m_eHModifyMode(EditHModity_Darken),
      m_boDarkTones(0),
      m_boMiddleTones(1),
      m_boLightTones(0),
      m_eTransferToneMode(EditTransferTone_Copy),
      m_uiTransferToneColor(0),
      m_boTransferToneUseBG(0),
      m_usSmudgeSize(0),
      m_uiSmudgeFilterIntensity(50),
      m_uiSharpenFilterIntensity(50),
      m_inEmbossStartX(0),
      m_inEmbossStartY(0),
      m_dbEmbossScaleX(100.0),
      m_dbEmbossScaleY(100.0),
      m_strEmbossFileName(),
      m_uiEmbossParameter1(100),
      m_uiEmbossParameter2(100),
      m_eEmbossMode(EditEmboss_Create),
      m_uiFingerIntensity(50),
      m_uiAirBrushDensity(20),
      m_uiAirBrushGauss(0),
      m_uiAirBrushMinDot(0),
      m_uiAirBrushMaxDot(0),
      m_eAirBrushMode(AirBrushMode_Soft),
      m_uiBrushMinPressureCursorSizePercent(0),
      m_uiBrushDrawDistance(25),
      m_boBowFadeShade(0),
      m_boBowFadeWidth(0),
      m_boBowUseLastPoint(0),
      m_boBoxConturMode(0),
      m_boBoxFillMode(1),
      m_boEllipseConturMode(0),
      m_boEllipseFillMode(1),
      m_boFillConturMode(0),
      m_inFillTolerance(0),
      m_inFillMode(0),
      m_boLineFadeShade(0),
      m_boLineFadeWidth(0),
      m_boLineUseLastPoint(0),
      m_boPolygonConturMode(0),
      m_boPolygonFillMode(1),
      m_boSplineFadeShade(0),
      m_boSplineFadeWidth(0),
      m_boSplineUseLastPoint(0)
{
    // Each entry gives the stored name, the version 210 and the member. The name is what finds the
    // value in the store, so renaming one cuts it off from what users have saved, while a member
    // can be renamed freely. The stored name and the method name may differ, as here, where
    // "plugin" stands for the module index.
    Value("Edit plugin index", 210, m_uiEditModuleIndex);
    Value("Edit algorithm", 210, m_eEditAlgorithm);
    Value("Edge to edge", 210, m_boEdgeToEdge);
    Value("Opacity", 210, m_uiOpacity);
    Value("H-Modify mode", 210, m_eHModifyMode);
    // Three separate flags, not one choice: no setter clears the other two, so any mix can be
    // stored. A fresh group has only the middle tones on.
    Value("Dark tones", 210, m_boDarkTones);
    Value("Middle tones", 210, m_boMiddleTones);
    Value("Light tones", 210, m_boLightTones);
    Value("Transfer tone mode", 210, m_eTransferToneMode);
    Value("Transfer tone color", 210, m_uiTransferToneColor);
    Value("Transfer tone use BG", 210, m_boTransferToneUseBG);
    // A stored 70000 would thus arrive as 70000 - 65536 = 4464, while values up to 65535 come
    // through unchanged.
    Value("Smudge size", 210, m_usSmudgeSize);  // read through 32 bits, the low 16 taken
    Value("Smudge filter intensity", 210, m_uiSmudgeFilterIntensity);
    Value("Sharpen filter intensity", 210, m_uiSharpenFilterIntensity);
    // Start, scale and parameter are set in pairs through the interface but stored as two values
    // each, so each half has its own name and entry.
    Value("Emboss start X", 210, m_inEmbossStartX);
    Value("Emboss start Y", 210, m_inEmbossStartY);
    Value("Emboss scale X", 210, m_dbEmbossScaleX);
    Value("Emboss scale Y", 210, m_dbEmbossScaleY);
    // The one text among the 48 values; it starts empty, which stands for no file chosen yet.
    Value("Emboss filename", 210, m_strEmbossFileName);
    Value("Emboss parameter 1", 210, m_uiEmbossParameter1);
    Value("Emboss parameter 2", 210, m_uiEmbossParameter2);
    Value("Emboss mode", 210, m_eEmbossMode);
    Value("Finger intensity", 210, m_uiFingerIntensity);
    Value("Airbrush density", 210, m_uiAirBrushDensity);
    Value("Airbrush gauss", 210, m_uiAirBrushGauss);
    // The two dot limits are independent entries, both 0 at first. Nothing in this class compares
    // them, so their order is up to the caller.
    Value("Airbrush min. dot", 210, m_uiAirBrushMinDot);
    Value("Airbrush max. dot", 210, m_uiAirBrushMaxDot);
    Value("Airbrush mode", 210, m_eAirBrushMode);
    // The stored name leaves out the unit; the member and its methods say that the number is a
    // percentage.
    Value("Brush min. pressure cursorsize", 210, m_uiBrushMinPressureCursorSizePercent);
    Value("Brush draw distance", 210, m_uiBrushDrawDistance);
    Value("Bow fade shade", 210, m_boBowFadeShade);
    Value("Bow fade width", 210, m_boBowFadeWidth);
    Value("Bow use last point", 210, m_boBowUseLastPoint);
    // Box, ellipse and polygon each have a contour and a fill flag, stored apart. All three start
    // with the contour off and the fill on, and setting one flag leaves the other as it was.
    Value("Box contur mode", 210, m_boBoxConturMode);
    Value("Box fill mode", 210, m_boBoxFillMode);
    Value("Ellipse contur mode", 210, m_boEllipseConturMode);
    Value("Ellipse fill mode", 210, m_boEllipseFillMode);
    Value("Fill contur mode", 210, m_boFillConturMode);
    Value("Fill tolerance", 210, m_inFillTolerance);
    // Unlike the box, ellipse and polygon fill modes, which are char flags, this one is an int
    // belonging to the fill tool itself, next to its tolerance.
    Value("Fill mode", 210, m_inFillMode);
    Value("Line fade shade", 210, m_boLineFadeShade);
    Value("Line fade width", 210, m_boLineFadeWidth);
    Value("Line use last point", 210, m_boLineUseLastPoint);
    Value("Polygon contur mode", 210, m_boPolygonConturMode);
    Value("Polygon fill mode", 210, m_boPolygonFillMode);
    // Bow, line and spline have the same three options but share no storage: a change to one
    // tool's fading leaves the other two alone.
    Value("Spline fade shade", 210, m_boSplineFadeShade);
    Value("Spline fade width", 210, m_boSplineFadeWidth);
    Value("Spline use last point", 210, m_boSplineUseLastPoint);
}

// The pattern of all the setters: the member comes first and the new value second, and the
// helper's HRESULT goes straight back to the caller. The value is handed on as it came, with no
// range check at this level.
HRESULT CEditSettings::SetEditModuleIndex(UINT u_uiIndex) { return Set(m_uiEditModuleIndex, u_uiIndex); }

// The getters turn the order round: the caller's pointer comes first and the member second. The
// pointer is passed on without being read here, so what happens on null is decided in the helper.
HRESULT CEditSettings::GetEditModuleIndex(UINT* u_puiIndex) { return Get(u_puiIndex, m_uiEditModuleIndex); }

// The spelling of this name and of its getter has to match the interface, or the override would
// not compile. The stored name "Edit algorithm" is independent of it.
HRESULT CEditSettings::SetEditAlgortithm(_EEditAlgorithm u_eAlgorithm) { return Set(m_eEditAlgorithm, u_eAlgorithm); }

HRESULT CEditSettings::GetEditAlgortithm(_EEditAlgorithm* u_peAlgorithm) { return Get(u_peAlgorithm, m_eEditAlgorithm); }

// Flags travel as char, the interface's own type, and not as bool; the argument and the member
// have the same type, so no conversion takes place on the way.
HRESULT CEditSettings::SetEdgeToEdge(char u_boEdgeToEdge) { return Set(m_boEdgeToEdge, u_boEdgeToEdge); }

HRESULT CEditSettings::GetEdgeToEdge(char* u_pboEdgeToEdge) { return Get(u_pboEdgeToEdge, m_boEdgeToEdge); }

// The built-in value is 100; the method itself sets no upper limit.
HRESULT CEditSettings::SetOpacity(UINT u_uiOpacity) { return Set(m_uiOpacity, u_uiOpacity); }

HRESULT CEditSettings::GetOpacity(UINT* u_puiOpacity) { return Get(u_puiOpacity, m_uiOpacity); }

HRESULT CEditSettings::SetHModifyMode(_EEditHModify u_eMode) { return Set(m_eHModifyMode, u_eMode); }

HRESULT CEditSettings::GetHModifyMode(_EEditHModify* u_peMode) { return Get(u_peMode, m_eHModifyMode); }

// Changes this flag alone. To move from middle to dark tones a caller must also switch the middle
// tones off, since they are on by default.
HRESULT CEditSettings::SetDarkTones(char u_boDarkTones) { return Set(m_boDarkTones, u_boDarkTones); }

HRESULT CEditSettings::GetDarkTones(char* u_pboDarkTones) { return Get(u_pboDarkTones, m_boDarkTones); }

HRESULT CEditSettings::SetMiddleTones(char u_boMiddleTones) { return Set(m_boMiddleTones, u_boMiddleTones); }

HRESULT CEditSettings::GetMiddleTones(char* u_pboMiddleTones) { return Get(u_pboMiddleTones, m_boMiddleTones); }

HRESULT CEditSettings::SetLightTones(char u_boLightTones) { return Set(m_boLightTones, u_boLightTones); }

HRESULT CEditSettings::GetLightTones(char* u_pboLightTones) { return Get(u_pboLightTones, m_boLightTones); }

// The mode, the color and the background flag of the transfer tone are three separate calls; none
// of them adjusts the other two.
HRESULT CEditSettings::SetTransferToneMode(_EEditTransferTone u_eMode) { return Set(m_eTransferToneMode, u_eMode); }

HRESULT CEditSettings::GetTransferToneMode(_EEditTransferTone* u_peMode) { return Get(u_peMode, m_eTransferToneMode); }

HRESULT CEditSettings::SetTransferToneColor(UINT u_uiColor) { return Set(m_uiTransferToneColor, u_uiColor); }

HRESULT CEditSettings::GetTransferToneColor(UINT* u_puiColor) { return Get(u_puiColor, m_uiTransferToneColor); }

HRESULT CEditSettings::SetTransferToneUseBG(char u_boUseBG) { return Set(m_boTransferToneUseBG, u_boUseBG); }

HRESULT CEditSettings::GetTransferToneUseBG(char* u_pboUseBG) { return Get(u_pboUseBG, m_boTransferToneUseBG); }

// The argument is already 16 bits wide, so narrowing concerns only what is read from the store.
HRESULT CEditSettings::SetSmudgeSize(USHORT u_usSize) { return Set(m_usSmudgeSize, u_usSize); }

HRESULT CEditSettings::GetSmudgeSize(USHORT* u_pusSize) { return Get(u_pusSize, m_usSmudgeSize); }

HRESULT CEditSettings::SetSmudgeFilterIntensity(UINT u_uiIntensity) { return Set(m_uiSmudgeFilterIntensity, u_uiIntensity); }

HRESULT CEditSettings::GetSmudgeFilterIntensity(UINT* u_puiIntensity) { return Get(u_puiIntensity, m_uiSmudgeFilterIntensity); }

HRESULT CEditSettings::SetSharpenFilterIntensity(UINT u_uiIntensity) { return Set(m_uiSharpenFilterIntensity, u_uiIntensity); }

HRESULT CEditSettings::GetSharpenFilterIntensity(UINT* u_puiIntensity) { return Get(u_puiIntensity, m_uiSharpenFilterIntensity); }

// X and Y go to the helper in one call. It takes both members first and then both values, each in
// the order X, Y; all four are int, so a swapped pair would compile without a warning.
HRESULT CEditSettings::SetEmbossStart(int u_inEmbossStartX, int u_inEmbossStartY)
{
    return Set2(m_inEmbossStartX, m_inEmbossStartY, u_inEmbossStartX, u_inEmbossStartY);
}

// Here both of the caller's pointers come first, then both members, again X before Y. A caller who
// wants one coordinate still has to ask for both.
HRESULT CEditSettings::GetEmbossStart(int* u_pinEmbossStartX, int* u_pinEmbossStartY)
{
    return Get2(u_pinEmbossStartX, u_pinEmbossStartY, m_inEmbossStartX, m_inEmbossStartY);
}

// The same pairing as for the start point, in double: the two axes are scaled independently, and
// both start at 100.0.
HRESULT CEditSettings::SetEmbossScale(double u_dbEmbossScaleX, double u_dbEmbossScaleY)
{
    return Set2(m_dbEmbossScaleX, m_dbEmbossScaleY, u_dbEmbossScaleX, u_dbEmbossScaleY);
}

HRESULT CEditSettings::GetEmbossScale(double* u_pdbEmbossScaleX, double* u_pdbEmbossScaleY)
{
    return Get2(u_pdbEmbossScaleX, u_pdbEmbossScaleY, m_dbEmbossScaleX, m_dbEmbossScaleY);
}

// Text goes through SetText instead of Set because it arrives as a BSTR and is kept as a CString.
// The last argument is true here but false for the instrument type in CDeviceSettings, so it has
// to be chosen for each text setting and not copied.
HRESULT CEditSettings::SetEmbossFileName(BSTR u_bstrFileName) { return SetText(m_strEmbossFileName, u_bstrFileName, true); }

HRESULT CEditSettings::GetEmbossFileName(BSTR* u_pbstrFileName) { return GetText(u_pbstrFileName, m_strEmbossFileName); }

// Both parameters are replaced together; to change one, a caller reads the pair first and passes
// the other back as it was.
HRESULT CEditSettings::SetEmbossParameter(UINT u_uiPara1, UINT u_uiPara2)
{
    return Set2(m_uiEmbossParameter1, m_uiEmbossParameter2, u_uiPara1, u_uiPara2);
}

HRESULT CEditSettings::GetEmbossParameter(UINT* u_puiPara1, UINT* u_puiPara2)
{
    return Get2(u_puiPara1, u_puiPara2, m_uiEmbossParameter1, m_uiEmbossParameter2);
}

HRESULT CEditSettings::SetEmbossMode(_EEditEmboss u_eMode) { return Set(m_eEmbossMode, u_eMode); }

HRESULT CEditSettings::GetEmbossMode(_EEditEmboss* u_peMode) { return Get(u_peMode, m_eEmbossMode); }

HRESULT CEditSettings::SetFingerIntensity(UINT u_uiIntensity) { return Set(m_uiFingerIntensity, u_uiIntensity); }

HRESULT CEditSettings::GetFingerIntensity(UINT* u_puiIntensity) { return Get(u_puiIntensity, m_uiFingerIntensity); }

HRESULT CEditSettings::SetAirBrushDensity(UINT u_uiDensity) { return Set(m_uiAirBrushDensity, u_uiDensity); }

HRESULT CEditSettings::GetAirBrushDensity(UINT* u_puiDensity) { return Get(u_puiDensity, m_uiAirBrushDensity); }

HRESULT CEditSettings::SetAirBrushGauss(UINT u_uiGauss) { return Set(m_uiAirBrushGauss, u_uiGauss); }

HRESULT CEditSettings::GetAirBrushGauss(UINT* u_puiGauss) { return Get(u_puiGauss, m_uiAirBrushGauss); }

// Stores the lower limit without looking at the upper one, so a caller who moves both makes two
// calls and may do so in either order.
HRESULT CEditSettings::SetAirBrushMinDot(UINT u_uiMinDot) { return Set(m_uiAirBrushMinDot, u_uiMinDot); }

HRESULT CEditSettings::GetAirBrushMinDot(UINT* u_puiMinDot) { return Get(u_puiMinDot, m_uiAirBrushMinDot); }

HRESULT CEditSettings::SetAirBrushMaxDot(UINT u_uiMaxDot) { return Set(m_uiAirBrushMaxDot, u_uiMaxDot); }

HRESULT CEditSettings::GetAirBrushMaxDot(UINT* u_puiMaxDot) { return Get(u_puiMaxDot, m_uiAirBrushMaxDot); }

HRESULT CEditSettings::SetAirBrushMode(_EAirBrushMode u_eMode) { return Set(m_eAirBrushMode, u_eMode); }

HRESULT CEditSettings::GetAirBrushMode(_EAirBrushMode* u_peMode) { return Get(u_peMode, m_eAirBrushMode); }

HRESULT CEditSettings::SetBrushMinPressureCursorSizePercent(UINT u_uiPercent) { return Set(m_uiBrushMinPressureCursorSizePercent, u_uiPercent); }

HRESULT CEditSettings::GetBrushMinPressureCursorSizePercent(UINT* u_puiPercent) { return Get(u_puiPercent, m_uiBrushMinPressureCursorSizePercent); }

HRESULT CEditSettings::SetBrushDrawDistance(UINT u_uiDistance) { return Set(m_uiBrushDrawDistance, u_uiDistance); }

HRESULT CEditSettings::GetBrushDrawDistance(UINT* u_puiDistance) { return Get(u_puiDistance, m_uiBrushDrawDistance); }

HRESULT CEditSettings::SetBowFadeShade(char u_boFade) { return Set(m_boBowFadeShade, u_boFade); }

HRESULT CEditSettings::GetBowFadeShade(char* u_pboFade) { return Get(u_pboFade, m_boBowFadeShade); }

HRESULT CEditSettings::SetBowFadeWidth(char u_boFade) { return Set(m_boBowFadeWidth, u_boFade); }

HRESULT CEditSettings::GetBowFadeWidth(char* u_pboFade) { return Get(u_pboFade, m_boBowFadeWidth); }

HRESULT CEditSettings::SetBowUseLastPoint(char u_boUseLast) { return Set(m_boBowUseLastPoint, u_boUseLast); }

HRESULT CEditSettings::GetBowUseLastPoint(char* u_pboUseLast) { return Get(u_pboUseLast, m_boBowUseLastPoint); }

// Leaves the box's fill flag untouched, so contour and fill can both be on or both be off.
HRESULT CEditSettings::SetBoxConturMode(char u_boContur) { return Set(m_boBoxConturMode, u_boContur); }

HRESULT CEditSettings::GetBoxConturMode(char* u_pboContur) { return Get(u_pboContur, m_boBoxConturMode); }

HRESULT CEditSettings::SetBoxFillMode(char u_boFill) { return Set(m_boBoxFillMode, u_boFill); }

HRESULT CEditSettings::GetBoxFillMode(char* u_pboFill) { return Get(u_pboFill, m_boBoxFillMode); }

HRESULT CEditSettings::SetEllipseConturMode(char u_boContur) { return Set(m_boEllipseConturMode, u_boContur); }

HRESULT CEditSettings::GetEllipseConturMode(char* u_pboContur) { return Get(u_pboContur, m_boEllipseConturMode); }

HRESULT CEditSettings::SetEllipseFillMode(char u_boFill) { return Set(m_boEllipseFillMode, u_boFill); }

HRESULT CEditSettings::GetEllipseFillMode(char* u_pboFill) { return Get(u_pboFill, m_boEllipseFillMode); }

HRESULT CEditSettings::SetFillConturMode(char u_boContur) { return Set(m_boFillConturMode, u_boContur); }

HRESULT CEditSettings::GetFillConturMode(char* u_pboContur) { return Get(u_pboContur, m_boFillConturMode); }

HRESULT CEditSettings::SetFillTolerance(int u_inTolerance) { return Set(m_inFillTolerance, u_inTolerance); }

HRESULT CEditSettings::GetFillTolerance(int* u_pinTolerance) { return Get(u_pinTolerance, m_inFillTolerance); }

// Takes any int, not just 0 or 1, and does not touch the contour flag or the tolerance of the fill
// tool.
HRESULT CEditSettings::SetFillMode(int u_inMode) { return Set(m_inFillMode, u_inMode); }

HRESULT CEditSettings::GetFillMode(int* u_pinMode) { return Get(u_pinMode, m_inFillMode); }

HRESULT CEditSettings::SetLineFadeShade(char u_boFade) { return Set(m_boLineFadeShade, u_boFade); }

HRESULT CEditSettings::GetLineFadeShade(char* u_pboFade) { return Get(u_pboFade, m_boLineFadeShade); }

HRESULT CEditSettings::SetLineFadeWidth(char u_boFade) { return Set(m_boLineFadeWidth, u_boFade); }

HRESULT CEditSettings::GetLineFadeWidth(char* u_pboFade) { return Get(u_pboFade, m_boLineFadeWidth); }

HRESULT CEditSettings::SetLineUseLastPoint(char u_boUseLast) { return Set(m_boLineUseLastPoint, u_boUseLast); }

HRESULT CEditSettings::GetLineUseLastPoint(char* u_pboUseLast) { return Get(u_pboUseLast, m_boLineUseLastPoint); }

HRESULT CEditSettings::SetPolygonConturMode(char u_boContur) { return Set(m_boPolygonConturMode, u_boContur); }

HRESULT CEditSettings::GetPolygonConturMode(char* u_pboContur) { return Get(u_pboContur, m_boPolygonConturMode); }

HRESULT CEditSettings::SetPolygonFillMode(char u_boFill) { return Set(m_boPolygonFillMode, u_boFill); }

HRESULT CEditSettings::GetPolygonFillMode(char* u_pboFill) { return Get(u_pboFill, m_boPolygonFillMode); }

HRESULT CEditSettings::SetSplineFadeShade(char u_boFade) { return Set(m_boSplineFadeShade, u_boFade); }

HRESULT CEditSettings::GetSplineFadeShade(char* u_pboFade) { return Get(u_pboFade, m_boSplineFadeShade); }

HRESULT CEditSettings::SetSplineFadeWidth(char u_boFade) { return Set(m_boSplineFadeWidth, u_boFade); }

HRESULT CEditSettings::GetSplineFadeWidth(char* u_pboFade) { return Get(u_pboFade, m_boSplineFadeWidth); }

// Concerns the spline alone; bow and line keep their own flags for the last point.
HRESULT CEditSettings::SetSplineUseLastPoint(char u_boUseLast) { return Set(m_boSplineUseLastPoint, u_boUseLast); }

HRESULT CEditSettings::GetSplineUseLastPoint(char* u_pboUseLast) { return Get(u_pboUseLast, m_boSplineUseLastPoint); }
