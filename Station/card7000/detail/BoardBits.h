// Register writes the engraving and the drive-control board share.
#pragma once

#include "Station/card7000/IOPort.h"
#include "Station/card7000/detail/Ports.h"

namespace card7000 {

// One write of the timing unit (0xC700/0xCB00): the register index, then its data.
inline void TimingUnit(WORD index, WORD data)
{
    g_timingIndex.SetValue(index);
    g_timingIndex.Write();
    g_timingData.SetValue(data);
    g_timingData.Write();
}

// Sets or clears bit `bit` of the port's shadow (not written).
inline void SetBitTo(CIOPort& port, int bit, bool on)
{
    if (on)
        port.SetBit(bit);
    else
        port.ResetBit(bit);
}

}  // namespace card7000
