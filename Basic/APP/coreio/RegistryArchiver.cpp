/*
 * Stores typed values as profile integers or text under the current section. Saves run as a lambda
 * inside WriteEntry and loads inside ReadEntry, so the missing-application check and the turning
 * of exceptions into one error code sit in those two places. SetApplication must come before the
 * first save or load. Numbers with a fraction travel as text, which the loads scan back.
 */
#include "Basic/APP/coreio/RegistryArchiver.h"

#include <cstdlib>
#include <memory>

#include "platform/com/AllocSysString.h"
#include "Basic/APP/coreio/detail/Raise.h"
#include "platform/mfc/WinApp.h"
#include "platform/utilities/Utilities.h"
#include "platform/win32/Format.h"

namespace {

constexpr const char* kDefaultSection = "Settings";
// Twenty significant digits: enough for every double (and float) to read back exactly.
constexpr const char* kRealFormat = "%20.20g";

// The text from uxdup is released with std::free, so unique_ptr needs this in place of its default
// delete.
struct FreeText {
    void operator()(char* text) const { std::free(text); }
};

}  // namespace

CRegistryArchiver::CRegistryArchiver() : m_pSection(nullptr), m_pApp(nullptr)
{
    try {
        m_pSection = new CString(kDefaultSection);
    } catch (...) {
        COREIO_TRANSLATE(COREIO_E_OUTOFMEMORY, COREIO_E_OUTOFMEMORY, COREIO_E_OUTOFMEMORY);
    }
}

CRegistryArchiver::~CRegistryArchiver()
{
    delete m_pSection;
}

void CRegistryArchiver::SetSection(const CString& section)
{
    try {
        // The copy is made first, since it is the step that may run out of memory; the old section
        // is still intact if it throws.
        CString copy(section);
        *m_pSection = std::move(copy);
    } catch (...) {
        COREIO_TRANSLATE(COREIO_E_OUTOFMEMORY, COREIO_E_OUTOFMEMORY, COREIO_E_OUTOFMEMORY);
    }
}

template <class Write>
void CRegistryArchiver::WriteEntry(Write&& write)
{
    // Raised outside the try, as is the refusal below, so neither passes through the catch that
    // translates the profile call's exceptions.
    if (!m_pApp)
        COREIO_RAISE(COREIO_E_REGWRITE);
    BOOL written = FALSE;
    try {
        written = write();
    } catch (...) {
        COREIO_TRANSLATE(COREIO_E_REGWRITE, COREIO_E_REGWRITE, COREIO_E_REGWRITE);
    }
    // A refused write is a failed save, not a silent loss of the setting.
    if (!written)
        COREIO_RAISE(COREIO_E_REGWRITE);
}

// Unlike WriteEntry it has no result to test: a missing entry is no failure, and each lambda
// decides what the caller's value becomes.
template <class Read>
void CRegistryArchiver::ReadEntry(Read&& read)
{
    if (!m_pApp)
        COREIO_RAISE(COREIO_E_REGREAD);
    try {
        read();
    } catch (...) {
        COREIO_TRANSLATE(COREIO_E_REGREAD, COREIO_E_REGREAD, COREIO_E_REGREAD);
    }
}

void CRegistryArchiver::SaveValueInt(const CString& key, int value)
{
    WriteEntry([&] { return m_pApp->WriteProfileInt(*m_pSection, key, value); });
}

void CRegistryArchiver::SaveValueBoolean(const CString& key, unsigned char value)
{
    WriteEntry([&] { return m_pApp->WriteProfileInt(*m_pSection, key, static_cast<int>(value)); });
}

void CRegistryArchiver::SaveValueChar(const CString& key, char value)
{
    WriteEntry([&] { return m_pApp->WriteProfileString(*m_pSection, key, CString(value, 1)); });
}

void CRegistryArchiver::SaveValueFloat(const CString& key, float value)
{
    // Widening a float is exact, so the double's path serves both: 0.1f is stored as
    // 0.10000000149011611938.
    SaveValueDouble(key, static_cast<double>(value));
}

void CRegistryArchiver::SaveValueDouble(const CString& key, double value)
{
    WriteEntry([&] {
        const std::string text = win32::Format(kRealFormat, value);
        return m_pApp->WriteProfileString(*m_pSection, key, text.c_str());
    });
}

void CRegistryArchiver::SaveValueString(const CString& key, CString value)
{
    WriteEntry([&] { return m_pApp->WriteProfileString(*m_pSection, key, value); });
}

void CRegistryArchiver::SaveValueBSTR(const CString& key, BSTR value)
{
    WriteEntry([&] {
        std::unique_ptr<char, FreeText> text(uxdup(value));  // UTF-8; a null BSTR gives ""
        // FALSE makes WriteEntry raise the write error, so failed text conversion is reported like
        // a refused write.
        if (!text)
            return FALSE;
        return m_pApp->WriteProfileString(*m_pSection, key, text.get());
    });
}

void CRegistryArchiver::LoadValueInt(const CString& key, int& value)
{
    // The caller's value goes in as the default, so a missing entry assigns it back unchanged.
    ReadEntry([&] { value = static_cast<int>(m_pApp->GetProfileInt(*m_pSection, key, value)); });
}

void CRegistryArchiver::LoadValueBoolean(const CString& key, unsigned char& value)
{
    ReadEntry([&] { value = static_cast<unsigned char>(m_pApp->GetProfileInt(*m_pSection, key, value) & 0xFF); });
}

void CRegistryArchiver::LoadValueChar(const CString& key, char& value)
{
    ReadEntry([&] {
        const CString text = m_pApp->GetProfileString(*m_pSection, key, nullptr);
        // The empty test comes first because a missing entry has no character to index; of a
        // longer text just the first character counts.
        value = text.IsEmpty() ? '\0' : text[0];
    });
}

void CRegistryArchiver::LoadValueFloat(const CString& key, float& value)
{
    ReadEntry([&] {
        const CString text = m_pApp->GetProfileString(*m_pSection, key, nullptr);
        // Scanned into a local, so text that is no number leaves the caller's value alone. The
        // format must match the type: %g for float, %lg for double.
        float parsed = 0;
        if (win32::Scan(text, "%g", &parsed) == 1)
            value = parsed;
    });
}

void CRegistryArchiver::LoadValueDouble(const CString& key, double& value)
{
    ReadEntry([&] {
        const CString text = m_pApp->GetProfileString(*m_pSection, key, nullptr);
        double parsed = 0;
        if (win32::Scan(text, "%lg", &parsed) == 1)
            value = parsed;
    });
}

void CRegistryArchiver::LoadValueString(const CString& key, CString& value)
{
    ReadEntry([&] { value = m_pApp->GetProfileString(*m_pSection, key, value); });
}

void CRegistryArchiver::LoadValueBSTR(const CString& key, BSTR* value)
{
    if (!value)
        COREIO_RAISE(COREIO_E_REGREAD);
    ReadEntry([&] {
        const CString text = m_pApp->GetProfileString(*m_pSection, key, nullptr);
        // Held in a local until it is known to be non-null, so a failed conversion does not
        // overwrite the caller's pointer.
        BSTR converted = AllocSysString(text);  // UTF-8 to UTF-16; empty, not null, when missing
        if (!converted)
            COREIO_RAISE(COREIO_E_REGREAD);
        *value = converted;
    });
}
