// A damaged block of the CIE table. First use is process-wide, so this runs in its own process:
// the damage is made before anything uses the pair.
#include <gtest/gtest.h>

#include "CcmCore/CCMColor.h"
#include "CcmCore/CIEFactory.h"
#include "CcmCore/detail/CIETable.h"

namespace {

void ExpectChecksumError()
{
    try {
        CIEFactory::getInstance(CIE_D65, CIE_10Degree);
        ADD_FAILURE() << "no checksum error";
    } catch (const ZOCException& e) {
        EXPECT_EQ(e.getCode(), 514);
        EXPECT_EQ(e.getLevel(), 3);
        EXPECT_EQ(e.getMessage(), "checksum error");
        EXPECT_EQ(e.getContext(), "CIETable[4][1]");
    }
}

TEST(CIETableChecksum, DamagedBlockFailsEveryFirstUseAndOnlyItsPair)
{
    for (int row = 0; row < kCIERows; ++row)
        CIETable[4][1][kCIEWeightsOffset + 3 * row] += 0.001;  // the X weights

    ExpectChecksumError();
    ExpectChecksumError();  // nothing was kept: the next first use checks again
    EXPECT_EQ(CIEFactory::_instance[4][1], nullptr);
    EXPECT_THROW(CCMColor(CIE_D65, CIE_10Degree), ZOCException);

    EXPECT_NO_THROW(CIEFactory::getInstance(CIE_D65, CIE_2Degree));
    EXPECT_NO_THROW(CIEFactory::getInstance(CIE_D50, CIE_10Degree));

    for (int row = 0; row < kCIERows; ++row)
        CIETable[4][1][kCIEWeightsOffset + 3 * row] -= 0.001;
    CIEFactory& repaired = CIEFactory::getInstance(CIE_D65, CIE_10Degree);
    EXPECT_EQ(CIEFactory::_instance[4][1], &repaired);
}

}  // namespace
