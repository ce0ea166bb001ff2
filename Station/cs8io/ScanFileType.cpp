// The output conversions of a scan.
#include "Station/cs8io/ScanFileType.h"

#include <cstring>
#include <new>

#include "Station/TrvDevice/TrvDev32.h"
#include "Station/TrvFle32/TrvFle32.h"
#include "Station/TrvFle32/buffer/Buffer.h"
#include "Station/cs8io/Median.h"
#include "Station/cs8io/Scan.h"
#include "Station/cs8io/detail/LibraryState.h"
#include "Station/hwconf32/Hwconf32.h"
#include "Station/trverr32/Trverr32.h"
#include "platform/ports/Trvasm32.h"
#include "platform/win32/File.h"

using cs8io::State;

namespace {

// These accessors go through the library state to the running scan and check no pointer, so the
// scan, its ScanData and the buffer asked for must exist before a conversion uses them.
CScan& TheScan() { return *State().scan; }
ScanData& Data() { return *State().scan->m_pScanData; }
CBuffer& A() { return *State().scan->m_pA; }
CBuffer& B() { return *State().scan->m_pB; }
CBuffer& C() { return *State().scan->m_pC; }

int RowLength() { return static_cast<int>(Data().dwRowLength); }

DWORD* Pixels32(CBuffer& buffer) { return reinterpret_cast<DWORD*>(buffer.GetData()); }
WORD* Pixels16(CBuffer& buffer) { return reinterpret_cast<WORD*>(buffer.GetData()); }

bool FastSeparationNow()
{
    // Read once per conversion, in the base constructor, so later changes to setup value 110 do
    // not affect a scan already under way. The mode must therefore be set in ScanData before the
    // conversion is created.
    return Data().wMode == cs8io::kModeSeparation && HDWSETUP_GetSetupValue(110) == 1.0;
}

// Reduces A's two-byte samples to one byte a pixel: the mean of the two bytes with the xenon
// lamp, the first byte with the laser diode.
// Also built for AVX2, chosen at load where the processor has it: the reduction runs on every
// pixel of every grey and separation row.
__attribute__((target_clones("avx2", "default"))) void ReduceSamples(BYTE* a, DWORD n, bool mean)
{
    // Block by block through a copy of the samples, so that the loops read and write apart:
    // pixel i lands at or before the samples still to come.
    constexpr DWORD kBlock = 512;
    WORD samples[kBlock];
    for (DWORD start = 0; start < n; start += kBlock) {
        // The last block may be short: with 1300 pixels the blocks hold 512, 512 and 276 samples.
        const DWORD count = n - start < kBlock ? n - start : kBlock;
        std::memcpy(samples, a + 2 * static_cast<size_t>(start), 2 * static_cast<size_t>(count));
        BYTE* out = a + start;
        if (mean) {
            // The two bytes are added as int, so the sum cannot overflow before halving: sample
            // 0x64C8 gives (200 + 100) >> 1 = 150.
            for (DWORD i = 0; i < count; ++i)
                out[i] = static_cast<BYTE>(((samples[i] & 0xFF) + (samples[i] >> 8)) >> 1);
        } else {
            for (DWORD i = 0; i < count; ++i)
                out[i] = static_cast<BYTE>(samples[i] & 0xFF);
        }
    }
}

// Works in place. Afterwards the first dwRowLength bytes of A are the pixels, yet A keeps its mark
// of two bytes a pixel, which is why saving goes through WriteOneBytePerPixel.
void ReduceToGrey() { ReduceSamples(A().GetData(), Data().dwRowLength, TheScan().m_dwLightSource == 1); }

void TwoLevels(BYTE* row, DWORD count, BYTE threshold)
{
    // The threshold itself counts as bright, so a threshold of 0 turns the whole row to 255.
    for (DWORD i = 0; i < count; ++i)
        row[i] = row[i] >= threshold ? 255 : 0;
}

// Writes the buffer marked one byte a pixel, restoring its mark afterwards.
int WriteOneBytePerPixel(CScanFileType& type, CBuffer& buffer)
{
    // WriteBuffer takes its length from the mark. A is marked two or four bytes a pixel but by now
    // holds one, so without the change too many bytes would be written. The old mark has to return
    // because PrepareRow measures the next row with it.
    const WORD mark = buffer.GetPixelBytes();
    buffer.SetPixelBytes(1);
    const int result = type.WriteBuffer(&buffer);
    buffer.SetPixelBytes(mark);
    return result;
}

void LogLine(const char* word, const char* name) { TRVERROR_WriteToLOGFile("%s %s  \n", word, name); }

}  // namespace

