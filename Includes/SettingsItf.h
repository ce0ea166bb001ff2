// The settings store (RegistryUnit): the class OmbraRegistry and the eight groups it answers by
// QueryInterface, each a section of the host application's profile. DllGetOmbraRegistry hands
// out IGeneralSettings; the other groups are reached from it. Every method returns S_OK, or
// E_FAIL with the store's ITDError record. Getters read memory; every Set and SetDefault saves
// the whole group. Booleans are `char`, colours ULONG (0x00BBGGRR), texts BSTR (a null BSTR
// is an empty text); a text handed out is a new BSTR that the caller frees.
//
// Threads: the store is apartment-threaded and takes no lock; its methods run on the thread of
// the apartment that made it. Any other thread gets it from DllGetOmbraRegistry, safe from any
// thread, as a pointer valid in its own apartment: a proxy whose calls wait until the store's
// thread pumps messages. So a caller holds no lock that the store's thread may wait for (the
// info-management connection reads its string before it takes its own lock for this reason),
// and passes the pointer to another apartment only through the Global Interface Table.
// Declarations only.
#pragma once

#include <cstdint>

#include "Defines/TypeLibEnums.h"
#include "Defines/TypeLibIids.h"
#include "platform/com/BStr.h"
#include "platform/com/Guid.h"
#include "platform/com/Unknown.h"

// A forward declaration is enough, since the create info holds only a pointer, and it keeps the
// MFC headers out of the clients of this header. The keyword has to stay `class`, as MFC declares
// it: Microsoft's compiler encodes class and struct differently in decorated names, so a function
// taking a CWinApp* could fail to link if the two declarations differed.
class CWinApp;

// The CLSID names the class, while the IIDs further down name its interfaces, so one cannot stand
// in for the other in a creation call. The text is part of the binary contract: a caller and a
// component built with different texts would no longer mean the same class.
DEFINE_GUID_TEXT(CLSID_OmbraRegistry, "6C2C9342-B68C-4609-862D-2214BABA1D51");

// The creation info of IOmbraCreate::Create: the application whose profile holds the settings.
// Create compares the byte count with this size.
struct OmbraRegistryCreateInfo {
    // The byte count has to be sizeof of the whole struct, not a sum of the members. A 32-bit
    // build gives 4 + 4 = 8 bytes; a 64-bit build aligns the pointer to 8, so four padding bytes
    // follow this member and the size is 16. Adding or widening a member can change the size, and
    // a caller built with the old one then fails the comparison in Create.
    uint32_t ulReserved;
    // A plain pointer without ownership: destroying the create info leaves the application object
    // alone, and no reference is counted. The application therefore has to outlive the use made of
    // it. The address has a meaning only inside the process that owns the object.
    CWinApp* pApp;
};

