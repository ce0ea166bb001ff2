/*
 * Serves pictures in general image formats as design files, going through an imaging kit instead
 * of CFile's own reading. ReadHeader must come first, because m_Info, which it fills, steers the
 * loading, the row sizes and the parameters. LoadImage then decodes and turns the picture,
 * HeaderToKGV derives the parameters, and ReadRow copies rows out of the kit's bitmap. For TIFF
 * files a parameter block travels in a private tag: ReadHeader fetches it, KGVToHeader refills it
 * and WriteHeader saves it with the picture.
 */
#include "Station/TrvFle32/Foreign.h"

#include <cmath>
#include <cstring>

#include "Station/TrvFle32/GreyGraph.h"
#include "Station/TrvFle32/TrvFle32.h"
#include "Station/TrvFle32/buffer/Buffer.h"
#include "Station/TrvFle32/detail/Library.h"
#include "Station/hwconf32/Hwconf32.h"
#include "Station/trverr32/Trverr32.h"
#include "platform/hwview/HwView32.h"
#include "platform/ports/Trvasm32.h"

namespace {

// ReadHeader and WriteHeader share this tag number; with another value, blocks in files already
// written would no longer be found.
constexpr uint16_t kParameterTag = 43981;
// One divided by 25.4: 300 pixels per inch become about 11.81 per millimetre.
constexpr double kPerInchToPerMm = 0.03937007874015748;

// True for 0, 180, -180 and 360, false for 90 and 270: the turns that leave width and height in
// their places.
bool MultipleOf180(int angle) { return angle % 180 == 0; }

}  // namespace

CForeign::CForeign(const char* fileName) : CFileIO(fileName) {}

CForeign::~CForeign()
{
    m_pBlock.reset();
    LFileSettings::SetTag(0, 0, 0, nullptr);
    // No file of the operating system is held: nothing for the base to close.
    FreeImage();
    // The base destructor runs next and would call its own CloseTRV while this flag is set,
    // closing a CFile that OpenTRV here never opened.
    m_bOpen = FALSE;
}

// Returns 0 whatever the kit's answer was, so a failing method can log and leave in a single
// return statement.
int CForeign::ReportKitError(int answer, const char* line)
{
    TRVFILE_GetLeadToolsErrorInformation(answer);
    TRVERROR_WriteToLOGFile(line);
    return 0;
}

// Only ties the name, the bitmap and the kit's file object together and answers 1. The first kit
// answer that is checked is that of GetInfo in ReadHeader.
int CForeign::OpenTRV(int readOnly)
{
    m_Bitmap.SetFileName(m_strTRVFileName.c_str());
    m_File.SetBitmap(&m_Bitmap);
    m_nReadOnly = readOnly;
    m_bOpen = TRUE;
    return 1;
}

int CForeign::CloseTRV()
{
    FreeImage();
    m_bOpen = FALSE;
    return 1;
}

int CForeign::ReadHeader(PARAMETERSET)
{
    struct_file_information info;
    const int answer = m_File.GetInfo(&info, 1);
    if (answer != imagingkit::kSuccess)
        return ReportKitError(answer, "CForeign::ReadHeader could not GetInfo() \n");
    // Taken over only after success, so a failed call leaves the earlier information in place.
    m_Info = info;
    if (imagingkit::IsTiffFormat(m_Info.Format)) {
        // The block is made for every TIFF, with or without the tag, since WriteHeader stores
        // nothing when no block exists.
        if (!m_pBlock)
            m_pBlock = std::make_unique<CPubParameterBlock>();
        uint16_t type = 0;
        uint32_t count = 0;
        // Called without a buffer to learn the size and type; the second call below fetches the
        // bytes once both have been checked.
        const long size = m_File.ReadTag(kParameterTag, &type, &count, nullptr, 0);
        m_TagBuffer.Reallocate(CPubParameterBlock::kSize);
        if (size != 0 && m_TagBuffer.GetSize() == CPubParameterBlock::kSize) {
            // Only a block of its own size and kind is taken; any other tag of this number
            // would be read past or half, so the file reads with default parameters.
            if (size == static_cast<long>(CPubParameterBlock::kSize) && (type == 7 || type == 1) &&
                m_File.ReadTag(kParameterTag, &type, &count, m_TagBuffer.Lock(), m_TagBuffer.GetSize()) ==
                    static_cast<long>(CPubParameterBlock::kSize)) {
                std::memcpy(m_pBlock->Bytes(), m_TagBuffer.Lock(), CPubParameterBlock::kSize);
                m_TagBuffer.Unlock();
                // HeaderToKGV looks at this flag to choose between the stored parameters and
                // computed defaults.
                m_bBlockRead = true;
            } else {
                TRVERROR_WriteToLOGFile("CForeign::ReadHeader: tag %u of %ld bytes, type %u, ignored \n",
                                        static_cast<unsigned>(kParameterTag), size, static_cast<unsigned>(type));
            }
        }
    }
    m_nRotationAngle = HDWSETUP_GetExternalRotationAngle();
    m_nBitsPerPixel = m_Info.BitsPerPixel;
    // The pixel depth decides the file type and replaces what the extension gave: 8 bits make type
    // 18, 24 bits type 20, and a depth not listed, such as 32, type 21.
    switch (m_Info.BitsPerPixel) {
    case 1: m_nFileType = 17; break;
    case 8: m_nFileType = 18; break;
    case 16: m_nFileType = 19; break;
    case 24: m_nFileType = 20; break;
    default: m_nFileType = 21; break;
    }
    m_bExtensionKnown = TRUE;
    return 1;
}

