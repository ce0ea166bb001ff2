// CImportFilter8000, the inner filter of the framework's earlier tagged design files (".t32",
// ".g08", ".d08", ".d16"). It decodes nothing itself: ReadImportHeader opens the file as a source
// pattern of its own (a PatternInAnySTA in this filter's apartment) whose components load their
// records (raw data, overview, colour info); PreImportLines loads the comments and the image
// models, then copies screens, output settings, colourways and comments through the proxy; each
// ImportLine takes one line of the source's first model, mapped for the grey and defined-colour
// kinds.
//
// Nothing is opened for writing or created beside the source: an existing tag companion is read
// only, and every other companion the source pattern needs is a scratch file in the temporary
// folder, removed when the filter ends.
//
// Apartment-threaded like its component; no lock.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Basic/APP/Modifier/lineworks/LineWorksItf.h"
#include "Includes/ImageModelItf.h"
#include "Includes/PatternItf.h"
#include "PlugIns/Import/ImportKit/ImportFilterBase.h"

class CFileArchiver;

namespace importkit {

class CImportFilter8000 : public CImportFilterBase {
public:
    // The file kinds of the extensions.
    static constexpr int kT32 = 7;
    static constexpr int kG08 = 8;
    static constexpr int kD08 = 14;
    static constexpr int kD16 = 15;
    // Entries of the screen value table: every value a defined-colour pixel keeps (14 bits).
    static constexpr size_t kScreenTableEntries = 16384;

    CImportFilter8000(ImportOwner& owner, std::string lowerFileName);
    ~CImportFilter8000() override;

    HRESULT STDMETHODCALLTYPE ReadImportHeader() override;
    HRESULT STDMETHODCALLTYPE PreImportLines() override;
    HRESULT STDMETHODCALLTYPE ImportLine(unsigned int u_uiLineNr, ILineData* u_pIResultingLine,
                                         unsigned int u_uiSubThreadNr, unsigned int u_uiTurnNr,
                                         short u_shScreenNr) override;
    HRESULT STDMETHODCALLTYPE GetCreationModeForFirstModel(_EHalftoneMode* u_peHalftoneMode,
                                                           _ECompressMode* u_peCompressMode) override;
    HRESULT STDMETHODCALLTYPE GetColorMode(_EColorMode* u_peColorMode) override;
    HRESULT STDMETHODCALLTYPE SupportCombineFiles(char* u_pboCombine) override;

    int FileKind() const override;
    void FillBaseColor(int index, IBaseColor* color, int colorway) override;
    _ECompressMode CompressModeOfColor(int index) const override;
    uint16_t ColorCount() const override;
    int ShadesOfColor(int index) const override;
    void GetOverview(unsigned int** buffer, unsigned int* width, unsigned int* height) override;

    // The tables built so far (one per source screen asked for).
    size_t ScreenTableBuilds() const { return m_tableBuilds; }

private:
    // Errors of the framework pass with their number only, from this filter's module.
    template <class Body>
    HRESULT NumberOnlyBody(int line, Body&& body) noexcept;
    [[noreturn]] void Raise(int error, int line) const;

    void ReadHeader();
    void MakeSourcePattern();
    void LoadSource();
    void OpenCompanions();
    void CopyScreens();
    void CopyColourways();
    void CopyComments();
    void TearDownSource() noexcept;
    void RemoveScratchFiles() noexcept;
    // An existing scratch file in the temporary folder, opened read-write by `archiver`.
    void OpenScratch(CFileArchiver* archiver, const char* prefix);

    // The source screen of target screen i, checked against the source's screens (else 5).
    USHORT SourceScreen(int i) const;
    USHORT SourceScreenCount() const;
    CComPtr<IScreenInfo> SourceScreenInfo() const;
    CComPtr<IColorInfo> SourceColorInfo() const;
    const std::vector<uint8_t>& ScreenTable(short screen);
    // Checks the host's line: `bytes` a pixel and one pixel per row of the design, else 6.
    void CheckLine(ILineData* line, short bytes) const;

    _EPatternAccess m_eAccess = PatternAccess_Read;
    CFileArchiver* m_pMainArchiver = nullptr;
    CComPtr<IPattern> m_pSource;
    CComPtr<IImageModel> m_pModel;
    int m_kind = 0;
    unsigned int* m_pOverview = nullptr;
    unsigned int m_overviewPixels = 0;
    bool m_boXYZ = false;
    // Grey values of .g08 pixels: one entry per 8-bit value.
    std::array<uint8_t, 256> m_grey{};
    int16_t m_containerSubId = -1;
    std::map<short, std::vector<uint8_t>> m_screenTables;
    size_t m_tableBuilds = 0;
    int32_t m_screenOffset = 1;
    bool m_boCheckLines = false;
    bool m_boLoaded = false;
    CComPtr<ILutApplierLUT> m_pLut;
    std::vector<std::string> m_scratchFiles;
};

}  // namespace importkit
