/*
 * Imports designs stored as fixed-length lines in one of five pixel layouts, numbered 0 to 4. The
 * header step checks the sizes against the file length, chooses the colour mode, loads the palette
 * of type 2 and sizes the read buffer. Each ImportLine then seeks straight to its line, reads it
 * into that buffer and has Decode turn it into the host's pixels. A file line runs along the
 * height of the design, so the width counts lines and the height counts pixels in a line.
 * ImportLine refuses to work until the header has been read successfully.
 */
#include "PlugIns/Import/ImportKit/ImportFilterPUB.h"

#include <cmath>
#include <cstring>

#include "Includes/OmbraException.h"
#include "PlugIns/Import/ImportKit/ImportKinds.h"
#include "PlugIns/Import/ImportKit/detail/BitExpand.h"
#include "platform/mfc/Exception.h"

namespace importkit {

namespace {

constexpr uint32_t kPubHeaderBytes = 100;
// 256 entries of 3 bytes each.
constexpr uint32_t kPubPaletteBytes = 768;
constexpr int64_t kPubMaxExtent = 1000000;
// The file object's positions are 32-bit.
constexpr uint64_t kFileObjectLimit = 0x7FFFFFFF;

// Reads the lowest byte first, whatever the byte order of the machine. The bytes are widened to
// unsigned before the shift, so a high top byte cannot run into a sign bit.
uint32_t U32At(const uint8_t* b, size_t at)
{
    return b[at] | (uint32_t{b[at + 1]} << 8) | (uint32_t{b[at + 2]} << 16) | (uint32_t{b[at + 3]} << 24);
}

int16_t I16At(const uint8_t* b, size_t at)
{
    return static_cast<int16_t>(b[at] | (b[at + 1] << 8));
}

// The file object's own failure: reading beyond its end.
[[noreturn]] void RaiseEndOfFile(const std::string& name)
{
    AfxThrowFileException(CFileException::endOfFile, -1, name.c_str());
}

}  // namespace

CImportFilterPUB::CImportFilterPUB(ImportOwner& owner, std::string lowerFileName)
    : CImportFilterBase(owner, std::move(lowerFileName))
{
}

CImportFilterPUB::~CImportFilterPUB()
{
    // Abort closes the file without raising an error, as a destructor needs.
    if (m_pFile)
        m_pFile->Abort();
}

// Bytes of one stored line; type, height and m_bilevelBytes must be set before. For a height of 10
// this gives 20 for type 0, 10 for types 1 and 2, 2 for type 3 and 40 for type 4.
uint32_t CImportFilterPUB::LineBytes() const
{
    const auto h = static_cast<uint32_t>(Height());
    switch (m_type) {
    case 0:
        return 2 * h;
    case 1:
    case 2:
        return h;
    case 3:
        return m_bilevelBytes;
    case 4:
        return 4 * h;
    default:
        return 0;
    }
}

// | 4 | width | 8 | height | 12 | drop (unsigned) | 16, 20 | X, Y resolution (unsigned, per metre) |
// | 32 | PUB type |
HRESULT CImportFilterPUB::ReadImportHeader()
{
    return ReadingBody(__LINE__, [&] { ReadHeader(); });
}

void CImportFilterPUB::ReadHeader()
{
    ThrowIfNotOpen();
    // The state is reset first and m_boRead is set again only at the very end, so after a failed
    // header ImportLine refuses to run on values of an earlier read.
    m_boRead = false;
    m_type = -1;
    m_palette.clear();
    if (m_pFile)
        m_pFile->Abort();
    m_pFile = std::make_unique<CFile>();
    CFileException failure;
    if (!m_pFile->Open(FileName().c_str(), CFile::modeRead | CFile::shareDenyWrite, &failure))
        AfxThrowFileException(failure.m_cause, failure.m_lOsError, FileName().c_str());
    uint8_t header[kPubHeaderBytes] = {};
    if (m_pFile->Read(header, kPubHeaderBytes) != kPubHeaderBytes)
        RaiseEndOfFile(FileName());
    // The conversion to signed turns values from 0x80000000 up into negative numbers, which the
    // lower limit below rejects.
    const auto width = static_cast<int32_t>(U32At(header, 4));
    const auto height = static_cast<int32_t>(U32At(header, 8));
    const uint32_t drop = U32At(header, 12);
    // Per metre becomes per millimetre: 10000 is stored for 10 pixels per mm.
    const double resX = U32At(header, 16) * 0.001;
    const double resY = U32At(header, 20) * 0.001;
    const int16_t type = I16At(header, 32);
    if (width < 1 || width > kPubMaxExtent || height < 1 || height > kPubMaxExtent)
        throw new COmbraException(OMBRA_E_INVALIDVALUE, ModuleName(), __LINE__);
    // A resolution of 0 would give an endless drop.
    if (!(resX > 0.0) || !(resY > 0.0))
        throw new COmbraException(OMBRA_E_INVALIDVALUE, ModuleName(), __LINE__);
    // A type the format does not know would import an empty design as a success.
    if (type < 0 || type > 4)
        throw new COmbraException(OMBRA_E_INVALIDVALUE, ModuleName(), __LINE__);
    m_type = type;
    // The drop is stored in pixels, so dividing by the Y resolution gives millimetres: 640 pixels
    // at 10 per mm are 64 mm.
    SetGeometry(width, height, drop / resY, resX, resY);
    // Eight pixels share a byte and a started byte counts in full: a height of 8 takes 1 byte, a
    // height of 9 takes 2.
    m_bilevelBytes = static_cast<uint32_t>((height - 1) / 8 + 1);
    const uint64_t length = m_pFile->GetLength();
    // Computed in 64 bits, as the largest allowed design of type 4 needs about 4 * 10^12 bytes.
    // Testing the end of all lines here lets a truncated file fail at the header, and keeps the
    // offsets in ImportLine within a LONG.
    const uint64_t linesEnd = kPubHeaderBytes + uint64_t{LineBytes()} * static_cast<uint64_t>(width);
    if (linesEnd > length || linesEnd > kFileObjectLimit)
        RaiseEndOfFile(FileName());
    if (m_type == 2) {
        // The palette follows the last line directly. A design of 200 x 100 pixels has it at 100 +
        // 20000 = 20100.
        const uint64_t paletteAt = kPubHeaderBytes + uint64_t(width) * uint64_t(height);
        if (paletteAt + kPubPaletteBytes > length || paletteAt + kPubPaletteBytes > kFileObjectLimit)
            RaiseEndOfFile(FileName());
        m_palette.resize(kPubPaletteBytes);
        m_pFile->Seek(static_cast<LONG>(paletteAt), CFile::begin);
        if (m_pFile->Read(m_palette.data(), kPubPaletteBytes) != kPubPaletteBytes)
            RaiseEndOfFile(FileName());
        m_pFile->Seek(static_cast<LONG>(kPubHeaderBytes), CFile::begin);
    }
    switch (m_type) {
    case 0:
    case 4:
        m_eColorMode = ColorMode_TrueColor;
        break;
    case 2:
        m_eColorMode = ColorMode_IndexColor;
        break;
    default:
        m_eColorMode = ColorMode_GreyShade;
        break;
    }
    // One buffer serves all lines. It and the file position are shared state, so two ImportLine
    // calls must not overlap.
    m_read.assign(LineBytes(), 0);
    m_boRead = true;
}

HRESULT CImportFilterPUB::PreImportLines()
{
    return FilterBody(__LINE__, [&] {
        try {
            IPatternProxy* proxy = NeedProxy();
            ThrowIfFailed(proxy->SetPatternOpacity(m_type == 1 || m_type == 3 ? 10 : 0, false), proxy);
            ScreensAndColours();
        } catch (COmbraException* e) {
            // The number is taken before Delete frees the exception. The new one carries only that
            // number and this module's name; text and cause are dropped.
            const int error = e->GetError();
            e->Delete();
            throw new COmbraException(error, ModuleName(), __LINE__);
        }
    });
}

HRESULT CImportFilterPUB::ImportLine(unsigned int u_uiLineNr, ILineData* u_pIResultingLine, unsigned int,
                                     unsigned int, short)
{
    return ReadingBody(__LINE__, [&] {
        ThrowIfNotOpen();
        if (!m_boRead || !m_pFile)
            throw new COmbraException(OMBRA_E_EXCEPTION, ModuleName(), __LINE__);
        if (!u_pIResultingLine)
            throw new COmbraException(OMBRA_E_NULLPOINTER, ModuleName(), __LINE__);
        if (u_uiLineNr >= static_cast<unsigned int>(Width()))
            throw new COmbraException(OMBRA_E_INDEX, ModuleName(), __LINE__);
        unsigned int pixels = 0;
        short bytes = 0;
        // Size and pixel width are checked before the line is changed in any way.
        ThrowIfFailed(u_pIResultingLine->GetUncompressedSize(&pixels), u_pIResultingLine);
        ThrowIfFailed(u_pIResultingLine->GetBytesPerPixel(&bytes), u_pIResultingLine);
        // A line of another size or width would be written past its end or left half stale.
        if (pixels != static_cast<unsigned int>(Height()) || bytes != BytesPerPixel())
            throw new COmbraException(OMBRA_E_INVALIDVALUE, ModuleName(), __LINE__);
        // Decode writes plain pixels, so the line is uncompressed before its buffer is fetched.
        ThrowIfFailed(u_pIResultingLine->Uncompress(), u_pIResultingLine);
        void* out = nullptr;
        ThrowIfFailed(u_pIResultingLine->GetLine(&out), u_pIResultingLine);
        if (!out)
            throw new COmbraException(OMBRA_E_INVALIDVALUE, ModuleName(), __LINE__);
        const uint32_t n = LineBytes();
        m_pFile->Seek(static_cast<LONG>(kPubHeaderBytes + uint64_t{n} * u_uiLineNr), CFile::begin);
        if (m_pFile->Read(m_read.data(), n) != n)
            RaiseEndOfFile(FileName());
        Decode(m_read.data(), out);
    });
}

// Expects LineBytes() bytes in and room for Height() pixels out. In the four-byte pixels only
// bytes 0 to 2 are written; byte 3 keeps what the buffer held.
void CImportFilterPUB::Decode(const uint8_t* in, void* out) const
{
    const auto h = static_cast<uint32_t>(Height());
    auto* bytes = static_cast<uint8_t*>(out);
    switch (m_type) {
    case 0:
        for (uint32_t i = 0; i < h; ++i) {
            // Each 5-bit part becomes the middle of its step of 8, so 0 gives 4 and 31 gives 252.
            // The word 0x7C00 thus yields 252, 4, 4; the top bit is ignored.
            const uint32_t w = in[2 * i] | (uint32_t{in[2 * i + 1]} << 8);
            uint8_t* px = bytes + 4 * i;
            px[0] = static_cast<uint8_t>(((w >> 10) & 0x1F) * 8 + 4);
            px[1] = static_cast<uint8_t>(((w >> 5) & 0x1F) * 8 + 4);
            px[2] = static_cast<uint8_t>((w & 0x1F) * 8 + 4);
        }
        break;
    case 1:
        // The stored greys run the other way: 0 becomes 255 and 255 becomes 0.
        for (uint32_t i = 0; i < h; ++i)
            bytes[i] = static_cast<uint8_t>(255 - in[i]);
        break;
    case 2:
        for (uint32_t i = 0; i < h; ++i) {
            // Index 5 takes palette bytes 15 to 17. The highest index, 255, ends at byte 767, so
            // no byte value reaches beyond the palette. The three bytes are stored in reverse
            // order.
            const uint8_t* p = m_palette.data() + 3 * in[i];
            uint8_t* px = bytes + 4 * i;
            px[2] = p[0];
            px[1] = p[1];
            px[0] = p[2];
        }
        break;
    case 3:
        detail::ExpandBitsMsbFirst(in, bytes, h);
        break;
    case 4:
        for (uint32_t i = 0; i < h; ++i) {
            uint8_t* px = bytes + 4 * i;
            const uint8_t* p = in + 4 * i;
            // Bytes 0 and 2 change places, the same order that the palette case produces.
            px[0] = p[2];
            px[1] = p[1];
            px[2] = p[0];
        }
        break;
    default:
        break;
    }
}

HRESULT CImportFilterPUB::GetCreationModeForFirstModel(_EHalftoneMode* u_peHalftoneMode,
                                                       _ECompressMode* u_peCompressMode)
{
    if (!u_peHalftoneMode || !u_peCompressMode)
        return E_POINTER;
    *u_peHalftoneMode = m_type == 1 ? HalftoneMode_256 : m_type == 3 ? HalftoneMode_2 : HalftoneMode_0;
    *u_peCompressMode = CompressMode_Default;
    return S_OK;
}

HRESULT CImportFilterPUB::GetColorMode(_EColorMode* u_peColorMode)
{
    if (!u_peColorMode)
        return E_POINTER;
    *u_peColorMode = m_eColorMode;
    return S_OK;
}

HRESULT CImportFilterPUB::SupportCombineFiles(char* u_pboCombine)
{
    if (!u_pboCombine)
        return E_POINTER;
    // The answer rests on the file name alone, so it does not depend on the header having been
    // read.
    return FilterBody(__LINE__, [&] { *u_pboCombine = SupportsCombine(FileName()); });
}

void CImportFilterPUB::FillBaseColor(int index, IBaseColor* color, int)
{
    // Colour 0 keeps the new colour object's colour.
    if (index != 0)
        ThrowIfFailed(color->SetXYZ(0, 0, 0), color);
}

// Types 1 and 3 have the untouched colour 0 and a black colour 1. The others return 0, so
// ScreensAndColours handles at most colour 0 for them.
uint16_t CImportFilterPUB::ColorCount() const
{
    return m_type == 1 || m_type == 3 ? 2 : 0;
}

int CImportFilterPUB::ShadesOfColor(int) const
{
    // The 256 and 2 make ScreensAndColours choose the matching halftone mode. The 0 is not used
    // there, because its loop does not run for those types.
    return m_type == 1 ? 256 : m_type == 3 ? 2 : 0;
}

}  // namespace importkit
