// The I/O board: frames and handshakes on the controller model, receive faults, repetitions,
// the busy flag, bad pointers and the machine inputs.
#include "Station/card7000/tests/CardTest.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Station/card7000/GVL7000.h"
#include "testing/ports/ControllerModel.h"

namespace card7000_test {
namespace {

using testing_support::ControllerModel;
using Frames = ControllerModel::Frames;
using Fault = ControllerModel::Fault;

using ControllerLink = CardTest;

// The writes of one byte in the PC's handshake when the controller takes it at once.
void AddByte(std::vector<Step>& steps, BYTE b)
{
    // Bit 8 is the strobe and is low while it is active; the data byte is on the lines before it
    // falls and after it rises. For 0x41 the writes are 0xFFFF, 0xFF41, 0xFE41, 0xFF41.
    for (WORD value : {WORD{0xFFFF}, WORD(0xFF00 | b), WORD(0xFE00 | b), WORD(0xFF00 | b)})
        steps.push_back(Step::Out(0xC300, value));
}

size_t SleepsOf(const std::vector<Step>& steps, const Step& sleep)
{
    // Only steps equal in kind and duration count, so a 1 ms sleep is not mixed up with the 150 ms
    // rest between repetitions.
    return static_cast<size_t>(std::count(steps.begin(), steps.end(), sleep));
}

size_t LinesStartingWith(const std::string& prefix)
{
    size_t n = 0;
    // Searching backwards from position 0 can match only at the start of the line, and the
    // comparison adds 1 or 0. The log grows through the whole test, so callers that need one
    // case's lines subtract an earlier count.
    for (const std::string& line : LogLines())
        n += line.rfind(prefix, 0) == 0;
    return n;
}

TEST_F(ControllerLink, FramesGoOutByteByByteInTheHandshake)
{
    struct Case {
        const char* name;
        Frames frames;
        int (*send)(const char*);
        std::vector<BYTE> bytes;
        bool waitsBeforeTheFrameCheck;
    };
    // The length byte counts the text and two checksum bytes but not itself: "AB" gives 2 + 2 = 4,
    // sent as 0x84 in the 8000 frame. In the 7000 frame the checksum is the sum of the text, 0x41
    // + 0x42 = 0x83, low byte first.
    const Case cases[] = {
        {"8000", Frames::k8000, GVL8000_RepSendTxt, {0x84, 0x41, 0x42, 0x03, 0x00}, false},
        {"7000", Frames::k7000, GVL7000_RepSendTxt, {0x04, 0x41, 0x42, 0x83, 0x00}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerModel controller(sim, c.frames);
        // Drops the steps of the case before, as the golden list holds one frame only.
        sim.ClearEvents();
        EXPECT_EQ(1, c.send("AB"));
        EXPECT_EQ(c.bytes, controller.BytesTaken());
        EXPECT_EQ(std::vector<std::string>{"AB"}, controller.Received());
        std::vector<Step> golden;
        for (BYTE b : c.bytes)
            AddByte(golden, b);
        // The golden list is compared in order, so the 500 us wait has to follow the last checksum
        // byte. The 8000 form must show no wait at all.
        if (c.waitsBeforeTheFrameCheck)
            golden.push_back(Step::DelayUs(500));
        EXPECT_TRUE(testing_support::MatchesGolden(sim.WritesAndSleeps(), golden));
    }
}

TEST_F(ControllerLink, TextsUpTo250BytesGoOutWhole)
{
    ControllerModel controller(sim, Frames::k7000);
    // The longest text allowed: its length byte is 250 + 2 = 252, and with that byte itself 253
    // bytes go out.
    const std::string longest(250, 'X');
    EXPECT_EQ(1, GVL7000_RepSendTxt(longest.c_str()));
    EXPECT_EQ(253u, controller.BytesTaken().size());
    EXPECT_EQ(252, controller.BytesTaken().front());
    EXPECT_EQ(std::vector<std::string>{longest}, controller.Received());

    // One byte more never reaches the port.
    sim.ClearEvents();
    const std::string tooLong(251, 'X');
    EXPECT_EQ(0, GVL7000_RepSendTxt(tooLong.c_str()));
    // The rests between the repetitions may appear as delays, but a single read or write would
    // mean that the refused text got as far as the port.
    for (const PortEvent& event : sim.Events())
        EXPECT_EQ(PortEvent::Kind::kDelay, event.kind);
    EXPECT_GE(CountLines("String in SendTxt zu lang! "), 1u);
    EXPECT_EQ(253u, controller.BytesTaken().size());
}

TEST_F(ControllerLink, The8000LengthByteKeepsBit7AboveOneHundredAndTwentyFiveCharacters)
{
    ControllerModel controller(sim, Frames::k8000);
    const std::string text(200, 'A');
    // Only the first byte matters here, so the result of the send is not checked.
    GVL8000_RepSendTxt(text.c_str());
    ASSERT_GE(controller.BytesTaken().size(), 1u);
    // From 126 characters on the length is 128 or more and has bit 7 set already. Here 202 is
    // 0xCA, and setting the bit changes nothing.
    EXPECT_EQ(202 | 0x80, controller.BytesTaken().front());
}

TEST_F(ControllerLink, ReceivedFramesAreCheckedAndFaultsFailTheReceive)
{
    struct Case {
        const char* name;
        Fault fault;
        const char* reply;
        int result;
        const char* answer;      // null: not checked
        const char* logLine;     // a line the receive writes, or null
    };
    // With two checksum bytes counted in, a length of 1 is too short even for an empty text, and
    // 251 would mean 249 characters and a terminator, one byte more than the answer buffer holds.
    // The sum of "OK" is 0x4F + 0x4B = 0x9A, so the bad checksum is the one that arrives as 9b.
    const Case cases[] = {
        {"length byte 1", Fault::kLengthByte1, "OK", 0, nullptr, nullptr},
        {"length byte 251", Fault::kLengthByte251, "OK", 0, nullptr, nullptr},
        {"empty answer", Fault::kNone, "", 1, "", nullptr},
        {"answer", Fault::kNone, "OK 12", 1, "OK 12", nullptr},
        {"bad checksum", Fault::kBadChecksum, "OK", 0, nullptr, "ReceiveTxt8000 Fehler in checksumme Soll: 9b  Ist: 9a"},
        {"never strobes", Fault::kByteTimeout, "OK", 0, nullptr, "ReceiveByte8000 PC not ready to receive, timeout 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerModel controller(sim, Frames::k8000);
        controller.SetAnswer("ST", c.reply);
        controller.SetFault(c.fault);
        // The log is not emptied between cases, so the lines of earlier cases are counted first
        // and taken off below.
        const size_t receiveLinesBefore = LinesStartingWith("ReceiveTxt8000") + LinesStartingWith("ReceiveByte8000");
        char answer[249];
        // The filler shows that the receive itself ends the string: an untouched buffer could not
        // compare equal to the empty answer.
        std::memset(answer, '#', sizeof answer);
        EXPECT_EQ(c.result, GVL8000_SingleReceiveTxt("ST?", answer));
        if (c.answer != nullptr) {
            EXPECT_STREQ(c.answer, answer);
        }
        const size_t receiveLines =
            LinesStartingWith("ReceiveTxt8000") + LinesStartingWith("ReceiveByte8000") - receiveLinesBefore;
        if (c.logLine != nullptr) {
            EXPECT_EQ(1u, CountLines(c.logLine));
        } else {
            EXPECT_EQ(0u, receiveLines);
        }
    }
}

TEST_F(ControllerLink, AControllerThatNeverStrobesFailsAfterThirtyThousandPolls)
{
    ControllerModel controller(sim, Frames::k8000);
    controller.SetAnswer("ST", "OK");
    controller.SetFault(Fault::kByteTimeout);
    // A plain send works in spite of the fault, so the failure below comes from the receive and
    // not from sending the command.
    ASSERT_EQ(1, GVL8000_RepSendTxt("ST"));
    sim.ClearEvents();
    const uint64_t start = sim.Clock().Elapsed();
    char answer[249];
    EXPECT_EQ(0, GVL8000_SingleReceiveTxt("ST", answer));
    // The send's polls are few; the receive polls 30 000 times, 10 us apart.
    EXPECT_GE(sim.ReadCount(0xC300), 30000u);
    // The margin of 100 leaves room for the polls of the command's send but not for a second round
    // of receiving.
    EXPECT_LT(sim.ReadCount(0xC300), 30100u);
    const uint64_t elapsed = sim.Clock().Elapsed() - start;
    // 30 000 polls of 10 us make 300 ms. The upper limit also shows that the single receive does
    // not repeat.
    EXPECT_GT(elapsed, 299'000'000u);
    EXPECT_LT(elapsed, 400'000'000u);
}

TEST_F(ControllerLink, The7000ReceiveWaitsAMillisecondBeforeReleasingEachAcknowledge)
{
    ControllerModel controller(sim, Frames::k7000);
    controller.SetAnswer("ST", "OK");
    char answer[249];
    ASSERT_EQ(1, GVL7000_RepReceiveTxt("ST", answer));
    EXPECT_STREQ("OK", answer);
    // Length, two text bytes and two checksum bytes.
    EXPECT_EQ(5u, SleepsOf(sim.WritesAndSleeps(), Step::SleepMs(1)));
    const std::vector<WORD> writes = sim.WritesTo(0xC300);
    // 0xFDFF has only bit 9 low, the PC's acknowledge. It is written once for each byte received,
    // while the strobes of the command's send use bit 8 and are not counted.
    EXPECT_EQ(5u, static_cast<size_t>(std::count(writes.begin(), writes.end(), 0xFDFF)));
}

TEST_F(ControllerLink, EmulationAnswersEveryReceiveWithoutPortAccess)
{
    Emulate();
    char answer[249];
    EXPECT_EQ(1, GVL7000_RepReceiveTxt("ST", answer));
    EXPECT_STREQ("Emulation", answer);
    EXPECT_EQ(1, GVL8000_RepReceiveTxt("ST", answer));
    EXPECT_STREQ("Emulation", answer);
    EXPECT_EQ(1, GVL8000_SingleReceiveTxt("ST", answer));
    EXPECT_STREQ("Emulation", answer);
    // Emulated sends report success as well, though no controller model exists in this test.
    EXPECT_EQ(1, GVL7000_RepSendTxt("AB"));
    EXPECT_EQ(1, GVL8000_RepSendTxt("AB"));
    EXPECT_TRUE(sim.Events().empty());
}

TEST_F(ControllerLink, SendsAreRepeatedFiveTimesThenError2142)
{
    struct Case {
        const char* name;
        Frames frames;
        int (*send)(const char*);
        const char* eachFailure;
        const char* last;
        size_t waits;
    };
    const Case cases[] = {
        {"7000", Frames::k7000, GVL7000_RepSendTxt, "Error RepSendTxt 'AB' ", "RepSendTxt returned with error ", 5},
        {"8000", Frames::k8000, GVL8000_RepSendTxt, "Error RepSendTxt8000 'AB' ", "RepSendTxt8000 returned with error ", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before leaves 2142 recorded, which would let this case pass without recording
        // anything itself.
        TRVERROR_ClearError();
        ControllerModel controller(sim, c.frames);
        controller.SetFault(Fault::kFrameNotOk);
        sim.ClearEvents();
        EXPECT_EQ(0, c.send("AB"));
        // The controller got the whole text five times, so each round sends the complete frame
        // again and fails only at the frame check.
        EXPECT_EQ(5u, controller.Received().size());
        EXPECT_EQ(5u, CountLines(c.eachFailure));
        EXPECT_EQ(1u, CountLines(c.last));
        // The 7000 form rests after each failure, the fifth included, hence five waits and not
        // four. The 8000 form repeats at once.
        EXPECT_EQ(c.waits, SleepsOf(sim.WritesAndSleeps(), Step::SleepMs(150)));
        EXPECT_EQ(2142u, TRVERROR_GetLastError());
    }
    // Counted after both cases: each form writes its own line, so five of each show that neither
    // wrote the other's.
    EXPECT_EQ(5u, CountLines("SendTxt WGT_COM_ERROR "));
    EXPECT_EQ(5u, CountLines("SendTxt8000 WGT_COM_ERROR "));
}

TEST_F(ControllerLink, AReceiveFailingFiveTimesRecords2143)
{
    ControllerModel controller(sim, Frames::k7000);
    controller.SetAnswer("ST", "OK");
    controller.SetFault(Fault::kBadChecksum);
    char answer[249];
    EXPECT_EQ(0, GVL7000_RepReceiveTxt("ST", answer));
    // Each round fails once at the checksum, while the closing line and error 2143 come only after
    // the fifth.
    EXPECT_EQ(5u, CountLines("ReceiveTxt Fehler in checksumme "));
    EXPECT_EQ(5u, CountLines("Error RepReceiveTxT 'ST' "));
    EXPECT_EQ(1u, CountLines("RepReceiveTxt returned with error "));
    EXPECT_EQ(2143u, TRVERROR_GetLastError());
}

TEST_F(ControllerLink, BothReceiveFormsWaitBetweenTheirFiveRounds)
{
    // The 8000 exchange is repeated as the 7000 one is, its 150 ms rest included: the
    // controller gets the same time to recover before the command is sent again.
    struct Case {
        const char* name;
        Frames frames;
        int (*receive)(const char*, char*);
        const char* checksumLine;
    };
    const Case cases[] = {
        {"7000", Frames::k7000, GVL7000_RepReceiveTxt, "ReceiveTxt Fehler in checksumme "},
        {"8000", Frames::k8000, GVL8000_RepReceiveTxt, "ReceiveTxt8000 Fehler in checksumme Soll: 9b  Ist: 9a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRVERROR_ClearError();
        ControllerModel controller(sim, c.frames);
        controller.SetAnswer("ST", "OK");
        controller.SetFault(Fault::kBadChecksum);
        sim.ClearEvents();
        // Both forms write the same line for a failed round, so the second case starts with five
        // lines already in the log.
        const size_t before = CountLines("Error RepReceiveTxT 'ST' ");
        char answer[249];
        EXPECT_EQ(0, c.receive("ST", answer));
        // The command itself goes out again in each round; the receive does not merely wait for
        // another answer.
        EXPECT_EQ(5u, controller.Received().size());
        EXPECT_EQ(5u, CountLines(c.checksumLine));
        EXPECT_EQ(before + 5, CountLines("Error RepReceiveTxT 'ST' "));
        EXPECT_EQ(5u, SleepsOf(sim.WritesAndSleeps(), Step::SleepMs(150)));
        EXPECT_EQ(2143u, TRVERROR_GetLastError());
    }
    // One closing line from each case, since the 8000 form uses the text of the 7000 form here
    // too.
    EXPECT_EQ(2u, CountLines("RepReceiveTxt returned with error "));
}

TEST_F(ControllerLink, ASendWhoseReadyNeverRisesSucceeds)
{
    ControllerModel controller(sim, Frames::k7000);
    controller.SetFault(Fault::kNoAcknowledge);
    // A missing acknowledge is not treated as an error. A result of 1 therefore does not prove
    // that the controller took the text.
    EXPECT_EQ(1, GVL7000_RepSendTxt("AB"));
    EXPECT_FALSE(TRVERROR_IsError());
}

TEST_F(ControllerLink, ASecondRepReceiveWhileOneRunsLeavesAnEmptyAnswerAndFails)
{
    ControllerModel controller(sim, Frames::k8000);
    controller.SetAnswer("ST", "OK");
    int innerResult = -1;
    char inner[249];
    // The old content must be gone after the refused call, so that a caller who ignores the result
    // does not read an earlier answer.
    std::strcpy(inner, "stale answer");
    bool entered = false;
    // The hook runs after a port write of the outer exchange, at a moment when that exchange holds
    // the busy flag. The guard lets the inner call start only once, however many writes follow.
    controller.SetAfterWrite([&](WORD) {
        if (entered)
            return;
        entered = true;
        innerResult = GVL8000_RepReceiveTxt("XY", inner);
    });
    char answer[249];
    // The refused inner call must leave the running exchange undisturbed, so the outer answer
    // arrives complete.
    EXPECT_EQ(1, GVL8000_RepReceiveTxt("ST", answer));
    EXPECT_STREQ("OK", answer);
    EXPECT_EQ(0, innerResult);
    EXPECT_STREQ("", inner);
    EXPECT_EQ(1u, CountLines("RepReceiveTxt8000 is already in use "));
    EXPECT_EQ(1u, CountLines("wanted string to send XY "));
    // A refusal because of the busy flag is only logged; unlike five failed rounds it records no
    // error.
    EXPECT_FALSE(TRVERROR_IsError());
    // The flag is free again afterwards.
    controller.SetAfterWrite(nullptr);
    EXPECT_EQ(1, GVL8000_RepReceiveTxt("ST", answer));
}

TEST_F(ControllerLink, ResettingTheLibraryStateFreesTheBusyFlag)
{
    // A second exchange starts from inside the first one's first write; before it the library
    // state is reset, or not. Emulated, the second exchange touches no port of the first.
    struct Case {
        const char* name;
        bool reset;
        int innerResult;
        const char* innerAnswer;
    };
    // The held case is refused although emulation is on, so the busy flag is checked before the
    // emulated answer is given.
    const Case cases[] = {
        {"held", false, 0, ""},
        {"reset", true, 1, "Emulation"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerModel controller(sim, Frames::k8000);
        controller.SetAnswer("ST", "OK");
        int innerResult = -1;
        char inner[249];
        std::strcpy(inner, "stale answer");
        bool entered = false;
        controller.SetAfterWrite([&](WORD) {
            if (entered)
                return;
            entered = true;
            // The reset comes in the middle of the outer exchange and clears the output shadow
            // too; the outer exchange must still finish with its answer.
            if (c.reset)
                card7000::ResetPortShadows();
            // Emulation is on only around the inner call. Left on, it would also cut the rest of
            // the outer exchange off from the port.
            CARD7000_SetEmulation(1);
            innerResult = GVL8000_RepReceiveTxt("XY", inner);
            CARD7000_SetEmulation(0);
        });
        char answer[249];
        EXPECT_EQ(1, GVL8000_RepReceiveTxt("ST", answer));
        EXPECT_STREQ("OK", answer);
        EXPECT_EQ(c.innerResult, innerResult);
        EXPECT_STREQ(c.innerAnswer, inner);
        // Only the outer command reached the controller; "XY" here would mean that the inner call
        // had used the port.
        EXPECT_EQ((std::vector<std::string>{"ST"}), controller.Received());
    }
}

TEST_F(ControllerLink, NullTextsAndAnswersFailBeforeThePort)
{
    char answer[249];
    struct Case {
        const char* name;
        // One signature for sends and receives, so that a single table holds both; lambdas without
        // captures convert to this pointer type.
        int (*call)(char*);
        const char* line;
    };
    const Case cases[] = {
        {"7000 send", [](char*) { return GVL7000_RepSendTxt(nullptr); }, "GVL7000_RepSendTxt: null text or answer pointer"},
        {"8000 send", [](char*) { return GVL8000_RepSendTxt(nullptr); }, "GVL8000_RepSendTxt: null text or answer pointer"},
        {"7000 receive, no command", [](char* a) { return GVL7000_RepReceiveTxt(nullptr, a); },
         "GVL7000_RepReceiveTxt: null text or answer pointer"},
        {"8000 receive, no answer", [](char*) { return GVL8000_RepReceiveTxt("ST", nullptr); },
         "GVL8000_RepReceiveTxt: null text or answer pointer"},
        {"single receive, no answer", [](char*) { return GVL8000_SingleReceiveTxt("ST", nullptr); },
         "GVL8000_SingleReceiveTxt: null text or answer pointer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(0, c.call(answer));
        EXPECT_EQ(1u, CountLines(c.line));
    }
    // Not even a delay is recorded, so a null pointer is refused before the repetition loop could
    // rest.
    EXPECT_TRUE(sim.Events().empty());
}

TEST_F(ControllerLink, MachineInputsAreReadFromTheSamePort)
{
    struct Case {
        WORD inputs;
        int rapport, ready, wheel, xenon;
    };
    // Bit 12 clears the first result and bit 13 the second, so both are 1 when the inputs read
    // zero. Bit 11 sets the wheel and the xenon result together. 0x3800 has all three bits set and
    // turns all four results round.
    const Case cases[] = {
        {0x0000, 1, 1, 0, 0},
        {0x0800, 1, 1, 1, 1},
        {0x1000, 0, 1, 0, 0},
        {0x2000, 1, 0, 0, 0},
        {0x3800, 0, 0, 1, 1},
    };
    ControllerModel controller(sim, Frames::k7000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inputs);
        controller.SetInputs(c.inputs);
        EXPECT_EQ(c.rapport, GVL7000_TestRapportStand());
        EXPECT_EQ(c.ready, GVL7000_TestDeviceReady());
        EXPECT_EQ(c.wheel, GVL7000_TestRechtesRadHinten());
        EXPECT_EQ(c.xenon, GVL7000_IsXenonOn());
    }
    Emulate();
    EXPECT_EQ(1, GVL7000_TestRapportStand());
    EXPECT_EQ(1, GVL7000_TestDeviceReady());
    EXPECT_EQ(0, GVL7000_TestRechtesRadHinten());
    // In emulation the wheel and xenon results differ, although on the real port they come from
    // the same bit: the emulated values are fixed for each call.
    EXPECT_EQ(1, GVL7000_IsXenonOn());
    EXPECT_EQ(1, GVL7000_InitPowerOn());
    EXPECT_TRUE(sim.Events().empty());
}

TEST_F(ControllerLink, WithoutBoardObjectsTheExportsFail)
{
    // The fixture created the objects, so they have to be deleted here to reach the exports' check
    // for a missing board.
    CARD7000_DeleteCardObjects();
    char answer[249];
    EXPECT_EQ(0, GVL8000_RepReceiveTxt("ST", answer));
    EXPECT_EQ(0, GVL7000_InitPowerOn());
    EXPECT_EQ(1u, CountLines("GVL8000_RepReceiveTxt: no board object (CARD7000_CreateCardObjects not called)"));
    EXPECT_TRUE(sim.Events().empty());
}

}  // namespace
}  // namespace card7000_test
