// The exports of values by setup value index and by name.
#include <cmath>

#include "Station/hwconf32/Hwconf32.h"
#include "Station/StationUIBase/INIData.h"
#include "Station/StationUIBase/INIList.h"
#include "Station/hwconf32/Setup.h"
#include "Station/hwconf32/detail/Library.h"
#include "Station/hwconf32/detail/SetupState.h"
#include "platform/helpkit/HelpKit32.h"

using hwconf32::kSettingsProfile;

namespace {

// Exported C functions read and write setup values addressed by table index, by free name in the
// current device's section, or by profile, section and key. Indexed calls work on the long-lived
// entries of hwconf32::Store(), while the other calls build a temporary entry that lasts for one
// call. A setter checks its arguments, changes the entry in memory and then writes it at once.
// Refused getters give 0 or empty text, and a bad index, list element or non-finite number also
// leaves a log line.
constexpr int kListElements = 50;

// The index's entry, or null (with a log line) for an index outside the table.
CINIData* IndexedEntry(int index, const char* call)
{
    if (!hwconf32::IsSetupIndex(index)) {
        hwconf32::Log(4, "%s: setup value index %d is outside 0 to %d\n", call, index, hwconf32::kSetupEntryCount - 1);
        return nullptr;
    }
    return hwconf32::Store().Entry(index);
}

// Elements count from 0, so 49 is the last one accepted and 50 is refused. Callers check here
// before GetAt, whose result they dereference without a null test.
bool IsListElement(int element, const char* call)
{
    if (element >= 0 && element < kListElements)
        return true;
    hwconf32::Log(4, "%s: list element %d is outside 0 to %d\n", call, element, kListElements - 1);
    return false;
}

// Refuses NaN and both infinities before the entry is touched, so the value held in memory stays
// unchanged too. Zero and negative numbers pass.
bool IsFiniteValue(double value, const char* call)
{
    if (std::isfinite(value))
        return true;
    hwconf32::Log(4, "%s: a value that is not a finite number is not written\n", call);
    return false;
}

// Writes the index's entry (or list view) now, logging a refusal.
void WriteIndexed(CINIData& entry, int index)
{
    // Section and name both come from the index, so an entry and the list view of the same index
    // are written to the same place.
    hwconf32::WriteEntry(entry, kSettingsProfile, hwconf32::Store().EntrySection(index),
                         hwconf32::SetupEntry(index).name);
}

// A temporary entry of a value by name in the current device's section.
struct CustomEntry : CINIData {
    // The section is the device current at construction, so one name can stand for a different
    // value after the device changes. The default text is "0", which reads as the number 0.
    explicit CustomEntry(const char* name)
        : CINIData(kSettingsProfile, hwconf32::Store().CurrentDeviceName(), name, "0", FALSE)
    {
    }
};

struct CustomList : CINIList {
    explicit CustomList(const char* name)
        : CINIList(kSettingsProfile, hwconf32::Store().CurrentDeviceName(), name, WORD{kListElements})
    {
    }
};

// Writes a temporary entry now; it is not written again when it ends.
void WriteCustom(CINIData& entry, const char* profile, const char* section, const char* name)
{
    hwconf32::WriteEntry(entry, profile, section, name);
    entry.SetWriteBack(FALSE);
}

}  // namespace

