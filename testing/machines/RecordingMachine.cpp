// The recording machine object of the facade and job-engine tests.
#include "testing/machines/RecordingMachine.h"

#include <charconv>

#include "Station/trverr32/Trverr32.h"

namespace testing_support {

namespace {

// Lowercase hex without prefix or leading zeros. A 64-bit value needs at most 16 digits, so the
// conversion fits in the 20 characters; to_chars writes no terminator, hence the string is built
// from the range.
std::string Hex(unsigned long long value)
{
    char text[20];
    const auto end = std::to_chars(text, text + sizeof text, value, 16).ptr;
    return std::string(text, end);
}

}  // namespace

// Records the bit pattern instead of a decimal text, so two doubles compare equal only when they
// are identical to the last bit. 1.0 becomes 0x3ff0000000000000, and 0.0 and -0.0 give different
// texts.
std::string FormatArgument(double value)
{
    unsigned long long bits = 0;
    static_assert(sizeof bits == sizeof value);
    std::memcpy(&bits, &value, sizeof bits);
    return "0x" + Hex(bits);
}

// The @ keeps an address apart from the 0x form of a double. A null pointer normally reads @0.
std::string FormatAddress(const void* pointer)
{
    return "@" + Hex(static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(pointer)));
}

// The fields are joined in this fixed order inside one pair of braces, so a whole structure reads
// as a single argument. Reordering or adding a field changes the recorded text that expectations
// are compared with.
std::string FormatArgument(const RXAEngraveParams& p)
{
    return "{" + FormatArguments(p.outputKind, p.rowCoding, p.spiral, p.negative, p.outputRowLength,
                                 p.repeatRowLength, p.pulseParameter, p.speed, p.rowParameter, p.StartposY,
                                 p.lastValue) + "}";
}

// Includes the fields named unused as well, so a caller that changes what it puts there is
// noticed. The data member stands for the pointer; the words behind it are kept separately by
// WriteBlock.
std::string FormatArgument(const TQDBlockParams& p)
{
    return "{" + FormatArguments(p.pending, p.data, p.pixelsX, p.lines, p.byteCount, p.steps, p.unused6, p.unused7,
                                 p.zeroShift, p.plotHeight, p.advanceMode, p.rowIndex, p.countFromPixels) + "}";
}

std::string FormatArgument(const TQDCardInfo& info)
{
    return "{" + FormatArguments(info.jumperId, info.possiblePixels, info.advanceType) + "}";
}

std::string FormatArgument(const TRVMachineType& type)
{
    return "{" + FormatArguments(type.series, type.group, type.type) + "}";
}

RecordingMachine::RecordingMachine() { TRVERROR_WriteToLOGFile("Konstruktor RecordingMachine \n"); }

RecordingMachine::~RecordingMachine() { TRVERROR_WriteToLOGFile("Destruktor RecordingMachine \n"); }

// Builds a new list of the names alone, in call order, for tests that care about the sequence but
// not the arguments. Repeated calls appear repeatedly.
std::vector<std::string> RecordingMachine::Operations() const
{
    std::vector<std::string> operations;
    for (const Call& call : calls_)
        operations.push_back(call.operation);
    return operations;
}

// A value entered for this operation wins over defaultDouble_. The lookup uses find, so asking for
// an unknown name does not add an entry.
double RecordingMachine::AnswerDouble(const char* operation) const
{
    auto at = doubles_.find(operation);
    return at != doubles_.end() ? at->second : defaultDouble_;
}

// The pattern of the BOOL methods of this class: record the call with its arguments, then return
// the answer kept for the same name. The two literals must stay identical, or a scripted answer
// would no longer reach its method.
BOOL RecordingMachine::CreateCards()
{
    Record("CreateCards");
    return Answer("CreateCards");
}

// Methods without a result only record. No emulation state is kept, so the answers of other
// methods do not change with it.
void RecordingMachine::SetEmulation(BOOL on)
{
    Record("SetEmulation", on);
}

BOOL RecordingMachine::MaschineEin()
{
    Record("MaschineEin");
    return Answer("MaschineEin");
}

BOOL RecordingMachine::MotorOff()
{
    Record("MotorOff");
    return Answer("MotorOff");
}

