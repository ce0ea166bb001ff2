// The scan electronics board: scan mode, sequence handshake, colour values, balances, rows,
// xenon lamp, line work and software status.
#include "Station/card7000/PZECard.h"

#include <utility>

#include "Station/trverr32/Trverr32.h"
#include "Station/card7000/detail/BoardBits.h"
#include "Station/card7000/detail/Ports.h"
#include "Station/card7000/detail/ScanSource.h"
#include "Station/card7000/EmulationScanChart.h"
#include "platform/ports/Rtime32.h"
#include "platform/ports/Trvasm32.h"
#include "platform/win32/Clock.h"

using namespace card7000;

namespace {

// Control bits.
constexpr int kLightSource = 1;
constexpr int kOffsetSelect = 2;
constexpr int kXenonStart = 3;
constexpr int kScanMode4 = 4;
constexpr int kScanMode5 = 5;
constexpr int kXenonStop = 7;
constexpr int kScanMode15 = 15;
// Sequence register bits.
constexpr int kBusy = 0;
constexpr int kColourSelect = 1;
constexpr int kAlignment = 3;
constexpr int kStopRequest = 8;
constexpr int kStatusBit0 = 9;
constexpr int kStatusBit1 = 10;
constexpr int kLineWorkOff = 11;
// Ready register bits.
constexpr int kDeviceReady = 1;
constexpr int kXenonOn = 7;

// Each round writes the request five times, so a request makes at most 50 writes before it gives
// up.
constexpr int kRequestRounds = 10;
constexpr int kColourRounds = 10;
constexpr int kBusyReads = 20000;
constexpr int kReadingsPerMean = 20;

const char* const kBlackLines[3] = {"Rotoffset  : %u  Rotwert  : %u \n", "Gruenoffset: %u  Gruenwert: %u \n",
                                    "Blauoffset : %u  Blauwert : %u \n"};
const char* const kWhiteLines[3] = {"Rotgain  : %u   Rotwert  : %u \n", "Gruengain: %u   Gruenwert: %u \n",
                                    "Blaugain : %u   Blauwert : %u \n"};

// Channel 0 is red, 1 green, 2 blue, the same order as in the targets, the log lines and
// MeanReading's array. The index is not checked.
CIOPort& ChannelRegister(int channel)
{
    CIOPort* const registers[3] = {&g_pzeRed, &g_pzeGreen, &g_pzeBlue};
    return *registers[channel];
}

void WritePort(CIOPort& port, WORD value)
{
    port.SetValue(value);
    port.Write();
}

// A function-local static is built on first use, so a source can be installed at any time, even
// during static initialisation.
ScanSource& InstalledScanSource()
{
    static ScanSource source;
    return source;
}

}  // namespace

namespace card7000 {

void SetScanSourceForTests(ScanSource source) { InstalledScanSource() = std::move(source); }

// An empty std::function-like source means none is installed, and the test chart fills the row.
void FillEmulatedScanRow(void* buffer, WORD mode, DWORD row, DWORD samples)
{
    const ScanSource& source = InstalledScanSource();
    if (source)
        source(buffer, mode, row, samples);
    else
        FillScanChartRow(buffer, mode, row, samples);
}

}  // namespace card7000

CPZECard::~CPZECard() = default;

// The limit is a count of reads, not a time. The last status read stays in the shadow for the
// caller to test.
bool CPZECard::WaitWhileBusy(int reads)
{
    for (int i = 0; i < reads; ++i) {
        g_pzeSequenceStatus.Read();
        if (!g_pzeSequenceStatus.TestBit(kBusy))
            return true;
    }
    return false;
}

// Sends the whole sequence shadow with the stop bit changed, so line work and software status go
// out again with every request. Callers that change settings bracket them with Request(0) and
// Request(1).
void CPZECard::Request(int stop)
{
    // Without hardware nothing would acknowledge, and all rounds would run in vain.
    if (m_bEmulation)
        return;
    for (int round = 0; round < kRequestRounds; ++round) {
        WaitWhileBusy(100);
        for (int i = 0; i < 5; ++i) {
            SetBitTo(g_pzeSequence, kStopRequest, stop != 0);
            WaitWhileBusy(kBusyReads);
            g_pzeSequence.Write();
        }
        g_pzeSequenceStatus.Read();
        // TestBit gives exactly 0 or 1, so stop is brought to the same form before comparing.
        if (g_pzeSequenceStatus.TestBit(kStopRequest) == (stop != 0 ? 1 : 0))
            return;
    }
    TRVERROR_WriteToLOGFile("PZE sequence request %d not acknowledged \n", stop);
}

// Sets both output shadows as whole words, which gives the later single-bit changes a known start.
int CPZECard::InitPowerOn()
{
    WritePort(g_pzeControl, 0);
    WritePort(g_pzeSequence, 0x1000);
    Request(1);
    return 1;
}

