// CImportFilter7000, the inner filter of the older machine generation's design files: grey
// (".grt"), separation (".sep"), palette colour (".c08"), 15-bit colour (".c15"), 32-bit colour
// (".c24") and XYZ colour (".x24") files. ReadImportHeader reads and checks everything the file's
// structure allows (the records, the line area, the separation size table, the overview, the
// palette, the colour tables and the comment block), so that a malformed file is refused before
// the target pattern sees a call. PreImportLines gives the pattern the file's screens, colours,
// output and raster settings and remarks; ImportLine reads each line at its own position, so
// lines may be asked in any order.
//
// The archive filter (ImportFilter7000Archive.h) derives from it.
//
// Apartment-threaded like its component; no lock.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "PlugIns/Import/ImportKit/Image7000Records.h"
#include "PlugIns/Import/ImportKit/ImportFilterBase.h"

namespace importkit {

class CImportFilter7000 : public CImportFilterBase {
public:
    // The filter kinds: the extension's (or, for an archive, the image kind's).
    enum Kind : int { kC08 = 0, kGrt = 1, kC15 = 2, kC24 = 3, kSep = 4, kX24 = 6, kNone = -1 };

    CImportFilter7000(ImportOwner& owner, std::string lowerFileName, const char* moduleName = "ImportFilter7000");
    ~CImportFilter7000() override;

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
    uint16_t ColorCount() const override;
    int ShadesOfColor(int index) const override;
    void GetOverview(unsigned int** buffer, unsigned int* width, unsigned int* height) override;

    // ---- the added operations, in slot order
    virtual void ReadLabColorTable();
    virtual void ReadOverview();
    virtual void ImportComments();
    // The 256-entry 16-bit table of the grey lines.
    virtual void FillInversionTable(std::array<uint16_t, 256>& table);

    Kind FilterKindOf() const { return m_kind; }
    // The number of colour indices of the file, in 64 bits.
    uint64_t ColorsInFile() const;

protected:
    static constexpr int kErrorUnknownKind = 5220;
    static constexpr int kErrorUnknownLineKind = 5200;
    static constexpr int kOverviewSide = 150;
    static constexpr int kOverviewPixels = kOverviewSide * kOverviewSide;

    // Errors of the framework pass with their number only, from this filter's module.
    template <class Body>
    HRESULT NumberOnlyBody(int line, Body&& body) noexcept
    {
        return FilterBody(line, [&] {
            try {
                body();
            } catch (COmbraException* e) {
                const int error = e->GetError();
                e->Delete();
                throw new COmbraException(error, ModuleName(), line);
            }
        });
    }
    [[noreturn]] void Raise(int error, int line) const;
    bool HasDefinedColours() const { return m_boDefined; }
    bool IsColourKind() const { return m_kind == kC08 || m_kind == kC15 || m_kind == kC24; }
    // Width, height and resolutions within what the format can hold, else 6.
    void CheckGeometry(int64_t width, int64_t height, double resX, double resY) const;
    // A colour record's defined-colour counts within what the record holds, else 6.
    void CheckDefinedColours() const;
    // The overview from the 150 x 150 source pixels (rows turned upside down).
    void OverviewFromBytes(const std::vector<uint8_t>& source, int bytesPerPixel);
    // The text of a comment block: "#" a line feed, up to "$", a NUL or 1023 characters.
    static std::string CommentText(const std::array<char, 1024>& block);
    // The 256 palette values c0 x 65536 + c1 x 256 + c2.
    void BuildPaletteTable();
    // The pattern settings of PreImportLines (every proxy call of it).
    void PatternSettings();
    // The host's line must hold `height` pixels of that width (else 6, the line untouched).
    void CheckLine(ILineData* line, short bytesPerPixel) const;
    // The expanded buffer of the host's line, after CheckLine.
    void* LineBuffer(ILineData* line, short bytesPerPixel) const;
    short LineBytesPerPixel() const;

    Kind m_kind = kNone;
    uint16_t m_flags = 0;        // the flags word of the header
    bool m_boDefined = false;    // the file has defined colours
    uint16_t m_paletteCount = 0;
    int16_t m_rasterWord = 0;
    Image7000SepHeader m_sep;     // the .sep header, or the output record
    bool m_boOutputRecord = false;
    Image7000RasterRecord m_raster;
    bool m_boRasterRecord = false;
    Image7000ColorRecord m_colours;
    std::vector<Image7000LabEntry> m_lab;  // empty: no Lab table
    std::array<uint8_t, 768> m_palette{};  // 256 entries c0, c1, c2
    std::vector<uint32_t> m_overview;      // 150 x 150
    std::array<char, 1024> m_comment{};
    bool m_boComment = false;
    std::array<uint16_t, 256> m_greyTable{};
    std::array<uint32_t, 256> m_paletteTable{};
    bool m_boTables = false;
    uint64_t m_fileLength = 0;

private:
    void ReadSepHeader();
    void ReadDesignHeader();
    void DecodeLine(unsigned int lineNr, void* pixels);

    int64_t m_lineOffset = 0;
    uint32_t m_lineBytes = 0;          // fixed line size (not .sep)
    std::vector<uint16_t> m_sepSizes;  // .sep: the size of each line
    std::vector<uint64_t> m_sepStart;  // .sep: the file offset of each line
    std::vector<uint8_t> m_read;       // the bytes of one line
};

}  // namespace importkit
