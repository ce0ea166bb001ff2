// IOutputParam, how one screen of a design is output on one kind of machine (OutputParamUnit,
// class OutputParam): a plot (10), engrave (20) or expose (30) parameter set, built by
// IOmbraCreate::Create from an OutputParamCreateInfo. Every method returns S_OK, or E_FAIL with
// the object's ITDError record; a method that the set's kind does not have fails with 4260.
// Arrays handed out are allocated with CoTaskMemAlloc for the caller to free. Declarations only.
//
// Threads: the object is apartment-threaded and takes no lock.
#pragma once

#include <cstdint>

#include "Defines/TypeLibEnums.h"
#include "Defines/TypeLibIids.h"
#include "Includes/OmbraItf.h"
#include "platform/com/Guid.h"
#include "platform/com/Unknown.h"

struct IPattern;

DEFINE_GUID_TEXT(CLSID_OutputParam, "1C928BF9-4753-4054-8295-FAAD5FBE50EC");

// The creation info that the screen info fills: the kind, the screen, the screen's halftone mode
// (its number of shades, which is the size of the raster graph) and the three neighbours, each
// held by the object with a reference. Create compares the byte count with its size.
struct OutputParamCreateInfo {
    uint16_t usMode;          // 10 plot, 20 engrave, 30 expose; also the record's sub ID
    uint16_t usScreenNr;
    uint16_t usGraphSize;     // 2, 256 or 4096
    IPattern* pIPattern;
    IObserving* pIOwnerObserving;
    IObserverSink* pIOwnerSink;
};

// Kinds of set.
constexpr uint16_t OUTPUTPARAM_PLOT = 10;
constexpr uint16_t OUTPUTPARAM_ENGRAVE = 20;
constexpr uint16_t OUTPUTPARAM_EXPOSE = 30;

// Error numbers of the output parameters.
constexpr int OUTPUTPARAM_E_KIND = 4260;        // mode unknown, or method not of the set's kind
constexpr int OUTPUTPARAM_E_OWNERADD = 4352;    // the owner refused the registration
constexpr int OUTPUTPARAM_E_OWNERREMOVE = 4353; // leaving the owner failed
constexpr int OUTPUTPARAM_E_GRAPHSIZE = 4701;   // graph size not 2, 256 or 4096
constexpr int OUTPUTPARAM_E_SHADES = 0x1028;    // a stored graph size that is not the screen's