// May be called again on a loaded picture: decoding is skipped while the bitmap is allocated, and
// the flags keep the setup's turning and mirroring from being applied twice. Each failing step
// returns 0 and leaves the steps before it done.
int CForeign::LoadImage(int angle, bool grey, bool useAngle)
{
    if (!m_Bitmap.IsAllocated()) {
        const DWORD window = HDWGUI_ShowHDWInfo(1002, 0, nullptr);
        const std::string text = " LeadTools(R) load " + m_strTRVFileName + " \n";
        HDWGUI_ShowHDWInfo(window, 3019, text.c_str());
        const int answer = m_Bitmap.Load(0, m_Info.Order, 1);
        HDWGUI_ShowHDWInfo(1005, 0, nullptr);
        if (answer != imagingkit::kSuccess)
            return ReportKitError(answer, "CForeign::LoadImage could not load the bitmap \n");
    }
    // The setup angle is applied once per loaded picture, while a nonzero angle from the caller is
    // applied on each call that passes one. With useAngle set, the caller's angle also replaces
    // the stored one, which KGVToHeader later uses.
    if ((!m_bRotated && m_nRotationAngle != 0) || (useAngle && angle != 0)) {
        if (useAngle)
            m_nRotationAngle = angle;
        const int answer = m_Bitmap.Rotate(m_nRotationAngle, 1);
        if (answer != imagingkit::kSuccess)
            return ReportKitError(answer, "CForeign::LoadImage could not rotate the bitmap \n");
        m_bRotated = true;
    }
    if (grey && m_Info.BitsPerPixel != 1 && m_Bitmap.IsGrayScale() == 0) {
        const int answer = m_Bitmap.GrayScale(8);
        if (answer != imagingkit::kSuccess)
            return ReportKitError(answer, "CForeign::LoadImage could not 'grayscale' the bitmap \n");
    }
    if (!m_bReversed && static_cast<int>(HDWSETUP_GetSetupValue(27)) != 0) {
        const int answer = m_Bitmap.Reverse();
        if (answer != imagingkit::kSuccess)
            return ReportKitError(answer, "CForeign::LoadImage could not reverse the bitmap \n");
        m_bReversed = true;
    }
    if (!m_bFlipped && static_cast<int>(HDWSETUP_GetSetupValue(26)) != 0) {
        const int answer = m_Bitmap.Flip();
        if (answer != imagingkit::kSuccess)
            return ReportKitError(answer, "CForeign::LoadImage could not flip the bitmap \n");
        m_bFlipped = true;
    }
    return 1;
}

// The flags describe the bitmap in memory, so they are cleared with it and the next LoadImage
// turns the fresh picture again. If the kit cannot free the bitmap, they stay as they are.
int CForeign::FreeImage()
{
    if (m_Bitmap.IsAllocated()) {
        const int answer = m_Bitmap.Free();
        if (answer != imagingkit::kSuccess) {
            TRVFILE_GetLeadToolsErrorInformation(answer);
            return 0;
        }
    }
    m_bRotated = m_bFlipped = m_bReversed = false;
    return 1;
}

// Exchanges the values that belong to the two directions and marks them valid. Both are read
// before either is written; 1000 and 800 in parameters 2 and 3 become 800 and 1000. A second call
// restores the first order.
void CForeign::SwapAxes()
{
    DWORD rows = 0, pixels = 0;
    GetParameter(2, rows, 0);
    GetParameter(3, pixels, 0);
    SetParameter(2, pixels, 1, 0);
    SetParameter(3, rows, 1, 0);
    static constexpr KGVINDEX kPairs[][2] = {{7, 8}, {5, 6}, {16, 17}, {20, 21}};
    for (const auto& pair : kPairs) {
        const double first = KGV(pair[0]);
        const double second = KGV(pair[1]);
        SetParameter(pair[0], second, 1, 0);
        SetParameter(pair[1], first, 1, 0);
    }
}

