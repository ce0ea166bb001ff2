// First use of a pair is process-wide, so these run in a process of their own: a damaged block of
// the CIE table (damaged before anything uses the pair), and many threads using a pair first.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "Basic/APP/CcmCore/CCMColor.h"
#include "Basic/APP/CcmCore/CIEFactory.h"
#include "Basic/APP/CcmCore/detail/CIETable.h"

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

TEST(CIEFactoryFirstUse, ConcurrentFirstUseBuildsEachObjectOnce)
{
    constexpr int kThreads = 8;
    CIEFactory* factories[kThreads] = {};
    IColorSpace* spaces[kThreads] = {};
    ISpectralSpace* spectral[kThreads] = {};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            CIEFactory& factory = CIEFactory::getInstance(CIE_F7, CIE_2Degree);
            factories[t] = &factory;
            spaces[t] = factory.getColorSpace(CIEFactory::CS_Luv);
            spectral[t] = factory.getSpectralSpace();
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(factories[t], CIEFactory::_instance[7][0]);
        EXPECT_EQ(spaces[t], spaces[0]);
        EXPECT_EQ(spectral[t], spectral[0]);
    }
}

}  // namespace
