/*
 * Moves a group's members between memory and its profile section. Derived constructors register a
 * load and a save function per value, and LoadGroup and SaveGroup select the section, handle
 * "Version" and then walk that table through the virtual Load and Save. The getter and setter
 * helpers run inside Run, which turns exceptions thrown here into records bearing the calling
 * method's line. The archiver is the owner's, so the section has to be selected before values are
 * read or written.
 */
#include "Basic/APP/registryunit/SettingsGroup.h"

#include <optional>
#include <utility>

#include "Basic/APP/registryunit/OmbraRegistry.h"
#include "Includes/OmbraGlobals.h"
#include "platform/com/AllocSysString.h"
#include "platform/mfc/WinApp.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Format.h"
#include "platform/win32/RegistryTransaction.h"
#include "platform/win32/WinError.h"

namespace {

// The level of the store's log lines.
constexpr int kLogLevel = 4096;

}  // namespace

// The owner is held as a plain pointer and must outlive the group. Both versions start equal, so a
// group saved before it was ever loaded writes its current version. The table is still empty here;
// the derived constructor fills it.
CSettingsGroup::CSettingsGroup(COmbraRegistry* owner, int version, const char* section, const char* sourceFile)
    : m_pOwner(owner),
      m_inVersion(version),
      m_inCurrentVersion(version),
      m_strSection(section),
      m_pszSourceFile(StripSourcePath(sourceFile))
{
}

CSettingsGroup::~CSettingsGroup() = default;

ITDErrorImpl* CSettingsGroup::Errors() const
{
    return m_pOwner->Errors();
}

void CSettingsGroup::Load(CRegistryArchiver* archiver)
{
    LoadTable(*archiver, Upgrade::Rewrite);
}

void CSettingsGroup::Save(CRegistryArchiver* archiver)
{
    SaveTable(*archiver);
}

void CSettingsGroup::LoadGroup()
{
    // Without an application there is no section scope, and the archiver is used all the same.
    std::optional<CProfileSectionScope> section;
    if (CWinApp* app = m_pOwner->App())
        section.emplace(*app, m_strSection);
    CRegistryArchiver& archiver = m_pOwner->Archiver();
    archiver.SetSection(m_strSection);
    // Must come before Load, since LoadTable decides from m_inVersion which values to read.
    archiver.LoadValueInt("Version", m_inVersion);
    Load(&archiver);
}

void CSettingsGroup::SaveGroup()
{
    // A section in the registry is written as one transaction: a save stopped halfway leaves
    // the section as it was, never half old and half new. An INI profile rewrites its file
    // atomically per value.
    std::optional<win32::RegistryTransaction> transaction;
    if (m_pOwner->ProfileInRegistry())
        transaction.emplace();
    // One open key of the section serves all its values.
    std::optional<CProfileSectionScope> section;
    // Declared after the transaction, so it is destroyed before it on every way out.
    if (CWinApp* app = m_pOwner->App())
        section.emplace(*app, m_strSection);
    CRegistryArchiver& archiver = m_pOwner->Archiver();
    archiver.SetSection(m_strSection);
    archiver.SaveValueInt("Version", m_inVersion);
    Save(&archiver);
    // Reached only when every write went through; an exception from Save skips the commit. A
    // failed commit is raised as an exception so that a setter reports it through Run.
    if (transaction && transaction->Commit() != ERROR_SUCCESS)
        throw new COmbraException(COREIO_E_REGWRITE, m_pszSourceFile, __LINE__);
}

void CSettingsGroup::LoadTable(CRegistryArchiver& archiver, Upgrade upgrade)
{
    // Kept in a local because m_inVersion is overwritten below while the old number is still
    // needed to decide on the rewrite.
    const int stored = m_inVersion;
    for (const SettingsValue& value : m_values) {
        // With a stored version of 90, an entry from 80 is read, while one from 100 is skipped and
        // its member keeps the value it had.
        if (stored >= value.fromVersion)
            value.load(archiver);
    }
    if (stored > m_inCurrentVersion) {
        // A section of a newer program keeps its version and the values this one does not know.
        return;
    }
    // Set before SaveGroup, which writes m_inVersion as "Version". The rewrite also comes after
    // the loop, so it carries the old section's values along with the defaults of the newer
    // entries.
    m_inVersion = m_inCurrentVersion;
    if (stored != m_inCurrentVersion && upgrade == Upgrade::Rewrite)
        SaveGroup();
}