namespace cs8io {

BYTE ThresholdByte(double threshold)
{
    // Turns percent into a byte, rounding to the nearest: 20 gives 51.0 + 0.5 and so 51.
    const double t = threshold * 2.55 + 0.5;
    // Written as a negation so that a NaN also ends up as 0. Together with the upper limit this
    // keeps the cast within a byte, as converting a double outside that range is undefined.
    if (!(t > 0.0))
        return 0;
    return t >= 255.0 ? 255 : static_cast<BYTE>(t);
}

void WriteGreyRamps(CBuffer& row, DWORD ramps)
{
    // A ramp runs from 0 to 254, so 255 does not occur in it. Three ramps cover 765 bytes; what
    // lies behind them keeps its content, and a smaller buffer cuts the pattern short.
    const DWORD bytes = ramps * 255;
    const DWORD size = row.GetSize();
    BYTE* data = row.GetData();
    for (DWORD i = 0; i < bytes && i < size; ++i)
        data[i] = static_cast<BYTE>(i % 255);
}

void WriteColourTestPattern(CBuffer& row)
{
    // Draws 256 four-byte pixels in four groups of 64: a ramp in byte 0, in byte 1, in byte 2,
    // then in all three together. Pixel 70 belongs to group 1 and gets 4 * 6 = 24 in byte 1, at
    // offset 281.
    const DWORD size = row.GetSize();
    BYTE* data = row.GetData();
    // Clears more than the 1024 bytes of the pattern, leaving a black gap between it and the
    // scanned pixels behind it.
    std::memset(data, 0, size < 1500 ? size : 1500);
    for (DWORD p = 0; p < 256; ++p) {
        const BYTE value = static_cast<BYTE>(4 * (p % 64));
        for (DWORD byte = 0; byte < 3; ++byte) {
            const bool set = p / 64 == 3 || p / 64 == byte;
            const DWORD at = 4 * p + byte;
            if (set && at < size)
                data[at] = value;
        }
    }
}

}  // namespace cs8io

// The base.

CScanFileType::CScanFileType() : m_bFastSeparation(FastSeparationNow()) {}

void CScanFileType::SendScanMessage(WORD type) { TheScan().Message(type, 0); }

CScanFileType::~CScanFileType()
{
    ::operator delete(m_pOwned);
    TRVERROR_WriteToLOGFile("Destruktor CScanFileType  \n");
}

// The defaults here return 1, meaning success, so a conversion overrides just the steps it needs.
// ShowOneRow is the exception and returns 0.
int CScanFileType::ConvertOneRow() { return 1; }

int CScanFileType::SaveOneRow()
{
    TRVERROR_WriteToLOGFile("CScanFileType::SaveOneRow not defined \n");
    return 1;
}

int CScanFileType::SaveBufferA() { return WriteBuffer(&A()); }
int CScanFileType::SaveBufferC() { return WriteBuffer(&C()); }

// The row goes to the head's current row number, with as many bytes as the buffer's mark times the
// row length, not the whole buffer. A wrong mark therefore means a wrong row length in the file.
int CScanFileType::WriteBuffer(CBuffer* buffer)
{
    const ScanData& data = Data();
    return TRVFILE_WriteRow(data.hOutput, TheScan().m_pAdvance->dwCurrentRow, *buffer,
                            static_cast<DWORD>(buffer->GetPixelBytes()) * data.dwRowLength);
}

// Brings a row from the scanned y resolution to the output's, in place. The samples are first
// copied to E, because the zoom reads its source while writing the target over the same pixels. At
// a ratio of 0.5, 1000 output pixels come from 500 scanned ones.
int CScanFileType::StretchBuffer(CBuffer* buffer)
{
    CScan& scan = TheScan();
    const ScanData& data = Data();
    const WORD bpp = buffer->GetPixelBytes();
    const double ratio = data.dbScannedResY / data.dbResY;
    const DWORD sourceBytes = static_cast<DWORD>(data.dwRowLength * ratio * bpp);
    // E is made on the first stretched row and kept until DeleteScanFileType. The ratio is stored
    // on the buffer at that moment too, so it has to stay the same for the scan, and later rows
    // must pass the same buffer.
    if (scan.m_pE == nullptr) {
        const DWORD targetBytes = static_cast<DWORD>(bpp) * data.dwRowLength;
        scan.m_pE = scan.CreateBuffer(targetBytes + 10, bpp);
        if (scan.m_pE == nullptr)
            return 0;
        buffer->SetZoomFactor(ratio);
    }
    CBuffer& e = *scan.m_pE;
    // The copy stops at E's size, which was set from the output row length and ten spare bytes.
    std::memcpy(e.GetData(), buffer->GetData(), sourceBytes < e.GetSize() ? sourceBytes : e.GetSize());
    ASM_Zoom(e.GetData(), buffer->GetData(), static_cast<int>(data.dwRowLength), buffer->GetZoomFactor(), bpp);
    return 1;
}

// Runs on the raw samples: it drops the lead-in pixels from the front of A, then stretches the row
// if the device scanned at another resolution. The conversions count dwRowLength pixels from the
// start of A and rely on both.
int CScanFileType::PrepareRow()
{
    const ScanData& data = Data();
    CBuffer& a = A();
    const WORD bpp = a.GetPixelBytes();
    const double ratio = data.dbScannedResY / data.dbResY;
    const DWORD n = static_cast<DWORD>(data.dwRowLength * ratio) * bpp;
    // In fast separation A holds packed bits, so one two-byte unit covers 16 pixels: an offset of
    // 160 pixels is 10 units, or 20 bytes. A remainder below 16 pixels is dropped.
    const DWORD offset = m_bFastSeparation ? data.dwOffsetPixels / 16 : data.dwOffsetPixels;
    // The offset is counted in output pixels and scaled to scanned ones, then cut to whole pixels
    // before the multiplication, so the move cannot start in the middle of a pixel. Offset 101 at
    // ratio 0.5 with four bytes gives 50 pixels, 200 bytes.
    const DWORD offsetBytes = static_cast<DWORD>(offset * ratio) * bpp;
    // An offset at or beyond the end of A leaves the row where it is. Otherwise the move is
    // shortened to what A still holds behind the offset, and it must be a memmove as the ranges
    // can overlap.
    if (offsetBytes != 0 && offsetBytes < a.GetSize()) {
        const DWORD move = offsetBytes + n <= a.GetSize() ? n : a.GetSize() - offsetBytes;
        std::memmove(a.GetData(), a.GetData() + offsetBytes, move);
    }
    if (data.dbScannedResY == data.dbResY)
        return 1;
    return StretchBuffer(&a);
}