// The general settings ("General Settings"): units, folders, fonts, language, monitors,
// overlay factors, configuration flags and the other application-wide values, the methods of a
// value in the order Get, GetDefault, Set, SetDefault unless a value says otherwise.
struct IGeneralSettings : public IUnknown {
    // IUnknown takes slots 0 to 2, so this is slot 3, and the slot marks count on from here.
    // Compiled callers jump by slot, not by name. If one method were inserted here, an old caller
    // of SetAfterComma (slot 9) would land in GetDefaultAfterComma, which moved from 8 to 9, and
    // its number would be taken for an address to write to.
    virtual HRESULT STDMETHODCALLTYPE GetUnit(_ELengthUnit* u_peUnit) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDefaultUnit(_ELengthUnit* u_peUnit) = 0;
    // Test results with FAILED rather than against E_FAIL alone. Through a proxy, COM can return
    // codes of its own, such as RPC_E_DISCONNECTED once the store's apartment is gone, and then
    // the method has not run and has left no error record.
    virtual HRESULT STDMETHODCALLTYPE SetUnit(_ELengthUnit u_eUnit) = 0;
    // Takes no value, because the store supplies the default itself. It overwrites the current
    // unit and saves, so it is no way to look at the default; GetDefaultUnit does that without a
    // change. The other argument-less SetDefault methods follow the same pattern.
    virtual HRESULT STDMETHODCALLTYPE SetDefaultUnit() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAfterComma(int* u_pinAfterComma) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDefaultAfterComma(int* u_pinAfterComma) = 0;
    // Changing the unit and this value takes two calls and so saves the group twice; the interface
    // has no call that sets several unrelated values at once. If the second call fails, the first
    // change stays saved. A caller that wants both or neither has to read the old value first and
    // put it back.
    virtual HRESULT STDMETHODCALLTYPE SetAfterComma(int u_inAfterComma) = 0;
    // Slot 10.
    virtual HRESULT STDMETHODCALLTYPE SetDefaultAfterComma() = 0;
    // The three output parameter interfaces declare a GetOutputDevice with the same signature. In
    // C++, a class that derived directly from several of them and defined the method once would
    // override it in all of them, and the groups would share one answer. To keep a device per
    // group, the implementation needs a separate object or an intermediate class for each
    // interface.
    virtual HRESULT STDMETHODCALLTYPE GetOutputDevice(_OutputDevice* u_peOutputDevice) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDefaultOutputDevice(_OutputDevice* u_peOutputDevice) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetOutputDevice(_OutputDevice u_eOutputDevice) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDefaultOutputDevice() = 0;
    // The caller supplies the array: u_inMax is its room in doubles and u_pinActual receives a
    // count. Read no more entries than the smaller of the two. With room for 8 and a count of 3,
    // only entries 0 to 2 are to be used.
    virtual HRESULT STDMETHODCALLTYPE GetOverlayFactors(int u_inMax, int* u_pinActual, double* u_pdbValues) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDefaultOverlayFactors(int u_inMax, int* u_pinActual, double* u_pdbValues) = 0;
    // The pointer carries no length, so the array must hold at least u_inNr doubles; with 3 these
    // are entries 0 to 2. The parameter is not const, so a caller with a const array has to pass a
    // copy.
    virtual HRESULT STDMETHODCALLTYPE SetOverlayFactors(int u_inNr, double* u_pdbValues) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDefaultOverlayFactors() = 0;
    // Pass the address of a BSTR variable that holds nothing yet. By the COM rule for output
    // parameters the old content is overwritten and not freed, so reusing a filled variable leaks
    // its string. Release the result with SysFreeString or let a wrapper own it. This goes for the
    // other text getters too.
    virtual HRESULT STDMETHODCALLTYPE GetUserImageFile(BSTR* u_pbstrUserImageFile) = 0;
    // Slot 20.
    virtual HRESULT STDMETHODCALLTYPE GetDefaultUserImageFile(BSTR* u_pbstrUserImageFile) = 0;
    // By the COM rule for input parameters the caller keeps the string and frees it after the
    // call. It has to be a real BSTR, made for instance by SysAllocString: a BSTR keeps its byte
    // length in the four bytes before the text, and a cast wide literal has no such prefix, so
    // SysStringLen or a proxy would read a wrong length.
    virtual HRESULT STDMETHODCALLTYPE SetUserImageFile(BSTR u_bstrUserImageFile) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDefaultUserImageFile() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPatternDir(BSTR* u_pbstrPatternDir) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDefaultPatternDir(BSTR* u_pbstrPatternDir) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPatternDir(BSTR u_bstrPatternDir) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDefaultPatternDir() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetLastUsedDir(BSTR* u_pbstrLastUsedDir) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDefaultLastUsedDir(BSTR* u_pbstrLastUsedDir) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetLastUsedDir(BSTR u_bstrLastUsedDir) = 0;
    // Slot 30.
    virtual HRESULT STDMETHODCALLTYPE SetDefaultLastUsedDir() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCursorType(_ECursorType* u_peCursorType) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDefaultCursorType(_ECursorType* u_peCursorType) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetCursorType(_ECursorType u_eCursorType) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDefaultCursorType() = 0;
    // The cursor colour is a value of an enumeration, not a ULONG colour like the line, joining
    // and quick mask colours further down. A 0x00BBGGRR number must not be cast to it.
    virtual HRESULT STDMETHODCALLTYPE GetCursorColor(_ECursorColor* u_peCursorColor) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDefaultCursorColor(_ECursorColor* u_peCursorColor) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetCursorColor(_ECursorColor u_eCursorColor) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDefaultCursorColor() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetLineStyle(_ELineStyle* u_peLineStyle) = 0;
    // Slot 40.
    virtual HRESULT STDMETHODCALLTYPE GetDefaultLineStyle(_ELineStyle* u_peLineStyle) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetLineStyle(_ELineStyle u_eLineStyle) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDefaultLineStyle() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMonitorProfileString(BSTR* u_pbstrPRofile) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDefaultMonitorProfileString(BSTR* u_pbstrPRofile) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMonitorProfileString(BSTR u_bstrPRofile) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDefaultMonitorProfileString() = 0;
    // A plain int, unlike the enumerations of the cursor and line values above, so the compiler
    // does not notice when an unrelated number is passed to the setter.
    virtual HRESULT STDMETHODCALLTYPE GetRenderingIntent(int* u_pinRenderingIntent) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDefaultRenderingIntent(int* u_pinRenderingIntent) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetRenderingIntent(int u_inRenderingIntent) = 0;
    // Slot 50.
    virtual HRESULT STDMETHODCALLTYPE SetDefaultRenderingIntent() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTempDir(BSTR* u_pbstrTempDir) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDefaultTempDir(BSTR* u_pbstrTempDir) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetTempDir(BSTR u_bstrTempDir) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDefaultTempDir() = 0;
    // Not the same value as GetInfoMgmtDataDir at slot 121, although both name their parameter
    // u_pbstrDataDir. Setting one folder through this interface is a separate call from setting
    // the other.
    virtual HRESULT STDMETHODCALLTYPE GetDataDir(BSTR* u_pbstrDataDir) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDefaultDataDir(BSTR* u_pbstrDataDir) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDataDir(BSTR u_bstrDataDir) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDefaultDataDir() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetColorDir(BSTR* u_pbstrColorDir) = 0;
    // Slot 60.
    virtual HRESULT STDMETHODCALLTYPE GetDefaultColorDir(BSTR* u_pbstrColorDir) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetColorDir(BSTR u_bstrColorDir) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDefaultColorDir() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetLogName(BSTR* u_pbstrLogName) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDefaultLogName(BSTR* u_pbstrLogName) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetLogName(BSTR u_bstrLogName) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDefaultLogName() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetNrOfThreads(int* u_pinNrOfThreads) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDefaultNrOfThreads(int* u_pinNrOfThreads) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetNrOfThreads(int u_inNrOfThreads) = 0;
    // Slot 70.
    virtual HRESULT STDMETHODCALLTYPE SetDefaultNrOfThreads() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFontName(BSTR* u_pbstrFontName) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDefaultFontName(BSTR* u_pbstrFontName) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetFontName(BSTR u_bstrFontName) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDefaultFontName() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFontSize(int* u_pinFontSize) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDefaultFontSize(int* u_pinFontSize) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetFontSize(int u_inFontSize) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDefaultFontSize() = 0;
    // The result needs a char variable; the address of a bool or a BOOL does not convert to char*.
    // Casting a BOOL's address would compile, but a one-byte write would leave the other three
    // bytes as they were, so an uninitialised BOOL could read as true after a 0 was stored.
    virtual HRESULT STDMETHODCALLTYPE GetUseCompression(char* u_pboUseCompression) = 0;
    // Slot 80.
    virtual HRESULT STDMETHODCALLTYPE GetDefaultUseCompression(char* u_pboUseCompression) = 0;
    // An int argument is cut to its low byte. A masked flag such as (flags & 0x100) has the value
    // 256 and arrives as 0, that is false, although the test meant true. Compare with 0 first, so
    // that 1 or 0 is passed. The same holds for the other char setters.
    virtual HRESULT STDMETHODCALLTYPE SetUseCompression(char u_boUseCompression) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDefaultUseCompression() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetLanguage(USHORT* u_pusLang, USHORT* u_pusSubLang) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDefaultLanguage(USHORT* u_pusLang, USHORT* u_pusSubLang) = 0;
    // Both parts go in one call, so the language cannot be saved with the part of another one.
    // There is no setter for a single part: to change only the second, read the pair with
    // GetLanguage and pass the first back unchanged.
    virtual HRESULT STDMETHODCALLTYPE SetLanguage(USHORT u_usLang, USHORT u_usSubLang) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDefaultLanguage() = 0;
    // Width and height come out of one call, which runs on the store's thread as a unit. Two
    // separate getters would let a Set from another apartment run between them and return a mixed
    // pair. The values are doubles, so the variables used for the int sizes of GetMonitorPosition
    // do not fit here.
    virtual HRESULT STDMETHODCALLTYPE GetMonitorSize(double* u_pdbWidth, double* u_pdbHeight) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDefaultMonitorSize(double* u_pdbWidth, double* u_pdbHeight) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMonitorSize(double u_dbWidth, double u_dbHeight) = 0;
    // Slot 90.
    virtual HRESULT STDMETHODCALLTYPE SetDefaultMonitorSize() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetOpenDestFilesAuto(char* u_pboOpenAuto) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDefaultOpenDestFilesAuto(char* u_pboOpenAuto) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetOpenDestFilesAuto(char u_boOpenAuto) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDefaultOpenDestFilesAuto() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPreDefCursorFile(BSTR* u_pbstrPreDefCursorFile) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDefaultPreDefCursorFile(BSTR* u_pbstrPreDefCursorFile) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPreDefCursorFile(BSTR u_bstrPreDefCursorFile) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDefaultPreDefCursorFile() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCheckLine(char* u_pboCheckLine) = 0;
    // Slot 100.
    virtual HRESULT STDMETHODCALLTYPE GetDefaultCheckLine(char* u_pboCheckLine) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetCheckLine(char u_boCheckLine) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDefaultCheckLine() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMaxPenPressure(USHORT* u_pusMaxPenPressure) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDefaultMaxPenPressure(USHORT* u_pusMaxPenPressure) = 0;
    // A larger int is reduced modulo 65536 when it is converted to USHORT: 70000 arrives as 70000
    // - 65536 = 4464. A caller that computes the value in a wider type has to check it before the
    // call, because the method sees only the reduced number.
    virtual HRESULT STDMETHODCALLTYPE SetMaxPenPressure(USHORT u_usMaxPenPressure) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDefaultMaxPenPressure() = 0;
    // The order changes here. Down to GetDefaultSound the setters come first, as Set, SetDefault,
    // Get, GetDefault. Sorting the methods into the usual order would move slots 107 to 110 and
    // exchange a by-value USHORT with a pointer for callers that are already compiled.
    virtual HRESULT STDMETHODCALLTYPE SetLastCursorNr(USHORT u_usLastCursorNr) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDefaultLastCursorNr() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetLastCursorNr(USHORT* u_pusLastCursorNr) = 0;
    // Slot 110.
    virtual HRESULT STDMETHODCALLTYPE GetDefaultLastCursorNr(USHORT* u_pusLastCursorNr) = 0;
    // This value has only a setter and a getter, slots 111 and 112. With no default methods, a
    // caller that wants to reset it has to know the number itself.
    virtual HRESULT STDMETHODCALLTYPE SetLastColorPageNr(USHORT u_usLastColorPageNr) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetLastColorPageNr(USHORT* u_pusLastColorPageNr) = 0;
    // The switch and the time are written together. To turn saving off and keep the time, read
    // both first: if GetAutoSaveStatus gives 1 and 10, call SetAutoSaveStatus(0, 10). Passing 0
    // for the time as well would hand the store a new time and lose the 10.
    virtual HRESULT STDMETHODCALLTYPE SetAutoSaveStatus(char u_boAutoSave, UINT u_uiAutoSaveTime) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDefaultAutoSaveStatus() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAutoSaveStatus(char* u_pboAutoSave, UINT* u_puiAutoSaveTime) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDefaultAutoSaveStatus(char* u_pboAutoSave, UINT* u_puiAutoSaveTime) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSound(char u_boSound) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDefaultSound() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSound(char* u_pboSound) = 0;
    // Slot 120.
    virtual HRESULT STDMETHODCALLTYPE GetDefaultSound(char* u_pboSound) = 0;
    // Back to the order Get, GetDefault, Set, SetDefault, which holds up to SetDefaultPPEditable
    // at slot 132.
    virtual HRESULT STDMETHODCALLTYPE GetInfoMgmtDataDir(BSTR* u_pbstrDataDir) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDefaultInfoMgmtDataDir(BSTR* u_pbstrDataDir) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetInfoMgmtDataDir(BSTR u_bstrDataDir) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDefaultInfoMgmtDataDir() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPPMeasureTolerance(double* u_pdbTolerance) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDefaultPPMeasureTolerance(double* u_pdbTolerance) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPPMeasureTolerance(double u_dbTolerance) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDefaultPPMeasureTolerance() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPPEditable(char* u_pboEditable) = 0;
    // Slot 130.
    virtual HRESULT STDMETHODCALLTYPE GetDefaultPPEditable(char* u_pboEditable) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPPEditable(char u_boEditable) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDefaultPPEditable() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetReInitToolbars(char* u_pboReInit) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetReInitToolbars(char u_boReInit) = 0;
    // Another order: Set, Get, SetDefault, GetDefault. CloseSrcFileAuto and, further down,
    // ImportRes use it too. Wrappers written by position rather than by name go wrong here, since
    // Get and GetDefault have the same signature and a mix-up between them compiles.
    virtual HRESULT STDMETHODCALLTYPE SetColorModel(_EColorModel u_eColorModel) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetColorModel(_EColorModel* u_peColorModel) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDefaultColorModel() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDefaultColorModel(_EColorModel* u_peColorModel) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetCloseSrcFileAuto(char u_boClose) = 0;
    // Slot 140.
    virtual HRESULT STDMETHODCALLTYPE GetCloseSrcFileAuto(char* u_pboClose) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDefaultCloseSrcFileAuto() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDefaultCloseSrcFileAuto(char* u_pboClose) = 0;
    // A question without a setter: the answer cannot be stored through this interface. The monitor
    // to use is a separate value, set and read by the next two methods.
    virtual HRESULT STDMETHODCALLTYPE IsDualHead(char* u_pboDualHead) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDualHeadMonitor(int u_inMonitor) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDualHeadMonitor(int* u_pinMonitor) = 0;
    // Four results from one call, so position and size belong to the same moment. The ints are
    // signed for a reason: Windows gives a monitor to the left of or above the primary one
    // negative coordinates. With a 1920 pixel wide monitor on the left, its x position is -1920,
    // so a negative number is no sign of failure; only the HRESULT is.
    virtual HRESULT STDMETHODCALLTYPE GetMonitorPosition(int* pinPosX, int* pinPosY, int* piMonSizeX, int* piMonSizeY) = 0;
    // The same four results as GetMonitorPosition, with the same parameter types, so calling the
    // wrong one of the two compiles and shows only in where a window lands. The matching monitor
    // choice is SetDualHeadMonitorForView at slot 187, far from here.
    virtual HRESULT STDMETHODCALLTYPE GetMonitorPositionForView(int* pinPosX, int* pinPosY, int* piMonSizeX, int* piMonSizeY) = 0;
    // The configuration flags are a numbered list: this pair handles the count, and the four
    // methods after it handle one flag at a time by index.
    virtual HRESULT STDMETHODCALLTYPE SetNrOfConfigurations(UINT u_uiNr) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetNrOfConfigurations(UINT* u_puiNr) = 0;
    // Slot 150.
    virtual HRESULT STDMETHODCALLTYPE SetConfiguration(UINT u_uiIndex, char u_boValue) = 0;
    // Reading the whole list takes one call per index, with the count from GetNrOfConfigurations.
    // From another apartment each of these calls is a round trip to the store's thread, and a
    // change made by someone else can fall between two of them.
    virtual HRESULT STDMETHODCALLTYPE GetConfiguration(UINT u_uiIndex, char* u_pboValue) = 0;
    // Unlike the other SetDefault methods of this interface it takes an argument: it resets the
    // one flag named by the index. Resetting the list therefore takes a call per flag, and each
    // call saves the group.
    virtual HRESULT STDMETHODCALLTYPE SetDefaultConfiguration(UINT u_uiIndex) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDefaultConfiguration(UINT u_uiIndex, char* u_pboValue) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBlackIceSpoolDir(BSTR u_bstrSpoolDir) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBlackIceSpoolDir(BSTR* u_pbstrSpoolDir) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDockColorInfoStyle(int u_inStyle) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDockColorInfoStyle(int* u_pinStyle) = 0;
    // Both coordinates go in one call and one save, so a window position is not left half updated.
    // From SetBlackIceSpoolDir to here the values have a setter and a getter but no default
    // methods, and the setter stands first.
    virtual HRESULT STDMETHODCALLTYPE SetDockColorInfoPos(int u_inPosX, int u_inPosY) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDockColorInfoPos(int* u_pinPosX, int* u_pinPosY) = 0;
    // Slot 160.
    virtual HRESULT STDMETHODCALLTYPE SetColorInfoViewMode(int u_inMode) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetColorInfoViewMode(int* u_pinMode) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetImportRes(double u_dbRes) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetImportRes(double* u_pdbRes) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDefaultImportRes() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDefaultImportRes(double* u_pdbRes) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDoReporting(char u_boReporting) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDoReporting(char* u_pboReporting) = 0;
    // The red byte is the lowest one, as in a Windows COLORREF. Red 255, green 128, blue 0 is
    // 0x000080FF; written in the web order, 0x00FF8000, it would mean blue 255, green 128, red 0.
    // The order Get, GetDefault, Set, SetDefault applies again from here to
    // SetDefaultJoiningColor.
    virtual HRESULT STDMETHODCALLTYPE GetLineColor(ULONG* u_pulColor) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDefaultLineColor(ULONG* u_pulColor) = 0;
    // Slot 170.
    virtual HRESULT STDMETHODCALLTYPE SetLineColor(ULONG u_ulColor) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDefaultLineColor() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetJoiningType(_EJoiningStatus* u_peJoiningType) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDefaultJoiningType(_EJoiningStatus* u_peJoiningType) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetJoiningType(_EJoiningStatus u_eJoiningType) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDefaultJoiningType() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetJoiningColor(ULONG* u_pulColor) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDefaultJoiningColor(ULONG* u_pulColor) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetJoiningColor(ULONG u_ulColor) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDefaultJoiningColor() = 0;
    // Slot 180.
    virtual HRESULT STDMETHODCALLTYPE GetLastUsedFilter(BSTR* u_pbstrFilter) = 0;
    // Only a getter and a setter exist for this text, so there is no call that restores a default
    // filter. A null BSTR empties it.
    virtual HRESULT STDMETHODCALLTYPE SetLastUsedFilter(BSTR u_bstrFilter) = 0;
    // Read-only through this interface: there is neither a setter nor a default. The result is one
    // char, as with the other switches, though the parameter name lacks the usual prefix.
    virtual HRESULT STDMETHODCALLTYPE GetImportAlwaysToPatternDir(char* u_pAlways) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetQuickMaskColor(ULONG* u_pulColor) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDefaultQuickMaskColor(ULONG* u_pulColor) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetQuickMaskColor(ULONG u_ulColor) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDefaultQuickMaskColor() = 0;
    // This pair ends the table at slots 187 and 188, away from SetDualHeadMonitor at 144. Moving
    // it up beside the related methods, to slot 146, would push the old slots 146 to 186 down by
    // two and break compiled callers. A method can be added without moving others only after the
    // last one.
    virtual HRESULT STDMETHODCALLTYPE SetDualHeadMonitorForView(int u_inMonitor) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDualHeadMonitorForView(int* u_pinMonitor) = 0;
};
// The IID stands for exactly the table above: its order, its signatures and its length. By the
// rule of COM a published interface does not change, so a new method calls for a new interface
// with an IID of its own. Under an unchanged IID, a new caller could ask an old component for the
// interface, get it, and jump past the end of its table.
DEFINE_INTERFACE_IID(IGeneralSettings, IIDTEXT_IGeneralSettings)

