/*
 * Wraps the imaging kit's long bitmap operations in a cancellable progress window and answers
 * resolution queries from TIFF tags. An operation runs through WithProgress, which opens the
 * window; the kit's status calls then reach ReportProgress, whose answer tells the kit to go on or
 * to abort. Cancelling only sets a flag on the object, which the next status call picks up. The
 * resolution queries go through Resolution to GetTIFTag and fall back on the kit's own value.
 */
#include "Station/TrvFle32/TRVBitmapBase.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "Station/trverr32/Trverr32.h"
#include "platform/progbar/ProgBar32.h"
#include "platform/win32/ByteOrder.h"

namespace {

// Atomic because objects living on different threads share this count.
std::atomic<int> g_live{0};

// 1 / 25.4, the factor from a value per inch to one per millimetre.
constexpr double kPerInchToPerMm = 0.03937007874015748;

}  // namespace

LTRVBitmapBase::LTRVBitmapBase() { ++g_live; }

LTRVBitmapBase::~LTRVBitmapBase()
{
    std::free(m_pMemory);
    --g_live;
}

int LTRVBitmapBase::LiveCount() { return g_live.load(); }

// The context is the object SwitchProgress registered, so it must outlive the open window.
void LTRVBitmapBase::Cancelled(void* context) { static_cast<LTRVBitmapBase*>(context)->m_bCancelled = TRUE; }

void LTRVBitmapBase::SwitchProgress(bool on)
{
    EnableStatusCallBack(on);
    if (on) {
        PROGRESS_InitWithCancel(nullptr, m_strProgressText.c_str(), 0, 100);
        PROGRESS_SetCancelCallback(nullptr, &LTRVBitmapBase::Cancelled, this);
    } else {
        PROGRESS_DeleteDlg(nullptr);
    }
}

int LTRVBitmapBase::ReportProgress(int percent)
{
    PROGRESS_CurrentValueEx(nullptr, percent, 0);
    return m_bCancelled ? imagingkit::kUserAbort : imagingkit::kSuccess;
}

// The text has to be set before SwitchProgress, which opens the window with it. The kit's result,
// a user abort included, goes back to the caller unchanged.
template <class Operation>
int LTRVBitmapBase::WithProgress(const char* text, Operation operation)
{
    m_strProgressText = text;
    SwitchProgress(true);
    const int result = operation();
    SwitchProgress(false);
    return result;
}

int LTRVBitmapBase::GrayScale(int bits)
{
    // The qualified name is needed here and in the operations below: a plain virtual call would
    // land in this override again and never end.
    return WithProgress("Reducing to grayscale...", [&] { return LBitmapBase::GrayScale(bits); });
}

int LTRVBitmapBase::Flip()
{
    return WithProgress("Flipping vertically...", [&] { return LBitmapBase::Flip(); });
}

int LTRVBitmapBase::Reverse()
{
    return WithProgress("Flipping horizontally...", [&] { return LBitmapBase::Reverse(); });
}

int LTRVBitmapBase::Rotate(int angle, unsigned flags)
{
    return WithProgress("Rotating...", [&] { return LBitmapBase::Rotate(angle, flags); });
}

int LTRVBitmapBase::Save(const char* name, int format, int bits)
{
    m_strProgressText = "save bitmap";
    return LBitmapBase::Save(name, format, bits, -1, 1, 0);
}

// Both the resolution tag and the unit tag 296 must be readable, else the kit's value is returned.
// Unit 3 means per centimetre and other units count as per inch: 118 with unit 3 is 11.8 per mm,
// or 299.72 dpi.
double LTRVBitmapBase::Resolution(uint16_t tag, const char* name, double kitValue)
{
    double value = 12.34;
    double unit = 0;
    if (GetTIFTag(tag, &value) && GetTIFTag(296, &unit)) {
        const bool perCm = static_cast<int>(unit) == 3;
        double perMm = value * (perCm ? 0.1 : kPerInchToPerMm);
        // At least one dot per millimetre is assumed, so no tag yields less than 25.4 dpi.
        if (perMm < 1)
            perMm = 1;
        const double dpi = perMm * 25.4;
        TRVERROR_WriteToLOGFile("LTRVBitmapBase::Get%s() %3.2lf dpi %s, unit %2.2lf (=%s) \n", name, dpi, name, unit,
                                perCm ? "p/mm" : "dpi");
        return dpi;
    }
    TRVERROR_WriteToLOGFile("LTRVBitmapBase::Get%s() %3.2lf dpi %s \n", name, kitValue, name);
    return kitValue;
}

