// CSettingsGroup: the base of the eight groups of the settings store. A group is one section of
// the host application's profile with a "Version" value; it holds its values in memory, loads
// them once at start and saves the whole section on every change. Each group lists its values
// once, in its section's order, in a table (registry name, member, stored type, the lowest
// stored version that holds it); Load and Save walk that table, so one mechanism serves every
// group. The getters and setters of each group are written per method over the helpers here,
// which run the method under the framework's method body with the group's source file.
//
// Versions: a section older than the group's version is read as far as its blocks go; a newer
// one is read as far as this group's blocks go and keeps its higher "Version" when saved, so
// that the values of a newer program are not lost.
//
// Used from the store's apartment only (no lock).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Basic/APP/coreio/RegistryArchiver.h"
#include "Includes/TDErrorImpl.h"
#include "platform/com/BStr.h"
#include "platform/mfc/String.h"

class COmbraRegistry;

// A text handed in that does not convert to the profile's code page.
constexpr int REGISTRYUNIT_E_TEXT = 9;

// One stored value of a group: how it loads and saves itself.
struct SettingsValue {
    const char* name;
    int fromVersion;  // read when the stored "Version" is at least this
    std::function<void(CRegistryArchiver&)> load;
    std::function<void(CRegistryArchiver&)> save;
};

// The IUnknown of a group's face: the store's own count and identity.
template <class Itf>
class CGroupFace : public Itf {
public:
    explicit CGroupFace(IUnknown* identity) : m_pIdentity(identity) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        return m_pIdentity->QueryInterface(iid, object);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return m_pIdentity->AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return m_pIdentity->Release(); }

private:
    IUnknown* m_pIdentity;
};

class CSettingsGroup {
public:
    CSettingsGroup(COmbraRegistry* owner, int version, const char* section, const char* sourceFile);
    virtual ~CSettingsGroup();
    CSettingsGroup(const CSettingsGroup&) = delete;
    CSettingsGroup& operator=(const CSettingsGroup&) = delete;

    // Reads the values the stored version (in m_inVersion) provides; then settles the version.
    virtual void Load(CRegistryArchiver* archiver);
    // Writes every value in the section's order ("Version" is written before by SaveGroup).
    virtual void Save(CRegistryArchiver* archiver);

    // Selects the section, reads "Version" into the version member and loads.
    void LoadGroup();
    // Selects the section and writes "Version" and every value, as one registry transaction.
    void SaveGroup();

    const CString& Section() const { return m_strSection; }
    // Whether the store's start-up loaded (or first wrote) the group, so that its memory holds
    // what the section holds.
    bool Started() const { return m_bStarted; }
    void MarkStarted() { m_bStarted = true; }

protected:
    // How Load treats a section of another version.
    enum class Upgrade {
        Rewrite,    // an older section is rewritten at once with the current version
        KeepOld,    // nothing is written at start: the next save writes the current version
    };

    // Load's common form: every table value whose block the stored version reaches, then the
    // version rule. Groups with extra steps call it from their own Load.
    void LoadTable(CRegistryArchiver& archiver, Upgrade upgrade);
    void SaveTable(CRegistryArchiver& archiver);

    // ---- table entries
    void Value(const char* name, int from, int& member);
    void Value(const char* name, int from, UINT& member);
    // A 16-bit value, stored as a number and read through its low 16 bits.
    void Value(const char* name, int from, USHORT& member);
    // A boolean: a byte stored as a number.
    void Value(const char* name, int from, char& member);
    void Value(const char* name, int from, double& member);
    void Value(const char* name, int from, float& member);
    // A UTF-8 text; a stored text that is not valid UTF-8 keeps the member, with one log line.
    void Value(const char* name, int from, CString& member);
    template <class E>
        requires std::is_enum_v<E>
    void Value(const char* name, int from, E& member)
    {
        Custom(
            name, from,
            [name, &member](CRegistryArchiver& a) {
                int v = static_cast<int>(member);
                a.LoadValueInt(name, v);
                member = static_cast<E>(v);
            },
            [name, &member](CRegistryArchiver& a) { a.SaveValueInt(name, static_cast<int>(member)); });
    }
    // A list of numbers: its count under `countName` (0 when missing) and its entries under
    // `listName` as one text, each number written "%d " (followed by one blank). Entries the
    // text lacks, and pieces that are not numbers, are 0; surplus pieces are ignored. A count
    // outside 0 to 65535 keeps the list as it is, with one log line.
    void IntList(const char* countName, const char* listName, int from, std::vector<int>& list);
    void Custom(const char* name, int from, std::function<void(CRegistryArchiver&)> load,
                std::function<void(CRegistryArchiver&)> save);

