// CINIList: parsing and formatting of list texts, element access and write-back.
#include "Station/StationUIBase/INIList.h"

#include <cstring>
#include <string>

#include "platform/win32/Format.h"

CINIList::CINIList(LPCTSTR iniName, LPCTSTR section, LPCTSTR key, WORD count)
    : CINIData(iniName, section, key, "0", FALSE), m_values(count, 0.0)
{
    ParseList(m_strValue, m_values.data(), count);
    m_parsed = m_values;
}

CINIList::CINIList(LPCTSTR section, LPCTSTR key, WORD count) : CINIList("", section, key, count) {}

CINIList::~CINIList()
{
    if (m_bWriteBack && GetWriteBackSwitch() && (IsDirty() || ElementsChanged()))
        CINIList::Write();
    // A list that wrote itself is clean now, so the base does not write it again.
}

BOOL CINIList::Write()
{
    m_strValue = FormatList(m_values.data(), static_cast<int>(m_values.size()));
    const BOOL written = CINIData::Write();
    if (written)
        m_parsed = m_values;
    return written;
}

double* CINIList::GetAt(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_values.size())
        return nullptr;
    return &m_values[static_cast<size_t>(index)];
}

bool CINIList::ElementsChanged() const
{
    // Bitwise, so that an element set to the value it had (or to a NaN) compares as it is stored.
    if (m_values.empty())
        return false;
    return std::memcmp(m_values.data(), m_parsed.data(), m_values.size() * sizeof(double)) != 0;
}

void CINIList::ParseList(LPCTSTR text, double* values, int count)
{
    for (int i = 0; i < count; ++i)
        values[i] = 0.0;
    if (text == nullptr || count <= 0)
        return;
    std::string list(text);
    for (char& c : list)
        if (c == ',')
            c = '.';
    int element = 0;
    size_t at = 0;
    while (element < count && at < list.size()) {
        size_t end = list.find(';', at);
        if (end == std::string::npos)
            end = list.size();
        if (end > at)  // empty pieces are skipped
            values[element++] = ParseDouble(list.substr(at, end - at).c_str());
        at = end + 1;
    }
}

CString CINIList::FormatList(const double* values, int count)
{
    std::string list;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            list += ';';
        list += win32::Format("%.5lf", values[i]);
    }
    return CString(list.c_str());
}
