// CSetup: the store's own entries and the entry table.
#include "Station/hwconf32/Setup.h"

#include <cstring>

#include "Station/hwconf32/SheetTemplates.h"
#include "Station/hwconf32/detail/SetupState.h"
#include "platform/win32/CodePage.h"

using hwconf32::kGlobalSection;
using hwconf32::kSettingsProfile;

namespace {

// The store's entries all live in the profile "Settings" of the registry.
constexpr BOOL kRegistry = FALSE;

}  // namespace

// Members are built in the order of their declaration, not of this list. m_Device must stay
// declared before the exposing lists, because their initializers call CurrentDeviceName, which
// reads its text.
CSetup::CSetup()
    : CHDWPropertyPage(hwconf32::kTemplateBaseSettings, "Base settings"),
      m_Device(kSettingsProfile, kGlobalSection, "Device", "Record Station", kRegistry),
      m_Optical(kSettingsProfile, kGlobalSection, "Optical", "HP", kRegistry),
      m_Controller(kSettingsProfile, kGlobalSection, "Controller", "ADAPTEC", kRegistry),
      m_Network(kSettingsProfile, kGlobalSection, "Network", "0", kRegistry),
      m_Emulation(kSettingsProfile, kGlobalSection, "Emulation", "0", kRegistry),
      m_Delay(kSettingsProfile, kGlobalSection, "Delay", "0", kRegistry),
      m_Level(kSettingsProfile, kGlobalSection, "Level", "0", kRegistry),
      m_OPMode(kSettingsProfile, kGlobalSection, "OPMode", "1", kRegistry),
      m_Resolution(kSettingsProfile, kGlobalSection, "Resolution", "1", kRegistry),
      m_Measure(kSettingsProfile, kGlobalSection, "Measure", "1", kRegistry),
      m_Language(kSettingsProfile, kGlobalSection, "Language", "0", kRegistry),
      m_AvailLanguages(kSettingsProfile, kGlobalSection, "AvailLanguages", "English;German;Italian;Spanish;French",
                       kRegistry),
      m_Path(kSettingsProfile, kGlobalSection, "Path", "C:\\PATT\\", kRegistry),
      m_CalibrationModeOn(kSettingsProfile, kGlobalSection, "CalibrationModeOn", "0", kRegistry),
      m_ExposeSpeedMS(kSettingsProfile, CurrentDeviceName(), "ExposeSpeedMS", 10),
      m_ExposeMoves(kSettingsProfile, CurrentDeviceName(), "ExposeMoves", 10),
      m_ExposeSMFrequence(kSettingsProfile, CurrentDeviceName(), "ExposeSMFrequence", 10),
      m_ExposeCurrentIndex(kSettingsProfile, CurrentDeviceName(), "ExposeCurrentIndex", "", kRegistry),
      m_PrintReport(kSettingsProfile, kGlobalSection, "PrintReport", "0", kRegistry),
      m_MachineNameForPrintReport(kSettingsProfile, kGlobalSection, "MachineNameForPrintReport", "", kRegistry),
      m_MinLengthForPrintReportMm(kSettingsProfile, kGlobalSection, "MinLengthForPrintReportMm", "10.0", kRegistry)
{
    BuildEntryTable();
}

CSetup::~CSetup() = default;

// The result points into one shared buffer that each call fills again, so a caller who needs the
// name beyond the next device change must copy it. The cut counts bytes: 40 ASCII characters
// become 31, and a two-byte character that would straddle the limit is dropped whole, leaving 30.
LPCTSTR CSetup::CurrentDeviceName()
{
    char* buffer = hwconf32::DeviceBuffer();
    const char* name = m_Device.GetString();
    const size_t length = win32::CutUtf8(name, hwconf32::kDeviceNameLength).size();
    std::memcpy(buffer, name, length);
    // Clears the rest of the buffer, so no tail of a longer earlier name remains. Even at the full
    // 31 bytes one zero is left as the terminator.
    std::memset(buffer + length, 0, hwconf32::kDeviceNameLength + 1 - length);
    return buffer;
}

void CSetup::BuildEntryTable()
{
    // All old objects are destroyed before new ones are made, so pointers obtained earlier from
    // Entry or List are invalid after a rebuild.
    for (auto& entry : m_pEntries)
        entry.reset();
    for (auto& list : m_pLists)
        list.reset();
    // A copy of its own, so that EntrySection keeps naming the device the table was built for even
    // after m_Device has changed. It must be set before the loop, which takes the per-device
    // section from it.
    m_strTableDevice = CurrentDeviceName();
    for (int index = 0; index < hwconf32::kSetupEntryCount; ++index) {
        const hwconf32::SetupEntryRecord& record = hwconf32::SetupEntry(index);
        const LPCTSTR section = record.perDevice != 0 ? static_cast<LPCTSTR>(m_strTableDevice) : kGlobalSection;
        m_pEntries[index] =
            std::make_unique<CINIData>(kSettingsProfile, section, record.name, record.defaultText, kRegistry);
        m_pLists[index] = std::make_unique<CINIList>(kSettingsProfile, section, record.name, WORD{50});
        // An entry and its list stand for the same registry value. With write-back off, destroying
        // them on a rebuild or at the end cannot put an outdated text over what a setter has
        // written.
        m_pEntries[index]->SetWriteBack(FALSE);
        m_pLists[index]->SetWriteBack(FALSE);
    }
}

// The table keeps ownership; callers must not delete the object, and have to handle null for an
// index outside the table.
CINIData* CSetup::Entry(int index) { return hwconf32::IsSetupIndex(index) ? m_pEntries[index].get() : nullptr; }

CINIList* CSetup::List(int index) { return hwconf32::IsSetupIndex(index) ? m_pLists[index].get() : nullptr; }

// Unlike Entry and List, an invalid index does not give null here but the global section.
LPCTSTR CSetup::EntrySection(int index) const
{
    if (!hwconf32::IsSetupIndex(index) || hwconf32::SetupEntry(index).perDevice == 0)
        return kGlobalSection;
    return m_strTableDevice;
}
