// Fixture of the engraving job class's tests: the facade's fixture (port simulator with its
// virtual clock, status-window recorder, log in the test's data root), a KO7000 in the setup
// store, the engine started with emulation and the output-file flag, a recording callback, and
// design files written through the file library. A test either runs the emulated KO7000
// through the real facade or installs the recording machine (and its stepper) behind it.
#pragma once

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Station/TrvDevice/tests/FacadeTest.h"
#include "Station/TrvFle32/TrvFle32.h"
#include "Station/TrvFle32/buffer/Buffer.h"
#include "Station/en8io/EngTheFiles.h"
#include "Station/en8io/TrvEn8io.h"
#include "Station/en8io/detail/LibraryState.h"
#include "testing/machines/RecordingStepper.h"
#include "testing/ports/TiffReader.h"

namespace engthefiles_test {

using testing_support::RecordingMachine;
using testing_support::RecordingStepper;

// One callback message as the application got it.
struct Message {
    WORD type;
    double value;
    LONG context;
};

inline std::vector<Message>& Messages()
{
    static std::vector<Message> messages;
    return messages;
}

// Runs inside every callback message (after it is recorded), for tests that act at a message.
inline std::function<void(WORD, double)>& OnMessage()
{
    static std::function<void(WORD, double)> hook;
    return hook;
}

inline int RecordMessage(WORD type, double value, LONG context)
{
    Messages().push_back({type, value, context});
    if (OnMessage())
        OnMessage()(type, value);
    return 1;
}

inline std::vector<double> ValuesOf(WORD type)
{
    std::vector<double> values;
    for (const Message& message : Messages())
        if (message.type == type)
            values.push_back(message.value);
    return values;
}

// A design file to write: rows as stored (PX bits, or LL codes with coding 1), and the KGV
// values the job reads.
struct DesignSpec {
    std::string path = "C:\\A.SEP";
    std::vector<std::vector<uint8_t>> rows;  // as stored; a grey file: one byte a pixel
    DWORD pixels = 32;                       // pixels a row
    WORD coding = 0;                         // 1: LL rows
    double resolution = 10.0;                // file and output, p/mm
    double repeatWidth = 1.6;                // KGV 16, mm
    double width = 3.2;                      // KGV 23, mm
    WORD repeats = 2;                        // KGV 19
    WORD mode = 0;                           // KGV 24
    double speed = 2.0;                      // KGV 25
    double focus = 100.0;                    // KGV 26
    double laserPower = 50.0;                // KGV 27
    double offsetPerRepeat = 0.0;            // KGV 18, mm
    double startX = 0.0;                     // KGV 22, mm
};

// Writes the file through the file library and opens it for the job; null on failure.
inline HTRV WriteDesign(const DesignSpec& spec)
{
    CREATEPARAMS params;
    std::strncpy(params.szFileName, spec.path.c_str(), sizeof(params.szFileName) - 1);
    params.dwPixelX = static_cast<DWORD>(spec.rows.size());
    params.dwPixelY = spec.pixels;
    params.dResX = spec.resolution;
    params.dResY = spec.resolution;
    params.wScreenCount = 1;
    HTRV h = TRVFILE_CreateTRVStruct(&params);
    if (h == nullptr) {
        ADD_FAILURE() << "CreateTRVStruct " << TRVERROR_GetLastError();
        return nullptr;
    }
    const WORD valid = 1;
    TRVFILE_SetParameter(h, 10, spec.coding, valid);
    CBuffer row(128000);
    for (DWORD r = 0; r < spec.rows.size(); ++r) {
        if (!spec.rows[r].empty())
            std::memcpy(row.GetData(), spec.rows[r].data(), spec.rows[r].size());
        if (TRVFILE_WriteRow(h, r, row, static_cast<DWORD>(spec.rows[r].size())) != 1) {
            ADD_FAILURE() << "WriteRow " << r;
            return nullptr;
        }
    }
    if (TRVFILE_CloseTRVStruct(h, &params) != 1) {
        ADD_FAILURE() << "CloseTRVStruct " << TRVERROR_GetLastError();
        return nullptr;
    }
    HTRV opened = TRVFILE_GetHandle(spec.path.c_str());
    if (opened == nullptr || TRVFILE_OpenTRVEx(opened, 0, 0) != 1) {
        ADD_FAILURE() << "OpenTRVEx " << TRVERROR_GetLastError();
        return nullptr;
    }
    TRVFILE_SetParameter(opened, 10, spec.coding, valid);
    TRVFILE_SetParameter(opened, 16, spec.repeatWidth, valid);
    TRVFILE_SetParameter(opened, 17, spec.pixels / spec.resolution, valid);
    TRVFILE_SetParameter(opened, 18, spec.offsetPerRepeat, valid);
    TRVFILE_SetParameter(opened, 19, spec.repeats, valid);
    TRVFILE_SetParameter(opened, 20, spec.resolution, valid);
    TRVFILE_SetParameter(opened, 21, spec.resolution, valid);
    TRVFILE_SetParameter(opened, 22, spec.startX, valid);
    TRVFILE_SetParameter(opened, 23, spec.width, valid);
    TRVFILE_SetParameter(opened, 24, spec.mode, valid);
    TRVFILE_SetParameter(opened, 25, spec.speed, valid);
    TRVFILE_SetParameter(opened, 26, spec.focus, valid);
    TRVFILE_SetParameter(opened, 27, spec.laserPower, valid);
    TRVFILE_SetParameter(opened, 28, 100.0, valid);
    return opened;
}

// PX rows (4 bytes for 32 pixels) from a predicate; bit 7 of byte 0 is pixel 0.
inline std::vector<uint8_t> PackRow(DWORD pixels, const std::function<bool(DWORD)>& set)
{
    std::vector<uint8_t> row((pixels + 7) / 8, 0);
    for (DWORD p = 0; p < pixels; ++p)
        if (set(p))
            row[p / 8] |= static_cast<uint8_t>(0x80 >> (p % 8));
    return row;
}

class EngTheFilesTest : public trvdev32_test::FacadeTest {
protected:
    // The recording machine's spindle ascent: 10 steps a row at 10 p/mm.
    static constexpr double kAscent = 0.01;