// The default output parameters of one kind of output device ("Plott Output Parameter",
// "Engrave Output Parameter", "Expose Output Parameter"). The three begin alike (slots 3-26, a
// getter and its setter per value); the raster level is a 16-bit code. Engrave and expose then
// hold the list of default screen circumferences (27-30); all end with the spline values.
struct IPlotOutputParamReg : public IUnknown {
    // The slot count starts again at 3 for this interface. The values here come in pairs of getter
    // and setter, without the default methods that most general settings have.
    virtual HRESULT STDMETHODCALLTYPE GetOutputDevice(_OutputDevice* u_peOutputDevice) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetOutputDevice(_OutputDevice u_eOutputDevice) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetScreenType(_ScreenType* u_peScreenType) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetScreenType(_ScreenType u_eScreenType) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetScreenMesh(UINT* u_pui32ScreenMesh) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetScreenMesh(UINT u_ui32ScreenMesh) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRasterAngle(double* u_pdbRasterAngle) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetRasterAngle(double u_dbRasterAngle) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRasterSize(double* u_pdbRasterSize) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetRasterSize(double u_dbRasterSize) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRasterLevel(USHORT* u_pusRasterLevel) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetRasterLevel(USHORT u_usRasterLevel) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRasterMode(_RasterMode* u_peRasterMode) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetRasterMode(_RasterMode u_eRasterMode) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRasterCorrection(_RasterCorr* u_peRasterCorrection) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetRasterCorrection(_RasterCorr u_eRasterCorrection) = 0;
    // A double here, while the entries of the default circumference list in the other two
    // interfaces are ints. Copying this value into that list drops the fraction: 640.5 becomes
    // 640.
    virtual HRESULT STDMETHODCALLTYPE GetCircumference(double* u_pdbCircumference) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetCircumference(double u_dbCircumference) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSpeed(double* u_pdbSpeed) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSpeed(double u_dbSpeed) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPower(double* u_pdbPower) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPower(double u_dbPower) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetWidth(double* u_pdbWidth) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetWidth(double u_dbWidth) = 0;
    // The setter now comes before the getter, unlike in slots 3 to 26. Slot 27 also means
    // something else in the engrave and expose interfaces, where it is GetNrOfDefaultScreenCircum.
    // A plot pointer cast to one of those types would pass an address where this method expects a
    // number, so QueryInterface is the way to get from one to another.
    virtual HRESULT STDMETHODCALLTYPE SetAutoSetPoints(UINT u_inAutoSetPoints) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAutoSetPoints(UINT* u_pinAutoSetPoints) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMaxSplinePoints(UINT u_inMaxSplinePoints) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMaxSplinePoints(UINT* u_pinMaxSplinePoints) = 0;
};
DEFINE_INTERFACE_IID(IPlotOutputParamReg, IIDTEXT_IPlotOutputParamReg)

