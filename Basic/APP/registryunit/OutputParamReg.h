// The three output parameter groups of the settings store, the default output parameters per
// kind of output device: "Plott Output Parameter", "Engrave Output Parameter" and "Expose Output
// Parameter", each version 210. COutputParamReg holds the twelve values they share (the width's
// entry is spelt "Witdh", as stored profiles have it); engrave and expose add the list of
// default screen circumferences; all three end with the two spline values. The groups have Get
// and Set methods only.
#pragma once

#include <vector>

#include "Basic/APP/registryunit/SettingsGroup.h"
#include "Includes/SettingsItf.h"

class COutputParamReg : public CSettingsGroup {
protected:
    // The values in which the kinds differ.
    struct Defaults {
        _OutputDevice device;
        double circumference;
        double width;
        double power;
    };
    COutputParamReg(COmbraRegistry* owner, const char* section, const Defaults& defaults, const char* sourceFile);
    // Appends the spline values to the table (after what the kind adds of its own).
    void AddSplineValues(int from);

    _OutputDevice m_eOutputDevice;
    _ScreenType m_eScreenType;
    UINT m_uiScreenMesh;
    double m_dbRasterAngle;
    double m_dbRasterSize;
    USHORT m_usRasterLevel;
    _RasterMode m_eRasterMode;
    _RasterCorr m_eRasterCorrection;
    double m_dbCircumference;
    double m_dbWidth;
    double m_dbSpeed;
    double m_dbPower;
    UINT m_uiMaxSplinePoints;
    UINT m_uiAutoSetPoints;
};

// The methods the three interfaces share, over the common values.
template <class Itf>
class COutputParamFace : public CGroupFace<Itf>, public COutputParamReg {
public:
    HRESULT STDMETHODCALLTYPE GetOutputDevice(_OutputDevice* p) override { return Get(p, m_eOutputDevice); }
    HRESULT STDMETHODCALLTYPE SetOutputDevice(_OutputDevice v) override { return Set(m_eOutputDevice, v); }
    HRESULT STDMETHODCALLTYPE GetScreenType(_ScreenType* p) override { return Get(p, m_eScreenType); }
    HRESULT STDMETHODCALLTYPE SetScreenType(_ScreenType v) override { return Set(m_eScreenType, v); }
    HRESULT STDMETHODCALLTYPE GetScreenMesh(UINT* p) override { return Get(p, m_uiScreenMesh); }
    HRESULT STDMETHODCALLTYPE SetScreenMesh(UINT v) override { return Set(m_uiScreenMesh, v); }
    HRESULT STDMETHODCALLTYPE GetRasterAngle(double* p) override { return Get(p, m_dbRasterAngle); }
    HRESULT STDMETHODCALLTYPE SetRasterAngle(double v) override { return Set(m_dbRasterAngle, v); }
    HRESULT STDMETHODCALLTYPE GetRasterSize(double* p) override { return Get(p, m_dbRasterSize); }
    HRESULT STDMETHODCALLTYPE SetRasterSize(double v) override { return Set(m_dbRasterSize, v); }
    HRESULT STDMETHODCALLTYPE GetRasterLevel(USHORT* p) override { return Get(p, m_usRasterLevel); }
    HRESULT STDMETHODCALLTYPE SetRasterLevel(USHORT v) override { return Set(m_usRasterLevel, v); }
    HRESULT STDMETHODCALLTYPE GetRasterMode(_RasterMode* p) override { return Get(p, m_eRasterMode); }
    HRESULT STDMETHODCALLTYPE SetRasterMode(_RasterMode v) override { return Set(m_eRasterMode, v); }
    HRESULT STDMETHODCALLTYPE GetRasterCorrection(_RasterCorr* p) override { return Get(p, m_eRasterCorrection); }
    // Stored as given: the correction is limited only when it is loaded.
    HRESULT STDMETHODCALLTYPE SetRasterCorrection(_RasterCorr v) override { return Set(m_eRasterCorrection, v); }
    HRESULT STDMETHODCALLTYPE GetCircumference(double* p) override { return Get(p, m_dbCircumference); }
    HRESULT STDMETHODCALLTYPE SetCircumference(double v) override { return Set(m_dbCircumference, v); }
    HRESULT STDMETHODCALLTYPE GetSpeed(double* p) override { return Get(p, m_dbSpeed); }
    HRESULT STDMETHODCALLTYPE SetSpeed(double v) override { return Set(m_dbSpeed, v); }
    HRESULT STDMETHODCALLTYPE GetPower(double* p) override { return Get(p, m_dbPower); }
    HRESULT STDMETHODCALLTYPE SetPower(double v) override { return Set(m_dbPower, v); }
    HRESULT STDMETHODCALLTYPE GetWidth(double* p) override { return Get(p, m_dbWidth); }
    HRESULT STDMETHODCALLTYPE SetWidth(double v) override { return Set(m_dbWidth, v); }
    HRESULT STDMETHODCALLTYPE SetAutoSetPoints(UINT v) override { return Set(m_uiAutoSetPoints, v); }
    HRESULT STDMETHODCALLTYPE GetAutoSetPoints(UINT* p) override { return Get(p, m_uiAutoSetPoints); }
    HRESULT STDMETHODCALLTYPE SetMaxSplinePoints(UINT v) override { return Set(m_uiMaxSplinePoints, v); }
    HRESULT STDMETHODCALLTYPE GetMaxSplinePoints(UINT* p) override { return Get(p, m_uiMaxSplinePoints); }

protected:
    COutputParamFace(COmbraRegistry* owner, const char* section, const Defaults& defaults, const char* sourceFile);
};

class CPlotOutputParamReg : public COutputParamFace<IPlotOutputParamReg> {
public:
    explicit CPlotOutputParamReg(COmbraRegistry* owner);
};

// Engrave and expose: the common values, then the list of default screen circumferences.
template <class Itf>
class CCircumOutputParamReg : public COutputParamFace<Itf> {
public:
    HRESULT STDMETHODCALLTYPE GetNrOfDefaultScreenCircum(USHORT* u_pusNrOfDefaultScreenCircumferences) override;
    // Resizes the list (new entries 0) and saves.
    HRESULT STDMETHODCALLTYPE SetNrOfDefaultScreenCircum(USHORT u_usNrOfDefaultScreenCircumferences) override;
    // Entry nr (from 0); beyond the list record 5.
    HRESULT STDMETHODCALLTYPE GetDefaultScreenCircumByNr(USHORT u_usDefaultScreenCircumferenceNr,
                                                         int* u_pinDefaultScreenCircumferences) override;
    // Resizes the list to nr + 1 entries, stores the value in entry nr and saves.
    HRESULT STDMETHODCALLTYPE SetDefaultScreenCircumByNr(USHORT u_usDefaultScreenCircumferenceNr,
                                                         int u_inDefaultScreenCircumferences) override;

protected:
    CCircumOutputParamReg(COmbraRegistry* owner, const char* section, const COutputParamReg::Defaults& defaults);

    std::vector<int> m_circumferences;
};

class CEngraveOutputParamReg : public CCircumOutputParamReg<IEngraveOutputParamReg> {
public:
    explicit CEngraveOutputParamReg(COmbraRegistry* owner);
};

class CExposeOutputParamReg : public CCircumOutputParamReg<IExposeOutputParamReg> {
public:
    explicit CExposeOutputParamReg(COmbraRegistry* owner);
};
