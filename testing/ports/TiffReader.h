// Reads an emulation TIFF back through libtiff: its tags and decoded lines, for the tests of the
// engraving board and of the layers above it.
#pragma once

#include <tiffio.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/Path.h"

namespace testing_support {

// The defaults describe a file that could not be opened: numbers are 0, and bigEndian and bigTiff
// start true, so a check for a little-endian classic TIFF fails on it.
struct TiffImage {
    bool opened = false;
    bool bigEndian = true;
    bool bigTiff = true;
    int directories = 0;
    uint32_t width = 0, length = 0, rowsPerStrip = 0, subfileType = 0;
    uint16_t bitsPerSample = 0, samplesPerPixel = 0, sampleFormat = 0, compression = 0, photometric = 0,
             fillOrder = 0, orientation = 0, planarConfig = 0, resolutionUnit = 0, page = 0, pages = 0;
    float xResolution = 0, yResolution = 0;
    std::string pageName, make, software;
    std::vector<std::vector<uint8_t>> lines;
    bool linesReadWhole = false;
};

// Copies the text, because the pointer belongs to libtiff and ends with the handle. A missing tag
// gives an empty string.
inline std::string TextTag(TIFF* tif, ttag_t tag)
{
    const char* text = nullptr;
    return TIFFGetField(tif, tag, &text) == 1 && text != nullptr ? std::string(text) : std::string();
}

// The image of a Windows path ("C:\_Emulate_01.tif").
inline TiffImage ReadTiff(const char* windowsPath)
{
    TiffImage image;
    const win32::HostPath host = win32::ToHostPath(windowsPath);
    TIFF* tif = host ? TIFFOpen(host.path.c_str(), "r") : nullptr;
    if (tif == nullptr)
        return image;
    image.opened = true;
    image.bigEndian = TIFFIsBigEndian(tif) != 0;
    image.bigTiff = TIFFIsBigTIFF(tif) != 0;
    image.directories = TIFFNumberOfDirectories(tif);
    // TIFFGetField is variadic, so each field's type must be the one libtiff writes for the tag:
    // 32 bits for the width, but 16 for the bits per sample. A tag that is not set leaves its
    // field at 0.
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &image.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &image.length);
    TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &image.rowsPerStrip);
    TIFFGetField(tif, TIFFTAG_SUBFILETYPE, &image.subfileType);
    TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &image.bitsPerSample);
    TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &image.samplesPerPixel);
    TIFFGetField(tif, TIFFTAG_SAMPLEFORMAT, &image.sampleFormat);
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &image.compression);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &image.photometric);
    TIFFGetField(tif, TIFFTAG_FILLORDER, &image.fillOrder);
    TIFFGetField(tif, TIFFTAG_ORIENTATION, &image.orientation);
    TIFFGetField(tif, TIFFTAG_PLANARCONFIG, &image.planarConfig);
    TIFFGetField(tif, TIFFTAG_RESOLUTIONUNIT, &image.resolutionUnit);
    // This tag yields two values in one call, the page number and the total.
    TIFFGetField(tif, TIFFTAG_PAGENUMBER, &image.page, &image.pages);
    TIFFGetField(tif, TIFFTAG_XRESOLUTION, &image.xResolution);
    TIFFGetField(tif, TIFFTAG_YRESOLUTION, &image.yResolution);
    image.pageName = TextTag(tif, TIFFTAG_PAGENAME);
    image.make = TextTag(tif, TIFFTAG_MAKE);
    image.software = TextTag(tif, TIFFTAG_SOFTWARE);
    image.linesReadWhole = true;
    // Holds one decoded line; a 1-bit image 10 pixels wide with one sample needs 2 bytes.
    std::vector<uint8_t> line(static_cast<size_t>(TIFFScanlineSize(tif)));
    for (uint32_t row = 0; row < image.length; ++row) {
        if (TIFFReadScanline(tif, line.data(), row, 0) < 0) {
            // The lines before the failure stay: an error at row 5 leaves five lines, rows 0 to 4.
            image.linesReadWhole = false;
            break;
        }
        image.lines.push_back(line);
    }
    TIFFClose(tif);
    return image;
}

}  // namespace testing_support