int CForeign::HeaderToKGV(PARAMETERSET set)
{
    if (!m_pKGV)
        return 0;
    m_nParameterSet = set;
    CalcDefaultMaschineParameter();
    SetParameter(1, m_strTRVFileName.c_str(), 1, 0);
    SetParameter(2, static_cast<DWORD>(m_Info.Width), 1, 0);
    SetParameter(3, static_cast<DWORD>(m_Info.Height), 1, 0);
    SetParameter(4, DWORD{0}, 1, 0);
    double x = m_Bitmap.GetXResolution() * kPerInchToPerMm;
    double y = m_Bitmap.GetYResolution() * kPerInchToPerMm;
    // A picture without a usable resolution counts as 10 per millimetre, which also keeps the
    // divisions below from dividing by 0.
    if (x == 0 || !std::isfinite(x))
        x = 10;
    if (y == 0 || !std::isfinite(y))
        y = 10;
    TRVERROR_WriteToLOGFile("CForeign::HeaderToKGV  %3.2lf p/mm XResolution \n", x);
    TRVERROR_WriteToLOGFile("CForeign::HeaderToKGV  %3.2lf p/mm YResolution \n", y);
    SetParameter(5, x, 1, 0);
    SetParameter(6, y, 1, 0);
    // Pixels divided by pixels per millimetre give the size: 3000 pixels at 300 per inch make 254
    // mm.
    StoreComputed(7, m_Info.Width / x);
    StoreComputed(8, m_Info.Height / y);
    SetParameter(9, 0.0, 1, 0);
    SetParameter(10, 0.0, 1, 0);
    SetParameter(13, 0.0, 1, 0);
    // A block read from the file supplies the parameters, and the default calculations are then
    // skipped. In both branches the axes are exchanged after the width and height were stored
    // above, so parameter 2 ends up with the row count of an unturned picture.
    if (m_bBlockRead && m_pBlock) {
        m_pBlock->ToKGV(*this, Plotter());
        if (MultipleOf180(m_nRotationAngle))
            SwapAxes();
    } else {
        if (MultipleOf180(HDWSETUP_GetExternalRotationAngle()))
            SwapAxes();
        CalcDefaultEngravingParameter();
        CalcDefaultRasterParameter();
    }
    SetGraphValues();
    // Comes last so that it covers values from the file, the block and the defaults alike. It also
    // marks the numeric parameters it stores as valid.
    for (KGVINDEX index = 1; index <= 93; ++index)
        MakeParameterInrange(index);
    return 1;
}

// Puts the axes back into the order of the file before filling the block. The exchange happens in
// the parameters themselves and remains after the call. Text that does not fit the code page is
// only logged, and the result is still 1.
int CForeign::KGVToHeader(PARAMETERSET)
{
    if (MultipleOf180(m_nRotationAngle))
        SwapAxes();
    if (m_pBlock && !m_pBlock->FromKGV(*this, Plotter()))
        TRVERROR_WriteToLOGFile("KGVToHeader: text cannot be stored in the file's code page\n");
    return 1;
}

int CForeign::WriteHeader()
{
    // Nothing to do counts as success: the setup switch is off, the file is no TIFF, or there is
    // no block to store.
    if (static_cast<int>(HDWSETUP_GetSetupValue(29)) == 0)
        return 1;
    if (!imagingkit::IsTiffFormat(m_Info.Format))
        return 1;
    if (!m_pBlock)
        return 1;
    // A file that no longer reads is not saved over, and the caller learns that the block
    // was not stored (it stays for a later try).
    struct_file_information fresh;
    if (const int answer = m_File.GetInfo(&fresh, 1); answer != imagingkit::kSuccess) {
        TRVFILE_GetLeadToolsErrorInformation(answer);
        TRVERROR_WriteToLOGFile("CForeign::WriteHeader could not GetInfo() \n");
        return 0;
    }
    // The tag must be set before Save, which is the call that writes it into the file.
    if (LFileSettings::SetTag(kParameterTag, 7, CPubParameterBlock::kSize, m_pBlock->Bytes()) != imagingkit::kSuccess)
        return 0;
    // The picture is loaded afresh (unturned) and saved over the file by the kit's same-file
    // save. Both answers count: a load that failed must not lead to a save, and a save that
    // failed leaves the file as it was and keeps the block for a later try.
    const DWORD window = HDWGUI_ShowHDWInfo(1002, 0, nullptr);
    std::string text = " LeadTools(R) load " + m_strTRVFileName + " \n";
    HDWGUI_ShowHDWInfo(window, 3019, text.c_str());
    m_Bitmap.Free();
    int answer = m_Bitmap.Load(0, 1, 1);
    if (answer == imagingkit::kSuccess) {
        text = " LeadTools(R) save " + m_strTRVFileName + " \n";
        HDWGUI_ShowHDWInfo(window, 3019, text.c_str());
        answer = m_Bitmap.Save(m_strTRVFileName.c_str(), fresh.Format, fresh.BitsPerPixel);
    }
    HDWGUI_ShowHDWInfo(1005, 0, nullptr);
    m_Bitmap.Free();
    // Done after success and failure alike, so the block's tag does not stay set for a later save.
    LFileSettings::SetTag(0, 0, 0, nullptr);
    if (answer != imagingkit::kSuccess) {
        TRVFILE_GetLeadToolsErrorInformation(answer);
        TRVERROR_WriteToLOGFile("CForeign::WriteHeader could not save the parameter block \n");
        return 0;
    }
    // Dropped once stored, so another WriteHeader returns 1 without saving again until ReadHeader
    // makes a new block.
    m_pBlock.reset();
    return 1;
}

