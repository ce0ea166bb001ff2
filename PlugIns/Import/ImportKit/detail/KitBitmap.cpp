/*
 * Stores a picture in upright strips 16 bytes wide, 16 pixels at 8 bits or 4 at 32, and hands it
 * out as columns read from the bottom row up. Create sets the size and maps zeroed storage, the
 * PutRows methods cut incoming rows into the strips, and Line8 or Line32 return one column. A
 * column request turns its whole strip into lines_, and turned_ remembers which strip that is, so
 * neighbouring columns come from the same work. A returned pointer holds only until another strip
 * is turned or the bitmap is cleared or created again.
 */
#include "PlugIns/Import/ImportKit/detail/KitBitmap.h"

#include <emmintrin.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "Includes/OmbraException.h"
#include "PlugIns/Import/ImportKit/ImportFilterBase.h"
#include "PlugIns/Import/ImportKit/detail/PictureLimits.h"

namespace importkit::detail {

namespace {

constexpr size_t kHugePage = size_t{2} << 20;

// Rounds up to whole pages: with 4096-byte pages, 5000 becomes 8192.
size_t PageRounded(size_t bytes)
{
    const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return (bytes + page - 1) / page * page;
}

// A fresh zeroed mapping of `bytes` (page-rounded). A large one starts on a huge-page boundary
// and asks for huge pages: a 100 MB picture then costs a few dozen page faults instead of
// tens of thousands, which took longer than decoding the picture.
uint8_t* MapStore(size_t bytes)
{
    // The extra huge page guarantees that an aligned start with room for all of `bytes` exists
    // wherever the kernel puts the mapping.
    const size_t span = bytes >= kHugePage ? bytes + kHugePage : bytes;
    void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        throw std::bad_alloc();
    if (span == bytes)
        return static_cast<uint8_t*>(raw);
    const auto begin = reinterpret_cast<uintptr_t>(raw);
    // The unaligned head and the unused tail are given back. For 10 MB, 12 MB are mapped; if they
    // begin 1 MB before a boundary, 1 MB goes at the front and 12 - 1 - 10 = 1 MB at the end. What
    // remains is exactly `bytes` long, the length the deleter later unmaps.
    const uintptr_t start = (begin + kHugePage - 1) & ~(uintptr_t{kHugePage} - 1);
    if (start > begin)
        munmap(raw, start - begin);
    const size_t tail = span - (start - begin) - bytes;
    if (tail > 0)
        munmap(reinterpret_cast<void*>(start + bytes), tail);
    madvise(reinterpret_cast<void*>(start), bytes, MADV_HUGEPAGE);  // a hint: refused, small pages serve
    return reinterpret_cast<uint8_t*>(start);
}

// out[2i] and out[2i + 1] interleave the low and high halves of in[i] and in[i + n/2]; done
// log2(n) times over n vectors of n elements, it turns the n x n tile over its diagonal.
inline void Interleave8(__m128i (&v)[16])
{
    // Results are gathered apart, because writing v[1] at once would destroy an input of the next
    // step.
    __m128i t[16];
    for (int i = 0; i < 8; ++i) {
        t[2 * i] = _mm_unpacklo_epi8(v[i], v[i + 8]);
        t[2 * i + 1] = _mm_unpackhi_epi8(v[i], v[i + 8]);
    }
    for (int i = 0; i < 16; ++i)
        v[i] = t[i];
}

// The same step for 4 x 4 pixels, needed twice. Writing pixel c of vector r as rc, the first call
// makes v[0] 00 20 01 21 and v[2] 10 30 11 31; the second joins their low halves to 00 10 20 30,
// the first column.
inline void Interleave32(__m128i (&v)[4])
{
    const __m128i a = _mm_unpacklo_epi32(v[0], v[2]);
    const __m128i b = _mm_unpackhi_epi32(v[0], v[2]);
    const __m128i c = _mm_unpacklo_epi32(v[1], v[3]);
    const __m128i d = _mm_unpackhi_epi32(v[1], v[3]);
    v[0] = a;
    v[1] = b;
    v[2] = c;
    v[3] = d;
}

}  // namespace

// munmap needs the length of the mapping, so the deleter carries it along with the pointer.
void KitStoreUnmap::operator()(uint8_t* store) const
{
    munmap(store, bytes);
}

void KitBitmap::Create(uint32_t width, uint32_t height, int bitsPerPixel, const char* format, const char* module)
{
    // The old picture goes first, and the new size is set only after both allocations, so a
    // refused size or failed allocation leaves width and height at 0.
    Clear();
    const uint64_t bytes = bitsPerPixel == 8 ? 1 : 4;
    if (!PictureFits(width, height, bytes)) {
        RaiseWithText(OMBRA_E_EXCEPTION,
                      std::string("Error decoding ") + format + ": the picture size " + std::to_string(width) + " x " +
                          std::to_string(height) + " is out of range",
                      module, __LINE__);
    }
    // A width of 50 takes 4 strips at 8 bits, the last with 2 pixels in use, and 13 at 32 bits.
    // The rest of the last strip stays zero from the mapping.
    const size_t perStrip = 16 / bytes;
    const size_t strips = (size_t{width} + perStrip - 1) / perStrip;
    const size_t mapped = PageRounded(strips * height * 16);
    // Room for one turned strip: 16 lines of height bytes or 4 lines of height 32-bit pixels, 16
    // bytes a row either way.
    lines_.resize(size_t{height} * 16);
    store_ = std::unique_ptr<uint8_t, KitStoreUnmap>(MapStore(mapped), KitStoreUnmap{mapped});
    width_ = width;
    height_ = height;
    bits_ = bitsPerPixel;
}

void KitBitmap::Clear()
{
    width_ = 0;
    height_ = 0;
    bits_ = 0;
    hasPalette_ = false;
    store_.reset();
    // Swapping with an empty vector frees the memory, which clear() would keep.
    std::vector<uint8_t>().swap(lines_);
    turned_ = -1;
}

void KitBitmap::PutRows8(uint32_t firstRow, uint32_t count, const uint8_t* rows, uint8_t flip)
{
    // Rows below the picture are ignored. This test has to come before the subtraction, which
    // would wrap around for a firstRow beyond the height.
    if (firstRow >= height_)
        return;
    count = std::min(count, height_ - firstRow);
    // The strip held in lines_ may be one that is about to change, so it has to be turned again.
    turned_ = -1;
    const size_t whole = width_ / 16;
    const size_t rest = width_ % 16;
    // Each pixel is XORed with flip: 0xFF inverts the row, 0 leaves it as it is.
    const __m128i mask = _mm_set1_epi8(static_cast<char>(flip));
    for (uint32_t r = 0; r < count; ++r) {
        const uint8_t* row = rows + size_t{r} * width_;
        const size_t y = firstRow + r;
        for (size_t s = 0; s < whole; ++s) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + s * 16));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(StripRow(s, y)), _mm_xor_si128(v, mask));
        }
        uint8_t* last = StripRow(whole, y);
        for (size_t c = 0; c < rest; ++c)
            last[c] = row[whole * 16 + c] ^ flip;
    }
}

