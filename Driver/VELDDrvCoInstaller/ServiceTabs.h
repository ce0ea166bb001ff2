// The thirteen service tabs of the "Test" page, in tab order, with the numbers n of their
// controls (the control id is the tab's dialog id × 100 + n, see ServiceTab.h). Lists are filled
// when the tabs open; edits are read when an action runs. GUI thread only.
#pragma once

#include <memory>
#include <vector>

#include "Driver/VELDDrv/VELDDrvProtocol.h"
#include "Driver/VELDDrvCoInstaller/ServiceTab.h"

namespace velddrv {

// "General" (116): the hardware information and its reset.
class GeneralTab : public ServiceTab {
public:
    enum : int {
        UnitId = 1, Firmware, DeviceMask, Serial, DeviceType, IfyId, YkfRevision,  // the fields
        Get = 20,    // "&Get"
        Reset,       // "Re&set": a default record with the device type and serial number chosen
        Warning,     // the warning beside it
    };
    explicit GeneralTab(HANDLE device) : ServiceTab(device, 116) {}

protected:
    void Load(ui::DialogContext& ctx) override;
    bool Action(ui::DialogContext& ctx, int n) override;
};

// "Basic" (117): hardware status, error flag, reset, operating hours and port access.
class BasicTab : public ServiceTab {
public:
    enum : int {
        Error = 1,        // "Error": the error flag, and the state "Set &Error" sends
        ErrorReport,      // the unit error report, decimal
        GetStatus = 10,   // "&Get"
        SetError,         // "Set &Error"
        ResetUnits,       // "&Reset"
        Hours = 20,       // the operating hours
        GetHours,         // "Get"
        SetHours,         // "Set"
        Port = 30,        // "Port"
        Value,            // "Value"
        Tries,            // "Tries"
        Current,          // "Current"
        Okay,             // "Okay"
        DisplayHex,       // "Display hex"
        Fast,             // "Fast"
        Write = 40,       // "&Write"
        Read,             // "&Read"
    };
    explicit BasicTab(HANDLE device) : ServiceTab(device, 117) {}

protected:
    bool Action(ui::DialogContext& ctx, int n) override;

private:
    bool PortAccess(ui::DialogContext& ctx, bool write);
};

// "IO" (118): digital and analog outputs and inputs, chosen by their position in the lists.
class IoTab : public ServiceTab {
public:
    enum : int {
        DigitalOutput = 1, DigitalOutputState, SetDigital,      // list, "State", "Set"
        DigitalInput = 10, DigitalInputState, GetDigital,       // list, "State", "Get"
        AnalogOutput = 20, AnalogOutputValue, SetAnalog,        // list, value, "Set"
        AnalogInput = 30, AnalogInputValue, AnalogHex, GetAnalog,  // list, value, "HEX", "Get"
    };
    explicit IoTab(HANDLE device) : ServiceTab(device, 118) {}

protected:
    void Load(ui::DialogContext& ctx) override;
    bool Action(ui::DialogContext& ctx, int n) override;
};

// "OutputStatus" (120).
class OutputStatusTab : public ServiceTab {
public:
    enum : int {
        ParamsInitialized = 1, WriteAllowed, LlDecoderReady, PixelDecoderReady, OutputHeightReached,
        RepeatHeightReached, Contiguous, Bank0, Bank1, Bank0Counter, Bank1Counter,
        Get = 20,
    };
    explicit OutputStatusTab(HANDLE device) : ServiceTab(device, 120) {}

protected:
    bool Action(ui::DialogContext& ctx, int n) override;
};

// "GVL" (115): command texts to the controller.
class GvlTab : public ServiceTab {
public:
    static constexpr int kFields = 8;
    static constexpr DWORD kMaxCommand = 253;
    enum : int {
        Command = 1,       // the command text
        FirstField = 2,    // eight byte fields, FirstField + i
        Tries = 10,
        Answer,            // the answer, byte by byte
        Ascii,             // "ASCII", then the decimal ("%03d") and hex ("0x%02x") radios
        Decimal,
        Hex,
        Send = 20,         // "&Send"
        Receive,           // "&Receive"
        Clear,             // "Clear"
    };
    explicit GvlTab(HANDLE device) : ServiceTab(device, 115) {}

    // The answer as shown: bytes separated by ", ", as quoted characters or numbers.
    static CString FormatAnswer(const BYTE* bytes, DWORD count, int display);

protected:
    void Load(ui::DialogContext& ctx) override;
    bool Action(ui::DialogContext& ctx, int n) override;
};

// "OKS" (121): the same parameters for the first "Number of channels" of the four records.
class OksTab : public ServiceTab {
public:
    static constexpr DWORD kChannels = 4;
    enum : int { Channels = 1, Mode, Offset, ClockDivider, MaximumPower, Set = 20 };
    explicit OksTab(HANDLE device) : ServiceTab(device, 121) {}