int CScanFileType::ShowOneRow()
{
    TRVERROR_WriteToLOGFile("CScanFileType::ShowOneRow not defined \n");
    return 0;
}

int CScanFileType::ShowBufferA() { return ShowBuffer(&A()); }
int CScanFileType::ShowBufferC() { return ShowBuffer(&C()); }
int CScanFileType::ShowBufferB() { return ShowBuffer(&B()); }

// The message carries the address of the buffer's data, not a copy, and the type tells the
// receiver how to read the pixels.
int CScanFileType::ShowBuffer(CBuffer* buffer, WORD type)
{
    return TheScan().Message(type, reinterpret_cast<std::uintptr_t>(buffer->GetData()));
}

// The 32-bit display is the default; the grey, separation and palette conversions announce an
// 8-bit one instead. CreateScanFileType calls this once the buffers exist.
void CScanFileType::AnnounceDisplay() { SendScanMessage(cs8io::kMsgDisplay32); }
int CScanFileType::ApplyMask() { return 1; }
int CScanFileType::SetOpenArea(DWORD, DWORD, DWORD) { return 1; }
int CScanFileType::FinishScan() { return 1; }

// 24-bit and XYZ colour.

CFileTypeXYZ24_XYZ24::CFileTypeXYZ24_XYZ24() { LogLine("Konstruktor", "CFileTypeXYZ24_XYZ24"); }
CFileTypeXYZ24_XYZ24::~CFileTypeXYZ24_XYZ24() { LogLine("Destruktor", "CFileTypeXYZ24_XYZ24"); }

int CFileTypeXYZ24_XYZ24::ConvertOneRow()
{
    if (TheScan().IsEmulation())
        cs8io::WriteColourTestPattern(A());
    return 1;
}

int CFileTypeXYZ24_XYZ24::SaveOneRow() { return SaveBufferA(); }

// Converts A in place for the display, so the row must be saved first; otherwise RGB values would
// land in the XYZ file.
int CFileTypeXYZ24_XYZ24::ShowOneRow()
{
    ASM_ConvertXYZToRGB(Pixels32(A()), RowLength());
    // The pattern written by ConvertOneRow has just gone through the colour conversion, so it is
    // drawn again for the display.
    if (TheScan().IsEmulation())
        cs8io::WriteColourTestPattern(A());
    return ShowBufferA();
}

CFileTypeXYZ24_RGB24::CFileTypeXYZ24_RGB24() { LogLine("Konstruktor", "CFileTypeXYZ24_RGB24"); }
CFileTypeXYZ24_RGB24::~CFileTypeXYZ24_RGB24() { LogLine("Destruktor", "CFileTypeXYZ24_RGB24"); }

// The balance works on RGB values and so follows the conversion. The test pattern goes in between
// and is balanced like a scanned row. Saving and showing both take the result from A.
int CFileTypeXYZ24_RGB24::ConvertOneRow()
{
    ASM_ConvertXYZToRGB(Pixels32(A()), RowLength());
    if (TheScan().IsEmulation())
        cs8io::WriteColourTestPattern(A());
    TheScan().ApplyColourBalance(Pixels32(A()), Data().dwRowLength);
    return 1;
}

int CFileTypeXYZ24_RGB24::SaveOneRow() { return SaveBufferA(); }
int CFileTypeXYZ24_RGB24::ShowOneRow() { return ShowBufferA(); }

CFileTypeRGB24_RGB24::CFileTypeRGB24_RGB24() { LogLine("Konstruktor", "CFileTypeRGB24_RGB24"); }
CFileTypeRGB24_RGB24::~CFileTypeRGB24_RGB24() { LogLine("Destruktor", "CFileTypeRGB24_RGB24"); }

int CFileTypeRGB24_RGB24::ConvertOneRow()
{
    if (TheScan().IsEmulation())
        cs8io::WriteColourTestPattern(A());
    return 1;
}

// 15-bit colour.

CFileTypeXYZ24_RGB15::CFileTypeXYZ24_RGB15() { LogLine("Konstruktor", "CFileTypeXYZ24_RGB15"); }
CFileTypeXYZ24_RGB15::~CFileTypeXYZ24_RGB15() { LogLine("Destruktor", "CFileTypeXYZ24_RGB15"); }

// The row ends up twice: 32-bit in A for the display and 15-bit in C for the file. C is marked two
// bytes a pixel, which gives SaveBufferC the right length.
int CFileTypeXYZ24_RGB15::ConvertOneRow()
{
    ASM_ConvertXYZToRGB(Pixels32(A()), RowLength());
    if (TheScan().IsEmulation())
        cs8io::WriteColourTestPattern(A());
    TheScan().ApplyColourBalance(Pixels32(A()), Data().dwRowLength);
    ASM_Compress32To15(Pixels32(A()), Pixels16(C()), RowLength());
    return 1;
}