struct IEngraveOutputParamReg : public IUnknown {
    // Slots 3 to 26 repeat the plot interface line by line, but there is no common base interface
    // behind them. The compiler does not see the likeness, so code for several device kinds needs
    // a template or a branch per type, and a change to the shared part has to be made in each
    // interface by hand.
    virtual HRESULT STDMETHODCALLTYPE GetOutputDevice(_OutputDevice* u_peOutputDevice) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetOutputDevice(_OutputDevice u_eOutputDevice) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetScreenType(_ScreenType* u_peScreenType) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetScreenType(_ScreenType u_eScreenType) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetScreenMesh(UINT* u_pui32ScreenMesh) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetScreenMesh(UINT u_ui32ScreenMesh) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRasterAngle(double* u_pdbRasterAngle) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetRasterAngle(double u_dbRasterAngle) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRasterSize(double* u_pdbRasterSize) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetRasterSize(double u_dbRasterSize) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRasterLevel(USHORT* u_pusRasterLevel) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetRasterLevel(USHORT u_usRasterLevel) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRasterMode(_RasterMode* u_peRasterMode) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetRasterMode(_RasterMode u_eRasterMode) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRasterCorrection(_RasterCorr* u_peRasterCorrection) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetRasterCorrection(_RasterCorr u_eRasterCorrection) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCircumference(double* u_pdbCircumference) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetCircumference(double u_dbCircumference) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSpeed(double* u_pdbSpeed) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSpeed(double u_dbSpeed) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPower(double* u_pdbPower) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPower(double u_dbPower) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetWidth(double* u_pdbWidth) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetWidth(double u_dbWidth) = 0;
    // The list is handled in two steps: this pair carries the number of entries, and the next pair
    // carries one entry per call. A reader asks for the count first and then fetches the entries
    // by number. Filling a list of 5 entries takes six setter calls, one for the count and five
    // for the entries, and as many saves.
    virtual HRESULT STDMETHODCALLTYPE GetNrOfDefaultScreenCircum(USHORT* u_pusNrOfDefaultScreenCircumferences) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetNrOfDefaultScreenCircum(USHORT u_usNrOfDefaultScreenCircumferences) = 0;
    // The word Default belongs to the name of the value here. This method reads an entry of the
    // list, and its counterpart does not reset anything: SetDefaultScreenCircumByNr stores the
    // number it is given. Do not treat the two like the GetDefault and SetDefault methods of the
    // general settings.
    virtual HRESULT STDMETHODCALLTYPE GetDefaultScreenCircumByNr(USHORT u_usDefaultScreenCircumferenceNr, int* u_pinDefaultScreenCircumferences) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDefaultScreenCircumByNr(USHORT u_usDefaultScreenCircumferenceNr, int u_inDefaultScreenCircumferences) = 0;
    // The spline values sit at slots 31 to 34 here, four further than in the plot interface,
    // because the circumference list stands before them. As there, the setter comes first.
    virtual HRESULT STDMETHODCALLTYPE SetAutoSetPoints(UINT u_inAutoSetPoints) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAutoSetPoints(UINT* u_pinAutoSetPoints) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMaxSplinePoints(UINT u_inMaxSplinePoints) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMaxSplinePoints(UINT* u_pinMaxSplinePoints) = 0;
};
// The engrave and expose interfaces have the same methods in the same order, so only the IID tells
// them apart at run time. Asking for the wrong one raises no error: the calls succeed and read or
// save the values of the other device kind.
DEFINE_INTERFACE_IID(IEngraveOutputParamReg, IIDTEXT_IEngraveOutputParamReg)

