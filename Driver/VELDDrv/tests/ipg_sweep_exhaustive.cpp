// Every accepted pulse count: the divider chain fits its registers and uses the remainder up.
#include <gtest/gtest.h>

#include "Driver/VELDDrv/VELDDrvDevice_IPG.h"

namespace {

TEST(IpgSweep, EveryCountFitsTheRegistersAndUsesTheRemainderUp)
{
    for (uint32_t p = velddrv::kIpgLowestPulses; p <= velddrv::kIpgHighestPulses; ++p) {
        const auto d = velddrv::ComputeIpgDividers(p);
        ASSERT_LT(d.slots[0], 1u << 16) << p;
        ASSERT_LT(d.slots[1], 1u << 16) << p;
        ASSERT_LT(d.slots[2], 1u << 20) << p;
        ASSERT_EQ(d.remainder, 0u) << p;
        ASSERT_EQ(d.q, 640000u / p) << p;
    }
}

}  // namespace