    // The four records, kept for the library's life.
    static _OKSParams* Records();

protected:
    void Load(ui::DialogContext& ctx) override;
    bool Action(ui::DialogContext& ctx, int n) override;
};

// "TQD" (119) and "RXA" (124): the output test (OutputTest.cpp).
class OutputTestTab : public ServiceTab {
public:
    enum : int {
        Circumference = 1, OutputHeight, SyncDelay, AdvanceFactor, Data, Tries, Delay,
        OutputBegin, PulseDelay, Inverted,  // RXA only
        Current = 15, Okay, DataFile,
        LoadFile = 20,   // "&Load file..."
        Write,           // "&Write"
        WriteRandom,     // "Write &random"
    };
    OutputTestTab(HANDLE device, bool rxa) : ServiceTab(device, rxa ? 124 : 119), rxa_(rxa) {}

protected:
    bool Action(ui::DialogContext& ctx, int n) override;

private:
    bool Run(ui::DialogContext& ctx, bool random);

    bool rxa_;
};

// "Simmer" (122).
class SimmerTab : public ServiceTab {
public:
    static constexpr DWORD kMaxMainDuty = 600;
    enum : int { MainFrequency = 1, MainDuty, SimmerDelay, SimmerFrequency, SimmerDuty, SimmerMode, Set = 20 };
    explicit SimmerTab(HANDLE device) : ServiceTab(device, 122) {}

protected:
    void Load(ui::DialogContext& ctx) override;
    bool Action(ui::DialogContext& ctx, int n) override;
};

// "Axis" (125): axis X or Z, its status and one parameter record kept by the tab.
class AxisTab : public ServiceTab {
public:
    enum : int {
        AxisX = 1, AxisZ,                          // radios
        SensorLeft = 5, SensorRight, SwitchLeft, SwitchRight, Moving, RemainingSteps,
        Home = 15, Front,                          // radios: direction 0 and 1
        Fast, SingleStep, Position, PositionDone,
        Get = 30, Move, Reference, Stop, Ramp,     // "&Get", "&Move", "&Reference", "&Stop", "R&amp"
    };
    explicit AxisTab(HANDLE device);

    const _AxisParams& Record() const { return record_; }

protected:
    void Load(ui::DialogContext& ctx) override;
    bool Action(ui::DialogContext& ctx, int n) override;

private:
    bool Send(ui::DialogContext& ctx, bool stop, bool reference);

    _AxisParams record_;
};

// "Drum" (131): drum speed, IPG and encoder pulses, sync impulse.
class DrumTab : public ServiceTab {
public:
    enum : int {
        OutputValue = 1, SetSpeed, Speed, GetSpeed,   // "Outputvalue", "&Set", "U/min", "&Get"
        IpgPulses = 10, SyncDelay, EncoderA, EncoderB, Prescaler, IpgReady, SyncPulse,
        SetPulses = 20, GetPulses,                    // "Set", "Get"
    };
    explicit DrumTab(HANDLE device) : ServiceTab(device, 131) {}

protected:
    void Load(ui::DialogContext& ctx) override;
    bool Action(ui::DialogContext& ctx, int n) override;
};

// "Channel control" (126).
class ChannelTab : public ServiceTab {
public:
    static constexpr DWORD kChannels = 255;
    enum : int {
        Channels = 1, Channel,                                  // "Channels" 1-255, "Channel" 0-254
        Power, PowerIncrement, PowerDecrement, Unregulated,     // what "&Set" changes
        StatusPower = 10, PowerSet, LaserSet, AomSet, LaserTemperature, AomInflow, AomOutflow, LaserFlow,
        AomFlow, Stable, On, CriticalError,                     // the status "&Get" shows
        Get = 30, Set, ShutterOpen, OutputExplicit,             // "&Get", "&Set", "Shutter open", "Output !!!!!!!!!"
    };
    explicit ChannelTab(HANDLE device) : ServiceTab(device, 126) {}

    // The 255 parameter records, kept for the library's life.
    static _ChannelParams* Records();

protected:
    bool Action(ui::DialogContext& ctx, int n) override;
};

// "YKF" (128): flashing and the non-volatile store.
class YkfTab : public ServiceTab {
public:
    enum : int { File = 1, LoadFile = 20, Flash, Upload };  // path, "&Load file...", "&Flash", "&Upload"
    explicit YkfTab(HANDLE device) : ServiceTab(device, 128) {}

protected:
    bool Action(ui::DialogContext& ctx, int n) override;
};

// The tabs in tab order, over `device`.
std::vector<std::unique_ptr<ServiceTab>> MakeServiceTabs(HANDLE device);

}  // namespace velddrv
