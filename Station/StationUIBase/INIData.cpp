// CINIManager and CINIData: the module's live-entry map, reading, writing and number forms.
#include "Station/StationUIBase/INIData.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <vector>

#include "Station/StationUIBase/detail/ProfileApplication.h"
#include "platform/win32/Format.h"

namespace {

// The module-wide data. Function-local statics, so they exist before the first entry of the
// module's static initialisation and outlive the last one.
std::vector<CINIManager*>& LiveEntries()
{
    static std::vector<CINIManager*> entries;
    return entries;
}

BOOL& WriteBackSwitch()
{
    static BOOL on = TRUE;
    return on;
}

// A default no stored text can equal (a profile text never holds control characters).
constexpr const char* kMissing = "\x01\x02missing\x02\x01";

// The application's profile set up for one entry for the life of the object: the application's
// module state current, the profile name switched to the entry's INI name and, for an entry of
// the INI file, the registry key set aside. Everything is put back at the end.
class ProfileScope {
public:
    ProfileScope(const CString& iniName, BOOL iniFile) : app_(station_ui_base::ProfileApplication())
    {
        if (app_ == nullptr)
            return;
        state_.emplace(app_->GetModuleState());
        savedName_ = app_->m_pszProfileName;
        savedKey_ = app_->m_pszRegistryKey;
        if (!iniName.IsEmpty())
            app_->m_pszProfileName = iniName;
        if (iniFile)
            app_->m_pszRegistryKey = nullptr;
    }
    ~ProfileScope()
    {
        if (app_ == nullptr)
            return;
        app_->m_pszProfileName = savedName_;
        app_->m_pszRegistryKey = savedKey_;
    }
    ProfileScope(const ProfileScope&) = delete;
    ProfileScope& operator=(const ProfileScope&) = delete;

    CWinApp* App() const { return app_; }

private:
    CWinApp* app_;
    std::optional<AFX_MAINTAIN_STATE> state_;
    LPCSTR savedName_ = nullptr;
    LPCSTR savedKey_ = nullptr;
};

// atol/atoi in the C locale: leading blanks, a sign, then digits; 0 when none. A value beyond
// 32 bits gives the nearest limit, as the Windows runtime does.
LONG AsciiToLong(const char* text)
{
    if (text == nullptr)
        return 0;
    while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    long long value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        if (value > 1LL << 32)
            break;
    }
    if (negative)
        value = -value;
    return static_cast<LONG>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

}  // namespace

CINIManager::CINIManager() { LiveEntries().push_back(this); }

CINIManager::~CINIManager()
{
    auto& entries = LiveEntries();
    // Entries usually end in the reverse order of their making: search from the back.
    const auto it = std::find(entries.rbegin(), entries.rend(), this);
    if (it != entries.rend())
        entries.erase(std::next(it).base());
}

void CINIManager::WriteAll()
{
    // A copy: a Write may make or end entries of its own.
    const std::vector<CINIManager*> entries = LiveEntries();
    for (CINIManager* entry : entries)
        if (std::find(LiveEntries().begin(), LiveEntries().end(), entry) != LiveEntries().end())
            entry->Write();
}

CINIData::CINIData(LPCTSTR iniName, LPCTSTR section, LPCTSTR key, LPCTSTR defaultText, BOOL iniFile)
    : m_strSection(section), m_strKey(key), m_strININame(iniName), m_bWriteBack(TRUE), m_bIniFile(iniFile),
      m_bDirty(FALSE)
{
    Read(defaultText);
}

CINIData::CINIData(LPCTSTR section, LPCTSTR key, LPCTSTR defaultText) : CINIData("", section, key, defaultText, FALSE)
{
}

CINIData::CINIData(LPCTSTR section, LPCTSTR key, int defaultNumber)
    : CINIData("", section, key, win32::Format("%d", defaultNumber & 0xFFFF).c_str(), FALSE)
{
}

CINIData::~CINIData()
{
    if (m_bWriteBack && WriteBackSwitch() && m_bDirty)
        CINIData::Write();
}

bool CINIData::ReadStored(CString& stored)
{
    ProfileScope scope(m_strININame, m_bIniFile);
    if (scope.App() == nullptr)
        return false;
    stored = scope.App()->GetProfileString(m_strSection, m_strKey, kMissing);
    return stored.Compare(kMissing) != 0;
}

BOOL CINIData::Read(LPCTSTR defaultText)
{
    CString stored;
    if (ReadStored(stored)) {
        m_strValue = stored;
        m_bDirty = FALSE;
    } else {
        m_strValue = defaultText;
        m_bDirty = TRUE;  // missing: the default is written back
    }
    return m_strValue.IsEmpty() ? FALSE : TRUE;
}

BOOL CINIData::ReadProfile()
{
    if (m_strININame.IsEmpty())
        return FALSE;
    CString stored;
    if (!ReadStored(stored))
        m_bDirty = TRUE;
    else if (!stored.IsEmpty()) {
        m_strValue = stored;
        m_bDirty = FALSE;
    }
    return m_strValue.IsEmpty() ? FALSE : TRUE;
}

BOOL CINIData::ReadProfile(LPCTSTR defaultText)
{
    if (m_strININame.IsEmpty())
        return FALSE;
    return Read(defaultText);
}

BOOL CINIData::Write()
{
    ProfileScope scope(m_strININame, m_bIniFile);
    if (scope.App() == nullptr)
        return FALSE;
    const BOOL written = scope.App()->WriteProfileString(m_strSection, m_strKey, m_strValue);
    if (written)
        m_bDirty = FALSE;
    return written;
}

LONG CINIData::GetLong() const { return AsciiToLong(m_strValue); }

int CINIData::GetInt() const { return AsciiToLong(m_strValue); }

double CINIData::GetDouble() const { return ParseDouble(m_strValue); }

double CINIData::ParseDouble(LPCTSTR text)
{
    if (text == nullptr)
        return 0.0;
    CString value(text);
    if (value.GetLength() > 64)
        value = value.Left(63);
    double result = 0.0;
    if (win32::Scan(value, "%lf", &result) != 1)
        return 0.0;
    return result;
}

void CINIData::Assign(const CString& text)
{
    m_strValue = text;
    m_bDirty = TRUE;
}

CINIData& CINIData::SetString(LPCTSTR text)
{
    Assign(CString(text));
    return *this;
}

CINIData& CINIData::SetWord(int value)
{
    Assign(win32::Format("%u", static_cast<unsigned>(value) & 0xFFFFu).c_str());
    return *this;
}

CINIData& CINIData::SetInt(int value)
{
    Assign(win32::Format("%d", value).c_str());
    return *this;
}

CINIData& CINIData::SetLong(LONG value)
{
    Assign(win32::Format("%ld", value).c_str());
    return *this;
}

CINIData& CINIData::SetDouble(double value)
{
    Assign(win32::Format("%.5lf", value).c_str());
    return *this;
}

BOOL CINIData::GetWriteBackSwitch() { return WriteBackSwitch(); }

BOOL CINIData::SetWriteBackSwitch(BOOL on)
{
    const BOOL previous = WriteBackSwitch();
    WriteBackSwitch() = on;
    return previous;
}
