// Golden compare of register-access and bus-cycle tables: the recorded table, formatted one
// line per entry ("W8 248 = 0x0F"), against the expected lines; the failure message shows both
// tables from the first difference on.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kernel/board/BusRecorder.h"

namespace testing_support {

::testing::AssertionResult MatchesGolden(const std::vector<kernel::board::RegisterAccess>& actual,
                                         const std::vector<std::string>& golden);
::testing::AssertionResult MatchesGolden(const std::vector<kernel::board::BusCycle>& actual,
                                         const std::vector<std::string>& golden);

}  // namespace testing_support