struct IExposeOutputParamReg : public IUnknown {
    // Slots 3 to 34 match the engrave interface in order and signature. Keep the two in step when
    // one of them gets a successor, since code written once as a template for both relies on equal
    // method names and types.
    virtual HRESULT STDMETHODCALLTYPE GetOutputDevice(_OutputDevice* u_peOutputDevice) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetOutputDevice(_OutputDevice u_eOutputDevice) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetScreenType(_ScreenType* u_peScreenType) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetScreenType(_ScreenType u_eScreenType) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetScreenMesh(UINT* u_pui32ScreenMesh) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetScreenMesh(UINT u_ui32ScreenMesh) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRasterAngle(double* u_pdbRasterAngle) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetRasterAngle(double u_dbRasterAngle) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRasterSize(double* u_pdbRasterSize) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetRasterSize(double u_dbRasterSize) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRasterLevel(USHORT* u_pusRasterLevel) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetRasterLevel(USHORT u_usRasterLevel) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRasterMode(_RasterMode* u_peRasterMode) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetRasterMode(_RasterMode u_eRasterMode) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRasterCorrection(_RasterCorr* u_peRasterCorrection) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetRasterCorrection(_RasterCorr u_eRasterCorrection) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCircumference(double* u_pdbCircumference) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetCircumference(double u_dbCircumference) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSpeed(double* u_pdbSpeed) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSpeed(double u_dbSpeed) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPower(double* u_pdbPower) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPower(double u_dbPower) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetWidth(double* u_pdbWidth) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetWidth(double u_dbWidth) = 0;
    // The expose group has a circumference list of its own. Changing the count or an entry here is
    // a separate call, on a separate interface, from changing the engrave list.
    virtual HRESULT STDMETHODCALLTYPE GetNrOfDefaultScreenCircum(USHORT* u_pusNrOfDefaultScreenCircumferences) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetNrOfDefaultScreenCircum(USHORT u_usNrOfDefaultScreenCircumferences) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDefaultScreenCircumByNr(USHORT u_usDefaultScreenCircumferenceNr, int* u_pinDefaultScreenCircumferences) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDefaultScreenCircumByNr(USHORT u_usDefaultScreenCircumferenceNr, int u_inDefaultScreenCircumferences) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetAutoSetPoints(UINT u_inAutoSetPoints) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAutoSetPoints(UINT* u_pinAutoSetPoints) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMaxSplinePoints(UINT u_inMaxSplinePoints) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMaxSplinePoints(UINT* u_pinMaxSplinePoints) = 0;
};
DEFINE_INTERFACE_IID(IExposeOutputParamReg, IIDTEXT_IExposeOutputParamReg)