BOOL RecordingMachine::OnlyDrumOn(WORD rpm)
{
    Record("OnlyDrumOn", rpm);
    return Answer("OnlyDrumOn");
}

BOOL RecordingMachine::OnlyDrumOff()
{
    Record("OnlyDrumOff");
    return Answer("OnlyDrumOff");
}

BOOL RecordingMachine::SetFokusSpannung(double volts)
{
    Record("SetFokusSpannung", volts);
    return Answer("SetFokusSpannung");
}

// The pointer is both input and output. A null pointer is recorded as 0, the same as a request for
// 0 rpm, and uses up no scripted value.
void RecordingMachine::GetPossibleSpeedRPM(WORD* rpm)
{
    // The rpm asked, not its address: the tests check what the caller asked for.
    Record("GetPossibleSpeedRPM", rpm != nullptr ? *rpm : WORD{0});
    // Without a script the caller's rpm stays as asked, as if each speed were possible. With one,
    // the list is consumed one entry per call and possibleRpm_ is repeated after it: a list of 600
    // and 800 with possibleRpm_ 1000 gives 600, 800, 1000, 1000.
    if (scriptedRpm_ && rpm != nullptr) {
        if (nextPossibleRpm_ < possibleRpms_.size())
            *rpm = possibleRpms_[nextPossibleRpm_++];
        else
            *rpm = possibleRpm_;
    }
}

BOOL RecordingMachine::StartingUp(WORD rpm, WORD previousRpm)
{
    Record("StartingUp", rpm, previousRpm);
    return Answer("StartingUp");
}

// Shares its name, and so its scripted answer, with the overload taking two WORDs. In the record
// the two differ by their arguments: three here, two there.
BOOL RecordingMachine::StartingUp(double speed, double previousSpeed, double circumference)
{
    Record("StartingUp", speed, previousSpeed, circumference);
    return Answer("StartingUp");
}

BOOL RecordingMachine::GetDeviceReady()
{
    Record("GetDeviceReady");
    return Answer("GetDeviceReady");
}

// The answer is independent of DoSchwarzAbgleich, DoWeissAbgleich and ClearBWAbgleich; a test that
// wants it to change after one of them has to script that.
BOOL RecordingMachine::GetBWAlignementValid()
{
    Record("GetBWAlignementValid");
    return Answer("GetBWAlignementValid");
}

// Nothing is stored through rpm, even when the answer is success, so the caller goes on with the
// value its variable already had. The same holds for the output pointers of GetAbsaugValue and the
// cooling water methods.
BOOL RecordingMachine::GetDrumSpeed(WORD* rpm)
{
    Record("GetDrumSpeed", rpm);
    return Answer("GetDrumSpeed");
}

BOOL RecordingMachine::GetAbsaugValue(WORD* value, WORD* secondValue)
{
    Record("GetAbsaugValue", value, secondValue);
    return Answer("GetAbsaugValue");
}

// The text buffer is not filled, so code under test that reads it after a successful answer sees
// its own earlier content.
BOOL RecordingMachine::GetRappHeight(char* text, DWORD size)
{
    Record("GetRappHeight", text, size);
    return Answer("GetRappHeight");
}

BOOL RecordingMachine::GetCoolingWaterTemperature(double* value)
{
    Record("GetCoolingWaterTemperature", value);
    return Answer("GetCoolingWaterTemperature");
}

BOOL RecordingMachine::GetCoolingWaterFlow(double* value)
{
    Record("GetCoolingWaterFlow", value);
    return Answer("GetCoolingWaterFlow");
}

BOOL RecordingMachine::CheckCoolingWaterTemperature(double* value, DWORD report)
{
    Record("CheckCoolingWaterTemperature", value, report);
    return Answer("CheckCoolingWaterTemperature");
}

BOOL RecordingMachine::CheckCoolingWaterFlow(double* value, DWORD report)
{
    Record("CheckCoolingWaterFlow", value, report);
    return Answer("CheckCoolingWaterFlow");
}

BOOL RecordingMachine::HandleCoolingFault()
{
    Record("HandleCoolingFault");
    return Answer("HandleCoolingFault");
}

