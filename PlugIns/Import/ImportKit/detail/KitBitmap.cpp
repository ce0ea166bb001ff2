#include "PlugIns/Import/ImportKit/detail/KitBitmap.h"

#include <algorithm>

#include "Includes/OmbraException.h"
#include "PlugIns/Import/ImportKit/ImportFilterBase.h"
#include "PlugIns/Import/ImportKit/detail/PictureLimits.h"

namespace importkit::detail {

void KitBitmap::Create(uint32_t width, uint32_t height, int bitsPerPixel, const char* format, const char* module)
{
    Clear();
    const uint64_t bytes = bitsPerPixel == 8 ? 1 : 4;
    if (!PictureFits(width, height, bytes)) {
        RaiseWithText(OMBRA_E_EXCEPTION,
                      std::string("Error decoding ") + format + ": the picture size " + std::to_string(width) + " x " +
                          std::to_string(height) + " is out of range",
                      module, __LINE__);
    }
    width_ = width;
    height_ = height;
    bits_ = bitsPerPixel;
    if (bits_ == 8)
        pixels8_.assign(size_t{width} * height, 0);
    else
        pixels32_.assign(size_t{width} * height, 0);
}

void KitBitmap::Clear()
{
    width_ = 0;
    height_ = 0;
    bits_ = 0;
    hasPalette_ = false;
    std::vector<uint8_t>().swap(pixels8_);
    std::vector<uint32_t>().swap(pixels32_);
}

namespace {

// Writes a block of rows into the column store; each column's part is written contiguously.
template <class T>
void Transpose(T* store, uint32_t width, uint32_t height, uint32_t firstRow, uint32_t count, const T* rows)
{
    const uint32_t end = std::min(height, firstRow + count);
    for (uint32_t x = 0; x < width; ++x) {
        T* column = store + size_t{x} * height;
        const T* source = rows + x;
        for (uint32_t y = firstRow; y < end; ++y, source += width)
            column[y] = *source;
    }
}

}  // namespace

void KitBitmap::PutRows8(uint32_t firstRow, uint32_t count, const uint8_t* rows)
{
    Transpose(pixels8_.data(), width_, height_, firstRow, count, rows);
}

void KitBitmap::PutRows32(uint32_t firstRow, uint32_t count, const uint32_t* rows)
{
    Transpose(pixels32_.data(), width_, height_, firstRow, count, rows);
}

}  // namespace importkit::detail