void CSettingsGroup::SaveTable(CRegistryArchiver& archiver)
{
    for (const SettingsValue& value : m_values)
        value.save(archiver);
}

void CSettingsGroup::Custom(const char* name, int from, std::function<void(CRegistryArchiver&)> load,
                            std::function<void(CRegistryArchiver&)> save)
{
    // Table order is both load and save order. The name is kept as a bare pointer and the Value
    // functions capture their member by reference, so names should be string literals and members
    // must live as long as the group.
    m_values.push_back(SettingsValue{name, from, std::move(load), std::move(save)});
}

void CSettingsGroup::Value(const char* name, int from, int& member)
{
    Custom(
        name, from, [name, &member](CRegistryArchiver& a) { a.LoadValueInt(name, member); },
        [name, &member](CRegistryArchiver& a) { a.SaveValueInt(name, member); });
}

void CSettingsGroup::Value(const char* name, int from, UINT& member)
{
    Custom(
        name, from,
        [name, &member](CRegistryArchiver& a) {
            // Starts from the member, so a load that leaves v alone leaves the member alone.
            // Values above the int range survive the round trip: 4294967295 is saved as -1 and
            // converts back to 4294967295.
            int v = static_cast<int>(member);
            a.LoadValueInt(name, v);
            member = static_cast<UINT>(v);
        },
        [name, &member](CRegistryArchiver& a) { a.SaveValueInt(name, static_cast<int>(member)); });
}

void CSettingsGroup::Value(const char* name, int from, USHORT& member)
{
    Custom(
        name, from,
        [name, &member](CRegistryArchiver& a) {
            int v = member;
            a.LoadValueInt(name, v);
            // Only the low 16 bits count: a stored 65537 becomes 1 and -1 becomes 65535.
            member = static_cast<USHORT>(static_cast<UINT>(v) & 0xFFFFu);
        },
        [name, &member](CRegistryArchiver& a) { a.SaveValueInt(name, member); });
}

void CSettingsGroup::Value(const char* name, int from, char& member)
{
    Custom(
        name, from,
        [name, &member](CRegistryArchiver& a) {
            auto v = static_cast<unsigned char>(member);
            a.LoadValueBoolean(name, v);
            member = static_cast<char>(v);
        },
        [name, &member](CRegistryArchiver& a) { a.SaveValueBoolean(name, static_cast<unsigned char>(member)); });
}

void CSettingsGroup::Value(const char* name, int from, double& member)
{
    Custom(
        name, from, [name, &member](CRegistryArchiver& a) { a.LoadValueDouble(name, member); },
        [name, &member](CRegistryArchiver& a) { a.SaveValueDouble(name, member); });
}

void CSettingsGroup::Value(const char* name, int from, float& member)
{
    Custom(
        name, from, [name, &member](CRegistryArchiver& a) { a.LoadValueFloat(name, member); },
        [name, &member](CRegistryArchiver& a) { a.SaveValueFloat(name, member); });
}

void CSettingsGroup::Value(const char* name, int from, CString& member)
{
    Custom(
        name, from,
        [this, name, &member](CRegistryArchiver& a) {
            // Loaded into a copy, so that the member is untouched until the text has passed the
            // check.
            CString text = member;
            a.LoadValueString(name, text);
            if (!win32::IsValidUtf8(std::string_view(static_cast<LPCSTR>(text), text.GetLength()))) {
                Log(std::string("\"") + name + "\" in \"" + static_cast<LPCSTR>(m_strSection) +
                    "\" is not valid UTF-8; the value is kept");
                return;
            }
            member = text;
        },
        [name, &member](CRegistryArchiver& a) { a.SaveValueString(name, member); });
}

