// CKGVParameter: the KGV parameter block of one design file: 94 typed parameters (size,
// resolution, repeat drop and the production parameters of each kind of machine), each with a
// value in internal units (millimetres, pixels per millimetre), a text, the valid, error and
// warning flags, a default and fixed limits; a 256-entry raster graph; and the unit system in
// which callers may exchange values.
//
// Indexes above 93 and raster graph entries above 255 are outside the block: set and get do
// nothing and return 0. NaN and infinite values are refused the same way, so the block never
// holds one. Text parameters hold at most 1023 bytes (cut at a character boundary), so no text
// getter writes more than 1024 bytes. Owned by its file object; one thread at a time.
#pragma once

#include <string>

#include "Station/TrvFle32/TrvFle32Types.h"

class TRVFLE32_LOCAL CKGVParameter {
public:
    static constexpr int kCount = 94;
    static constexpr int kGraphEntries = 256;
    static constexpr size_t kMaxText = 1023;

    enum Group : BYTE { kFile, kEngraver, kPlotter, kScanner, kRaster, kMachine };
    enum UnitClass : BYTE { kNoUnit, kResolution, kLength };

    // One row of the fixed parameter table.
    struct Definition {
        Group group;
        PARTYPE type;
        UnitClass unit;
        double lower;
        double upper;
        double defaultValue;
    };
    // The row of an index, or null outside the block.
    static const Definition* DefinitionOf(int index);

    CKGVParameter();
    virtual ~CKGVParameter() = default;

    int SetValue(int index, WORD value, int valid, int unit);
    int SetValue(int index, int value, int valid, int unit);
    int SetValue(int index, DWORD value, int valid, int unit);
    int SetValue(int index, float value, int valid, int unit);
    int SetValue(int index, double value, int valid, int unit);
    int SetText(int index, const char* text, int valid, int unit);

    int GetValue(int index, WORD& value, int unit) const;
    int GetValue(int index, int& value, int unit) const;
    int GetValue(int index, DWORD& value, int unit) const;
    int GetValue(int index, float& value, int unit) const;
    int GetValue(int index, double& value, int unit) const;
    // The text form into the buffer (at most 1024 bytes with the NUL); the buffer, or null
    // outside the block (nothing written).
    char* GetText(int index, char* buffer, int unit) const;

    // The stored double without conversion (0 outside the block).
    double Value(int index) const;
    const std::string& Text(int index) const;

    int SetRastergraph(int entry, WORD value, int valid);
    WORD GetRastergraph(int entry) const;

    void SetValid(int index) { SetFlag(index, kValidBit); }
    void ClearValid(int index) { ClearFlag(index, kValidBit); }
    int GetValid(int index) const { return TestFlag(index, kValidBit); }
    void SetFehlerFlag(int index) { SetFlag(index, kErrorBit); }
    void ClearFehlerFlag(int index) { ClearFlag(index, kErrorBit); }
    int GetFehlerFlag(int index) const { return TestFlag(index, kErrorBit); }
    void SetWarningFlag(int index) { SetFlag(index, kWarningBit); }
    void ClearWarningFlag(int index) { ClearFlag(index, kWarningBit); }
    int GetWarningFlag(int index) const { return TestFlag(index, kWarningBit); }
    WORD GetFlags(int index) const;

    PARTYPE GetType(int index) const;
    int SetDefault(int index, double value);
    double GetDefault(int index) const;
    int SetUnitSystem(WORD resolutionUnit, WORD lengthUnit);

private:
    static constexpr WORD kValidBit = 1;
    static constexpr WORD kErrorBit = 2;
    static constexpr WORD kWarningBit = 4;

    static bool InBlock(int index) { return index >= 0 && index < kCount; }
    void SetFlag(int index, WORD bit);
    void ClearFlag(int index, WORD bit);
    int TestFlag(int index, WORD bit) const;
    void MarkValid(int index, int valid);
    // Caller's units to internal units, and back.
    double FromCaller(int index, double value) const;
    double ToCaller(int index, double value) const;
    // The whole-number form of the getters: value + 0.5 cut toward zero (then converted and cut
    // again with the unit flag).
    double WholeNumber(int index, int unit) const;

    double m_dValue[kCount];
    std::string m_strText[kCount];
    WORD m_wFlags[kCount];
    double m_dDefault[kCount];
    WORD m_wCount = kCount;
    WORD m_wRastergraph[kGraphEntries];
    WORD m_wResolutionUnit = 0;
    WORD m_wLengthUnit = 0;
};
