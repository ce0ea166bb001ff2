// The main job. It runs in a data root of its own, "main-job" under the user's data root, emptied
// at each start, so an operator's setup is never touched. There it puts the default monitor
// profile in place, sets the device KO7000 in the setup store, writes a built-in design as a
// run-length separation file "MAINJOB.SEP" into the default design folder through the design file
// library, reads it back and engraves its rows on the emulated machine through the device facade
// as the engraving job engine will drive it; then it reads the engraving board's emulation TIFF
// back and compares it with the design.
#include <lcms2.h>
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "Station/TrvDevice/TrvDev32.h"
#include "Station/TrvFle32/TrvFle32.h"
#include "Station/hwconf32/Hwconf32.h"
#include "Station/trverr32/Trverr32.h"
#include "platform/ports/Trvasm32.h"
#include "platform/win32/AtomicReplace.h"
#include "platform/win32/DataRoot.h"
#include "platform/win32/File.h"
#include "platform/win32/Path.h"
#include "platform/win32/Registry.h"
#include "platform/win32/WinError.h"

namespace {

// The colour code's default monitor profile is "Monitor.icm" in the system colour folder; on a
// fresh machine there is none, so Little CMS's built-in sRGB is written there. An existing file
// (in any case) is left alone. Returns the file's host path, or empty on failure.
std::filesystem::path EnsureMonitorProfile()
{
    char folder[MAX_PATH] = {};
    UINT length = GetSystemDirectory(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return {};
    win32::HostPath target = win32::ToHostPath(std::string(folder, length) + "\\color\\Monitor.icm");
    if (!target)
        return {};
    std::error_code error;
    if (std::filesystem::exists(target.path, error))
        return target.path;
    std::filesystem::create_directories(target.path.parent_path(), error);
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsUInt32Number size = 0;
    std::vector<unsigned char> bytes;
    if (srgb && cmsSaveProfileToMem(srgb, nullptr, &size) && size > 0) {
        bytes.resize(size);
        if (!cmsSaveProfileToMem(srgb, bytes.data(), &size))
            bytes.clear();
    }
    if (srgb)
        cmsCloseProfile(srgb);
    if (bytes.empty())
        return {};
    win32::AtomicReplace replace(target.path, GENERIC_WRITE, 0, FILE_ATTRIBUTE_NORMAL);
    if (replace.Error() || replace.Write(bytes.data(), bytes.size()) || replace.Commit())
        return {};
    return target.path;
}

// The written profile must open as an RGB display profile, or the colour code would refuse it.
bool MonitorProfileReads(const std::filesystem::path& path)
{
    cmsHPROFILE profile = cmsOpenProfileFromFile(path.c_str(), "r");
    if (!profile)
        return false;
    bool fits = cmsGetColorSpace(profile) == cmsSigRgbData &&
                cmsGetDeviceClass(profile) == cmsSigDisplayClass;
    cmsCloseProfile(profile);
    return fits;
}

// Empties (or makes) the job's own root and points the data root at it for the rest of the run.
bool EnterJobRoot(const std::filesystem::path& root)
{
    std::error_code error;
    std::filesystem::remove_all(root, error);
    if (error)
        return false;
    std::filesystem::create_directories(root, error);
    if (error)
        return false;
    return setenv("TARVO_HOME", root.c_str(), 1) == 0;
}

// The built-in design: 32-pixel squares as a chessboard, rows 24 to 31 left empty.
constexpr int kDesignRows = 64;
constexpr int kDesignPixels = 512;
constexpr const char* kDevice = "KO7000";
constexpr const char* kEmulationTiff = "C:\\_Emulate_01.tif";

bool DesignSet(int row, int pixel) { return (row < 24 || row > 31) && (row / 32 + pixel / 32) % 2 == 0; }

bool RowEmpty(int row)
{
    for (int c = 0; c < kDesignPixels; ++c)
        if (DesignSet(row, c))
            return false;
    return true;
}

// Sets the device as the setup dialog does: the store lets go of what it read (and writes it
// back), then the device name goes into the global settings, read at the store's next use.
bool SetDevice(const char* name)
{
    HDWSETUP_CleanUpDLL();
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\TarvoTrv\\Settings\\1GlobalSettings", 0, nullptr, 0,
                       KEY_ALL_ACCESS, nullptr, &key, &disposition) != ERROR_SUCCESS)
        return false;
    const LONG written = RegSetValueEx(key, "Device", 0, REG_SZ, reinterpret_cast<const BYTE*>(name),
                                       static_cast<DWORD>(std::string(name).size() + 1));
    RegCloseKey(key);
    return written == ERROR_SUCCESS;
}

