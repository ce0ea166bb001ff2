/*
 * Turns each recorded register access or bus cycle into a line of text and compares the lines with
 * the expected ones in order. Both overloads end in the same comparison, so they report a mismatch
 * alike.
 */
#include "testing/kernel/Golden.h"

namespace testing_support {
namespace {

::testing::AssertionResult Compare(const std::vector<std::string>& actual, const std::vector<std::string>& golden)
{
    // Stops at the first difference or at the end of the shorter table. Three matching lines
    // against five expected leave i at 3, which fails with nothing listed under "actual".
    size_t i = 0;
    while (i < actual.size() && i < golden.size() && actual[i] == golden[i])
        ++i;
    if (i == actual.size() && i == golden.size())
        return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure();
    failure << "tables differ at line " << i << "\n  expected:";
    // At most twelve lines of each table are shown, which keeps the message readable for long
    // recordings.
    for (size_t j = i; j < golden.size() && j < i + 12; ++j)
        failure << "\n    " << golden[j];
    failure << "\n  actual:";
    for (size_t j = i; j < actual.size() && j < i + 12; ++j)
        failure << "\n    " << actual[j];
    return failure;
}

}  // namespace

::testing::AssertionResult MatchesGolden(const std::vector<kernel::board::RegisterAccess>& actual,
                                         const std::vector<std::string>& golden)
{
    std::vector<std::string> lines;
    for (auto& a : actual)
        lines.push_back(kernel::board::FormatAccess(a));
    return Compare(lines, golden);
}

::testing::AssertionResult MatchesGolden(const std::vector<kernel::board::BusCycle>& actual,
                                         const std::vector<std::string>& golden)
{
    std::vector<std::string> lines;
    for (auto& c : actual)
        lines.push_back(kernel::board::FormatCycle(c));
    return Compare(lines, golden);
}

}  // namespace testing_support