    EngTheFilesTest()
    {
        ChangeDevice("KO7000");
        HDWSETUP_SetSetupValue(34, 1);
        HDWSETUP_SetSetupValue(43, 10);
        Messages().clear();
        OnMessage() = nullptr;
        record.dwEmulation = 1;
        record.dwOutputFile = 1;
        record.callback = RecordMessage;
        for (int i = 0; i < kFokusSteps; ++i) {
            setup.FokusTab[i][0] = static_cast<WORD>(100 + i);
            setup.FokusTab[i][1] = static_cast<WORD>(200 + i);
        }
        for (int i = 0; i < 256; ++i)
            setup.DeviceGraph[i] = static_cast<BYTE>(i);
        setup.dbUmfang = 640.0;
    }
    ~EngTheFilesTest() override
    {
        OnMessage() = nullptr;
        TRVEN8IO_ClearEn8io();
        for (HTRV h : handles)
            TRVFILE_DeleteHandle(h);
    }

    // Starts the engine on the emulated KO7000.
    void StartEmulated()
    {
        ASSERT_EQ(1, TRVEN8IO_InitEn8ioSoftware(&record));
        ASSERT_EQ(1, TRVEN8IO_InitEn8ioHardware());
        Messages().clear();
    }

    // Starts the engine, then puts the recording machine and its stepper in place of the
    // emulated machine.
    RecordingMachine& StartRecording(TRVMachineType type = {1, 2, 2})
    {
        EXPECT_EQ(1, TRVEN8IO_InitEn8ioSoftware(&record));
        RecordingMachine& machine = InstallRecordingMachine(type);
        machine.Script("IsHeadMoving", 0);
        machine.Script("RechtesStuetzRadHinten", 0);
        machine.SetSpindleAscent(kAscent);
        trvdriver::State().stepper = std::make_unique<RecordingStepper>(machine);
        machine.ClearCalls();
        Messages().clear();
        return machine;
    }

