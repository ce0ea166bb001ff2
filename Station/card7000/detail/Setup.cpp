/*
 * Looks up a setup index in the store, keeping no copy.
 */
#include "Station/card7000/detail/Setup.h"

#include "Station/hwconf32/Hwconf32.h"

namespace card7000 {

double SetupValue(SetupIndex index)
{
    return HDWSETUP_GetSetupValue(index);
}

}  // namespace card7000
