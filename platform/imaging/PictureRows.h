// A PNG picture decoded a band of rows at a time, for callers that turn the rows into a layout
// of their own and need not hold the kit's whole picture beside it. The rows are byte for byte
// those LBitmapBase::Load gives for the same file (the same transforms), top first. Interlaced
// files decode only whole: Open answers kErrorUnsupportedLayout for them, and the caller loads
// the picture instead. The sizes are checked against the kit's limits in Open, before any row is
// decoded. Answers kSuccess or a kit code (ImagingKit.h); once a read has failed, every later one
// answers the same code. One object belongs to one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/imaging/ImagingKit.h"

namespace imagingkit {

class IMAGINGKIT_API PngRows {
public:
    PngRows();
    ~PngRows();
    PngRows(const PngRows&) = delete;
    PngRows& operator=(const PngRows&) = delete;

    // Opens the file and reads its header; the shape is then that of the loaded picture.
    int Open(const std::string& hostPath);
    // Width, height, bits, order, grayScale, resolution and palette of the picture; no pixels.
    const Picture& Shape() const;
    // Decodes the next `count` rows into `out`, one after the other, Shape().Stride() bytes each.
    int Read(uint32_t count, uint8_t* out);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace imagingkit
