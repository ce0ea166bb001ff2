// The output test of the "TQD" and "RXA" tabs: re-initialise the unit, then "Tries" times write
// the data and send the output parameters, with fixed or drawn numbers.
#include <algorithm>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "Driver/VELDDrvCoInstaller/ServiceTabs.h"
#include "Driver/VELDDrvCoInstaller/TestDataFile.h"
#include "Driver/VELDDrvCoInstaller/VELDDrvApi.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/win32/Clock.h"
#include "platform/win32/crt.h"

namespace velddrv {

namespace {

constexpr DWORD kAnyNumber = std::numeric_limits<int>::max();

CString Decimal(DWORD value)
{
    CString text;
    text.Format("%u", value);
    return text;
}

// A number drawn from [0, range) (range > 0) out of two draws of the runtime's 15-bit rand.
DWORD Draw(DWORD range)
{
    const DWORD r = static_cast<DWORD>(crt::rand()) << 15 | static_cast<DWORD>(crt::rand());
    return r % range;
}

}  // namespace

bool OutputTestTab::Action(ui::DialogContext& ctx, int n)
{
    if (n == LoadFile) {
        CString path;
        if (!ui::ChooseFile({true, "Comma-sepparated Files (.csv;.txt)", "*.csv;*.txt", nullptr}, path))
            return false;
        SetText(ctx, DataFile, path);
        return true;
    }
    if (n == Write || n == WriteRandom)
        return Run(ctx, n == WriteRandom);
    return false;
}

bool OutputTestTab::Run(ui::DialogContext& ctx, bool random)
{
    _OutputParams params;
    DWORD data = 0, tries = 0, delay = 0;
    if (!Number(ctx, Circumference, 0, kAnyNumber, params.P[0]) || !Number(ctx, Data, 0, 0xFFFF, data) ||
        !Number(ctx, OutputHeight, 0, kAnyNumber, params.P[2]) || !Number(ctx, SyncDelay, 0, kAnyNumber, params.P[4]) ||
        !Number(ctx, AdvanceFactor, 0, kAnyNumber, params.P[6]) || !Number(ctx, Tries, 0, kAnyNumber, tries) ||
        !Number(ctx, Delay, 0, kAnyNumber, delay))
        return false;
    if (rxa_ && (!Number(ctx, OutputBegin, 0, kAnyNumber, params.P[1]) ||
                 !Number(ctx, PulseDelay, 0, kAnyNumber, params.P[5])))
        return false;
    if (params.P[0] == 0) {
        SyntaxError();
        return false;
    }
    params.P[3] = params.P[2];
    params.inverted = rxa_ && Checked(ctx, Inverted) ? 1 : 0;

    _HardwareInfo info;
    if (!VELDDRV_GetHardwareInfo(Device(), &info))
        return false;
    _OutputParams reinitialise;
    reinitialise.reinitialise = 1;
    if (!VELDDRV_SetOutputParams(Device(), &reinitialise))
        return false;

    std::vector<WORD> fileWords;
    const CString file = Text(ctx, DataFile);
    if (!file.IsEmpty()) {
        std::string error;
        if (!ReadTestDataFile(file, info.highestCircumference, fileWords, error)) {
            MessageBox(nullptr, error.c_str(), "VELDDrv", MB_OK | MB_ICONERROR);
            return false;
        }
    }
    const DWORD lowest = info.lowestCircumference;
    const DWORD highest = info.highestCircumference;
    const DWORD step = info.syncDelayStep ? info.syncDelayStep : 1;
    if (random && (lowest >= highest || lowest > 0xFFFF))
        return false;  // no circumference and height can be drawn inside these limits

    std::vector<WORD> words;
    DWORD okay = 0;
    for (DWORD attempt = 1; attempt <= tries; ++attempt) {
        if (attempt > 1)
            Sleep(delay);
        SetText(ctx, Current, Decimal(attempt));
        if (random) {
            // A circumference from the lowest accepted on, below the highest; a height from the
            // lowest on, not above the circumference and below 65536; a sync delay below the
            // height in whole steps.
            params.P[0] = lowest + Draw(highest - lowest);
            const DWORD top = std::min<DWORD>(params.P[0], 0xFFFF);
            params.P[2] = lowest + Draw(top - lowest + 1);
            params.P[3] = params.P[2];
            params.P[4] = step * Draw((params.P[2] - 1) / step + 1);
            SetText(ctx, Circumference, Decimal(params.P[0]));
            SetText(ctx, OutputHeight, Decimal(params.P[2]));
            SetText(ctx, SyncDelay, Decimal(params.P[4]));
        }
        // The file's numbers, or copies of the data word: as many as the highest accepted
        // circumference (TQD), or one per 16 pixels of the output height, rounded up (RXA).
        const size_t count = !fileWords.empty() ? fileWords.size()
                             : rxa_            ? (size_t{params.P[2]} + 15) / 16
                                               : size_t{highest};
        try {
            if (!fileWords.empty())
                words = fileWords;
            else
                words.assign(count, static_cast<WORD>(data));
        } catch (const std::bad_alloc&) {
            return false;
        }
        const bool written = !words.empty() && words.size() <= 0x7FFFFFFF &&
                             VELDDRV_Write(Device(), words.data(), static_cast<DWORD>(words.size() * 2));
        if (written && VELDDRV_SetOutputParams(Device(), &params))
            ++okay;
        SetText(ctx, Okay, Decimal(okay));
    }
    return tries > 0 && okay == tries;
}

}  // namespace velddrv
