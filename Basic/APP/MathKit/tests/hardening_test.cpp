// No geometry, count or pointer makes a kernel touch memory outside a given buffer: every
// buffer here sits against an inaccessible guard page (after its end, or before its start),
// so a stray access ends the test with a fault; the sanitizer build adds its own checks.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <functional>

#include "Basic/APP/MathKit/tests/SceneSupport.h"

using namespace mktest;

namespace {

// Memory for n elements with an inaccessible page on both sides; the elements touch the front
// guard (atEnd false) or the back guard (atEnd true).
class Guarded {
public:
    // The body is the byte count rounded up to whole pages, with one more page on each side for
    // the guards. With 4096-byte pages and 100 bytes, body is 4096, size_ is 12288, and data_ is
    // base_ + 8092 at the end or base_ + 4096 at the start. Only the chosen side is flush; the
    // rest of the body on the other side stays accessible. Zero bytes give an empty body, so the
    // two guards meet at data_ and even a one-byte access there faults.
    Guarded(size_t bytes, bool atEnd)
    {
        const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        const size_t body = (bytes + page - 1) / page * page;
        size_ = body + 2 * page;
        base_ = static_cast<uint8_t*>(mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        EXPECT_NE(base_, MAP_FAILED);
        mprotect(base_, page, PROT_NONE);
        mprotect(base_ + page + body, page, PROT_NONE);
        // Counting back from the back guard leaves data_ only as aligned as the byte count. Sizes
        // that are multiples of 2 or 4 keep 16- and 32-bit elements aligned, because the page size
        // is a multiple of both.
        data_ = atEnd ? base_ + page + body - bytes : base_ + page;
        // A fixed non-zero fill gives the kernels the same input on each run; the marked and
        // protect tables in Calls() are set at this same byte value.
        std::memset(data_, 0x5A, bytes);
    }
    // One call releases the body and both guards, since they are a single mapping. Copying is
    // deleted because a second owner would unmap the same range again.
    ~Guarded() { munmap(base_, size_); }
    Guarded(const Guarded&) = delete;
    Guarded& operator=(const Guarded&) = delete;

    // T must suit the byte count given to the constructor; nothing here checks size or alignment.
    template <class T>
    T* As() const
    {
        return reinterpret_cast<T*>(data_);
    }

private:
    uint8_t* base_ = nullptr;
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

// Counts elements, not bytes, over the full stride and height, whatever x and y are. Widening
// stride first keeps the product from wrapping at 32 bits, and an empty geometry still gets one
// element.
size_t Pixels(const Geom& g)
{
    return std::max<size_t>(size_t{g.stride} * g.height, 1);
}

// Guarded buffers for one case: 8-bit buffers of geometries 0, 1, 2 (and a second one of
// geometry 0, b3); 16- and 32-bit buffers of geometries 0 and 2.
struct Set {
    // Guarded takes bytes, so the 16-bit buffers double the pixel count and the 32-bit ones
    // multiply it by four. All buffers of a set lean on the same side.
    Set(const Case& c, bool atEnd)
        : g{c.g[0], c.g[1], c.g[2]},
          b0(Pixels(c.g[0]), atEnd),
          b1(Pixels(c.g[1]), atEnd),
          b2(Pixels(c.g[2]), atEnd),
          b3(Pixels(c.g[0]), atEnd),
          w0(2 * Pixels(c.g[0]), atEnd),
          w2(2 * Pixels(c.g[2]), atEnd),
          c0(4 * Pixels(c.g[0]), atEnd),
          c2(4 * Pixels(c.g[2]), atEnd)
    {
    }
    // Only three geometries exist, so b3 has to be passed with G(0); B8(3) would index past this
    // array.
    Geom g[3];
    Guarded b0, b1, b2, b3, w0, w2, c0, c2;
};

// These expand to several arguments at once and need a Set named s in scope. B16 and B32 work only
// for 0 and 2, the indices that have such buffers.
#define G(k) s.g[k].stride, s.g[k].height, s.g[k].x, s.g[k].y
#define B8(k) s.b##k.As<uint8_t>(), G(k)
#define B16(k) s.w##k.As<uint16_t>(), G(k)
#define B32(k) s.c##k.As<uint32_t>(), G(k)

using Call = std::function<void(Set&, uint32_t, uint32_t)>;

// Each entry is a named group of calls that share one Set, so a later call works on what earlier
// ones wrote, not on the initial fill.
std::vector<std::pair<const char*, Call>> Calls()
{
    // Static storage lets the captureless lambdas use these tables and keeps them alive after this
    // function returns.
    static const bool ranges[3] = {true, false, true};
    static const bool all[3] = {true, true, true};
    static bool marked[256];
    static uint8_t table8[256];
    static uint16_t table16[65536];
    static uint8_t protect[256];
    // Matches the fill byte of Guarded, so untouched 8-bit pixels select a set entry rather than a
    // cleared one.
    marked[0x5A] = true;
    protect[0x5A] = 1;
    return {
        {"FillTRCBuffer", [](Set& s, uint32_t w, uint32_t h) { FillTRCBuffer(B32(0), w, h, 1); }},
        {"ChessboardFillTRCBuffer",
         [](Set& s, uint32_t w, uint32_t h) { ChessboardFillTRCBuffer(B32(0), w, h, -3, 5, 1, 2, 3); }},
        {"CopyTRCToTRCIfNotKeyColor", [](Set& s, uint32_t w, uint32_t h) { CopyTRCToTRCIfNotKeyColor(B32(0), B32(2), w, h, 7); }},
        {"conversions",
         [](Set& s, uint32_t w, uint32_t h) {
             ConvertL012ToL08(B16(0), B8(2), w, h);
             ConvertL12To2LevelL08(B16(0), B8(2), w, h);
             ConvertL08To2LevelL08(B8(0), w, h);
             ConvertL08To2LevelL08(B8(0), B8(2), w, h);
             ConvertL12To2LevelL12(B16(0), w, h);
             ConvertL12To2LevelL12(B16(0), B16(2), w, h);
         }},
        {"look-up tables",
         [](Set& s, uint32_t w, uint32_t h) {
             ApplyLUTToL08(B8(0), w, h, table8);
             ApplyLUTToL12(B16(0), w, h, table16);
         }},
        {"marking",
         [](Set& s, uint32_t w, uint32_t h) {
             MarkL08ToTRC(B8(0), marked, 9, 200, B32(2), w, h);
             const uint8_t* seps[] = {s.b0.As<uint8_t>()};
             const int indices[] = {0};
             MarkBG(seps, indices, 1, G(0), 9, 200, B32(2), w, h);
         }},
        {"DrawContourOfL08toTRC", [](Set& s, uint32_t w, uint32_t h) { DrawContourOfL08toTRC(B8(0), B32(2), w, h, 5); }},
        {"colour blends",
         [](Set& s, uint32_t w, uint32_t h) {
             AlphaBlendTRCToTRC(B32(0), B32(2), 200, w, h, true);
             AlphaBlendTRCToTRCNoAlpha(B32(0), B32(2), 200, w, h, true);
             AlphaBlendTRCNoAlphaToTRC(B32(0), B32(2), 200, w, h, true);
             // This overload takes one geometry for both colour and alpha, so both must be buffers
             // of geometry 0; the next call gives the alpha its own geometry.
             AlphaBlendTRCWithAlphaBufferToTRC(s.c0.As<uint32_t>(), s.b0.As<uint8_t>(), G(0), B32(2), 200, w, h, true);
             AlphaBlendTRCWithAlphaBufferToTRC(B32(0), B8(1), B32(2), 200, w, h, true);
             AlphaBlendL08ToTRC(B8(1), 9, B32(2), 200, w, h, true);
             AlphaBlendL08ToTRCInverted(B8(1), 9, B32(2), 200, w, h, true);
             AlphaBlendL12ToTRC(B16(0), 9, B32(2), 200, w, h, true);
             AlphaBlendColorWithConstAlphaToTRC(0x80000009u, B32(2), w, h, true);
             AlphaBlendColorToTRC(9, B8(1), B32(2), 200, w, h, true);
             AlphaBlendColorToTRCInverted(9, B8(1), B32(2), 200, w, h, true);
             AlphaBlendColorToTRCFlat(9, B8(1), B32(2), 200, w, h, true);
             AlphaBlendAlphaToTRC(9, B8(1), B32(2), 200, w, h, true);
             MotionCopyTRCWithAlphaBufferToTRC(B32(0), B8(1), B32(2), 200, w, h, MotionCopyMode_BottomUpRightLeft, true);
         }},
        {"value blends",
         [](Set& s, uint32_t w, uint32_t h) {
             AlphaBlendDensityToL08(9, B8(1), B8(2), 200, w, h, true);
             AlphaBlendDensityToL08Inverted(9, B8(1), B8(2), 200, w, h, true);
             AlphaBlendDensityToL12(9, B8(1), B16(2), 200, w, h, true);
             AlphaBlendDensityToL12Inverted(9, B8(1), B16(2), 200, w, h, true);
             AlphaBlendDensityToL08Flat(9, B8(1), B8(2), w, h);
             AlphaBlendDensityToL08FlatInverted(9, B8(1), B8(2), w, h);
             AlphaBlendDensityToL12Flat(9, B8(1), B16(2), w, h);
             AlphaBlendL08ToL08(s.b0.As<uint8_t>(), s.b0.As<uint8_t>(), G(0), B8(2), 200, 1, true, w, h, true);
             AlphaBlendL08ToL08(B8(0), B8(1), B8(2), 200, 0, true, w, h, true);
             AlphaBlendL12ToL12(s.w0.As<uint16_t>(), s.b0.As<uint8_t>(), G(0), B16(2), 200, 1, true, w, h, true);
             AlphaBlendL12ToL12(B16(0), B8(1), B16(2), 200, 0, true, w, h, true);
             MotionCopyL08ToL08(B8(0), B8(1), B8(2), 200, true, w, h, MotionCopyMode_TopDownRightLeft, true);
             MotionCopyL12ToL12(B16(0), B8(1), B16(2), 200, true, w, h, MotionCopyMode_BottomUpLeftRight, true);
             ApplyAlphaToL08(s.b0.As<uint8_t>(), s.b0.As<uint8_t>(), G(0), 200, true, w, h, true);
             ApplyAlphaToL12(s.w0.As<uint16_t>(), s.b0.As<uint8_t>(), G(0), 200, w, h, true);
         }},
        {"tone kernels",
         [](Set& s, uint32_t w, uint32_t h) {
             // The two planes share one geometry argument, which is why a second 8-bit buffer of
             // geometry 0 exists.
             TransferToneL08ToL08(B8(1), 1, s.b0.As<uint8_t>(), s.b3.As<uint8_t>(), G(0), 200, false, false, w, h,
                                  protect);
             MoveToneL08ToL08Prot(B8(1), s.b0.As<uint8_t>(), s.b3.As<uint8_t>(), G(0), 200, true, w, h, protect);
             TransferToneL08ToTRC(B8(1), 0, s.b0.As<uint8_t>(), s.c0.As<uint32_t>(), G(0), 200, false, 9, w, h);
             TransferToneTRCToL08(B8(1), 0, s.c0.As<uint32_t>(), s.b0.As<uint8_t>(), G(0), 200, true, w, h);
             // Runs each tone kernel with a partial range selection and with the full one.
             for (const bool* r : {ranges, all}) {
                 DarkerL08WithAlpha(B8(1), B8(2), 100, w, h, r);
                 LighterL08WithAlpha(B8(1), B8(2), 100, w, h, r);
                 DarkerL12WithAlpha(B8(1), B16(2), 100, w, h, r);
                 LighterL12WithAlpha(B8(1), B16(2), 100, w, h, r);
                 DarkerTRCWithAlpha(B8(1), B32(2), 100, w, h, r);
                 LighterTRCWithAlpha(B8(1), B32(2), 100, w, h, r);
             }
         }},
    };
}

}  // namespace

TEST(MathKitHardening, NoKernelReachesOutsideItsBuffers)
{
    for (const Case& c : GeometryCases(3)) {
        // Both placements are needed: a small overrun hits a guard only when the data ends at one,
        // a small underrun only when it starts at one.
        for (bool atEnd : {true, false}) {
            ForEachPath([&](KernelPath) {
                // A new set for each path and placement, so every kernel path starts from the same
                // bytes. No result is compared; the test passes by getting through all the calls.
                Set s(c, atEnd);
                for (const auto& [name, call] : Calls()) {
                    SCOPED_TRACE(std::string(name) + ", " + c.name);
                    call(s, c.w, c.h);
                }
            });
        }
    }
}

TEST(MathKitHardening, LinesOfCountsAtTheirEnds)
{
    ForEachPath([](KernelPath) {
        // Zero must touch nothing at all, and 31 and 33 leave a remainder for any power-of-two
        // block size above 1.
        for (uint32_t n : {0u, 1u, 31u, 33u, 1000u}) {
            for (bool atEnd : {true, false}) {
                Guarded src(4 * size_t{n}, atEnd);
                // Three bytes per pixel leave no room for a four-byte store of the last one: with
                // n = 33 the buffer has 99 bytes, the last pixel starts at byte 96, and such a
                // store would reach byte 99, just past the end.
                Guarded dst(3 * size_t{n}, atEnd);
                Guarded mask(size_t{n}, atEnd);
                Guarded words(2 * size_t{n}, atEnd);
                ConvertBufferFrom32To24Bits(src.As<uint32_t>(), dst.As<uint8_t>(), n);
                PostApplyAlpha(mask.As<uint8_t>(), dst.As<uint8_t>(), n);
                PostApplyAlpha(mask.As<uint8_t>(), words.As<uint16_t>(), n);
            }
        }
    });
}

// Each call lacks at least one pointer or has an unusable index, while its other arguments
// describe valid 8 by 8 areas. The buffers it could still write must keep their contents, which
// the copies b0 and c0 check at the end.
TEST(MathKitHardening, NullBuffersProcessNothing)
{
    ForEachPath([](KernelPath) {
        std::vector<uint8_t> b(64, 7);
        std::vector<uint32_t> c(64, 7);
        const auto b0 = b;
        const auto c0 = c;
        const bool all[3] = {true, true, true};
        FillTRCBuffer(nullptr, 8, 8, 0, 0, 8, 8, 1);
        AlphaBlendColorToTRC(1, nullptr, 8, 8, 0, 0, c.data(), 8, 8, 0, 0, 255, 8, 8, true);
        AlphaBlendDensityToL08(1, b.data(), 8, 8, 0, 0, nullptr, 8, 8, 0, 0, 255, 8, 8, true);
        MotionCopyL08ToL08(b.data(), 8, 8, 0, 0, nullptr, 8, 8, 0, 0, b.data(), 8, 8, 0, 0, 255, false, 8, 8,
                           MotionCopyMode_TopDownLeftRight, true);
        // Here both buffers are valid and only the range selection is null, which must also leave
        // the destination unchanged.
        DarkerL08WithAlpha(b.data(), 8, 8, 0, 0, b.data(), 8, 8, 0, 0, 255, 8, 8, nullptr);
        DarkerTRCWithAlpha(nullptr, 8, 8, 0, 0, c.data(), 8, 8, 0, 0, 255, 8, 8, all);
        MoveToneL08ToL08Prot(b.data(), 8, 8, 0, 0, b.data(), b.data(), 8, 8, 0, 0, 255, false, 8, 8, nullptr);
        ApplyLUTToL08(b.data(), 8, 8, 0, 0, 8, 8, nullptr);
        MarkL08ToTRC(b.data(), 8, 8, 0, 0, nullptr, 1, 255, c.data(), 8, 8, 0, 0, 8, 8);
        MarkBG(nullptr, nullptr, 2, 8, 8, 0, 0, 1, 255, c.data(), 8, 8, 0, 0, 8, 8);
        // A negative index must be skipped before it is used, since seps has a single entry and
        // seps[-1] lies outside it.
        const int negative[] = {-1};
        const uint8_t* seps[] = {b.data()};
        MarkBG(seps, negative, 1, 8, 8, 0, 0, 1, 255, c.data(), 8, 8, 0, 0, 8, 8);
        ConvertBufferFrom32To24Bits(c.data(), nullptr, 64);
        PostApplyAlpha(nullptr, b.data(), 64);
        EXPECT_EQ(b, b0);
        EXPECT_EQ(c, c0);
    });
}
