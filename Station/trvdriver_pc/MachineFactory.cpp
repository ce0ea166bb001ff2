// The machine factory and the life cycle of the machine object: the type number chooses the
// machine class and its stepper class, switching the machine on, deleting the objects again.
#include <memory>

#include "Station/trverr32/Trverr32.h"
#include "Station/trvdriver_pc/Device.h"
#include "Station/trvdriver_pc/HwKo7000.h"
#include "Station/trvdriver_pc/HwKo8000.h"
#include "Station/trvdriver_pc/HwKox8000.h"
#include "Station/trvdriver_pc/HwMultibeam.h"
#include "Station/trvdriver_pc/HwKor91xx.h"
#include "Station/trvdriver_pc/HwKor91xxR.h"
#include "Station/trvdriver_pc/HwZeb8000.h"
#include "Station/trvdriver_pc/HwFlexoKOR.h"
#include "Station/trvdriver_pc/HwWDS7000.h"
#include "Station/trvdriver_pc/HwWRP7000.h"
#include "Station/trvdriver_pc/HwWRP8000.h"
#include "Station/trvdriver_pc/MachineFactory.h"
#include "Station/trvdriver_pc/StepperMotor7000.h"
#include "Station/trvdriver_pc/StepperMotor8000.h"
#include "Station/trvdriver_pc/TakeOff.h"
#include "Station/trvdriver_pc/TrvDriver.h"
#include "Station/trvdriver_pc/detail/DriverState.h"
#include "platform/helpkit/HelpKit32.h"

namespace trvdriver {

namespace {

constexpr DWORD kMessageInitializingMachine = 3010;
// Recorded in two cases: a type number with no table row, and a row whose creator is null. The log
// line tells the two apart.
constexpr DWORD kErrorInvalidMachineType = 2008;
constexpr DWORD kErrorNoMachine = 1061;
constexpr DWORD kErrorOutOfMemory = 2106;

// Gives each machine class a creator with the same signature, so that the table can hold plain
// function pointers. The class needs a default constructor; a failed allocation throws
// std::bad_alloc, which TRVDRIVER_InitMaschinenType catches.
template <class Machine>
std::unique_ptr<CDevice> Create()
{
    return std::make_unique<Machine>();
}

// Being constexpr, it lets the whole table be a compile-time constant, so a lookup needs no set-up
// at run time.
constexpr MachineClass Row(LONG type, const char* name, MachineCreator create, StepperKind stepper)
{
    return MachineClass{type, name, create, stepper};
}

constexpr StepperKind k7000 = StepperKind::Stepper7000;
constexpr StepperKind k8000 = StepperKind::Stepper8000;

// Every type number that names a machine class. The classes not built yet have no creator.
constexpr MachineClass kMachineClasses[] = {
    Row(2, "CHwKo7000", &Create<CHwKo7000>, k7000),
    Row(3, "CHwKo7000", &Create<CHwKo7000>, k7000),
    Row(4, "CHwWDS7000", &Create<CHwWDS7000>, k7000),
    Row(5, "CHwWRP7001", &Create<CHwWRP7001>, k7000),
    Row(6, "CHwWRP7002", &Create<CHwWRP7002>, k7000),
    Row(7, "CHwWRP7001", &Create<CHwWRP7001>, k7000),
    Row(8, "CHwWRP7002", &Create<CHwWRP7002>, k7000),
    Row(9, "CHwWRP8001", &Create<CHwWRP8001>, k8000),
    Row(10, "CHwWRP8011", &Create<CHwWRP8011>, k8000),
    Row(11, "CHwWRP8001", &Create<CHwWRP8001>, k8000),
    Row(12, "CHwWRP8001", &Create<CHwWRP8001>, k8000),
    Row(13, "CHwWRP8011", &Create<CHwWRP8011>, k8000),
    Row(14, "CHwKo8000", &Create<CHwKo8000>, k8000),
    Row(15, "CHwKo8000", &Create<CHwKo8000>, k8000),
    Row(16, "CHwKo8000", &Create<CHwKo8000>, k8000),
    Row(17, "CHwKo8000", &Create<CHwKo8000>, k8000),
    Row(18, "CHwKo8000", &Create<CHwKo8000>, k8000),
    Row(19, "CHwKo8000", &Create<CHwKo8000>, k8000),
    Row(20, "CHwKox8000", &Create<CHwKox8000>, k8000),
    Row(21, "CHwKox8000", &Create<CHwKox8000>, k8000),
    Row(22, "CHwKox8000", &Create<CHwKox8000>, k8000),
    Row(23, "CHwKox8000", &Create<CHwKox8000>, k8000),
    Row(24, "CHwMultibeam", &Create<CHwMultibeam>, k8000),
    Row(25, "CHwMultibeam", &Create<CHwMultibeam>, k8000),
    Row(26, "CHwMultibeam", &Create<CHwMultibeam>, k8000),
    Row(27, "CHwMultibeam", &Create<CHwMultibeam>, k8000),
    Row(28, "CHwZeb8000", &Create<CHwZeb8000>, k8000),
    Row(29, "CHwZeb8000", &Create<CHwZeb8000>, k8000),
    Row(30, "CHwZeb8000", &Create<CHwZeb8000>, k8000),
    Row(31, "CHwZeb8000", &Create<CHwZeb8000>, k8000),
    Row(32, "CHwZeb8000", &Create<CHwZeb8000>, k8000),
    Row(33, "CHwCerFlexo", &Create<CHwCerFlexo>, k8000),
    Row(34, "CHwCerzeb", &Create<CHwCerzeb>, k8000),
    Row(37, "CHwFlexoKOR", &Create<CHwFlexoKOR>, k8000),
    Row(38, "CHwKor91xx", &Create<CHwKor91xx>, k8000),
    Row(40, "CHwKor93xx", &Create<CHwKor93xx>, k8000),
    Row(41, "CHwKor91xxR", &Create<CHwKor91xxR>, k8000),
    Row(42, "CHwKor91xxR", &Create<CHwKor91xxR>, k8000),
};

}  // namespace

// Linear search in which the first match wins, so a type number must stand in one row only.
// Several numbers may share a class (14 to 19 all give CHwKo8000), and gaps such as 35, 36 and 39
// give null. The pointer leads into the static table: it stays valid and must not be deleted.
const MachineClass* FindMachineClass(LONG type)
{
    for (const MachineClass& row : kMachineClasses)
        if (row.type == type)
            return &row;
    return nullptr;
}

}  // namespace trvdriver

