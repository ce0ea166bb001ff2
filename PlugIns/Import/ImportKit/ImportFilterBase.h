// CImportFilterBase, the common base of the inner filters of ImportFilter: a plain object that
// answers IImportFilter for the component (sharing its identity and reference count), opens the
// source file, holds the geometry the getters report and the pattern proxy, and in its default
// PreImportLines gives the target pattern the file's screens and colours through the proxy.
// A derived filter fills the geometry in ReadImportHeader and supplies its colours through the
// virtual operations below.
//
// Every IImportFilter method runs its body under FilterBody, which records what the body raises
// in the component's error record (under the filter's module name) and returns E_FAIL.
//
// Apartment-threaded like its component; no lock.
#pragma once

#include <cstdint>
#include <string>

#include "Basic/APP/coreio/BinFileArchiver.h"
#include "Includes/ColorwayItf.h"
#include "Includes/ImportFilterItf.h"
#include "Includes/OmbraException.h"
#include "Includes/PatternProxyItf.h"
#include "Includes/TDErrorImpl.h"
#include "platform/com/AtlCom.h"

namespace importkit {

// What an inner filter reads of its component: the identity, the error record and the creation
// flags.
struct ImportOwner {
    IUnknown* identity = nullptr;
    ITDErrorImpl* errors = nullptr;
    bool combine = false;
    int32_t screenOffset = 0;
    uint8_t rotate = 0;
    uint8_t invert = 0;
};

class CImportFilterBase : public IImportFilter {
public:
    // Stores both and opens the file read-only, deny-write; a failed open is recorded in the
    // component's record and kept, so that the first reading step fails with it.
    CImportFilterBase(ImportOwner& owner, std::string lowerFileName, const char* moduleName = "ImportFilter");
    CImportFilterBase(const CImportFilterBase&) = delete;
    CImportFilterBase& operator=(const CImportFilterBase&) = delete;

    // ---- IUnknown: IImportFilter is this object, the rest the component's.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // ---- IImportFilter
    HRESULT STDMETHODCALLTYPE ReadImportHeader() override;
    HRESULT STDMETHODCALLTYPE PreImportLines() override;
    HRESULT STDMETHODCALLTYPE ImportLine(unsigned int u_uiLineNr, ILineData* u_pIResultingLine,
                                         unsigned int u_uiSubThreadNr, unsigned int u_uiTurnNr,
                                         short u_shScreenNr) override;
    HRESULT STDMETHODCALLTYPE PostImportLines() override;
    HRESULT STDMETHODCALLTYPE CleanUp() override;
    HRESULT STDMETHODCALLTYPE GetResX(double* u_pdbResX) override;
    HRESULT STDMETHODCALLTYPE GetResY(double* u_pdbResY) override;
    HRESULT STDMETHODCALLTYPE GetWidthPixel(unsigned int* u_puiWidth) override;
    HRESULT STDMETHODCALLTYPE GetHeightPixel(unsigned int* u_puiHeight) override;
    HRESULT STDMETHODCALLTYPE GetDropMM(double* u_pdbDrop) override;
    HRESULT STDMETHODCALLTYPE GetDropKind(_EDropKind* u_peDropKind) override;
    HRESULT STDMETHODCALLTYPE GetCreationModeForFirstModel(_EHalftoneMode* u_peHalftoneMode,
                                                           _ECompressMode* u_peCompressMode) override;
    HRESULT STDMETHODCALLTYPE GetColorMode(_EColorMode* u_peColorMode) override;
    HRESULT STDMETHODCALLTYPE GetTrcOverview(unsigned int* u_puiWidth, unsigned int* u_puiHeight,
                                             unsigned int** u_ppTrcBuffer) override;
    HRESULT STDMETHODCALLTYPE SupportCombineFiles(char* u_pboCombine) override = 0;

    // Releases the proxy, then closes the file (a failed close is recorded, not raised).
    virtual ~CImportFilterBase();

    // ---- the base's own operations
    double ResX() const { return m_dbResX; }
    double ResY() const { return m_dbResY; }
    int Width() const { return m_inWidth; }
    int Height() const { return m_inHeight; }
    double DropMM() const { return m_dbDropMM; }
    virtual int FileKind() const = 0;
    // Writes colour `index` of the file into the colour object.
    virtual void FillBaseColor(int index, IBaseColor* color, int colorway) = 0;
    virtual _ECompressMode CompressModeOfColor(int index) const;
    // The file's colours, colour 0 included.
    virtual uint16_t ColorCount() const;
    // The shades of the screen of colour `index`: 2 for a bilevel screen.
    virtual int ShadesOfColor(int index) const;
    // A width x height buffer of 32-bit pixels (CoTaskMemAlloc), or null and 0 x 0.
    virtual void GetOverview(unsigned int** buffer, unsigned int* width, unsigned int* height);

    // The proxy hand-over of the component's SetPattern.
    void SetProxy(IPatternProxy* proxy) { m_pProxy = proxy; }
    IPatternProxy* Proxy() const { return m_pProxy; }

protected:
    // The screens and colours of the file in the target pattern (the default PreImportLines).
    void ScreensAndColours();
    // Raises the open's own failure when the file could not be opened.
    void ThrowIfNotOpen() const;
    // Runs a method body: what it raises goes into the component's record, and E_FAIL returns.
    template <class Body>
    HRESULT FilterBody(int line, Body&& body) noexcept
    {
        return OmbraMethodBody(m_owner.errors, m_moduleName, line, std::forward<Body>(body));
    }
    // Runs a reading step under FilterBody: on failure the archiver is closed, and a framework
    // error gets the added value 4098.
    template <class Body>
    HRESULT ReadingBody(int line, Body&& body) noexcept
    {
        return FilterBody(line, [&] {
            try {
                body();
            } catch (COmbraException* e) {
                e->AddInformation(4098);
                if (Archiver().IsOpen())
                    Archiver().Close();
                throw;
            } catch (...) {
                if (Archiver().IsOpen())
                    Archiver().Close();
                throw;
            }
        });
    }
    // The proxy, or error 3 when the component has handed over none.
    IPatternProxy* NeedProxy() const;

    ImportOwner& Owner() const { return m_owner; }
    const std::string& FileName() const { return m_fileName; }
    const char* ModuleName() const { return m_moduleName; }
    CBinFileArchiver& Archiver() { return m_archiver; }
    void SetGeometry(int width, int height, double dropMM, double resX, double resY)
    {
        m_inWidth = width;
        m_inHeight = height;
        m_dbDropMM = dropMM;
        m_dbResX = resX;
        m_dbResY = resY;
    }

private:
    void OpenSource();

    CBinFileArchiver m_archiver;
    std::string m_fileName;
    ImportOwner& m_owner;
    const char* m_moduleName;
    int m_inWidth = 0;
    int m_inHeight = 0;
    double m_dbDropMM = 0.0;
    double m_dbResX = 0.0;
    double m_dbResY = 0.0;
    CComPtr<IPatternProxy> m_pProxy;
    // The failure of the open, raised again by the reading steps (0: the file is open).
    int m_openError = 0;
    int m_openCause = 0;
    std::string m_openText;
};

// Raises a framework error with a text (a library's message), from the filter's module.
[[noreturn]] void RaiseWithText(int error, const std::string& text, const char* module, int line);

}  // namespace importkit
