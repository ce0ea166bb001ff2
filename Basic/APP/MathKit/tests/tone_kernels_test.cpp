// Tone transfer and Darker/Lighter: equal to the reference model on every path, geometry,
// range selection and opacity, and the fixed cases of their tables.
#include <gtest/gtest.h>

#include <algorithm>

#include "Basic/APP/MathKit/tests/SceneSupport.h"

using namespace mktest;

namespace {

// The eight selections of the three ranges.
struct Selection {
    // Index 0, 1 and 2 are the ranges that Name prints as L, M and H; the kernels take this array
    // as a plain pointer.
    bool r[3];
};

// Bit i of the counter switches range i, so 5 gives {true, false, true}. The count starts at 0,
// which keeps the case with no range selected in the tests.
std::vector<Selection> Selections()
{
    std::vector<Selection> s;
    for (int bits = 0; bits < 8; ++bits) s.push_back({{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0}});
    return s;
}

// Gives a fixed-width label for failure messages, such as "L-H" for the first and last range.
std::string Name(const Selection& s)
{
    return std::string(s.r[0] ? "L" : "-") + (s.r[1] ? "M" : "-") + (s.r[2] ? "H" : "-");
}

}  // namespace

// Each comparison hands its lambda a flag r and a scene x, and MK_CALL passes r on, so the same
// lines describe both the kernel run and the reference run. New kernels should be added through
// MK_CALL as well, or both runs would do the same work.
TEST(MathKitTone, DarkerAndLighterMatchReference)
{
    for (const Case& c : GeometryCases(2)) {
        // Seeding inside the loop keeps the data of one geometry independent of the geometries
        // that ran before it.
        Seed(3);
        // The mask uses geometry g[0] and the targets use g[1], so mask and target may be laid out
        // differently. Both targets share g[1].
        const Scene<uint8_t, uint8_t, uint16_t, uint8_t> s8{Bytes(c.g[0]), Bytes(c.g[1]), Words(c.g[1]), {}};
        const Scene<uint8_t, uint32_t> s32{Bytes(c.g[0]), Colours(c.g[1]), {}, {}};
        for (const Selection& sel : Selections()) {
            for (uint8_t o : Opacities()) {
                const std::string what = c.name + ", " + Name(sel) + ", opacity " + std::to_string(o);
                ExpectSameAsReference(
                    s8,
                    [&](bool r, auto& x) {
                        // The 8-bit and 12-bit kernels can share one comparison because they read
                        // the same mask but write different buffers, b and c. A mistake in one
                        // does not leak into the other.
                        MK_CALL(r, DarkerL08WithAlpha, MK_BUF(x.a), MK_BUF(x.b), o, c.w, c.h, sel.r);
                        MK_CALL(r, DarkerL12WithAlpha, MK_BUF(x.a), MK_BUF(x.c), o, c.w, c.h, sel.r);
                    },
                    "Darker L08/L12, " + what);
                ExpectSameAsReference(
                    s8,
                    [&](bool r, auto& x) {
                        MK_CALL(r, LighterL08WithAlpha, MK_BUF(x.a), MK_BUF(x.b), o, c.w, c.h, sel.r);
                        MK_CALL(r, LighterL12WithAlpha, MK_BUF(x.a), MK_BUF(x.c), o, c.w, c.h, sel.r);
                    },
                    "Lighter L08/L12, " + what);
                ExpectSameAsReference(
                    s32,
                    [&](bool r, auto& x) {
                        MK_CALL(r, DarkerTRCWithAlpha, MK_BUF(x.a), MK_BUF(x.b), o, c.w, c.h, sel.r);
                    },
                    "Darker TRC, " + what);
                ExpectSameAsReference(
                    s32,
                    [&](bool r, auto& x) {
                        MK_CALL(r, LighterTRCWithAlpha, MK_BUF(x.a), MK_BUF(x.b), o, c.w, c.h, sel.r);
                    },
                    "Lighter TRC, " + what);
            }
        }
    }
}