BOOL RecordingMachine::CheckForPauseBecauseOfWaterORTemperature()
{
    Record("CheckForPauseBecauseOfWaterORTemperature");
    return Answer("CheckForPauseBecauseOfWaterORTemperature");
}

BOOL RecordingMachine::SetEcoDutyCycle(double duty)
{
    Record("SetEcoDutyCycle", duty);
    return Answer("SetEcoDutyCycle");
}

BOOL RecordingMachine::SetRapportPos(DWORD position)
{
    Record("SetRapportPos", position);
    return Answer("SetRapportPos");
}

// Null until UseController has been called, which lets tests cover a machine without a controller.
// The machine keeps ownership; the caller must not delete the result.
CHw8000* RecordingMachine::GetCHw8000Ptr()
{
    Record("GetCHw8000Ptr");
    return controller_.get();
}

// Creates the controller on the first call and returns the same one afterwards, so its settings
// persist. It holds a reference to this machine and reports its calls there, and must be requested
// before the code under test asks for the pointer.
RecordingController& RecordingMachine::UseController()
{
    if (controller_ == nullptr)
        controller_ = std::make_unique<RecordingController>(*this);
    return *controller_;
}

// Only the count is noted, not the address. With a result of 0 or a null pointer no state is
// written, but the call is still noted.
BOOL RecordingController::GetButtonLED(DWORD* bits, WORD count)
{
    machine_.Note("GetButtonLED", FormatArguments(count));
    if (result == 0 || bits == nullptr)
        return result;
    // Entries past the scripted states become 0, so the whole range asked for is defined: states 3
    // and 5 with a count of 4 give 3, 5, 0, 0.
    for (WORD i = 0; i < count; ++i)
        bits[i] = i < states.size() ? states[i] : 0;
    return result;
}

// Notes the focus value itself, with 0 for null, and succeeds regardless of the result member that
// governs GetButtonLED.
BOOL RecordingController::DisplayFokus(WORD* value, BOOL store)
{
    machine_.Note("DisplayFokus", FormatArguments(value != nullptr ? *value : WORD{0}, store));
    return 1;
}

BOOL RecordingMachine::SendKommando(const char* command)
{
    Record("SendKommando", command);
    return Answer("SendKommando");
}

BOOL RecordingMachine::SendKommandoWithAnswer(const char* command, char* answer)
{
    Record("SendKommandoWithAnswer", command, answer);
    return Answer("SendKommandoWithAnswer");
}

// Returns its answer at once without waiting, and is scripted separately from IsTurnOffPossible.
BOOL RecordingMachine::WaitForTurnOffPossible()
{
    Record("WaitForTurnOffPossible");
    return Answer("WaitForTurnOffPossible");
}

BOOL RecordingMachine::IsTurnOffPossible()
{
    Record("IsTurnOffPossible");
    return Answer("IsTurnOffPossible");
}

BOOL RecordingMachine::GravurVorbereiten(RXAEngraveParams params)
{
    Record("GravurVorbereiten", params);
    return Answer("GravurVorbereiten");
}

BOOL RecordingMachine::RXA_OpenTIFFFiles(int rows, int pixelsPerCopy, int copies, double resX, double resY)
{
    Record("RXA_OpenTIFFFiles", rows, pixelsPerCopy, copies, resX, resY);
    return Answer("RXA_OpenTIFFFiles");
}

BOOL RecordingMachine::RXA_CloseTIFFFiles(int resetNumber)
{
    Record("RXA_CloseTIFFFiles", resetNumber);
    return Answer("RXA_CloseTIFFFiles");
}

// Keeps no copy of the row's words, unlike WriteBlock; a test that needs the contents must look at
// them while the caller's buffer is still valid.
BOOL RecordingMachine::RXA_DoOneRow(WORD* data, int count, int rowMode, int steps, WORD position)
{
    Record("RXA_DoOneRow", data, count, rowMode, steps, position);
    return Answer("RXA_DoOneRow");
}

BOOL RecordingMachine::BlockSwabNecessary()
{
    Record("BlockSwabNecessary");
    return Answer("BlockSwabNecessary");
}

