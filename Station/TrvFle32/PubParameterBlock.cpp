/*
 * Translates the parameter block between its stored bytes and a file's KGV parameters. One table
 * drives both directions, so ToKGV and FromKGV agree on offset, number format and KGV index, and
 * the plotter flag picks which index column applies. Text and raster graph are handled outside the
 * table because they are the same for both readings. The bytes are the only state, so a field the
 * chosen reading skips keeps what was loaded.
 */
#include "Station/TrvFle32/PubParameterBlock.h"

#include <cmath>
#include <cstring>
#include <optional>
#include <string>

#include "Station/TrvFle32/FileIO.h"
#include "Station/TrvFle32/KGVParameter.h"
#include "platform/win32/ByteOrder.h"
#include "platform/win32/CodePage.h"

namespace {

// Selects the width and signedness at the offset and, through the switches below, the SetParameter
// or GetParameter overload used.
enum class Kind { kDouble, kInt32, kUInt32, kUInt16 };

// One number of the block. A negative index makes both directions pass over the field, which
// leaves its bytes alone when writing.
struct Field {
    size_t offset;
    Kind kind;
    KGVINDEX engraver;  // -1: not used by the reading
    KGVINDEX plotter;
};

// A new entry takes effect in both directions at once. Its bytes must stay below offset 168, where
// the text begins, and must not overlap a neighbour.
constexpr Field kFields[] = {
    {0, Kind::kDouble, 16, 34},   {8, Kind::kDouble, 17, 35},   {16, Kind::kDouble, 18, 36},
    {24, Kind::kDouble, 20, 37},  {32, Kind::kDouble, 21, 38},  {40, Kind::kInt32, 30, 49},
    {44, Kind::kUInt32, 19, -1},  {48, Kind::kUInt32, 31, 50},  {56, Kind::kDouble, 79, -1},
    {64, Kind::kDouble, -1, 80},  {72, Kind::kDouble, 23, 39},  {80, Kind::kDouble, -1, 40},
    {88, Kind::kDouble, 22, 41},  {96, Kind::kDouble, -1, 43},  {104, Kind::kDouble, -1, 44},
    {112, Kind::kDouble, 25, 46}, {120, Kind::kDouble, 26, 47}, {128, Kind::kDouble, 27, 45},
    {136, Kind::kDouble, 28, -1}, {144, Kind::kUInt16, 24, 42}, {146, Kind::kUInt16, 71, 71},
    {148, Kind::kUInt16, 72, 72}, {152, Kind::kDouble, 73, 73}, {160, Kind::kDouble, 74, 74},
};

}  // namespace

void CPubParameterBlock::Clear() { std::memset(m_Bytes, 0, sizeof m_Bytes); }

double CPubParameterBlock::Double(size_t offset) const { return win32::ReadLittleEndian<double>(m_Bytes + offset); }

WORD CPubParameterBlock::Word(size_t offset) const { return win32::ReadLittleEndian<WORD>(m_Bytes + offset); }

void CPubParameterBlock::SetDouble(size_t offset, double value)
{
    win32::WriteLittleEndian<double>(m_Bytes + offset, value);
}

// Values of 0 are stored like others, so an empty block overwrites the defaults with zeros;
// HeaderToKGV calls this only when the header names a block.
void CPubParameterBlock::ToKGV(CFileIO& file, bool plotter) const
{
    for (const Field& f : kFields) {
        const KGVINDEX index = plotter ? f.plotter : f.engraver;
        if (index < 0)
            continue;
        const BYTE* at = m_Bytes + f.offset;
        switch (f.kind) {
        case Kind::kDouble:
            // Doubles go through StoreComputed because arbitrary bytes can form NaN or infinity,
            // which it refuses and flags; the integer kinds have no such values.
            file.StoreComputed(index, win32::ReadLittleEndian<double>(at));
            break;
        case Kind::kInt32:
            file.SetParameter(index, static_cast<int>(win32::ReadLittleEndian<int32_t>(at)), 1, 0);
            break;
        case Kind::kUInt32:
            file.SetParameter(index, static_cast<DWORD>(win32::ReadLittleEndian<uint32_t>(at)), 1, 0);
            break;
        case Kind::kUInt16:
            file.SetParameter(index, win32::ReadLittleEndian<WORD>(at), 1, 0);
            break;
        }
    }
    // The length is bounded by the field, so a text filling all 22 bytes without a NUL does not
    // run on into the raster graph.
    const char* text = reinterpret_cast<const char*>(m_Bytes + kTextOffset);
    file.SetParameter(76, win32::Cp1252ToUtf8(std::string_view(text, strnlen(text, kTextBytes))).c_str(), 1, 0);
    if (CKGVParameter* block = file.Parameters()) {
        for (int i = 0; i < CKGVParameter::kGraphEntries; ++i)
            block->SetRastergraph(i, win32::ReadLittleEndian<WORD>(m_Bytes + kGraphOffset + 2 * i), 1);
    }
    // Taken from the bytes, not from KGV: the plotter reading has no index for offset 56, yet its
    // time formula needs that value.
    const double speed = Double(112), circumference = Double(56);
    // Cut without rounding: 150.5 x 13.33 = 2006.165 counts as 2006.
    const double rows = std::trunc(Double(72) * Double(24));
    const int mode = Word(144);
    if (plotter) {
        const double time = CFileIO::PlottingTime(speed, circumference, rows, mode);
        // The plotter reads its plotting time from KGV 48; KGV 29 keeps it for callers that
        // look there.
        file.StoreComputed(29, time);
        file.StoreComputed(48, time);
    } else {
        // Must follow the loop over the fields, since for machine groups 4 and 5 EngravingTime
        // reads KGV 23, which that loop has just stored from offset 72.
        file.StoreComputed(29, file.EngravingTime(speed, circumference, rows, mode));
    }
}

bool CPubParameterBlock::FromKGV(const CFileIO& file, bool plotter)
{
    const CKGVParameter* block = file.Parameters();
    if (block == nullptr)
        return false;
    // Converted before the first byte is written, so a text that cannot be stored leaves the whole
    // block as it was.
    const std::optional<std::string> text = win32::Utf8ToCp1252(block->Text(76));
    if (!text)
        return false;
    for (const Field& f : kFields) {
        const KGVINDEX index = plotter ? f.plotter : f.engraver;
        if (index < 0)
            continue;
        BYTE* at = m_Bytes + f.offset;
        switch (f.kind) {
        case Kind::kDouble:
            win32::WriteLittleEndian<double>(at, file.KGV(index));
            break;
        case Kind::kInt32: {
            int value = 0;
            file.GetParameter(index, value, 0);
            win32::WriteLittleEndian<int32_t>(at, value);
            break;
        }
        case Kind::kUInt32: {
            DWORD value = 0;
            file.GetParameter(index, value, 0);
            win32::WriteLittleEndian<uint32_t>(at, value);
            break;
        }
        case Kind::kUInt16: {
            WORD value = 0;
            file.GetParameter(index, value, 0);
            win32::WriteLittleEndian<WORD>(at, value);
            break;
        }
        }
    }
    // The field is cleared first and at most 21 bytes are copied, so a longer text is cut, the
    // last byte stays NUL and no rest of an older text remains.
    std::memset(m_Bytes + kTextOffset, 0, kTextBytes);
    std::memcpy(m_Bytes + kTextOffset, text->data(), std::min(text->size(), kTextBytes - 1));
    for (int i = 0; i < CKGVParameter::kGraphEntries; ++i)
        win32::WriteLittleEndian<WORD>(m_Bytes + kGraphOffset + 2 * i, block->GetRastergraph(i));
    return true;
}