int CFileTypeXYZ24_RGB15::SaveOneRow() { return SaveBufferC(); }
int CFileTypeXYZ24_RGB15::ShowOneRow() { return ShowBufferA(); }

CFileTypeRGB24_RGB15::CFileTypeRGB24_RGB15() { LogLine("Konstruktor", "CFileTypeRGB24_RGB15"); }
CFileTypeRGB24_RGB15::~CFileTypeRGB24_RGB15() { LogLine("Destruktor", "CFileTypeRGB24_RGB15"); }

// The samples are RGB already, so the row only has to be packed into C; A keeps the 32-bit pixels.
int CFileTypeRGB24_RGB15::ConvertOneRow()
{
    if (TheScan().IsEmulation())
        cs8io::WriteColourTestPattern(A());
    ASM_Compress32To15(Pixels32(A()), Pixels16(C()), RowLength());
    return 1;
}

CFileTypeXYZ15_RGB15::CFileTypeXYZ15_RGB15() { LogLine("Konstruktor", "CFileTypeXYZ15_RGB15"); }
CFileTypeXYZ15_RGB15::~CFileTypeXYZ15_RGB15() { LogLine("Destruktor", "CFileTypeXYZ15_RGB15"); }

namespace {

// Emulation: the colour test pattern in A, copied to C as 32-bit pixels.
void PatternIntoC()
{
    // The pattern needs A as 32-bit pixels and destroys the 15-bit samples there. That does no
    // harm because both callers have already expanded them into C and write A anew from C
    // afterwards.
    cs8io::WriteColourTestPattern(A());
    const DWORD bytes = 4 * Data().dwRowLength;
    const DWORD size = A().GetSize() < C().GetSize() ? A().GetSize() : C().GetSize();
    std::memcpy(C().GetData(), A().GetData(), bytes < size ? bytes : size);
}

}  // namespace

// The buffers swap roles compared with the 24-bit inputs: C is the 32-bit work area and is shown,
// while A receives the packed result and is saved. C needs room for four bytes a pixel whatever
// its mark says.
int CFileTypeXYZ15_RGB15::ConvertOneRow()
{
    ASM_Expand15To32(Pixels16(A()), Pixels32(C()), RowLength());
    ASM_ConvertXYZToRGB(Pixels32(C()), RowLength());
    if (TheScan().IsEmulation())
        PatternIntoC();
    TheScan().ApplyColourBalance(Pixels32(C()), Data().dwRowLength);
    ASM_Compress32To15(Pixels32(C()), Pixels16(A()), RowLength());
    return 1;
}

int CFileTypeXYZ15_RGB15::SaveOneRow() { return SaveBufferA(); }
int CFileTypeXYZ15_RGB15::ShowOneRow() { return ShowBufferC(); }

CFileTypeRGB15_RGB15::CFileTypeRGB15_RGB15() { LogLine("Konstruktor", "CFileTypeRGB15_RGB15"); }
CFileTypeRGB15_RGB15::~CFileTypeRGB15_RGB15() { LogLine("Destruktor", "CFileTypeRGB15_RGB15"); }

// Expanding and packing again gives the 32-bit pixels in C and lets the test pattern be put in
// between the two steps.
int CFileTypeRGB15_RGB15::ConvertOneRow()
{
    ASM_Expand15To32(Pixels16(A()), Pixels32(C()), RowLength());
    if (TheScan().IsEmulation())
        PatternIntoC();
    ASM_Compress32To15(Pixels32(C()), Pixels16(A()), RowLength());
    return 1;
}

// Grey.

CFileTypeGREY::CFileTypeGREY() { LogLine("Konstruktor", "CFileTypeGREY"); }
CFileTypeGREY::~CFileTypeGREY() { LogLine("Destruktor", "CFileTypeGREY"); }

// Grey rows run in a fixed order: one byte a pixel, the test ramps in emulation, the level
// reduction, then ApplyMask, which the mask conversions override. Its result is the result of the
// row.
int CFileTypeGREY::ConvertOneRow()
{
    const ScanData& data = Data();
    const BYTE threshold = cs8io::ThresholdByte(data.dbThreshold);
    ReduceToGrey();
    if (TheScan().IsEmulation())
        cs8io::WriteGreyRamps(A(), 3);
    // Level index 0 cuts at the threshold. Higher indexes build a byte with index + 1 top bits
    // set: index 3 gives 0xF0, index 7 gives 0xFF.
    if (data.wLevelIndex == 0)
        TwoLevels(A().GetData(), data.dwRowLength, threshold);
    else
        ASM_CreateGRTLevels(A().GetData(), RowLength(), (0xFF80 >> data.wLevelIndex) & 0xFF);
    return ApplyMask();
}

int CFileTypeGREY::SaveOneRow() { return WriteOneBytePerPixel(*this, A()); }
int CFileTypeGREY::ShowOneRow() { return ShowBuffer(&A(), cs8io::kMsgRow8); }
void CFileTypeGREY::AnnounceDisplay() { SendScanMessage(cs8io::kMsgDisplay8); }

CFileTypeGREY_MASK_POSITIV::CFileTypeGREY_MASK_POSITIV() { LogLine("Konstruktor", "CFileTypeGREY_MASK_POSITIV"); }
CFileTypeGREY_MASK_POSITIV::~CFileTypeGREY_MASK_POSITIV() { LogLine("Destruktor", "CFileTypeGREY_MASK_POSITIV"); }