// The memory settings ("Memory Settings"): the memory manager's limits, the scratch and
// clipboard folders (each ending with a backslash), undo/redo, view tiles and the paste dialog.
struct IMemorySettings : public IUnknown {
    // The memory group mostly puts setters first, as Set, SetDefault, Get, GetDefault, but not for
    // all its values; the exceptions are noted where they start.
    virtual HRESULT STDMETHODCALLTYPE SetUndoRedoStorageBlockWidth(UINT u_inBlockWidth) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDefaultUndoRedoStorageBlockWidth() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetUndoRedoStorageBlockWidth(UINT* u_pinBlockWidth) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDefaultUndoRedoStorageBlockWidth(UINT* u_pinBlockWidth) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetScratchDir(BSTR u_bstrScratchDir) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDefaultScratchDir() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetScratchDir(BSTR* u_pbstrScratchDir) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDefaultScratchDir(BSTR* u_pbstrScratchDir) = 0;
    // Getter first, and no default methods. A caller that turns a megabyte count into bytes has to
    // widen it before multiplying: 4096 * 1048576 is 2^32, which wraps to 0 in a 32-bit UINT.
    virtual HRESULT STDMETHODCALLTYPE GetPatternBaseMemUsage(UINT* u_puiMegaBytes) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPatternBaseMemUsage(UINT u_uiMegaBytes) = 0;
    // The order here is unique in this interface: Get, GetDefault, SetDefault, Set. These
    // percentages and the next pair are also the only float values of the settings; the others
    // with a fraction are doubles, so a double variable cannot take the result.
    virtual HRESULT STDMETHODCALLTYPE GetMaxMemoryUsage(float* u_pflPercent) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDefaultMaxMemoryUsage(float* u_pflPercent) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDefaultMaxMemoryUsage() = 0;
    // The argument is rounded to float. After passing 33.3, a later read gives the nearest float,
    // which differs from the double 33.3, so compare with a small tolerance or against the same
    // float, not with == against the double.
    virtual HRESULT STDMETHODCALLTYPE SetMaxMemoryUsage(float u_flPercent) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMemIncreasePowerValue(float* u_pflPercent) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMemIncreasePowerValue(float u_flPercent) = 0;
    // Width and height are set together, in one save, so no reader meets a new width with an old
    // height. To change one of them, read the pair and pass the other back.
    virtual HRESULT STDMETHODCALLTYPE SetViewTileSize(int u_inViewTileWidth, int u_inViewTileHeight) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDefaultViewTileSize() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetViewTileSize(int* u_pinViewTileWidth, int* u_pinViewTileHeight) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDefaultViewTileSize(int* u_pinViewTileWidth, int* u_pinViewTileHeight) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetClipboardFileDir(BSTR u_bstrClipboardFileDir) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDefaultClipboardFileDir() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetClipboardFileDir(BSTR* u_pbstrClipboardFileDir) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDefaultClipboardFileDir(BSTR* u_pbstrClipboardFileDir) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetLastCopyPart(BSTR u_bstrLastCopyPart) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDefaultLastCopyPart() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetLastCopyPart(BSTR* u_pbstrLastCopyPart) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDefaultLastCopyPart(BSTR* u_pbstrLastCopyPart) = 0;
    // This value and the next have a setter and a getter but no defaults. They are two separate
    // calls, so between them the store holds the new time with the old threshold.
    virtual HRESULT STDMETHODCALLTYPE SetTimeValueForReorgMem(UINT u_uiElapse) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTimeValueForReorgMem(UINT* u_puiElapse) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetThresholdValueForReorgMem(UINT u_uiMB) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetThresholdValueForReorgMem(UINT* u_puiMB) = 0;
    // From here to the end the getter leads, as Get, Set, SetDefault, GetDefault; the paste dialog
    // mode has only the first two.
    virtual HRESULT STDMETHODCALLTYPE GetNrOfShapes(UINT* u_puiNrOfShapes) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetNrOfShapes(UINT u_uiNrOfShapes) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDefaultNrOfShapes() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDefaultNrOfShapes(UINT* u_puiNrOfShapes) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPasteDialogSizeMode(UINT* u_puiSizeMode) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPasteDialogSizeMode(UINT u_uiSizeMode) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFreeSpaceForUndoRedo(UINT* u_puiFreeSpaceMB) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetFreeSpaceForUndoRedo(UINT u_uiFreeSpaceMB) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDefaultFreeSpaceForUndoRedo() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDefaultFreeSpaceForUndoRedo(UINT* u_puiFreeSpaceMB) = 0;
    // The parameter is named like that of GetFreeSpaceForUndoRedo, but this is a value of its own
    // with its own default. The signatures are equal, so the compiler does not catch a mix-up of
    // the two.
    virtual HRESULT STDMETHODCALLTYPE GetMinVirtualSpace(UINT* u_puiFreeSpaceMB) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMinVirtualSpace(UINT u_uiFreeSpaceMB) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDefaultMinVirtualSpace() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDefaultMinVirtualSpace(UINT* u_puiFreeSpaceMB) = 0;
};
DEFINE_INTERFACE_IID(IMemorySettings, IIDTEXT_IMemorySettings)

