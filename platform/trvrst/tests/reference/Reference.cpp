/*
 * Turns a screening request into a table of thresholds and applies it to grey rows. Build fills a
 * Model with the tile, its size P by Q and the output length; Screen resamples one grey row
 * against tile row k mod P, and Pack turns those pixels into bits. Nothing is kept between calls:
 * the Model carries all that Screen needs, and the grey row given with it must hold n bytes.
 */
#include "platform/trvrst/tests/reference/Reference.h"

#include <cmath>
#include <set>
#include <utility>

namespace trvrst_reference {

namespace {

long long Gcd(long long a, long long b)
{
    // Signs are dropped because vx can be negative. A zero operand returns the other one: at angle
    // 0, uy is 0 and Gcd(0, 10) is 10.
    if (a < 0)
        a = -a;
    if (b < 0)
        b = -b;
    while (b != 0) {
        const long long t = a % b;
        a = b;
        b = t;
    }
    return a;
}

long long Wrap(long long value, long long m)
{
    // % keeps the sign of its dividend, so a negative value is lifted first: -5 with m = 218 gives
    // 213.
    while (value < 0)
        value += m;
    return value % m;
}

// The spot value of a position, times D^2 so that it is a whole number: fu = a / 2D gives
// X' = 2 fu - 1 = (a - D) / D.
long long Spot(int kind, long long a, long long b, long long D)
{
    const long long X = a - D;
    const long long Y = b - D;
    const long long absX = X < 0 ? -X : X;
    const long long absY = Y < 0 ? -Y : Y;
    if (kind == 5)
        return -(X * X + Y * Y);
    // The linear spot functions scaled by D only; each is compared only with its own kind.
    if (kind == 2)
        return -(absX + absY);
    if (kind == 1)
        return -(absX < absY ? absX : absY);
    return -(absX > absY ? absX : absY);  // 6
}

// Position l comes before r: higher spot value, then lower fv, then lower fu.
bool Before(int kind, std::pair<long long, long long> l, std::pair<long long, long long> r, long long D)
{
    const long long sl = Spot(kind, l.first, l.second, D);
    const long long sr = Spot(kind, r.first, r.second, D);
    if (sl != sr)
        return sl > sr;
    if (l.second != r.second)
        return l.second < r.second;
    return l.first < r.first;
}

uint64_t Next(uint64_t& s)
{
    s = s + 0x9E3779B97F4A7C15ull;
    uint64_t z = s;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

}  // namespace

Model Build(const Block& block)
{
    Model m;
    m.n = block.n;
    if (block.kind == 0) {
        m.tile = {{block.level}};
        m.length = block.L;
        return m;
    }
    if (block.kind == 4) {
        // Fisher-Yates over 0..65535 from the seed "TRVRST32" with splitmix64.
        std::vector<long long> perm(65536);
        for (long long i = 0; i < 65536; ++i)
            perm[i] = i;
        uint64_t s = 0x5452565253543332ull;
        for (long long i = 65535; i >= 1; --i) {
            const long long j = static_cast<long long>(Next(s) % static_cast<uint64_t>(i + 1));
            const long long t = perm[i];
            perm[i] = perm[j];
            perm[j] = t;
        }
        m.P = m.Q = 256;
        m.D = 65536;
        m.tile.assign(256, std::vector<int>(256));
        // perm ends at 65535, so thresholds run from 0 to 254: grey 0 sets no pixel and grey 255
        // sets them all.
        for (int r = 0; r < 256; ++r)
            for (int c = 0; c < 256; ++c)
                m.tile[r][c] = static_cast<int>(255 * perm[r * 256 + c] / 65536);
        m.length = block.L;
        return m;
    }
    if (block.kind == 7) {
        m.P = block.dotHeight;
        m.Q = block.dotWidth;
        m.D = m.P * m.Q;
        m.tile.assign(m.P, std::vector<int>(m.Q));
        for (int r = 0; r < m.P; ++r)
            for (int c = 0; c < m.Q; ++c)
                m.tile[r][c] = block.dotCells[r * block.dotWidth + c];
    } else {
        const double pi = std::acos(-1.0);
        const double period = 10.0 / block.ruling;
        const double a = block.angle / 180.0 * pi;
        // Whole-pixel cell vectors make the screen repeat exactly. With the defaults of Block, u
        // is (10, 3) and v is (-3, 10), so D is 100 + 9 = 109 and, both gcds being 1, P = Q = 109.
        m.ux = std::llround(period * std::cos(a) * block.resX);
        m.uy = std::llround(period * std::sin(a) * block.resY);
        m.vx = std::llround(-period * std::sin(a) * block.resX);
        m.vy = std::llround(period * std::cos(a) * block.resY);
        m.D = m.ux * m.vy - m.uy * m.vx;
        m.P = m.D / Gcd(m.uy, m.vy);
        m.Q = m.D / Gcd(m.ux, m.vx);
        const long long twoD = 2 * m.D;
        std::vector<std::vector<std::pair<long long, long long>>> where(m.P, std::vector<std::pair<long long, long long>>(m.Q));
        std::set<std::pair<long long, long long>> positions;
        for (long long x = 0; x < m.P; ++x)
            for (long long y = 0; y < m.Q; ++y) {
                // 2x + 1 is twice the pixel centre x + 0.5, which keeps the sums whole. Pixels one
                // cell vector apart wrap to the same pair.
                const long long fu = Wrap((2 * x + 1) * m.vy - (2 * y + 1) * m.vx, twoD);
                const long long fv = Wrap((2 * y + 1) * m.ux - (2 * x + 1) * m.uy, twoD);
                where[x][y] = {fu, fv};
                // A tile can hold a position more than once: u = (7, 7) and v = (-7, 7) give D =
                // 98 but 14 by 14 = 196 pixels. The set drops the repeats, so that ranks run from
                // 0 to D - 1.
                positions.insert({fu, fv});
            }
        std::vector<std::pair<long long, long long>> all(positions.begin(), positions.end());
        std::vector<std::pair<std::pair<long long, long long>, int>> thresholds;
        for (const auto& position : all) {
            long long rank = 0;
            for (const auto& other : all)
                if (Before(block.kind, other, position, m.D))
                    ++rank;
            thresholds.push_back({position, static_cast<int>(255 * rank / m.D)});
        }
        m.tile.assign(m.P, std::vector<int>(m.Q));
        for (long long x = 0; x < m.P; ++x)
            for (long long y = 0; y < m.Q; ++y)
                for (const auto& entry : thresholds)
                    if (entry.first == where[x][y]) {
                        m.tile[x][y] = entry.second;
                        break;
                    }
    }
    // Rounds L / Q to the nearest number of whole tiles: L = 2501 and Q = 109 give 5111 / 218 =
    // 23, so the length becomes 2507.
    long long repeats = (2 * static_cast<long long>(block.L) + m.Q) / (2 * m.Q);
    if (repeats < 1)
        repeats = 1;
    m.length = static_cast<uint32_t>(m.Q * repeats);
    return m;
}

std::vector<uint8_t> Screen(const Model& m, const uint8_t* grey, uint32_t k)
{
    std::vector<uint8_t> pixels(m.length);
    const std::vector<int>& row = m.tile[k % m.P];
    for (uint32_t j = 0; j < m.length; ++j) {
        // j * n can pass 32 bits, hence the wider type; j < length keeps source below n.
        const uint64_t source = static_cast<uint64_t>(j) * m.n / m.length;
        pixels[j] = grey[source] > row[j % m.Q] ? 1 : 0;
    }
    return pixels;
}

std::vector<uint8_t> Pack(const std::vector<uint8_t>& pixels)
{
    std::vector<uint8_t> bytes((pixels.size() + 7) / 8, 0);
    for (size_t i = 0; i < pixels.size(); ++i)
        if (pixels[i] != 0)
            bytes[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
    return bytes;
}

}  // namespace trvrst_reference
