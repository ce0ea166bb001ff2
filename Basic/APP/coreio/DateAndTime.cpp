/*
 * Turns a kept time into text on demand and moves that text through an archive. FormatString is
 * the one place that builds the text; GetString and SaveAsTagObj both go through it, and
 * m_bFormatted decides whether it does any work. ReadTime clears that flag, while loading sets it,
 * so a loaded text is not rebuilt from m_time.
 */
#include "Basic/APP/coreio/DateAndTime.h"

#include "Basic/APP/coreio/BinFileArchiver.h"
#include "Basic/APP/coreio/detail/Raise.h"

namespace {

// Indexed by the format value, so the order must match the enum: 4 picks "%H:%M:%S".
const char* const kPatterns[] = {
    "%Y-%m-%d %H:%M:%S", "%d-%m-%Y %H:%M:%S", "%d-%b-%Y", "%b-%d-%Y %I:%M%p", "%H:%M:%S",
    "%I:%M:%S%p",        "%H:%M",             "%I:%M%p",  "%H%M",
};
constexpr int kPatternCount = sizeof(kPatterns) / sizeof(kPatterns[0]);

}  // namespace

CDateAndTime::CDateAndTime(EDateAndTimeFormat format)
    : CTagFileObject(kMainID, kSubID, kVersion),
      m_eFormat(format),
      m_time(CTime::GetCurrentTime()),
      m_bFormatted(false)
{
}

CDateAndTime::CDateAndTime(const CDateAndTime& other)
    : CTagFileObject(kMainID, kSubID, kVersion),
      m_eFormat(other.m_eFormat),
      m_time(other.m_time),
      m_bFormatted(other.m_bFormatted),
      m_strText(other.m_strText)
{
}

CDateAndTime& CDateAndTime::operator=(const CDateAndTime& other)
{
    if (this != &other) {
        CTagFileObject::operator=(other);
        m_eFormat = other.m_eFormat;
        m_time = other.m_time;
        m_bFormatted = other.m_bFormatted;
        m_strText = other.m_strText;
    }
    return *this;
}

CDateAndTime::~CDateAndTime() = default;

void CDateAndTime::ReadTime()
{
    m_time = CTime::GetCurrentTime();
    m_bFormatted = false;
}

void CDateAndTime::FormatString()
{
    if (m_bFormatted)
        return;
    try {
        m_strText.Empty();
        // The range check is needed because LoadAsTagObj casts whatever number the record holds.
        if (m_eFormat >= 0 && m_eFormat < kPatternCount)
            m_strText = m_time.Format(kPatterns[m_eFormat]);
    } catch (...) {
        COREIO_TRANSLATE(COREIO_E_OUTOFMEMORY, COREIO_E_OUTOFMEMORY, COREIO_E_OUTOFMEMORY);
    }
    m_bFormatted = true;
}

const CString& CDateAndTime::GetString()
{
    FormatString();
    return m_strText;
}

void CDateAndTime::SaveAsTagObj(CBinFileArchiver* archive)
{
    FormatString();
    archive->SaveValue(static_cast<uint16_t>(m_eFormat));
    archive->SaveString(m_strText, kTextField);
}

void CDateAndTime::LoadAsTagObj(CBinFileArchiver* archive)
{
    uint16_t format = 0;
    archive->LoadValue(format);
    // Read into a local first, so an exception from LoadStringA leaves the object's format, text
    // and flag unchanged.
    CString text;
    archive->LoadStringA(text, kTextField);
    m_eFormat = static_cast<EDateAndTimeFormat>(format);
    m_strText = text;
    m_bFormatted = true;
}

uint64_t CDateAndTime::GetSavedBytes()
{
    SetLength(kBodyBytes);
    return kBodyBytes;
}