struct IOutputParam : public IUnknown {
    // Slot 3: the raster values; the level is clamped to the graph's scale.
    virtual HRESULT STDMETHODCALLTYPE SetRasterParameter(double u_dbRasterAngle, double u_dbRasterSize,
                                                         _RasterMode u_eRasterMode, _RasterCorr u_eRasterCorr,
                                                         double u_dbRasterLevel) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRasterAngle(double* u_pdbRasterAngle) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRasterSize(double* u_pdbRasterSize) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRasterCorrection(_RasterCorr* u_peRasterCorr) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRasterLevel(double* u_pdbRasterLevel) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRasterMode(_RasterMode* u_peRasterMode) = 0;
    // Slot 9: the graph size and a task-allocated copy of the graph.
    virtual HRESULT STDMETHODCALLTYPE GetRasterGraph(int* u_pinSize, USHORT** u_ppusRasterGraph) = 0;
    // The linear ramp of u_inSize entries (at least 2).
    virtual HRESULT STDMETHODCALLTYPE SetDefaultRasterGraph(int u_inSize) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetRasterGraph(int u_inSize, USHORT* u_pusRasterGraph) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetRasterGraphMode(_ERasterGraphMode u_eRasterGraphMode) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRasterGraphMode(_ERasterGraphMode* u_peRasterGraphMode) = 0;
    // Slot 14: u_usCount pairs of 16-bit values; 0 removes them.
    virtual HRESULT STDMETHODCALLTYPE SetSplinePointsForRaster(USHORT u_usCount, USHORT* u_pusPoints) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSplinePointsForRaster(USHORT* u_pusCount, USHORT** u_ppusPoints) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetOpenArea(double u_dbOpenArea) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetOpenArea(double* u_pdbOpenArea) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetOutputable(char u_boOutputable) = 0;
    // Slot 19: clears the outputable flag when a value rules the output out.
    virtual HRESULT STDMETHODCALLTYPE CheckIfOutputable() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetOutputable(USHORT* u_pusOutputable) = 0;
    // Slots 21-37.
    virtual HRESULT STDMETHODCALLTYPE GetNrOfOutputs(unsigned int* u_puiNrOfOutputs) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRepeatsInCircumference(unsigned int* u_puiRepeats) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCircumference(double* u_pdbCircumference) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRepeatWidth(double* u_pdbRepeatWidth) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRepeatHeight(double* u_pdbRepeatHeight) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDrop(double* u_pdbDrop) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDropKind(_EDropKind* u_peDropKind) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetHRes(double* u_pdbHRes) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetVRes(double* u_pdbVRes) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetWidth(double* u_pdbWidth) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetHeight(double* u_pdbHeight) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetStart(double* u_pdbStart) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSpeed(double* u_pdbSpeed) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFocus(double* u_pdbFocus) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPower(double* u_pdbPower) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPulsLength(double* u_pdbPulsLength) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTime(unsigned int* u_puiTime) = 0;
    // Slots 38, 39: the engrave and expose sets have the engraver mode, the plot set the plotter's.
    virtual HRESULT STDMETHODCALLTYPE GetEngraverOutputMode(_EngraverMode* u_peEngraverMode) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPlotterOutputMode(_PlotterMode* u_pePlotterMode) = 0;
    // Slots 40-58.
    virtual HRESULT STDMETHODCALLTYPE SetNrOfOutputs(unsigned int u_uiNrOfOutputs) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetRepeatsInCircumference(unsigned int u_uiRepeats) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetCircumference(double u_dbCircumference) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetRepeatWidth(double u_dbRepeatWidth) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetRepeatHeight(double u_dbRepeatHeight) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDrop(double u_dbDrop) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDropKind(_EDropKind u_eDropKind) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetHRes(double u_dbHRes) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetVRes(double u_dbVRes) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetWidth(double u_dbWidth) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetHeight(double u_dbHeight) = 0;
    // Slot 51: clamped to [0, repeat width].
    virtual HRESULT STDMETHODCALLTYPE SetStart(double u_dbStart) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSpeed(double u_dbSpeed) = 0;
    // Slot 53: the plot set clamps to [15, 250].
    virtual HRESULT STDMETHODCALLTYPE SetFocus(double u_dbFocus) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPower(double u_dbPower) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPulsLength(double u_dbPulsLength) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetEngraverOutputMode(_EngraverMode u_eEngraverMode) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPlotterOutputMode(_PlotterMode u_ePlotterMode) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetTime(unsigned int u_uiTime) = 0;
    // Slots 59-62: the plot set only.
    virtual HRESULT STDMETHODCALLTYPE SetStartPositionX(double u_dbStartPositionX) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetStartPositionY(double u_dbStartPositionY) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetStartPositionX(double* u_pdbStartPositionX) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetStartPositionY(double* u_pdbStartPositionY) = 0;
    // Slot 63: checks the raw data, then SetDefaultFromRawData.
    virtual HRESULT STDMETHODCALLTYPE SetDefault() = 0;
    // Slot 64: the defaults of the settings store; outputable afterwards.
    virtual HRESULT STDMETHODCALLTYPE SetDefaultFromRawData() = 0;
    // Slot 65: copies the values into another set.
    virtual HRESULT STDMETHODCALLTYPE CopyTo(IOutputParam* u_pIOutputParam) = 0;
    // Slot 66: announces the object's end, then lets go of the pattern.
    virtual HRESULT STDMETHODCALLTYPE Destroy() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetScreenNr(USHORT u_usScreenNr) = 0;
};
DEFINE_INTERFACE_IID(IOutputParam, IIDTEXT_IOutputParam)
