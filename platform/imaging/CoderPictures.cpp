/*
 * Decodes a picture with a coder the caller names, in two passes over the file: a ping that yields
 * only the sizes, then the full read. The sizes must pass the kit's limits before the second pass
 * starts. Failures come back as kit codes, and the caller's picture is replaced only at the very
 * end.
 */
#include "platform/imaging/CoderPictures.h"

#include <Magick++.h>

#include <new>

#include "platform/imaging/detail/CoderReader.h"
#include "platform/imaging/detail/Readers.h"

namespace imagingkit {

namespace {

bool KnownCoder(const std::string& coder)
{
    return coder == "PCX" || coder == "TGA" || coder == "PICT" || coder == "WMF";
}

}  // namespace

int DecodeWithCoder(const std::string& hostPath, const std::string& coder, Picture& picture)
{
    if (!KnownCoder(coder))
        return kErrorUnsupportedFormat;
    detail::InitMagick();
    Picture out;
    try {
        // The sizes first, from the header alone.
        Magick::Image probe;
        // With quiet off, Magick++ throws for warnings as well as errors, so both end in the catch
        // below.
        probe.quiet(false);
        probe.ping(coder + ":" + hostPath);
        // At the default limit 30000 x 20000 passes as 24 bits (1.8 GB) but fails at 64 bits (4.8
        // GB).
        if (!detail::SizesAllowed(probe.columns(), probe.rows(), 24) ||
            !detail::SizesAllowed(probe.columns(), probe.rows(), 64))  // the coder's own 16-bit quanta
            return kErrorTooLarge;
        Magick::Image image;
        image.quiet(false);
        image.read(coder + ":" + hostPath);
        // The limits were checked on the probe's sizes, so a read that gives others is refused.
        if (image.columns() != probe.columns() || image.rows() != probe.rows())
            return kErrorFileRead;
        out.width = static_cast<uint32_t>(image.columns());
        out.height = static_cast<uint32_t>(image.rows());
        out.bitsPerPixel = 24;
        out.order = kOrderBgr;
        out.pixels.resize(out.Stride() * out.height);
        image.write(0, 0, out.width, out.height, "BGR", MagickCore::CharPixel, out.pixels.data());
    } catch (const Magick::Exception&) {
        // Warnings too: a picture the coder had to patch up is not handed out half read.
        return kErrorFileRead;
    } catch (const std::bad_alloc&) {
        return kErrorNoMemory;
    }
    picture = std::move(out);
    return kSuccess;
}

}  // namespace imagingkit
