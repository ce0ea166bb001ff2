// Fixture of the scanning engine's tests: the device facade's (port simulator, virtual clock,
// status-window recorder, log in a file of the test's data root), a recording application
// callback, the scanner's setup values, and output design files made through the file library
// as the scanning station makes them. At the end the engine's state is emptied, so that each
// test starts from a library as loaded.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Station/TrvDevice/tests/FacadeTest.h"
#include "Station/TrvFle32/TrvFle32.h"
#include "Station/TrvFle32/buffer/Buffer.h"
#include "Station/cs8io/Scan.h"
#include "Station/cs8io/TrvCs8io.h"
#include "Station/cs8io/detail/LibraryState.h"
#include "platform/trvutils/Trvuti32.h"
#include "testing/machines/CallbackRecorder.h"

namespace cs8io_test {

using testing_support::RecordingMachine;
using trvdev32_test::CountLines;
using trvdev32_test::LogHoldsInOrder;
using trvdev32_test::LogLines;

using Message = testing_support::CallbackMessage;

// The scan parameters of an output file (KGV 53 to 66 and 10).
struct ScanSize {
    WORD mode = 1;
    double length = 4.0;  // mm along the axis
    double width = 50.0;  // mm around the drum
    double resX = 5.0;
    double resY = 20.0;
    int joining = 0;
    double scannedLength = 0.0;
    double scannedWidth = 0.0;
    double overlap = 0.0;
    double sideShift = 0.0;
    WORD coding = 0;
};

class Cs8ioTest : public trvdev32_test::FacadeTest, public testing_support::CallbackRecorder {
protected:
    static constexpr LONG kContext = 0x5ca1;

    Cs8ioTest()
    {
        ChangeDevice("WDS7000");
        record.dwEmulation = 1;
        record.callback = &Callback;
        const std::pair<int, double> setup[] = {{0, 100.0}, {10, 0.0}, {11, 0.0},  {13, 640.0}, {22, 1000.0},
                                                {66, 6.5},  {67, 10.5}, {68, 0.0}, {110, 0.0}};
        for (const auto& [index, value] : setup)
            HDWSETUP_SetSetupValue(index, value);
        HDWSETUP_SetSetupValueEx(12, "RGB");
        std::memset(&focus, 0, sizeof focus);
        for (int i = 0; i < kScanFocusEntries; ++i) {
            focus.xenon[i] = {1.0 + i, static_cast<DWORD>(100 + 10 * i), {}};
            focus.laser[i] = {2.0 + i, static_cast<DWORD>(200 + 10 * i), {}};
        }
        focus.wFocus = 150;
    }
    ~Cs8ioTest() override
    {
        helpkit::SetCheckForMessageHookForTests(nullptr);
        cs8io::LibraryState& state = cs8io::State();
        delete state.scan;
        state = cs8io::LibraryState{};
        TRVUTILS_ClearUtils();
        TRVDEVIC_ClearMaschinenType();
    }

    // The output file as the scanning station creates it: rounded sizes, KGV 53 to 66 and 10.
    static HTRV CreateOutput(const char* name, const ScanSize& s)
    {
        const bool join = s.joining == 1;
        const DWORD rows = static_cast<DWORD>(s.resX * s.length + 0.5);
        const DWORD pixels = static_cast<DWORD>(s.resY * s.width + 0.5);
        HTRV h = TRVFILE_GetHandle(name);
        EXPECT_EQ(1, TRVFILE_CreateTRV(h, rows, pixels, 0, 1));
        TRVFILE_DeleteHandle(h);
        h = CScan::OpenExisting(name);
        EXPECT_NE(nullptr, h);
        const WORD valid = 1;
        const auto set = [h, valid](KGVINDEX index, double value) { TRVFILE_SetParameter(h, index, value, valid); };
        TRVFILE_SetParameter(h, 53, s.mode, valid);
        set(54, s.length);
        set(55, s.width);
        set(56, s.sideShift);
        set(57, s.resX);
        set(58, s.resY);
        set(59, 10.0);
        set(60, 0.0);
        TRVFILE_SetParameter(h, 61, static_cast<WORD>(s.joining), valid);
        set(62, join ? s.scannedLength : s.length);
        set(63, join ? s.scannedWidth : s.width);
        set(64, s.overlap);
        set(65, 300.0);
        set(66, 900.0);
        TRVFILE_SetParameter(h, 10, s.coding, valid);
        return h;
    }

    // Closes the output as the station does, and reopens it for reading.
    static HTRV CloseAndReopen(HTRV h, const char* name)
    {
        TRVFILE_KGVToHeader(h, 1);
        TRVFILE_WriteHeader(h);
        TRVFILE_WriteRowlenInfo(h);
        TRVFILE_DeleteHandle(h);
        return CScan::OpenExisting(name);
    }

    static std::vector<BYTE> ReadRow(HTRV h, DWORD row, DWORD bytes)
    {
        CBuffer buffer(bytes + 64);
        DWORD length = 0;
        if (TRVFILE_ReadRow(h, row, buffer, length) == 0)
            return {};
        const DWORD n = length < bytes ? length : bytes;
        return std::vector<BYTE>(buffer.GetData(), buffer.GetData() + n);
    }

    TRVScanJobInitRecord record;
    TRVScanParamRecord params;
    TRVScanFocusRecord focus;
};

}  // namespace cs8io_test
