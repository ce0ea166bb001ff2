// The screen records of the tagged design files: the screen list (700/0, versions 100 and 101,
// body 12 and 28 bytes) with the links to the screen-info chain and the overlay chain, and one
// screen (700/10, 74 + 2n bytes): its range of translation-table entries with their n values
// (stored as 255 - value), its output kind and the links to its parameter records and the
// next screen. A screen owns its parameter records.
#pragma once

#include <memory>

#include "Station/TrvFle32/TagBaseHeader.h"

class TRVFLE32_LOCAL CTagScreenV100 : public CTagBaseHeader {
public:
    explicit CTagScreenV100(CFile8000* file) : CTagBaseHeader(file, 700, 0, 100, 12) {}
    int16_t ScreenCount() const { return GetS16(0); }
    int32_t FirstScreenInfoPosition() const { return GetS32(4); }
    int32_t FirstOverlayPosition() const { return GetS32(8); }

protected:
    size_t FieldLimit() const override;
    bool Decode() override;
};

class TRVFLE32_LOCAL CTagScreenV101 : public CTagScreenV100 {
public:
    explicit CTagScreenV101(CFile8000* file) : CTagScreenV100(file) { m_nVersion = 101, m_dwBodyLength = 28; }
};

class TRVFLE32_LOCAL CTagScreenInfoV100 : public CTagBaseHeader {
public:
    explicit CTagScreenInfoV100(CFile8000* file) : CTagBaseHeader(file, 700, 10, 100, 74) {}
    ~CTagScreenInfoV100() override;
    int16_t ScreenNumber() const { return GetS16(0); }
    int16_t FirstIndex() const { return GetS16(2); }
    int16_t ValueCount() const { return GetS16(4); }
    // Value i (255 - the stored value).
    int Value(int i) const { return 255 - GetS16(6 + 2 * static_cast<size_t>(i)); }
    size_t AtOutputKind() const { return 6 + 2 * Count(); }
    size_t AtNextPosition() const { return 58 + 2 * Count(); }
    size_t AtPlotterPosition() const { return 62 + 2 * Count(); }
    size_t AtEngraverPosition() const { return 66 + 2 * Count(); }
    size_t AtExposerPosition() const { return 70 + 2 * Count(); }
    int32_t NextPosition() const { return GetS32(AtNextPosition()); }

    std::unique_ptr<CTagBaseHeader> m_pPlotter;
    // The engraver or the exposer parameters, by the machine group.
    std::unique_ptr<CTagBaseHeader> m_pEngraver;

protected:
    bool Decode() override;

private:
    size_t Count() const { return ValueCount() > 0 ? static_cast<size_t>(ValueCount()) : 0; }
};
