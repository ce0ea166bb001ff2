// CGeneralSettings: the group "General Settings" (version 210) of the settings store, the
// application-wide preferences: units, the default output device, the overlay factors of the
// colour simulation, the working folders and the log file, threads, font and language, monitor
// size and colour profile, cursor and line appearance, auto-save and sound, the "PP" tolerance
// and editability flag, colour model, dual-head monitors, configuration flags, the colour-info
// panel, import resolution, joining and quick-mask colours. Its face is the one the service
// locator hands out.
//
// Kept in memory only: the monitor colour profile and the monitor list, both found at
// construction. The last used folder lasts until the store is released: the destructor empties
// and saves it.
#pragma once

#include <vector>

#include "Basic/APP/registryunit/SettingsGroup.h"
#include "Includes/SettingsItf.h"
#include "platform/win32/WinTypes.h"

// Two bases share the work: CGroupFace carries the COM interface and CSettingsGroup the stored
// group. The slot a caller reaches is fixed by the order of the methods in IGeneralSettings, not
// by their order here, so declarations can be moved within this class without harm. The override
// on each interface method makes the build fail when a signature drifts from the interface, where
// otherwise a new, unrelated method would appear.
class CGeneralSettings : public CGroupFace<IGeneralSettings>, public CSettingsGroup {
public:
    // The explicit keeps a COmbraRegistry pointer from turning silently into a settings group.
    // Members are set up in the order in which they are declared below, whatever the order of the
    // initialiser list, which matters for defaults that are computed from other members.
    explicit CGeneralSettings(COmbraRegistry* owner);
    // Because this destructor still saves, the store behind the group has to accept a write at the
    // moment the group is destroyed; the owner must not take its storage down first.
    ~CGeneralSettings() override;