// Level reduction has already run on A. With level index 0 the row is two-level by then, and this
// second cut leaves it unchanged.
int CFileTypeGREY_MASK_POSITIV::ApplyMask()
{
    TwoLevels(A().GetData(), Data().dwRowLength, cs8io::ThresholdByte(Data().dbThreshold));
    return 1;
}

CFileTypeGREY_MASK_NEGATIV::CFileTypeGREY_MASK_NEGATIV() { LogLine("Konstruktor", "CFileTypeGREY_MASK_NEGATIV"); }
CFileTypeGREY_MASK_NEGATIV::~CFileTypeGREY_MASK_NEGATIV() { LogLine("Destruktor", "CFileTypeGREY_MASK_NEGATIV"); }

int CFileTypeGREY_MASK_NEGATIV::ApplyMask()
{
    TwoLevels(A().GetData(), Data().dwRowLength, cs8io::ThresholdByte(Data().dbThreshold));
    // The inversion has to follow the cut, so that pixels at or above the threshold become 0 and
    // the darker ones 255.
    ASM_InvertGRTBuffer(A().GetData(), RowLength());
    return 1;
}

CFileTypeGREY_WITH_MASK::CFileTypeGREY_WITH_MASK() { LogLine("Konstruktor", "CFileTypeGREY_WITH_MASK"); }
CFileTypeGREY_WITH_MASK::~CFileTypeGREY_WITH_MASK() { LogLine("Destruktor", "CFileTypeGREY_WITH_MASK"); }

int CFileTypeGREY_WITH_MASK::ApplyMask()
{
    DWORD length = 0;
    // Mask and scan are matched by row number, so the mask row with the current index is read into
    // C, which MakeBuffers creates for this mode. If the read fails, A stays unmasked and the 0
    // goes back through ConvertOneRow.
    const int result = TRVFILE_ReadRow(TheScan().m_hMaskFile, TheScan().m_pAdvance->dwCurrentRow, C(), length);
    if (result != 0)
        ASM_MitMaskeVerknuepfen(A().GetData(), C().GetData(), RowLength());
    return result;
}

// Separation.

CFileTypeSEP::CFileTypeSEP()
{
    LogLine("Konstruktor", "CFileTypeSEP");
    // Only packed rows that are to be run-length coded need this scratch row of one byte a pixel.
    // The 16 spare bytes take the up to 7 extra pixels that appear when the last packed byte is
    // unpacked whole.
    if (m_bFastSeparation && Data().wCoding == 1)
        m_unpacked.resize(static_cast<size_t>(Data().dwOffsetPixels) + Data().dwRowLength + 16);
}

CFileTypeSEP::~CFileTypeSEP() { LogLine("Destruktor", "CFileTypeSEP"); }

// Leaves A as 255 at or above the threshold and 0 below it; both separation conversions start from
// this row.
void CFileTypeSEP::ThresholdRow()
{
    const ScanData& data = Data();
    const BYTE threshold = cs8io::ThresholdByte(data.dbThreshold);
    ReduceToGrey();
    if (TheScan().IsEmulation()) {
        // The row is made white first, so behind the five ramps, 1275 pixels, no scanned content
        // is left.
        A().Fill(A().GetSize(), 255);
        cs8io::WriteGreyRamps(A(), 5);
    }
    TwoLevels(A().GetData(), data.dwRowLength, threshold);
}

// Codes the row into C, records its length for SaveOneRow and adds its set pixels to the total
// that FinishScan needs. Skipping this call for a row would save the previous row's coding again
// and falsify the open area.
int CFileTypeSEP::ConvertOneRow()
{
    const ScanData& data = Data();
    int set = 0;
    if (!m_bFastSeparation) {
        ThresholdRow();
        // The coding is done on the inverted row, in which the pixels below the threshold are the
        // 255 ones.
        ASM_InvertGRTBuffer(A().GetData(), RowLength());
        if (data.wCoding == 1) {
            m_dwCodedLength = static_cast<DWORD>(ASM_ByteBitCodierungLL(A().GetData(), C().GetData(), RowLength()));
            ASM_GetSettedPixelLL(C().GetData(), static_cast<int>(m_dwCodedLength), &set);
        } else {
            ASM_ByteBitCodierungPX(A().GetData(), C().GetData(), RowLength());
            ASM_GetSettedPixelPX(C().GetData(), RowLength(), &set);
            // One bit a pixel, rounded up to whole bytes: 1001 pixels take 126 bytes.
            m_dwCodedLength = (data.dwRowLength + 7) / 8;
        }
        // A row without set pixels is written with length 0 instead of its coding.
        if (set == 0)
            m_dwCodedLength = 0;
        // Turns A back, because ShowOneRow displays it after the coding.
        ASM_InvertGRTBuffer(A().GetData(), RowLength());
    } else {
        const DWORD pixels = data.dwOffsetPixels + data.dwRowLength;
        std::memcpy(C().GetData(), A().GetData(), pixels < C().GetSize() ? pixels : C().GetSize());
        if (data.wCoding == 1) {
            // The head delivers packed bits: coded afresh as run lengths of this row's own length.
            std::memset(m_unpacked.data(), 0, m_unpacked.size());
            // The row is unpacked to one byte a pixel because the run-length coder takes its input
            // in that form. The scratch row is cleared beforehand so that nothing of the previous
            // row remains.
            ASM_BitByteCodierungPX(A().GetData(), m_unpacked.data(), static_cast<int>((pixels + 7) / 8), 1);
            m_dwCodedLength = static_cast<DWORD>(ASM_ByteBitCodierungLL(m_unpacked.data(), C().GetData(), static_cast<int>(pixels)));
            ASM_GetSettedPixelLL(C().GetData(), static_cast<int>(m_dwCodedLength), &set);
        } else {
            ASM_GetSettedPixelPX(C().GetData(), static_cast<int>(pixels), &set);
            // Offset and row are counted together here: 160 and 1000 pixels give 1160 bits, or 145
            // bytes.
            m_dwCodedLength = (pixels + 7) / 8;
        }
        if (set == 0)
            m_dwCodedLength = 0;
    }
    m_dwSetPixels += static_cast<DWORD>(set);
    return 1;
}

