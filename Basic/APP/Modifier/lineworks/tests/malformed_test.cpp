// Malformed lines, as loaded from files: the operations that walk compressed units directly check
// them first and refuse a broken line with 4242, leaving every line as it was. A mutation run
// changes each unit of valid lines in turn and holds every operation to that: a valid result or
// a refusal that changed nothing (the sanitizer build catches any read outside the units).
#include <gtest/gtest.h>

#include "Basic/APP/Modifier/lineworks/tests/LineWorksTestSupport.h"
#include "testing/lines/LineContent.h"

using namespace lineworkstest;

namespace {

// Holds the line operations to one rule: a line whose units do not add up is refused, and the
// refusal leaves no trace. StateOf copies a line's units and sizes before a call, and comparing
// State objects afterwards reveals a change to either. The first tests use hand-made broken lines;
// the mutation test derives its lines from valid ones and passes each result to Judge. Judge
// accepts a success only if the line is still sound, and a failure only with the segment error and
// an equal State.
template <class T>
struct State {
    std::vector<T> units;
    LineSizes sizes;
    bool operator==(const State&) const = default;
};

template <class T>
State<T> StateOf(ILineData* line)
{
    return {UnitsOf<T>(line), SizesOf(line)};
}

// 3 x 7, the group 5 6, 2 x 9, with the used size cut before the last run's pixel.
CComPtr<ILineData> LastRunPastUsed()
{
    // A header below 0x80 is a run length and is followed by one value; 0x82 is the flag 0x80 with
    // a count of 2, followed by two pixels. The counts 3 + 2 + 2 give the stated 7 pixels, so
    // adding up the headers alone would not find the fault.
    CComPtr<ILineData> line = LineOf<uint8_t>({0x03, 0x07, 0x82, 0x05, 0x06, 0x02, 0x09}, 7, true);
    // Six units end at index 5, which holds the header 0x02. Its value at index 6 is now outside
    // the used part.
    line->SetUsedSize(6);
    return line;
}

TEST(LineWorksMalformed, LastRunPastTheUsedSize)
{
    LineWorksScope scope;
    CComPtr<ILineData> line = LastRunPastUsed();
    // The same line goes through each operation in this test, so this one snapshot serves them
    // all.
    const State<uint8_t> before = StateOf<uint8_t>(line);

    CComPtr<ILineShifter> shifter = MakeOperation<ILineShifter>(CLSID_LineShifter, PixmapType_L08Compressed);
    EXPECT_EQ(shifter->Do(line, ShiftMode_8BitRight, FALSE), E_FAIL);
    EXPECT_EQ(ErrorOf(shifter), LINES_E_SEGMENTS);
    EXPECT_EQ(StateOf<uint8_t>(line), before);

    CComPtr<ILineStepper> stepper = MakeOperation<ILineStepper>(CLSID_LineStepper, PixmapType_L08Compressed);
    EXPECT_EQ(stepper->SetLine(line, 0), E_FAIL);
    EXPECT_EQ(ErrorOf(stepper), LINES_E_SEGMENTS);
    unsigned int v = 0;
    // A refused SetLine leaves the stepper without a line, so a read gets the null-line error and
    // not the segment error again.
    EXPECT_EQ(stepper->GetPixelInc(&v), E_FAIL);  // nothing attached
    EXPECT_EQ(ErrorOf(stepper), LINEWORKS_E_NULLLINE);

    for (int32_t type : {PixmapType_L08Compressed, PixmapType_L08Expanded}) {
        SCOPED_TRACE(type);
        CComPtr<ILineFlipper> flipper = MakeOperation<ILineFlipper>(CLSID_LineFlipper, type);
        // The broken line is tried on either side of the flip, since both lines have to be checked
        // before anything is written.
        for (bool asSource : {true, false}) {
            CComPtr<ILineData> other = ExpandedLine<uint8_t>(std::vector<uint8_t>(7, 1));
            const State<uint8_t> otherBefore = StateOf<uint8_t>(other);
            const HRESULT hr = asSource ? flipper->Do(line, other, 0, 7, FALSE) : flipper->Do(other, line, 0, 7, FALSE);
            EXPECT_EQ(hr, E_FAIL);
            EXPECT_EQ(ErrorOf(flipper), LINES_E_SEGMENTS);
            EXPECT_EQ(StateOf<uint8_t>(line), before);
            // The other line starts expanded, so for the compressed type this also shows that it
            // was not converted before the refusal. The one pairing not compared is the expanded
            // flipper with the broken line as its target.
            if (type == PixmapType_L08Compressed || asSource) {
                EXPECT_EQ(StateOf<uint8_t>(other), otherBefore);
            }
        }
    }
}

TEST(LineWorksMalformed, HistogramRefusesAndCountsNothing)
{
    LineWorksScope scope;
    CComPtr<ILineData> line = LastRunPastUsed();
    const State<uint8_t> before = StateOf<uint8_t>(line);
    for (int32_t type : {PixmapType_L08Compressed, PixmapType_L08Expanded}) {
        SCOPED_TRACE(type);
        CComPtr<IHistogramAnalyzer> analyzer = MakeOperation<IHistogramAnalyzer>(CLSID_HistogramAnalyzer, type);
        // The counters start at 3 rather than 0, so both a partial count and a reset to zero would
        // show. The two bounds below start at 7 for the same reason.
        std::vector<uint64_t> counts(256, 3);
        EXPECT_EQ(analyzer->Do(line, counts.data()), E_FAIL);
        EXPECT_EQ(ErrorOf(analyzer), LINES_E_SEGMENTS);
        EXPECT_EQ(counts, std::vector<uint64_t>(256, 3));
        unsigned lower = 7, upper = 7;
        EXPECT_EQ(analyzer->ScanForFilledRegion(line, &lower, &upper), E_FAIL);
        EXPECT_EQ(ErrorOf(analyzer), LINES_E_SEGMENTS);
        EXPECT_EQ(lower, 7u);
        EXPECT_EQ(upper, 7u);
        EXPECT_EQ(StateOf<uint8_t>(line), before);
    }
}

TEST(LineWorksMalformed, LutRefusesAndMapsNothing)
{
    LineWorksScope scope;
    CComPtr<ILineData> line = LastRunPastUsed();
    const State<uint8_t> before = StateOf<uint8_t>(line);
    // The table maps everything to 1, a value none of the line's pixels has, so even one mapped
    // pixel would change the units.
    const std::vector<uint8_t> table(256, 1);
    for (int32_t type : {PixmapType_L08Compressed, PixmapType_L08Expanded}) {
        SCOPED_TRACE(type);
        CComPtr<ILutApplierLUT> applier = MakeOperation<ILutApplierLUT>(CLSID_LutApplierLUT, type);
        EXPECT_EQ(applier->Do(line, 0, 7, table.data(), OptimizeMode_None), E_FAIL);
        EXPECT_EQ(ErrorOf(applier), LINES_E_SEGMENTS);
        EXPECT_EQ(StateOf<uint8_t>(line), before);
    }
}

TEST(LineWorksMalformed, ExpandedSizesBeyondTheBuffer)
{
    LineWorksScope scope;
    // An expanded line that claims more pixels than its buffer holds.
    CComPtr<ILineData> line = ExpandedLine<uint8_t>({1, 2, 3});
    // The buffer holds 3 pixels and the line now claims 300; a walk that trusted the claim would
    // read 297 pixels too many.
    line->SetUncompressedSize(300);
    CComPtr<ILineShifter> shifter = MakeOperation<ILineShifter>(CLSID_LineShifter, PixmapType_L08Expanded);
    EXPECT_EQ(shifter->Do(line, ShiftMode_8BitLeft, FALSE), E_FAIL);
    EXPECT_EQ(ErrorOf(shifter), LINES_E_SEGMENTS);
    CComPtr<ILineStepper> stepper = MakeOperation<ILineStepper>(CLSID_LineStepper, PixmapType_L08Expanded);
    EXPECT_EQ(stepper->SetLine(line, 0), E_FAIL);
    EXPECT_EQ(ErrorOf(stepper), LINES_E_SEGMENTS);
    EXPECT_EQ(UnitsOf<uint8_t>(line), (std::vector<uint8_t>{1, 2, 3}));
}

template <class T>
class LineWorksMutation : public ::testing::Test {
protected:
    LineWorksScope scope_;
};
TYPED_TEST_SUITE(LineWorksMutation, UnitTypes);

// Each operation on the mutated line: S_OK with a valid line, or 4242 with the line unchanged.
template <class T>
void Judge(HRESULT hr, IUnknown* operation, ILineData* line, const State<T>& before)
{
    // A changed unit may still give a valid line, for instance when it was a pixel and not a
    // header. Success is therefore allowed, but the units must still make up a sound line.
    if (hr == S_OK) {
        EXPECT_TRUE(IsSoundCompressed<T>(line));
    } else {
        EXPECT_EQ(ErrorOf(operation), LINES_E_SEGMENTS);
        EXPECT_EQ(StateOf<T>(line), before);
    }
}

TYPED_TEST(LineWorksMutation, EveryUnitChangedInTurn)
{
    using T = TypeParam;
    constexpr uint32_t kLength = 120;
    constexpr T kTop = linekit::LineFormat<T>::kLiteralFlag;
    const int32_t type = PixmapTypeFor<T>(true);
    // The operations are made once and used for all mutations, so a refusal must also leave them
    // fit for the next line.
    CComPtr<ILineStepper> stepper = MakeOperation<ILineStepper>(CLSID_LineStepper, type);
    CComPtr<ILineShifter> shifter = MakeOperation<ILineShifter>(CLSID_LineShifter, type);
    CComPtr<ILineFlipper> flipper = MakeOperation<ILineFlipper>(CLSID_LineFlipper, type);
    CComPtr<IHistogramAnalyzer> histogram;
    // Made only for 8-bit and 16-bit units. For wider units the pointer stays null, and the same
    // condition further down keeps it from being used.
    if constexpr (sizeof(T) < 4)
        histogram = MakeOperation<IHistogramAnalyzer>(CLSID_HistogramAnalyzer, type);
    CComPtr<ILutApplierLUT> lut;
    if constexpr (sizeof(T) < 4)
        lut = MakeOperation<ILutApplierLUT>(CLSID_LutApplierLUT, type);
    for (lines::LineContent kind : {lines::LineContent::DesignLike, lines::LineContent::Worst}) {
        const std::vector<T> valid = UnitsOf<T>(CompressedLine<T>(lines::MakeLineContent<T>(kind, kLength, 8)));
        for (size_t at = 0; at < valid.size(); ++at) {
            // As headers, 0 means one run over the whole line and the bare flag one raw line; the
            // flag less one is the longest run. The neighbours of the old unit give counts that
            // are off by one. The flag plus 200 is a group longer than the 120 pixels, except in 8
            // bits, where 328 wraps to 72 and makes a plain run.
            for (T value : {T(0), kTop, T(kTop - 1), T(valid[at] + 1), T(valid[at] - 1), T(kTop + 200)}) {
                SCOPED_TRACE(testing::Message() << lines::LineContentName(kind) << " unit " << at << " = " << value);
                std::vector<T> units = valid;
                units[at] = value;
                CComPtr<ILineData> line = LineOf<T>(units, kLength, true);
                const State<T> before = StateOf<T>(line);
                // Starting at pixel 60 makes the stepper pass over earlier segments before the
                // first read.
                const HRESULT stepped = stepper->SetLine(line, kLength / 2);
                if (stepped == S_OK) {
                    unsigned int v = 0, n = 0;
                    // A line that SetLine accepted must serve all these reads; a fault found only
                    // while stepping would come too late.
                    for (int i = 0; i < 20; ++i)
                        ASSERT_EQ(stepper->GetPixelIncEx(&n, 0, &v), S_OK);
                    ASSERT_EQ(stepper->ReleaseLine(), S_OK);
                } else {
                    EXPECT_EQ(ErrorOf(stepper), LINES_E_SEGMENTS);
                }
                // Stepping only reads, so the line must be equal after success as well as after a
                // refusal.
                EXPECT_EQ(StateOf<T>(line), before);

                CComPtr<ILineData> target = CompressedLine<T>(std::vector<T>(kLength, T(1)));
                // The line judged is the source of the flip. The second call takes only the first
                // 40 pixels, so a fault may lie behind the part that is flipped.
                Judge<T>(flipper->Do(line, target, 0, int(kLength), FALSE), flipper, line, before);
                Judge<T>(flipper->Do(line, target, 0, int(kLength / 3), FALSE), flipper, line, before);
                if constexpr (sizeof(T) < 4) {
                    // Counted and scanned before the shift changes the line.
                    std::vector<uint64_t> counts(sizeof(T) == 1 ? 256 : 4096, 0);
                    const HRESULT counted = histogram->Do(line, counts.data());
                    Judge<T>(counted, histogram, line, before);
                    uint64_t total = 0;
                    for (uint64_t c : counts)
                        total += c;
                    // Either all 120 pixels are counted or none, so a refusal halfway through the
                    // count would fail here.
                    EXPECT_EQ(total, counted == S_OK ? kLength : 0);
                    unsigned lower = 0, upper = 0;
                    Judge<T>(histogram->ScanForFilledRegion(line, &lower, &upper), histogram, line, before);
                    const std::vector<T> table(counts.size(), T(1));
                    // The mapping works in place, so it gets a copy with the same units, and the
                    // shift below still sees the mutated line. The stretch covers pixels 10 to
                    // 109, which leaves both ends to be kept.
                    CComPtr<ILineData> copy = LineOf<T>(units, kLength, true);
                    Judge<T>(lut->Do(copy, 10, int(kLength - 20), table.data(), OptimizeMode_Complete), lut, copy, before);
                }
                Judge<T>(shifter->Do(line, ShiftMode_8BitRight, FALSE), shifter, line, before);
            }
        }
    }
}

}  // namespace
