// Bus cycles: the register accesses of the board start, of the port's read, write, fast and
// burst cycles and of the bus check, as golden tables, and the words the bus takes from them.
#include <numeric>

#include "Driver/VELDDrv/SmartPort.h"
#include "Driver/VELDDrv/tests/DriverFixture.h"
#include "testing/kernel/Golden.h"
#include "testing/kernel/ScriptedBusUnit.h"

namespace velddrv_test {
namespace {

using testing_support::MatchesGolden;
using testing_support::ScriptedBusUnit;
using Lines = std::vector<std::string>;

// Each entry gives direction, width in bits, register offset and value. Four 32-bit patterns go to
// 252 and each is read back while 248 holds 0x0F. A 32-bit access at 252 also covers byte 253 and
// the word at 254, which later entries use on their own.
const Lines kBoardStart = {
    "W8 248 = 0x0F",      "W32 252 = 0x7777F777", "R32 252 = 0x7777F777", "W32 252 = 0x0000C000",
    "R32 252 = 0x0000C000", "W32 252 = 0xFFFFFFFF", "R32 252 = 0xFFFFFFFF", "W32 252 = 0xAAAAEAAA",
    "R32 252 = 0xAAAAEAAA", "W8 248 = 0x0E",        "W8 253 = 0xFF",        "W16 254 = 0xFFFF",
    "R8 240 = 0x00",      "W8 249 = 0x01",        "R8 240 = 0x00",
};

TEST_F(DriverTest, BoardStartRunsTheRegisterTestAndEnablesTheInterrupt)
{
    // The old bed has to go first: a plain assignment would build the new bed while the old one
    // still exists.
    bed_.reset();
    bed_ = std::make_unique<testing_support::KernelTestBed>(std::vector{MaskBoard(0)});
    // Recording is switched on before the load, because the accesses compared below are made while
    // the driver loads and starts the board.
    Bed().Board(0).Recorder().SetRecording(true);
    ASSERT_EQ(Bed().Load(&DriverEntry), kernel::STATUS_SUCCESS);
    EXPECT_TRUE(MatchesGolden(Bed().Board(0).Recorder().Accesses(), kBoardStart));
}

// A port of its own on a started board, with a unit that records what the bus takes.
class PortCycles : public DriverTest {
protected:
    void SetUp() override
    {
        // The port is opened at 0x8300 but its words arrive at 0x8000: the low ten address bits
        // are dropped (0x8300 & 0xFC00 = 0x8000).
        unit_ = std::make_shared<ScriptedBusUnit>(std::set<uint16_t>{0x8000, 0x8400, 0x0000});
        auto board = MaskBoard(0);
        board.config.extraUnits.push_back(unit_);
        Start({board});
        resources_ = Bed().Kernel().Bus().Resources(0);
        ASSERT_EQ(port_.Initialize(&resources_, &resources_, 0x8300, 1, true, true, false), kernel::STATUS_SUCCESS);
        // Accesses from the start and from Initialize are thrown away, so the tables hold just the
        // cycle under test.
        Recorder().Clear();
        Recorder().SetRecording(true);
    }
    kernel::board::BusRecorder& Recorder() { return Bed().Board(0).Recorder(); }
    std::vector<uint16_t> WordsAt(uint16_t address)
    {
        std::vector<uint16_t> words;
        for (auto& w : unit_->Writes())
            if (w.address == address)
                words.push_back(w.value);
        return words;
    }

