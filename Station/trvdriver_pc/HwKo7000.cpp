// CHwKo7000: the 7000-series laser engraver.
#include "Station/trvdriver_pc/HwKo7000.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "Station/card7000/GVL7000.h"
#include "Station/card7000/QDX7000.h"
#include "Station/card7000/RXA7000.h"
#include "Station/hwconf32/Hwconf32.h"
#include "Station/trverr32/Trverr32.h"
#include "Station/trvdriver_pc/KommandoHelp.h"
#include "Station/trvdriver_pc/TrvDriver.h"
#include "platform/ports/Rtime32.h"

namespace {

constexpr int kSetupFixingrolerMax = 21;
constexpr int kModeShutterBits[] = {0, 5};
constexpr int kHardwareShutterBit = 4;

}  // namespace

CHwKo7000::CHwKo7000()
{
    TRVERROR_WriteToLOGFile("Konstruktor CHwKo7000 \n");
    SetSpindleAscent(0.0125);
    m_dDefaultMaxDrumSpeed = 1200.0;
    // Thirteen values are listed: a smaller kWaitTableSize would not compile, a larger one would
    // leave zeros at the end.
    const WORD table[kWaitTableSize] = {8, 8, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 12};
    std::copy(std::begin(table), std::end(table), m_wDefaultDrumSpeedWaitTable);
}

CHwKo7000::~CHwKo7000()
{
    TRVERROR_WriteToLOGFile("Destruktor CHwKo7000 \n");
}

BOOL CHwKo7000::SetFokusSpannung(double volts)
{
    // A refused value ends the call before the log line and before the board is written.
    if (RefuseValue("SetFokusSpannung", volts))
        return 0;
    TRVERROR_WriteToLOGFile("CHwKo7000 SetFokusSpannung %3.2lf \n", volts);
    QDX7000_SetKOFokusspannung(volts);
    // The result is that of the wait, not of the write.
    return WaitFokstat();
}

WORD CHwKo7000::GetSmStartFrequenz() { return 200; }
WORD CHwKo7000::GetSmStopFrequenz() { return 10000; }
WORD CHwKo7000::GetSmDeltaF() { return 10; }

BOOL CHwKo7000::TestFokstat()
{
    if (m_bEmulation)
        return 1;
    return QDX7000_TestKOFokstat();
}

BOOL CHwKo7000::SetModenblende(DWORD on)
{
    // Just the value 1 opens; every other value, non-zero ones too, closes and sends "Ba".
    const bool open = on == 1;
    ChangeOkOutputBits({kModeShutterBits[0], kModeShutterBits[1]}, open);
    return static_cast<WORD>(SendKommandoIndex(open ? kommando::kBe : kommando::kBa));
}

BOOL CHwKo7000::SetShutterOpen(BOOL open)
{
    if (m_bEmulation)
        return 1;
    SetSWShutterOpen(open);
    ChangeOkOutputBits({kHardwareShutterBit}, open == 1);
    // Opening holds the caller for the delay; closing returns at once, and CHwKor91xx adds its own
    // wait for that.
    if (open == 1)
        REALTIME_Delay(1000);
    return 1;
}

BOOL CHwKo7000::IsFixrolChangeSpeed(WORD* rpm)
{
    if (IsFixrolMounted() != 1)
        return 0;
    // Cut to a whole number: with an entry of 600.7 a request of 800 becomes 600 and 500 stays. A
    // null rpm just asks whether a roller limits the speed.
    const double limit = std::trunc(HDWSETUP_GetSetupValue(kSetupFixingrolerMax));
    if (rpm != nullptr && *rpm > limit)
        *rpm = static_cast<WORD>(limit < 0.0 ? 0.0 : limit);
    return 1;
}

BOOL CHwKo7000::IsFixrolMounted()
{
    if (m_bEmulation)
        return 1;
    char word[8] = {};
    char answer[256] = {};
    if (TRVDRIVER_GetKommando(word, kommando::kIp) == nullptr || SendKommandoWithAnswer(word, answer) != 1)
        return 0;
    // Bit 2 of the first answer byte decides: 0x34 gives 1, 0x33 gives 0. A failed command has
    // already returned 0, the same as no roller.
    return (static_cast<unsigned char>(answer[0]) & 0x04) != 0 ? 1 : 0;
}

BOOL CHwKo7000::RechtesStuetzRadHinten() { return GVL7000_TestRechtesRadHinten(); }

void CHwKo7000::SetLaserpulsExplizit(BOOL on) { RXA7000_SetLaserpulsExplizit(on); }
