// The IPG7000_ exports: each forwards to the pulse generator object.
#include "Station/card7000/IPG7000.h"
#include "Station/card7000/IPGCard.h"
#include "Station/card7000/detail/Library.h"

using namespace card7000;

extern "C" {

int IPG7000_InitPowerOn()
{
    CIPGCard* board = BoardFor(g_pIPGCard, "IPG7000_InitPowerOn");
    return board != nullptr ? board->InitPowerOn() : 0;
}

int IPG7000_SetIPGPulses(DWORD pulses)
{
    CIPGCard* board = BoardFor(g_pIPGCard, "IPG7000_SetIPGPulses");
    return board != nullptr ? board->SetIPGPulses(pulses) : 0;
}

}  // extern "C"