    // The pattern for many settings is four calls: Get reads the current value, GetDefault reads
    // the preset without touching the current value, Set replaces the value, and SetDefault puts
    // the preset in its place. A setting that lacks one of the four is noted where it occurs.
    HRESULT STDMETHODCALLTYPE GetUnit(_ELengthUnit* u_peUnit) override;
    HRESULT STDMETHODCALLTYPE GetDefaultUnit(_ELengthUnit* u_peUnit) override;
    HRESULT STDMETHODCALLTYPE SetUnit(_ELengthUnit u_eUnit) override;
    HRESULT STDMETHODCALLTYPE SetDefaultUnit() override;
    HRESULT STDMETHODCALLTYPE GetAfterComma(int* u_pinAfterComma) override;
    HRESULT STDMETHODCALLTYPE GetDefaultAfterComma(int* u_pinAfterComma) override;
    HRESULT STDMETHODCALLTYPE SetAfterComma(int u_inAfterComma) override;
    HRESULT STDMETHODCALLTYPE SetDefaultAfterComma() override;
    HRESULT STDMETHODCALLTYPE GetOutputDevice(_OutputDevice* u_peOutputDevice) override;
    HRESULT STDMETHODCALLTYPE GetDefaultOutputDevice(_OutputDevice* u_peOutputDevice) override;
    HRESULT STDMETHODCALLTYPE SetOutputDevice(_OutputDevice u_eOutputDevice) override;
    HRESULT STDMETHODCALLTYPE SetDefaultOutputDevice() override;
    // The caller brings the array: u_inMax is its room counted in doubles, not bytes, and
    // u_pinActual carries a count back. The number of factors is not fixed by the type, since they
    // are held in a vector, so a caller has to work with the count and not with an assumed length.
    HRESULT STDMETHODCALLTYPE GetOverlayFactors(int u_inMax, int* u_pinActual, double* u_pdbValues) override;
    HRESULT STDMETHODCALLTYPE GetDefaultOverlayFactors(int u_inMax, int* u_pinActual, double* u_pdbValues) override;
    // The count and the array belong together: u_pdbValues has to point to at least u_inNr
    // readable doubles, because a bare pointer gives the callee no means of checking its length.
    HRESULT STDMETHODCALLTYPE SetOverlayFactors(int u_inNr, double* u_pdbValues) override;
    HRESULT STDMETHODCALLTYPE SetDefaultOverlayFactors() override;
    // By the COM convention for out parameters, a BSTR handed out belongs to the caller, who
    // releases it with SysFreeString. The same holds for the other getters that return text
    // through a BSTR pointer.
    HRESULT STDMETHODCALLTYPE GetUserImageFile(BSTR* u_pbstrUserImageFile) override;
    HRESULT STDMETHODCALLTYPE GetDefaultUserImageFile(BSTR* u_pbstrUserImageFile) override;
    // By the same convention a BSTR passed in stays the caller's. The text is held as a CString,
    // so it has to be converted on the way in and again on the way out.
    HRESULT STDMETHODCALLTYPE SetUserImageFile(BSTR u_bstrUserImageFile) override;
    HRESULT STDMETHODCALLTYPE SetDefaultUserImageFile() override;
    HRESULT STDMETHODCALLTYPE GetPatternDir(BSTR* u_pbstrPatternDir) override;
    HRESULT STDMETHODCALLTYPE GetDefaultPatternDir(BSTR* u_pbstrPatternDir) override;
    HRESULT STDMETHODCALLTYPE SetPatternDir(BSTR u_bstrPatternDir) override;
    HRESULT STDMETHODCALLTYPE SetDefaultPatternDir() override;
    HRESULT STDMETHODCALLTYPE GetLastUsedDir(BSTR* u_pbstrLastUsedDir) override;
    HRESULT STDMETHODCALLTYPE GetDefaultLastUsedDir(BSTR* u_pbstrLastUsedDir) override;
    // Useful for the running session only: with the entry emptied at destruction, a folder set
    // here is not found again at the next start.
    HRESULT STDMETHODCALLTYPE SetLastUsedDir(BSTR u_bstrLastUsedDir) override;
    HRESULT STDMETHODCALLTYPE SetDefaultLastUsedDir() override;
    HRESULT STDMETHODCALLTYPE GetCursorType(_ECursorType* u_peCursorType) override;
    HRESULT STDMETHODCALLTYPE GetDefaultCursorType(_ECursorType* u_peCursorType) override;
    HRESULT STDMETHODCALLTYPE SetCursorType(_ECursorType u_eCursorType) override;
    HRESULT STDMETHODCALLTYPE SetDefaultCursorType() override;
    HRESULT STDMETHODCALLTYPE GetCursorColor(_ECursorColor* u_peCursorColor) override;
    HRESULT STDMETHODCALLTYPE GetDefaultCursorColor(_ECursorColor* u_peCursorColor) override;
    HRESULT STDMETHODCALLTYPE SetCursorColor(_ECursorColor u_eCursorColor) override;
    HRESULT STDMETHODCALLTYPE SetDefaultCursorColor() override;
    HRESULT STDMETHODCALLTYPE GetLineStyle(_ELineStyle* u_peLineStyle) override;
    HRESULT STDMETHODCALLTYPE GetDefaultLineStyle(_ELineStyle* u_peLineStyle) override;
    HRESULT STDMETHODCALLTYPE SetLineStyle(_ELineStyle u_eLineStyle) override;
    HRESULT STDMETHODCALLTYPE SetDefaultLineStyle() override;
    HRESULT STDMETHODCALLTYPE GetMonitorProfileString(BSTR* u_pbstrPRofile) override;
    HRESULT STDMETHODCALLTYPE GetDefaultMonitorProfileString(BSTR* u_pbstrPRofile) override;
    // Changes the profile for this run only, as the member behind it is not stored; the next
    // construction looks the profile up anew.
    HRESULT STDMETHODCALLTYPE SetMonitorProfileString(BSTR u_bstrPRofile) override;
    HRESULT STDMETHODCALLTYPE SetDefaultMonitorProfileString() override;
    HRESULT STDMETHODCALLTYPE GetRenderingIntent(int* u_pinRenderingIntent) override;
    HRESULT STDMETHODCALLTYPE GetDefaultRenderingIntent(int* u_pinRenderingIntent) override;
    HRESULT STDMETHODCALLTYPE SetRenderingIntent(int u_inRenderingIntent) override;
    HRESULT STDMETHODCALLTYPE SetDefaultRenderingIntent() override;
    HRESULT STDMETHODCALLTYPE GetTempDir(BSTR* u_pbstrTempDir) override;
    HRESULT STDMETHODCALLTYPE GetDefaultTempDir(BSTR* u_pbstrTempDir) override;
    // The temporary folder and the data folder feed the computed defaults further down, so the
    // order of calls matters: set the folders first and ask for or apply those defaults
    // afterwards. A log name or image file already held is a separate member with its own text.
    HRESULT STDMETHODCALLTYPE SetTempDir(BSTR u_bstrTempDir) override;
    HRESULT STDMETHODCALLTYPE SetDefaultTempDir() override;
    HRESULT STDMETHODCALLTYPE GetDataDir(BSTR* u_pbstrDataDir) override;
    HRESULT STDMETHODCALLTYPE GetDefaultDataDir(BSTR* u_pbstrDataDir) override;
    HRESULT STDMETHODCALLTYPE SetDataDir(BSTR u_bstrDataDir) override;
    HRESULT STDMETHODCALLTYPE SetDefaultDataDir() override;
    // No member of this class holds a colour folder, unlike the data, temporary and pattern
    // folders, so look for its source in the method bodies and not among the fields.
    HRESULT STDMETHODCALLTYPE GetColorDir(BSTR* u_pbstrColorDir) override;
    HRESULT STDMETHODCALLTYPE GetDefaultColorDir(BSTR* u_pbstrColorDir) override;
    HRESULT STDMETHODCALLTYPE SetColorDir(BSTR u_bstrColorDir) override;
    HRESULT STDMETHODCALLTYPE SetDefaultColorDir() override;
    HRESULT STDMETHODCALLTYPE GetLogName(BSTR* u_pbstrLogName) override;
    HRESULT STDMETHODCALLTYPE GetDefaultLogName(BSTR* u_pbstrLogName) override;
    HRESULT STDMETHODCALLTYPE SetLogName(BSTR u_bstrLogName) override;
    HRESULT STDMETHODCALLTYPE SetDefaultLogName() override;
    HRESULT STDMETHODCALLTYPE GetNrOfThreads(int* u_pinNrOfThreads) override;
    HRESULT STDMETHODCALLTYPE GetDefaultNrOfThreads(int* u_pinNrOfThreads) override;
    HRESULT STDMETHODCALLTYPE SetNrOfThreads(int u_inNrOfThreads) override;
    HRESULT STDMETHODCALLTYPE SetDefaultNrOfThreads() override;
    HRESULT STDMETHODCALLTYPE GetFontName(BSTR* u_pbstrFontName) override;
    HRESULT STDMETHODCALLTYPE GetDefaultFontName(BSTR* u_pbstrFontName) override;
    HRESULT STDMETHODCALLTYPE SetFontName(BSTR u_bstrFontName) override;
    HRESULT STDMETHODCALLTYPE SetDefaultFontName() override;
    HRESULT STDMETHODCALLTYPE GetFontSize(int* u_pinFontSize) override;
    HRESULT STDMETHODCALLTYPE GetDefaultFontSize(int* u_pinFontSize) override;
    HRESULT STDMETHODCALLTYPE SetFontSize(int u_inFontSize) override;
    HRESULT STDMETHODCALLTYPE SetDefaultFontSize() override;
    // Flags cross this interface as char, one byte wide. A VARIANT_BOOL has two bytes and a
    // Windows BOOL four, so a pointer to either must not be cast to fit: only the first byte would
    // be written and the rest would keep old contents.
    HRESULT STDMETHODCALLTYPE GetUseCompression(char* u_pboUseCompression) override;
    HRESULT STDMETHODCALLTYPE GetDefaultUseCompression(char* u_pboUseCompression) override;
    HRESULT STDMETHODCALLTYPE SetUseCompression(char u_boUseCompression) override;
    HRESULT STDMETHODCALLTYPE SetDefaultUseCompression() override;
    HRESULT STDMETHODCALLTYPE GetLanguage(USHORT* u_pusLang, USHORT* u_pusSubLang) override;
    HRESULT STDMETHODCALLTYPE GetDefaultLanguage(USHORT* u_pusLang, USHORT* u_pusSubLang) override;
    // Language and sublanguage are replaced together. A caller who wants to change just one of
    // them reads both with GetLanguage first and passes the other back unchanged.
    HRESULT STDMETHODCALLTYPE SetLanguage(USHORT u_usLang, USHORT u_usSubLang) override;
    HRESULT STDMETHODCALLTYPE SetDefaultLanguage() override;
    HRESULT STDMETHODCALLTYPE GetMonitorSize(double* u_pdbWidth, double* u_pdbHeight) override;
    HRESULT STDMETHODCALLTYPE GetDefaultMonitorSize(double* u_pdbWidth, double* u_pdbHeight) override;
    // Width and height are doubles and are kept apart from the whole-number monitor rectangles
    // that GetMonitorPosition deals with; setting a size here is no way to change those.
    HRESULT STDMETHODCALLTYPE SetMonitorSize(double u_dbWidth, double u_dbHeight) override;
    HRESULT STDMETHODCALLTYPE SetDefaultMonitorSize() override;
    HRESULT STDMETHODCALLTYPE GetOpenDestFilesAuto(char* u_pboOpenAuto) override;
    HRESULT STDMETHODCALLTYPE GetDefaultOpenDestFilesAuto(char* u_pboOpenAuto) override;
    HRESULT STDMETHODCALLTYPE SetOpenDestFilesAuto(char u_boOpenAuto) override;
    HRESULT STDMETHODCALLTYPE SetDefaultOpenDestFilesAuto() override;
    HRESULT STDMETHODCALLTYPE GetPreDefCursorFile(BSTR* u_pbstrPreDefCursorFile) override;
    HRESULT STDMETHODCALLTYPE GetDefaultPreDefCursorFile(BSTR* u_pbstrPreDefCursorFile) override;
    HRESULT STDMETHODCALLTYPE SetPreDefCursorFile(BSTR u_bstrPreDefCursorFile) override;
    HRESULT STDMETHODCALLTYPE SetDefaultPreDefCursorFile() override;
    HRESULT STDMETHODCALLTYPE GetCheckLine(char* u_pboCheckLine) override;
    HRESULT STDMETHODCALLTYPE GetDefaultCheckLine(char* u_pboCheckLine) override;
    HRESULT STDMETHODCALLTYPE SetCheckLine(char u_boCheckLine) override;
    HRESULT STDMETHODCALLTYPE SetDefaultCheckLine() override;
    HRESULT STDMETHODCALLTYPE GetMaxPenPressure(USHORT* u_pusMaxPenPressure) override;
    HRESULT STDMETHODCALLTYPE GetDefaultMaxPenPressure(USHORT* u_pusMaxPenPressure) override;
    // The parameter is an unsigned 16-bit number, 0 to 65535. A larger int is cut down before the
    // method sees it: 65536 arrives as 0 and 65537 as 1, so the range has to be checked by the
    // caller.
    HRESULT STDMETHODCALLTYPE SetMaxPenPressure(USHORT u_usMaxPenPressure) override;
    HRESULT STDMETHODCALLTYPE SetDefaultMaxPenPressure() override;
    HRESULT STDMETHODCALLTYPE SetLastCursorNr(USHORT u_usLastCursorNr) override;
    HRESULT STDMETHODCALLTYPE SetDefaultLastCursorNr() override;
    HRESULT STDMETHODCALLTYPE GetLastCursorNr(USHORT* u_pusLastCursorNr) override;
    HRESULT STDMETHODCALLTYPE GetDefaultLastCursorNr(USHORT* u_pusLastCursorNr) override;
    // Has no default calls, in contrast to the cursor number above, so this number can be set and
    // read but not put back to a preset through the interface.
    HRESULT STDMETHODCALLTYPE SetLastColorPageNr(USHORT u_usLastColorPageNr) override;
    HRESULT STDMETHODCALLTYPE GetLastColorPageNr(USHORT* u_pusLastColorPageNr) override;
    // The switch and the time travel in one call. To turn auto-save off without losing the chosen
    // time, read both with GetAutoSaveStatus and hand the time back, otherwise the time passed
    // along replaces it.
    HRESULT STDMETHODCALLTYPE SetAutoSaveStatus(char u_boAutoSave, UINT u_uiAutoSaveTime) override;
    HRESULT STDMETHODCALLTYPE SetDefaultAutoSaveStatus() override;
    HRESULT STDMETHODCALLTYPE GetAutoSaveStatus(char* u_pboAutoSave, UINT* u_puiAutoSaveTime) override;
    HRESULT STDMETHODCALLTYPE GetDefaultAutoSaveStatus(char* u_pboAutoSave, UINT* u_puiAutoSaveTime) override;
    HRESULT STDMETHODCALLTYPE SetSound(char u_boSound) override;
    HRESULT STDMETHODCALLTYPE SetDefaultSound() override;
    HRESULT STDMETHODCALLTYPE GetSound(char* u_pboSound) override;
    HRESULT STDMETHODCALLTYPE GetDefaultSound(char* u_pboSound) override;
    HRESULT STDMETHODCALLTYPE GetInfoMgmtDataDir(BSTR* u_pbstrDataDir) override;
    HRESULT STDMETHODCALLTYPE GetDefaultInfoMgmtDataDir(BSTR* u_pbstrDataDir) override;
    HRESULT STDMETHODCALLTYPE SetInfoMgmtDataDir(BSTR u_bstrDataDir) override;
    HRESULT STDMETHODCALLTYPE SetDefaultInfoMgmtDataDir() override;
    HRESULT STDMETHODCALLTYPE GetPPMeasureTolerance(double* u_pdbTolerance) override;
    HRESULT STDMETHODCALLTYPE GetDefaultPPMeasureTolerance(double* u_pdbTolerance) override;
    HRESULT STDMETHODCALLTYPE SetPPMeasureTolerance(double u_dbTolerance) override;
    HRESULT STDMETHODCALLTYPE SetDefaultPPMeasureTolerance() override;
    // There is no char member for this flag: besides the tolerance, the only PP state held is the
    // integer m_inPPFlags.
    HRESULT STDMETHODCALLTYPE GetPPEditable(char* u_pboEditable) override;
    HRESULT STDMETHODCALLTYPE GetDefaultPPEditable(char* u_pboEditable) override;
    HRESULT STDMETHODCALLTYPE SetPPEditable(char u_boEditable) override;
    HRESULT STDMETHODCALLTYPE SetDefaultPPEditable() override;
    // Only a getter and a setter exist for this flag; there is no preset to read or restore.
    HRESULT STDMETHODCALLTYPE GetReInitToolbars(char* u_pboReInit) override;
    HRESULT STDMETHODCALLTYPE SetReInitToolbars(char u_boReInit) override;
    HRESULT STDMETHODCALLTYPE SetColorModel(_EColorModel u_eColorModel) override;
    HRESULT STDMETHODCALLTYPE GetColorModel(_EColorModel* u_peColorModel) override;
    HRESULT STDMETHODCALLTYPE SetDefaultColorModel() override;
    HRESULT STDMETHODCALLTYPE GetDefaultColorModel(_EColorModel* u_peColorModel) override;
    HRESULT STDMETHODCALLTYPE SetCloseSrcFileAuto(char u_boClose) override;
    HRESULT STDMETHODCALLTYPE GetCloseSrcFileAuto(char* u_pboClose) override;
    HRESULT STDMETHODCALLTYPE SetDefaultCloseSrcFileAuto() override;
    HRESULT STDMETHODCALLTYPE GetDefaultCloseSrcFileAuto(char* u_pboClose) override;
    // Has no setter, since the answer comes from the monitors found and is not a preference. The
    // choice of a monitor is separate and is made with SetDualHeadMonitor.
    HRESULT STDMETHODCALLTYPE IsDualHead(char* u_pboDualHead) override;
    HRESULT STDMETHODCALLTYPE SetDualHeadMonitor(int u_inMonitor) override;
    HRESULT STDMETHODCALLTYPE GetDualHeadMonitor(int* u_pinMonitor) override;
    // Returns a position and a size, not two corners. For a rectangle with left 1920, top 0, right
    // 3840 and bottom 1080, that means position 1920, 0 and size 1920 by 1080.
    HRESULT STDMETHODCALLTYPE GetMonitorPosition(int* pinPosX, int* pinPosY, int* piMonSizeX, int* piMonSizeY) override;
    HRESULT STDMETHODCALLTYPE GetMonitorPositionForView(int* pinPosX, int* pinPosY, int* piMonSizeX, int* piMonSizeY) override;
    HRESULT STDMETHODCALLTYPE SetNrOfConfigurations(UINT u_uiNr) override;
    HRESULT STDMETHODCALLTYPE GetNrOfConfigurations(UINT* u_puiNr) override;
    // The index is unsigned and counts from 0, so with three flags the elements are 0, 1 and 2. A
    // negative int passed by mistake arrives as a very large number and not as something below
    // zero.
    HRESULT STDMETHODCALLTYPE SetConfiguration(UINT u_uiIndex, char u_boValue) override;
    HRESULT STDMETHODCALLTYPE GetConfiguration(UINT u_uiIndex, char* u_pboValue) override;
    HRESULT STDMETHODCALLTYPE SetDefaultConfiguration(UINT u_uiIndex) override;
    HRESULT STDMETHODCALLTYPE GetDefaultConfiguration(UINT u_uiIndex, char* u_pboValue) override;
    HRESULT STDMETHODCALLTYPE SetBlackIceSpoolDir(BSTR u_bstrSpoolDir) override;
    HRESULT STDMETHODCALLTYPE GetBlackIceSpoolDir(BSTR* u_pbstrSpoolDir) override;
    HRESULT STDMETHODCALLTYPE SetDockColorInfoStyle(int u_inStyle) override;
    HRESULT STDMETHODCALLTYPE GetDockColorInfoStyle(int* u_pinStyle) override;
    // The coordinates are signed for good reason: on a Windows desktop a monitor to the left of or
    // above the primary one has negative coordinates, so a negative position can be valid and must
    // not be taken for a missing value.
    HRESULT STDMETHODCALLTYPE SetDockColorInfoPos(int u_inPosX, int u_inPosY) override;
    HRESULT STDMETHODCALLTYPE GetDockColorInfoPos(int* u_pinPosX, int* u_pinPosY) override;
    HRESULT STDMETHODCALLTYPE SetColorInfoViewMode(int u_inMode) override;
    HRESULT STDMETHODCALLTYPE GetColorInfoViewMode(int* u_pinMode) override;
    HRESULT STDMETHODCALLTYPE SetImportRes(double u_dbRes) override;
    HRESULT STDMETHODCALLTYPE GetImportRes(double* u_pdbRes) override;
    HRESULT STDMETHODCALLTYPE SetDefaultImportRes() override;
    HRESULT STDMETHODCALLTYPE GetDefaultImportRes(double* u_pdbRes) override;
    HRESULT STDMETHODCALLTYPE SetDoReporting(char u_boReporting) override;
    HRESULT STDMETHODCALLTYPE GetDoReporting(char* u_pboReporting) override;
    HRESULT STDMETHODCALLTYPE GetLineColor(ULONG* u_pulColor) override;
    HRESULT STDMETHODCALLTYPE GetDefaultLineColor(ULONG* u_pulColor) override;
    HRESULT STDMETHODCALLTYPE SetLineColor(ULONG u_ulColor) override;
    HRESULT STDMETHODCALLTYPE SetDefaultLineColor() override;
    HRESULT STDMETHODCALLTYPE GetJoiningType(_EJoiningStatus* u_peJoiningType) override;
    HRESULT STDMETHODCALLTYPE GetDefaultJoiningType(_EJoiningStatus* u_peJoiningType) override;
    HRESULT STDMETHODCALLTYPE SetJoiningType(_EJoiningStatus u_eJoiningType) override;
    HRESULT STDMETHODCALLTYPE SetDefaultJoiningType() override;
    HRESULT STDMETHODCALLTYPE GetJoiningColor(ULONG* u_pulColor) override;
    HRESULT STDMETHODCALLTYPE GetDefaultJoiningColor(ULONG* u_pulColor) override;
    HRESULT STDMETHODCALLTYPE SetJoiningColor(ULONG u_ulColor) override;
    HRESULT STDMETHODCALLTYPE SetDefaultJoiningColor() override;
    HRESULT STDMETHODCALLTYPE GetLastUsedFilter(BSTR* u_pbstrFilter) override;
    HRESULT STDMETHODCALLTYPE SetLastUsedFilter(BSTR u_bstrFilter) override;
    // Can only be read through this interface. The member behind it changes from inside the group,
    // so a caller has no call for switching it.
    HRESULT STDMETHODCALLTYPE GetImportAlwaysToPatternDir(char* u_pAlways) override;
    HRESULT STDMETHODCALLTYPE GetQuickMaskColor(ULONG* u_pulColor) override;
    HRESULT STDMETHODCALLTYPE GetDefaultQuickMaskColor(ULONG* u_pulColor) override;
    HRESULT STDMETHODCALLTYPE SetQuickMaskColor(ULONG u_ulColor) override;
    HRESULT STDMETHODCALLTYPE SetDefaultQuickMaskColor() override;
    // The monitor for the view is a choice of its own, with a member separate from the one behind
    // SetDualHeadMonitor. Code that wants both in the same place has to set both.
    HRESULT STDMETHODCALLTYPE SetDualHeadMonitorForView(int u_inMonitor) override;
    HRESULT STDMETHODCALLTYPE GetDualHeadMonitorForView(int* u_pinMonitor) override;

private:
    // The computed defaults, from the current data and temporary folders.
    CString DefaultUserImageFile() const;
    // These helpers return a fresh CString by value, so a result does not follow a later change of
    // the folders; call again after such a change.
    CString DefaultPreDefCursorFile() const;
    CString DefaultMonitorProfile() const;
    CString DefaultTempDir() const;
    CString DefaultLogName() const;
    // The stored thread count if above 0, else the processor count; at most 64.
    int EffectiveThreadCount() const;
    // Fills the monitor list: a monitor wider than twice its height counts as two side by side.
    void FindMonitors();
    // The index is a parameter so that one lookup can serve the general monitor and the one for
    // the view. The line number lets a failure be reported with the place of the public method and
    // not that of this helper.
    HRESULT MonitorPosition(int index, int* x, int* y, int* width, int* height, int line);
    // Takes the factors as a parameter and not from the member, so the same copying can serve the
    // current and the default factors. As above, line stands for the calling method.
    HRESULT CopyFactors(const std::vector<double>& factors, int max, int* actual, double* values, int line);
    // The overlay factors and the configuration flags are lists of changeable length, which is why
    // they have methods of their own beside the settings that hold a single value.
    void AddOverlayFactors();
    void AddConfigurations();

