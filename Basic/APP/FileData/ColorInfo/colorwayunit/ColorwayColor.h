// CColorwayColor: one colour of a colourway, owned by its colourway header (no COM faces): its
// place in the print sequence, the screen it colours (-1 for the blotch colour), one base colour
// created by CLSID, and per package the colour's visibility and selection. It saves itself as a
// tagged record (main ID 0x4064 with the length flag, sub ID and version given by the header:
// 50 and 101) followed by its base colour's record:
//
//   with the length flag (current layout), 20 + 10n bytes:
//     0  uint16 sequence number     2  uint64 base colour position   10  uint64 next colour position
//    18  uint16 n                  20  n x (uint16 package, int32 visibility, int32 selection)
//   without it (older layout), 28 bytes:
//     0  uint16 sequence number     2  int16 0     4  10 chars, empty   14  uint32 base colour position
//    18  int16 X, Y, Z x 100 (skipped on reading)   24  uint32 next colour position
// Every number in the archive's byte order. Positions are absolute; the base colour record
// follows the body at once, and the next colour position is 0 in the last colour.
//
// Failures are thrown COmbraException* (4334 for a package already listed; a callee's record as
// ThrowIfFailed passes it). Used on the header's apartment thread.
#pragma once

#include <cstdint>
#include <vector>

#include "Basic/APP/coreio/TagFileObject.h"
#include "Defines/AtlExt.h"
#include "Includes/ColorwayItf.h"
#include "Includes/PatternItf.h"
#include "platform/com/AtlBase.h"

class CColorwayColor : public CTagFileObject {
public:
    static constexpr int16_t kMainID = 0x4064;
    static constexpr uint64_t kCurrentFixedBytes = 20;
    static constexpr uint64_t kEntryBytes = 10;
    static constexpr uint64_t kOlderBytes = 28;

    // The blotch colour of a new colourway, or a record made for loading: sequence 0, screen -1.
    CColorwayColor(int16_t subID, int16_t version);
    // The colour of screen s: sequence s, screen s.
    CColorwayColor(int16_t subID, int16_t version, int16_t screenNr);
    ~CColorwayColor() override;
    CColorwayColor(const CColorwayColor&) = delete;
    CColorwayColor& operator=(const CColorwayColor&) = delete;

    // The base colour with a reference for the caller.
    void GetColor(IBaseColor** color) const;
    // Refers to the given object from now on (a null one is refused with 7).
    void SetColor(IBaseColor* color);
    void CopyColorFrom(IBaseColor* color);
    void CopyColorTo(IBaseColor* target) const;
    void GetXYZColor(float* x, float* y, float* z) const;

    uint16_t GetSequenceNr() const { return m_usSequenceNr; }
    void SetSequenceNr(uint16_t sequenceNr) { m_usSequenceNr = sequenceNr; }
    int16_t GetScreenNr() const { return m_shScreenNr; }
    void SetScreenNr(int16_t screenNr) { m_shScreenNr = screenNr; }
    uint64_t GetNextColorPosition() const { return m_ui64NextColor; }
    void SetNextColorPosition(uint64_t position) { m_ui64NextColor = position; }
    // The pattern whose archive counts as the own one when loading; null for none.
    void SetPattern(IPattern* pattern) { m_pPattern = pattern; }
    void ReleasePattern() { m_pPattern.Release(); }
    IPattern* Pattern() const { return m_pPattern; }

    void AddScreenToPackage(uint16_t package);
    void RemoveScreenFromPackage(uint16_t package);
    // The count; with a count above 0 a copy of the list in task-allocator memory into *list.
    void GetScreenProperties(uint16_t* count, _UIModelProperties** list) const;
    void SetScreenProperties(uint16_t count, const _UIModelProperties* list);
    const std::vector<_UIModelProperties>& Pictures() const { return m_pictures; }
    // Each returns whether the package is listed; a get of an unlisted package gives Off.
    bool SetToggleStatus(uint16_t package, _ESelectStatus status);
    bool GetToggleStatus(uint16_t package, _ESelectStatus* status) const;
    bool SetSelectedStatus(uint16_t package, _ESelectStatus status);
    bool GetSelectedStatus(uint16_t package, _ESelectStatus* status) const;
    void ReplacePackageNr(uint16_t oldPackage, uint16_t newPackage);

    // ---- the record
    uint64_t GetSavedBytes() override;
    uint64_t GetDeepSavedBytes() override;
    // Sets or clears the length flag here and in the base colour; clearing also gives the base
    // colour version 100.
    void UpdateMainID(int16_t on) override;
    void SaveAsTagObj(CBinFileArchiver* archive) override;
    void LoadAsTagObj(CBinFileArchiver* archive) override;

private:
    _UIModelProperties* Find(uint16_t package);
    const _UIModelProperties* Find(uint16_t package) const;
    // One status field of a package's entry; whether the package is listed.
    bool PutStatus(uint16_t package, _ESelectStatus _UIModelProperties::*field, _ESelectStatus status);
    bool TakeStatus(uint16_t package, _ESelectStatus _UIModelProperties::*field, _ESelectStatus* status) const;
    // Whether the archive is the pattern's own main-file archiver.
    bool IsPatternArchive(CBinFileArchiver* archive) const;
    // The picture list of a version-100 record: package 0, or the packages the screen info
    // reports for the screen, each On and On.
    std::vector<_UIModelProperties> DerivedPictures() const;

    CComPtr<IPattern> m_pPattern;
    uint16_t m_usSequenceNr = 0;
    int16_t m_shScreenNr = -1;
    CComPtr<IBaseColor> m_pBaseColor;
    uint64_t m_ui64NextColor = 0;
    std::vector<_UIModelProperties> m_pictures;
};