using namespace trvdriver;

extern "C" {

// Looks up the row, replaces any earlier machine, then creates the device and the stepper bound to
// it. Both table checks come before the old objects are cleared, so a wrong type number returns 0
// and leaves an existing machine in place. A failed allocation comes after that point and leaves
// no machine at all. Only the low 16 bits of series reach the stored record: 0x12345 is kept as
// 0x2345.
TRVDRIVER_API BOOL TRVDRIVER_InitMaschinenType(DWORD series, LONG group, LONG type, BOOL emulation)
{
    TRVDRIVER_ENTER();
    TRVERROR_WriteToLOGFile("InitMaschinenType \n");
    ShowHardwareInfo(kMessageInitializingMachine);
    HELPER_CheckForMessage();

    const MachineClass* machineClass = FindMachineClass(type);
    if (machineClass == nullptr) {
        TRVERROR_WriteToLOGFile("InitMaschinenType() this maschine type is not valid");
        TRVDRIVER_RECORD_ERROR(kErrorInvalidMachineType);
        CloseHardwareInfo();
        return 0;
    }
    // Must stay ahead of the create call below, which would otherwise go through a null function
    // pointer.
    if (machineClass->create == nullptr) {
        TRVERROR_WriteToLOGFile("InitMaschinenType() the machine class %s is not built \n", machineClass->name);
        TRVDRIVER_RECORD_ERROR(kErrorInvalidMachineType);
        CloseHardwareInfo();
        return 0;
    }

    DriverState& state = State();
    // Objects of an earlier call are deleted first, so that none leaks and no stepper or
    // take-off object is left bound to a machine that no longer exists.
    if (state.device != nullptr || state.stepper != nullptr || state.takeOff != nullptr) {
        TRVERROR_WriteToLOGFile("InitMaschinenType replaces the existing machine \n");
        state.Clear();
    }
    // The device has to exist first: the stepper constructor takes the raw device pointer, and
    // CStepperMotor7000 reads its ramp frequencies from it at once.
    try {
        state.device = machineClass->create();
        if (machineClass->stepper == StepperKind::Stepper8000)
            state.stepper = std::make_unique<CStepperMotor8000>(state.device.get());
        else
            state.stepper = std::make_unique<CStepperMotor7000>(state.device.get());
    } catch (const std::bad_alloc&) {
        // The device may already exist when the stepper allocation fails; clearing drops it too,
        // so that no machine is left without its stepper.
        state.Clear();
        TRVERROR_WriteToLOGFile("Error during init maschine type \n");
        TRVDRIVER_RECORD_ERROR(kErrorOutOfMemory);
        CloseHardwareInfo();
        return 0;
    }

    state.device->CheckKeyboard();
    state.device->CreateCards();
    // Device and stepper each hold their own emulation flag. The stepper took its copy in the
    // constructor, before this call, so both have to be set here to agree.
    state.device->SetEmulation(emulation);
    state.stepper->SetEmulation(emulation);
    // The record is stored as given; the class follows the type number alone.
    state.device->SetMaschinenType({static_cast<WORD>(series & 0xFFFFu), group, type});
    CloseHardwareInfo();
    return 1;
}

// Second stage, after TRVDRIVER_InitMaschinenType has made the device. The order is switch on,
// spindle ascent, ramp calibration, film take-off; a machine that does not switch on ends it
// before the later stages. The group is the caller's argument and is not compared with the stored
// machine type.
TRVDRIVER_API BOOL TRVDRIVER_InitHardware(WORD group)
{
    TRVDRIVER_ENTER();
    TRVERROR_WriteToLOGFile("TRVDRIVER_InitHardware \n");
    DriverState& state = State();
    if (state.device == nullptr) {
        TRVERROR_WriteToLOGFile("device pointer is zero \n");
        TRVDRIVER_RECORD_ERROR(kErrorNoMachine);
        return 0;
    }
    if (state.device->MaschineEin() == 0)
        return 0;
    state.device->SyncSpindleAscentWithSetup();
    // The calibration result is not passed on: a 0 from it does not stop the start-up. On a 7000
    // stepper outside emulation the timed run polls the device's sensors, so it belongs after
    // MaschineEin.
    if (state.stepper != nullptr)
        state.stepper->CalibrateSmRampe();
    // Only groups 0 and 1 call the take-off, and only for them can its 0 fail the start. For other
    // groups the short circuit skips the call.
    if ((group == 0 || group == 1) && TRVDRIVER_FilmTakeOff(1) == 0)
        return 0;
    CloseHardwareInfo();
    return 1;
}

// Returns 1 even when there is no machine, so a repeated call does no harm.
TRVDRIVER_API BOOL TRVDRIVER_ClearMaschinenType()
{
    TRVDRIVER_ENTER();
    TRVERROR_WriteToLOGFile("TRVDRIVER_ClearMaschinenType begin \n");
    DriverState& state = State();
    // The pressure call goes through the device in the shared state, so this block must run before
    // Clear. Neither result is checked: the objects are deleted whatever the calls return.
    if (state.device != nullptr) {
        TRVDRIVER_FilmTakeOff(2);
        TRVDRIVER_SetFixrolScreenPressureOn(0);
    }
    state.Clear();
    CloseHardwareInfo();
    TRVERROR_WriteToLOGFile("TRVDRIVER_ClearMaschinenType finished \n");
    return 1;
}

// Does no work; the machine is set up by TRVDRIVER_InitMaschinenType and TRVDRIVER_InitHardware.
TRVDRIVER_API BOOL TRVDRIVER_InitMachine()
{
    TRVDRIVER_ENTER();
    return 1;
}

// Copies the record that TRVDRIVER_InitMaschinenType stored. When it returns 0, the caller's
// structure is untouched.
TRVDRIVER_API BOOL TRVDRIVER_GetMaschinenType(TRVMachineType* type)
{
    TRVDRIVER_ENTER();
    CDevice* device = State().device.get();
    if (device == nullptr || type == nullptr)
        return 0;
    *type = device->GetMaschinenType();
    return 1;
}

// A fixed answer for every type number; the machine state is not consulted.
TRVDRIVER_API BOOL TRVDRIVER_MaschineIstDEV9000()
{
    TRVDRIVER_ENTER();
    return 0;
}

TRVDRIVER_API BOOL TRVDRIVER_CheckKeyboard()
{
    TRVDRIVER_ENTER();
    CDevice* device = State().device.get();
    // Without a machine the answer is 1, unlike the neighbouring exports, which return 0 in that
    // case.
    return device == nullptr ? 1 : device->CheckKeyboard();
}

TRVDRIVER_API BOOL TRVDRIVER_SetFixrolScreenPressureOn(BOOL on)
{
    TRVDRIVER_ENTER();
    CDevice* device = State().device.get();
    if (device == nullptr) {
        TRVERROR_WriteToLOGFile("TRVDRIVER_SetFixrolScreenPressureOn but device pointer is zero \n");
        return 0;
    }
    return device->SetFixrolScreenPressureOn(on);
}

}  // extern "C"