    // No member here has an initialiser of its own. The constructor must give a value to each
    // number, flag and enumeration, or it stays indeterminate; the CString and vector members
    // start out empty by themselves. This applies to new members too.
    char m_boReInitToolbar;
    CString m_strInfoMgmtDataDir;
    int m_inAfterComma;
    _ELengthUnit m_eUnit;
    _OutputDevice m_eOutputDevice;
    std::vector<double> m_overlayFactors;
    // Declared before m_strDataDir and m_strTempDir and therefore constructed before them. A
    // default that reads those folders cannot be computed in the initialiser list for this member,
    // as it would use strings that do not exist yet; it belongs in the constructor body.
    CString m_strUserImageFile;
    CString m_strPatternDir;
    CString m_strLastUsedDir;
    _ECursorType m_eCursorType;
    _ECursorColor m_eCursorColor;
    _ELineStyle m_eLineStyle;
    int m_inRenderingIntent;
    CString m_strDataDir;
    CString m_strTempDir;
    CString m_strLogName;
    // Holds the wish, not the number in use. With 0 or less, EffectiveThreadCount goes by the
    // processors: 0 on a machine with 8 gives 8, a stored 4 gives 4 and a stored 100 is cut to 64.
    int m_inNrOfThreads;
    CString m_strFontName;
    int m_inFontSize;
    char m_boUseCompression;
    USHORT m_usLanguage;
    USHORT m_usSubLanguage;
    double m_dbMonitorWidth;
    double m_dbMonitorHeight;
    char m_boOpenDestFilesAuto;
    CString m_strPreDefCursorFile;
    char m_boCheckLine;
    USHORT m_usMaxPenPressure;
    USHORT m_usLastCursorNr;
    USHORT m_usLastColorPageNr;
    char m_boAutoSave;
    UINT m_uiAutoSaveTime;
    char m_boSound;
    double m_dbPPMeasureTolerance;
    // An integer and not a char like the other switches, so treat it as a set of flags and do not
    // overwrite it with a plain 0 or 1 without looking at how it is read.
    int m_inPPFlags;
    char m_boCloseSrcFileAuto;
    _EColorModel m_eColorModel;
    int m_inDualHeadMonitor;
    int m_inDualHeadMonitorForView;
    // A vector of char and not of bool: vector<bool> packs its elements into bits and cannot give
    // out a char reference or pointer to one. Access by operator[] is unchecked, so an index has
    // to be compared with the size first.
    std::vector<char> m_configurations;
    CString m_strBlackIceSpoolDir;
    int m_inDockColorInfoStyle;
    int m_inDockColorInfoPosX;
    int m_inDockColorInfoPosY;
    int m_inColorInfoViewMode;
    double m_dbImportRes;
    char m_boDoReporting;
    ULONG m_ulLineColor;
    _EJoiningStatus m_eJoiningType;
    ULONG m_ulJoiningColor;
    CString m_strLastUsedFilter;
    char m_boImportToPatternDir;
    ULONG m_ulQuickMaskColor;

    // In memory only.
    CString m_strMonitorProfile;
    // A Windows RECT holds edges, with right and bottom just outside the area, so the width is
    // right minus left. Under the rule at FindMonitors, 2560 by 1024 counts as two monitors, as
    // 2560 is above 2048, while 1920 by 1080 stays one, as 1920 is below 2160.
    std::vector<RECT> m_monitors;
    // Kept beside the list, so whatever fills m_monitors has to bring this count up to date as
    // well. One byte holds at most 255.
    BYTE m_byNrOfMonitors;
    char m_boDualHead;
};
