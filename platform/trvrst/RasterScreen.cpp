/*
 * Turns continuous-tone rows into on/off pixels by comparing each grey value with a repeating tile
 * of thresholds. Create checks the parameters, builds the tile and, when input and output lengths
 * differ, a lookup from output pixel to grey pixel. ScreenRow then picks one tile row by output
 * row number and runs the active row kernel over it, and ScreenRows hands out bands of rows to
 * threads. The screen stays constant after Create; the shared state that can change is the
 * process-wide kernel choice. DitherRow stands apart and needs no screen.
 */
#include "platform/trvrst/RasterScreen.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numeric>
#include <thread>
#include <unordered_map>

#include "platform/trvrst/detail/Kernels.h"
#include "platform/win32/Format.h"

namespace trvrst {

namespace detail {

namespace {

// The init call fills the runtime's processor data, which matters if this runs before static
// constructors; repeating it does no harm.
bool CpuHasAvx2()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

// SSE2 is taken as the floor without a test, which matches KernelPathSupported refusing nothing
// but AVX2.
KernelPath WidestPath()
{
    return CpuHasAvx2() ? KernelPath::Avx2 : KernelPath::Sse2;
}

KernelSet KernelsOf(KernelPath path)
{
    switch (path) {
    case KernelPath::Scalar:
        return ScalarKernels();
    case KernelPath::Sse2:
        return Sse2Kernels();
    case KernelPath::Avx2:
        return Avx2Kernels();
    }
    // Reached only for a value outside the enumerators; the scalar set runs on any processor.
    return ScalarKernels();
}

// Member order matters: kernels is initialised from path, so path must be declared first. Only
// path is atomic; kernels is a plain copy, which is why a switch must not overlap with screening.
struct ActivePath {
    std::atomic<KernelPath> path{WidestPath()};
    KernelSet kernels = KernelsOf(path.load());
};

// The function-local static is built on first use, so callers running during static initialisation
// still find a filled kernel set, and concurrent first calls build it once.
ActivePath& Active()
{
    static ActivePath active;
    return active;
}

}  // namespace

const KernelSet& ActiveKernels()
{
    return Active().kernels;
}

}  // namespace detail

bool KernelPathSupported(KernelPath path)
{
    return path != KernelPath::Avx2 || detail::CpuHasAvx2();
}

// The support test comes before any write, so a refused path leaves both the kernels and the
// reported path as they were.
bool SetKernelPath(KernelPath path)
{
    if (!KernelPathSupported(path))
        return false;
    auto& active = detail::Active();
    active.kernels = detail::KernelsOf(path);
    active.path.store(path);
    return true;
}

KernelPath CurrentKernelPath()
{
    return detail::Active().path.load();
}

namespace {

// Pixels screened through one stack buffer when the row is resampled or run-length coded.
constexpr size_t kBlock = 2048;
// A tile row is followed by this many more of its own thresholds (a vector load is 32 bytes).
constexpr size_t kTilePad = 32;

// Fills the error only if the caller passed one, and returns false in either case. The strings are
// moved, so callers hand over temporaries or values they no longer need.
bool Refuse(ScreenError* error, DWORD code, std::string line, std::string text = {})
{
    if (error != nullptr)
        *error = ScreenError{code, std::move(line), std::move(text)};
    return false;
}

constexpr DWORD kBadValue = 2109;
constexpr DWORD kDotMissing = 4504;
constexpr DWORD kDotMalformed = 1021;

bool InResolutionRange(double value)
{
    return value > 0.0 && value <= 1000.0;  // NaN fails both
}

bool IsLatticeKind(WORD kind)
{
    return kind == kCrossline || kind == kChessboard || kind == kCircle || kind == kCrossSymmetrical;
}

// The ranking key of a cell position: the spot value scaled to whole numbers. With A = a - D and
// B = b - D (a and b the position's numerators over 2D), X' = A / D and Y' = B / D, so every
// spot function is an exact integer multiple of its value and ties stay ties.
int64_t SpotKey(WORD kind, int64_t a, int64_t b, int64_t d)
{
    const int64_t x = a - d;
    const int64_t y = b - d;
    const int64_t ax = x < 0 ? -x : x;
    const int64_t ay = y < 0 ? -y : y;
    switch (kind) {
    case kCircle:
        return -(x * x + y * y);
    case kChessboard:
        return -(ax + ay);
    case kCrossline:
        return -std::min(ax, ay);
    default:  // cross symmetrical
        return -std::max(ax, ay);
    }
}

// The % operator keeps the sign of the dividend, so -3 % 32 is -3; adding m gives 29, a usable
// table coordinate.
int64_t PositiveMod(int64_t value, int64_t m)
{
    const int64_t r = value % m;
    return r < 0 ? r + m : r;
}

// splitmix64: the fixed generator of the random kind's permutation.
uint64_t SplitMix(uint64_t& state)
{
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// A constant seed gives the same permutation, and so the same random screen, in every run.
constexpr uint64_t kRandomSeed = 0x5452565253543332ull;

}  // namespace

// Checks run in order and the first failure is the one reported. Nothing is handed out until the
// end, so a refusal at any point frees the partly built screen.
std::unique_ptr<CRasterScreen> CRasterScreen::Create(const ScreenParams& in, ScreenError* error)
{
    const auto fail = [&](DWORD code, std::string line, std::string text = {}) {
        Refuse(error, code, std::move(line), std::move(text));
        return std::unique_ptr<CRasterScreen>();
    };
    if (in.inputLength == 0 || in.inputLength > kMaxRowLength)
        return fail(kBadValue, win32::Format("TRVRST_OpenRasterEngine: input length %lu not valid \n", in.inputLength));
    if (in.outputLength == 0 || in.outputLength > kMaxRowLength)
        return fail(kBadValue,
                    win32::Format("TRVRST_OpenRasterEngine: output length %lu not valid \n", in.outputLength));
    if (!InResolutionRange(in.resX))
        return fail(kBadValue, win32::Format("TRVRST_OpenRasterEngine: resolution X %g not valid \n", in.resX));
    if (!InResolutionRange(in.resY))
        return fail(kBadValue, win32::Format("TRVRST_OpenRasterEngine: resolution Y %g not valid \n", in.resY));
    // The row count is round-half-up(width x X); a width that gives no whole count is refused
    // rather than converted.
    const double rows = std::floor(in.width * in.resX + 0.5);
    // The negated comparison also catches a NaN row count. The bound is the largest DWORD, which
    // keeps the later cast defined. A width of 0 is accepted and gives 0 rows.
    if (!std::isfinite(in.width) || in.width < 0.0 || !(rows <= 4294967295.0))
        return fail(kBadValue, win32::Format("TRVRST_OpenRasterEngine: width %g not valid \n", in.width));
    const WORD kind = in.kind;
    if (kind != kTwoLevel && kind != kRandom && kind != kDotFile && !IsLatticeKind(kind))
        return fail(kBadValue, win32::Format("TRVRST_OpenRasterEngine: raster kind %u not available \n", kind));
    // Tested for every kind, not just two-level, so a caller must keep the level within 0..255
    // even where it has no effect.
    if (in.level > 255)
        return fail(kBadValue, win32::Format("TRVRST_OpenRasterEngine: level %u not valid \n", in.level));

    std::unique_ptr<CRasterScreen> screen(new CRasterScreen());
    CRasterScreen& s = *screen;
    s.n_ = in.inputLength;
    s.rows_ = static_cast<DWORD>(rows);
    s.resX_ = in.resX;
    // Run-length output wins when both flags are set.
    s.form_ = in.runLength ? OutputForm::RunLength : in.byteOutput ? OutputForm::Bytes : OutputForm::Packed;
    std::vector<BYTE> thresholds;  // P x Q, row by row

    // A tile of one threshold, so every pixel meets the same level: with level 128, grey 128 stays
    // unset and 129 is set.
    if (kind == kTwoLevel) {
        s.p_ = s.q_ = s.d_ = 1;
        thresholds.assign(1, static_cast<BYTE>(in.level));
    } else if (kind == kRandom) {
        s.p_ = s.q_ = 256;
        s.d_ = 65536;
        std::vector<uint32_t> order(65536);
        std::iota(order.begin(), order.end(), 0u);
        uint64_t state = kRandomSeed;
        // A Fisher-Yates shuffle from the top down: entry i swaps with one of 0..i, so order
        // remains a permutation and each rank occurs exactly once.
        for (uint32_t i = 65535; i > 0; --i)
            std::swap(order[i], order[SplitMix(state) % (uint64_t{i} + 1)]);
        thresholds.resize(65536);
        // Ranks 0..65535 map to 0..254. As no threshold reaches 255, full grey sets every pixel,
        // while grey 0 sets none. The product stays below 2^24 and fits 32 bits.
        for (size_t c = 0; c < 65536; ++c)
            thresholds[c] = static_cast<BYTE>(255u * order[c] / 65536u);
    } else if (kind == kDotFile) {
        CRasterDot read;
        const CRasterDot* dot = in.dot;
        if (dot == nullptr) {
            const RasterDotResult result = ReadRasterDot(in.dotPath.c_str(), read);
            if (result.status == RasterDotStatus::Missing)
                return fail(kDotMissing,
                            win32::Format("TRVRST_OpenRasterEngine: raster dot %s not found \n", in.dotPath.c_str()),
                            in.dotPath);
            if (result.status == RasterDotStatus::Malformed)
                return fail(kDotMalformed,
                            win32::Format("TRVRST_OpenRasterEngine: raster dot %s not valid (%s) \n",
                                          in.dotPath.c_str(), result.reason.c_str()),
                            in.dotPath);
            // read lives to the end of this branch, long enough for its cells to be copied into
            // thresholds below. A caller's dot is copied too and need not outlive Create.
            dot = &read;
        } else if (dot->width == 0 || dot->height == 0 || dot->width > kRasterDotMaxSide ||
                   dot->height > kRasterDotMaxSide || dot->cells.size() != size_t{dot->width} * dot->height) {
            // A dot passed in memory has not been through the file parser, so its sides and cell
            // count are checked here; later code indexes the cells by width and height.
            return fail(kDotMalformed, "TRVRST_OpenRasterEngine: raster dot not valid \n");
        }
        // Dot rows run along the axis and dot columns around the drum, hence P is the height and Q
        // the width. With sides of at most 4096 the product equals kMaxTileCells at most.
        s.p_ = dot->height;
        s.q_ = dot->width;
        s.d_ = s.p_ * s.q_;
        thresholds = dot->cells;
    } else {
        if (!(in.ruling > 0.0 && in.ruling <= 1000.0))
            return fail(kBadValue, win32::Format("TRVRST_OpenRasterEngine: ruling %g not valid \n", in.ruling));
        if (!std::isfinite(in.angle))
            return fail(kBadValue, win32::Format("TRVRST_OpenRasterEngine: angle %g not valid \n", in.angle));
        const double period = 10.0 / in.ruling;
        const double theta = in.angle * 3.14159265358979323846 / 180.0;
        const double c = std::cos(theta);
        const double sn = std::sin(theta);
        const double parts[4] = {std::round(period * c * in.resX), std::round(period * sn * in.resY),
                                 std::round(-period * sn * in.resX), std::round(period * c * in.resY)};
        // A tiny ruling can make the period infinite and a product NaN; the negated test refuses
        // both, as well as values whose cast or later products would overflow.
        for (double part : parts)
            if (!(std::fabs(part) < 2147483648.0))
                return fail(kBadValue, "TRVRST_OpenRasterEngine: raster tile too large \n");
        const int64_t ux = static_cast<int64_t>(parts[0]), uy = static_cast<int64_t>(parts[1]);
        const int64_t vx = static_cast<int64_t>(parts[2]), vy = static_cast<int64_t>(parts[3]);
        const int64_t d = ux * vy - uy * vx;  // each product below 2^62
        // Happens when rounding collapses the cell: ruling 100 at 4 pixels per mm gives a 0.4
        // pixel period, rounded to 0. Passing this test also ensures both gcds below are nonzero,
        // since a zero pair would make d zero.
        if (d < 1)
            return fail(kBadValue, win32::Format("TRVRST_OpenRasterEngine: raster cell area %I64d not valid \n", d));
        // The smallest row and column shifts that land on the lattice again. For u = (3, 3) and v
        // = (-3, 3), d is 18 and both gcds are 3, so the tile is 6 x 6 and holds two cells.
        const int64_t p = d / std::gcd(uy, vy);
        const int64_t q = d / std::gcd(ux, vx);
        // p and q are bounded singly before they are multiplied, so the product stays within 2^48
        // and cannot overflow.
        if (d > static_cast<int64_t>(kMaxTileCells) || p > static_cast<int64_t>(kMaxTileCells) ||
            q > static_cast<int64_t>(kMaxTileCells) || p * q > static_cast<int64_t>(kMaxTileCells))
            return fail(kBadValue, win32::Format("TRVRST_OpenRasterEngine: raster tile %I64d x %I64d too large \n", p, q));
        s.ux_ = static_cast<long>(ux);
        s.uy_ = static_cast<long>(uy);
        s.vx_ = static_cast<long>(vx);
        s.vy_ = static_cast<long>(vy);
        s.p_ = static_cast<DWORD>(p);
        s.q_ = static_cast<DWORD>(q);
        s.d_ = static_cast<DWORD>(d);

        // Each tile pixel's cell position (a, b over 2D); the D distinct positions ranked.
        const int64_t twoD = 2 * d;
        std::vector<uint32_t> positionOf(static_cast<size_t>(p * q));
        struct Position {
            int64_t key;
            int64_t a;
            int64_t b;
        };
        std::vector<Position> positions;
        positions.reserve(static_cast<size_t>(d));
        // Positions are found through a table over (a, b) while it stays small, else a hash.
        constexpr uint32_t kNone = 0xFFFFFFFFu;
        // At the limit of 1024 the table has 2048 x 2048 entries, 16 MB; its size grows with the
        // square of d, hence the hash beyond that.
        const bool direct = d <= 1024;
        std::vector<uint32_t> table(direct ? static_cast<size_t>(twoD * twoD) : 0, kNone);
        std::unordered_map<uint64_t, uint32_t> index;
        if (!direct)
            index.reserve(static_cast<size_t>(d) * 2);
        // Positions are taken at pixel centres (x + 1/2, y + 1/2); doubling the numerators keeps
        // them whole. For u = (4, 0), v = (0, 4), the first row has a = 4 and b = 4, 12, 20, 28
        // out of 32.
        for (int64_t x = 0; x < p; ++x) {
            // Along a tile row a and b step by -2 vx and 2 ux (mod 2D).
            int64_t a = PositiveMod((2 * x + 1) * vy - vx, twoD);
            int64_t b = PositiveMod(ux - (2 * x + 1) * uy, twoD);
            const int64_t stepA = PositiveMod(-2 * vx, twoD);
            const int64_t stepB = PositiveMod(2 * ux, twoD);
            uint32_t* out = positionOf.data() + x * q;
            for (int64_t y = 0; y < q; ++y) {
                // Unique for each pair because b is below twoD.
                const uint64_t packed = static_cast<uint64_t>(a) * static_cast<uint64_t>(twoD) + static_cast<uint64_t>(b);
                uint32_t* slot = nullptr;
                if (direct) {
                    slot = &table[packed];
                } else {
                    slot = &index.try_emplace(packed, kNone).first->second;
                }
                // Pixels at the same cell position share one entry, so they later get the same
                // threshold and the tile repeats exactly. The key depends on (a, b) alone and is
                // computed once.
                if (*slot == kNone) {
                    *slot = static_cast<uint32_t>(positions.size());
                    positions.push_back(Position{SpotKey(kind, a, b, d), a, b});
                }
                out[y] = *slot;
                a += stepA;
                // Value and step are both below twoD, so one subtraction brings the sum back into
                // range.
                if (a >= twoD)
                    a -= twoD;
                b += stepB;
                if (b >= twoD)
                    b -= twoD;
            }
        }
        std::vector<uint32_t> ranked(positions.size());
        std::iota(ranked.begin(), ranked.end(), 0u);
        // Distinct positions differ in a or b, so the order is total and the unstable sort gives
        // the same ranking with every library.
        std::sort(ranked.begin(), ranked.end(), [&](uint32_t l, uint32_t r) {
            const Position& pl = positions[l];
            const Position& pr = positions[r];
            if (pl.key != pr.key)
                return pl.key > pr.key;
            if (pl.b != pr.b)
                return pl.b < pr.b;
            return pl.a < pr.a;
        });
        std::vector<BYTE> thresholdOf(positions.size());
        // With d = 16, ranks 0, 1 and 15 get 0, 15 and 239. The 64-bit product leaves room for any
        // permitted d.
        for (size_t r = 0; r < ranked.size(); ++r)
            thresholdOf[ranked[r]] = static_cast<BYTE>(255 * static_cast<uint64_t>(r) / static_cast<uint64_t>(d));
        thresholds.resize(positionOf.size());
        for (size_t i = 0; i < positionOf.size(); ++i)
            thresholds[i] = thresholdOf[positionOf[i]];
    }

    // The output length: a whole number of tile columns for the tiled kinds, so that the screen
    // joins seamlessly where the row's end meets its start.
    uint64_t length = in.outputLength;
    if (kind != kTwoLevel && kind != kRandom) {
        const uint64_t q = s.q_;
        // The nearest whole number of tiles, at least one. For L = 100 and Q = 6 this is 206 / 12
        // = 17 repeats, so L' is 102.
        const uint64_t repeats = std::max<uint64_t>(1, (2 * uint64_t{in.outputLength} + q) / (2 * q));
        length = q * repeats;
    }
    // Rounding up can pass the limit even when the requested length did not: 1048576 with Q = 6
    // becomes 1048578.
    if (length > kMaxRowLength)
        return fail(kBadValue, win32::Format("TRVRST_OpenRasterEngine: screened length %I64u not valid \n", length));
    s.length_ = static_cast<DWORD>(length);
    // The pixels still cover the same length around the drum, so the resolution scales along: 10
    // per mm at 100 pixels becomes 10.2 at 102.
    s.resY_ = in.resY * static_cast<double>(length) / static_cast<double>(in.outputLength);

    // Tile rows, each followed by its own first thresholds again.
    s.stride_ = s.q_ + kTilePad;
    s.tile_.resize(size_t{s.p_} * s.stride_);
    for (size_t r = 0; r < s.p_; ++r) {
        BYTE* row = s.tile_.data() + r * s.stride_;
        const BYTE* src = thresholds.data() + r * s.q_;
        // A narrow tile row may have to repeat many times to fill the pad: with Q = 6 the stride
        // is 38, so six full copies are followed by two thresholds.
        for (size_t c = 0; c < s.stride_; c += s.q_)
            std::copy(src, src + std::min<size_t>(s.q_, s.stride_ - c), row + c);
    }
    // Equal lengths leave the index empty, which the row code takes as the sign to read grey
    // directly.
    if (s.n_ != s.length_) {
        // trunc(j n / L') stepped exactly: n / L' whole and n mod L' over L' a pixel.
        s.index_.resize(s.length_);
        const DWORD whole = s.n_ / s.length_;
        const DWORD part = s.n_ % s.length_;
        DWORD at = 0;
        DWORD remainder = 0;
        // For n = 3 and L' = 5 the entries are 0, 0, 1, 1, 2. The last stays below n, so lookups
        // remain inside the grey row.
        for (DWORD j = 0; j < s.length_; ++j) {
            s.index_[j] = at;
            at += whole;
            remainder += part;
            if (remainder >= s.length_) {
                remainder -= s.length_;
                ++at;
            }
        }
    }
    return screen;
}

// Run-length output is bounded by one byte a pixel, reached when the state changes at every pixel.
size_t CRasterScreen::MaxOutputBytes() const
{
    return form_ == OutputForm::Packed ? (size_t{length_} + 7) / 8 : length_;
}

// Without an index the result points into grey itself and scratch stays untouched; otherwise
// scratch must hold count pixels. Callers must use the returned pointer, not scratch.
const BYTE* CRasterScreen::ResampledRow(const BYTE* grey, BYTE* scratch, size_t first, size_t count) const
{
    if (index_.empty())
        return grey + first;
    const DWORD* index = index_.data() + first;
    for (size_t i = 0; i < count; ++i)
        scratch[i] = grey[index[i]];
    return scratch;
}

// Null rows give 0 and leave setPixels unwritten. A screened row has at least one pixel, so its
// result is never 0.
size_t CRasterScreen::ScreenRow(const BYTE* grey, DWORD outRow, BYTE* out, DWORD* setPixels) const
{
    if (grey == nullptr || out == nullptr)
        return 0;
    const detail::KernelSet& kernels = detail::ActiveKernels();
    const BYTE* tileRow = tile_.data() + size_t{outRow % p_} * stride_;
    const size_t length = length_;
    DWORD set = 0;
    size_t written = 0;
    BYTE scratch[kBlock];
    if (form_ == OutputForm::RunLength) {
        // Screened as bytes a block at a time, coded as runs across the blocks (the LL code:
        // a byte a run, bit 7 the state, at most 127 pixels a byte).
        BYTE pixels[kBlock];
        BYTE state = 0;
        size_t run = 0;
        const auto emit = [&](BYTE runState, size_t runLength) {
            // A run of exactly 127 fits one byte and is not split. A set run of 300 becomes 127,
            // 127 and 46, written as 255, 255 and 174.
            for (; runLength > 127; runLength -= 127)
                out[written++] = static_cast<BYTE>(runState | 127);
            out[written++] = static_cast<BYTE>(runState | runLength);
        };
        uint32_t phase = 0;
        for (size_t first = 0; first < length; first += kBlock) {
            const size_t count = std::min(kBlock, length - first);
            set += kernels.bytes(ResampledRow(grey, scratch, first, count), tileRow, q_, phase, count, pixels);
            for (size_t i = 0; i < count; ++i) {
                const BYTE pixelState = pixels[i] & 0x80;
                // The first pixel sets the state before the comparison, so a row that starts set
                // does not emit an empty unset run.
                if (first + i == 0)
                    state = pixelState;
                if (pixelState != state) {
                    emit(state, run);
                    state = pixelState;
                    run = 0;
                }
                ++run;
            }
            // Carries the tile column over to the next block: with Q = 6, the second block starts
            // at column 2048 mod 6 = 2. Restarting at 0 would break the pattern at each block
            // edge.
            phase = static_cast<uint32_t>((phase + count) % q_);
        }
        // The last run has no state change after it and must be flushed here.
        emit(state, run);
    } else {
        const bool packed = form_ == OutputForm::Packed;
        const detail::KernelFn kernel = packed ? kernels.packed : kernels.bytes;
        // With no resampling there is no scratch limit, so one kernel call covers the whole row.
        if (index_.empty()) {
            set = kernel(grey, tileRow, q_, 0, length, out);
        } else {
            uint32_t phase = 0;
            for (size_t first = 0; first < length; first += kBlock) {
                const size_t count = std::min(kBlock, length - first);
                // kBlock is a multiple of 8, so each packed block starts on a byte boundary and no
                // two blocks share an output byte.
                set += kernel(ResampledRow(grey, scratch, first, count), tileRow, q_, phase, count,
                              out + (packed ? first / 8 : first));
                phase = static_cast<uint32_t>((phase + count) % q_);
            }
        }
        written = packed ? (length + 7) / 8 : length;
    }
    if (setPixels != nullptr)
        *setPixels = set;
    return written;
}

// Rows write to separate output ranges and separate array entries, so the bands need no locking.
// An empty request succeeds before the buffers are checked.
bool ScreenRows(const CRasterScreen& screen, DWORD firstRow, DWORD count, const BYTE* grey, size_t greyStride,
                BYTE* out, size_t outStride, unsigned threads, DWORD* setPixels, DWORD* outBytes)
{
    if (count == 0)
        return true;
    if (grey == nullptr || out == nullptr || greyStride < screen.InputLength() || outStride < screen.MaxOutputBytes())
        return false;
    if (threads == 0)
        threads = std::max(1u, std::thread::hardware_concurrency());
    // No more threads than rows, so every band has at least one row.
    threads = std::min<unsigned>(threads, count);
    const auto band = [&](DWORD begin, DWORD end) {
        for (DWORD i = begin; i < end; ++i) {
            DWORD set = 0;
            const size_t bytes = screen.ScreenRow(grey + size_t{i} * greyStride, firstRow + i,
                                                  out + size_t{i} * outStride, &set);
            if (setPixels != nullptr)
                setPixels[i] = set;
            if (outBytes != nullptr)
                outBytes[i] = static_cast<DWORD>(bytes);
        }
    };
    if (threads == 1) {
        band(0, count);
        return true;
    }
    std::vector<std::thread> workers;
    workers.reserve(threads - 1);
    // Each band ends where the next begins, so rows are neither skipped nor repeated: 10 rows on 4
    // threads start at 0, 2, 5 and 7. The 64-bit product avoids overflow.
    const auto bandStart = [&](unsigned t) { return static_cast<DWORD>(uint64_t{count} * t / threads); };
    for (unsigned t = 1; t < threads; ++t)
        workers.emplace_back(band, bandStart(t), bandStart(t + 1));
    // The calling thread takes the first band itself, then waits for the others, so the buffers
    // are free for reuse on return.
    band(0, bandStart(1));
    for (auto& worker : workers)
        worker.join();
    return true;
}

namespace {

// A counter-based generator: the noise of a pixel is a hash of the row and the pixel index.
uint64_t Mix(uint64_t z)
{
    z = (z ^ (z >> 33)) * 0xFF51AFD7ED558CCDull;
    z = (z ^ (z >> 33)) * 0xC4CEB9FE1A85EC53ull;
    return z ^ (z >> 33);
}

}  // namespace

void DitherRow(const BYTE* src, BYTE* dst, size_t length, DWORD level, DWORD rowIndex)
{
    if (src == nullptr || dst == nullptr)
        return;
    const uint64_t amplitude = std::min<DWORD>(level, 255);
    if (amplitude == 0) {
        // Zero noise is a plain copy, skipped when working in place.
        if (src != dst)
            std::copy(src, src + length, dst);
        return;
    }
    const uint64_t span = 2 * amplitude + 1;
    // The added constant matters because Mix(0) is 0: without it, pixel 0 of row 0 would always
    // get the lowest noise value.
    const uint64_t key = Mix(uint64_t{rowIndex} * 0x9E3779B97F4A7C15ull + 0x54525652ull);
    for (size_t i = 0; i < length; ++i) {
        const uint64_t h = Mix(key ^ (uint64_t{i} * 0xD6E8FEB86659FD93ull));
        // The high 32 bits scaled to the span: uniform to within 2^-32.
        const int64_t noise = static_cast<int64_t>(((h >> 32) * span) >> 32) - static_cast<int64_t>(amplitude);
        const int64_t value = static_cast<int64_t>(src[i]) + noise;
        dst[i] = static_cast<BYTE>(std::clamp<int64_t>(value, 0, 255));
    }
}

}  // namespace trvrst
