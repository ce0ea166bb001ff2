// The line applier's cyclic walk, seen through a recording kernel table: which segments it hands
// to the kernels, with which argument lists, over lines of many lengths, starts and counts.
// Appliers made directly from LineWorksCore take the table installed here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "Basic/APP/Modifier/lineworks/detail/LineApplyKernels.h"
#include "Basic/APP/Modifier/lineworks/detail/LineWorksClasses.h"
#include "Basic/APP/Modifier/lineworks/tests/LineWorksTestSupport.h"
#include "testing/lines/LineContent.h"

using namespace lineworkstest;
using lineworks_detail::LineApplyKernels;

namespace {

// One kernel call as the recording table saw it; fields a kernel has not stay at -1 / null.
struct Geometry {
    // Kernels pass unsigned 32-bit numbers; held in 64 bits they are never negative, so -1 can
    // only mean that nothing was recorded.
    int64_t stride = -1, height = -1, x = -1, y = -1;
    // Compares all four fields, which lets the tests check a whole geometry at once.
    bool operator==(const Geometry&) const = default;
};
struct Call {
    // Points at a literal or at one of the name arrays below, both of which live as long as the
    // program, so copying a Call is harmless.
    const char* kernel = "";
    const void* src = nullptr;
    // Null is what the tests expect from the grey blend, so the unset state needs another value; a
    // null default would hide a kernel that recorded no alpha.
    const void* alpha = reinterpret_cast<const void*>(1);  // the blend kernels' alpha buffer
    Geometry srcGeometry;
    void* dst = nullptr;
    Geometry dstGeometry;
    // 64 bits wide so that the colour value 0xFFFFFFFF stays 4294967295 and is not mistaken for
    // the unset -1.
    int64_t value = -1;
    int opacity = -1;
    int everywhere = -1;
    int twoLevel = -1;
    int64_t w = -1, h = -1;
    int exact = -1;
    // Integers instead of bools, so that unset, off and on stay apart as -1, 0 and 1.
    int ranges[3] = {-1, -1, -1};
};

// Kernels are plain functions with no context argument, so the recorder has to write to a global.
// Calls stand in the order they were made, and a test must clear the list before a run it wants to
// look at alone.
std::vector<Call> g_calls;

// The fields every kernel has: the kernel, both buffers with their geometry, the rectangle.
Call CallOf(const char* kernel, const void* src, uint32_t ss, uint32_t sh, uint32_t sx, uint32_t sy, void* dst,
            uint32_t ds, uint32_t dh, uint32_t dx, uint32_t dy, uint32_t w, uint32_t h)
{
    // Starts from the unset defaults; each recorder then adds only the arguments its kernel really
    // has.
    Call c;
    c.kernel = kernel;
    c.src = src;
    c.srcGeometry = {ss, sh, sx, sy};
    c.dst = dst;
    c.dstGeometry = {ds, dh, dx, dy};
    c.w = w;
    c.h = h;
    return c;
}

template <class T>
struct Recorder {
    static void Blend(const T* src, const uint8_t* alpha, uint32_t ss, uint32_t sh, uint32_t sx, uint32_t sy, T* dst,
                      uint32_t ds, uint32_t dh, uint32_t dx, uint32_t dy, uint8_t opacity, uint8_t everywhere,
                      bool twoLevel, uint32_t w, uint32_t h, bool exact)
    {
        Call c = CallOf("blend", src, ss, sh, sx, sy, dst, ds, dh, dx, dy, w, h);
        c.alpha = alpha;
        c.opacity = opacity;
        c.everywhere = everywhere;
        c.twoLevel = twoLevel;
        c.exact = exact;
        g_calls.push_back(c);
    }
    // The colour blend has no alpha, everywhere or two-level argument, so those fields stay unset.
    // It records the same name as the grey one, and the tests tell them apart by width.
    static void ColourBlend(const T* src, uint32_t ss, uint32_t sh, uint32_t sx, uint32_t sy, T* dst, uint32_t ds,
                            uint32_t dh, uint32_t dx, uint32_t dy, uint8_t opacity, uint32_t w, uint32_t h, bool exact)
    {
        Call c = CallOf("blend", src, ss, sh, sx, sy, dst, ds, dh, dx, dy, w, h);
        c.opacity = opacity;
        c.exact = exact;
        g_calls.push_back(c);
    }
    // One body for the kernels that take a value, a mask, an opacity and the exact flag. The name
    // is a template argument, so each entry becomes a function of its own that knows what to
    // record. V is separate from T because the colour alpha rubber takes a byte.
    template <const char* kName, class V>
    static void Masked(V value, const uint8_t* mask, uint32_t ss, uint32_t sh, uint32_t sx, uint32_t sy, T* dst,
                       uint32_t ds, uint32_t dh, uint32_t dx, uint32_t dy, uint8_t opacity, uint32_t w, uint32_t h,
                       bool exact)
    {
        Call c = CallOf(kName, mask, ss, sh, sx, sy, dst, ds, dh, dx, dy, w, h);
        c.value = value;
        c.opacity = opacity;
        c.exact = exact;
        g_calls.push_back(c);
    }
    // The grey flat kernel: opacity and exact stay at -1, which ExpectArgumentLists checks for.
    static void Flat(T value, const uint8_t* mask, uint32_t ss, uint32_t sh, uint32_t sx, uint32_t sy, T* dst,
                     uint32_t ds, uint32_t dh, uint32_t dx, uint32_t dy, uint32_t w, uint32_t h)
    {
        Call c = CallOf("flat", mask, ss, sh, sx, sy, dst, ds, dh, dx, dy, w, h);
        c.value = value;
        g_calls.push_back(c);
    }
    // Shared by lighter and darker, which have the same arguments and no value or exact flag.
    template <const char* kName>
    static void Tone(const uint8_t* mask, uint32_t ss, uint32_t sh, uint32_t sx, uint32_t sy, T* dst, uint32_t ds,
                     uint32_t dh, uint32_t dx, uint32_t dy, uint8_t opacity, uint32_t w, uint32_t h,
                     const bool* ranges)
    {
        Call c = CallOf(kName, mask, ss, sh, sx, sy, dst, ds, dh, dx, dy, w, h);
        c.opacity = opacity;
        // The three switches are copied, so the record stays valid whatever becomes of the
        // caller's array after the call.
        for (int i = 0; i < 3; ++i)
            c.ranges[i] = ranges[i];
        g_calls.push_back(c);
    }
    static void TwoLevel(const T* src, uint32_t ss, uint32_t sh, uint32_t sx, uint32_t sy, T* dst, uint32_t ds,
                         uint32_t dh, uint32_t dx, uint32_t dy, uint32_t w, uint32_t h)
    {
        g_calls.push_back(CallOf("twoLevel", src, ss, sh, sx, sy, dst, ds, dh, dx, dy, w, h));
    }
};

// Named arrays, since a string literal cannot be a template argument. Tests compare the text and
// not the address: the grey flat recorder uses its own literal with the same text as kFlat.
constexpr char kDensity[] = "density";
constexpr char kFlat[] = "flat";
constexpr char kLighter[] = "lighter";
constexpr char kDarker[] = "darker";
constexpr char kRubber[] = "rubber";
constexpr char kAlphaRubber[] = "alphaRubber";

template <class T>
LineApplyKernels<T> RecordingTable()
{
    using R = Recorder<T>;
    using K = LineApplyKernels<T>;
    // Value-initialised, so an entry not assigned below is null and not random.
    LineApplyKernels<T> table{};
    // Grey and colour tables differ in the signatures of some entries, so the choice must be made
    // at compile time.
    if constexpr (K::kColour) {
        table.blend = R::ColourBlend;
        // The colour flat kernel takes opacity and exact, so it fits Masked; the grey one needs
        // the shorter Flat.
        table.blendDensityFlat = R::template Masked<kFlat, T>;
        // On colour the value is an alpha byte; on grey lines it is a whole pixel, hence V = T in
        // the other branch.
        table.alphaRubber = R::template Masked<kAlphaRubber, uint8_t>;
    } else {
        table.blend = R::Blend;
        table.blendDensityFlat = R::Flat;
        table.twoLevel = R::TwoLevel;
        table.alphaRubber = R::template Masked<kAlphaRubber, T>;
    }
    table.blendDensity = R::template Masked<kDensity, T>;
    table.lighter = R::template Tone<kLighter>;
    table.darker = R::template Tone<kDarker>;
    table.rubber = R::template Masked<kRubber, T>;
    return table;
}

// Installing passes an address, so the tables are globals that outlive the appliers made from
// them.
const LineApplyKernels<uint8_t> kRecording8 = RecordingTable<uint8_t>();
const LineApplyKernels<uint16_t> kRecording16 = RecordingTable<uint16_t>();
const LineApplyKernels<uint32_t> kRecording32 = RecordingTable<uint32_t>();

// Appliers made directly, with the recording table installed while they are created.
CComPtr<ILineApplier> RecordingApplier(int32_t type)
{
    // Builds an applier that records instead of blending, then puts the normal tables back. All
    // three widths are installed because the type may ask for any of them.
    lineworks_detail::InstallLineApplyKernels(&kRecording8);
    lineworks_detail::InstallLineApplyKernels(&kRecording16);
    lineworks_detail::InstallLineApplyKernels(&kRecording32);
    CComObject<CLineApplier>* object = nullptr;
    EXPECT_EQ(CComObject<CLineApplier>::CreateInstance(&object), S_OK);
    // CreateInstance hands the object over with a reference count of 0. This pointer takes the
    // first reference, so the object is owned before anything else uses it.
    CComPtr<IUnknown> held(object->GetUnknown());
    // This is the step at which the applier takes its table, so it has to come between installing
    // and removing.
    EXPECT_EQ(object->Create(reinterpret_cast<BYTE*>(&type), sizeof(type)), S_OK);
    // Null brings MathKit's table back, so appliers created later blend normally. The unit is
    // written out because it cannot be deduced from nullptr.
    lineworks_detail::InstallLineApplyKernels<uint8_t>(nullptr);
    lineworks_detail::InstallLineApplyKernels<uint16_t>(nullptr);
    lineworks_detail::InstallLineApplyKernels<uint32_t>(nullptr);
    CComPtr<ILineApplier> applier;
    // Takes a reference of its own before held lets go at the end of the function. If the
    // interface is missing the result is empty, which several tests assert against.
    held->QueryInterface(IID_ILineApplier, reinterpret_cast<void**>(&applier));
    return applier;
}

// The address is only borrowed from the line, for comparison with what a kernel received; nothing
// is read through it.
const void* BufferOf(ILineData* line)
{
    void* buffer = nullptr;
    line->GetLine(&buffer);
    return buffer;
}

class LineWorksApplierWalk : public ::testing::Test {
protected:
    // The list is global and would otherwise carry calls over from an earlier test.
    void SetUp() override { g_calls.clear(); }
    LineWorksScope scope_;
};

int64_t Mod(int64_t a, int64_t m)
{
    // Empty lines are among the sizes tested, and a remainder by 0 is undefined, so length 0 gives
    // 0. Otherwise -1 on a line of 7 gives 6.
    return m == 0 ? 0 : ((a % m) + m) % m;
}

// Works out the segments independently for each mix of lengths, starts and counts, compares them
// in order with the recorded calls, and then proves from the stretches alone that each pixel of
// the run was visited once.
TEST_F(LineWorksApplierWalk, EveryDestinationPixelOnceWithItsSourcePixel)
{
    // The expanded mode with expanded lines needs no change of form, so the buffers seen by the
    // kernels can be compared with those read afterwards.
    CComPtr<ILineApplier> applier = RecordingApplier(PixmapType_L08Expanded);
    ASSERT_NE(applier.p, nullptr);
    lines::LineRandom random(77);
    // 0 is the empty line, and 1 makes a line wrap after each pixel: a source of 1 with a
    // destination of 185,000 gives 185,000 segments.
    const uint32_t sizes[] = {0, 1, 7, 100, 185000};
    _LineApplyData record{};
    record.byOpacity = 201;
    for (uint32_t S : sizes) {
        // Built once per length and reused, which works because the recorder writes no pixels.
        CComPtr<ILineData> source = ExpandedLine<uint8_t>(std::vector<uint8_t>(S, 1));
        for (uint32_t D : sizes) {
            CComPtr<ILineData> target = ExpandedLine<uint8_t>(std::vector<uint8_t>(D, 2));
            // Two laps back lands on pixel 0, -1 on the last pixel, and S + 3 lies past the end:
            // for S = 7 that is 10, which is pixel 3.
            const int64_t srcStarts[] = {-2 * int64_t(S), -1, 0, int64_t(S) + 3, int64_t(random.Below(400000)) - 200000};
            const int64_t dstStarts[] = {-2 * int64_t(D), -1, 0, int64_t(D) + 3, int64_t(random.Below(400000)) - 200000};
            // Nothing to do for -1 and 0, one full lap for D, and D + 5 must be capped to one lap.
            const int64_t counts[] = {-1, 0, D, int64_t(D) + 5, int64_t(random.Below(400000))};
            for (int64_t srcStart : srcStarts) {
                for (int64_t dstStart : dstStarts) {
                    for (int64_t count : counts) {
                        SCOPED_TRACE(testing::Message() << "S " << S << " D " << D << " starts " << srcStart << "/"
                                                        << dstStart << " count " << count);
                        g_calls.clear();
                        const HRESULT hr = applier->DoBlend(source, int(srcStart), target, int(dstStart), int(count),
                                                            &record);
                        const int64_t n = std::min<int64_t>(count, D);
                        // An empty source is an error only when there are pixels to do. With n at
                        // 0 or below, as for an empty destination, the run goes on to the S_OK
                        // check.
                        if (n > 0 && S == 0) {
                            ASSERT_EQ(hr, E_FAIL);
                            EXPECT_EQ(ErrorOf(applier), OMBRA_E_EXCEPTION);
                            EXPECT_TRUE(g_calls.empty());
                            continue;
                        }
                        ASSERT_EQ(hr, S_OK);
                        // The segments: each the longest stretch in which neither line wraps.
                        int64_t s = Mod(srcStart, S);
                        int64_t d = Mod(dstStart, D);
                        // A count of -1 gives n = -1, which must mean no segments and not a
                        // negative remainder of work.
                        int64_t left = std::max<int64_t>(n, 0);
                        std::vector<std::pair<int64_t, int64_t>> covered;  // destination stretches
                        size_t call = 0;
                        const void* const sourceBuffer = BufferOf(source);
                        const void* const targetBuffer = BufferOf(target);
                        // A run walks up to 185,000 segments: each is compared plainly, and only a
                        // segment that differs goes through the assertions, which say how.
                        while (left > 0) {
                            // With S = 7, D = 100 and starts 6 and 97: first 1 pixel up to the
                            // source's end, then 2 up to the destination's end, then 5 up to the
                            // source's end again.
                            const int64_t piece = std::min({left, int64_t(S) - s, int64_t(D) - d});
                            // Too few calls: stop here, before reading past the end of the list.
                            if (call >= g_calls.size())
                                FAIL() << "only " << call << " segments, " << left << " pixels left";
                            const Call& c = g_calls[call++];
                            // Kernels get the whole line as a buffer one row high with the start
                            // as x, not a pointer moved to the start.
                            const Geometry srcGeometry{S, 1, s, 0};
                            const Geometry dstGeometry{D, 1, d, 0};
                            if (c.src != sourceBuffer || c.dst != targetBuffer || !(c.srcGeometry == srcGeometry) ||
                                !(c.dstGeometry == dstGeometry) || c.w != piece) {
                                EXPECT_EQ(c.src, sourceBuffer);
                                EXPECT_EQ(c.dst, targetBuffer);
                                EXPECT_EQ(c.srcGeometry, srcGeometry);
                                EXPECT_EQ(c.dstGeometry, dstGeometry);
                                EXPECT_EQ(c.w, piece);
                                // Leaves the test at the first wrong segment, since the ones after
                                // it would be wrong as well.
                                FAIL() << "segment " << call - 1;
                            }
                            covered.emplace_back(d, d + piece);
                            left -= piece;
                            // Unless the run has ended, at least one of the two positions returns
                            // to 0 here. Neither divisor can be 0: an empty source was handled
                            // above and an empty destination never enters the loop.
                            s = (s + piece) % S;
                            d = (d + piece) % D;
                        }
                        // The loop proved that no segment is missing; this proves that there is
                        // none too many.
                        EXPECT_EQ(call, g_calls.size());
                        // Pixel k of the run is destination (d0 + k) mod D with source (s0 + k) mod S:
                        // the segments above start where those fall, so every destination pixel of
                        // the run is visited once and no other: the stretches lie inside the line,
                        // none covers a pixel another covered, and together they hold the run's n
                        // pixels. (A map of the line's pixels, marked with memset: a run may have
                        // 185,000 stretches.)
                        std::vector<unsigned char> seen(D, 0);
                        int64_t visited = 0;
                        for (size_t k = 0; k < covered.size(); ++k) {
                            const auto [from, to] = covered[k];
                            // Has to come before the memory calls below, which rely on the stretch
                            // lying inside the map.
                            if (from < 0 || to > int64_t(D) || from > to)
                                FAIL() << "stretch " << k << " [" << from << ", " << to << ") outside the line";
                            // Finding a 1 means that an earlier stretch has already marked a pixel
                            // of this one.
                            if (std::memchr(seen.data() + from, 1, size_t(to - from)) != nullptr)
                                FAIL() << "stretch " << k << " [" << from << ", " << to << ") visits a pixel twice";
                            std::memset(seen.data() + from, 1, size_t(to - from));
                            visited += to - from;
                        }
                        // Inside the line, without overlap and n pixels in total: together that
                        // means n different pixels, once each.
                        EXPECT_EQ(visited, std::max<int64_t>(n, 0));
                    }
                }
            }
        }
    }
}

// The segment list of one run, checked pixel by pixel: (destination, source) pairs.
TEST_F(LineWorksApplierWalk, PairsOfAWrappingRun)
{
    // A small case that does not depend on how the run is cut into segments: only the pairing of
    // pixels counts.
    CComPtr<ILineApplier> applier = RecordingApplier(PixmapType_L08Expanded);
    CComPtr<ILineData> source = ExpandedLine<uint8_t>(std::vector<uint8_t>(7, 0));
    CComPtr<ILineData> target = ExpandedLine<uint8_t>(std::vector<uint8_t>(100, 0));
    _LineApplyData record{};
    // Source start -1 is pixel 6 of 7, and the 1000 pixels asked are capped at the destination's
    // 100.
    ASSERT_EQ(applier->DoBlend(source, -1, target, 97, 1000, &record), S_OK);
    // -1 marks a pixel not yet visited, which also makes a second visit visible.
    std::vector<int64_t> sourceOf(100, -1);
    for (const Call& c : g_calls) {
        for (int64_t k = 0; k < c.w; ++k) {
            const size_t d = size_t(c.dstGeometry.x + k);
            ASSERT_EQ(sourceOf[d], -1) << "pixel " << d << " visited twice";
            sourceOf[d] = c.srcGeometry.x + k;
        }
    }
    // k = 0 pairs pixel 97 with source 6, k = 1 pairs 98 with source 0, and k = 3 wraps to pixel 0
    // with source 2. A pixel left out would still hold -1 and fail.
    for (int64_t k = 0; k < 100; ++k)
        EXPECT_EQ(sourceOf[size_t((97 + k) % 100)], (6 + k) % 7) << k;
}

TEST_F(LineWorksApplierWalk, EmptyDestinationChangesNothing)
{
    for (int32_t type : {PixmapType_L08Compressed, PixmapType_L08Expanded}) {
        CComPtr<ILineApplier> applier = RecordingApplier(type);
        CComPtr<ILineData> source = ExpandedLine<uint8_t>({1, 2, 3});
        CComPtr<ILineData> target = ExpandedLine<uint8_t>({});
        _LineApplyData record{};
        EXPECT_EQ(applier->DoBlend(source, 0, target, 0, 10, &record), S_OK);
        // A start of -4 cannot be reduced by a length of 0, so the applier has to settle the empty
        // case without that division.
        EXPECT_EQ(applier->DoBlendDensity(source, 2, target, -4, 1, &record), S_OK);
        // Success alone is not enough: no kernel may be called, not even with a width of 0.
        EXPECT_TRUE(g_calls.empty());
        EXPECT_EQ(PixelsOf<uint8_t>(source), (std::vector<uint8_t>{1, 2, 3}));
        EXPECT_EQ(SizesOf(target).length, 0u);
    }
}

// The argument list of every operation's kernel, for each of the three units.
template <class T>
void ExpectArgumentLists()
{
    constexpr bool kColour = sizeof(T) == 4;
    constexpr int32_t type = PixmapTypeFor<T>(false);
    SCOPED_TRACE(sizeof(T) * 8);
    CComPtr<ILineApplier> applier = RecordingApplier(type);
    ASSERT_NE(applier.p, nullptr);
    // Lengths 9 and 20 with starts 4 and 11 and a count of 3 stay inside both lines, so each
    // operation makes exactly one call.
    CComPtr<ILineData> pixels = ExpandedLine<T>(std::vector<T>(9, T(1)));
    CComPtr<ILineData> mask = ExpandedLine<uint8_t>(std::vector<uint8_t>(9, 1));
    CComPtr<ILineData> target = ExpandedLine<T>(std::vector<T>(20, T(2)));
    _LineApplyData record{};
    std::memset(&record, 0xEE, sizeof(record));  // bytes the applier does not read
    // 7 and not 1, to show that any value other than 0 reaches the kernel as a plain true.
    record.byLights = 7;
    record.byOpacity = 130;
    record.byDarks = 0;
    // All four bytes differ, so the cut is visible: 0xEF for 8 bits, 0xCDEF for 16 and the whole
    // number for 32.
    record.uiValue = 0x89ABCDEFu;
    const Geometry src{9, 1, 4, 0};
    const Geometry dst{20, 1, 11, 0};
    using Op = HRESULT (STDMETHODCALLTYPE ILineApplier::*)(ILineData*, int, ILineData*, int, int, const void*);
    // Runs one operation and checks what the kernels have in common. The returned pointer refers
    // to the global list and is valid only until the next run clears it; null means the number of
    // calls was wrong, and the caller then skips its own checks.
    auto run = [&](Op op, ILineData* source) -> const Call* {
        g_calls.clear();
        EXPECT_EQ((applier->*op)(source, 4, target, 11, 3, &record), S_OK);
        if (g_calls.size() != 1) {
            // Not FAIL, which returns nothing and cannot be used in a lambda that returns a
            // pointer.
            ADD_FAILURE() << g_calls.size() << " calls";
            return nullptr;
        }
        const Call& c = g_calls[0];
        EXPECT_EQ(c.src, BufferOf(source));
        EXPECT_EQ(c.dst, BufferOf(target));
        EXPECT_EQ(c.srcGeometry, src);
        EXPECT_EQ(c.dstGeometry, dst);
        EXPECT_EQ(c.w, 3);
        EXPECT_EQ(c.h, 1);
        return &c;
    };
    // The expected value in 64 bits, as Call stores it; the applier cuts to the unit's width and
    // not to 12 bits.
    const int64_t cut = kColour ? int64_t(0x89ABCDEFu) : int64_t(T(0x89ABCDEFu));

    if (const Call* c = run(&ILineApplier::DoBlend, pixels)) {
        EXPECT_STREQ(c->kernel, "blend");
        EXPECT_EQ(c->opacity, 130);
        EXPECT_EQ(c->exact, 1);
        // The colour blend kernel has none of these three arguments.
        if constexpr (!kColour) {
            EXPECT_EQ(c->alpha, nullptr);
            EXPECT_EQ(c->everywhere, 1);
            EXPECT_EQ(c->twoLevel, 0);
        }
    }
    if (const Call* c = run(&ILineApplier::DoBlendDensity, mask)) {
        EXPECT_STREQ(c->kernel, "density");
        EXPECT_EQ(c->value, cut);
        EXPECT_EQ(c->opacity, 130);
        EXPECT_EQ(c->exact, 1);
    }
    if (const Call* c = run(&ILineApplier::DoBlendDensityFlat, mask)) {
        EXPECT_STREQ(c->kernel, "flat");
        EXPECT_EQ(c->value, cut);
        EXPECT_EQ(c->opacity, kColour ? 130 : -1);  // the grey flat kernels take no opacity
        EXPECT_EQ(c->exact, kColour ? 1 : -1);
    }
    for (auto [op, name] : {std::pair<Op, const char*>{&ILineApplier::DoLighter, "lighter"},
                            std::pair<Op, const char*>{&ILineApplier::DoDarker, "darker"}}) {
        if (const Call* c = run(op, mask)) {
            EXPECT_STREQ(c->kernel, name);
            EXPECT_EQ(c->opacity, 130);
            // Lights, mid tones (the opacity byte), darks.
            EXPECT_EQ(c->ranges[0], 1);
            // On because the opacity is 130; the record holds no separate mid-tone switch.
            EXPECT_EQ(c->ranges[1], 1);
            EXPECT_EQ(c->ranges[2], 0);
        }
    }
    if (const Call* c = run(&ILineApplier::DoRubber, mask)) {
        EXPECT_STREQ(c->kernel, "rubber");
        // Colour is rubbed toward white, while on density lines no density is 0.
        EXPECT_EQ(c->value, kColour ? int64_t(0xFFFFFFFFu) : 0);
        EXPECT_EQ(c->opacity, 130);
        EXPECT_EQ(c->exact, 1);
    }
    if (const Call* c = run(&ILineApplier::DoAlphaRubber, mask)) {
        EXPECT_STREQ(c->kernel, "alphaRubber");
        EXPECT_EQ(c->value, 0);
        EXPECT_EQ(c->opacity, 130);
        EXPECT_EQ(c->exact, 1);
    }
    // Left out for colour, where Do2Level is refused before a kernel is reached.
    if constexpr (!kColour) {
        if (const Call* c = run(&ILineApplier::Do2Level, pixels)) {
            EXPECT_STREQ(c->kernel, "twoLevel");
        }
        // Do2Level reads no record.
        g_calls.clear();
        // A null record is accepted and the kernel is still called once, so the record is not
        // touched on the way.
        EXPECT_EQ(applier->Do2Level(pixels, 0, target, 0, 1, nullptr), S_OK);
        EXPECT_EQ(g_calls.size(), 1u);
    }
    // Mid tones off with the opacity 0, whatever the other switches say.
    record.byOpacity = 0;
    // The lambda holds the record by reference, so the change counts for the next run. Darks are
    // now on, which shows that the opacity turns off the middle switch alone.
    record.byDarks = 1;
    if (const Call* c = run(&ILineApplier::DoDarker, mask)) {
        EXPECT_EQ(c->ranges[1], 0);
        EXPECT_EQ(c->ranges[2], 1);
    }
}

TEST_F(LineWorksApplierWalk, ArgumentListsOfTheKernels)
{
    ExpectArgumentLists<uint8_t>();
    ExpectArgumentLists<uint16_t>();
    ExpectArgumentLists<uint32_t>();
}

// An applier keeps the table it was created with.
TEST_F(LineWorksApplierWalk, TableIsTakenAtCreate)
{
    // By the time this returns, MathKit's table is current again, so the applier must have kept
    // the one it was created with.
    CComPtr<ILineApplier> recording = RecordingApplier(PixmapType_L08Expanded);
    // Installing and removing once more while the applier exists must not change which table it
    // uses.
    lineworks_detail::InstallLineApplyKernels(&kRecording8);
    lineworks_detail::InstallLineApplyKernels<uint8_t>(nullptr);
    CComPtr<ILineData> source = ExpandedLine<uint8_t>({9});
    CComPtr<ILineData> target = ExpandedLine<uint8_t>({0});
    _LineApplyData record{};
    record.byOpacity = 255;
    EXPECT_EQ(recording->DoBlend(source, 0, target, 0, 1, &record), S_OK);
    EXPECT_EQ(g_calls.size(), 1u);
    // A real blend at opacity 255 would have copied the 9; the 0 shows that the recorder was
    // called.
    EXPECT_EQ(PixelsOf<uint8_t>(target), (std::vector<uint8_t>{0}));  // recorded, not blended
    // Compares addresses: after null is installed, the current table is MathKit's own and not a
    // copy.
    EXPECT_EQ(&lineworks_detail::CurrentLineApplyKernels<uint8_t>(),
              &lineworks_detail::MathKitLineApplyKernels<uint8_t>());
}

}  // namespace