// The three values are stored before they are checked. An illegal scan mode therefore leaves the
// control bits alone but still reaches ScanOneRow, which then polls nothing.
int CPZECard::SetScanmode(WORD scanMode, WORD lightSource, WORD separatorType)
{
    m_wScanMode = scanMode;
    m_wLightSource = lightSource;
    m_wSeparatorType = separatorType;
    Request(0);
    if (lightSource <= 1) {
        SetBitTo(g_pzeControl, kLightSource, lightSource == 1);
        g_pzeControl.Write();
    } else {
        TRVERROR_WriteToLOGFile("Illegal Lightsource %d in CPZECard::SetScanmode()\n", static_cast<int>(lightSource));
    }
    if (scanMode <= 3) {
        // Mode 0 sets bit 15 and mode 2 sets bit 4. Modes 1 and 3 give the same control word and
        // differ only in the flag ScanOneRow passes to the poll routine.
        SetBitTo(g_pzeControl, kScanMode15, scanMode == 0);
        SetBitTo(g_pzeControl, kScanMode4, scanMode == 2);
        SetBitTo(g_pzeControl, kScanMode5, false);
        g_pzeControl.Write();
    } else {
        TRVERROR_WriteToLOGFile("Illegal Scanmode %d in CPZECard::SetScanmode()\n", static_cast<int>(scanMode));
    }
    auto targets = [this](WORD black, WORD r, WORD g, WORD b) {
        m_blackTargets[0] = m_blackTargets[1] = m_blackTargets[2] = black;
        m_whiteTargets[0] = r;
        m_whiteTargets[1] = g;
        m_whiteTargets[2] = b;
    };
    // Separator type 0 takes the common white target of 251 with any light source; type 1 takes it
    // only with light source 0. An illegal type keeps the earlier targets.
    if (separatorType == 0 || (separatorType == 1 && lightSource == 0))
        targets(2, 251, 251, 251);
    else if (separatorType == 1)
        targets(5, 218, 231, 242);
    else
        TRVERROR_WriteToLOGFile("Illegal Seperatortype %d in CPZECard::SetScanmode()\n", static_cast<int>(separatorType));
    Request(1);
    return 1;
}

// The log line is a reminder only; whether SetScanmode was called is not checked. Resetting the
// row makes an emulated scan begin at the first row of its image.
int CPZECard::StartScanSequence()
{
    TRVERROR_WriteToLOGFile("SetScanmode must be already done \n");
    m_dwEmulatedRow = 0;
    Request(0);
    return 1;
}

int CPZECard::StopScanSequence()
{
    Request(1);
    return 1;
}

int CPZECard::ScanOneRow(void* buffer, DWORD samples, DWORD spiralSteps, DWORD mode, DWORD stepPort)
{
    if (samples == 0)
        return 1;
    // Emulated, the row comes from the image source, without polling the electronics.
    if (m_bEmulation) {
        // The image follows the mode stored by SetScanmode, not the mode argument, which is meant
        // for the poll routine. Calls without samples returned earlier and do not advance the row.
        FillEmulatedScanRow(buffer, m_wScanMode, m_dwEmulatedRow++, samples);
        return 1;
    }
    g_pzeControl.Write();
    int a = 0, b = 0;
    switch (m_wScanMode) {
    case 0:
        b = 1;
        // Two-level samples are counted in groups of 16, rounded up: 16 samples give 1, 17 give 2.
        samples = (samples + 15) / 16;
        break;
    case 1:
    case 2:
        break;
    case 3:
        a = 1;
        break;
    default:
        // An illegal stored mode leaves the buffer untouched and still returns 1.
        return 1;
    }
    const int result = ASM_PollVorschub(buffer, samples, spiralSteps, mode, stepPort, a, b);
    if (spiralSteps != 0 && !m_bEmulation)
        Sleep(1);
    return result;
}

void CPZECard::GetRGBValue(BYTE& red, BYTE& green, BYTE& blue)
{
    if (!m_bEmulation) {
        // The values count only if the board is still not busy after both ports were read;
        // otherwise they may come from different updates and are read again. After the last round
        // the values read last are used.
        for (int round = 0; round < kColourRounds; ++round) {
            WaitWhileBusy(kBusyReads);
            g_pzeRedGreenValue.Read();
            g_pzeBlueValue.Read();
            g_pzeSequenceStatus.Read();
            if (!g_pzeSequenceStatus.TestBit(kBusy))
                break;
        }
    }
    red = static_cast<BYTE>(g_pzeRedGreenValue.GetValue() & 0xFF);
    green = static_cast<BYTE>(g_pzeRedGreenValue.GetValue() >> 8);
    blue = static_cast<BYTE>(g_pzeBlueValue.GetValue() & 0xFF);
}

// Averages 20 readings of one channel. The division cuts off, so a sum of 59 gives 2 and still
// meets a black target of 2, while 60 gives 3 and does not.
BYTE CPZECard::MeanReading(int channel)
{
    unsigned sum = 0;
    for (int i = 0; i < kReadingsPerMean; ++i) {
        BYTE rgb[3];
        GetRGBValue(rgb[0], rgb[1], rgb[2]);
        sum += rgb[channel];
        if (!m_bEmulation)
            REALTIME_DelayUS(80);
    }
    return static_cast<BYTE>(sum / kReadingsPerMean);
}

