// CImportFilterStandard, the inner filter of standard pictures: ".tif", ".jpg", ".bmp", ".gif",
// ".png", ".pict", ".tga", ".wmf" and ".pcx". A TIFF is read row by row through libtiff (a row is
// a line); a turned TIFF and every other format are decoded whole into the kit bitmap, whose
// columns, read bottom to top, are the lines. Grey and bilevel pictures become one screen of ink
// (255 - luminance; the luminance itself with byInvert); colour pixels are converted from the
// file's colour space (sRGB, an embedded profile or CIELab) into the monitor's through the
// ColorTransform component.
//
// Everything that can refuse a picture runs before the first call on the pattern proxy: the
// header in ReadImportHeader, the decoding of JPEG and turned TIFF pictures at the start of
// PreImportLines.
//
// Apartment-threaded like its component; no lock.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "PlugIns/Import/ImportKit/ImportFilterBase.h"
#include "PlugIns/Import/ImportKit/detail/KitBitmap.h"
#include "PlugIns/Import/ImportKit/detail/TiffFile.h"
#include "platform/colortransform/ColorTransformItf.h"

namespace importkit {

class CImportFilterStandard : public CImportFilterBase {
public:
    // The base, the bitmap, the colour transform and, from the settings store, the monitor
    // profile (the transform's output) and the data directory. A failure is recorded as 3 and the
    // filter stays usable, without colour conversion.
    CImportFilterStandard(ImportOwner& owner, std::string lowerFileName);
    ~CImportFilterStandard() override;

    void SetFlags(uint8_t rotate, uint8_t invert)
    {
        m_byRotate = rotate;
        m_byInvert = invert;
    }

    HRESULT STDMETHODCALLTYPE ReadImportHeader() override;
    HRESULT STDMETHODCALLTYPE PreImportLines() override;
    HRESULT STDMETHODCALLTYPE ImportLine(unsigned int u_uiLineNr, ILineData* u_pIResultingLine,
                                         unsigned int u_uiSubThreadNr, unsigned int u_uiTurnNr,
                                         short u_shScreenNr) override;
    HRESULT STDMETHODCALLTYPE PostImportLines() override;
    HRESULT STDMETHODCALLTYPE GetCreationModeForFirstModel(_EHalftoneMode* u_peHalftoneMode,
                                                           _ECompressMode* u_peCompressMode) override;
    HRESULT STDMETHODCALLTYPE GetColorMode(_EColorMode* u_peColorMode) override;
    HRESULT STDMETHODCALLTYPE SupportCombineFiles(char* u_pboCombine) override;

    int FileKind() const override;
    void FillBaseColor(int index, IBaseColor* color, int colorway) override;
    uint16_t ColorCount() const override;
    int ShadesOfColor(int index) const override;

private:
    bool IsGreyOrBilevel() const { return m_eColorMode == ColorMode_GreyShade || m_eColorMode == ColorMode_BiLevel; }
    std::string Extension() const;
    std::string HostPath() const;
    void ReadHeader();
    void ReadTiffHeader();
    void ReadJpegHeader();
    void ReadBitmapHeader(const std::string& extension);
    void DecodeTurnedTiff();
    void DecodeTurnedTiffRows();
    void SetInputProfileFile(const char* name);
    // The settings store's import resolution, or the built-in 10 without a usable store.
    double ImportResolution() const;
    // Writes the line's pixels: checks its geometry first, so that a wrong line is left as it was.
    void* LineBuffer(ILineData* line);
    void ImportTiffRow(unsigned int x, void* pixels);
    void ImportBitmapColumn(unsigned int x, void* pixels);
    // Colour pixels B, G, R, fourth in place into the monitor's space.
    void ConvertInPlace(uint32_t* pixels, uint32_t count);
    void ConvertLab(const uint8_t* lab, uint32_t* pixels, uint32_t count);
    void InvertColour(uint32_t* pixels, uint32_t count) const;

    uint8_t m_byRotate = 0;
    uint8_t m_byInvert = 0;
    bool m_boTiffByRows = false;
    bool m_boLab = false;
    _EColorMode m_eColorMode = ColorMode_TrueColor;
    detail::KitBitmap m_bitmap;
    CComPtr<IColorTransform> m_pTransform;
    std::string m_dataDir;
    bool m_boHaveSettings = false;
    detail::TiffInfo m_tiffInfo;
    std::array<uint32_t, 256> m_palette{};
    std::unique_ptr<detail::TiffFile> m_pTiff;  // open between PreImportLines and PostImportLines
    std::vector<uint8_t> m_scratch;             // samples of one line (ink, indices or Lab)
};

}  // namespace importkit
