// RecordingMachine: a machine object for the tests of the device facade and of the job engines.
// It records every call of the operations it overrides, with its arguments as text, and
// answers with scripted results: by operation name, else 1 for whole-number results and 0.0
// for doubles; GetCardInfo answers the scripted record. It has no controller object. Install it
// through the driver state (trvdriver::State().device) as the factory would; the job-engine
// tests extend the scripting here.
//
// Argument texts: whole numbers in decimal, doubles as the hexadecimal of their bits (so that
// "unchanged" means bit for bit), pointers as "@" and their address, records field by field in
// braces; GetPossibleSpeedRPM and IsFixrolChangeSpeed record the rpm they are handed, not its
// address. FormatArguments gives the same text for the values a test passed. One thread.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Station/trvdriver_pc/Device.h"
#include "Station/trvdriver_pc/Hw8000.h"

namespace testing_support {

std::string FormatArgument(double value);
std::string FormatArgument(const RXAEngraveParams& params);
std::string FormatArgument(const TQDBlockParams& params);
std::string FormatArgument(const TQDCardInfo& info);
std::string FormatArgument(const TRVMachineType& type);

std::string FormatAddress(const void* pointer);

template <class T>
std::string FormatArgument(T* pointer)
{
    return FormatAddress(pointer);
}

template <class T, std::enable_if_t<std::is_integral_v<T>, int> = 0>
std::string FormatArgument(T value)
{
    return std::to_string(static_cast<long long>(value));
}

inline std::string FormatArgument(float value) { return FormatArgument(static_cast<double>(value)); }

template <class... T>
std::string FormatArguments(const T&... values)
{
    std::string text;
    ((text += (text.empty() ? "" : ", ") + FormatArgument(values)), ...);
    return text;
}

class RecordingMachine;

// RecordingController: the 8000-series controller object of a recording machine, for tests
// that script the panel's button and LED states or look at the focus display. Its calls go
// into the machine's call list; every other operation is the controller's own, unbound.
class RecordingController : public CHw8000 {
public:
    explicit RecordingController(RecordingMachine& machine) : machine_(machine) {}

    BOOL GetButtonLED(DWORD* bits, WORD count) override;
    BOOL DisplayFokus(WORD* value, BOOL store) override;

    // The states GetButtonLED answers (missing entries 0), and its result.
    std::vector<DWORD> states;
    BOOL result = 1;

private:
    RecordingMachine& machine_;
};

class RecordingMachine : public CDevice {
public:
    struct Call {
        std::string operation;
        std::string arguments;
        bool operator==(const Call&) const = default;
    };

    RecordingMachine();
    ~RecordingMachine() override;

    const std::vector<Call>& Calls() const { return calls_; }
    // Records a call made to a neighbour of the machine (the recording stepper), so that one
    // list holds the order of both.
    void Note(const char* operation, std::string arguments)
    {
        calls_.push_back({operation, std::move(arguments)});
        if (observer_)
            observer_(calls_.back());
    }
    // The scripted whole-number result of an operation (as the machine's own operations answer).
    long long ScriptedWhole(const std::string& operation) const
    {
        auto at = whole_.find(operation);
        return at != whole_.end() ? at->second : defaultWhole_;
    }
    void ClearCalls() { calls_.clear(); }
    // The operations called, in order.
    std::vector<std::string> Operations() const;

    // The result of an operation with a whole-number or double result.
    void Script(const std::string& operation, long long result) { whole_[operation] = result; }
    void ScriptDouble(const std::string& operation, double result) { doubles_[operation] = result; }
    // The result of every whole-number operation not scripted by name.
    void ScriptDefault(long long result) { defaultWhole_ = result; }
    void ScriptDefaultDouble(double result) { defaultDouble_ = result; }
    void ScriptCardInfo(TQDCardInfo info) { cardInfo_ = info; }
    // The words of every block handed to WriteBlock (their count as the memory board takes it),
    // copied at the call: the caller's data lives only for the call.
    struct WrittenBlock {
        TQDBlockParams params;
        std::vector<WORD> words;
    };
    const std::vector<WrittenBlock>& WrittenBlocks() const { return writtenBlocks_; }
    void ClearWrittenBlocks() { writtenBlocks_.clear(); }
    // Called with every call as it is recorded, before the operation answers: for tests that
    // look at the state the caller left at that moment.
    void OnCall(std::function<void(const Call&)> observer) { observer_ = std::move(observer); }
    // What GetPossibleSpeedRPM makes of the rpm it is given (none: unchanged).
    void ScriptPossibleRpm(WORD rpm)
    {
        scriptedRpm_ = true;
        possibleRpm_ = rpm;
        possibleRpms_.clear();
    }
    // The answers of the next GetPossibleSpeedRPM calls in turn, the last one kept after them.
    void ScriptPossibleRpms(std::vector<WORD> rpms)
    {
        scriptedRpm_ = !rpms.empty();
        possibleRpm_ = rpms.empty() ? WORD{0} : rpms.back();
        possibleRpms_ = std::move(rpms);
    }