    std::shared_ptr<ScriptedBusUnit> unit_;
    kernel::ResourceList resources_;
    velddrv::CSmartPort port_;
};

TEST_F(PortCycles, ReadCycle)
{
    unit_->QueueRead(0x8000, 0x4321);
    EXPECT_EQ(port_.inw(), 0x4321);
    // The idle byte at 253 is 0xC0 plus the address shifted right by ten: 0x8300 >> 10 = 0x20,
    // giving 0xE0. For the read, bit 6 drops (0xA0) until the data at 254 is taken. Register 248
    // goes to 0x02 for the cycle and back to 0x0E, the value the board start leaves.
    EXPECT_TRUE(MatchesGolden(Recorder().Accesses(),
                              Lines{"W8 248 = 0x02", "W8 253 = 0xE0", "R8 240 = 0x00", "W8 253 = 0xA0",
                                    "R8 240 = 0x00", "R16 254 = 0x4321", "W8 253 = 0xE0", "W8 248 = 0x0E",
                                    "R8 240 = 0x00"}));
    EXPECT_TRUE(MatchesGolden(Recorder().Cycles(), Lines{"BUS R 0x8000 0x4321"}));
}

TEST_F(PortCycles, PlainWriteOnceAlsoForCountZero)
{
    const Lines once = {"W8 253 = 0xE0", "W16 254 = 0x1234", "R8 240 = 0x00", "W8 253 = 0x60",
                        "R8 240 = 0x00", "W8 253 = 0xE0",    "R8 240 = 0x00"};
    // A count of 0 must give the same trace and the same single word as a count of 1.
    for (uint32_t count : {1u, 0u}) {
        Recorder().Clear();
        unit_->ClearWrites();
        // Starting at 99 shows that outw replaces the sum and does not add to it.
        uint64_t sum = 99;
        port_.outw(0x1234, count, &sum);
        EXPECT_TRUE(MatchesGolden(Recorder().Accesses(), once)) << "count " << count;
        EXPECT_EQ(WordsAt(0x8000), (std::vector<uint16_t>{0x1234}));
        EXPECT_EQ(sum, 0x1234u);
    }
}

TEST_F(PortCycles, FastWritesPutStrobeAndDataInOneWrite)
{
    const uint16_t words[] = {0x0001, 0xBEEF};
    uint64_t sum = 0;
    port_.outwBuffer(words, 2, &sum);
    // One 32-bit write carries both parts: in 0x00016000 the byte for 253 is 0x60, the write
    // strobe with bit 7 low, and the upper half 0x0001 lands at 254.
    EXPECT_TRUE(MatchesGolden(Recorder().Accesses(),
                              Lines{"W8 253 = 0xE0", "R8 240 = 0x00", "W32 252 = 0x00016000", "W8 253 = 0xE0",
                                    "W32 252 = 0xBEEF6000", "W8 253 = 0xE0", "R8 240 = 0x00"}));
    EXPECT_EQ(WordsAt(0x8000), (std::vector<uint16_t>{0x0001, 0xBEEF}));
    EXPECT_EQ(sum, 0x0001u + 0xBEEF);
}

TEST_F(PortCycles, BurstsOfFourAndThreeWordsReachTheBusWordForWord)
{
    // Burst mode is switched by an ordinary fast write to another address: 0xE9 is 0xC0 | 0x29, so
    // the word 1 goes to 0x29 << 10 = 0xA400. The last two accesses put the port's own idle byte
    // back.
    const Lines switchOn = {"W8 253 = 0xE9", "R8 240 = 0x00", "W32 252 = 0x00016900", "W8 253 = 0xE9",
                            "R8 240 = 0x00", "W8 253 = 0xE0", "R8 240 = 0x00"};
    const Lines switchOff = {"W8 253 = 0xE9", "R8 240 = 0x00", "W32 252 = 0x00006900", "W8 253 = 0xE9",
                             "R8 240 = 0x00"};
    struct Case {
        std::vector<uint16_t> words;
        Lines strobes;
    };
    // In a burst the strobe byte alternates between 0x60 and 0xE0, one word per change, with no
    // idle write between. Both cases close with a zero word at 0xE0. That write must not show up
    // as an extra word, although zero is also valid data, as the second case's last word shows.
    const Case cases[] = {
        {{0x1111, 0x0000, 0x3333, 0x4444},
         {"W32 252 = 0x11116000", "W32 252 = 0x0000E000", "W32 252 = 0x33336000", "W32 252 = 0x4444E000",
          "W32 252 = 0x0000E000", "R8 240 = 0x00"}},
        {{0xAAAA, 0xBBBB, 0x0000},
         {"W32 252 = 0xAAAA6000", "W32 252 = 0xBBBBE000", "W32 252 = 0x00006000", "W32 252 = 0x0000E000",
          "R8 240 = 0x00"}},
    };
    for (const Case& c : cases) {
        Recorder().Clear();
        unit_->ClearWrites();
        uint64_t sum = 0;
        port_.outwBuffer(c.words.data(), static_cast<uint32_t>(c.words.size()), &sum, true);
        Lines golden = switchOn;
        golden.insert(golden.end(), c.strobes.begin(), c.strobes.end());
        golden.insert(golden.end(), switchOff.begin(), switchOff.end());
        EXPECT_TRUE(MatchesGolden(Recorder().Accesses(), golden)) << c.words.size() << " words";
        const auto taken = WordsAt(0x8000);
        EXPECT_EQ(taken, c.words);
        // The sum is checked against the words the unit took, not the ones passed in.
        EXPECT_EQ(sum, std::accumulate(taken.begin(), taken.end(), uint64_t{0}));
        EXPECT_FALSE(Bed().Board(0).BurstMode());
    }
}

TEST_F(PortCycles, CheckBusWritesAndReadsBackTheStrobeRegister)
{
    EXPECT_TRUE(port_.CheckBus());
    EXPECT_TRUE(MatchesGolden(Recorder().Accesses(),
                              Lines{"W8 253 = 0xF7", "R8 253 = 0xF7", "W8 253 = 0xC0", "R8 253 = 0xC0",
                                    "W8 253 = 0xFF", "R8 253 = 0xFF", "W8 253 = 0xEA", "R8 253 = 0xEA"}));
}

TEST_F(PortCycles, AnAddressBelow0x400IsRegisterZeroOfTheBus)
{
    // 0x03FF >> 10 is 0, so the idle byte is the bare 0xC0 and the word arrives at 0x0000.
    ASSERT_EQ(port_.Retarget(&resources_, &resources_, 0x03FF, false), kernel::STATUS_SUCCESS);
    port_.outw(0x5A5A);
    EXPECT_EQ(WordsAt(0x0000), (std::vector<uint16_t>{0x5A5A}));
    EXPECT_EQ(Recorder().Accesses().front(), (kernel::board::RegisterAccess{'W', 8, 253, 0xC0, 0}));
}

TEST_F(DriverTest, AStrobeThatReadsBackWrongFailsTheBusCheck)
{
    auto board = MaskBoard(0);
    board.config.faults.strobeReadsWrong = true;
    Start({board});
    // Opening runs the bus check, which the board now fails.
    kernel::NTSTATUS status = kernel::STATUS_SUCCESS;
    // The status starts as success, so an open that left it untouched would fail the expectation.
    Bed().Open(0, &status);
    EXPECT_EQ(status, kernel::STATUS_UNSUCCESSFUL);
}

}  // namespace
}  // namespace velddrv_test
