// CEditSettings: the group "Edit Settings" (version 210) of the settings store: the state of the
// editor's paint and retouch tools (algorithm or plug-in, opacity, tone ranges, transfer tone,
// smudge, sharpen, emboss, finger, airbrush, brush, and the bow, box, ellipse, fill, line,
// polygon and spline options), 48 values. The group has no default methods; a section below 210
// is not read and is rewritten at start with the built-in values.
#pragma once

#include "Basic/APP/registryunit/SettingsGroup.h"
#include "Includes/SettingsItf.h"

// Two bases share the work: CGroupFace brings in the IEditSettings interface and CSettingsGroup
// the table of stored values with the Get and Set helpers. Load is not overridden, unlike in
// CDeviceSettings, so the group follows the base class's own treatment of an old section.
class CEditSettings : public CGroupFace<IEditSettings>, public CSettingsGroup {
public:
    // Registers the members of this very object with the group, so the table is complete once the
    // constructor returns. It is explicit so that an owner pointer never turns into a settings
    // group by accident.
    explicit CEditSettings(COmbraRegistry* owner);

    // The methods come as 45 setter and getter pairs: 42 handle one value and three, all for
    // emboss, handle two, which gives 42 + 6 = 48 values. Each is marked override, so a signature
    // that drifts from the interface stops the build instead of adding a new, unreachable method.
    HRESULT STDMETHODCALLTYPE SetEditModuleIndex(UINT u_uiIndex) override;
    HRESULT STDMETHODCALLTYPE GetEditModuleIndex(UINT* u_puiIndex) override;
    // Clients reach this method through the interface, so its name can only change together with
    // IEditSettings.
    HRESULT STDMETHODCALLTYPE SetEditAlgortithm(_EEditAlgorithm u_eAlgorithm) override;
    HRESULT STDMETHODCALLTYPE GetEditAlgortithm(_EEditAlgorithm* u_peAlgorithm) override;
    HRESULT STDMETHODCALLTYPE SetEdgeToEdge(char u_boEdgeToEdge) override;
    HRESULT STDMETHODCALLTYPE GetEdgeToEdge(char* u_pboEdgeToEdge) override;
    HRESULT STDMETHODCALLTYPE SetOpacity(UINT u_uiOpacity) override;
    HRESULT STDMETHODCALLTYPE GetOpacity(UINT* u_puiOpacity) override;
    HRESULT STDMETHODCALLTYPE SetHModifyMode(_EEditHModify u_eMode) override;
    HRESULT STDMETHODCALLTYPE GetHModifyMode(_EEditHModify* u_peMode) override;
    // The dark, middle and light tone flags are set one by one; there is no call that sets all
    // three at once.
    HRESULT STDMETHODCALLTYPE SetDarkTones(char u_boDarkTones) override;
    HRESULT STDMETHODCALLTYPE GetDarkTones(char* u_pboDarkTones) override;
    HRESULT STDMETHODCALLTYPE SetMiddleTones(char u_boMiddleTones) override;
    HRESULT STDMETHODCALLTYPE GetMiddleTones(char* u_pboMiddleTones) override;
    HRESULT STDMETHODCALLTYPE SetLightTones(char u_boLightTones) override;
    HRESULT STDMETHODCALLTYPE GetLightTones(char* u_pboLightTones) override;
    HRESULT STDMETHODCALLTYPE SetTransferToneMode(_EEditTransferTone u_eMode) override;
    HRESULT STDMETHODCALLTYPE GetTransferToneMode(_EEditTransferTone* u_peMode) override;
    HRESULT STDMETHODCALLTYPE SetTransferToneColor(UINT u_uiColor) override;
    HRESULT STDMETHODCALLTYPE GetTransferToneColor(UINT* u_puiColor) override;
    HRESULT STDMETHODCALLTYPE SetTransferToneUseBG(char u_boUseBG) override;
    HRESULT STDMETHODCALLTYPE GetTransferToneUseBG(char* u_pboUseBG) override;
    // The only 16-bit setting of the group; the other whole-number settings are UINT or int.
    HRESULT STDMETHODCALLTYPE SetSmudgeSize(USHORT u_usSize) override;
    HRESULT STDMETHODCALLTYPE GetSmudgeSize(USHORT* u_pusSize) override;
    HRESULT STDMETHODCALLTYPE SetSmudgeFilterIntensity(UINT u_uiIntensity) override;
    HRESULT STDMETHODCALLTYPE GetSmudgeFilterIntensity(UINT* u_puiIntensity) override;
    HRESULT STDMETHODCALLTYPE SetSharpenFilterIntensity(UINT u_uiIntensity) override;
    HRESULT STDMETHODCALLTYPE GetSharpenFilterIntensity(UINT* u_puiIntensity) override;
    // Emboss start, scale and parameter are the calls that carry two values. Both out pointers
    // belong to the same request, so the getters take them together.
    HRESULT STDMETHODCALLTYPE SetEmbossStart(int u_inEmbossStartX, int u_inEmbossStartY) override;
    HRESULT STDMETHODCALLTYPE GetEmbossStart(int* u_pinEmbossStartX, int* u_pinEmbossStartY) override;
    HRESULT STDMETHODCALLTYPE SetEmbossScale(double u_dbEmbossScaleX, double u_dbEmbossScaleY) override;
    HRESULT STDMETHODCALLTYPE GetEmbossScale(double* u_pdbEmbossScaleX, double* u_pdbEmbossScaleY) override;
    HRESULT STDMETHODCALLTYPE SetEmbossFileName(BSTR u_bstrFileName) override;
    HRESULT STDMETHODCALLTYPE GetEmbossFileName(BSTR* u_pbstrFileName) override;
    HRESULT STDMETHODCALLTYPE SetEmbossParameter(UINT u_uiPara1, UINT u_uiPara2) override;
    HRESULT STDMETHODCALLTYPE GetEmbossParameter(UINT* u_puiPara1, UINT* u_puiPara2) override;
    HRESULT STDMETHODCALLTYPE SetEmbossMode(_EEditEmboss u_eMode) override;
    HRESULT STDMETHODCALLTYPE GetEmbossMode(_EEditEmboss* u_peMode) override;
    HRESULT STDMETHODCALLTYPE SetFingerIntensity(UINT u_uiIntensity) override;
    HRESULT STDMETHODCALLTYPE GetFingerIntensity(UINT* u_puiIntensity) override;
    HRESULT STDMETHODCALLTYPE SetAirBrushDensity(UINT u_uiDensity) override;
    HRESULT STDMETHODCALLTYPE GetAirBrushDensity(UINT* u_puiDensity) override;
    HRESULT STDMETHODCALLTYPE SetAirBrushGauss(UINT u_uiGauss) override;
    HRESULT STDMETHODCALLTYPE GetAirBrushGauss(UINT* u_puiGauss) override;
    // The lower and the upper dot limit have separate setters, and neither refuses a value because
    // of the other.
    HRESULT STDMETHODCALLTYPE SetAirBrushMinDot(UINT u_uiMinDot) override;
    HRESULT STDMETHODCALLTYPE GetAirBrushMinDot(UINT* u_puiMinDot) override;
    HRESULT STDMETHODCALLTYPE SetAirBrushMaxDot(UINT u_uiMaxDot) override;
    HRESULT STDMETHODCALLTYPE GetAirBrushMaxDot(UINT* u_puiMaxDot) override;
    HRESULT STDMETHODCALLTYPE SetAirBrushMode(_EAirBrushMode u_eMode) override;
    HRESULT STDMETHODCALLTYPE GetAirBrushMode(_EAirBrushMode* u_peMode) override;
    HRESULT STDMETHODCALLTYPE SetBrushMinPressureCursorSizePercent(UINT u_uiPercent) override;
    HRESULT STDMETHODCALLTYPE GetBrushMinPressureCursorSizePercent(UINT* u_puiPercent) override;
    HRESULT STDMETHODCALLTYPE SetBrushDrawDistance(UINT u_uiDistance) override;
    HRESULT STDMETHODCALLTYPE GetBrushDrawDistance(UINT* u_puiDistance) override;
    HRESULT STDMETHODCALLTYPE SetBowFadeShade(char u_boFade) override;
    HRESULT STDMETHODCALLTYPE GetBowFadeShade(char* u_pboFade) override;
    HRESULT STDMETHODCALLTYPE SetBowFadeWidth(char u_boFade) override;
    HRESULT STDMETHODCALLTYPE GetBowFadeWidth(char* u_pboFade) override;
    HRESULT STDMETHODCALLTYPE SetBowUseLastPoint(char u_boUseLast) override;
    HRESULT STDMETHODCALLTYPE GetBowUseLastPoint(char* u_pboUseLast) override;
    HRESULT STDMETHODCALLTYPE SetBoxConturMode(char u_boContur) override;
    HRESULT STDMETHODCALLTYPE GetBoxConturMode(char* u_pboContur) override;
    HRESULT STDMETHODCALLTYPE SetBoxFillMode(char u_boFill) override;
    HRESULT STDMETHODCALLTYPE GetBoxFillMode(char* u_pboFill) override;
    HRESULT STDMETHODCALLTYPE SetEllipseConturMode(char u_boContur) override;
    HRESULT STDMETHODCALLTYPE GetEllipseConturMode(char* u_pboContur) override;
    HRESULT STDMETHODCALLTYPE SetEllipseFillMode(char u_boFill) override;
    HRESULT STDMETHODCALLTYPE GetEllipseFillMode(char* u_pboFill) override;
    HRESULT STDMETHODCALLTYPE SetFillConturMode(char u_boContur) override;
    HRESULT STDMETHODCALLTYPE GetFillConturMode(char* u_pboContur) override;
    HRESULT STDMETHODCALLTYPE SetFillTolerance(int u_inTolerance) override;
    HRESULT STDMETHODCALLTYPE GetFillTolerance(int* u_pinTolerance) override;
    // An int mode, in contrast to the char flags of SetBoxFillMode, SetEllipseFillMode and
    // SetPolygonFillMode; the similar names are easy to mix up.
    HRESULT STDMETHODCALLTYPE SetFillMode(int u_inMode) override;
    HRESULT STDMETHODCALLTYPE GetFillMode(int* u_pinMode) override;
    HRESULT STDMETHODCALLTYPE SetLineFadeShade(char u_boFade) override;
    HRESULT STDMETHODCALLTYPE GetLineFadeShade(char* u_pboFade) override;
    HRESULT STDMETHODCALLTYPE SetLineFadeWidth(char u_boFade) override;
    HRESULT STDMETHODCALLTYPE GetLineFadeWidth(char* u_pboFade) override;
    HRESULT STDMETHODCALLTYPE SetLineUseLastPoint(char u_boUseLast) override;
    HRESULT STDMETHODCALLTYPE GetLineUseLastPoint(char* u_pboUseLast) override;
    HRESULT STDMETHODCALLTYPE SetPolygonConturMode(char u_boContur) override;
    HRESULT STDMETHODCALLTYPE GetPolygonConturMode(char* u_pboContur) override;
    HRESULT STDMETHODCALLTYPE SetPolygonFillMode(char u_boFill) override;
    HRESULT STDMETHODCALLTYPE GetPolygonFillMode(char* u_pboFill) override;
    HRESULT STDMETHODCALLTYPE SetSplineFadeShade(char u_boFade) override;
    HRESULT STDMETHODCALLTYPE GetSplineFadeShade(char* u_pboFade) override;
    HRESULT STDMETHODCALLTYPE SetSplineFadeWidth(char u_boFade) override;
    HRESULT STDMETHODCALLTYPE GetSplineFadeWidth(char* u_pboFade) override;
    HRESULT STDMETHODCALLTYPE SetSplineUseLastPoint(char u_boUseLast) override;
    HRESULT STDMETHODCALLTYPE GetSplineUseLastPoint(char* u_pboUseLast) override;

private:
    // The order of the members is the order in which they are initialised, and the constructor's
    // list and its table follow it too. None has an initialiser here, so a new member left out of
    // the constructor's list would, being a plain number, start with an undefined value.
    UINT m_uiEditModuleIndex;
    _EEditAlgorithm m_eEditAlgorithm;
    // Flags are char throughout, like the interface's parameters, so that a member can be handed
    // to the helpers beside the caller's char without a conversion.
    char m_boEdgeToEdge;
    UINT m_uiOpacity;
    _EEditHModify m_eHModifyMode;
    char m_boDarkTones;
    // The only tone range that is on in a fresh group.
    char m_boMiddleTones;
    char m_boLightTones;
    _EEditTransferTone m_eTransferToneMode;
    UINT m_uiTransferToneColor;
    char m_boTransferToneUseBG;
    // Narrower than the 32-bit value read from the store, so only 0 to 65535 survive a round trip.
    USHORT m_usSmudgeSize;
    UINT m_uiSmudgeFilterIntensity;
    UINT m_uiSharpenFilterIntensity;
    // Signed, unlike most of the numbers here, so a start point may have negative coordinates.
    int m_inEmbossStartX;
    int m_inEmbossStartY;
    // Kept as double, so fractions of a scale such as 62.5 are not rounded off in memory.
    double m_dbEmbossScaleX;
    double m_dbEmbossScaleY;
    // Needs no explicit start value, being a class type that begins as an empty string; the
    // constructor lists it only to keep the list complete.
    CString m_strEmbossFileName;
    UINT m_uiEmbossParameter1;
    UINT m_uiEmbossParameter2;
    _EEditEmboss m_eEmbossMode;
    UINT m_uiFingerIntensity;
    UINT m_uiAirBrushDensity;
    UINT m_uiAirBrushGauss;
    // Starts at 0 like the upper limit below it, so a fresh group holds an equal pair.
    UINT m_uiAirBrushMinDot;
    UINT m_uiAirBrushMaxDot;
    _EAirBrushMode m_eAirBrushMode;
    UINT m_uiBrushMinPressureCursorSizePercent;
    UINT m_uiBrushDrawDistance;
    // Bow, line and spline each keep their own copy of the same three flags, all 0 at first.
    char m_boBowFadeShade;
    char m_boBowFadeWidth;
    char m_boBowUseLastPoint;
    char m_boBoxConturMode;
    // On by default, like the fill flags of ellipse and polygon, while the contour flags beside
    // them start off.
    char m_boBoxFillMode;
    char m_boEllipseConturMode;
    char m_boEllipseFillMode;
    char m_boFillConturMode;
    // The fill tool keeps a contour flag and two ints, where the shape tools keep two flags.
    int m_inFillTolerance;
    int m_inFillMode;
    char m_boLineFadeShade;
    char m_boLineFadeWidth;
    char m_boLineUseLastPoint;
    char m_boPolygonConturMode;
    char m_boPolygonFillMode;
    char m_boSplineFadeShade;
    char m_boSplineFadeWidth;
    // Last in the class, in the constructor's list and in the table; a value added after it should
    // go at the end of all three to keep them in step.
    char m_boSplineUseLastPoint;
};
