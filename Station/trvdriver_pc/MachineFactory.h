// The machine factory's table: for each type number that names a machine class, the class's
// name, its creator (none while the class is not built) and the kind of its stepper motor.
#pragma once

#include <memory>

#include "platform/win32/WinTypes.h"

class CDevice;

namespace trvdriver {

enum class StepperKind { Stepper7000, Stepper8000 };

using MachineCreator = std::unique_ptr<CDevice> (*)();

struct MachineClass {
    LONG type;
    const char* name;
    MachineCreator create;
    StepperKind stepper;
};

// The row of the type number; null when no machine class has that number.
const MachineClass* FindMachineClass(LONG type);

}  // namespace trvdriver
