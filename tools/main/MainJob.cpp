/*
 * Writes a grey sample design, has the engraving engine turn it into a TIFF, and checks that TIFF
 * against the same design screened a second time. RunMainJob calls the steps in order and stops at
 * the first that fails. The steps pass no open objects on: they meet through the design file and
 * the TIFF at their fixed paths, so the check needs both to exist beforehand. Engine progress
 * arrives through a plain callback that reads the global g_run, so two engravings must not
 * overlap.
 */
#include "tools/main/MainJob.h"

#include <tiffio.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "Station/TrvFle32/TrvFle32.h"
#include "Station/TrvFle32/buffer/Buffer.h"
#include "Station/en8io/TrvEn8io.h"
#include "Station/hwconf32/Hwconf32.h"
#include "Station/trverr32/Trverr32.h"
#include "platform/trvrst/RasterScreen.h"
#include "platform/win32/File.h"
#include "platform/win32/Path.h"
#include "platform/win32/Registry.h"
#include "platform/win32/WinError.h"

namespace mainjob {

namespace {

// Rows screened and compared at a time.
constexpr DWORD kBand = 256;

// Takes the last error at the moment of the call, so call it straight after the failing step,
// before any cleanup that might set another error.
Result Failed(const char* step)
{
    Result result;
    result.status = kJobFailed;
    result.failedStep = step;
    result.lastError = TRVERROR_GetLastError();
    char text[512] = {};
    TRVERROR_GetMessage(result.lastError, text, sizeof text);
    result.errorText = text;
    return result;
}

bool SetGlobalSetting(HKEY key, const char* name, const char* value)
{
    // The size counts the closing null, as REG_SZ data must: "1" is stored as 2 bytes.
    return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                         static_cast<DWORD>(std::strlen(value) + 1)) == ERROR_SUCCESS;
}

// The stored grey value (255 white, 0 full ink) of the sample at row r of `rows`, pixel c: a ramp
// around the drum, a ramp along the axis, a band of white rows, a radial gradient, full-ink rows
// and a falling ramp.
BYTE SampleValue(DWORD r, DWORD c, DWORD rows)
{
    // The bands scale with the row count. For 300 rows, white is 140 to 159 and full ink 280 to
    // 289; the gradient fills 160 to 279 and the falling ramp 290 to 299.
    const DWORD whiteFrom = rows * 14 / 30, whiteTo = whiteFrom + rows / 15;
    const DWORD inkFrom = rows * 28 / 30, inkTo = inkFrom + rows / 30;
    // Dividing by the last index makes the ramp reach both ends: c = 0 gives 0, c = 3199 gives
    // 255.
    const DWORD around = c * 255 / (kSamplePixels - 1);
    if (r >= whiteFrom && r < whiteTo)
        return 255;
    if (r >= inkFrom && r < inkTo)
        return 0;
    if (r < rows / 4)
        return static_cast<BYTE>(around);
    // The mean of the axis ramp and the ramp around; with 300 rows, r = 100 and c = 0 give (182 +
    // 0) / 2 = 91. whiteFrom cannot be 0 here, since r is below it.
    if (r < whiteFrom)
        return static_cast<BYTE>((r * 255 / whiteFrom + around) / 2);
    if (r < inkFrom) {
        // Row distances are scaled to a 3000-row design, so a short sample shows the same gradient
        // squeezed. With 300 rows the centre is row 220; row 160 lies 60 * 10 = 600 from it and
        // gives 127 at the middle pixel. From a distance of 1200 on, the value stays 255.
        const double dr = (static_cast<double>(r) - (whiteTo + inkFrom) / 2.0) * 3000.0 / rows;
        const double dc = static_cast<double>(c) - kSamplePixels / 2.0;
        return static_cast<BYTE>(std::min(255.0, std::sqrt(dr * dr + dc * dc) * 255.0 / 1200.0));
    }
    return static_cast<BYTE>(255 - around);
}

// The callback's view of the run: rows of the job and the caller's progress.
struct RunProgress {
    // Borrowed from the caller of EngraveSampleDesign, so it must outlive the engraving.
    const Progress* progress = nullptr;
    double total = 0.0;
};
RunProgress g_run;

// Type 9 brings the total and type 8 the amount done. A type 8 call before a total is known is
// dropped, which also keeps the division from a zero total. The share is capped at 1, and an empty
// Progress function is allowed.
int JobCallback(WORD type, double value, LONG /*context*/)
{
    if (type == 9)
        g_run.total = value;
    else if (type == 8 && g_run.total > 0.0 && g_run.progress != nullptr && *g_run.progress)
        (*g_run.progress)(std::min(1.0, value / g_run.total));
    return 1;
}

// Owns a design handle for one scope. A non-null handle means the file is open: when opening
// fails, the constructor deletes the handle and leaves null, so the destructor closes only what
// was opened. Copying is barred because two owners would close the same handle twice.
struct OpenDesign {
    HTRV handle = nullptr;
    explicit OpenDesign(const char* name) : handle(TRVFILE_GetHandle(name))
    {
        if (handle != nullptr && TRVFILE_OpenTRVEx(handle, 1, 0) != 1) {
            TRVFILE_DeleteHandle(handle);
            handle = nullptr;
        }
    }
    ~OpenDesign()
    {
        if (handle != nullptr) {
            TRVFILE_CloseTRV(handle);
            TRVFILE_DeleteHandle(handle);
        }
    }
    OpenDesign(const OpenDesign&) = delete;
    OpenDesign& operator=(const OpenDesign&) = delete;
};

// The caller picks the type, which must suit the index. The value starts at zero, so a parameter
// the call leaves untouched reads as 0.
template <class T>
T Kgv(HTRV h, KGVINDEX index)
{
    T value{};
    TRVFILE_GetParameter(h, index, value);
    return value;
}

}  // namespace

