// Typed profile entries. A CINIData stands for one value (section, key) of the application's
// profile: it reads the value when it is constructed, holds it as text, lets the program read
// and change it as text or number, and writes it back when it is destroyed. CINIManager is its
// base: every live entry is kept in a map of its module, so that CINIManager::WriteAll writes
// all of them at once.
//
// Profile access goes through the class library's profile functions of the process's
// application object (the main program's), else of the module's own, under that application's
// module state. With a registry key set ("TarvoTrv") an entry lives under
// HKEY_CURRENT_USER\Software\<key>\<profile name>\<section>, value <key>; without one in the INI
// file named by the profile name. An entry with an INI name uses that name as the profile name
// while it reads or writes; with the INI-file flag it also sets the registry key aside, for the
// read and for the write, so it always stays in the INI file of that name.
//
// Write-back at destruction happens only while the entry's own flag and the module's
// write-back switch are both set, and only when the entry is dirty: changed through a setter
// since it was read, or missing in the profile when it was read (so a default lands). An
// unchanged entry never overwrites what another writer stored meanwhile. Write and WriteAll
// always write.
//
// Numbers are written and read in the C locale: doubles "%.5lf", whole numbers in decimal; a
// text that does not parse reads as 0.
//
// Part of StationUIBase, compiled into each module that uses it: each module has its own map
// and switch. No locks: entries, the map and the application's profile name belong to the
// user-interface thread.
#pragma once

#include "Station/StationUIBase/StationUIBaseExport.h"
#include "platform/mfc/Afx.h"

class STATIONUIBASE_LOCAL CINIManager {
public:
    CINIManager();
    virtual ~CINIManager();
    CINIManager(const CINIManager&) = delete;
    CINIManager& operator=(const CINIManager&) = delete;

    virtual BOOL Write() = 0;

    // Writes every live entry of this module (in the order they were made).
    static void WriteAll();
};

class STATIONUIBASE_LOCAL CINIData : public CINIManager {
public:
    // Reads (section, key) with the profile name iniName (empty: the application's own); with
    // iniFile 1 from the INI file even when the application has a registry key.
    CINIData(LPCTSTR iniName, LPCTSTR section, LPCTSTR key, LPCTSTR defaultText, BOOL iniFile);
    CINIData(LPCTSTR section, LPCTSTR key, LPCTSTR defaultText);
    // The default is the decimal text of the number's low 16 bits (-1 gives "65535").
    CINIData(LPCTSTR section, LPCTSTR key, int defaultNumber);
    ~CINIData() override;

    // Writes the value to the profile; returns the profile write's result (non-zero on success).
    BOOL Write() override;
    // Reads the value: the stored text, or defaultText when the entry is missing (a stored
    // empty text stays empty). Returns 1 when the value is not empty, else 0.
    BOOL Read(LPCTSTR defaultText);
    // Re-reads under the entry's INI name: a stored text that is not empty replaces the value,
    // a missing or empty one leaves it. Returns 1 when the value is not empty; 0 without
    // reading when the entry has no INI name.
    BOOL ReadProfile();
    // Re-reads under the entry's INI name as Read(defaultText) does; 0 without reading when the
    // entry has no INI name, else 1 when the value read is not empty.
    BOOL ReadProfile(LPCTSTR defaultText);

    LPCTSTR GetString() const { return m_strValue; }
    LONG GetLong() const;     // atol of the value
    int GetInt() const;       // atoi of the value
    double GetDouble() const; // ParseDouble of the value

    CINIData& SetString(LPCTSTR text);
    CINIData& SetWord(int value);  // decimal of the low 16 bits
    CINIData& SetInt(int value);
    CINIData& SetLong(LONG value);
    CINIData& SetDouble(double value);  // "%.5lf"

    // The entry's own write-back flag (1 after construction).
    BOOL GetWriteBack() const { return m_bWriteBack; }
    void SetWriteBack(BOOL writeBack) { m_bWriteBack = writeBack; }

    // The module's write-back switch (1 at load); the setter returns the previous state.
    static BOOL GetWriteBackSwitch();
    static BOOL SetWriteBackSwitch(BOOL on);

    // atof of at most the first 63 characters of a text longer than 64 (C locale); 0 when it
    // does not parse.
    static double ParseDouble(LPCTSTR text);

protected:
    // Derived entries that change their value by other means mark it here.
    BOOL IsDirty() const { return m_bDirty; }
    void SetDirty(BOOL dirty) { m_bDirty = dirty; }

    CString m_strSection;
    CString m_strKey;
    CString m_strValue;
    CString m_strININame;
    BOOL m_bWriteBack;

private:
    // Reads the stored text; false when the entry is missing.
    bool ReadStored(CString& stored);
    void Assign(const CString& text);

    BOOL m_bIniFile;
    BOOL m_bDirty;
};
