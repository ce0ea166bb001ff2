// The driver state of TrvDriver: the one machine object of the process, its stepper-motor
// object and the film take-off object (owned here), the library's hardware-information window,
// and the library's start. The factory of the device facade fills the state; tests fill it
// through this interface. One thread: the caller's UI thread.
#pragma once

#include <memory>

#include "Station/StationUIBase/LibraryStart.h"
#include "platform/win32/WinTypes.h"

class CDevice;
class CStepperMotor7000;
class CTakeOff;

namespace trvdriver {

struct DriverState {
    std::unique_ptr<CDevice> device;
    std::unique_ptr<CStepperMotor7000> stepper;
    std::unique_ptr<CTakeOff> takeOff;

    // Deletes the objects in the order take-off, stepper, machine: the stepper never outlives
    // its machine.
    void Clear();
};

DriverState& State();

// The library's start, entered at the top of every export. The application object's file
// gives it its work at load (the shared library only).
extern station_ui_base::LibraryStart g_libraryStart;

// The hardware-information window of the library: opened once (code 1002) at the first
// message, then messages by id; closing hides it and then closes it (1005).
void ShowHardwareInfo(DWORD messageId);
// The same with the message text to show.
void ShowHardwareInfo(DWORD messageId, const char* text);
void HideHardwareInfo();
void CloseHardwareInfo();

// The guards of the functions that need the machine or the stepper object: the object, or null
// after one log line "<function> device pointer is zero" when it (or, for the stepper, the
// machine) is missing.
struct Guarded {
    static CDevice* device(const char* function);
    static CStepperMotor7000* stepper(const char* function);
};

// Records the code as the last error (no text, the source position).
void RecordError(DWORD code, const char* sourceFile, unsigned line);
// The same, only while no error is recorded yet.
void RecordErrorIfNone(DWORD code, const char* sourceFile, unsigned line);

}  // namespace trvdriver

#define TRVDRIVER_ENTER() STATION_LIBRARY_ENTER(::trvdriver::g_libraryStart)
#define TRVDRIVER_RECORD_ERROR(code) ::trvdriver::RecordError((code), __FILE__, __LINE__)
#define TRVDRIVER_RECORD_ERROR_IF_NONE(code) ::trvdriver::RecordErrorIfNone((code), __FILE__, __LINE__)
