/*
 * Sets up the default output parameters for plotting, engraving and exposing as tables that tie a
 * profile entry's name to a member. The base constructor fills the common members and registers
 * their entries, engrave and expose then add their circumference list, and the spline values come
 * last. Only the circumference list has access methods here, and its setters save the group after
 * each change.
 */
#include "Basic/APP/registryunit/OutputParamReg.h"

#include <climits>

#include "Basic/APP/registryunit/OmbraRegistry.h"

namespace {

constexpr int kCurrentVersion = 210;
// The common values are read whatever the stored version.
constexpr int kAlways = INT_MIN;

// Engrave and expose each copy this list, so changing one group's entries leaves the other's
// alone.
const std::vector<int> kDefaultCircumferences = {574, 640, 668, 688, 716, 726, 801, 819,
                                                 914, 923, 1017, 1028, 1065, 1143, 1168};

}  // namespace

COutputParamReg::COutputParamReg(COmbraRegistry* owner, const char* section, const Defaults& defaults,
                                 const char* sourceFile)
    : CSettingsGroup(owner, kCurrentVersion, section, sourceFile),
      m_eOutputDevice(defaults.device),
      m_eScreenType(ScreenLack),
      m_uiScreenMesh(155),
      m_dbRasterAngle(15.0),
      m_dbRasterSize(27.0),
      m_usRasterLevel(127),
      m_eRasterMode(RST_TYPE_MAGENTA),
      m_eRasterCorrection(RasterCorrRaster),
      m_dbCircumference(defaults.circumference),
      m_dbWidth(defaults.width),
      m_dbSpeed(12.8),
      m_dbPower(defaults.power),
      m_uiMaxSplinePoints(20),
      m_uiAutoSetPoints(10)
{
    // These names are the keys under which profiles hold the values; after a change of spelling,
    // values stored earlier would no longer be found.
    Value("Output Device", kAlways, m_eOutputDevice);
    Value("Screen Type", kAlways, m_eScreenType);
    Value("Screen Mesh", kAlways, m_uiScreenMesh);
    Value("Raster Angle", kAlways, m_dbRasterAngle);
    Value("Raster Size", kAlways, m_dbRasterSize);
    Value("Raster Level", kAlways, m_usRasterLevel);
    Value("Raster Mode", kAlways, m_eRasterMode);
    Custom(
        "Raster Correction", kAlways,
        [this](CRegistryArchiver& a) {
            // Starts from the held value, so a missing entry changes nothing. Anything above 1 is
            // cut to 1: a stored 7 loads as 1. This limit is why the entry is not a plain Value.
            int v = m_eRasterCorrection;
            a.LoadValueInt("Raster Correction", v);
            m_eRasterCorrection = static_cast<_RasterCorr>(v > 1 ? 1 : v);
        },
        [this](CRegistryArchiver& a) { a.SaveValueInt("Raster Correction", m_eRasterCorrection); });
    Value("Circumference", kAlways, m_dbCircumference);
    Value("Speed", kAlways, m_dbSpeed);
    Value("Power", kAlways, m_dbPower);
    Value("Witdh", kAlways, m_dbWidth);
}

// The entries are read from stored version `from` on: plot passes 101, engrave and expose 201. An
// engrave section of version 150 thus yields its circumference list but keeps 20 and 10 here.
void COutputParamReg::AddSplineValues(int from)
{
    Value("Max. Splinepoints", from, m_uiMaxSplinePoints);
    Value("Nr of Autosetpoints", from, m_uiAutoSetPoints);
}

template <class Itf>
COutputParamFace<Itf>::COutputParamFace(COmbraRegistry* owner, const char* section, const Defaults& defaults,
                                        const char* sourceFile)
    : CGroupFace<Itf>(owner->Identity()), COutputParamReg(owner, section, defaults, sourceFile)
{
}

