/*
 * Reads and writes typed fields at byte offsets of the layer record, with little-endian helpers so
 * that the host's byte order does not matter. No accessor checks its offset: offset plus field
 * size must stay within 2022 bytes.
 */
#include "Station/TrvFle32/LayerRecord.h"

#include <cstring>

#include "platform/win32/ByteOrder.h"
#include "platform/win32/CodePage.h"

CLayerRecord::CLayerRecord()
{
    std::memset(m_Bytes, 0, sizeof m_Bytes);
    m_Bytes[kValidAt] = 1;
    // Offsets 180 and 182 start with the defaults of rows 71 and 72 of the KGV table.
    SetU16(180, 1);
    SetU16(182, 127);
}

DWORD CLayerRecord::U32(size_t offset) const { return win32::ReadLittleEndian<DWORD>(m_Bytes + offset); }
WORD CLayerRecord::U16(size_t offset) const { return win32::ReadLittleEndian<WORD>(m_Bytes + offset); }
double CLayerRecord::F64(size_t offset) const { return win32::ReadLittleEndian<double>(m_Bytes + offset); }
void CLayerRecord::SetU32(size_t offset, DWORD value) { win32::WriteLittleEndian<DWORD>(m_Bytes + offset, value); }
void CLayerRecord::SetU16(size_t offset, WORD value) { win32::WriteLittleEndian<WORD>(m_Bytes + offset, value); }
void CLayerRecord::SetF64(size_t offset, double value) { win32::WriteLittleEndian<double>(m_Bytes + offset, value); }

std::string CLayerRecord::Text(size_t offset, size_t size) const
{
    const char* field = reinterpret_cast<const char*>(m_Bytes + offset);
    // A field without its NUL is taken as the NUL-terminated text it should have been.
    return std::string(win32::CutUtf8(std::string_view(field, strnlen(field, size)), size - 1));
}

void CLayerRecord::SetText(size_t offset, size_t size, std::string_view utf8)
{
    // The size must be at least 1, or size - 1 wraps around.
    const std::string_view cut = win32::CutUtf8(utf8, size - 1);
    // Clearing the whole field first supplies the NUL and removes the tail of a longer earlier
    // text.
    std::memset(m_Bytes + offset, 0, size);
    std::memcpy(m_Bytes + offset, cut.data(), cut.size());
}
