// The main of every test executable: each test runs in a data root of its own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/FreshDataRoot.h"

int main(int argc, char** argv)
{
    testing::InitGoogleMock(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new testing_support::FreshDataRoot);
    return RUN_ALL_TESTS();
}
