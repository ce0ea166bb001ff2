// CMaskInfo: one mask of a design, as the mask info header keeps it: its mask number (the index
// it had when it was added, never renumbered), its place in the display sequence, its name, the
// image model that holds it, the package whose alpha mask it is (-1 for an ordinary mask), its
// toggle and selection status, its 59 x 59 overview and the soft distance of its last polygon.
// It reads and writes its tagged record (main ID 0x42C6, sub ID 0x14, version 102):
//
//   field              width                        from version
//   mask number        u16
//   sequence number    u16
//   name               20 UTF-16 units, NUL-filled
//   offset to next     u64 (8 bytes in both forms)
//   overview           3481 raw bytes
//   model number       i16
//   reserved           u8 and u16, written 0, skipped when read
//   package number     i16                          101
//   toggle status      i32                          102
//   selected status    i32                          102
//   soft distance      double                       102
//
// The body is 3556 bytes in both forms of the length field.
//
// A plain object owned and deleted by its header; it counts no references (its COM face is the
// item-object base's). Its destructor sends ObserverEvent_Destroy through its own IObserving, so
// that no registration in which it is the sink outlives it. Failures are thrown COmbraException*.
// Used from the header's apartment only; no lock.
#pragma once

#include <array>
#include <cstdint>

#include "Basic/APP/coreio/TagFileObject.h"
#include "Defines/AtlExt.h"
#include "Defines/TypeLibEnums.h"
#include "Includes/ItemObject.h"
#include "Includes/MaskInfoItf.h"

class CMaskInfo : public CTagFileObject, public COmbraItemObject<CMaskInfo> {
public:
    static constexpr int16_t kMainID = 0x42C6;
    static constexpr int16_t kSubID = 0x14;
    static constexpr int16_t kVersion = 102;
    static constexpr uint64_t kBodyBytes = 3556;
    static constexpr int kNameUnits = 20;

    using Overview = std::array<uint8_t, kMaskOverviewBytes>;

    // The mask added at `index` on model `modelNr`: mask and sequence number `index`, ordinary,
    // toggle Off, selected On, no name, a zero overview, soft distance 0.
    CMaskInfo(uint16_t index, int16_t modelNr);
    ~CMaskInfo() override;
    CMaskInfo(const CMaskInfo&) = delete;
    CMaskInfo& operator=(const CMaskInfo&) = delete;

    // ---- the record
    void SaveAsTagObj(CBinFileArchiver* archive) override;
    void LoadAsTagObj(CBinFileArchiver* archive) override;
    uint64_t GetSavedBytes() override;

    uint16_t MaskNr() const { return m_usMaskNr; }
    uint16_t SequenceNr() const { return m_usSequenceNr; }
    void SetSequenceNr(uint16_t nr) { m_usSequenceNr = nr; }
    const COmbraBSTR& Name() const { return m_bstrName; }
    void SetName(BSTR name) { m_bstrName = name; }
    uint64_t OffsetToNext() const { return m_ui64OffsetToNext; }
    void SetOffsetToNext(uint64_t offset) { m_ui64OffsetToNext = offset; }
    const Overview& GetOverview() const { return m_overview; }
    Overview& GetOverview() { return m_overview; }
    int16_t ModelNr() const { return m_shModelNr; }
    void SetModelNr(int16_t nr) { m_shModelNr = nr; }
    int16_t PackageNr() const { return m_shPackageNr; }
    void SetPackageNr(int16_t nr) { m_shPackageNr = nr; }
    bool IsOrdinary() const { return m_shPackageNr == -1; }
    _ESelectStatus ToggleStatus() const { return m_eToggleStatus; }
    void SetToggleStatus(_ESelectStatus status) { m_eToggleStatus = status; }
    _ESelectStatus SelectedStatus() const { return m_eSelectedStatus; }
    void SetSelectedStatus(_ESelectStatus status) { m_eSelectedStatus = status; }
    double SoftDistance() const { return m_dbSoftDistance; }
    void SetSoftDistance(double distance) { m_dbSoftDistance = distance; }

private:
    uint16_t m_usMaskNr;
    uint16_t m_usSequenceNr;
    COmbraBSTR m_bstrName;
    uint64_t m_ui64OffsetToNext = 0;
    Overview m_overview{};
    int16_t m_shModelNr;
    int16_t m_shPackageNr = -1;
    _ESelectStatus m_eToggleStatus = SelectStatus_Off;
    _ESelectStatus m_eSelectedStatus = SelectStatus_On;
    double m_dbSoftDistance = 0.0;
};
