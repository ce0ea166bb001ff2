// The fixture of the design file tests: the log into one file of the test's data root, a
// device name in the registry before the setup store is read (a KO7000 laser engraver, machine
// group 2, unless a test chooses another), and at the end every file object deleted and the
// setup store cleaned up.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Station/TrvFle32/FileIO.h"
#include "Station/TrvFle32/TrvFle32.h"
#include "Station/TrvFle32/detail/Library.h"
#include "Station/hwconf32/Hwconf32.h"
#include "Station/trverr32/Trverr32.h"
#include "platform/ports/Trvasm32.h"
#include "platform/win32/Registry.h"
#include "testing/designfiles/SepFixture.h"
#include "testing/ports/EngravePattern.h"
#include "testing/ports/LogLines.h"

namespace trvfle_test {

inline void SetDeviceName(const char* name)
{
    HKEY key = nullptr;
    DWORD disposition = 0;
    RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\TarvoTrv\\Settings\\1GlobalSettings", 0, nullptr, 0, KEY_ALL_ACCESS,
                   nullptr, &key, &disposition);
    RegSetValueEx(key, "Device", 0, REG_SZ, reinterpret_cast<const BYTE*>(name),
                  static_cast<DWORD>(std::strlen(name) + 1));
    RegCloseKey(key);
}

// A parameter of the handle's block as a double (0 when it has none).
inline double Kgv(HTRV h, KGVINDEX index)
{
    double value = 0;
    TRVFILE_GetParameter(h, index, value);
    return value;
}

class FileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing_support::SendLogToFile();
        SetDeviceName("KO7000");
    }
    void TearDown() override
    {
        trvfle::DeleteAllFiles();
        HDWSETUP_CleanUpDLL();
    }

    static DWORD LastError() { return TRVERROR_GetLastError(); }
    static void ClearError() { TRVERROR_ClearError(); }
};

// The rows of the shared 16 x 32 pattern, run-length coded (row 7 empty: length 0).
inline std::vector<std::vector<uint8_t>> PatternRunLengthRows()
{
    std::vector<std::vector<uint8_t>> rows;
    for (int r = 0; r < testing_support::kPatternRows; ++r) {
        BYTE pixels[testing_support::kPatternPixels];
        for (int c = 0; c < testing_support::kPatternPixels; ++c)
            pixels[c] = testing_support::PatternSet(r, c) ? 1 : 0;
        BYTE coded[2 * testing_support::kPatternPixels] = {};
        const int length = r == testing_support::kPatternEmptyRow
                               ? 0
                               : ASM_ByteBitCodierungLL(pixels, coded, testing_support::kPatternPixels);
        rows.emplace_back(coded, coded + length);
    }
    return rows;
}

// The same rows packed, 4 bytes each.
inline std::vector<std::vector<uint8_t>> PatternPackedRows()
{
    std::vector<std::vector<uint8_t>> rows;
    for (int r = 0; r < testing_support::kPatternRows; ++r) {
        BYTE pixels[testing_support::kPatternPixels];
        for (int c = 0; c < testing_support::kPatternPixels; ++c)
            pixels[c] = testing_support::PatternSet(r, c) ? 1 : 0;
        BYTE packed[testing_support::kPatternPixels / 8] = {};
        ASM_ByteBitCodierungPX(pixels, packed, testing_support::kPatternPixels);
        rows.emplace_back(packed, packed + sizeof packed);
    }
    return rows;
}

// A CBuffer holding the bytes.
inline void Load(CBuffer& buffer, const std::vector<uint8_t>& bytes)
{
    if (!bytes.empty())
        std::memcpy(buffer.GetData(), bytes.data(), bytes.size());
}

// A new separation of rows x pixels without resolutions, open read-write; null on failure.
inline HTRV CreateSeparation(const char* name, DWORD rows, DWORD pixels, WORD screenCount)
{
    CREATEPARAMS params;
    std::strncpy(params.szFileName, name, sizeof params.szFileName - 1);
    params.dwPixelX = rows;
    params.dwPixelY = pixels;
    params.wScreenCount = screenCount;
    return TRVFILE_CreateTRVStruct(&params);
}

// Creates "name" with the rows through the exports (resolutions 10/10) and closes it.
inline bool WriteSeparation(const char* name, const std::vector<std::vector<uint8_t>>& rows, DWORD pixels,
                            WORD screenCount)
{
    CREATEPARAMS params;
    std::strncpy(params.szFileName, name, sizeof params.szFileName - 1);
    params.dwPixelX = static_cast<DWORD>(rows.size());
    params.dwPixelY = pixels;
    params.dResX = params.dResY = 10.0;
    params.wScreenCount = screenCount;
    params.ParameterSet = 0;  // the engraving set keeps the file's own resolutions
    HTRV h = TRVFILE_CreateTRVStruct(&params);
    if (h == nullptr)
        return false;
    CBuffer row(32000);
    for (DWORD i = 0; i < rows.size(); ++i) {
        Load(row, rows[i]);
        if (!TRVFILE_WriteRow(h, i, row, static_cast<DWORD>(rows[i].size())))
            return false;
    }
    return TRVFILE_CloseTRVStruct(h, &params) == 1;
}

}  // namespace trvfle_test