    HTRV AddFile(const DesignSpec& spec)
    {
        HTRV h = WriteDesign(spec);
        EXPECT_NE(nullptr, h) << spec.path;
        handles.push_back(h);
        setup.hFiles[setup.wFileCount++] = h;
        return h;
    }

    int Engrave(LONG context = 77) { return TRVEN8IO_EngraveAllFiles(&setup, context); }

    TRVJobInitRecord record;
    CEngraveSetup setup;
    std::vector<HTRV> handles;
};

// The calls of one operation, their argument texts in order.
inline std::vector<std::string> ArgumentsOf(const RecordingMachine& machine, const std::string& operation)
{
    std::vector<std::string> arguments;
    for (const auto& call : machine.Calls())
        if (call.operation == operation)
            arguments.push_back(call.arguments);
    return arguments;
}

inline size_t CountOf(const RecordingMachine& machine, const std::string& operation)
{
    return ArgumentsOf(machine, operation).size();
}

using testing_support::FormatArguments;

inline bool AnySet(const std::vector<uint8_t>& row)
{
    for (uint8_t b : row)
        if (b != 0)
            return true;
    return false;
}

// The TIFF a file must give: every sent row as a line of its copies (0 set, 255 unset, bits as
// sent), and for a jump of n steps n / stepsPerLine lines of 255.
struct TiffModel {
    std::vector<std::vector<uint8_t>> stored;
    DWORD pixels = 32;
    double step = 1.0;
    DWORD outputRows = 32;
    int copies = 2;
    bool negative = false;
    bool spiral = false;
    double resolution = 10.0;
    double ascent = 0.0;
    DWORD sentRows = 0;

    std::vector<std::vector<uint8_t>> Lines()
    {
        std::vector<std::vector<uint8_t>> lines;
        const DWORD perLine = static_cast<DWORD>(std::trunc(1.0 / resolution / ascent + 0.5));
        const auto jump = [&](DWORD steps) {
            if (perLine != 0 && perLine <= steps)
                for (DWORD i = 0; i < steps / perLine; ++i)
                    lines.emplace_back(pixels * copies, 255);
        };
        double carry = 0.0;
        DWORD pending = 0;
        for (DWORD k = 0; k < outputRows; ++k) {
            carry += 1.0 / resolution;
            const DWORD steps = static_cast<DWORD>(std::floor(carry / ascent + 0.5));
            carry -= ascent * steps;
            const std::vector<uint8_t>& row =
                stored[static_cast<DWORD>(std::fmod(k * step, static_cast<double>(stored.size())))];
            std::vector<uint8_t> sent = row;
            bool out = AnySet(row);
            if (negative) {
                if (row.empty()) {
                    sent.assign((pixels + 7) / 8, 0);
                    out = true;
                } else {
                    bool full = true;
                    for (DWORD p = 0; p < pixels; ++p)
                        full = full && (row[p / 8] & (0x80 >> (p % 8)));
                    out = !full;
                }
            }
            if (!out) {
                pending += steps;
                continue;
            }
            jump(pending);
            pending = 0;
            ++sentRows;
            if (steps == 0)
                continue;
            std::vector<uint8_t> line;
            for (int c = 0; c < copies; ++c)
                for (DWORD p = 0; p < pixels; ++p)
                    line.push_back(sent[p / 8] & (0x80 >> (p % 8)) ? 0 : 255);
            lines.push_back(line);
        }
        if (!spiral)
            jump(pending);
        return lines;
    }
};

inline void ExpectLines(const std::vector<std::vector<uint8_t>>& expected, const std::vector<std::vector<uint8_t>>& lines)
{
    ASSERT_EQ(expected.size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_TRUE(expected[i] == lines[i]) << "line " << i;
}


}  // namespace engthefiles_test