// WriteBuffer would give every row the same length; coded rows differ, so the length found by
// ConvertOneRow is passed on.
int CFileTypeSEP::SaveOneRow()
{
    return TRVFILE_WriteRow(Data().hOutput, TheScan().m_pAdvance->dwCurrentRow, C(), m_dwCodedLength);
}

int CFileTypeSEP::ShowOneRow() { return ShowBuffer(&A(), cs8io::kMsgSeparationRow); }
void CFileTypeSEP::AnnounceDisplay() { SendScanMessage(cs8io::kMsgDisplay8); }

int CFileTypeSEP::SetOpenArea(DWORD setPixels, DWORD rows, DWORD rowLength)
{
    // Multiplied as doubles, since rows times row length can exceed 32 bits. 1000 set pixels in
    // 100 rows of 200 give 5 percent; an empty area gives 0 rather than a division by zero.
    const double all = static_cast<double>(rows) * rowLength;
    const double area = all > 0.0 ? setPixels / all * 100.0 : 0.0;
    TRVFILE_SetParameter(Data().hOutput, 11, area, WORD{1});
    TRVERROR_WriteToLOGFile("open Area %2.2lf   x=%ld y=%ld set=%ld  \n", area, static_cast<LONG>(rows),
                            static_cast<LONG>(rowLength), static_cast<LONG>(setPixels));
    return 1;
}

int CFileTypeSEP::FinishScan() { return SetOpenArea(m_dwSetPixels, Data().dwRows, Data().dwRowLength); }

CFileTypeSEP_WITH_JOINING::CFileTypeSEP_WITH_JOINING() { LogLine("Konstruktor", "CFileTypeSEP_WITH_JOINING"); }
CFileTypeSEP_WITH_JOINING::~CFileTypeSEP_WITH_JOINING() { LogLine("Destruktor", "CFileTypeSEP_WITH_JOINING"); }

// Rows meant for joining stay uncoded at one byte a pixel and are not inverted. Neither the coded
// length nor the set pixel total is touched here.
int CFileTypeSEP_WITH_JOINING::ConvertOneRow()
{
    ThresholdRow();
    std::memcpy(C().GetData(), A().GetData(), Data().dwRowLength);
    return 1;
}

int CFileTypeSEP_WITH_JOINING::SaveOneRow() { return WriteOneBytePerPixel(*this, C()); }

int CFileTypeSEP_WITH_JOINING::SetOpenArea(DWORD setPixels, DWORD rows, DWORD rowLength)
{
    return CFileTypeSEP::SetOpenArea(setPixels, rows, rowLength);
}

int CFileTypeSEP_WITH_JOINING::FinishScan() { return CFileTypeSEP::FinishScan(); }

// 8-bit palette colour.

CFileTypeXYZ24_RGB08::CFileTypeXYZ24_RGB08() { LogLine("Konstruktor", "CFileTypeXYZ24_RGB08"); }
CFileTypeXYZ24_RGB08::~CFileTypeXYZ24_RGB08() { LogLine("Destruktor", "CFileTypeXYZ24_RGB08"); }

// Expects RGB in A. The balanced row is packed to 15 bits in B and turned into one-byte palette
// indexes, which overwrite A; saving and showing therefore both treat A as one byte a pixel.
int CFileTypeXYZ24_RGB08::PaletteConversion()
{
    if (TheScan().IsEmulation())
        cs8io::WriteColourTestPattern(A());
    TheScan().ApplyColourBalance(Pixels32(A()), Data().dwRowLength);
    ASM_Compress32To15(Pixels32(A()), Pixels16(B()), RowLength());
    ASM_ConvertC15ToC08(Pixels16(B()), A().GetData(), C().GetData(), RowLength());
    return 1;
}

int CFileTypeXYZ24_RGB08::ConvertOneRow()
{
    ASM_ConvertXYZToRGB(Pixels32(A()), RowLength());
    return PaletteConversion();
}

int CFileTypeXYZ24_RGB08::SaveOneRow() { return WriteOneBytePerPixel(*this, A()); }
int CFileTypeXYZ24_RGB08::ShowOneRow() { return ShowBuffer(&A(), cs8io::kMsgRow8); }
void CFileTypeXYZ24_RGB08::AnnounceDisplay() { SendScanMessage(cs8io::kMsgDisplay8); }

