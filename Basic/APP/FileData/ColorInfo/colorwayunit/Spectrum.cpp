/*
 * Sizes, writes and reads a spectrum record whose samples are kept as two parallel vectors. Saving
 * interleaves the vectors pair by pair, and loading splits them again after checking the sample
 * count against the stored length.
 */
#include "Basic/APP/FileData/ColorInfo/colorwayunit/Spectrum.h"

#include <new>

#include "Basic/APP/coreio/BinFileArchiver.h"
#include "Includes/OmbraException.h"
#include "platform/utilities/ErrorCodes.h"

namespace {

constexpr uint64_t kFixedBytes = 4;
constexpr uint64_t kSampleBytes = 6;

}  // namespace

CSpectrum::CSpectrum() : CTagFileObject(kMainID, kSubID, kVersion) {}

// Also stores the result as the object's length; 3 samples give 4 + 18 = 22 bytes.
uint64_t CSpectrum::GetSavedBytes()
{
    const uint64_t bytes = kFixedBytes + kSampleBytes * first.size();
    SetLength(bytes);
    return bytes;
}

void CSpectrum::SaveAsTagObj(CBinFileArchiver* archive)
{
    archive->SaveValue(leading);
    archive->SaveValue(static_cast<uint16_t>(first.size()));
    // Both vectors are indexed by the size of first, so they must be equally long.
    for (size_t i = 0; i < first.size(); ++i) {
        archive->SaveValue(first[i]);
        archive->SaveValue(second[i]);
    }
}

void CSpectrum::LoadAsTagObj(CBinFileArchiver* archive)
{
    if (GetLength() < kFixedBytes)
        throw new COmbraException(COREIO_E_ENDOFFILE, StripSourcePath(__FILE__), __LINE__);
    uint16_t value = 0, count = 0;
    archive->LoadValue(value);
    archive->LoadValue(count);
    if (kFixedBytes + kSampleBytes * count > GetLength())
        throw new COmbraException(COREIO_E_ENDOFFILE, StripSourcePath(__FILE__), __LINE__);
    // Filled as locals and moved in last, so a load that throws leaves the old values in place.
    std::vector<int16_t> a;
    std::vector<int32_t> b;
    try {
        a.resize(count);
        b.resize(count);
    } catch (const std::bad_alloc&) {
        throw new COmbraException(OMBRA_E_OUTOFMEMORY, StripSourcePath(__FILE__), __LINE__);
    }
    for (uint16_t i = 0; i < count; ++i) {
        archive->LoadValue(a[i]);
        archive->LoadValue(b[i]);
    }
    leading = value;
    first = std::move(a);
    second = std::move(b);
}