TEST(MathKitTone, ToneTransferMatchesReference)
{
    // The table is indexed by the source tone; a nonzero entry protects that tone from being taken
    // out of the source.
    uint8_t protect[256];
    for (const Case& c : GeometryCases(2)) {
        for (uint32_t seed : {1u, 2u}) {
            Seed(seed);
            // About one entry in three is protected, with a value from 1 to 255 and not just 1, so
            // a kernel that treats the entry as anything but zero or nonzero would differ from the
            // reference.
            for (uint8_t& p : protect) p = Rng()() % 3 == 0 ? static_cast<uint8_t>(1 + Rng()() % 255) : 0;
            // a is the brush, b and c are the 8-bit source and target, and d holds colours. b, c
            // and d must have the same geometry, because the transfer kernels take one geometry
            // for source and target together.
            const Scene<uint8_t, uint8_t, uint8_t, uint32_t> s{Bytes(c.g[0]), Bytes(c.g[1]), Bytes(c.g[1]),
                                                               Colours(c.g[1])};
            const uint32_t colour = RandomColour();
            for (uint8_t o : Opacities()) {
                const std::string what = c.name + ", opacity " + std::to_string(o);
                // The four bits run through every combination of the options. For example, 5 is
                // copy mode with clearing, without two-level output and without a table.
                // clearEmpty is an int and is passed as 3 here, so a comparison with exactly 1 in
                // a kernel would show.
                for (int flags = 0; flags < 16; ++flags) {
                    const bool copyOnly = (flags & 1) != 0;
                    const bool twoLevel = (flags & 2) != 0;
                    const int clearEmpty = (flags & 4) != 0 ? 3 : 0;
                    const uint8_t* table = (flags & 8) != 0 ? protect : nullptr;
                    ExpectSameAsReference(
                        s,
                        [&](bool r, auto& x) {
                            MK_CALL(r, TransferToneL08ToL08, x.a.p(), clearEmpty, MK_GEO(x.a), x.b.p(), x.c.p(),
                                    MK_GEO(x.b), o, copyOnly, twoLevel, c.w, c.h, table);
                        },
                        "TransferToneL08ToL08 flags " + std::to_string(flags) + ", " + what);
                }
                for (bool twoLevel : {false, true}) {
                    // The three calls run in sequence on one scene and build on each other: c is
                    // the target of the first two, and d is the source of the second and the
                    // target of the third. Changing their order changes the data they see, and a
                    // difference in an early call can surface in a later buffer.
                    ExpectSameAsReference(
                        s,
                        [&](bool r, auto& x) {
                            MK_CALL(r, MoveToneL08ToL08Prot, MK_BUF(x.a), x.b.p(), x.c.p(), MK_GEO(x.b), o, twoLevel,
                                    c.w, c.h, protect);
                            MK_CALL(r, TransferToneTRCToL08, x.a.p(), 0, MK_GEO(x.a), x.d.p(), x.c.p(), MK_GEO(x.b), o,
                                    twoLevel, c.w, c.h);
                            MK_CALL(r, TransferToneL08ToTRC, x.a.p(), 1, MK_GEO(x.a), x.b.p(), x.d.p(), MK_GEO(x.b), o,
                                    twoLevel, colour, c.w, c.h);
                        },
                        "MoveTone and the colour tone transfers, " + what);
                }
            }
        }
    }
}

// The source and target of a tone transfer in one buffer, or overlapping: the pixel order decides.
TEST(MathKitTone, OverlappingTransfersGiveTheSequentialResult)
{
    for (int shift : {-33, -1, 0, 1, 2, 33, 300}) {
        Seed(static_cast<uint32_t>(shift + 77));
        const Scene<uint8_t, uint8_t> s{Bytes({700, 1, 0, 0}), Bytes({700, 1, 0, 0}), {}, {}};
        // Only one of the two offsets is nonzero, so neither is negative and target minus source
        // still equals shift. For -33 the source starts at 33 and the target at 0. The largest end
        // is 300 + 350 = 650, inside the 700 elements.
        const uint32_t so = shift < 0 ? static_cast<uint32_t>(-shift) : 0;
        const uint32_t d = shift > 0 ? static_cast<uint32_t>(shift) : 0;
        ExpectSameAsReference(
            s,
            [&](bool r, auto& x) {
                // from and to share one geometry: to = from + shift.
                MK_CALL(r, TransferToneL08ToL08, x.b.p(), 1, 700, 1, 0, 0, x.a.p() + so, x.a.p() + d, 350, 1, 0, 0, 200,
                        false, false, 350, 1, nullptr);
                // Here the mask itself overlaps the target, so a pixel written early may later be
                // read as mask. The call works on what the transfer above left in the buffer. The
                // temporary array lives until the end of the full expression, long enough for the
                // pointer taken from it.
                MK_CALL(r, DarkerL08WithAlpha, x.a.p() + so, 350, 1, 0, 0, x.a.p() + d, 350, 1, 0, 0, 128, 350, 1,
                        std::array<bool, 3>{true, false, true}.data());
            },
            "shift " + std::to_string(shift));
    }
}

