// IRawData, the geometry of one design (RawDataUnit, class RawData): width and height in
// millimetres and pixels, both resolutions, the repeat drop and its kind, identification,
// description, the fixed-shading mark and the project identification. The pattern creates one,
// attaches itself with SetPattern and saves and loads it through its ITagObject face. Every
// method returns S_OK, or E_FAIL with the object's ITDError record; a null out pointer is
// E_POINTER. Declarations only.
//
// Threads: the object is apartment-threaded and takes no lock.
#pragma once

#include "Defines/TypeLibEnums.h"
#include "Defines/TypeLibIids.h"
#include "Includes/OmbraItf.h"
#include "platform/com/BStr.h"
#include "platform/com/Guid.h"
#include "platform/com/Unknown.h"

struct IPattern;

DEFINE_GUID_TEXT(CLSID_RawData, "C2573514-7800-42E4-BC8F-EB1EB651B659");

// Error numbers of the raw data.
constexpr int RAWDATA_E_WIDTH = 4097;       // width in pixels 0 or above 1,000,000
constexpr int RAWDATA_E_HEIGHT = 4098;      // height likewise
constexpr int RAWDATA_E_RESX = 4100;        // resolution x outside [0.1, 100]
constexpr int RAWDATA_E_RESY = 4101;        // resolution y likewise
constexpr int RAWDATA_E_CHECK = 4102;       // Check found an invalid value
constexpr int RAWDATA_E_CLONE = 11;         // Clone could not create the new object

struct IRawData : public IUnknown {
    // Resolutions in pixels per millimetre, from 0.1 to 100 (else 4100 / 4101, unchanged).
    virtual HRESULT STDMETHODCALLTYPE GetResX(double* u_pdbResX) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetResX(double u_dbResX) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetResY(double* u_pdbResY) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetResY(double u_dbResY) = 0;
    // Extents in millimetres; a result of 0 or more than 1,000,000 pixels fails (4097 / 4098).
    // With u_boAdaptDrop a drop along the axis scales with the extent, else it becomes 0.
    virtual HRESULT STDMETHODCALLTYPE GetWidthmm(double* u_pdbWidth) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetWidthmm(double u_dbWidth, char u_boAdaptDrop) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetHeightmm(double* u_pdbHeight) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetHeightmm(double u_dbHeight, char u_boAdaptDrop) = 0;
    // The drop in millimetres; a change with a pattern attached is announced (BeforeDocChanged,
    // the packages' UpdateDropPixel, DropChanged, DocChanged).
    virtual HRESULT STDMETHODCALLTYPE GetDropmm(double* u_pdbDrop) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDropmm(double u_dbDrop) = 0;
    // Any value is stored.
    virtual HRESULT STDMETHODCALLTYPE GetDropKind(_EDropKind* u_peDropKind) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDropKind(_EDropKind eDropKind) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetWidthPixel(unsigned int* u_puiWidth) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetWidthPixel(unsigned int u_uiWidth, char u_boAdaptDrop) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetHeightPixel(unsigned int* u_puiHeight) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetHeightPixel(unsigned int u_uiHeight, char u_boAdaptDrop) = 0;
    // The drop in pixels of repeat u_inRapportNr, within one extent of the design.
    virtual HRESULT STDMETHODCALLTYPE GetDropPixel(int u_inRapportNr, int* u_pinDropPixel) = 0;
    // A box of u_uiSizeX by u_uiSizeY fitted to the design's proportions.
    virtual HRESULT STDMETHODCALLTYPE GetAspectRatioX(unsigned int u_uiSizeX, unsigned int u_uiSizeY,
                                                      unsigned int* u_puiAspectX) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAspectRatioY(unsigned int u_uiSizeX, unsigned int u_uiSizeY,
                                                      unsigned int* u_puiAspectY) = 0;
    virtual HRESULT STDMETHODCALLTYPE HasFixedShading(char* u_pboFixShading) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetFixedShading(char u_boFixShading) = 0;
    // Texts are handed out as new BSTRs the caller frees.
    virtual HRESULT STDMETHODCALLTYPE GetDescription(BSTR* u_pbstrDescription) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDescription(BSTR u_bstrDescription) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetIdentification(BSTR* u_pbstrIdentification) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetIdentification(BSTR u_bstrIdentification) = 0;
    // Stores the identification; with a pattern attached the pattern is marked modified.
    virtual HRESULT STDMETHODCALLTYPE SetProjectIdentification(GUID u_guidProject) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetProjectIdentification(GUID* u_pguidProject) = 0;
    // Copies every value into another raw data object.
    virtual HRESULT STDMETHODCALLTYPE CopyTo(IRawData* u_ppRawData) = 0;
    // A new RawData holding a copy (11 when it cannot be created).
    virtual HRESULT STDMETHODCALLTYPE Clone(IRawData** u_ppRawData) = 0;
    // The calculated setters: all or nothing, through a temporary copy.
    virtual HRESULT STDMETHODCALLTYPE SetSizePixelCalcDrop(unsigned int u_uiWidth, unsigned int u_uiHeight,
                                                           char u_boAdaptDrop) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSizemmCalcDrop(double u_dbWidth, double u_dbHeight, char u_boAdaptDrop) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPixelCalcDrop(unsigned int u_uiWidth, unsigned int u_uiHeight,
                                                       double u_dbResX, double u_dbResY, char u_boAdaptDrop) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetmmCalcDrop(double u_dbWidth, double u_dbHeight, double u_dbResX,
                                                    double u_dbResY, char u_boAdaptDrop) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetAllPixel(unsigned int u_uiWidth, unsigned int u_uiHeight, double u_dbDrop,
                                                  _EDropKind u_eDropKind, double u_dbResX, double u_dbResY) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetAllmm(double u_dbWidth, double u_dbHeight, double u_dbDrop,
                                               _EDropKind u_eDropKind, double u_dbResX, double u_dbResY) = 0;
    // Checks every value (4102) and registers the project with the time registration.
    virtual HRESULT STDMETHODCALLTYPE Check(_EPatternAccess u_ePatternAccess) = 0;
    // Attaches the pattern (watched and held).
    virtual HRESULT STDMETHODCALLTYPE SetPattern(IPattern* u_pIPattern) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFinalDestroyUnMshld(int* u_pinFinalDestroy) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFinalDestroy(IFinalDestroy** u_ppIFinalDestroy) = 0;
    // Lets go of the attached pattern.
    virtual HRESULT STDMETHODCALLTYPE Destroy() = 0;
    virtual HRESULT STDMETHODCALLTYPE CheckProjectIdentification() = 0;
};
DEFINE_INTERFACE_IID(IRawData, IIDTEXT_IRawData)