// The failing step with the last error and its message text.
int Fail(const char* step)
{
    const DWORD error = TRVERROR_GetLastError();
    char text[512] = {};
    TRVERROR_GetMessage(error, text, sizeof text);
    std::printf("The main job failed at %s; last error %u: %s\n", step, static_cast<unsigned>(error), text);
    return 1;
}

// The longest run-length row the design can code (one byte a pixel), and the buffer its rows
// pass through, with room for the zero behind an odd-length row.
constexpr DWORD kRowBufferSize = kDesignPixels + 2;

// Writes the design as a run-length separation (screen count 1, 10 pixels per millimetre both
// ways), an empty row with length 0, and closes it. Returns the failing step, or null.
const char* WriteDesignFile(const std::string& name)
{
    CREATEPARAMS params;
    if (name.size() >= sizeof params.szFileName)
        return "naming the design file";
    std::memcpy(params.szFileName, name.c_str(), name.size() + 1);
    params.dwPixelX = kDesignRows;
    params.dwPixelY = kDesignPixels;
    params.dResX = params.dResY = 10.0;
    params.wScreenCount = 1;
    params.ParameterSet = 0;  // the engraving set keeps the file's own resolutions
    HTRV h = TRVFILE_CreateTRVStruct(&params);
    if (h == nullptr)
        return "TRVFILE_CreateTRVStruct";
    std::vector<BYTE> pixels(kDesignPixels);
    CBuffer row(kRowBufferSize);
    for (int r = 0; r < kDesignRows; ++r) {
        DWORD length = 0;
        if (!RowEmpty(r)) {
            for (int c = 0; c < kDesignPixels; ++c)
                pixels[static_cast<size_t>(c)] = DesignSet(r, c) ? 1 : 0;
            length = static_cast<DWORD>(ASM_ByteBitCodierungLL(pixels.data(), row.GetData(), kDesignPixels));
        }
        if (TRVFILE_WriteRow(h, static_cast<DWORD>(r), row, length) != 1) {
            TRVFILE_DeleteHandle(h);
            return "TRVFILE_WriteRow";
        }
    }
    if (TRVFILE_CloseTRVStruct(h, &params) != 1) {
        TRVFILE_DeleteHandle(h);
        return "TRVFILE_CloseTRVStruct";
    }
    return nullptr;
}

// Engraves the rows of the open design file: each stored run-length row as it is, each empty row
// (length 0) as a jump of the advance. Returns the failing step, or null.
const char* EngraveRows(HTRV design, int* rowsEngraved)
{
    DWORD rows = 0, pixels = 0;
    TRVFILE_GetParameter(design, 2, rows);
    TRVFILE_GetParameter(design, 3, pixels);
    if (rows != kDesignRows || pixels != kDesignPixels)
        return "reading the design file's size";
    if (TRVDEVIC_InitEngraver(1) != 1)
        return "TRVDEVIC_InitEngraver";
    if (TRVDEVIC_InitHardware() != 1)
        return "TRVDEVIC_InitHardware";
    if (TRVDEVIC_RXA_OpenTIFFFiles(kDesignRows, kDesignPixels, 1, 10.0, 10.0) != 1)
        return "TRVDEVIC_RXA_OpenTIFFFiles";
    if (TRVDEVIC_StartingUp(2.0, 0.0, 640.0) != 1)
        return "TRVDEVIC_StartingUp";
    if (TRVDEVIC_GravurVorbereiten(0, 1, 0, 0, pixels, pixels, 100e-6, 2.0, pixels, 0, 0) != 1)
        return "TRVDEVIC_GravurVorbereiten";
    TRVDEVIC_RXA_SetFirstRow();
    const double ascent = TRVDEVIC_GetSpindleAscent();
    if (!(ascent > 0.0))
        return "TRVDEVIC_GetSpindleAscent";
    // The board's steps per TIFF line at 10 pixels per mm.
    const int steps = static_cast<int>(std::trunc(0.1 / ascent + 0.5));
    CBuffer row(kRowBufferSize);
    for (DWORD r = 0; r < rows; ++r) {
        DWORD length = 0;
        if (TRVFILE_ReadRow(design, r, row, length) != 1 || length + 1 >= kRowBufferSize)
            return "TRVFILE_ReadRow";
        // The word count covers an odd last byte; the byte behind the row is 0.
        row.SetByte(length, 0);
        const int mode = length == 0 ? 3 : 0;
        if (TRVDEVIC_RXA_DoOneRow(reinterpret_cast<WORD*>(row.GetData()), static_cast<int>((length + 1) / 2), mode,
                                  steps, 0) != 1)
            return "TRVDEVIC_RXA_DoOneRow";
        ++*rowsEngraved;
    }
    TRVDEVIC_RXA_CloseTIFFFiles(1);
    if (TRVDEVIC_MotorOff() != 1)
        return "TRVDEVIC_MotorOff";
    return nullptr;
}

