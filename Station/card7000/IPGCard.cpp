// The pulse generator: base period and correction periods of a pulse count.
#include "Station/card7000/IPGCard.h"

#include "Station/trverr32/Trverr32.h"
#include "Station/card7000/detail/Library.h"
#include "platform/ports/Trvasm32.h"

namespace {

constexpr DWORD kValueOutOfRange = 2109;

void Register(WORD index, WORD data)
{
    ASM_Hout(0x0300, index);
    ASM_Hout(0x0700, data);
}

// The period that spreads `remainder` corrections over `ticks`, rounded up when the plain
// quotient would give too many.
DWORD Period(DWORD ticks, DWORD remainder)
{
    DWORD period = ticks / remainder;
    if (ticks / period > remainder)
        ++period;
    return period;
}

}  // namespace

CIPGCard::~CIPGCard() = default;

int CIPGCard::SetIPGPulses(DWORD pulses)
{
    // Below 10 pulses the base period needs more than 16 bits and the register word would
    // wrap; above the tick count there would be more pulses than ticks (and 0 divides by zero).
    if (pulses < kMinPulses || pulses > kTicks) {
        TRVERROR_WriteToLOGFile("CIPGCard::SetIPGPulses %lu pulses out of range (%lu to %lu) \n", pulses, kMinPulses,
                                kTicks);
        CARD7000_RECORD_ERROR(kValueOutOfRange);
        return 0;
    }
    const DWORD q = kTicks / pulses;
    const DWORD r = kTicks - q * pulses;
    DWORD a = 0, b = 0, c = 0;
    if (r != 0) {
        a = Period(kTicks, r);
        const DWORD u = kTicks / a;
        const DWORD t1 = kTicks - u;
        const DWORD r1 = r - u;
        if (r1 == 0) {
            c = a;
            a = b = 0;
        } else {
            b = Period(t1, r1);
            const DWORD u2 = t1 / b;
            const DWORD t2 = t1 - u2;
            const DWORD r2 = r1 - u2;
            if (r2 == 0) {
                c = b;
                b = a;
                a = 0;
            } else {
                c = Period(t2, r2);
            }
        }
    }
    Register(0, static_cast<WORD>(a != 0 ? (0x10000 - a) & 0xFFFF : 0));
    Register(1, static_cast<WORD>(b != 0 ? (0x10000 - b) & 0xFFFF : 0));
    if (c != 0) {
        const DWORD v = 0x100000 - c;
        Register(2, static_cast<WORD>(v & 0xFFFF));
        Register(3, static_cast<WORD>(((v >> 16) & 0xF) | 0x40 | (a != 0 ? 0x10 : 0) | (b != 0 ? 0x20 : 0)));
    } else {
        Register(3, 0);
    }
    const DWORD w = 0x10000 - q;
    Register(4, static_cast<WORD>(((w & 0xFF) << 8) | ((w >> 1) & 0xFF)));
    return 1;
}