extern "C" {

double HDWSETUP_GetSetupValue(int index)
{
    HWCONF32_ENTER();
    CINIData* entry = IndexedEntry(index, "HDWSETUP_GetSetupValue");
    if (entry == nullptr)
        return 0.0;
    // The store's entry outlives the call, so it is read from the profile again before its text is
    // used. A result of 0.0 may be a stored zero or a refused index; only the log tells them
    // apart.
    entry->ReadProfile();
    return HELPER_atof(entry->GetString());
}

WORD HDWSETUP_GetSetupValueEx(int index, char* buffer, int length)
{
    HWCONF32_ENTER();
    if (buffer == nullptr)
        return 0;
    CINIData* entry = IndexedEntry(index, "HDWSETUP_GetSetupValueEx");
    // A refused index still goes through CopyText with empty text, so the caller's buffer does not
    // keep its former content.
    if (entry == nullptr)
        return hwconf32::CopyText(buffer, length, "");
    entry->ReadProfile();
    return hwconf32::CopyText(buffer, length, entry->GetString());
}

double HDWSETUP_GetSetupArray(int index, int element)
{
    HWCONF32_ENTER();
    if (IndexedEntry(index, "HDWSETUP_GetSetupArray") == nullptr || !IsListElement(element, "HDWSETUP_GetSetupArray"))
        return 0.0;
    // Unlike the single-value getters, this takes the element from the store's list view without
    // calling ReadProfile first.
    return *hwconf32::Store().List(index)->GetAt(element);
}

WORD HDWSETUP_GetSetupEntry(int index, char* buffer, int length)
{
    HWCONF32_ENTER();
    if (buffer == nullptr)
        return 0;
    // Only the name table is needed here, so the index is tested directly instead of through
    // IndexedEntry, which would build the store object if there were none.
    if (!hwconf32::IsSetupIndex(index)) {
        hwconf32::Log(4, "HDWSETUP_GetSetupEntry: setup value index %d is outside 0 to %d\n", index,
                      hwconf32::kSetupEntryCount - 1);
        return hwconf32::CopyText(buffer, length, "");
    }
    return hwconf32::CopyText(buffer, length, hwconf32::SetupEntry(index).name);
}

void HDWSETUP_SetSetupValue(int index, double value)
{
    HWCONF32_ENTER();
    CINIData* entry = IndexedEntry(index, "HDWSETUP_SetSetupValue");
    if (entry == nullptr || !IsFiniteValue(value, "HDWSETUP_SetSetupValue"))
        return;
    entry->SetDouble(value);
    WriteIndexed(*entry, index);
}

void HDWSETUP_SetSetupValueEx(int index, const char* text)
{
    HWCONF32_ENTER();
    if (text == nullptr)
        return;
    CINIData* entry = IndexedEntry(index, "HDWSETUP_SetSetupValueEx");
    if (entry == nullptr)
        return;
    entry->SetString(text);
    WriteIndexed(*entry, index);
}

void HDWSETUP_SetSetupArray(int index, int element, double value)
{
    HWCONF32_ENTER();
    if (IndexedEntry(index, "HDWSETUP_SetSetupArray") == nullptr || !IsListElement(element, "HDWSETUP_SetSetupArray") ||
        !IsFiniteValue(value, "HDWSETUP_SetSetupArray"))
        return;
    CINIList& list = *hwconf32::Store().List(index);
    *list.GetAt(element) = value;
    // The list goes through the same write path as a single entry, under the one name of its
    // index, not under a name per element.
    WriteIndexed(list, index);
}

double HDWSETUP_GetCustomValue(const char* name)
{
    HWCONF32_ENTER();
    if (name == nullptr)
        return 0.0;
    CustomEntry entry(name);
    return HELPER_atof(entry.GetString());
}

WORD HDWSETUP_GetCustomValueEx(const char* name, char* buffer, int length)
{
    HWCONF32_ENTER();
    if (name == nullptr || buffer == nullptr)
        return 0;
    CustomEntry entry(name);
    return hwconf32::CopyText(buffer, length, entry.GetString());
}

double HDWSETUP_GetCustomArray(const char* name, int element)
{
    HWCONF32_ENTER();
    if (name == nullptr || !IsListElement(element, "HDWSETUP_GetCustomArray"))
        return 0.0;
    CustomList list(name);
    return *list.GetAt(element);
}

void HDWSETUP_SetCustomValue(const char* name, double value)
{
    HWCONF32_ENTER();
    if (name == nullptr || !IsFiniteValue(value, "HDWSETUP_SetCustomValue"))
        return;
    CustomEntry entry(name);
    entry.SetDouble(value);
    WriteCustom(entry, kSettingsProfile, hwconf32::Store().CurrentDeviceName(), name);
}

void HDWSETUP_SetCustomValueEx(const char* name, const char* text)
{
    HWCONF32_ENTER();
    // Only null is refused; an empty text is passed on and written.
    if (name == nullptr || text == nullptr)
        return;
    CustomEntry entry(name);
    entry.SetString(text);
    WriteCustom(entry, kSettingsProfile, hwconf32::Store().CurrentDeviceName(), name);
}

void HDWSETUP_SetCustomArray(const char* name, int element, double value)
{
    HWCONF32_ENTER();
    if (name == nullptr || !IsListElement(element, "HDWSETUP_SetCustomArray") ||
        !IsFiniteValue(value, "HDWSETUP_SetCustomArray"))
        return;
    CustomList list(name);
    *list.GetAt(element) = value;
    WriteCustom(list, kSettingsProfile, hwconf32::Store().CurrentDeviceName(), name);
}

WORD HDWSETUP_GetCustomFileValue(const char* profile, const char* section, const char* key, const char* defaultText)
{
    HWCONF32_ENTER();
    // An empty profile name would mean the program's own profile.
    if (profile == nullptr || profile[0] == '\0' || section == nullptr || key == nullptr)
        return 0;
    CINIData entry(profile, section, key, defaultText != nullptr ? defaultText : "", FALSE);
    // The cast keeps the low 16 bits: a stored 65537 comes back as 1 and -1 as 65535. A return of
    // 0 can also mean that an argument was refused.
    return static_cast<WORD>(entry.GetLong());
}

void HDWSETUP_SetCustomFileValue(const char* profile, const char* section, const char* key, int value)
{
    HWCONF32_ENTER();
    if (profile == nullptr || profile[0] == '\0' || section == nullptr || key == nullptr)
        return;
    CINIData entry(profile, section, key, "", FALSE);
    entry.SetWord(value);
    // Profile and section come from the caller here, not from the current device, which is why
    // WriteCustom takes both as parameters.
    WriteCustom(entry, profile, section, key);
}

}  // extern "C"