bool SetUpDevice(const char* device)
{
    HDWSETUP_CleanUpDLL();
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\TarvoTrv\\Settings\\1GlobalSettings", 0, nullptr, 0,
                       KEY_ALL_ACCESS, nullptr, &key, &disposition) != ERROR_SUCCESS)
        return false;
    // "Emulation" is written only if "Device" was; the key is closed either way before the outcome
    // is returned.
    const bool written = SetGlobalSetting(key, "Device", device) && SetGlobalSetting(key, "Emulation", "1");
    RegCloseKey(key);
    return written;
}

bool WriteSampleDesign(DWORD rows, std::string* step)
{
    // Returns false so that a failing branch can name its step and leave in one statement; a null
    // step is allowed.
    const auto fail = [step](const char* what) {
        if (step != nullptr)
            *step = what;
        return false;
    };
    CreateDirectory("C:\\PATT", nullptr);
    CREATEPARAMS params;
    std::strcpy(params.szFileName, kSampleDesign);
    // Design rows run along X and the pixels of a row along Y, so the sample is rows x 3200.
    params.dwPixelX = rows;
    params.dwPixelY = kSamplePixels;
    params.dResX = params.dResY = 10.0;
    params.ParameterSet = 0;
    HTRV h = TRVFILE_CreateTRVStruct(&params);
    if (h == nullptr)
        return fail("TRVFILE_CreateTRVStruct");
    // Rows at 10 per mm: 300 rows make 30 mm. In the same way the 3200 pixels make the 320.0 set
    // below, and two repeats of that make the 640.0.
    const double width = rows / 10.0;
    TRVFILE_SetParameter(h, 16, width, 1);
    TRVFILE_SetParameter(h, 23, width, 1);
    TRVFILE_SetParameter(h, 17, 320.0, 1);
    TRVFILE_SetParameter(h, 19, DWORD{2}, 1);
    TRVFILE_SetParameter(h, 20, 20.0, 1);
    TRVFILE_SetParameter(h, 21, 20.0, 1);
    TRVFILE_SetParameter(h, 22, 0.0, 1);
    TRVFILE_SetParameter(h, 24, WORD{0}, 1);
    TRVFILE_SetParameter(h, 25, 5.0, 1);
    TRVFILE_SetParameter(h, 26, 100.0, 1);
    TRVFILE_SetParameter(h, 71, WORD{5}, 1);
    TRVFILE_SetParameter(h, 72, WORD{127}, 1);
    TRVFILE_SetParameter(h, 73, 20.0, 1);
    TRVFILE_SetParameter(h, 74, 15.0, 1);
    TRVFILE_SetParameter(h, 79, 640.0, 1);
    // The rest of 16 to 31 and 71 to 75 valid with the values they hold.
    for (KGVINDEX i : {18, 27, 28, 29})
        TRVFILE_SetParameter(h, i, Kgv<double>(h, i), 1);
    for (KGVINDEX i : {30, 31, 75})
        TRVFILE_SetParameter(h, i, Kgv<WORD>(h, i), 1);
    // An identity table. The counter is a WORD because a BYTE would wrap from 255 to 0 and the
    // loop would not end.
    for (WORD i = 0; i < 256; ++i)
        TRVFILE_SetRastergraph(h, i, i, 1);
    CBuffer row(kSamplePixels + 2);
    for (DWORD r = 0; r < rows; ++r) {
        for (DWORD c = 0; c < kSamplePixels; ++c)
            row.GetData()[c] = SampleValue(r, c, rows);
        if (TRVFILE_WriteRow(h, r, row, kSamplePixels) != 1) {
            TRVFILE_DeleteHandle(h);
            return fail("TRVFILE_WriteRow");
        }
    }
    if (TRVFILE_CloseTRVStruct(h, &params) != 1) {
        TRVFILE_DeleteHandle(h);
        return fail("TRVFILE_CloseTRVStruct");
    }
    TRVFILE_DeleteHandle(h);
    return true;
}

