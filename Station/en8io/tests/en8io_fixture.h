// Fixture of the engraving job engine's tests: the device facade's (port simulator, virtual
// clock, status-window recorder, log in a file of the test's data root, the recording machine),
// with a recording application callback, the engine started on an emulated KO7000, and design
// files written through the file library. At the end the engine's state is emptied, so that each
// test starts from a library as loaded.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Station/TrvDevice/tests/FacadeTest.h"
#include "Station/TrvFle32/TrvFle32.h"
#include "Station/TrvFle32/tests/FileTest.h"
#include "Station/en8io/EngTheFiles.h"
#include "Station/en8io/TrvEn8io.h"
#include "Station/en8io/detail/JobFactory.h"
#include "Station/en8io/detail/LibraryState.h"
#include "Station/trvdriver_pc/StepperMotor7000.h"
#include "platform/trvutils/Trvuti32.h"
#include "testing/machines/CallbackRecorder.h"

namespace en8io_test {

using testing_support::RecordingMachine;

using Message = testing_support::CallbackMessage;

class En8ioTest : public trvdev32_test::FacadeTest, public testing_support::CallbackRecorder {
protected:
    static constexpr LONG kContext = 0x5eed;

    En8ioTest()
    {
        ChangeDevice("KO7000");
        record.dwEmulation = 1;
        record.callback = &Callback;
    }
    ~En8ioTest() override
    {
        en8io::LibraryState& state = en8io::State();
        if (state.job != nullptr)
            en8io::ClearJobObjects();
        delete state.setup;
        state = en8io::LibraryState{};
        TRVUTILS_ClearUtils();
        for (HTRV h : files_)
            TRVFILE_DeleteHandle(h);
        TRVDEVIC_ClearMaschinenType();
    }

    // The engine started on the emulated KO7000.
    void StartEngine()
    {
        ASSERT_EQ(1, TRVEN8IO_InitEn8ioSoftware(&record));
        ASSERT_EQ(1, TRVEN8IO_InitEn8ioHardware());
        messages.clear();
    }

    // The recording machine of the type in place of the emulated one, the engine started first.
    RecordingMachine& StartOnRecordingMachine(TRVMachineType type)
    {
        EXPECT_EQ(1, TRVEN8IO_InitEn8ioSoftware(&record));
        messages.clear();
        RecordingMachine& machine = InstallRecordingMachine(type);
        // The KO7000's spindle: 0.01 mm an axis step.
        machine.SetSpindleAscent(0.01);
        // An emulated stepper motor on it, as the factory pairs them.
        trvdriver::State().stepper = std::make_unique<CStepperMotor7000>(&machine);
        trvdriver::State().stepper->SetEmulation(1);
        machine.ClearCalls();
        return machine;
    }

    // The shared 16 x 32 pattern as a run-length separation, open for writing, with the
    // engraving parameters of a 1-repeat, 1.6 mm wide output at 10 pixels per mm.
    HTRV PatternSeparation(const char* name, WORD mode = 0)
    {
        EXPECT_TRUE(trvfle_test::WriteSeparation(name, trvfle_test::PatternRunLengthRows(),
                                                 testing_support::kPatternPixels, 1));
        HTRV h = TRVFILE_GetHandle(name);
        EXPECT_EQ(1, TRVFILE_OpenTRVEx(h, 0, 0));
        files_.push_back(h);
        const WORD valid = 1;
        const auto set = [h, valid](KGVINDEX index, double value) { TRVFILE_SetParameter(h, index, value, valid); };
        const auto setWord = [h, valid](KGVINDEX index, WORD value) { TRVFILE_SetParameter(h, index, value, valid); };
        set(16, 1.6);
        set(17, 3.2);
        set(18, 0.0);
        setWord(19, 1);
        set(20, 10.0);
        set(21, 10.0);
        set(22, 0.0);
        set(23, 1.6);
        setWord(24, mode);
        set(25, 2.0);
        set(26, 100.0);
        set(27, 50.0);
        set(28, 100.0);
        return h;
    }

    // A job record over the files: 640 mm, a rising focus table, the identity device graph.
    static CEngraveSetup SetupFor(std::initializer_list<HTRV> files)
    {
        CEngraveSetup setup;
        setup.dbUmfang = 640.0;
        setup.wFileCount = static_cast<WORD>(files.size());
        WORD i = 0;
        for (HTRV h : files)
            setup.hFiles[i++] = h;
        for (int step = 0; step < kFokusSteps; ++step) {
            setup.FokusTab[step][0] = static_cast<WORD>(100 + 10 * step);
            setup.FokusTab[step][1] = static_cast<WORD>(200 + 10 * step);
        }
        for (int v = 0; v < 256; ++v)
            setup.DeviceGraph[v] = static_cast<BYTE>(v);
        setup.dwCalibValue = 100;
        return setup;
    }

    TRVJobInitRecord record;

private:
    std::vector<HTRV> files_;
};

}  // namespace en8io_test
