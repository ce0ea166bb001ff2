// The multi-beam resolution table: the resolutions factor / valve distance at which the valves'
// interlaced pattern covers every pixel once.
#include <cmath>
#include <numeric>

#include "Station/TrvDevice/TrvDev32.h"
#include "Station/en8io/TrvEn8io.h"
#include "Station/en8io/detail/LibraryState.h"
#include "Station/trverr32/Trverr32.h"
#include "platform/ports/Rtime32.h"

namespace {

constexpr double kMaxResolution = 100.0;
constexpr DWORD kMaxEntries = 254;
// The entry keeps the factor in 32 bits; a distance that needs larger ones lists nothing.
constexpr unsigned long long kMaxFactor = 0xFFFFFFFFull;

// A factor i qualifies when some j in 1..i gives (valves × j) mod i = 1: exactly when i > 1
// and i shares no divisor with the valve count.
bool HasInterlace(unsigned long long factor, DWORD valves)
{
    return factor > 1 && std::gcd(static_cast<unsigned long long>(valves) % factor, factor) == 1;
}

}  // namespace

extern "C" {

TRVEN8IO_API DWORD TRVEN8IO_GenerateMultibeamResolutions(TRVMultibeamResolution* table, DWORD valves,
                                                         double distance)
{
    EN8IO_ENTER();
    double minimum = 5.0;
    if (TRVDEVIC_MaschineIstMultiBeamKOX() == 1)
        minimum = 30.0;
    if (TRVDEVIC_MaschineIstFlexoKOR() == 1)
        minimum = 10.0;

    // A distance at or below 0, or not finite, would never let a resolution pass the maximum:
    // it counts as wrong like 0.
    if (!std::isfinite(distance) || distance <= 0.0) {
        TRVERROR_WriteToLOGFile("TRVEN8IO_GenerateMultibeamResolutions ValveDistance is wrong \n");
        en8io::ShowTimedNotice(" ValveDistance %3.3lf is wrong \n", distance);
        EN8IO_RECORD_ERROR(2109);
        return 0;
    }

    const DWORD start = REALTIME_GetSystemTickCount();
    DWORD count = 0;
    double last = 0.0;
    // Factors whose resolution stays below the minimum cannot be taken: the search starts near
    // the first one that can. A valve count of 0 allows no factor at all.
    const double first = std::floor(minimum * distance);
    if (valves != 0 && first < static_cast<double>(kMaxFactor)) {
        for (unsigned long long factor = first > 1.0 ? static_cast<unsigned long long>(first) : 1;; ++factor) {
            const double resolution = static_cast<double>(factor) / distance;
            if (resolution > kMaxResolution || count >= kMaxEntries || factor > kMaxFactor)
                break;
            if (HasInterlace(factor, valves) && resolution >= minimum && resolution > last) {
                if (table != nullptr) {
                    table[count].dbResolution = resolution;
                    table[count].dwFactor = static_cast<DWORD>(factor);
                }
                last = resolution;
                ++count;
            }
        }
    }
    TRVERROR_WriteToLOGFile("TRVEN8IO_GenerateMultibeamResolutions Sec: %3.3lf\n",
                            static_cast<double>(REALTIME_GetSystemTickCount() - start) * 0.001);
    if (count == 0) {
        en8io::ShowTimedNotice(" in GenerateMultibeamResolutions no valid entrys to calculate x-resolutions table\n");
        EN8IO_RECORD_ERROR(2109);
    }
    return count;
}

}  // extern "C"
