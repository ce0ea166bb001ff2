// Fixture of the device facade's tests: the machine driver's (port simulator, virtual clock,
// status-window recorder, log in a file of the test's data root), and at the end the facade's
// window closed and its callback cleared as well.
#pragma once

#include "Station/TrvDevice/TrvDev32.h"
#include "Station/TrvDevice/detail/FacadeState.h"
#include "Station/trvdriver_pc/tests/DriverTest.h"
#include "testing/machines/RecordingMachine.h"

namespace trvdev32_test {

using testing_support::RecordingMachine;
using trvdriver_test::CountLines;
using trvdriver_test::LogHoldsInOrder;
using trvdriver_test::LogLines;
using trvdriver_test::SetDeviceName;

class FacadeTest : public trvdriver_test::DriverTest {
protected:
    ~FacadeTest() override
    {
        trvdev32::CloseHardwareInfo();
        TRVDEVIC_SetHDWCallback(nullptr);
    }

    // The setup store lets go of what it read; the next use reads this device name.
    static void ChangeDevice(const char* name)
    {
        HDWSETUP_CleanUpDLL();
        SetDeviceName(name);
    }

    // A recording machine object as the factory would install it, with its record.
    RecordingMachine& InstallRecordingMachine(TRVMachineType type)
    {
        auto machine = std::make_unique<RecordingMachine>();
        RecordingMachine& installed = *machine;
        installed.SetMaschinenType(type);
        trvdriver::State().device = std::move(machine);
        installed.ClearCalls();
        return installed;
    }
};

}  // namespace trvdev32_test
