// The main of every test executable: each test runs in a data root of its own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "testing/TestHome.h"

namespace {

class FreshDataRoot : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { home_ = std::make_unique<testing_support::TestHome>(); }
    void OnTestEnd(const testing::TestInfo&) override { home_.reset(); }
    std::unique_ptr<testing_support::TestHome> home_;
};

}  // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleMock(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new FreshDataRoot);
    return RUN_ALL_TESTS();
}