// The braces give device, circumference, width and power: a plotter starts with circumference
// 1207, width 0 and power 100.
CPlotOutputParamReg::CPlotOutputParamReg(COmbraRegistry* owner)
    : COutputParamFace<IPlotOutputParamReg>(owner, "Plott Output Parameter", {DevicePlotter, 1207.0, 0.0, 100.0},
                                            __FILE__)
{
    AddSplineValues(101);
}

template <class Itf>
CCircumOutputParamReg<Itf>::CCircumOutputParamReg(COmbraRegistry* owner, const char* section,
                                                  const COutputParamReg::Defaults& defaults)
    : COutputParamFace<Itf>(owner, section, defaults, __FILE__), m_circumferences(kDefaultCircumferences)
{
    this->IntList("NrOfDefaultScreenCircumferences", "DefaultScreenCircumferences", 101, m_circumferences);
    this->AddSplineValues(201);
}

template <class Itf>
HRESULT CCircumOutputParamReg<Itf>::GetNrOfDefaultScreenCircum(USHORT* u_pusNrOfDefaultScreenCircumferences)
{
    return this->Get(u_pusNrOfDefaultScreenCircumferences, static_cast<USHORT>(m_circumferences.size()));
}

template <class Itf>
HRESULT CCircumOutputParamReg<Itf>::SetNrOfDefaultScreenCircum(USHORT u_usNrOfDefaultScreenCircumferences)
{
    return this->Run(__LINE__, [&] {
        // Going from 15 entries to 10 discards the last five; growing back to 15 gives zeros in
        // their place.
        m_circumferences.resize(u_usNrOfDefaultScreenCircumferences, 0);
        this->SaveGroup();
    });
}

template <class Itf>
HRESULT CCircumOutputParamReg<Itf>::GetDefaultScreenCircumByNr(USHORT u_usDefaultScreenCircumferenceNr,
                                                               int* u_pinDefaultScreenCircumferences)
{
    return this->Run(__LINE__, [&] {
        this->NotNull(u_pinDefaultScreenCircumferences);
        // With 15 entries, 14 is the last valid number and 15 fails. The read below relies on
        // NotNull and Fail not returning when a check fails.
        if (u_usDefaultScreenCircumferenceNr >= m_circumferences.size())
            this->Fail(OMBRA_E_INDEX, __LINE__);
        *u_pinDefaultScreenCircumferences = m_circumferences[u_usDefaultScreenCircumferenceNr];
    });
}

template <class Itf>
HRESULT CCircumOutputParamReg<Itf>::SetDefaultScreenCircumByNr(USHORT u_usDefaultScreenCircumferenceNr,
                                                               int u_inDefaultScreenCircumferences)
{
    return this->Run(__LINE__, [&] {
        // This also shortens a longer list: writing entry 3 of fifteen leaves four. A whole list
        // is therefore written in ascending order.
        m_circumferences.resize(static_cast<size_t>(u_usDefaultScreenCircumferenceNr) + 1, 0);
        m_circumferences[u_usDefaultScreenCircumferenceNr] = u_inDefaultScreenCircumferences;
        this->SaveGroup();
    });
}

CEngraveOutputParamReg::CEngraveOutputParamReg(COmbraRegistry* owner)
    : CCircumOutputParamReg<IEngraveOutputParamReg>(owner, "Engrave Output Parameter",
                                                    {DeviceEngraver, 640.0, 1600.0, 500.0})
{
}

CExposeOutputParamReg::CExposeOutputParamReg(COmbraRegistry* owner)
    : CCircumOutputParamReg<IExposeOutputParamReg>(owner, "Expose Output Parameter",
                                                   {DeviceExposer, 640.0, 1600.0, 500.0})
{
}

// The template bodies stand in this source rather than the header, so these instantiations provide
// them to other sources. A further interface needs its own line here.
template class COutputParamFace<IPlotOutputParamReg>;
template class COutputParamFace<IEngraveOutputParamReg>;
template class COutputParamFace<IExposeOutputParamReg>;
template class CCircumOutputParamReg<IEngraveOutputParamReg>;
template class CCircumOutputParamReg<IExposeOutputParamReg>;