    // The table SetSpgFokTabForFokus fills in (the first n values; none: the table is left).
    void ScriptVoltageTable(std::vector<double> volts) { voltageTable_ = std::move(volts); }
    // Hands out a recording controller from GetCHw8000Ptr from now on (none before), so that
    // the panel's states can be scripted; the machine owns it.
    RecordingController& UseController();

    // The overloads the recording machine leaves to the base.
    using CDevice::GetDrumSpeed;
    using CDevice::SetFixrolScreenPressureOn;

    BOOL CreateCards() override;
    void SetEmulation(BOOL on) override;
    BOOL MaschineEin() override;
    BOOL MotorOff() override;
    BOOL OnlyDrumOn(WORD rpm) override;
    BOOL OnlyDrumOff() override;
    BOOL SetFokusSpannung(double volts) override;
    void GetPossibleSpeedRPM(WORD* rpm) override;
    BOOL StartingUp(WORD rpm, WORD previousRpm) override;
    BOOL StartingUp(double speed, double previousSpeed, double circumference) override;
    BOOL GetDeviceReady() override;
    BOOL GetBWAlignementValid() override;
    BOOL GetDrumSpeed(WORD* rpm) override;
    BOOL GetAbsaugValue(WORD* value, WORD* secondValue) override;
    BOOL GetRappHeight(char* text, DWORD size) override;
    BOOL GetCoolingWaterTemperature(double* value) override;
    BOOL GetCoolingWaterFlow(double* value) override;
    BOOL CheckCoolingWaterTemperature(double* value, DWORD report) override;
    BOOL CheckCoolingWaterFlow(double* value, DWORD report) override;
    BOOL HandleCoolingFault() override;
    BOOL CheckForPauseBecauseOfWaterORTemperature() override;
    BOOL SetEcoDutyCycle(double duty) override;
    BOOL SetRapportPos(DWORD position) override;
    CHw8000* GetCHw8000Ptr() override;
    BOOL SendKommando(const char* command) override;
    BOOL SendKommandoWithAnswer(const char* command, char* answer) override;
    BOOL WaitForTurnOffPossible() override;
    BOOL IsTurnOffPossible() override;
    BOOL GravurVorbereiten(RXAEngraveParams params) override;
    BOOL RXA_OpenTIFFFiles(int rows, int pixelsPerCopy, int copies, double resX, double resY) override;
    BOOL RXA_CloseTIFFFiles(int resetNumber) override;
    BOOL RXA_DoOneRow(WORD* data, int count, int rowMode, int steps, WORD position) override;
    BOOL BlockSwabNecessary() override;
    BOOL WriteBlock(TQDBlockParams params) override;
    BOOL TriggerBlock(TQDBlockParams params) override;
    BOOL RXA_WriteToBankPossible() override;
    void RXA_SetFirstRow() override;
    BOOL BLQ_SetDefokusPosition(int position) override;
    BOOL SetCalibParam(double circumference, double calibCircumference, DWORD calibSteps) override;
    BOOL BLQ_ZEB_CalibrateHead(double circumference, LONG* steps) override;
    BOOL BLQ_ZEB_MoveHeadMM(double mm, LONG front) override;
    BOOL NRV_SetOpticPosition(DWORD position) override;
    BOOL NRV_SetLinearSpannung(double volts) override;
    BOOL SetIPGPulses(DWORD pulses) override;
    BOOL QdxHitzeTest() override;
    BOOL SetFixrolScreenPressureOn(BOOL on) override;
    BOOL IsFixingClampClosed() override;
    void SetCheckMoveToEngPosPossible(BOOL possible) override;
    TQDCardInfo GetCardInfo() override;
    BOOL SmMoveFrequence(DWORD steps, BOOL untilSensor, WORD frequency, DWORD direction) override;
    BOOL EnoughInk() override;
    BOOL HeadReady() override;
    BOOL SetModenblende(DWORD on) override;
    BOOL SetShutterOpen(BOOL open) override;
    BOOL IsAOMVoltageValid() override;
    BOOL IsFixrolChangeSpeed(WORD* rpm) override;
    BOOL IsFixrolMounted() override;
    BOOL RechtesStuetzRadHinten() override;
    BOOL SetEngrFokus(double focus, const double* focusTable, double* valueTable, DWORD n) override;
    BOOL SetPlotFokus(double focus, const double* focusTable, const double* valueTable, WORD n,
                      double offset) override;
    BOOL SetScanFokus(double focus, const double* a, const double* b, WORD n, double value, DWORD lightSource,
                      BOOL clearFirst) override;
    void SetSpgFokTabForFokus(double* table, WORD n, double startVoltage) override;
    void SetSMDirection(int direction) override;
    void SetSMAutoMan(int automatic) override;
    void SetSMSpeedHigh(BOOL high) override;
    void SetFastSMRampPossibleZEB(BOOL possible) override;
    void SetLaserpulsExplizit(BOOL on) override;
    BOOL GetEncoderPulsesMode(WORD mode, DWORD* pulses) override;
    BOOL GetIPGPulsesMode(WORD mode, DWORD* pulses) override;
    BOOL CheckKeyboard() override;
    BOOL SetPlotPower(double power, double focus, WORD rpm) override;
    BOOL SetPlotPowerVoltage(double volts) override;
    BOOL SetScanmode(WORD mode, DWORD lightSource, DWORD separatorType) override;
    BOOL GetRGBValue(DWORD* rgb) override;
    BOOL DoSchwarzAbgleich(DWORD presetOffsets) override;
    BOOL DoWeissAbgleich() override;
    BOOL ClearBWAbgleich() override;
    BOOL StartScanSequence() override;
    BOOL StopScanSequence() override;
    BOOL ScanOneRow(void* buffer, DWORD samples, DWORD spiralSteps, DWORD mode, WORD port) override;
    void SetLinework(DWORD on) override;
    BOOL GetColorselect() override;
    BOOL IsXenonOn() override;
    BOOL SetXenon(BOOL on) override;
    void SetLaserdiode(BOOL on) override;
    BOOL SetLaserPowerOn(BOOL on) override;
    void Set2LevelSensitivity(double percent, int highByte) override;
    BOOL SetExpoLight(BOOL on) override;
    double GetSpindleAscentOnHead() override;
    WORD GetKoxFokusRowsStepDistance() override;
    BOOL SetStatusLamp(DWORD lamp, DWORD state) override;

private:
    template <class... T>
    void Record(const char* operation, const T&... arguments)
    {
        calls_.push_back({operation, FormatArguments(arguments...)});
        if (observer_)
            observer_(calls_.back());
    }
    // The scripted whole-number result of the operation, as T.
    template <class T>
    T Whole(const char* operation) const
    {
        auto at = whole_.find(operation);
        return static_cast<T>(at != whole_.end() ? at->second : defaultWhole_);
    }
    BOOL Answer(const char* operation) const { return Whole<BOOL>(operation); }
    double AnswerDouble(const char* operation) const;

    std::vector<Call> calls_;
    std::function<void(const Call&)> observer_;
    std::map<std::string, long long> whole_;
    std::map<std::string, double> doubles_;
    long long defaultWhole_ = 1;
    double defaultDouble_ = 0.0;
    TQDCardInfo cardInfo_{};
    std::vector<WrittenBlock> writtenBlocks_;
    bool scriptedRpm_ = false;
    WORD possibleRpm_ = 0;
    std::vector<WORD> possibleRpms_;
    size_t nextPossibleRpm_ = 0;
    std::vector<double> voltageTable_;
    std::unique_ptr<RecordingController> controller_;
};

}  // namespace testing_support