// Reopens the design file read-only with a read cache and engraves its rows. Returns the failing
// step, or null.
const char* Engrave(const std::string& name, int* rowsEngraved)
{
    HTRV design = TRVFILE_GetHandle(name.c_str());
    if (design == nullptr)
        return "TRVFILE_GetHandle";
    const char* failed = nullptr;
    if (TRVFILE_OpenTRVEx(design, 1, 0) != 1)
        failed = "TRVFILE_OpenTRVEx";
    else if (TRVFILE_EnableReadCache(design, 1u << 20, 0) == 0)
        failed = "TRVFILE_EnableReadCache";
    else
        failed = EngraveRows(design, rowsEngraved);
    TRVFILE_CloseTRV(design);
    TRVFILE_DeleteHandle(design);
    return failed;
}

// Compares every line of the emulation TIFF with the design (set pixels 0, the others 255).
// Returns an empty text when it matches, else what differs.
std::string CompareWithDesign(const std::filesystem::path& path)
{
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (tif == nullptr)
        return "the emulation TIFF does not open";
    uint32_t width = 0, length = 0;
    uint16_t bits = 0, samples = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &length);
    TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    std::string difference;
    if (width != kDesignPixels || length != kDesignRows || bits != 8 || samples != 1) {
        difference = "the emulation TIFF is " + std::to_string(width) + " x " + std::to_string(length) +
                     " pixels of " + std::to_string(bits) + " bits, not the design's 512 x 64 of 8";
    } else {
        std::vector<uint8_t> line(static_cast<size_t>(TIFFScanlineSize(tif)));
        for (uint32_t r = 0; r < length && difference.empty(); ++r) {
            if (line.size() < width || TIFFReadScanline(tif, line.data(), r, 0) < 0) {
                difference = "line " + std::to_string(r) + " does not read";
                break;
            }
            for (uint32_t c = 0; c < width; ++c) {
                const uint8_t expected = DesignSet(static_cast<int>(r), static_cast<int>(c)) ? 0 : 255;
                if (line[c] != expected) {
                    difference = "line " + std::to_string(r) + " differs from the design at pixel " +
                                 std::to_string(c);
                    break;
                }
            }
        }
    }
    TIFFClose(tif);
    return difference;
}

}  // namespace

int main()
{
    const std::filesystem::path userRoot = win32::DataRoot();
    const std::filesystem::path jobRoot = userRoot / "main-job";
    std::printf("Tarvo data root: %s\n", userRoot.c_str());
    if (!EnterJobRoot(jobRoot)) {
        std::printf("The main job's root %s could not be emptied.\n", jobRoot.c_str());
        return 1;
    }
    std::printf("Main job root: %s\n", jobRoot.c_str());
    std::filesystem::path monitor = EnsureMonitorProfile();
    if (monitor.empty() || !MonitorProfileReads(monitor)) {
        std::printf("The monitor profile could not be written.\n");
        return 1;
    }
    std::printf("Monitor profile: %s\n", monitor.c_str());

    if (!SetDevice(kDevice))
        return Fail("setting the device");
    if (TRVDEVIC_GetMaschinenType() != 2)
        return Fail("TRVDEVIC_GetMaschinenType");
    std::printf("Device set to %s\n", kDevice);
    char folder[MAX_PATH] = {};
    HDWSETUP_GetDefaultPath(folder, MAX_PATH);
    std::string designName = folder;
    if (!designName.empty() && designName.back() != '\\')
        designName += '\\';
    designName += "MAINJOB.SEP";
    if (const char* failed = WriteDesignFile(designName))
        return Fail(failed);
    const win32::HostPath design = win32::ToHostPath(designName);
    if (!design)
        return Fail("mapping the design file's path");
    std::printf("Design file: %s (%s)\n", designName.c_str(), design.path.c_str());
    int rows = 0;
    const char* failed = Engrave(designName, &rows);
    TRVDEVIC_ClearMaschinenType();
    if (failed != nullptr)
        return Fail(failed);
    std::printf("Rows engraved: %d\n", rows);
    const win32::HostPath tiff = win32::ToHostPath(kEmulationTiff);
    if (!tiff)
        return Fail("mapping the emulation TIFF's path");
    std::printf("Emulation TIFF: %s (%s)\n", kEmulationTiff, tiff.path.c_str());
    const std::string difference = CompareWithDesign(tiff.path);
    if (!difference.empty()) {
        std::printf("The emulation TIFF does not hold the design: %s.\n", difference.c_str());
        return Fail("reading the emulation TIFF back");
    }
    if (TRVERROR_IsError() != 0)
        return Fail("the engraving");
    std::printf("The emulation TIFF holds the design.\n");
    return 0;
}