double LTRVBitmapBase::GetXResolution() { return Resolution(282, "XResolution", LBitmapBase::GetXResolution()); }

double LTRVBitmapBase::GetYResolution() { return Resolution(283, "YResolution", LBitmapBase::GetYResolution()); }

int LTRVBitmapBase::GetTIFTag(uint16_t tag, double* value)
{
    LFile file;
    file.SetBitmap(this);
    struct_file_information info;
    const int answer = file.GetInfo(&info, 1);
    if (answer != imagingkit::kSuccess) {
        TRVERROR_WriteToLOGFile("LTRVBitmapBase::GetTIFTag could not GetInfo TagId 0x%x, nReturn %d \n", tag, answer);
        return 0;
    }
    if (!imagingkit::IsTiffFormat(info.Format))
        return 0;
    uint16_t type = 0;
    uint32_t count = 0;
    // The first call passes no buffer and only asks for the size; the second, below, fetches the
    // data into a buffer of that size.
    const long size = file.ReadTag(tag, &type, &count, nullptr, 0);
    if (size <= 0)
        return 0;
    LBuffer buffer;
    if (buffer.Reallocate(static_cast<size_t>(size)) != imagingkit::kSuccess ||
        file.ReadTag(tag, &type, &count, buffer.Lock(), buffer.GetSize()) <= 0) {
        TRVERROR_WriteToLOGFile("LTRVBitmapBase::GetTIFTag, could not read TIF-Tag, TagId 0x%x \n", tag);
        return 0;
    }
    const uint8_t* p = buffer.Lock();
    const size_t have = buffer.GetSize();
    // Guards each copy below against reading past a tag shorter than its type says.
    auto need = [&](size_t bytes) { return have >= bytes; };
    // The kit hands the values over in this host's order.
    auto host = [&](auto sample) {
        // The argument supplies only the type. Copying bytes avoids a misaligned read through a
        // cast pointer.
        decltype(sample) v{};
        std::memcpy(&v, p, sizeof v);
        return static_cast<double>(v);
    };
    switch (type) {
    case 1: if (need(1)) *value = host(uint8_t{}); break;
    case 3: if (need(2)) *value = host(uint16_t{}); break;
    case 4: if (need(4)) *value = host(uint32_t{}); break;
    case 6: if (need(1)) *value = host(int8_t{}); break;
    case 8: if (need(2)) *value = host(int16_t{}); break;
    case 9: if (need(4)) *value = host(int32_t{}); break;
    case 11: if (need(4)) *value = host(float{}); break;
    case 12: if (need(8)) *value = host(double{}); break;
    case 5:
    // Types 5 and 10 are fractions of two 32-bit numbers: 3000000 / 10000 gives 300. Type 10 needs
    // the casts to signed, so that -1 / 2 becomes -0.5. A zero denominator is never divided by.
    case 10:
        if (need(8)) {
            const uint32_t n = win32::ReadLittleEndian<uint32_t>(p);
            const uint32_t d = win32::ReadLittleEndian<uint32_t>(p + 4);
            if (n != 0 && d != 0)
                *value = type == 5 ? static_cast<double>(n) / d
                                   : static_cast<double>(static_cast<int32_t>(n)) / static_cast<int32_t>(d);
        }
        break;
    default:
        TRVERROR_WriteToLOGFile("LTRVBitmapBase::GetTIFTag TagId 0x%x with no valid data type %u \n", tag,
                                static_cast<unsigned>(type));
        return 0;
    }
    return 1;
}