// Covers fixed values on each kernel path, so they are pinned down without the reference model.
// The first part moves tone, the second copies it with clearing switched on.
TEST(MathKitTone, TransferValues)
{
    ForEachPath([](KernelPath) {
        struct Row {
            uint8_t opacity;
            bool protect200;
            uint8_t d;
            uint8_t s;
        };
        // Opacity scales what arrives, not what leaves: at 128 the target gets 200 * 128 / 255 =
        // 100, yet the source still drops to 0. With tone 200 protected the target receives the
        // full 200 and the source keeps it.
        const Row rows[] = {{255, false, 200, 0}, {128, false, 100, 0}, {255, true, 200, 200}};
        uint8_t protect[256] = {};
        for (const Row& row : rows) {
            // The table is shared by the rows, so the entry is set or cleared each time instead of
            // being left over from the row before.
            protect[200] = row.protect200 ? 1 : 0;
            std::vector<uint8_t> brush(40, 255);
            std::vector<uint8_t> from(40, 200);
            std::vector<uint8_t> to(40, 0);
            TransferToneL08ToL08(brush.data(), 0, 40, 1, 0, 0, from.data(), to.data(), 40, 1, 0, 0, row.opacity, false,
                                 false, 40, 1, protect);
            // Counting over the whole row checks each of the 40 pixels, whichever way a path
            // groups them.
            EXPECT_EQ(std::count(to.begin(), to.end(), row.d), 40) << int{row.opacity};
            EXPECT_EQ(std::count(from.begin(), from.end(), row.s), 40) << int{row.opacity};
        }
        // Copy mode never changes the source; clearEmpty clears where the brush is set and the source is 0.
        std::vector<uint8_t> brush = {255, 0, 255, 0, 9, 9, 9, 9};
        brush.resize(40, 255);
        std::vector<uint8_t> from = {0, 0, 50, 50, 0, 0, 0, 0};
        from.resize(40, 0);
        const auto before = from;
        // The target starts at 77, a value that neither clearing nor copying produces here, so an
        // untouched pixel can be told from a cleared one.
        std::vector<uint8_t> to(40, 77);
        TransferToneL08ToL08(brush.data(), 1, 40, 1, 0, 0, from.data(), to.data(), 40, 1, 0, 0, 255, true, false, 40, 1,
                             nullptr);
        EXPECT_EQ(from, before);
        // Brush 255 over source 0: clearing replaces the 77 by 0. Pixel 2 has the same brush but a
        // source of 50, and takes that value instead.
        EXPECT_EQ(to[0], 0);
        EXPECT_EQ(to[1], 77) << "no brush, no clearing";
        EXPECT_EQ(to[2], 50);
        EXPECT_EQ(to[3], 77);
    });
}

// Density is 255 minus luminance, and two-level output turns it into 255 or 0. The greys sit on
// both sides of the limit: 0x7F has density 128 and is set, 0x80 has density 127 and is not.
TEST(MathKitTone, ColourToSeparationTwoLevelNeedsDensityAbove127)
{
    ForEachPath([](KernelPath) {
        // Greys of luminance 127, 128 and 0: densities 128, 127 and 255.
        std::vector<uint32_t> from = {0x7F7F7F, 0x808080, 0};
        from.resize(40, 0xFFFFFF);
        std::vector<uint8_t> brush(40, 255);
        std::vector<uint8_t> to(40, 0);
        TransferToneTRCToL08(brush.data(), 0, 40, 1, 0, 0, from.data(), to.data(), 40, 1, 0, 0, 255, true, 40, 1);
        EXPECT_EQ(to[0], 255);
        EXPECT_EQ(to[1], 0);
        EXPECT_EQ(to[2], 255);
        // Pixels 0 and 2 are the only ones set; the white filling has density 0 and counts among
        // the 38.
        EXPECT_EQ(std::count(to.begin(), to.end(), 0), 38);
    });
}

