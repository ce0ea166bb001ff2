// The PZJ7000_ export: forwards to the scanner interface board object.
#include "Station/card7000/PZJ7000.h"
#include "Station/card7000/PZJCard.h"
#include "Station/card7000/detail/Library.h"

using namespace card7000;

extern "C" {

int PZJ7000_InitPowerOn()
{
    CPZJCard* board = BoardFor(g_pPZJCard, "PZJ7000_InitPowerOn");
    return board != nullptr ? board->InitPowerOn() : 0;
}

}  // extern "C"
