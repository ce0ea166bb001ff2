// A job call that arrives while a job runs (from the application's callback, as a button handler
// would send it) is refused with 2140 and leaves the running job exactly as it would have run.
#include <cstring>

#include "Station/en8io/tests/en8io_fixture.h"
#include "testing/ports/TiffReader.h"

namespace en8io_test {
namespace {

// The row buffers are made for each job, so their addresses differ between runs.
std::string WithoutAddresses(const std::string& arguments)
{
    std::string text;
    for (size_t i = 0; i < arguments.size(); ++i) {
        text += arguments[i];
        if (arguments[i] == '@')
            while (i + 1 < arguments.size() && arguments[i + 1] != ',')
                ++i;
    }
    return text;
}

class ReentrancyTest : public En8ioTest {
protected:
    struct Run {
        int result = -1;
        std::vector<RecordingMachine::Call> calls;
        std::vector<unsigned char> setupCopy;  // the library's setup copy at the last row report
        std::vector<std::vector<uint8_t>> tiffLines;
    };

    // One run over two files; with `disturb`, a second EngraveAllFiles from the callback at the
    // third row report.
    Run RunTwoFiles(RecordingMachine* machine, bool disturb)
    {
        HTRV first = PatternSeparation(disturb ? "C:\\D1.SEP" : "C:\\U1.SEP");
        HTRV second = PatternSeparation(disturb ? "C:\\D2.SEP" : "C:\\U2.SEP", 3);
        CEngraveSetup setup = SetupFor({first, second});
        CEngraveSetup intruder = SetupFor({second});
        intruder.dbUmfang = 320.0;
        intruder.dwCalibValue = 7;

        Run run;
        int reports = 0;
        onMessage = [&](const Message& message) {
            if (message.type != en8io::kMsgRowsDone)
                return;
            const en8io::LibraryState& state = en8io::State();
            run.setupCopy.assign(reinterpret_cast<const unsigned char*>(state.setup),
                                 reinterpret_cast<const unsigned char*>(state.setup) + sizeof(CEngraveSetup));
            if (!disturb || ++reports != 3)
                return;
            EXPECT_EQ(0, TRVEN8IO_EngraveAllFiles(&intruder, kContext + 1));
            EXPECT_EQ(2140u, TRVERROR_GetLastError());
            // The running job sees no error and runs on.
            EXPECT_EQ(0, TRVERROR_IsError());
            EXPECT_NE(nullptr, en8io::State().job);
            // Every other job call is refused the same way.
            EXPECT_EQ(0, TRVEN8IO_FokusTest(&intruder, 100, kContext));
            TRVRingTestRecord rings{};
            EXPECT_EQ(0, TRVEN8IO_ShotFokusringe(&rings, kContext));
            EXPECT_EQ(0, TRVERROR_IsError());
        };
        if (machine != nullptr)
            machine->ClearCalls();
        run.result = TRVEN8IO_EngraveAllFiles(&setup, kContext);
        onMessage = nullptr;
        if (machine != nullptr)
            run.calls = machine->Calls();
        else
            run.tiffLines = testing_support::ReadTiff("C:\\_Emulate_01.tif").lines;
        return run;
    }
};

TEST_F(ReentrancyTest, ACallFromTheCallbackLeavesTheRunningJobAlone)
{
    RecordingMachine& machine = StartOnRecordingMachine({1, 2, 2});
    const Run undisturbed = RunTwoFiles(&machine, false);
    ASSERT_EQ(1, undisturbed.result) << TRVERROR_GetLastError();
    const size_t refusedBefore = trvdev32_test::CountLines("g_pCDoTheFiles already exist ");

    const Run disturbed = RunTwoFiles(&machine, true);
    EXPECT_EQ(undisturbed.result, disturbed.result);
    EXPECT_EQ(2140u, TRVERROR_GetLastError());
    EXPECT_EQ(refusedBefore + 3, trvdev32_test::CountLines("g_pCDoTheFiles already exist "));
    // The same machine calls, shutter and rows among them, in the same order.
    ASSERT_FALSE(undisturbed.calls.empty());
    EXPECT_EQ(undisturbed.calls.size(), disturbed.calls.size());
    for (size_t k = 0; k < undisturbed.calls.size() && k < disturbed.calls.size(); ++k) {
        EXPECT_EQ(undisturbed.calls[k].operation, disturbed.calls[k].operation) << k;
        EXPECT_EQ(WithoutAddresses(undisturbed.calls[k].arguments), WithoutAddresses(disturbed.calls[k].arguments))
            << undisturbed.calls[k].operation << " " << k;
    }
    // The setup copy the job reads was not overwritten by the refused call (the file handles
    // differ between the two runs, so compare the rest).
    ASSERT_EQ(undisturbed.setupCopy.size(), disturbed.setupCopy.size());
    CEngraveSetup a;
    CEngraveSetup b;
    std::memcpy(static_cast<void*>(&a), undisturbed.setupCopy.data(), sizeof a);
    std::memcpy(static_cast<void*>(&b), disturbed.setupCopy.data(), sizeof b);
    EXPECT_EQ(a.dbUmfang, b.dbUmfang);
    EXPECT_EQ(a.dwCalibValue, b.dwCalibValue);
    EXPECT_EQ(a.wFileCount, b.wFileCount);
    EXPECT_EQ(nullptr, en8io::State().job);
}

TEST_F(ReentrancyTest, TheRunningJobsTiffIsTheUndisturbedOne)
{
    record.dwOutputFile = 1;
    StartEngine();
    const Run undisturbed = RunTwoFiles(nullptr, false);
    ASSERT_EQ(1, undisturbed.result) << TRVERROR_GetLastError();
    ASSERT_FALSE(undisturbed.tiffLines.empty());
    const Run disturbed = RunTwoFiles(nullptr, true);
    EXPECT_EQ(1, disturbed.result);
    EXPECT_EQ(2140u, TRVERROR_GetLastError());
    EXPECT_TRUE(undisturbed.tiffLines == disturbed.tiffLines);
}

}  // namespace
}  // namespace en8io_test