// The plug-in settings ("PlugIn Settings"): the host's plug-in IDs, tool bars and COM time-out.
struct IPlugInSettings : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetNrOfPlugIns(UINT* u_puiNrOfPlugIns) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDefaultNrOfPlugIns(UINT* u_puiNrOfPlugIns) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetNrOfPlugIns(UINT u_uiNrOfPlugIns) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDefaultNrOfPlugIns() = 0;
    // The count is an input: the caller says how many ints the array holds, and no actual number
    // comes back, unlike GetOverlayFactors. So ask GetNrOfPlugIns first and size the array by it.
    // From another apartment the count can change between the two calls.
    virtual HRESULT STDMETHODCALLTYPE GetPlugInIDs(UINT u_uiNrOfPlugIns, int* u_puiPlugInIDs) = 0;
    // The array must hold at least u_uiNrOfPlugIns ints. The count passed here is a parameter of
    // this call, while SetNrOfPlugIns handles the stored count; keep the two equal so that a
    // reader who sizes an array by GetNrOfPlugIns gets the IDs that were written. The IDs are
    // signed ints despite the parameter's prefix, and they have no default methods.
    virtual HRESULT STDMETHODCALLTYPE SetPlugInIDs(UINT u_uiNrOfPlugIns, int* u_puiPlugInIDs) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetNrOfPlugInToolbars(UINT* u_puiNrOfPlugInToolbars) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetNrOfPlugInToolbars(UINT u_uiNrOfPlugInToolbars) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetOutgoingCOMCallTimeOut(UINT* u_puiSeconds) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetOutgoingCOMCallTimeOut(UINT u_uiSeconds) = 0;
};
DEFINE_INTERFACE_IID(IPlugInSettings, IIDTEXT_IPlugInSettings)

// The device settings ("Device Settings"): the measuring instrument's port and type.
struct IDeviceSettings : public IUnknown {
    // The order in this interface is Get, Set, GetDefault, SetDefault, again different from the
    // general settings. The port is a bare number, so a caller that opens it has to build the
    // device name from it.
    virtual HRESULT STDMETHODCALLTYPE GetCOMPortNr(USHORT* u_pusCOMPortNr) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetCOMPortNr(USHORT u_usCOMPortNr) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDefaultCOMPortNr(USHORT* u_pusCOMPortNr) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDefaultCOMPortNr() = 0;
    // The type is a text, not an enumeration, so a misspelt name compiles and is passed on as it
    // is. The caller frees the result.
    virtual HRESULT STDMETHODCALLTYPE GetSPMType(BSTR* u_pbstrSPMType) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSPMType(BSTR u_bstrSPMType) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDefaultSPMType(BSTR* u_pbstrSPMType) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDefaultSPMType() = 0;
};
DEFINE_INTERFACE_IID(IDeviceSettings, IIDTEXT_IDeviceSettings)

