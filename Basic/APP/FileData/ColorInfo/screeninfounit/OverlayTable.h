// COverlayTable: one overlay table of an older-form design file, read behind the screen info
// header's record and handed out through the header's overlay queries. It lists A screens, B
// pixel values and, for every pair of screen and pixel value, a density and an index. The system
// reads overlay tables and never writes them: the save writes nothing.
//
// Record (main ID 0x4320 stored with bit 14 clear as 0x0320, sub ID 0, version 100); body in the
// archive's byte order:
//   u16 A, u16 B, A x u16 screens, B x u16 pixel values, A*B x u16 densities,
//   A*B x u16 indices, u32 absolute position of the next overlay record
// so the body is 2A + 2B + 4AB + 8 bytes.
//
// A plain item object owned and deleted by its header. Failures are thrown COmbraException*.
// Used from the header's apartment only.
#pragma once

#include <cstdint>
#include <vector>

#include "Basic/APP/coreio/TagFileObject.h"
#include "Includes/ItemObject.h"

class COverlayTable : public CTagFileObject, public COmbraItemObject<COverlayTable> {
public:
    static constexpr int16_t kMainID = 0x4320;
    static constexpr int16_t kSubID = 0;
    static constexpr int16_t kVersion = 100;

    COverlayTable();
    ~COverlayTable() override;
    COverlayTable(const COverlayTable&) = delete;
    COverlayTable& operator=(const COverlayTable&) = delete;

    // The body size for A and B, in 64 bits so that no count overflows it.
    static uint64_t BodyBytes(uint64_t screens, uint64_t pixelValues)
    {
        return 2 * screens + 2 * pixelValues + 4 * screens * pixelValues + 8;
    }

    // ---- the record
    // Reads the body only when bit 14 of the stored main ID is clear. A and B whose body would
    // not fit the stored length raise 0x1044 before anything is allocated.
    void LoadAsTagObj(CBinFileArchiver* archive) override;
    // Writes nothing: overlay tables are only read.
    void SaveAsTagObj(CBinFileArchiver* archive) override;
    uint64_t GetSavedBytes() override;
    // The most body bytes the next load may take: a longer stored body raises 0x1027 before
    // anything is read (the header lets all overlays of one load share the archive's length).
    void SetBodyBudget(uint64_t bytes) { m_ui64BodyBudget = bytes; }

    unsigned short GetNrOfScreens() const { return m_usNrOfScreens; }
    unsigned short GetNrOfPixelValues() const { return m_usNrOfPixelValues; }
    uint32_t GetOffsetToNext() const { return m_uiOffsetToNext; }

    // Each hands out a CoTaskMemAlloc copy of one array (null when it is empty) and returns its
    // count: A for the screens, B for the pixel values, densities and indices (whose arrays hold
    // A x B entries). Throw 1 when the copy cannot be allocated.
    unsigned short GetScreens(unsigned short** out) const;
    unsigned short GetPixelValues(unsigned short** out) const;
    unsigned short GetDensities(unsigned short** out) const;
    unsigned short GetIndices(unsigned short** out) const;

private:
    static void CopyOut(const std::vector<uint16_t>& values, unsigned short** out);

    unsigned short m_usNrOfScreens = 0;
    unsigned short m_usNrOfPixelValues = 0;
    std::vector<uint16_t> m_screens;
    std::vector<uint16_t> m_pixelValues;
    std::vector<uint16_t> m_densities;
    std::vector<uint16_t> m_indices;
    uint32_t m_uiOffsetToNext = 0;
    uint64_t m_ui64BodyBudget = UINT64_MAX;
};