    // ---- method helpers (each runs under the method body and records failures)
    // Runs `body`; a failure is recorded with this group's file and the method's line.
    template <class Body>
    HRESULT Run(int line, Body&& body);
    // Copies `value` to *out; a null out pointer is record 7.
    template <class T>
    HRESULT Get(T* out, const T& value, int line = __builtin_LINE())
    {
        return Run(line, [&] {
            NotNull(out);
            *out = value;
        });
    }
    // Stores `value` and saves the group.
    template <class T>
    HRESULT Set(T& member, const T& value, int line = __builtin_LINE())
    {
        return Run(line, [&] {
            member = value;
            SaveGroup();
        });
    }
    // The same for a value of two parts, handed out or stored together.
    template <class A, class B>
    HRESULT Get2(A* outA, B* outB, const A& a, const B& b, int line = __builtin_LINE())
    {
        return Run(line, [&] {
            NotNull(outA);
            NotNull(outB);
            *outA = a;
            *outB = b;
        });
    }
    template <class A, class B>
    HRESULT Set2(A& memberA, B& memberB, const A& a, const B& b, int line = __builtin_LINE())
    {
        return Run(line, [&] {
            memberA = a;
            memberB = b;
            SaveGroup();
        });
    }
    // A new BSTR of the text (replacing malformed sequences); a null out pointer is record 7.
    HRESULT GetText(BSTR* out, const CString& text, int line = __builtin_LINE());
    // Stores the text of a BSTR (null: empty) and saves. A folder or file name (`path`) that does
    // not convert is refused with record 9 and nothing changes; other texts replace what does
    // not convert.
    HRESULT SetText(CString& member, BSTR text, bool path, int line = __builtin_LINE());

    // Throws record 7 for a null pointer.
    void NotNull(const void* pointer) const;
    // Throws `error` with this group's file and `line`.
    [[noreturn]] void Fail(int error, int line) const;
    // The UTF-8 text of a BSTR; for a path one that does not convert throws record 9.
    CString TextOf(BSTR text, bool path, int line) const;
    // One log line of this group (a stored value that was not taken, and why).
    void Log(const std::string& text) const;
    // A count read from the profile: outside 0 to 65535 it keeps `current`, with one log line.
    int CheckedCount(const char* name, int stored, int current) const;

    COmbraRegistry* m_pOwner;
    int m_inVersion;
    const int m_inCurrentVersion;
    CString m_strSection;
    const char* m_pszSourceFile;
    std::vector<SettingsValue> m_values;
    bool m_bStarted = false;

private:
    ITDErrorImpl* Errors() const;
};

template <class Body>
HRESULT CSettingsGroup::Run(int line, Body&& body)
{
    return OmbraMethodBody(Errors(), m_pszSourceFile, line, [&]() -> HRESULT {
        try {
            if constexpr (std::is_void_v<std::invoke_result_t<Body&>>) {
                body();
                return S_OK;
            } else {
                return body();
            }
        } catch (COmbraException* e) {
            // The record names the group and the method, not the archiver that raised it.
            auto* own = new COmbraException(e->GetError(), e->GetFileExceptionCause(), m_pszSourceFile, line);
            e->Delete();
            throw own;
        }
    });
}
