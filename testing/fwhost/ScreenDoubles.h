// Doubles of the screens' neighbours:
//   RecordingOutputParam  an output parameter set that logs every call with its arguments
//                         (numbers as "%g", out arguments as "out") and, while `failWith` is
//                         not 0, fails every call with E_FAIL and a record of that number.
//                         Getters answer `doubleAnswer`, `countAnswer` and `enumAnswer`; the
//                         graph is the last one set. Its Create logs the creation info.
//   RecordingOutputParamClass  the class object a test registers under CLSID_OutputParam, so
//                         that screens create recording sets; every set made is kept in `made`
//                         in creation order.
//   FakeBaseColor         a base colour with fixed XYZ values, failing with a record on demand;
//                         its property and TRC colour as set, and its reference count.
// All count as live test objects; apartment-threaded, used on the test's thread.
#pragma once

#include <string>
#include <vector>

#include "Includes/ColorwayItf.h"
#include "Includes/OutputParamItf.h"
#include "Includes/TDErrorImpl.h"
#include "testing/fwhost/LiveObjects.h"
#include "PatternFakes.h"
#include "platform/com/AtlCom.h"

// The class leaves AddRef, Release and QueryInterface to ATL's CComObject, so it can't be put on
// the stack or created with plain new; tests get one from Make.
class RecordingOutputParam : public CComObjectRootEx<CComSingleThreadModel>, public IOutputParam,
                             public IOmbraCreate, public ITDErrorImpl {
public:
    // By ATL's rule the first entry also answers for IUnknown, so the order of the entries counts.
    BEGIN_COM_MAP(RecordingOutputParam)
    COM_INTERFACE_ENTRY(IOutputParam)
    COM_INTERFACE_ENTRY(IOmbraCreate)
    COM_INTERFACE_ENTRY(ITDError)
    END_COM_MAP()

    static CComPtr<RecordingOutputParam> Make();

    HRESULT STDMETHODCALLTYPE Create(BYTE* u_pbyCreateInfo, unsigned int uiBytes) override;
    HRESULT STDMETHODCALLTYPE SetRasterParameter(double u_dbRasterAngle, double u_dbRasterSize, _RasterMode u_eRasterMode, _RasterCorr u_eRasterCorr, double u_dbRasterLevel) override;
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
    // The log as "Name(arg, arg)" lines, in call order.
    std::vector<std::string> calls;
    // Value-initialised, so a test that looks here before any Create reads defaults and not
    // leftover memory.
    OutputParamCreateInfo created{};
    // Zero is the switch for success, so a failure with record number 0 can't be asked for.
    int failWith = 0;
    // One value serves the getters of doubles, so width and height read the same and only the log
    // tells which one was asked. 2.5 is exact in binary, so a test can compare it with ==.
    double doubleAnswer = 2.5;
    unsigned countAnswer = 3;
    // Held as an int because the interface's enum getters use several unrelated enum types; C++
    // needs a cast to turn it into each of them.
    int enumAnswer = 1;
    // Has the type of GetOutputable's out argument, whereas SetOutputable takes a char.
    USHORT outputable = 0;
    // Empty until a graph is set. The vector owns its values, so they don't depend on how long the
    // caller's array lives.
    std::vector<USHORT> graph;

    virtual ~RecordingOutputParam() = default;

private:
    // "%g" keeps six significant digits and drops trailing zeros, and expected log lines must be
    // written that way: 2.0 gives "2", 0.1234567 gives "0.123457" and 1234567 gives "1.23457e+06".
    static std::string Number(double value);
    // Stands in for the address of an out argument, which could differ from run to run and make
    // the log lines impossible to compare with fixed text.
    static std::string Out() { return "out"; }
    // Takes the arguments already joined: the name "SetDrop" with the arguments "2.5" stands in
    // the log as "SetDrop(2.5)".
    HRESULT Record(const char* name, const std::string& arguments);
    // Gives the graph as a bare array, the form GetRasterGraph's USHORT** asks for. The pointer
    // carries no length, so the size has to travel separately.
    USHORT* CopyGraph() const;

    // As a member it lives exactly as long as the set, so a set kept alive by a forgotten
    // reference stays counted.
    FwLiveObject live_;
};

// Stands between COM and the test: once registered, a creation by class id ends in CreateInstance
// here, and the test finds the new set in `made` without the screen having to expose it.
class RecordingOutputParamClass : public CComObjectRootEx<CComSingleThreadModel>, public IClassFactory {
public:
    BEGIN_COM_MAP(RecordingOutputParamClass)
    COM_INTERFACE_ENTRY(IClassFactory)
    END_COM_MAP()

    static CComPtr<RecordingOutputParamClass> Make();

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
    // Nothing to count: the class object is part of the test itself, so there is no server that a
    // lock would have to keep loaded.
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

    // Has to run before the screen under test creates its set. COM keeps a reference to a
    // registered class object, so each registration needs its Revoke before this object can go
    // away.
    HRESULT Register();
    HRESULT Revoke();

    // These are owning references: a set stays readable after its screen has released it, and also
    // stays a live object until this vector is cleared or the class object ends.
    std::vector<CComPtr<RecordingOutputParam>> made;
    virtual ~RecordingOutputParamClass() = default;

private:
    // The token COM gives out for a registration and wants back to end it; 0 before the first one.
    DWORD cookie_ = 0;
};

// Answers just the few colour methods declared below; the rest of the interface falls to
// IBaseColorNotImpl.
class FakeBaseColor : public CComObjectRootEx<CComSingleThreadModel>, public IBaseColorNotImpl, public ITDErrorImpl {
public:
    BEGIN_COM_MAP(FakeBaseColor)
    COM_INTERFACE_ENTRY(IBaseColor)
    COM_INTERFACE_ENTRY(ITDError)
    END_COM_MAP()

    static CComPtr<FakeBaseColor> Make(float x, float y, float z);

    // The out arguments are floats in spite of their `pdb` prefix, so compare in single precision:
    // a stored 0.1 equals 0.1f but not the double 0.1.
    HRESULT STDMETHODCALLTYPE GetXYZ(float* u_pdbX, float* u_pdbY, float* u_pdbZ) override;

    // Public, so a test can change the colour after Make.
    float xyz[3] = {};
    int failWith = 0;  // non-zero: GetXYZ fails with E_FAIL and this record
    // `trc`, the colour packed as a pixel value.
    HRESULT STDMETHODCALLTYPE GetTrcColor(uint32_t* u_ptrcColor) override;
    // Independent of `xyz`: neither is worked out from the other, so a test that needs the two to
    // agree sets both.
    uint32_t trc = 0;
    // `property`.
    HRESULT STDMETHODCALLTYPE GetProperty(_EBaseColorProperties* u_peProperty) override
    {
        // `failWith` isn't consulted here: with failWith = 5 this method still answers S_OK while
        // GetXYZ fails.
        if (!u_peProperty)
            return E_POINTER;
        *u_peProperty = property;
        return S_OK;
    }
    _EBaseColorProperties property{};
    // The references the colour holds now.
    ULONG Refs()
    {
        // AddRef and Release come in through two interface bases, so the cast picks one; both lead
        // to the same counter. With two holders the count goes 2, 3, 2 and Release returns 2. The
        // caller must hold a reference: from 0 the Release would end the object.
        static_cast<IBaseColor*>(this)->AddRef();
        return static_cast<IBaseColor*>(this)->Release();
    }
    virtual ~FakeBaseColor() = default;

private:
    FwLiveObject live_;
};