CFileTypeRGB24_RGB08::CFileTypeRGB24_RGB08() { LogLine("Konstruktor", "CFileTypeRGB24_RGB08"); }
CFileTypeRGB24_RGB08::~CFileTypeRGB24_RGB08() { LogLine("Destruktor", "CFileTypeRGB24_RGB08"); }

int CFileTypeRGB24_RGB08::ConvertOneRow() { return PaletteConversion(); }

// Creation and deletion.

namespace cs8io {

namespace {

// The constructors read the scan through the library state, so it must be in place by now. Running
// out of memory returns null and records error 5 with the caller's file and line, which tells the
// branches apart.
template <class T>
T* Make(const char* file, unsigned line)
{
    T* object = new (std::nothrow) T();
    if (object == nullptr)
        RecordError(5, file, line);
    return object;
}

// The palette buffer with the grey ramp, sent as message 7.
void GreyRamp(CScan& scan)
{
    // D must exist. Three bytes an entry fill 768 of its 770 bytes; entry 128 sits at 384 to 386.
    BYTE* d = scan.m_pD->GetData();
    for (int i = 0; i < 256; ++i)
        d[3 * i] = d[3 * i + 1] = d[3 * i + 2] = static_cast<BYTE>(i);
    scan.Message(kMsgPalette, reinterpret_cast<std::uintptr_t>(d));
}

// Creates A in any case and B, C and the palette buffer D on request; size 0 asks for the default
// size. If one fails, those already made stay in the scan, where DeleteScanFileType frees them.
bool MakeBuffers(CScan& scan, DWORD sizeA, WORD bppA, bool b, DWORD sizeB, WORD bppB, bool c, DWORD sizeC, WORD bppC,
                 bool d)
{
    scan.m_pA = scan.CreateBuffer(sizeA, bppA);
    if (scan.m_pA == nullptr)
        return false;
    if (b && (scan.m_pB = scan.CreateBuffer(sizeB, bppB)) == nullptr)
        return false;
    if (c && (scan.m_pC = scan.CreateBuffer(sizeC, bppC)) == nullptr)
        return false;
    if (d && (scan.m_pD = scan.CreateBuffer(770, 1)) == nullptr)
        return false;
    return true;
}

// Conversion and buffers come first, since the palette is read out of D once CMedian has run. Any
// failure returns 0 before the palette reaches the output file or the display.
int CreateColour8(CScan& scan, ScanData& data)
{
    if (data.wXYZOptic == 1)
        scan.m_pFileType = Make<CFileTypeXYZ24_RGB08>(__FILE__, __LINE__);
    else
        scan.m_pFileType = Make<CFileTypeRGB24_RGB08>(__FILE__, __LINE__);
    if (scan.m_pFileType == nullptr)
        return 0;
    // C does not follow the row length here: 65600 bytes is a little more than the 32768 possible
    // 15-bit values take at two bytes each.
    if (!MakeBuffers(scan, 0, 4, true, 0, 2, true, 65600, 2, true))
        return 0;
    WORD colours = 0;
    int result = 0;
    {
        CMedian median;
        // The median branch gets a wished number of colours and reports the number reached in
        // colours; the linework branch takes the given colours and their count as they are. The
        // temporary file is deleted whether or not the median succeeded.
        if (data.wMode == kModeColour8Median) {
            result = median.BuildPaletteMedian(data.wColourCount, colours);
            ::DeleteFile(scan.m_szTempFile);
        } else {
            colours = data.wColourCount;
            result = median.PaletteFromColours(data.wColourCount, data.colours);
        }
    }
    if (result == 0)
        return 0;
    TRVFILE_SetParameter(data.hOutput, 13, colours, WORD{1});
    const BYTE* d = scan.m_pD->GetData();
    // All 256 entries are stored, even when fewer colours were found; parameter 13 holds the
    // count.
    for (WORD i = 0; i < 256; ++i) {
        const Srgb entry{d[3 * i], d[3 * i + 1], d[3 * i + 2]};
        TRVFILE_SetPalettenEintrag(data.hOutput, i, entry);
    }
    scan.Message(kMsgPalette, reinterpret_cast<std::uintptr_t>(d));
    scan.m_pFileType->AnnounceDisplay();
    // In median mode the function ends by waiting for the device's movement, and a failed wait
    // makes the whole creation fail.
    if (data.wMode == kModeColour8Median) {
        ShowStatus(3002);
        return TRVDEVIC_WaitForMoveReady(0, 0);
    }
    return 1;
}

}  // namespace

// Each branch creates the conversion, then its buffers, and announces the display last, so nothing
// is announced after a failure. A return of 0 can leave a conversion or some buffers behind in the
// scan for DeleteScanFileType.
int CreateScanFileType(CScan& scan)
{
    ScanData& data = *scan.m_pScanData;
    switch (data.wMode) {
    case kModeSeparation: {
        if (data.iJoining == 1)
            scan.m_pFileType = Make<CFileTypeSEP_WITH_JOINING>(__FILE__, __LINE__);
        else
            scan.m_pFileType = Make<CFileTypeSEP>(__FILE__, __LINE__);
        if (scan.m_pFileType == nullptr)
            return 0;
        // The device gets the percentage worked back from the rounded byte, so it matches the cut
        // made in ThresholdRow: 20 percent becomes 51 and is sent as 20.0.
        TRVDEVIC_Set2LevelSensitivity(ThresholdByte(data.dbThreshold) * 100.0 / 255.0, 1);
        if (!MakeBuffers(scan, 0, 2, data.iJoining == 1, 0, 1, true, 0, 1, true))
            return 0;
        GreyRamp(scan);
        scan.m_pFileType->AnnounceDisplay();
        return 1;
    }
    case kModeGrey:
    case kModeGreyMaskPositive:
    case kModeGreyMaskNegative:
    case kModeGreyWithMask: {
        if (data.wMode == kModeGrey)
            scan.m_pFileType = Make<CFileTypeGREY>(__FILE__, __LINE__);
        else if (data.wMode == kModeGreyMaskPositive)
            scan.m_pFileType = Make<CFileTypeGREY_MASK_POSITIV>(__FILE__, __LINE__);
        else if (data.wMode == kModeGreyMaskNegative)
            scan.m_pFileType = Make<CFileTypeGREY_MASK_NEGATIV>(__FILE__, __LINE__);
        else
            scan.m_pFileType = Make<CFileTypeGREY_WITH_MASK>(__FILE__, __LINE__);
        if (scan.m_pFileType == nullptr)
            return 0;
        // B and C are needed for joining, and C also takes the mask row.
        const bool extra = data.iJoining == 1 || data.wMode == kModeGreyWithMask;
        if (!MakeBuffers(scan, 0, 2, extra, 0, 1, extra, 0, 1, true))
            return 0;
        GreyRamp(scan);
        scan.m_pFileType->AnnounceDisplay();
        return 1;
    }
    case kModeColour8Median:
    case kModeColour8Linework:
        return CreateColour8(scan, data);
    case kModeColour15: {
        if (data.wXYZOptic == 1) {
            scan.m_pFileType = Make<CFileTypeXYZ24_RGB15>(__FILE__, __LINE__);
            // A holds 32-bit pixels and C the packed 16-bit row that is saved.
            if (scan.m_pFileType == nullptr || !MakeBuffers(scan, 0, 4, false, 0, 0, true, 0, 2, false))
                return 0;
        } else {
            scan.m_pFileType = Make<CFileTypeRGB15_RGB15>(__FILE__, __LINE__);
            if (scan.m_pFileType == nullptr || !MakeBuffers(scan, 0, 4, false, 0, 0, true, 0, 4, false))
                return 0;
            // Both buffers were created with four bytes a pixel to have room for the 32-bit form,
            // but the samples and the saved row take two. The mark is lowered afterwards so that
            // row lengths are worked out from two bytes.
            scan.m_pA->SetPixelBytes(2);
            scan.m_pC->SetPixelBytes(2);
        }
        scan.m_pFileType->AnnounceDisplay();
        return 1;
    }
    case kModeColour24: {
        if (data.wXYZOptic == 1)
            scan.m_pFileType = Make<CFileTypeXYZ24_RGB24>(__FILE__, __LINE__);
        else
            scan.m_pFileType = Make<CFileTypeRGB24_RGB24>(__FILE__, __LINE__);
        // One buffer is enough because the 24-bit conversions work in place.
        if (scan.m_pFileType == nullptr || !MakeBuffers(scan, 0, 4, false, 0, 0, false, 0, 0, false))
            return 0;
        scan.m_pFileType->AnnounceDisplay();
        return 1;
    }
    case kModeXYZ: {
        // Checked before anything is created, as no conversion here leads from RGB to XYZ.
        if (data.wXYZOptic != 1) {
            CS8IO_RECORD_ERROR(2117);
            TRVERROR_WriteToLOGFile("with RGB-optical-input  no XYZ-file possible \n");
            return 0;
        }
        scan.m_pFileType = Make<CFileTypeXYZ24_XYZ24>(__FILE__, __LINE__);
        if (scan.m_pFileType == nullptr || !MakeBuffers(scan, 0, 4, false, 0, 0, false, 0, 0, false))
            return 0;
        scan.m_pFileType->AnnounceDisplay();
        return 1;
    }
    // kModeNone and unknown modes end here, without a recorded error.
    default:
        return 0;
    }
}

// The conversion that the 15-bit branch never creates: refused where it would be.
int RefuseXYZ15()
{
    TRVERROR_WriteToLOGFile("interner Error: CFileTypeXYZ15_RGB15 should not be used \n");
    CS8IO_RECORD_ERROR(5);
    return 0;
}

void DeleteScanFileType(CScan& scan)
{
    // FinishScan comes first: it writes the open area through ScanData and the output handle, so
    // both must still be valid at this call. It is left out for joined separations, whose
    // conversion counts no set pixels.
    const ScanData* data = scan.m_pScanData;
    if (scan.m_pFileType != nullptr && data != nullptr && data->wMode == kModeSeparation && data->iJoining != 1)
        scan.m_pFileType->FinishScan();
    // The pointers are cleared after deletion, so a second call does nothing and the next scan
    // creates E afresh with its own ratio.
    CBuffer** buffers[] = {&scan.m_pA, &scan.m_pB, &scan.m_pC, &scan.m_pD, &scan.m_pE};
    for (CBuffer** buffer : buffers) {
        delete *buffer;
        *buffer = nullptr;
    }
    delete scan.m_pFileType;
    scan.m_pFileType = nullptr;
}

}  // namespace cs8io