Result EngraveSampleDesign(const Progress& progress, const Machine& machine)
{
    OpenDesign design(kSampleDesign);
    if (design.handle == nullptr)
        return Failed("opening the sample design");
    CEngraveSetup setup;
    setup.dbUmfang = 640.0;
    setup.wFileCount = 1;
    setup.hFiles[0] = design.handle;
    // Both columns get the same rising values: 10, 20, 30 and so on.
    for (int i = 0; i < kFokusSteps; ++i) {
        setup.FokusTab[i][0] = static_cast<WORD>(10 + 10 * i);
        setup.FokusTab[i][1] = static_cast<WORD>(10 + 10 * i);
    }
    for (int b = 0; b < 256; ++b)
        setup.DeviceGraph[b] = static_cast<BYTE>(b);
    setup.dbCalibParameter = machine.calibParameter;
    setup.dwCalibValue = machine.calibValue;

    static TRVJobInitRecord record;  // the engine keeps its pointer until ClearEn8io
    // The record is static and so survives between runs; it is reset to drop the values of an
    // earlier one.
    record = TRVJobInitRecord{};
    record.dwEmulation = 1;
    record.dwOutputFile = 1;
    record.callback = JobCallback;
    // Set before the engine starts, since JobCallback finds the caller's progress only here.
    g_run = RunProgress{&progress, 0.0};

    if (TRVEN8IO_InitEn8ioSoftware(&record) != 1)
        return Failed("TRVEN8IO_InitEn8ioSoftware");
    if (TRVEN8IO_InitEn8ioHardware() != 1) {
        // The failure is recorded before the engine is cleared, so that the clearing cannot
        // replace the last error.
        Result failed = Failed("TRVEN8IO_InitEn8ioHardware");
        TRVEN8IO_ClearEn8io();
        return failed;
    }
    const auto start = std::chrono::steady_clock::now();
    const int engraved = TRVEN8IO_EngraveAllFiles(&setup, 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    Result result = engraved == 1 ? Result{} : Failed("TRVEN8IO_EngraveAllFiles");
    TRVEN8IO_ClearEn8io();
    // The total must be read before g_run is reset, as the rate below is worked out from it.
    const double rows = g_run.total;
    g_run = RunProgress{};
    if (engraved != 1)
        return result;
    // Here kEqual only means that the engraving succeeded; nothing has been compared yet.
    result.status = kEqual;
    result.rowsPerSecond = seconds > 0.0 ? rows / seconds : 0.0;
    return result;
}

Result CheckOutput(unsigned threads)
{
    OpenDesign design(kSampleDesign);
    if (design.handle == nullptr)
        return Failed("reopening the sample design");
    HTRV h = design.handle;
    // The block as the job builds it, from the values read back.
    const DWORD fileRows = Kgv<DWORD>(h, 2);
    const DWORD filePixels = Kgv<DWORD>(h, 3);
    const DWORD repeats = Kgv<DWORD>(h, 19);
    trvrst::ScreenParams params;
    // Two repeats of 3200 pixels give 6400 input pixels around the drum.
    params.inputLength = repeats * filePixels;
    // Rounded to the nearest pixel: 640.0 * 20.0 asks for 12800.
    params.outputLength = static_cast<DWORD>(std::floor(Kgv<double>(h, 79) * Kgv<double>(h, 21) + 0.5));
    params.width = Kgv<double>(h, 16);
    params.resX = Kgv<double>(h, 20);
    params.resY = Kgv<double>(h, 21);
    params.angle = Kgv<double>(h, 74);
    params.ruling = Kgv<double>(h, 73);
    params.kind = Kgv<WORD>(h, 71);
    params.level = Kgv<WORD>(h, 72);
    trvrst::ScreenError error;
    const auto screen = trvrst::CRasterScreen::Create(params, &error);
    if (screen == nullptr || fileRows == 0 || filePixels == 0) {
        // Also reached for a design without rows or pixels, which would break the wrap and the row
        // clamp below. The text comes from the screen's own error instead of the last error.
        Result failed = Failed("building the screen of the sample design");
        failed.errorText = error.line;
        return failed;
    }
    const double step = Kgv<double>(h, 5) / params.resX;
    const double start = Kgv<double>(h, 5) * Kgv<double>(h, 22);
    const DWORD lines = screen->Rows();
    // The screen settles its own line length, which may differ from the one asked for, so the
    // comparison goes by this value.
    const DWORD length = screen->OutputLength();

    const win32::HostPath tiffPath = win32::ToHostPath(kEmulationTiff);
    TIFF* tif = tiffPath ? TIFFOpen(tiffPath.path.c_str(), "r") : nullptr;
    if (tif == nullptr)
        return Failed("opening the emulation TIFF");
    // Closes the TIFF on each of the returns below.
    std::unique_ptr<TIFF, void (*)(TIFF*)> closer(tif, TIFFClose);
    uint32_t width = 0, height = 0;
    uint16_t bits = 0, samples = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    Result result;
    result.status = kEqual;
    result.lines = lines;
    result.linePixels = length;
    // Checked before any line is read: the comparison takes one byte per pixel and needs exactly
    // these dimensions.
    if (width != length || height != lines || bits != 8 || samples != 1) {
        result.status = kDiffers;
        result.difference = "the emulation TIFF is " + std::to_string(width) + " x " + std::to_string(height) +
                            " pixels of " + std::to_string(bits) + " bits, not " + std::to_string(length) + " x " +
                            std::to_string(lines) + " of 8";
        return result;
    }

    const size_t n = screen->InputLength();
    const size_t stride = screen->MaxOutputBytes();
    std::vector<BYTE> grey(size_t{kBand} * n);
    std::vector<BYTE> screened(size_t{kBand} * stride);
    std::vector<DWORD> set(kBand);
    // Large enough both for what libtiff writes per line and for the comparison loop, which reads
    // `length` bytes.
    std::vector<uint8_t> line(std::max<size_t>(static_cast<size_t>(TIFFScanlineSize(tif)), length));
    CBuffer row(std::max<DWORD>(filePixels + 2, 128000));
    double setPixels = 0.0;
    for (DWORD first = 0; first < lines; first += kBand) {
        // The last band may be shorter: 600 lines go as 256, 256 and 88.
        const DWORD count = std::min(kBand, lines - first);
        for (DWORD i = 0; i < count; ++i) {
            // Output row k takes file row trunc(wrap(start + k step)), read as the job reads it and
            // repeated around the drum.
            double position = std::fmod(start + (first + i) * step, static_cast<double>(fileRows));
            // fmod keeps the sign of its first operand, so a negative start needs one turn added:
            // -0.5 of 300 rows becomes 299.5, row 299.
            if (position < 0.0)
                position += fileRows;
            // Adding the turn to a tiny negative remainder can round up to fileRows itself, one
            // past the last row; the minimum catches that.
            const DWORD fileRow = std::min(fileRows - 1, static_cast<DWORD>(position));
            DWORD got = 0;
            if (TRVFILE_ReadRow(h, fileRow, row, got) != 1 || got != filePixels)
                return Failed("TRVFILE_ReadRow");
            for (DWORD r = 0; r < repeats; ++r)
                std::memcpy(grey.data() + size_t{i} * n + size_t{r} * filePixels, row.GetData(), filePixels);
        }
        trvrst::ScreenRows(*screen, first, count, grey.data(), n, screened.data(), stride, threads, set.data());
        for (DWORD i = 0; i < count; ++i) {
            setPixels += set[i];
            // An unreadable line counts as a difference, not as a failed job, and is reported
            // without a column.
            if (TIFFReadScanline(tif, line.data(), first + i, 0) < 0) {
                result.status = kDiffers;
                result.differentRow = first + i;
                result.difference = "line " + std::to_string(first + i) + " does not read";
                return result;
            }
            const BYTE* bitsOfRow = screened.data() + size_t{i} * stride;
            for (DWORD j = 0; j < length; ++j) {
                // Screened pixels are packed eight to a byte, highest bit first: pixel 10 is bit 5
                // of byte 1.
                const bool on = (bitsOfRow[j / 8] >> (7 - j % 8)) & 1;
                // A set pixel must be exactly 0 and an unset one exactly 255; a value in between
                // differs too. Lines and pixels are taken in rising order, so the first mismatch
                // reported is the lowest line, then the lowest pixel, whatever the thread count.
                if (line[j] != (on ? 0 : 255)) {
                    result.status = kDiffers;
                    result.differentRow = first + i;
                    result.differentColumn = j;
                    result.difference = "line " + std::to_string(first + i) + " differs from the screened design at pixel " +
                                        std::to_string(j);
                    return result;
                }
            }
        }
    }
    // Reached only when the whole TIFF matched, so the coverage holds for both sides. The product
    // is formed in double, so large sizes cannot overflow a DWORD.
    result.coverage = setPixels * 100.0 / (static_cast<double>(lines) * length);
    return result;
}

Result RunMainJob(DWORD rows, const Progress& progress)
{
    if (!SetUpDevice())
        return Failed("setting up the device");
    std::string step;
    if (!WriteSampleDesign(rows, &step))
        return Failed(step.c_str());
    const Result engraved = EngraveSampleDesign(progress);
    if (engraved.status != kEqual)
        return engraved;
    Result checked = CheckOutput(0);
    // CheckOutput starts a fresh Result, so the engraving rate has to be carried over.
    checked.rowsPerSecond = engraved.rowsPerSecond;
    return checked;
}

}  // namespace mainjob
