// CRawData, the class RawData: the geometry of one design (see Includes/RawDataItf.h). The width
// and x resolution live in one Coordinate, the height and y resolution in another, both created
// with the object; the drop, its kind, the texts and the project identification are its own. It
// saves and loads itself as one tagged record (main ID 0x4258, sub ID 0, version 100):
//
//   with the length flag (current layout), 50 bytes:
//     0  int32  width in pixels          4  int32  height in pixels
//     8  double resolution x            16  double resolution y
//    24  int16  drop kind               26  double drop in mm
//    34  uint32, uint16, uint16 project identification (first three parts), 42  8 bytes raw
//   without it (older layout), 110 bytes, or 130 from version 101 on:
//     0  10 chars identification        10  3 chars flags ("FxS")      13  57 chars description
//    70  double width mm, height mm, drop, resolution y, resolution x (five doubles)
//   110  legacy block (version >= 101): int16, uint32, uint16, uint32, uint32, uint32
// Every number in the archive's byte order; text fields are Windows-1252, zero-padded.
//
// Apartment-threaded; no lock.
#pragma once

#include <cstdint>
#include <string>

#include "Basic/APP/coreio/TagFileObject.h"
#include "Defines/AtlExt.h"
#include "Defines/FinalDestroy.h"
#include "Defines/ObserverItf.h"
#include "Defines/TypeLibModules.h"
#include "Includes/CoordItf.h"
#include "Includes/PatternItf.h"
#include "Includes/RawDataItf.h"
#include "Includes/TagObjectImpl.h"
#include "Includes/TDErrorImpl.h"
#include "platform/com/AtlCom.h"

