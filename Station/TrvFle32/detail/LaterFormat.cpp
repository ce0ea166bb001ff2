/*
 * Logs the refused operation with its class name, records the error and returns 0 for the
 * overrides to pass on.
 */
#include "Station/TrvFle32/detail/LaterFormat.h"

#include "Station/TrvFle32/detail/Library.h"
#include "Station/trverr32/Trverr32.h"

namespace trvfle::detail {

int LaterFormat::NotBuilt(const char* operation)
{
    TRVERROR_WriteToLOGFile("%s::%s: this file format is not supported yet\n", m_pszClass, operation);
    TRVFLE_RECORD_ERROR(1027);
    return 0;
}

}  // namespace trvfle::detail