// Besides recording the call, keeps a copy of the words, because the caller may reuse or free its
// buffer before the test looks. The buffer must hold at least the number of words computed below.
BOOL RecordingMachine::WriteBlock(TQDBlockParams params)
{
    Record("WriteBlock", params);
    WrittenBlock block{params, {}};
    if (params.data != nullptr) {
        // Widened to 64 bits before multiplying, so a large block cannot wrap the product.
        const uint64_t pixels = uint64_t{params.pixelsX} * params.lines;
        // At pixelsX 4 the size comes from the pixels, rounded up to bytes and then to words, or
        // else from byteCount: 10 lines are 40 pixels, 5 bytes, 3 words. Other widths take 16
        // pixels per word and drop the remainder: 100 by 10 pixels give 62 words.
        const uint64_t words = params.pixelsX == 4 ? (params.countFromPixels == 1 ? ((pixels + 7) / 8 + 1) / 2
                                                                                  : params.byteCount / 2)
                                                   : pixels / 16;
        block.words.assign(params.data, params.data + words);
    }
    // Added even when data is null, with an empty word list, so entry i belongs to the i-th
    // WriteBlock call.
    writtenBlocks_.push_back(std::move(block));
    return Answer("WriteBlock");
}

// Records the parameters only; the list of written blocks does not grow.
BOOL RecordingMachine::TriggerBlock(TQDBlockParams params)
{
    Record("TriggerBlock", params);
    return Answer("TriggerBlock");
}

BOOL RecordingMachine::RXA_WriteToBankPossible()
{
    Record("RXA_WriteToBankPossible");
    return Answer("RXA_WriteToBankPossible");
}

void RecordingMachine::RXA_SetFirstRow()
{
    Record("RXA_SetFirstRow");
}

BOOL RecordingMachine::BLQ_SetDefokusPosition(int position)
{
    Record("BLQ_SetDefokusPosition", position);
    return Answer("BLQ_SetDefokusPosition");
}

BOOL RecordingMachine::SetCalibParam(double circumference, double calibCircumference, DWORD calibSteps)
{
    Record("SetCalibParam", circumference, calibCircumference, calibSteps);
    return Answer("SetCalibParam");
}

// The steps are not written, so a successful answer leaves the caller's variable unchanged.
BOOL RecordingMachine::BLQ_ZEB_CalibrateHead(double circumference, LONG* steps)
{
    Record("BLQ_ZEB_CalibrateHead", circumference, steps);
    return Answer("BLQ_ZEB_CalibrateHead");
}

BOOL RecordingMachine::BLQ_ZEB_MoveHeadMM(double mm, LONG front)
{
    Record("BLQ_ZEB_MoveHeadMM", mm, front);
    return Answer("BLQ_ZEB_MoveHeadMM");
}

BOOL RecordingMachine::NRV_SetOpticPosition(DWORD position)
{
    Record("NRV_SetOpticPosition", position);
    return Answer("NRV_SetOpticPosition");
}

BOOL RecordingMachine::NRV_SetLinearSpannung(double volts)
{
    Record("NRV_SetLinearSpannung", volts);
    return Answer("NRV_SetLinearSpannung");
}

BOOL RecordingMachine::SetIPGPulses(DWORD pulses)
{
    Record("SetIPGPulses", pulses);
    return Answer("SetIPGPulses");
}

BOOL RecordingMachine::QdxHitzeTest()
{
    Record("QdxHitzeTest");
    return Answer("QdxHitzeTest");
}

BOOL RecordingMachine::SetFixrolScreenPressureOn(BOOL on)
{
    Record("SetFixrolScreenPressureOn", on);
    return Answer("SetFixrolScreenPressureOn");
}

BOOL RecordingMachine::IsFixingClampClosed()
{
    Record("IsFixingClampClosed");
    return Answer("IsFixingClampClosed");
}

void RecordingMachine::SetCheckMoveToEngPosPossible(BOOL possible)
{
    Record("SetCheckMoveToEngPosPossible", possible);
}

// Returns a copy of the configured card description, not a scripted answer, so a caller changing
// its copy does not affect later calls.
TQDCardInfo RecordingMachine::GetCardInfo()
{
    Record("GetCardInfo");
    return cardInfo_;
}