void CSettingsGroup::IntList(const char* countName, const char* listName, int from, std::vector<int>& list)
{
    Custom(
        countName, from,
        [this, countName, listName, &list](CRegistryArchiver& a) {
            int count = 0;
            a.LoadValueInt(countName, count);
            // No accepted count is negative, so -1 can mark a refusal. It differs from 0, which is
            // a valid count and empties the list.
            const int checked = CheckedCount(countName, count, -1);
            if (checked < 0)
                return;
            CString text;
            a.LoadValueString(listName, text);
            // Filling with zeros first gives entries without a usable piece their value: count 3
            // with the text "5 x" yields {5, 0, 0}.
            list.assign(static_cast<size_t>(checked), 0);
            const std::string_view all(static_cast<LPCSTR>(text), static_cast<size_t>(text.GetLength()));
            size_t pos = 0;
            for (size_t entry = 0; entry < list.size(); ++entry) {
                // Skips runs of blanks, so doubled or leading blanks do not produce entries of
                // their own.
                pos = all.find_first_not_of(' ', pos);
                if (pos == std::string_view::npos)
                    break;
                size_t end = all.find(' ', pos);
                if (end == std::string_view::npos)
                    end = all.size();
                // Scan needs a terminated string, which a view into the middle of the text is not.
                const std::string piece(all.substr(pos, end - pos));
                int number = 0;
                if (win32::Scan(piece.c_str(), "%d", &number) == 1)
                    list[entry] = number;
                pos = end;
            }
        },
        [countName, listName, &list](CRegistryArchiver& a) {
            // The count is taken from the list at the moment of saving, so it matches the text:
            // {5, 7} is saved as 2 and "5 7 ".
            a.SaveValueInt(countName, static_cast<int>(list.size()));
            std::string text;
            for (int number : list)
                text += std::to_string(number) + " ";
            a.SaveValueString(listName, CString(text.c_str()));
        });
}

void CSettingsGroup::NotNull(const void* pointer) const
{
    // The line given here is this helper's own; Run replaces it with the line of the method that
    // was called.
    if (!pointer)
        throw new COmbraException(OMBRA_E_NULLPOINTER, m_pszSourceFile, __LINE__);
}

void CSettingsGroup::Fail(int error, int line) const
{
    throw new COmbraException(error, m_pszSourceFile, line);
}

CString CSettingsGroup::TextOf(BSTR text, bool path, int line) const
{
    // A null BSTR is COM's usual form of an empty string, so it is not an error, even for a path.
    if (!text)
        return CString();
    // The length comes from the BSTR itself, not from a search for a terminator.
    const std::u16string_view wide(text, SysStringLen(text));
    if (path) {
        auto strict = win32::Utf16ToUtf8Strict(wide);
        if (!strict)
            Fail(REGISTRYUNIT_E_TEXT, line);
        return CString(strict->c_str());
    }
    return CString(win32::Utf16ToUtf8(wide).c_str());
}

HRESULT CSettingsGroup::GetText(BSTR* out, const CString& text, int line)
{
    return Run(line, [&] {
        NotNull(out);
        // The caller's pointer is written only once the copy exists, so a failure leaves it as it
        // was. The caller owns the new BSTR and frees it with SysFreeString.
        BSTR copy = AllocSysString(text);
        if (!copy)
            Fail(OMBRA_E_OUTOFMEMORY, line);
        *out = copy;
    });
}

HRESULT CSettingsGroup::SetText(CString& member, BSTR text, bool path, int line)
{
    return Run(line, [&] {
        // TextOf throws before the assignment takes place, so a refused path neither changes the
        // member nor reaches SaveGroup.
        member = TextOf(text, path, line);
        SaveGroup();
    });
}

void CSettingsGroup::Log(const std::string& text) const
{
    DllLogMsg(kLogLevel, m_pszSourceFile, 0, text.c_str());
}

int CSettingsGroup::CheckedCount(const char* name, int stored, int current) const
{
    // Both ends are accepted: 0 and 65535 are returned as they are, while -1 and 65536 are logged
    // and give `current`.
    if (stored >= 0 && stored <= 65535)
        return stored;
    // A count beyond what a list can hold would allocate without bound.
    Log(std::string("\"") + name + "\" in \"" + static_cast<LPCSTR>(m_strSection) + "\" is " + std::to_string(stored) +
        ", outside 0 to 65535; the built-in count is kept");
    return current;
}
