/*
 * Accepts a compressed image's row tables and checks single rows through them.
 */
#include "Station/TrvFle32/TagImage.h"

// The tables must fit the body.
bool CTagImageCompV100::Decode() { return m_Body.size() == 8 * uint64_t{m_dwRows}; }

bool CTagImageCompV100::RowInsideBody(DWORD row, DWORD pixelBytes) const
{
    if (row >= m_dwRows)
        return false;
    const int64_t position = RowPosition(row), length = RowLength(row);
    // m_dwBodyLength counts the body in the file; m_Body holds just the tables.
    return position >= 0 && length >= 0 && uint64_t(position) + uint64_t(length) * pixelBytes <= m_dwBodyLength;
}