BOOL RecordingMachine::SmMoveFrequence(DWORD steps, BOOL untilSensor, WORD frequency, DWORD direction)
{
    Record("SmMoveFrequence", steps, untilSensor, frequency, direction);
    return Answer("SmMoveFrequence");
}

BOOL RecordingMachine::EnoughInk()
{
    Record("EnoughInk");
    return Answer("EnoughInk");
}

BOOL RecordingMachine::HeadReady()
{
    Record("HeadReady");
    return Answer("HeadReady");
}

BOOL RecordingMachine::SetModenblende(DWORD on)
{
    Record("SetModenblende", on);
    return Answer("SetModenblende");
}

BOOL RecordingMachine::SetShutterOpen(BOOL open)
{
    Record("SetShutterOpen", open);
    return Answer("SetShutterOpen");
}

BOOL RecordingMachine::IsAOMVoltageValid()
{
    Record("IsAOMVoltageValid");
    return Answer("IsAOMVoltageValid");
}

// Records the speed behind the pointer, with 0 for null, but unlike GetPossibleSpeedRPM never
// writes a different one back.
BOOL RecordingMachine::IsFixrolChangeSpeed(WORD* rpm)
{
    Record("IsFixrolChangeSpeed", rpm != nullptr ? *rpm : WORD{0});
    return Answer("IsFixrolChangeSpeed");
}

BOOL RecordingMachine::IsFixrolMounted()
{
    Record("IsFixrolMounted");
    return Answer("IsFixrolMounted");
}

BOOL RecordingMachine::RechtesStuetzRadHinten()
{
    Record("RechtesStuetzRadHinten");
    return Answer("RechtesStuetzRadHinten");
}

// valueTable is writable but is not filled here; only SetSpgFokTabForFokus supplies table values.
BOOL RecordingMachine::SetEngrFokus(double focus, const double* focusTable, double* valueTable, DWORD n)
{
    Record("SetEngrFokus", focus, focusTable, valueTable, n);
    return Answer("SetEngrFokus");
}

BOOL RecordingMachine::SetPlotFokus(double focus, const double* focusTable, const double* valueTable, WORD n, double offset)
{
    Record("SetPlotFokus", focus, focusTable, valueTable, n, offset);
    return Answer("SetPlotFokus");
}

BOOL RecordingMachine::SetScanFokus(double focus, const double* a, const double* b, WORD n, double value, DWORD lightSource, BOOL clearFirst)
{
    Record("SetScanFokus", focus, a, b, n, value, lightSource, clearFirst);
    return Answer("SetScanFokus");
}

// Stops at the shorter of n and voltageTable_ and leaves the remaining entries alone, where
// GetButtonLED would write zeros. With n 5 and three voltages, entries 0 to 2 are set and 3 and 4
// keep the caller's values.
void RecordingMachine::SetSpgFokTabForFokus(double* table, WORD n, double startVoltage)
{
    Record("SetSpgFokTabForFokus", table, n, startVoltage);
    if (table != nullptr)
        for (WORD i = 0; i < n && i < voltageTable_.size(); ++i)
            table[i] = voltageTable_[i];
}

void RecordingMachine::SetSMDirection(int direction)
{
    Record("SetSMDirection", direction);
}

void RecordingMachine::SetSMAutoMan(int automatic)
{
    Record("SetSMAutoMan", automatic);
}

void RecordingMachine::SetSMSpeedHigh(BOOL high)
{
    Record("SetSMSpeedHigh", high);
}

void RecordingMachine::SetFastSMRampPossibleZEB(BOOL possible)
{
    Record("SetFastSMRampPossibleZEB", possible);
}

void RecordingMachine::SetLaserpulsExplizit(BOOL on)
{
    Record("SetLaserpulsExplizit", on);
}

// The pulse count is not supplied, here or in GetIPGPulsesMode; the caller's variable keeps its
// value whatever the answer.
BOOL RecordingMachine::GetEncoderPulsesMode(WORD mode, DWORD* pulses)
{
    Record("GetEncoderPulsesMode", mode, pulses);
    return Answer("GetEncoderPulsesMode");
}