// A brush or mask value of 0 leaves every buffer of these kernels as it is.
TEST(MathKitTone, ZeroBrushChangesNothing)
{
    uint8_t protect[256] = {};
    ForEachPath([&](KernelPath) {
        Seed(8);
        const std::vector<uint8_t> zero(300, 0);
        Buf<uint8_t> a = Bytes({300, 1, 0, 0});
        Buf<uint8_t> b = Bytes({300, 1, 0, 0});
        // The mask keeps the random values within 12 bits, the range the L12 kernels work on.
        Buf<uint16_t> w = MakeBuf<uint16_t>({300, 1, 0, 0}, [] { return static_cast<uint16_t>(RandomL12() & 0xFFF); });
        Buf<uint32_t> c = Colours({300, 1, 0, 0});
        // The copies are taken before the first kernel runs and compared after the last one. A
        // failure therefore shows which buffer changed, but not which call changed it.
        const auto a0 = a;
        const auto b0 = b;
        const auto w0 = w;
        const auto c0 = c;
        for (int flags = 0; flags < 16; ++flags) {
            // flags & 4 is passed on as the int 4, so clearing is requested in half of these
            // calls. Even then a zero brush must clear nothing, also where the source is 0.
            TransferToneL08ToL08(zero.data(), flags & 4, 300, 1, 0, 0, a.p(), b.p(), 300, 1, 0, 0, 255, flags & 1,
                                 flags & 2, 300, 1, flags & 8 ? protect : nullptr);
        }
        MoveToneL08ToL08Prot(zero.data(), 300, 1, 0, 0, a.p(), b.p(), 300, 1, 0, 0, 255, false, 300, 1, protect);
        MoveToneL08ToL08Prot(zero.data(), 300, 1, 0, 0, a.p(), b.p(), 300, 1, 0, 0, 255, true, 300, 1, protect);
        TransferToneL08ToTRC(zero.data(), 0, 300, 1, 0, 0, a.p(), c.p(), 300, 1, 0, 0, 255, false, 0xFF, 300, 1);
        TransferToneL08ToTRC(zero.data(), 0, 300, 1, 0, 0, a.p(), c.p(), 300, 1, 0, 0, 255, true, 0xFF, 300, 1);
        TransferToneTRCToL08(zero.data(), 0, 300, 1, 0, 0, c.p(), b.p(), 300, 1, 0, 0, 255, false, 300, 1);
        TransferToneTRCToL08(zero.data(), 0, 300, 1, 0, 0, c.p(), b.p(), 300, 1, 0, 0, 255, true, 300, 1);
        // The empty selection and each opacity are included, since a zero mask has to win over
        // every one of these settings.
        for (const Selection& sel : Selections()) {
            for (uint8_t o : Opacities()) {
                DarkerL08WithAlpha(zero.data(), 300, 1, 0, 0, a.p(), 300, 1, 0, 0, o, 300, 1, sel.r);
                LighterL08WithAlpha(zero.data(), 300, 1, 0, 0, a.p(), 300, 1, 0, 0, o, 300, 1, sel.r);
                DarkerL12WithAlpha(zero.data(), 300, 1, 0, 0, w.p(), 300, 1, 0, 0, o, 300, 1, sel.r);
                LighterL12WithAlpha(zero.data(), 300, 1, 0, 0, w.p(), 300, 1, 0, 0, o, 300, 1, sel.r);
                DarkerTRCWithAlpha(zero.data(), 300, 1, 0, 0, c.p(), 300, 1, 0, 0, o, 300, 1, sel.r);
                LighterTRCWithAlpha(zero.data(), 300, 1, 0, 0, c.p(), 300, 1, 0, 0, o, 300, 1, sel.r);
            }
        }
        EXPECT_TRUE(a == a0);
        EXPECT_TRUE(b == b0);
        EXPECT_TRUE(w == w0);
        EXPECT_TRUE(c == c0);
    });
}

