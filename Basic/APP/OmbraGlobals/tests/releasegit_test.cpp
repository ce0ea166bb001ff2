// The Global Interface Table's lifetime: a failed creation, and the end of the table with
// ReleaseGIT, after which nothing reaches the released table.
#include <gtest/gtest.h>

#include <thread>

#include "testing/fwhost/FakeLogger.h"
#include "Includes/OmbraGlobals.h"
#include "Basic/APP/OmbraGlobals/tests/OmbraTestSupport.h"

namespace {

TEST(GlobalInterfaceTable, CreationOutsideAnApartmentFailsWithCode11)
{
    int error = 0;
    int fetch = 0;
    std::thread([&] {
        error = ombratest::ErrorOf([] { GetGITNoAddRef(); });
        fetch = ombratest::ErrorOf([] {
            IObserver* observer = nullptr;
            DllGetObserver(&observer);
        });
    }).join();
    EXPECT_EQ(error, 11);
    EXPECT_EQ(fetch, 11);
    ombratest::Apartment apartment;
    IGlobalInterfaceTable* table = nullptr;
    EXPECT_EQ(ombratest::ErrorOf([&] { GetGIT(&table); }), 0);  // tried again, and made
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table, GetGITNoAddRef());
    table->Release();
}

TEST(GlobalInterfaceTable, CallsAfterReleaseGitFailAsAFailedCreation)
{
    ombratest::Apartment apartment;
    CComPtr<FakeLogger> logger = FakeLogger::Make();
    DllSetLogger(logger);
    DllLogMsg(4096, __FILE__, __LINE__, "Info: before");
    ASSERT_EQ(logger->Lines().size(), 1u);
    ReleaseGIT();
    IGlobalInterfaceTable* table = nullptr;
    EXPECT_EQ(ombratest::ErrorOf([&] { GetGIT(&table); }), 11);
    EXPECT_EQ(table, nullptr);
    EXPECT_EQ(ombratest::ErrorOf([] { GetGITNoAddRef(); }), 11);
    EXPECT_EQ(ombratest::ErrorOf([] {
                  ILogger* fetched = nullptr;
                  DllGetLogger(&fetched);
              }),
              11);
    EXPECT_EQ(ombratest::ErrorOf([&] { DllSetLogger(logger); }), 11);
    EXPECT_EQ(ombratest::ErrorOf([] { DllReleaseLogger(); }), 11);
    // The log entry never fails: the line is dropped.
    DllLogMsg(4096, __FILE__, __LINE__, "Info: after");
    DllLogMsg(4096, __FILE__, __LINE__, u"Info: after");
    EXPECT_EQ(logger->Lines().size(), 1u);
    ReleaseGIT();  // a second one is harmless
}

}  // namespace