BOOL RecordingMachine::GetIPGPulsesMode(WORD mode, DWORD* pulses)
{
    Record("GetIPGPulsesMode", mode, pulses);
    return Answer("GetIPGPulsesMode");
}

BOOL RecordingMachine::CheckKeyboard()
{
    Record("CheckKeyboard");
    return Answer("CheckKeyboard");
}

BOOL RecordingMachine::SetPlotPower(double power, double focus, WORD rpm)
{
    Record("SetPlotPower", power, focus, rpm);
    return Answer("SetPlotPower");
}

BOOL RecordingMachine::SetPlotPowerVoltage(double volts)
{
    Record("SetPlotPowerVoltage", volts);
    return Answer("SetPlotPowerVoltage");
}

BOOL RecordingMachine::SetScanmode(WORD mode, DWORD lightSource, DWORD separatorType)
{
    Record("SetScanmode", mode, lightSource, separatorType);
    return Answer("SetScanmode");
}

BOOL RecordingMachine::GetRGBValue(DWORD* rgb)
{
    Record("GetRGBValue", rgb);
    return Answer("GetRGBValue");
}

BOOL RecordingMachine::DoSchwarzAbgleich(DWORD presetOffsets)
{
    Record("DoSchwarzAbgleich", presetOffsets);
    return Answer("DoSchwarzAbgleich");
}

BOOL RecordingMachine::DoWeissAbgleich()
{
    Record("DoWeissAbgleich");
    return Answer("DoWeissAbgleich");
}

BOOL RecordingMachine::ClearBWAbgleich()
{
    Record("ClearBWAbgleich");
    return Answer("ClearBWAbgleich");
}

BOOL RecordingMachine::StartScanSequence()
{
    Record("StartScanSequence");
    return Answer("StartScanSequence");
}

BOOL RecordingMachine::StopScanSequence()
{
    Record("StopScanSequence");
    return Answer("StopScanSequence");
}

// No samples are produced: the buffer keeps what the caller put there, so a test wanting image
// data has to fill it beforehand.
BOOL RecordingMachine::ScanOneRow(void* buffer, DWORD samples, DWORD spiralSteps, DWORD mode, WORD port)
{
    Record("ScanOneRow", buffer, samples, spiralSteps, mode, port);
    return Answer("ScanOneRow");
}

void RecordingMachine::SetLinework(DWORD on)
{
    Record("SetLinework", on);
}

BOOL RecordingMachine::GetColorselect()
{
    Record("GetColorselect");
    return Answer("GetColorselect");
}

BOOL RecordingMachine::IsXenonOn()
{
    Record("IsXenonOn");
    return Answer("IsXenonOn");
}

// Does not influence IsXenonOn, whose answer is scripted under its own name.
BOOL RecordingMachine::SetXenon(BOOL on)
{
    Record("SetXenon", on);
    return Answer("SetXenon");
}

void RecordingMachine::SetLaserdiode(BOOL on)
{
    Record("SetLaserdiode", on);
}

BOOL RecordingMachine::SetLaserPowerOn(BOOL on)
{
    Record("SetLaserPowerOn", on);
    return Answer("SetLaserPowerOn");
}

void RecordingMachine::Set2LevelSensitivity(double percent, int highByte)
{
    Record("Set2LevelSensitivity", percent, highByte);
}

BOOL RecordingMachine::SetExpoLight(BOOL on)
{
    Record("SetExpoLight", on);
    return Answer("SetExpoLight");
}

// Takes its result from the table of doubles, so without an entry for this name it returns
// defaultDouble_.
double RecordingMachine::GetSpindleAscentOnHead()
{
    Record("GetSpindleAscentOnHead");
    return AnswerDouble("GetSpindleAscentOnHead");
}

// The result is a number instead of a yes or no, so it is fetched through Whole with the return
// type, not through Answer.
WORD RecordingMachine::GetKoxFokusRowsStepDistance()
{
    Record("GetKoxFokusRowsStepDistance");
    return Whole<WORD>("GetKoxFokusRowsStepDistance");
}

BOOL RecordingMachine::SetStatusLamp(DWORD lamp, DWORD state)
{
    Record("SetStatusLamp", lamp, state);
    return Answer("SetStatusLamp");
}

}  // namespace testing_support