TEST(MathKitTone, DarkerAndLighterEnds)
{
    ForEachPath([](KernelPath) {
        const bool all[3] = {true, true, true};
        std::vector<uint8_t> mask(40, 255);
        std::vector<uint8_t> v = {0, 1, 250, 255, 3};
        v.resize(40, 100);
        // With full mask, full opacity and all ranges the step is 255, so 1 goes straight to the
        // top and is capped there.
        DarkerL08WithAlpha(mask.data(), 40, 1, 0, 0, v.data(), 40, 1, 0, 0, 255, 40, 1, all);
        EXPECT_EQ(v[0], 0) << "Darker keeps 0 at 0";
        EXPECT_EQ(v[1], 255);
        // Works on the result of the call above: the second pixel stands at 255 and 255 - 200 = 55
        // remains. The first is still 0 and would go negative without the lower limit.
        LighterL08WithAlpha(mask.data(), 40, 1, 0, 0, v.data(), 40, 1, 0, 0, 200, 40, 1, all);
        EXPECT_EQ(v[0], 0) << "Lighter never goes below 0";
        EXPECT_EQ(v[1], 55);

        // Middle range only, full mask and opacity, at the top value: the middle weight is 0
        // there, so both kernels keep the value.
        const bool middle[3] = {false, true, false};
        std::vector<uint8_t> top8(40, 255);
        std::vector<uint16_t> top12(40, 4095);
        DarkerL08WithAlpha(mask.data(), 40, 1, 0, 0, top8.data(), 40, 1, 0, 0, 255, 40, 1, middle);
        // Darker could not raise a top value anyway, so the Lighter calls are the ones that show
        // the weight of 0: any weight above it would pull the value down.
        LighterL08WithAlpha(mask.data(), 40, 1, 0, 0, top8.data(), 40, 1, 0, 0, 255, 40, 1, middle);
        DarkerL12WithAlpha(mask.data(), 40, 1, 0, 0, top12.data(), 40, 1, 0, 0, 255, 40, 1, middle);
        LighterL12WithAlpha(mask.data(), 40, 1, 0, 0, top12.data(), 40, 1, 0, 0, 255, 40, 1, middle);
        EXPECT_EQ(std::count(top8.begin(), top8.end(), 255), 40);
        EXPECT_EQ(std::count(top12.begin(), top12.end(), 4095), 40);
    });
}

TEST(MathKitTone, ColourToneKeepsGreyAndBlack)
{
    ForEachPath([](KernelPath) {
        const bool some[3] = {true, true, false};
        const bool all[3] = {true, true, true};
        std::vector<uint8_t> mask(40, 200);
        for (const bool* ranges : {some, all}) {
            std::vector<uint32_t> grey(40);
            // The factor 0x010101 copies one value into the three colour bytes; the largest is 39
            // * 6 = 234, so nothing carries into the next byte. The top byte 0x55 is there to see
            // that it passes through.
            for (size_t i = 0; i < 40; ++i) grey[i] = 0x55000000u | static_cast<uint32_t>(i * 6) * 0x010101u;
            DarkerTRCWithAlpha(mask.data(), 40, 1, 0, 0, grey.data(), 40, 1, 0, 0, 255, 40, 1, ranges);
            for (uint32_t p : grey) {
                // Only equality of the channels is checked, not the new brightness, which depends
                // on the selected ranges.
                EXPECT_EQ(p >> 24, 0x55u);
                EXPECT_EQ(p & 0xFF, (p >> 8) & 0xFF);
                EXPECT_EQ(p & 0xFF, (p >> 16) & 0xFF);
            }
            std::vector<uint32_t> black(40, 0x11000000u);
            DarkerTRCWithAlpha(mask.data(), 40, 1, 0, 0, black.data(), 40, 1, 0, 0, 255, 40, 1, ranges);
            EXPECT_EQ(std::count(black.begin(), black.end(), 0x11000000u), 40) << "black stays black";
        }
        // A near-black pixel (luminance 0) stays as it is under a mask of 0, and Darker takes it
        // to black under a real change.
        std::vector<uint32_t> near(40, 0x22000009u);
        const std::vector<uint8_t> none(40, 0);
        // Rebuilding the pixel from its luminance of 0 would lose the low byte 9, so a zero mask
        // has to skip the pixel rather than compute a change of nothing.
        DarkerTRCWithAlpha(none.data(), 40, 1, 0, 0, near.data(), 40, 1, 0, 0, 255, 40, 1, all);
        LighterTRCWithAlpha(none.data(), 40, 1, 0, 0, near.data(), 40, 1, 0, 0, 255, 40, 1, some);
        EXPECT_EQ(std::count(near.begin(), near.end(), 0x22000009u), 40);
        // Now the colour does collapse to black, while the top byte 0x22 is kept.
        DarkerTRCWithAlpha(mask.data(), 40, 1, 0, 0, near.data(), 40, 1, 0, 0, 255, 40, 1, all);
        EXPECT_EQ(std::count(near.begin(), near.end(), 0x22000000u), 40);
        // Lighter turns black into the grey of the new luminance: Y' = 0 + 200.
        std::vector<uint32_t> black(40, 0x11000000u);
        // Mask 200 at full opacity gives a step of 200 = 0xC8, which lands in all three channels;
        // the top byte 0x11 stays.
        LighterTRCWithAlpha(mask.data(), 40, 1, 0, 0, black.data(), 40, 1, 0, 0, 255, 40, 1, all);
        EXPECT_EQ(std::count(black.begin(), black.end(), 0x11C8C8C8u), 40);
    });
}