void KitBitmap::PutRows32(uint32_t firstRow, uint32_t count, const uint32_t* rows)
{
    if (firstRow >= height_)
        return;
    count = std::min(count, height_ - firstRow);
    turned_ = -1;
    const size_t whole = width_ / 4;
    const size_t rest = width_ % 4;
    for (uint32_t r = 0; r < count; ++r) {
        const uint32_t* row = rows + size_t{r} * width_;
        const size_t y = firstRow + r;
        for (size_t s = 0; s < whole; ++s)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(StripRow(s, y)),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + s * 4)));
        // A width of 50 fills 12 strips and leaves 2 pixels for the next. Copying a full vector
        // here would read beyond the end of the source row.
        if (rest > 0)
            std::memcpy(StripRow(whole, y), row + whole * 4, rest * 4);
    }
}

void KitBitmap::TurnStrip(size_t strip)
{
    const size_t height = height_;
    const uint8_t* rows = StripRow(strip, 0);
    // Row y becomes place height - 1 - y of each line. A tile is read bottom row first, so that
    // each of its turned vectors is a run of places of one line.
    if (bits_ == 8) {
        // With a height of 50, rows 0 to 47 go in three tiles; the first fills places 34 to 49 of
        // each line. Rows 48 and 49 are left to the plain loop, which puts them at places 1 and 0.
        const size_t tiled = height / 16 * 16;
        for (size_t y = 0; y < tiled; y += 16) {
            __m128i v[16];
            for (size_t k = 0; k < 16; ++k)
                v[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows + (y + 15 - k) * 16));
            Interleave8(v);
            Interleave8(v);
            Interleave8(v);
            Interleave8(v);
            uint8_t* place = lines_.data() + (height - 16 - y);
            // After the turn v[c] holds column c of the tile, and the lines lie height bytes
            // apart.
            for (size_t c = 0; c < 16; ++c)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(place + c * height), v[c]);
        }
        for (size_t y = tiled; y < height; ++y)
            for (size_t c = 0; c < 16; ++c)
                lines_[c * height + (height - 1 - y)] = rows[y * 16 + c];
    } else {
        auto* lines = reinterpret_cast<uint32_t*>(lines_.data());
        const auto* pixels = reinterpret_cast<const uint32_t*>(rows);
        const size_t tiled = height / 4 * 4;
        for (size_t y = 0; y < tiled; y += 4) {
            __m128i v[4];
            for (size_t k = 0; k < 4; ++k)
                v[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + (y + 3 - k) * 4));
            Interleave32(v);
            Interleave32(v);
            // Counted in pixels, not bytes, as are the steps of height between the lines.
            uint32_t* place = lines + (height - 4 - y);
            for (size_t c = 0; c < 4; ++c)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(place + c * height), v[c]);
        }
        for (size_t y = tiled; y < height; ++y)
            for (size_t c = 0; c < 4; ++c)
                lines[c * height + (height - 1 - y)] = pixels[y * 4 + c];
    }
    turned_ = static_cast<int64_t>(strip);
}

const uint8_t* KitBitmap::Line8(uint32_t x)
{
    const size_t strip = x / 16;
    if (static_cast<int64_t>(strip) != turned_)
        TurnStrip(strip);
    return lines_.data() + size_t{x % 16} * height_;
}

const uint32_t* KitBitmap::Line32(uint32_t x)
{
    const size_t strip = x / 4;
    if (static_cast<int64_t>(strip) != turned_)
        TurnStrip(strip);
    return reinterpret_cast<const uint32_t*>(lines_.data()) + size_t{x % 4} * height_;
}

}  // namespace importkit::detail
