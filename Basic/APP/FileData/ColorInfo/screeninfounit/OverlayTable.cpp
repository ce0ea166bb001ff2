/*
 * Loads one overlay record into memory and hands its arrays out as copies. A load checks the
 * stored length against the budget, then the two counts against that length, and only then
 * allocates and reads. The getters work on what the last complete load left behind, and the offset
 * it stored leads to the next record.
 */
#include "Basic/APP/FileData/ColorInfo/screeninfounit/OverlayTable.h"

#include <cstring>

#include "Basic/APP/FileData/ColorInfo/screeninfounit/detail/ScreenInfoRaise.h"
#include "Basic/APP/coreio/BinFileArchiver.h"
#include "platform/com/TaskMem.h"
#include "platform/utilities/ErrorCodes.h"

using screeninfo_detail::Raise;

COverlayTable::COverlayTable() : CTagFileObject(kMainID, kSubID, kVersion) {}

COverlayTable::~COverlayTable() = default;

void COverlayTable::LoadAsTagObj(CBinFileArchiver* archive)
{
    if ((GetMainID() & kLengthFlag) != 0)
        return;
    if (GetLength() > m_ui64BodyBudget)
        Raise(COREIO_E_TAGTOOLONG, __LINE__);
    uint16_t screens = 0;
    uint16_t pixelValues = 0;
    archive->LoadValue(screens);
    archive->LoadValue(pixelValues);
    // A and B come from the file: arrays they would size beyond the stored body are refused
    // before anything is allocated, so a crafted pair cannot ask for gigabytes.
    if (BodyBytes(screens, pixelValues) > GetLength())
        Raise(COREIO_E_ENDOFFILE, __LINE__);
    const size_t pairs = static_cast<size_t>(screens) * pixelValues;
    // Two screens and three pixel values need 2 + 3 + 6 + 6 entries; with the two counts and the
    // offset that makes a body of 42 bytes.
    std::vector<uint16_t> screenNrs(screens), values(pixelValues), densities(pairs), indices(pairs);
    archive->LoadValueA(screenNrs.data(), static_cast<int>(screenNrs.size()));
    archive->LoadValueA(values.data(), static_cast<int>(values.size()));
    archive->LoadValueA(densities.data(), static_cast<int>(densities.size()));
    archive->LoadValueA(indices.data(), static_cast<int>(indices.size()));
    uint32_t next = 0;
    archive->LoadValue(next);
    // The members change only after every read has succeeded, so a load that throws halfway leaves
    // the earlier counts and arrays matching each other.
    m_usNrOfScreens = screens;
    m_usNrOfPixelValues = pixelValues;
    m_screens = std::move(screenNrs);
    m_pixelValues = std::move(values);
    m_densities = std::move(densities);
    m_indices = std::move(indices);
    m_uiOffsetToNext = next;
}

void COverlayTable::SaveAsTagObj(CBinFileArchiver*) {}

uint64_t COverlayTable::GetSavedBytes()
{
    const uint64_t bytes = BodyBytes(m_usNrOfScreens, m_usNrOfPixelValues);
    SetLength(bytes);
    return bytes;
}

// Sets the result to null first, so an empty array and a failed allocation both leave the caller
// with null. The copy is freed with CoTaskMemFree.
void COverlayTable::CopyOut(const std::vector<uint16_t>& values, unsigned short** out)
{
    *out = nullptr;
    if (values.empty())
        return;
    auto* copy = static_cast<unsigned short*>(CoTaskMemAlloc(values.size() * sizeof(uint16_t)));
    if (!copy)
        Raise(OMBRA_E_OUTOFMEMORY, __LINE__);
    std::memcpy(copy, values.data(), values.size() * sizeof(uint16_t));
    *out = copy;
}

unsigned short COverlayTable::GetScreens(unsigned short** out) const
{
    CopyOut(m_screens, out);
    return m_usNrOfScreens;
}

unsigned short COverlayTable::GetPixelValues(unsigned short** out) const
{
    CopyOut(m_pixelValues, out);
    return m_usNrOfPixelValues;
}

// For two screens and three pixel values this returns 3 but hands out 6 entries; the caller
// multiplies by the number of screens.
unsigned short COverlayTable::GetDensities(unsigned short** out) const
{
    CopyOut(m_densities, out);
    return m_usNrOfPixelValues;
}

unsigned short COverlayTable::GetIndices(unsigned short** out) const
{
    CopyOut(m_indices, out);
    return m_usNrOfPixelValues;
}
