// The main job's steps, as a library for the program TarvoMain and its test: a grey sample
// design written through the design file library, engraved on the emulated KO7000 through the
// engraving job engine (with the emulation TIFF as output), and the check of that TIFF against
// the design screened by the raster engine's core. Every step runs in the current data root.
#pragma once

#include <functional>
#include <string>

#include "platform/win32/WinTypes.h"

namespace mainjob {

inline constexpr DWORD kSampleRows = 3000;
inline constexpr DWORD kSamplePixels = 3200;
inline constexpr const char* kSampleDesign = "C:\\PATT\\SAMPLE.GRT";
inline constexpr const char* kEmulationTiff = "C:\\_Emulate_01.tif";
inline constexpr const char* kDevice = "KO7000";

enum Status { kEqual = 0, kDiffers = 1, kJobFailed = 2 };

struct Result {
    int status = kJobFailed;
    std::string failedStep;  // kJobFailed: the step, with the last error below
    DWORD lastError = 0;
    std::string errorText;
    DWORD lines = 0;        // lines compared
    DWORD linePixels = 0;   // pixels of a line (L')
    long differentRow = -1;  // kDiffers: the first differing line and pixel
    long differentColumn = -1;
    std::string difference;  // kDiffers: what differs
    double coverage = 0.0;   // set pixels in percent of all
    double rowsPerSecond = 0.0;
};

// The emulated machine the sample is engraved on, and the job record's values for it.
struct Machine {
    const char* device = kDevice;
    double calibParameter = 0.0;
    DWORD calibValue = 100;
};

// Called with the share of the job's rows output so far (0 to 1).
using Progress = std::function<void(double share)>;

// Writes the setup entries "Device" = the device ("KO7000" for the main job) and "Emulation" = 1
// of the current data root.
bool SetUpDevice(const char* device = kDevice);
// Writes the sample design (rows x 3200 pixels at 10 p/mm) at kSampleDesign; false with the
// failing step in *step.
bool WriteSampleDesign(DWORD rows, std::string* step);
// Engraves the sample design through the job engine; fills rowsPerSecond or the failure.
Result EngraveSampleDesign(const Progress& progress, const Machine& machine = {});
// Compares the emulation TIFF with the sample design screened anew, on `threads` threads (0: all
// cores).
Result CheckOutput(unsigned threads);
// All of it: device, design, engraving, check.
Result RunMainJob(DWORD rows, const Progress& progress);

}  // namespace mainjob