class ATL_NO_VTABLE CRawData : public CComObjectRootEx<CComSingleThreadModel>,
                               public CComCoClass<CRawData, &CLSID_RawData>,
                               public CTagFileObject,
                               public ITDErrorImpl,
                               public IRawData,
                               public ITagObjectImpl<CRawData>,
                               public IObservingImpl<CRawData>,
                               public IFinalDestroyImpl<CRawData> {
public:
    DECLARE_REGISTRY(CRawData, "RawDataUnit.RawData.1", "RawDataUnit.RawData", "RawData Class",
                     THREADFLAGS_APARTMENT)
    DECLARE_FINAL_DESTROY(CRawData)
    BEGIN_COM_MAP(CRawData)
    COM_INTERFACE_ENTRY(IRawData)
    COM_INTERFACE_ENTRY(ITagObject)
    COM_INTERFACE_ENTRY(IObserverSink)
    COM_INTERFACE_ENTRY(IObserving)
    COM_INTERFACE_ENTRY(ITDError)
    COM_INTERFACE_ENTRY(IFinalDestroy)
    END_COM_MAP()

    static constexpr int16_t kMainID = 0x4000 + 600;
    static constexpr int16_t kVersion = 100;
    static constexpr uint64_t kCurrentBytes = 50;
    static constexpr uint64_t kOlderBytes = 110;
    static constexpr uint64_t kLegacyBytes = 20;

    CRawData();
    ~CRawData() override;

    // Creates the x, then the y coordinate; a failure fails the creation with its HRESULT.
    HRESULT OwnFinalConstruct();
    const char* GetDestructionWarning() const override
    {
        return "Warning: One or more outstanding reference during RawData destruction !";
    }

    // ---- IRawData
    HRESULT STDMETHODCALLTYPE GetResX(double* u_pdbResX) override;
    HRESULT STDMETHODCALLTYPE SetResX(double u_dbResX) override;
    HRESULT STDMETHODCALLTYPE GetResY(double* u_pdbResY) override;
    HRESULT STDMETHODCALLTYPE SetResY(double u_dbResY) override;
    HRESULT STDMETHODCALLTYPE GetWidthmm(double* u_pdbWidth) override;
    HRESULT STDMETHODCALLTYPE SetWidthmm(double u_dbWidth, char u_boAdaptDrop) override;
    HRESULT STDMETHODCALLTYPE GetHeightmm(double* u_pdbHeight) override;
    HRESULT STDMETHODCALLTYPE SetHeightmm(double u_dbHeight, char u_boAdaptDrop) override;
    HRESULT STDMETHODCALLTYPE GetDropmm(double* u_pdbDrop) override;
    HRESULT STDMETHODCALLTYPE SetDropmm(double u_dbDrop) override;
    HRESULT STDMETHODCALLTYPE GetDropKind(_EDropKind* u_peDropKind) override;
    HRESULT STDMETHODCALLTYPE SetDropKind(_EDropKind eDropKind) override;
    HRESULT STDMETHODCALLTYPE GetWidthPixel(unsigned int* u_puiWidth) override;
    HRESULT STDMETHODCALLTYPE SetWidthPixel(unsigned int u_uiWidth, char u_boAdaptDrop) override;
    HRESULT STDMETHODCALLTYPE GetHeightPixel(unsigned int* u_puiHeight) override;
    HRESULT STDMETHODCALLTYPE SetHeightPixel(unsigned int u_uiHeight, char u_boAdaptDrop) override;
    HRESULT STDMETHODCALLTYPE GetDropPixel(int u_inRapportNr, int* u_pinDropPixel) override;
    HRESULT STDMETHODCALLTYPE GetAspectRatioX(unsigned int u_uiSizeX, unsigned int u_uiSizeY,
                                              unsigned int* u_puiAspectX) override;
    HRESULT STDMETHODCALLTYPE GetAspectRatioY(unsigned int u_uiSizeX, unsigned int u_uiSizeY,
                                              unsigned int* u_puiAspectY) override;
    HRESULT STDMETHODCALLTYPE HasFixedShading(char* u_pboFixShading) override;
    HRESULT STDMETHODCALLTYPE SetFixedShading(char u_boFixShading) override;
    HRESULT STDMETHODCALLTYPE GetDescription(BSTR* u_pbstrDescription) override;
    HRESULT STDMETHODCALLTYPE SetDescription(BSTR u_bstrDescription) override;
    HRESULT STDMETHODCALLTYPE GetIdentification(BSTR* u_pbstrIdentification) override;
    HRESULT STDMETHODCALLTYPE SetIdentification(BSTR u_bstrIdentification) override;
    HRESULT STDMETHODCALLTYPE SetProjectIdentification(GUID u_guidProject) override;
    HRESULT STDMETHODCALLTYPE GetProjectIdentification(GUID* u_pguidProject) override;
    HRESULT STDMETHODCALLTYPE CopyTo(IRawData* u_ppRawData) override;
    HRESULT STDMETHODCALLTYPE Clone(IRawData** u_ppRawData) override;
    HRESULT STDMETHODCALLTYPE SetSizePixelCalcDrop(unsigned int u_uiWidth, unsigned int u_uiHeight,
                                                   char u_boAdaptDrop) override;
    HRESULT STDMETHODCALLTYPE SetSizemmCalcDrop(double u_dbWidth, double u_dbHeight, char u_boAdaptDrop) override;
    HRESULT STDMETHODCALLTYPE SetPixelCalcDrop(unsigned int u_uiWidth, unsigned int u_uiHeight, double u_dbResX,
                                               double u_dbResY, char u_boAdaptDrop) override;
    HRESULT STDMETHODCALLTYPE SetmmCalcDrop(double u_dbWidth, double u_dbHeight, double u_dbResX, double u_dbResY,
                                            char u_boAdaptDrop) override;
    HRESULT STDMETHODCALLTYPE SetAllPixel(unsigned int u_uiWidth, unsigned int u_uiHeight, double u_dbDrop,
                                          _EDropKind u_eDropKind, double u_dbResX, double u_dbResY) override;
    HRESULT STDMETHODCALLTYPE SetAllmm(double u_dbWidth, double u_dbHeight, double u_dbDrop, _EDropKind u_eDropKind,
                                       double u_dbResX, double u_dbResY) override;
    HRESULT STDMETHODCALLTYPE Check(_EPatternAccess u_ePatternAccess) override;
    HRESULT STDMETHODCALLTYPE SetPattern(IPattern* u_pIPattern) override;
    HRESULT STDMETHODCALLTYPE GetFinalDestroyUnMshld(int* u_pinFinalDestroy) override;
    HRESULT STDMETHODCALLTYPE GetFinalDestroy(IFinalDestroy** u_ppIFinalDestroy) override;
    HRESULT STDMETHODCALLTYPE Destroy() override;
    HRESULT STDMETHODCALLTYPE CheckProjectIdentification() override;

    // ---- IObserverSink
    HRESULT STDMETHODCALLTYPE InformedAction(ULONG u_ulInfoSource, _EObserverEvent u_eReason, void* u_pvData,
                                             int u_inDataSize) override;

    // ---- the record
    void SaveAsTagObj(CBinFileArchiver* archive) override;
    void LoadAsTagObj(CBinFileArchiver* archive) override;
    uint64_t GetSavedBytes() override;

private:
    struct LegacyBlock {
        int16_t a = 0;
        uint32_t b = 0;
        uint16_t c = 0;
        uint32_t d = 0;
        uint32_t e = 0;
        uint32_t f = 0;
    };

    // Reads of the two coordinates (checked).
    double ResX();
    double ResY();
    double WidthMM();
    double HeightMM();
    int WidthFP();
    int HeightFP();

    // The throwing bodies of the setters, shared by the methods that combine them.
    void PutResX(double res);
    void PutResY(double res);
    void PutExtentMM(ICoordinate* axis, double mm, bool adapt, int error, _EDropKind axisKind);
    void PutExtentFP(ICoordinate* axis, unsigned int px, bool adapt, int error, _EDropKind axisKind);
    void ChangeDrop(double drop, bool updatePackages);
    void ChangeDropKind(_EDropKind kind);
    int DropPixel(int repeat);
    // Sends an event of the pattern's observers, checked; the drop record for DropChanged.
    void InformPattern(_EObserverEvent reason);
    void InformDropChanged();
    // Applies the calculated setters to a temporary copy, then copies it here.
    template <class Apply>
    void OnCopy(Apply&& apply);
    void CloneInto(CComPtr<IRawData>& out);
    void CopyInto(IRawData* target);
    // Shows warning 3 when a text field could not be converted.
    static void WarnTextField();

    CComPtr<ICoordinate> m_x;
    CComPtr<ICoordinate> m_y;
    _EDropKind m_eDropKind = DropKind_Side;
    double m_dbDrop = 0.0;
    GUID m_guidProject{};
    CComPtr<IPattern> m_pPattern;
    COmbraBSTR m_bstrIdentification;
    std::string m_flags;  // ASCII; "FxS" marks fixed shading
    COmbraBSTR m_bstrDescription;
    LegacyBlock m_legacy;
};
