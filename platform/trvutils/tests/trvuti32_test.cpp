// The utilities a job engine calls around a job.
#include <gtest/gtest.h>

#include <string>

#include "Station/trverr32/Trverr32.h"
#include "platform/trvutils/Trvuti32.h"
#include "testing/ports/LogLines.h"

namespace {

// Never called by these tests; its address only has to come back out of the kept record.
int Callback(WORD, double, LONG) { return 1; }

TEST(Trvuti32, InitKeepsACopyOfTheRecordAndClearForgetsIt)
{
    // Runs before the successful init, so the flag checked next shows that a null record sets
    // nothing.
    EXPECT_EQ(0, TRVUTILS_InitUtils(nullptr));
    EXPECT_FALSE(trvutils::CurrentUtilsState().initialised);

    TRVUtilsRecord record;
    record.dwEmulation = 0;
    record.callback = &Callback;
    EXPECT_EQ(1, TRVUTILS_InitUtils(&record));
    record.dwEmulation = 7;  // a copy: later changes of the caller's record do not count
    // A reference to the library's live state, so the checks after TRVUTILS_ClearUtils see the
    // cleared values without fetching it again.
    const trvutils::UtilsState& state = trvutils::CurrentUtilsState();
    EXPECT_TRUE(state.initialised);
    EXPECT_EQ(0u, state.record.dwEmulation);
    EXPECT_EQ(&Callback, state.record.callback);
    EXPECT_EQ(0u, state.record.dwReserved);

    EXPECT_EQ(1, TRVUTILS_StepCorrSetEngrStartPositionMM(12.5));
    EXPECT_EQ(12.5, state.engraveStartPositionMM);
    TRVUTILS_ClearUtils();
    EXPECT_FALSE(state.initialised);
    EXPECT_EQ(nullptr, state.record.callback);
    EXPECT_EQ(0.0, state.engraveStartPositionMM);
}

TEST(Trvuti32, EveryNumberedUtilitySaysItIsNotAvailable)
{
    testing_support::SendLogToFile();
    for (int code : {0, 17, 99}) {
        // Cleared on each pass, so that the 2008 checked below comes from this code's call and not
        // from the one before it.
        TRVERROR_ClearError();
        EXPECT_EQ(0, TRVUTILS_Utilities(code, 0.0, 0)) << code;
        EXPECT_EQ(2008u, TRVERROR_GetLastError()) << code;
        EXPECT_EQ(1, TRVERROR_IsError()) << code;
    }
    // The loop logs one line per code and only the one for 17 carries this text, hence a count of
    // 1 after three calls.
    EXPECT_EQ(1u, testing_support::CountLines("TRVUTILS_Utilities code 17 not available "));
}

TEST(Trvuti32, StoppingWithoutAMachineStillSucceeds)
{
    EXPECT_EQ(1, TRVUTILS_StopGoHomeNoWait());
}

}  // namespace
