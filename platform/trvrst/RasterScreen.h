// The screening core of the raster engine. A CRasterScreen is built once from the exchange
// block's values and is immutable afterwards: ScreenRow is const and safe from any thread, and
// ScreenRows spreads a block of rows over threads. The C exports of TrvRst32.h wrap one screen.
//
// Geometry (x = output row along the axis, y = pixel within the row around the drum):
//   lattice kinds (1 crossline, 2 chessboard, 5 circle, 6 cross symmetrical): cell period
//   p = 10 / ruling mm, lattice vectors u = round(p cos a * X, p sin a * Y) and
//   v = round(-p sin a * X, p cos a * Y) pixels, D = ux vy - uy vx cells' area, and a tile of
//   P = D / gcd(uy, vy) rows by Q = D / gcd(ux, vx) pixels. The D positions of a cell are ranked
//   by their spot value (falling; ties by fv, then fu, rising) and get the thresholds
//   floor(255 r / D).
//   kind 0 two-level: one threshold, the level; kind 4 random: a 256 x 256 tile of
//   floor(255 r / 65536) over a fixed permutation; kind 7: the dot file's cells.
// Output pixel j of output row k is set when grey[trunc(j n / L')] > tile[k mod P][j mod Q].
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/trvrst/RasterDotFile.h"
#include "platform/win32/WinTypes.h"

namespace trvrst {

inline constexpr DWORD kMaxRowLength = 1048576;
inline constexpr size_t kMaxTileCells = 16777216;

enum RasterKind : WORD {
    kTwoLevel = 0,
    kCrossline = 1,
    kChessboard = 2,
    kRandom = 4,
    kCircle = 5,
    kCrossSymmetrical = 6,
    kDotFile = 7,
};

enum class OutputForm { Packed, Bytes, RunLength };

// What the screen is built from: the exchange block's in fields.
struct ScreenParams {
    DWORD inputLength = 0;   // n
    DWORD outputLength = 0;  // L
    double width = 0.0;      // mm along the axis
    bool byteOutput = false;
    bool runLength = false;
    double resX = 0.0;
    double resY = 0.0;
    double angle = 0.0;   // degrees
    double ruling = 0.0;  // lines per cm
    WORD kind = 0;
    WORD level = 0;
    std::string dotPath;              // kind 7, read at build unless dot is given
    const CRasterDot* dot = nullptr;  // kind 7: a dot already read (the path is then not used)
};

// Why a build was refused: the trverr32 code and the log line naming the field.
struct ScreenError {
    DWORD code = 0;
    std::string line;
    std::string text;  // the text recorded with the code (the dot path for 4504)
};

// Which row kernel runs. Every path gives the same bits; the widest the processor has is chosen
// at load. Forcing is a test seam: not while rows are screened on other threads.
enum class KernelPath { Scalar, Sse2, Avx2 };
bool KernelPathSupported(KernelPath path);
bool SetKernelPath(KernelPath path);  // false (nothing changes) when the processor lacks it
KernelPath CurrentKernelPath();

class CRasterScreen {
public:
    // The screen, or null with *error filled.
    static std::unique_ptr<CRasterScreen> Create(const ScreenParams& params, ScreenError* error);

    // Screens grey row `grey` (InputLength() pixels) as output row outRow into out (at least
    // MaxOutputBytes() bytes). Returns the bytes written (PX (L' + 7) / 8, bytes L', or the
    // run-length code's length); *setPixels (when given) gets the set pixels. Allocates nothing.
    size_t ScreenRow(const BYTE* grey, DWORD outRow, BYTE* out, DWORD* setPixels) const;

    DWORD InputLength() const { return n_; }
    DWORD OutputLength() const { return length_; }  // L'
    DWORD Rows() const { return rows_; }             // round-half-up(width X)
    double ResX() const { return resX_; }
    double ResY() const { return resY_; }  // Y' = Y L' / L
    OutputForm Form() const { return form_; }
    size_t MaxOutputBytes() const;
    DWORD TileRows() const { return p_; }    // P
    DWORD TileColumns() const { return q_; }  // Q
    DWORD CellArea() const { return d_; }    // D (1 for two-level, 65536 random, P Q dot file)
    long LatticeU(int i) const { return i == 0 ? ux_ : uy_; }
    long LatticeV(int i) const { return i == 0 ? vx_ : vy_; }
    BYTE Threshold(DWORD row, DWORD column) const { return tile_[size_t{row % p_} * stride_ + column % q_]; }

private:
    CRasterScreen() = default;
    const BYTE* ResampledRow(const BYTE* grey, BYTE* scratch, size_t first, size_t count) const;

    DWORD n_ = 0;
    DWORD length_ = 0;
    DWORD rows_ = 0;
    double resX_ = 0.0;
    double resY_ = 0.0;
    OutputForm form_ = OutputForm::Packed;
    DWORD p_ = 1;
    DWORD q_ = 1;
    DWORD d_ = 1;
    long ux_ = 0, uy_ = 0, vx_ = 0, vy_ = 0;
    size_t stride_ = 0;        // a tile row repeats itself past Q, so that a vector load never wraps
    std::vector<BYTE> tile_;   // P rows of stride_ thresholds
    std::vector<DWORD> index_; // grey pixel of each output pixel; empty when n = L'
};

// Screens count rows: grey row i (at grey + i greyStride, InputLength() pixels) as output row
// firstRow + i into out + i outStride, on `threads` threads in contiguous bands (0: one per
// processor). setPixels (when given) gets each row's set pixels, outBytes (when given) each row's
// length. False for null buffers or a stride below the row.
bool ScreenRows(const CRasterScreen& screen, DWORD firstRow, DWORD count, const BYTE* grey, size_t greyStride,
                BYTE* out, size_t outStride, unsigned threads, DWORD* setPixels = nullptr,
                DWORD* outBytes = nullptr);

// Adds uniform whole-number noise in [-level, level] (above 255 counts as 255) to length grey
// pixels, clamped to 0..255. The noise is a function of rowIndex and the pixel index only; src
// and dst may be the same.
void DitherRow(const BYTE* src, BYTE* dst, size_t length, DWORD level, DWORD rowIndex);

}  // namespace trvrst
