// CRegistryArchiver: the archiver over the profile of a host application (its CWinApp profile
// functions): a current section, "Settings" after construction, and the application whose
// profile receives the reads and writes (none after construction; not owned). The profile is
// the registry or an INI file, as the application set it up. One archiver belongs to one
// thread at a time, the thread that owns the application.
//
// How values are kept, each under the section and the key:
//   Int, Boolean     profile integer (32-bit DWORD); a Boolean keeps its byte, 0 to 255
//   Char             a text of that one character
//   Float, Double    a text formatted with "%20.20g" (a float widened to double), so that every
//                    value reads back bit for bit: 2.5 is 17 blanks and "2.5"
//   String, BSTR     the text; a BSTR as UTF-8, a null BSTR as ""
// Loads read each setting over the caller's value, which stays for a missing entry (Int,
// Boolean, String) and for a missing, empty or non-numeric one (Float, Double); a missing Char
// gives NUL and a missing BSTR an empty BSTR. Numbers use the "C" locale's forms whatever the
// process locale is.
//
// Failures (COmbraException*, no cause, no text): a save without an application, a refused
// write or an exception in the profile call 0x1069; a load without an application, an
// exception in the profile call or the conversion, or a null BSTR target 0x1068; no memory for
// the section 1. A failure leaves the section, the application and the caller's value as they
// were.
#pragma once

#include "platform/com/BStr.h"
#include "Basic/APP/coreio/Archiver.h"
#include "Basic/APP/coreio/CoreIOApi.h"
#include "platform/mfc/String.h"

class CWinApp;

class COREIO_API CRegistryArchiver : public CArchiver {
public:
    // Section "Settings", no application; an exception while constructing raises 1.
    CRegistryArchiver();
    ~CRegistryArchiver() override;

    // The section of all following value operations; 1 when the copy cannot be made.
    void SetSection(const CString& section);
    // The application whose profile holds the values; the caller keeps it alive.
    void SetApplication(CWinApp* app) { m_pApp = app; }

    void SaveValueInt(const CString& key, int value);
    void SaveValueBoolean(const CString& key, unsigned char value);
    void SaveValueChar(const CString& key, char value);
    void SaveValueFloat(const CString& key, float value);
    void SaveValueDouble(const CString& key, double value);
    void SaveValueString(const CString& key, CString value);
    void SaveValueBSTR(const CString& key, BSTR value);

    void LoadValueInt(const CString& key, int& value);
    // The low byte of the stored integer (300 gives 44).
    void LoadValueBoolean(const CString& key, unsigned char& value);
    void LoadValueChar(const CString& key, char& value);
    void LoadValueFloat(const CString& key, float& value);
    void LoadValueDouble(const CString& key, double& value);
    void LoadValueString(const CString& key, CString& value);
    // A new BSTR in *value, which is overwritten, not freed.
    void LoadValueBSTR(const CString& key, BSTR* value);

protected:
    CString* m_pSection;
    CWinApp* m_pApp;

private:
    // Runs one profile write; its refusal or exception, and a missing application, raise 0x1069.
    template <class Write>
    void WriteEntry(Write&& write);
    // Runs one profile read; an exception or a missing application raise 0x1068.
    template <class Read>
    void ReadEntry(Read&& read);
};
