// A list-valued profile entry: one profile text that holds up to `count` doubles, each written
// "%.5lf;" with the last ";" cut (all `count` elements are always written, so unset ones appear
// as "0.00000"). On reading, every "," is first taken as a decimal point, the text is split at
// ";" (empty pieces are skipped) and each of at most `count` pieces is read as a double in the C
// locale; elements without a piece are 0.
//
// The elements are parsed once, when the entry is constructed. A re-read (ReadProfile) refreshes
// only the held text; the elements keep their values until they are changed through GetAt. Write
// formats the elements into the text and writes it. At destruction the list writes itself back
// under the rules of CINIData (its own flag, the module's switch, and only when dirty), where
// dirty also means that an element was changed since construction.
//
// Part of StationUIBase (see INIData.h): user-interface thread only.
#pragma once

#include <vector>

#include "Station/StationUIBase/INIData.h"

class STATIONUIBASE_LOCAL CINIList : public CINIData {
public:
    // Reads (section, key) under the profile name iniName (empty: the application's own) with
    // the default text "0" and parses it into `count` elements.
    CINIList(LPCTSTR iniName, LPCTSTR section, LPCTSTR key, WORD count);
    CINIList(LPCTSTR section, LPCTSTR key, WORD count);
    ~CINIList() override;

    // Formats every element into the value text and writes it; the profile write's result.
    BOOL Write() override;

    // The address of element `index`, or null outside 0..count-1.
    double* GetAt(int index);
    WORD GetCount() const { return static_cast<WORD>(m_values.size()); }

    // Points the entry at another section; the next ReadProfile or Write uses it.
    void SetSection(LPCTSTR section) { m_strSection = section; }

    // Parses a list text into `count` elements (the rest are 0).
    static void ParseList(LPCTSTR text, double* values, int count);
    // The list text of `count` elements: "%.5lf" each, joined by ";".
    static CString FormatList(const double* values, int count);

private:
    bool ElementsChanged() const;

    std::vector<double> m_values;
    std::vector<double> m_parsed;  // the elements as parsed at construction
};
