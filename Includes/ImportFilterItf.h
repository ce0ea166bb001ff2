// The import filter (ImportKit): the class ImportFilter, its creation info and its three faces.
// A host creates ImportFilter, names the file through IOmbraCreate::Create with an
// ImportCreateInfo, asks for IImportFilter (E_NOINTERFACE: the file type is not supported), reads
// the header and the geometry, hands over the target pattern through IImportFilterOmbra and then
// imports line by line. IImportFilterDesc lists the file types for an open dialog.
//
// A line of the import runs along the height: the height is the pixel count of one line, the
// width the number of lines. Every method returns S_OK, or E_FAIL with the component's ITDError
// record, unless said otherwise.
//
// Threads: apartment-threaded; every call of one object comes on its apartment's thread.
#pragma once

#include <cstdint>

#include "Basic/APP/lines/LineDataItf.h"
#include "Defines/TypeLibEnums.h"
#include "Defines/TypeLibIids.h"
#include "platform/com/BStr.h"
#include "platform/com/Guid.h"
#include "platform/com/Unknown.h"
#include "platform/win32/WinTypes.h"

struct IPattern;

DEFINE_GUID_TEXT(CLSID_ImportFilter, "584E24E1-9377-471B-8941-CE95D5E8B51F");

// The creation info of ImportFilter, passed to IOmbraCreate::Create as a byte pointer; the byte
// count beside it is not examined.
struct ImportCreateInfo {
    const char* szFileName;  // the full path, zero-terminated UTF-8
    bool boCombine;          // combined into a pattern that already holds screens
    int32_t inScreenOffset;  // screens in front of this file's screens; taken only with boCombine
    uint8_t byRotate;        // standard images: import turned by 90 degrees
    uint8_t byInvert;        // standard images: invert grey and bilevel values
};

struct IImportFilter : public IUnknown {
    // Slot 3: reads the file's header; the getters are valid after it.
    virtual HRESULT STDMETHODCALLTYPE ReadImportHeader() = 0;
    // Builds the pattern's screens and colours through the pattern proxy.
    virtual HRESULT STDMETHODCALLTYPE PreImportLines() = 0;
    // Fills line u_uiLineNr (0 to width - 1) of the file into the line, which must hold height
    // pixels; the other arguments are not used by every filter.
    virtual HRESULT STDMETHODCALLTYPE ImportLine(unsigned int u_uiLineNr, ILineData* u_pIResultingLine,
                                                 unsigned int u_uiSubThreadNr, unsigned int u_uiTurnNr,
                                                 short u_shScreenNr) = 0;
    virtual HRESULT STDMETHODCALLTYPE PostImportLines() = 0;
    virtual HRESULT STDMETHODCALLTYPE CleanUp() = 0;
    // Pixels per millimetre.
    virtual HRESULT STDMETHODCALLTYPE GetResX(double* u_pdbResX) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetResY(double* u_pdbResY) = 0;
    // Slot 10.
    virtual HRESULT STDMETHODCALLTYPE GetWidthPixel(unsigned int* u_puiWidth) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetHeightPixel(unsigned int* u_puiHeight) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDropMM(double* u_pdbDrop) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDropKind(_EDropKind* u_peDropKind) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCreationModeForFirstModel(_EHalftoneMode* u_peHalftoneMode,
                                                                   _ECompressMode* u_peCompressMode) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetColorMode(_EColorMode* u_peColorMode) = 0;
    // A width x height buffer of 32-bit pixels from CoTaskMemAlloc, which the caller frees; null
    // and 0 x 0 when the file has no overview.
    virtual HRESULT STDMETHODCALLTYPE GetTrcOverview(unsigned int* u_puiWidth, unsigned int* u_puiHeight,
                                                     unsigned int** u_ppTrcBuffer) = 0;
    // Slot 17: 1 when the file may be combined into a pattern that holds screens.
    virtual HRESULT STDMETHODCALLTYPE SupportCombineFiles(char* u_pboCombine) = 0;
};
DEFINE_INTERFACE_IID(IImportFilter, IIDTEXT_IImportFilter)

struct IImportFilterOmbra : public IUnknown {
    // Slot 3: makes a new pattern proxy over the pattern for the inner filter; null only drops
    // the component's own proxy.
    virtual HRESULT STDMETHODCALLTYPE SetPattern(IPattern* u_pPattern) = 0;
    // Always writes null: the pattern is never given back.
    virtual HRESULT STDMETHODCALLTYPE GetPattern(IPattern** u_ppPattern) = 0;
};
DEFINE_INTERFACE_IID(IImportFilterOmbra, IIDTEXT_IImportFilterOmbra)

struct IImportFilterDesc : public IUnknown {
    // Slot 3: the file-type list in the thread's language: groups of a title, a line feed and the
    // patterns joined by ";", each group ended by "#"; the count is the number of "#". The caller
    // frees the BSTR.
    virtual HRESULT STDMETHODCALLTYPE GetModuleDesc(unsigned int* u_puiNrOfSuffixes, BSTR* u_pbstrSuffixes) = 0;
};
DEFINE_INTERFACE_IID(IImportFilterDesc, IIDTEXT_IImportFilterDesc)