// Counts up from 0 one value at a time, so the register is left at the smallest value that meets
// the target. In the worst case this takes 256 values of 20 readings each for a channel.
void CPZECard::Balance(int channel, bool white)
{
    // The counter must be wider than a byte, or v <= 255 would hold forever.
    for (unsigned v = 0; v <= 255; ++v) {
        WritePort(ChannelRegister(channel), static_cast<WORD>(v));
        // Gives the new register value time to take effect before the readings.
        if (!m_bEmulation)
            REALTIME_Delay(1);
        const BYTE mean = MeanReading(channel);
        const bool reached = white ? mean >= m_whiteTargets[channel] : mean <= m_blackTargets[channel];
        if (reached) {
            TRVERROR_WriteToLOGFile(white ? kWhiteLines[channel] : kBlackLines[channel], v, static_cast<unsigned>(mean));
            return;
        }
    }
}

// Balances the channels one after another within a started sequence, then requests the stop again.
// Only presetOffsets 1 changes the offset select bit; with other values the search works on
// whichever register set the control word already selects.
int CPZECard::DoSchwarzAbgleich(int presetOffsets)
{
    Request(0);
    if (presetOffsets == 1) {
        g_pzeControl.ResetBit(kOffsetSelect);
        g_pzeControl.Write();
        for (int channel = 0; channel < 3; ++channel)
            WritePort(ChannelRegister(channel), 100);
        g_pzeControl.SetBit(kOffsetSelect);
        g_pzeControl.Write();
    }
    for (int channel = 0; channel < 3; ++channel)
        Balance(channel, false);
    Request(1);
    return 1;
}

int CPZECard::DoWeissAbgleich()
{
    Request(0);
    // A clear bit puts the channel registers on gain; it stays clear after the call.
    g_pzeControl.ResetBit(kOffsetSelect);
    g_pzeControl.Write();
    for (int channel = 0; channel < 3; ++channel)
        Balance(channel, true);
    Request(1);
    return 1;
}

// Start and stop are pulses of 200 ms on two separate bits, and the opposite bit is cleared so
// that both are never high together. The return value does not tell whether the lamp lit;
// IsXenonOn reads that from the board.
int CPZECard::TurnXenonOn(int on)
{
    if (on) {
        g_pzeControl.ResetBit(kXenonStop);
        g_pzeControl.SetBit(kXenonStart);
        g_pzeControl.Write();
        if (!m_bEmulation)
            Sleep(200);
        g_pzeControl.ResetBit(kXenonStart);
        g_pzeControl.Write();
        TRVERROR_WriteToLOGFile("Xenon started\n");
    } else {
        g_pzeControl.SetBit(kXenonStop);
        g_pzeControl.ResetBit(kXenonStart);
        g_pzeControl.Write();
        if (!m_bEmulation)
            Sleep(200);
        // Ends the stop pulse; both lamp bits are now low, ready for the next start.
        g_pzeControl.ResetBit(kXenonStop);
        g_pzeControl.Write();
        TRVERROR_WriteToLOGFile("Xenon stopped\n");
    }
    return 1;
}

// Reads the port afresh on each call; emulated, the lamp counts as on.
int CPZECard::IsXenonOn()
{
    if (m_bEmulation)
        return 1;
    g_pzeReady.Read();
    return g_pzeReady.TestBit(kXenonOn);
}

int CPZECard::GetDeviceReady()
{
    if (m_bEmulation)
        return 1;
    g_pzeReady.Read();
    return g_pzeReady.TestBit(kDeviceReady);
}

// Ends with a stop request, so a sequence that was running has to be started again. The bit stays
// in the shadow and goes out with later requests.
void CPZECard::SetLinework(int on)
{
    Request(0);
    SetBitTo(g_pzeSequence, kLineWorkOff, on == 0);
    g_pzeSequence.Write();
    Request(1);
}

void CPZECard::SetSWStatus(WORD status)
{
    Request(0);
    // Status 2 clears bit 9 and sets bit 10. A value above 3 changes neither, but the start and
    // stop requests are still sent.
    if (status <= 3) {
        SetBitTo(g_pzeSequence, kStatusBit0, (status & 1) != 0);
        SetBitTo(g_pzeSequence, kStatusBit1, (status & 2) != 0);
        g_pzeSequence.Write();
    }
    Request(1);
}

int CPZECard::GetColorselect()
{
    if (m_bEmulation)
        return 0;
    g_pzeSequenceStatus.Read();
    // The bit is active low, so a clear bit returns 1; emulated, the answer is 0, not selected.
    return g_pzeSequenceStatus.TestBit(kColourSelect) == 0;
}

int CPZECard::GetBWAlignementValid()
{
    if (m_bEmulation)
        return 1;
    g_pzeSequenceStatus.Read();
    // Active low as well: a clear bit means a valid alignment, which emulation reports throughout.
    return g_pzeSequenceStatus.TestBit(kAlignment) == 0;
}
