#include "detail/Setup.h"

#include "Hwconf32.h"

namespace card7000 {

double SetupValue(SetupIndex index)
{
    return HDWSETUP_GetSetupValue(index);
}

}  // namespace card7000
