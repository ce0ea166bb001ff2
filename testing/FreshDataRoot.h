// FreshDataRoot: the GoogleTest listener that gives every test a data root of its own (a
// TestHome from test start to test end). The test mains install it; header-only.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "testing/TestHome.h"

namespace testing_support {

class FreshDataRoot : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { home_ = std::make_unique<TestHome>(); }
    void OnTestEnd(const testing::TestInfo&) override { home_.reset(); }
    std::unique_ptr<TestHome> home_;
};

}  // namespace testing_support
