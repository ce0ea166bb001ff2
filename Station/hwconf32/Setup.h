// CSetup: the setup store object. It holds the store's own entries (the global settings, the
// current device's exposing lists and the print-report settings), each read when the object is
// built and written back when the object is destroyed, if it changed and the library's
// write-back switch is on; and the entry table: one CINIData and one CINIList of 50 elements per
// setup value index, with their write-back flags cleared, written only by the setters.
//
// The per-device entries take the current device name (the text of m_Device, cut to 31
// characters) as their section when they are built. BuildEntryTable builds the table again,
// for a device changed since (the setup sheet's first page does so).
//
// CSetup is also the setup sheet's first page ("Base settings", template 102): while the sheet is
// shown that page is the store object, and its controls exchange the store's own entries.
//
// The library keeps one store object (SetupState.h). User-interface thread only.
#pragma once

#include <array>
#include <memory>

#include "Station/StationUIBase/INIData.h"
#include "Station/StationUIBase/INIList.h"
#include "Station/hwconf32/HDWPropertyPage.h"
#include "Station/hwconf32/SetupEntryTable.h"
#include "Station/hwconf32/detail/Local.h"

class HWCONF32_LOCAL CSetup : public CHDWPropertyPage {
public:
    CSetup();
    ~CSetup() override;
    CSetup(const CSetup&) = delete;
    CSetup& operator=(const CSetup&) = delete;

    // Deletes the entry table and builds it again from the entry records, per-device records
    // in the section of the current device.
    void BuildEntryTable();

    // The current device name: m_Device's text cut to 31 characters (never inside a UTF-8
    // character), kept in the process-wide device buffer that callers receive.
    LPCTSTR CurrentDeviceName();

    // The entry and the list view of a setup value index; null outside 0..133.
    CINIData* Entry(int index);
    CINIList* List(int index);
    // The section the index's objects were built for.
    LPCTSTR EntrySection(int index) const;

    // The first page: default copy, device and language lists, unit radios, print report.
    BOOL OnInitDialog(ui::DialogContext& ctx) override;
    // The store's own entries by the controls' window class.
    void DoDataExchange(CDataExchange* pDX) override;
    // The device list's selection, "Reset dela&y" (1038) and "&Change OP-Mode..." (1046).
    BOOL OnCommand(ui::DialogContext& ctx, int id, int code) override;

    // The store's own entries, in the order they are built.
    CINIData m_Device;
    std::array<std::unique_ptr<CINIData>, hwconf32::kSetupEntryCount> m_pEntries;
    std::array<std::unique_ptr<CINIList>, hwconf32::kSetupEntryCount> m_pLists;
    CINIData m_Optical;
    CINIData m_Controller;
    CINIData m_Network;
    CINIData m_Emulation;
    CINIData m_Delay;
    CINIData m_Level;
    CINIData m_OPMode;
    CINIData m_Resolution;
    CINIData m_Measure;
    CINIData m_Language;
    CINIData m_AvailLanguages;
    CINIData m_Path;
    CINIData m_CalibrationModeOn;
    CINIList m_ExposeSpeedMS;
    CINIList m_ExposeMoves;
    CINIList m_ExposeSMFrequence;
    CINIData m_ExposeCurrentIndex;
    CINIData m_PrintReport;
    CINIData m_MachineNameForPrintReport;
    CINIData m_MinLengthForPrintReportMm;

private:
    // The device list's selected item (item 0 when none is) becomes m_Device; an empty list
    // leaves the device as it is.
    void TakeDevice(ui::Window* page);

    CString m_strTableDevice;  // the device the entry table was built for
};
