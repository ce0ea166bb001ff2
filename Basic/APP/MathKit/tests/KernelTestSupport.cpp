/*
 * Makes the seeded random pixels and the rectangle cases for the kernel tests, and runs a test
 * body on the supported kernel paths. Pixel contents and the random opacity come from one shared
 * generator, so a test seeds it first and the order of its draws decides its data. The geometry
 * table has a generator of its own, which keeps it identical on each call and leaves the shared
 * sequence alone. While a body runs, its kernel path is forced for the whole process, and the
 * normal choice returns afterwards.
 */
#include "Basic/APP/MathKit/tests/KernelTestSupport.h"

namespace mktest {

std::mt19937& Rng()
{
    static std::mt19937 rng(20240611);
    return rng;
}

void Seed(uint32_t seed)
{
    Rng().seed(seed);
}

namespace {

// Gives 0 ... below - 1. The distribution's bounds are inclusive, hence the - 1; below must be at
// least 1, since 0 would wrap to the full 32-bit range.
uint32_t Uniform(uint32_t below)
{
    return std::uniform_int_distribution<uint32_t>(0, below - 1)(Rng());
}

}  // namespace

uint8_t RandomByte()
{
    static const uint8_t edges[] = {0, 1, 127, 128, 254, 255};
    if (Uniform(4) == 0) return edges[Uniform(6)];
    return static_cast<uint8_t>(Uniform(256));
}

uint16_t RandomL12()
{
    static const uint16_t edges[] = {0, 1, 15, 16, 127, 128, 2047, 2048, 4094, 4095};
    // Of 16 picks, 0 ... 3 take an edge value, 4 goes beyond 12 bits and the other 11 draw from 0
    // ... 4095.
    const uint32_t pick = Uniform(16);
    if (pick < 4) return edges[Uniform(10)];
    if (pick == 4) return static_cast<uint16_t>(4096 + Uniform(65536 - 4096));  // beyond 12 bits
    return static_cast<uint16_t>(Uniform(4096));
}

uint32_t RandomColour()
{
    uint32_t c = 0;
    for (int k = 0; k < 4; ++k) c |= static_cast<uint32_t>(RandomByte()) << (8 * k);
    return c;
}

uint8_t RandomOpacity()
{
    return RandomByte();
}

Buf<uint8_t> Bytes(const Geom& g)
{
    return MakeBuf<uint8_t>(g, &RandomByte);
}

Buf<uint16_t> Words(const Geom& g)
{
    return MakeBuf<uint16_t>(g, &RandomL12);
}

Buf<uint32_t> Colours(const Geom& g)
{
    return MakeBuf<uint32_t>(g, &RandomColour);
}

std::vector<Case> GeometryCases(int buffers)
{
    // Base buffers of different sizes, wide enough for several vectors per row.
    const Geom base[3] = {{77, 9, 3, 2}, {70, 11, 5, 1}, {81, 8, 2, 3}};
    std::vector<Case> cases;
    auto add = [&](const std::string& name, uint32_t w, uint32_t h, int special, Geom g) {
        Case c;
        // A special of -1 keeps the three base buffers; otherwise one of them is replaced, so the
        // clipping of that buffer is tested against two ordinary ones.
        for (int k = 0; k < 3; ++k) c.g[k] = base[k];
        if (special >= 0) c.g[special] = g;
        c.w = w;
        c.h = h;
        c.name = name + (special >= 0 ? " (buffer " + std::to_string(special) + ")" : "");
        cases.push_back(c);
    };
    add("inside", 60, 5, -1, {});
    add("larger than every buffer", 1000, 1000, -1, {});
    add("w = 0", 0, 5, -1, {});
    add("h = 0", 40, 0, -1, {});
    add("w = h = 0xFFFFFFFF", 0xFFFFFFFFu, 0xFFFFFFFFu, -1, {});
    for (int k = 0; k < buffers; ++k) {
        const Geom b = base[k];
        add("whole buffer", 1000, 1000, k, {b.stride, b.height, 0, 0});
        add("origin at the last column", 50, 4, k, {b.stride, b.height, b.stride - 1, 1});
        add("origin at the last row", 50, 4, k, {b.stride, b.height, 1, b.height - 1});
        add("origin at the stride", 50, 4, k, {b.stride, b.height, b.stride, 1});
        add("origin at the height", 50, 4, k, {b.stride, b.height, 1, b.height});
        add("origin beyond", 50, 4, k, {b.stride, b.height, b.stride + 9, b.height + 4});
        add("origin 0xFFFFFFFF", 50, 4, k, {b.stride, b.height, 0xFFFFFFFFu, 0xFFFFFFFFu});
        // In 32 bits 7 + 0xFFFFFFFE wraps to 5 and 2 + 0xFFFFFFFE to 0, so a clip that adds before
        // it compares would take the rectangle for a small one.
        add("x + w beyond 32 bits", 0xFFFFFFFEu, 0xFFFFFFFEu, k, {b.stride, b.height, 7, 2});
        add("small buffer", 60, 6, k, {10, 3, 1, 1});
        add("one pixel", 60, 6, k, {1, 1, 0, 0});
    }
    // The line applier's rows: every buffer one row, the segment n wide and 1 high.
    const uint32_t lines[][4] = {{1000, 0, 1000, 1000}, {1000, 17, 1000, 983}, {999, 998, 640, 1},
                                 {1000, 5, 1000, 2000}, {300, 0, 777, 300}};
    for (const auto& l : lines) {
        Case c;
        c.g[0] = {l[0], 1, l[1], 0};
        // The remainder keeps the origin inside the second row: 998 in a row of 640 starts at 358.
        c.g[1] = {l[2], 1, l[1] % l[2], 0};
        c.g[2] = {l[0], 1, l[1], 0};
        c.w = l[3];
        c.h = 1;
        c.name = "line row " + std::to_string(l[0]) + "/" + std::to_string(l[2]) + " at " + std::to_string(l[1]) +
                 " for " + std::to_string(l[3]);
        cases.push_back(c);
    }
    std::mt19937 rng(7);
    auto up = [&](uint32_t below) { return std::uniform_int_distribution<uint32_t>(0, below - 1)(rng); };
    for (int i = 0; i < 12; ++i) {
        Case c;
        for (auto& g : c.g) {
            g.stride = 1 + up(90);
            g.height = 1 + up(10);
            // The origin can reach stride + 2, so some random cases start past the edge and are
            // empty.
            g.x = up(g.stride + 3);
            g.y = up(g.height + 2);
        }
        c.w = up(100);
        c.h = up(12);
        c.name = "random " + std::to_string(i);
        cases.push_back(c);
    }
    return cases;
}

std::vector<KernelPath> Paths()
{
    std::vector<KernelPath> paths;
    for (KernelPath p : {KernelPath::Scalar, KernelPath::Sse2, KernelPath::Avx2}) {
        if (mathkit::detail::KernelPathSupported(p)) paths.push_back(p);
    }
    return paths;
}

const char* PathName(KernelPath path)
{
    switch (path) {
    case KernelPath::Scalar:
        return "scalar";
    case KernelPath::Sse2:
        return "SSE2";
    case KernelPath::Avx2:
        return "AVX2";
    }
    return "?";
}

void ForEachPath(const std::function<void(KernelPath)>& body)
{
    for (KernelPath p : Paths()) {
        EXPECT_TRUE(mathkit::detail::SetKernelPath(p));
        body(p);
    }
    mathkit::detail::SelectKernelPath();
}

std::vector<uint8_t> Opacities()
{
    // The last entry draws from the shared generator, so each call moves the random sequence on by
    // one opacity.
    return {0, 1, 127, 128, 254, 255, RandomOpacity()};
}

}  // namespace mktest