DWORD CForeign::GetRowlen(DWORD)
{
    // Rounds up to whole bytes: 1001 pixels of 1 bit give (1001 + 7) / 8 = 126. The product is
    // formed in 64 bits so that a wide picture cannot overflow it. The row number does not matter,
    // as all rows share one length.
    return static_cast<DWORD>((static_cast<uint64_t>(m_Bitmap.GetWidth()) * m_Info.BitsPerPixel + 7) / 8);
}

int CForeign::ReadRow(DWORD row, CBuffer& buffer, DWORD& length, ROWTYPE rowType)
{
    // Access and Release form a pair, and the failure path below releases too. `data` points into
    // the kit's picture, so the copy has to be finished before Release.
    m_Bitmap.Access();
    // The row is copied straight out of the kit's picture (the bytes GetRow would hand over in a
    // buffer of its own), once per row: no temporary buffer per row.
    const BYTE* data = nullptr;
    const long got = m_Bitmap.PeekRow(static_cast<int>(row), data);
    length = static_cast<DWORD>(got);
    // A negative answer is tested first, because the cast has already turned it into a huge
    // length. On failure `length` holds that unusable value.
    if (got < 0 || buffer.GetSize() < length || !buffer.IsValid()) {
        TRVERROR_WriteToLOGFile("CForeign::ReadRow RowLen is greater then allocated destination buffer \n");
        m_Bitmap.Release();
        TRVFLE_RECORD_ERROR(1021);
        return 0;
    }
    // The kit's row may carry padding: 1004 bytes for 1001 pixels are cut to 1001, so that padding
    // is neither copied nor translated.
    if (m_Info.BitsPerPixel == 8 && length > static_cast<DWORD>(m_Bitmap.GetWidth()))
        length = static_cast<DWORD>(m_Bitmap.GetWidth());
    std::memcpy(buffer.GetData(), data, length);
    // The table maps one byte per pixel, which does not suit 1-bit rows with eight pixels in a
    // byte. Those are left out here and, depending on the kit's answer, inverted below.
    if (rowType == 0 && m_Info.BitsPerPixel != 1)
        ASM_GrtReiheTransformieren(buffer.GetData(), m_GraphTranslationTable, static_cast<int>(length));
    if (m_Info.BitsPerPixel == 1 && m_Bitmap.IsGrayScale() == 1)
        ASM_InvertGRTBuffer(buffer.GetData(), static_cast<int>(length));
    m_Bitmap.Release();
    return 1;
}

// Works from parameters 2 and 3, not from the bitmap, so HeaderToKGV must have run but the picture
// need not be loaded. Depths other than 1 count one per pixel: 1000 by 800 gives 800000.
DWORD CForeign::GetRealPatternLength()
{
    DWORD rows = 0, pixels = 0;
    GetParameter(2, rows, 0);
    GetParameter(3, pixels, 0);
    const uint64_t product = uint64_t{rows} * pixels;
    return static_cast<DWORD>(m_Info.BitsPerPixel == 1 ? product / 8 + 7 : product);
}

void CForeign::Recalculate2LVGraph(WORD threshold, unsigned char* table)
{
    if (table != nullptr)
        trvfle::FillTwoLevelTable(threshold, table);
}

// Fills the table that ReadRow uses for row type 0. It starts out as zeros, so until it is filled
// such rows come out as all zeros.
void CForeign::GenerateGraphTranslationTable() { trvfle::FillGreyTranslationTable(*this); }