// The edit settings ("Edit Settings"): the state of the paint tools, a setter and a getter per
// value.
struct IEditSettings : public IUnknown {
    // Strict pairs from here to the end: the setter has the odd slot, the getter the even one
    // after it, from 3 up to 92. No value has default methods. Many neighbours share a signature,
    // so exchanging two pairs would not crash an old caller but quietly change the wrong tool
    // setting.
    virtual HRESULT STDMETHODCALLTYPE SetEditModuleIndex(UINT u_uiIndex) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetEditModuleIndex(UINT* u_puiIndex) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetEditAlgortithm(_EEditAlgorithm u_eAlgorithm) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetEditAlgortithm(_EEditAlgorithm* u_peAlgorithm) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetEdgeToEdge(char u_boEdgeToEdge) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetEdgeToEdge(char* u_pboEdgeToEdge) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetOpacity(UINT u_uiOpacity) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetOpacity(UINT* u_puiOpacity) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetHModifyMode(_EEditHModify u_eMode) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetHModifyMode(_EEditHModify* u_peMode) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDarkTones(char u_boDarkTones) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDarkTones(char* u_pboDarkTones) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMiddleTones(char u_boMiddleTones) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMiddleTones(char* u_pboMiddleTones) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetLightTones(char u_boLightTones) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetLightTones(char* u_pboLightTones) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetTransferToneMode(_EEditTransferTone u_eMode) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTransferToneMode(_EEditTransferTone* u_peMode) = 0;
    // A UINT, while the colours of the general settings are ULONG. Both have 32 bits on Windows
    // but are distinct C++ types, so a value converts and a pointer does not: the getter needs a
    // UINT variable.
    virtual HRESULT STDMETHODCALLTYPE SetTransferToneColor(UINT u_uiColor) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTransferToneColor(UINT* u_puiColor) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetTransferToneUseBG(char u_boUseBG) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTransferToneUseBG(char* u_pboUseBG) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSmudgeSize(USHORT u_usSize) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSmudgeSize(USHORT* u_pusSize) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSmudgeFilterIntensity(UINT u_uiIntensity) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSmudgeFilterIntensity(UINT* u_puiIntensity) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSharpenFilterIntensity(UINT u_uiIntensity) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSharpenFilterIntensity(UINT* u_puiIntensity) = 0;
    // The emboss state is spread over five setters: start, scale, file name, parameters and mode.
    // Each saves the group, so a full change means five saves, and a failure in the third leaves
    // the first two in place. Start values are signed ints and scales are doubles; each pair
    // travels in one call.
    virtual HRESULT STDMETHODCALLTYPE SetEmbossStart(int u_inEmbossStartX, int u_inEmbossStartY) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetEmbossStart(int* u_pinEmbossStartX, int* u_pinEmbossStartY) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetEmbossScale(double u_dbEmbossScaleX, double u_dbEmbossScaleY) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetEmbossScale(double* u_pdbEmbossScaleX, double* u_pdbEmbossScaleY) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetEmbossFileName(BSTR u_bstrFileName) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetEmbossFileName(BSTR* u_pbstrFileName) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetEmbossParameter(UINT u_uiPara1, UINT u_uiPara2) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetEmbossParameter(UINT* u_puiPara1, UINT* u_puiPara2) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetEmbossMode(_EEditEmboss u_eMode) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetEmbossMode(_EEditEmboss* u_peMode) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetFingerIntensity(UINT u_uiIntensity) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFingerIntensity(UINT* u_puiIntensity) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetAirBrushDensity(UINT u_uiDensity) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAirBrushDensity(UINT* u_puiDensity) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetAirBrushGauss(UINT u_uiGauss) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAirBrushGauss(UINT* u_puiGauss) = 0;
    // The smallest and the largest dot are set by separate calls, so the stored pair can be
    // inconsistent in between. Going from 10 and 20 to 30 and 40 with the minimum first leaves 30
    // and 20 for a moment; raising the maximum first gives 10 and 40, which is in order. When
    // lowering both, start with the minimum.
    virtual HRESULT STDMETHODCALLTYPE SetAirBrushMinDot(UINT u_uiMinDot) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAirBrushMinDot(UINT* u_puiMinDot) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetAirBrushMaxDot(UINT u_uiMaxDot) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAirBrushMaxDot(UINT* u_puiMaxDot) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetAirBrushMode(_EAirBrushMode u_eMode) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAirBrushMode(_EAirBrushMode* u_peMode) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBrushMinPressureCursorSizePercent(UINT u_uiPercent) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBrushMinPressureCursorSizePercent(UINT* u_puiPercent) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBrushDrawDistance(UINT u_uiDistance) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBrushDrawDistance(UINT* u_puiDistance) = 0;
    // Bow, line and spline have the same three switches, but each tool keeps its own. A dialog
    // that shares code among them has to call the methods of the right tool, because the
    // signatures are equal.
    virtual HRESULT STDMETHODCALLTYPE SetBowFadeShade(char u_boFade) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBowFadeShade(char* u_pboFade) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBowFadeWidth(char u_boFade) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBowFadeWidth(char* u_pboFade) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBowUseLastPoint(char u_boUseLast) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBowUseLastPoint(char* u_pboUseLast) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBoxConturMode(char u_boContur) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBoxConturMode(char* u_pboContur) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBoxFillMode(char u_boFill) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBoxFillMode(char* u_pboFill) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetEllipseConturMode(char u_boContur) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetEllipseConturMode(char* u_pboContur) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetEllipseFillMode(char u_boFill) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetEllipseFillMode(char* u_pboFill) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetFillConturMode(char u_boContur) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFillConturMode(char* u_pboContur) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetFillTolerance(int u_inTolerance) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFillTolerance(int* u_pinTolerance) = 0;
    // An int and not a switch, unlike SetBoxFillMode, SetEllipseFillMode and SetPolygonFillMode,
    // which take a char. Reducing it to 0 or 1 as for those would lose other mode numbers.
    virtual HRESULT STDMETHODCALLTYPE SetFillMode(int u_inMode) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFillMode(int* u_pinMode) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetLineFadeShade(char u_boFade) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetLineFadeShade(char* u_pboFade) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetLineFadeWidth(char u_boFade) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetLineFadeWidth(char* u_pboFade) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetLineUseLastPoint(char u_boUseLast) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetLineUseLastPoint(char* u_pboUseLast) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPolygonConturMode(char u_boContur) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPolygonConturMode(char* u_pboContur) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPolygonFillMode(char u_boFill) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPolygonFillMode(char* u_pboFill) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSplineFadeShade(char u_boFade) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSplineFadeShade(char* u_pboFade) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSplineFadeWidth(char u_boFade) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSplineFadeWidth(char* u_pboFade) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSplineUseLastPoint(char u_boUseLast) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSplineUseLastPoint(char* u_pboUseLast) = 0;
};
DEFINE_INTERFACE_IID(IEditSettings, IIDTEXT_IEditSettings)
