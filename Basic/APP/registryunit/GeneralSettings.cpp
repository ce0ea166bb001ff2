/*
 * Keeps the program's general settings in memory behind IGeneralSettings and ties them to the
 * "General Settings" group of the settings store. The constructor fills the fields with defaults,
 * looks up the monitors and then registers the fields by name, so that the group can read and
 * write them through an archiver. Simple accessors hand a field to shared helpers such as Get,
 * Set, GetText and SetText. Methods working on lists or monitor rectangles run a lambda inside
 * Run, with NotNull and Fail as guards. Default file paths are computed from the current data or
 * temporary folder, so their result changes when those folders change.
 */
#include "Basic/APP/registryunit/GeneralSettings.h"

#include <algorithm>
#include <string>

#include "Basic/APP/registryunit/OmbraRegistry.h"
#include "Includes/OmbraGlobals.h"
#include "platform/com/AllocSysString.h"
#include "platform/win32/File.h"
#include "platform/win32/Format.h"
#include "platform/win32/Monitors.h"
#include "platform/win32/SystemInfo.h"

namespace {

// Shared starting point of the data, information management and pattern folders, and the fixed
// answer for the colour folder. Changing it also moves the default image and cursor files and the
// fallback monitor profile, because these are joined to the data folder.
constexpr const char* kDefaultFolder = "C:\\";
constexpr const char* kDefaultFontName = "Arial";
constexpr int kDefaultAfterComma = 2;
constexpr int kDefaultFontSize = 16;
constexpr USHORT kDefaultLanguage = 9;
constexpr USHORT kDefaultSubLanguage = 1;
constexpr double kDefaultMonitorWidth = 375.0;
constexpr double kDefaultMonitorHeight = 275.0;
constexpr USHORT kDefaultMaxPenPressure = 1023;
constexpr UINT kDefaultAutoSaveTime = 10;
constexpr double kDefaultPPMeasureTolerance = 1.0;
// Mask for a single bit of m_inPPFlags. The field can carry other bits too, so code that changes
// only this one has to combine it with the old value instead of assigning it.
constexpr int kPPEditableBit = 0x80;
constexpr UINT kDefaultNrOfConfigurations = 10;
constexpr double kDefaultImportRes = 10.0;
constexpr ULONG kDefaultLineColor = 255;
constexpr ULONG kDefaultJoiningColor = 3947775;
constexpr ULONG kDefaultQuickMaskColor = 16711680;
// Upper limit for the thread count that is handed out. It is applied when the count is read, not
// when it is set, so the field may hold a larger number.
constexpr int kMaxThreads = 64;
// Each factor is about 0.4 times the one before: 16 gives 6.4, and 6.4 gives 2.56. The list is the
// initial value of m_overlayFactors, the source for entries missing from the store and the answer
// of GetDefaultOverlayFactors. It is built during static initialisation, so a settings object has
// to be created after that.
const std::vector<double> kDefaultOverlayFactors = {100.0, 40.0, 16.0, 6.4, 2.56, 1.02, 0.4, 0.16};

// The built-in factor of an index: 0 beyond the eight defaults.
double BuiltInFactor(size_t index)
{
    return index < kDefaultOverlayFactors.size() ? kDefaultOverlayFactors[index] : 0.0;
}

// Works on a copy because AppendToPath changes its argument. Callers pass members such as
// m_strDataDir, which must stay as they are.
CString Joined(const CString& folder, const char* part)
{
    CString path = folder;
    AppendToPath(path, part);
    return path;
}

}  // namespace

// The owner is dereferenced while the bases are built, so it must not be null. Constant defaults
// are set in the initialiser list, and defaults that depend on other fields or on the system are
// set in the body. All of this comes before the registration, so a field already has a usable
// value when the group starts to work with it.
CGeneralSettings::CGeneralSettings(COmbraRegistry* owner)
    : CGroupFace<IGeneralSettings>(owner->Identity()),
      CSettingsGroup(owner, 210, "General Settings", __FILE__),
      m_boReInitToolbar(0),
      m_inAfterComma(kDefaultAfterComma),
      m_eUnit(LengthUnit_mm),
      m_eOutputDevice(DeviceEngraver),
      m_overlayFactors(kDefaultOverlayFactors),
      m_eCursorType(CursorType_Arrow),
      m_eCursorColor(CursorColor_Black),
      m_eLineStyle(LineStyle_Normal),
      m_inRenderingIntent(0),
      m_inNrOfThreads(0),
      m_strFontName(kDefaultFontName),
      m_inFontSize(kDefaultFontSize),
      m_boUseCompression(0),
      m_usLanguage(kDefaultLanguage),
      m_usSubLanguage(kDefaultSubLanguage),
      m_dbMonitorWidth(kDefaultMonitorWidth),
      m_dbMonitorHeight(kDefaultMonitorHeight),
      m_boOpenDestFilesAuto(1),
      m_boCheckLine(0),
      m_usMaxPenPressure(kDefaultMaxPenPressure),
      m_usLastCursorNr(0),
      m_usLastColorPageNr(0),
      m_boAutoSave(0),
      m_uiAutoSaveTime(kDefaultAutoSaveTime),
      m_boSound(0),
      m_dbPPMeasureTolerance(kDefaultPPMeasureTolerance),
      m_inPPFlags(kPPEditableBit),
      m_boCloseSrcFileAuto(1),
      m_eColorModel(ColorModel_LAB),
      m_inDualHeadMonitor(0),
      m_inDualHeadMonitorForView(0),
      m_configurations(kDefaultNrOfConfigurations, 1),
      m_inDockColorInfoStyle(0),
      m_inDockColorInfoPosX(0),
      m_inDockColorInfoPosY(0),
      m_inColorInfoViewMode(0),
      m_dbImportRes(kDefaultImportRes),
      m_boDoReporting(0),
      m_ulLineColor(kDefaultLineColor),
      m_eJoiningType(JoiningStatus_None),
      m_ulJoiningColor(kDefaultJoiningColor),
      m_boImportToPatternDir(0),
      m_ulQuickMaskColor(kDefaultQuickMaskColor),
      m_byNrOfMonitors(0),
      m_boDualHead(0)
{
    // The computed defaults, in this order: the files follow the data folder, the log file
    // follows the temporary folder.
    m_strDataDir = kDefaultFolder;
    // A copy taken once: a later change of the data folder does not move this one.
    m_strInfoMgmtDataDir = m_strDataDir;
    m_strUserImageFile = DefaultUserImageFile();
    m_strPreDefCursorFile = DefaultPreDefCursorFile();
    m_strPatternDir = kDefaultFolder;
    // This path is not registered below, unlike the other paths set here. Each new object
    // therefore starts with the profile the system reports at that moment, or with the fallback
    // file.
    m_strMonitorProfile = DefaultMonitorProfile();
    m_strTempDir = DefaultTempDir();
    m_strLogName = DefaultLogName();
    // FindMonitors appends to m_monitors, which is still empty here. A second call on the same
    // object would list the monitors twice.
    FindMonitors();

    // The text is the name a field is registered under and is independent of the member's name:
    // "Check Line Data" belongs to m_boCheckLine. The numbers never fall from one registration to
    // the next, and the highest equals the 210 given to CSettingsGroup above. Keep both properties
    // in mind when adding a value.
    Value("ReInitToolbar", 10, m_boReInitToolbar);
    Value("InfoMgmt Data Dir", 10, m_strInfoMgmtDataDir);
    Value("After Comma", 100, m_inAfterComma);
    Value("Unit", 100, m_eUnit);
    Value("Default Output Device", 100, m_eOutputDevice);
    AddOverlayFactors();
    Value("File for UserImages", 100, m_strUserImageFile);
    Value("Pattern Dir", 100, m_strPatternDir);
    Value("Last used Dir", 100, m_strLastUsedDir);
    Value("Cursor Type", 100, m_eCursorType);
    Value("Cursor Color", 100, m_eCursorColor);
    Value("Line Style", 100, m_eLineStyle);
    Value("Rendering Intent", 100, m_inRenderingIntent);
    Value("Data Dir", 100, m_strDataDir);
    Value("Temp Dir", 100, m_strTempDir);
    Value("Logfile Name", 100, m_strLogName);
    Value("Number Of Threads", 100, m_inNrOfThreads);
    Value("Font Name", 100, m_strFontName);
    Value("Font Size", 100, m_inFontSize);
    Value("Use Compression", 100, m_boUseCompression);
    Value("Language", 100, m_usLanguage);
    Value("Sub Language", 100, m_usSubLanguage);
    Value("Monitor Width", 100, m_dbMonitorWidth);
    Value("Monitor Height", 100, m_dbMonitorHeight);
    Value("Open destination files automatically", 100, m_boOpenDestFilesAuto);
    Value("Predefined cursor filename", 100, m_strPreDefCursorFile);
    Value("Check Line Data", 100, m_boCheckLine);
    Value("Max pressure of pen", 100, m_usMaxPenPressure);
    Value("Last used cursor nr.", 100, m_usLastCursorNr);
    Value("Last used color page nr.", 100, m_usLastColorPageNr);
    Value("Use auto save", 100, m_boAutoSave);
    Value("Auto save time", 100, m_uiAutoSaveTime);
    Value("Use sound", 100, m_boSound);
    Value("PP Measure Tolerance", 100, m_dbPPMeasureTolerance);
    Value("PP Flags", 101, m_inPPFlags);
    Value("Close source file automatically", 200, m_boCloseSrcFileAuto);
    Value("Color model", 200, m_eColorModel);
    Value("DualHead Monitor", 200, m_inDualHeadMonitor);
    Value("DualHead MonitorForView", 200, m_inDualHeadMonitorForView);
    AddConfigurations();
    Value("BlackIce Spool Directory", 200, m_strBlackIceSpoolDir);
    Value("ColorInfo docking style", 200, m_inDockColorInfoStyle);
    Value("ColorInfo position x", 200, m_inDockColorInfoPosX);
    Value("ColorInfo position y", 200, m_inDockColorInfoPosY);
    Value("ColorInfo view mode", 200, m_inColorInfoViewMode);
    Value("Import resolution", 200, m_dbImportRes);
    Value("DoReporting", 200, m_boDoReporting);
    Value("Line Color", 210, m_ulLineColor);
    Value("Joining Type", 210, m_eJoiningType);
    Value("Joining Color", 210, m_ulJoiningColor);
    Value("Last used Filter", 210, m_strLastUsedFilter);
    // Read, never written.
    Custom(
        "ImportToPatternDir", 210,
        [this](CRegistryArchiver& a) {
            // The flag is a char, a type distinct from unsigned char, so the archiver works on a
            // local copy. The copy starts with the current flag and is written back after the
            // read.
            auto v = static_cast<unsigned char>(m_boImportToPatternDir);
            a.LoadValueBoolean("ImportToPatternDir", v);
            m_boImportToPatternDir = static_cast<char>(v);
        },
        [](CRegistryArchiver&) {});
    Value("Quick mask Color", 210, m_ulQuickMaskColor);
}

// The reset has to happen in this destructor. The registered lambdas use members of this class
// through their captured this pointer, and those members no longer exist when the base class
// destructor runs.
CGeneralSettings::~CGeneralSettings()
{
    // The last used folder lasts until the store is released. A failure is recorded and
    // goes no further. A group that a failed Create never loaded holds only its defaults:
    // saving them would overwrite the stored section, so it writes nothing.
    if (Started())
        SetDefaultLastUsedDir();
}

// Registers the factor list as one unit, because a list of varying length cannot be bound like a
// single field. The store holds the count plus one numbered entry per factor, "OverlayFactor0"
// upwards. The lambdas capture this, so the object must stay at its address for as long as the
// group can call them.
void CGeneralSettings::AddOverlayFactors()
{
    Custom(
        "NrOfOverlayFactors", 100,
        [this](CRegistryArchiver& a) {
            // Preset with the current length before the read, in the same way as the single
            // factors are preset below.
            int count = static_cast<int>(m_overlayFactors.size());
            a.LoadValueInt("NrOfOverlayFactors", count);
            count = CheckedCount("NrOfOverlayFactors", count, static_cast<int>(m_overlayFactors.size()));
            // A count of zero is a valid state and means an empty list. It does not bring the
            // built-in factors back; SetDefaultOverlayFactors does that.
            if (count <= 0) {
                m_overlayFactors.clear();
                return;
            }
            // The new list is built aside and moved into the field only when it is complete. If a
            // read throws half way, the old factors are still in place. With a count of 9 and no
            // stored entries, the first eight places get the built-in factors and the ninth gets
            // 0.
            std::vector<double> factors(static_cast<size_t>(count));
            for (size_t i = 0; i < factors.size(); ++i) {
                // A missing entry keeps the built-in factor of its index.
                factors[i] = BuiltInFactor(i);
                a.LoadValueDouble(("OverlayFactor" + std::to_string(i)).c_str(), factors[i]);
            }
            m_overlayFactors = std::move(factors);
        },
        [this](CRegistryArchiver& a) {
            // The count decides how many entries the next load reads. When a list shrinks from
            // eight to three, only entries 0 to 2 are written here, and older entries with higher
            // numbers are ignored because the count is now 3.
            a.SaveValueInt("NrOfOverlayFactors", static_cast<int>(m_overlayFactors.size()));
            for (size_t i = 0; i < m_overlayFactors.size(); ++i)
                a.SaveValueDouble(("OverlayFactor" + std::to_string(i)).c_str(), m_overlayFactors[i]);
        });
}

// Registers the configuration flags as a count and a text with one character per flag. Ten flags
// that are all on are stored as 10 and "1111111111". The position in the text is the index of the
// flag, so the order of the list must be kept on both sides.
void CGeneralSettings::AddConfigurations()
{
    Custom(
        "Configuration numbers", 200,
        [this](CRegistryArchiver& a) {
            int count = static_cast<int>(m_configurations.size());
            a.LoadValueInt("Configuration numbers", count);
            count = CheckedCount("Configuration numbers", count, static_cast<int>(m_configurations.size()));
            // Places added by the resize start as on. The loop below only ever switches flags off,
            // so a place has to be on beforehand for a stored '1' to leave it on.
            m_configurations.resize(static_cast<size_t>(count), 1);
            CString status;
            a.LoadValueString("Configuration Status", status);
            // A flag is cleared when its character is anything but '1' or when the text is too
            // short. A count of 4 with the text "101" turns new flags into 1, 0, 1, 0. The length
            // is tested first, so the text is not indexed past its end.
            for (size_t i = 0; i < m_configurations.size(); ++i) {
                if (static_cast<int>(i) >= status.GetLength() || status[static_cast<int>(i)] != '1')
                    m_configurations[i] = 0;
            }
        },
        [this](CRegistryArchiver& a) {
            // The count is stored separately from the text, because the loader sizes the list
            // before it looks at the characters.
            a.SaveValueInt("Configuration numbers", static_cast<int>(m_configurations.size()));
            std::string status;
            for (char flag : m_configurations)
                status += win32::Format("%1d", static_cast<int>(flag));
            a.SaveValueString("Configuration Status", CString(status.c_str()));
        });
}

// Uses the data folder as it is now, not the built-in one. After SetDataDir the default moves to
// the new folder, while m_strUserImageFile keeps its old path until it is set itself. The cursor
// file below follows the same rule.
CString CGeneralSettings::DefaultUserImageFile() const { return Joined(m_strDataDir, "UserImages.bmp"); }
CString CGeneralSettings::DefaultPreDefCursorFile() const { return Joined(m_strDataDir, "PreDefCursor.csr"); }

// The profile reported for the display wins. The file in the data folder is used only when that
// answer is empty, so m_strDataDir must be set before the constructor calls this.
CString CGeneralSettings::DefaultMonitorProfile() const
{
    const std::string display = GetDisplayColorProfile();
    if (!display.empty())
        return CString(display.c_str());
    return Joined(m_strDataDir, "Monitor.icm");
}

CString CGeneralSettings::DefaultTempDir() const
{
    char temp[2048] = {};
    // GetTempPath returns the length without the terminator on success, and the required size when
    // the buffer is too small. A result below 2048 therefore means the buffer can be used. On
    // failure it returns 0, and the zeroed buffer then reads as an empty string. In both failing
    // cases the sub folder is joined to an empty path.
    const DWORD length = GetTempPath(sizeof(temp), temp);
    return Joined(CString(length < sizeof(temp) ? temp : ""), "miraLUMEN\\");
}

// Depends on m_strTempDir, which the constructor must have filled before. It follows the current
// temporary folder, also when that was set by a caller.
CString CGeneralSettings::DefaultLogName() const { return Joined(m_strTempDir, "miraLUMENLog.log"); }

// Turns the stored setting into a number of threads to use. A positive setting is taken up to the
// limit, while zero or a negative number means one thread per processor, with the same limit. A
// setting of 100 gives 64, and a setting of 0 on a machine with 8 processors gives 8.
int CGeneralSettings::EffectiveThreadCount() const
{
    if (m_inNrOfThreads > 0)
        return std::min(m_inNrOfThreads, kMaxThreads);
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    return std::min(static_cast<int>(info.dwNumberOfProcessors), kMaxThreads);
}

// Builds the list of monitor rectangles that MonitorPosition indexes, and derives the count and
// the dual head flag from it. A display more than twice as wide as it is high is treated as two
// monitors side by side. The result is a snapshot: monitors attached later do not show up in this
// object.
void CGeneralSettings::FindMonitors()
{
    for (const RECT& r : EnumDisplayMonitorRects()) {
        // Tested once per display, although a display can add two entries. From 253 entries the
        // list can grow to 255, which still fits in a byte, and the next round then stops.
        if (m_monitors.size() >= 254)
            break;  // the count is a byte
        const LONG width = r.right - r.left;
        const LONG height = r.bottom - r.top;
        // A display of 1920 by 1080 stays whole, since 1920 is not above 2160. One of 3840 by 1080
        // is above that limit and is split at 1920. A width of exactly twice the height also stays
        // whole.
        if (width <= 2 * height) {
            m_monitors.push_back(r);
        } else {
            // The right edge of a RECT is exclusive, so both halves can share the same middle
            // coordinate without overlapping. The second half runs to the original right edge and
            // takes the extra pixel of an odd width: 3841 is split into 1920 and 1921.
            const LONG half = width / 2;
            m_monitors.push_back(RECT{r.left, r.top, r.left + half, r.bottom});
            m_monitors.push_back(RECT{r.left + half, r.top, r.right, r.bottom});
        }
    }
    // Set after the loop, because the count includes split displays. One very wide display is
    // enough to make m_boDualHead 1.
    m_byNrOfMonitors = static_cast<BYTE>(m_monitors.size());
    m_boDualHead = m_byNrOfMonitors > 1 ? 1 : 0;
}

// Shared by both position getters, which differ only in the index they pass. They hand in their
// own line number so that a failure is reported with the line of the getter and not of this
// helper. The four pointers are checked before any output is written.
HRESULT CGeneralSettings::MonitorPosition(int index, int* x, int* y, int* width, int* height, int line)
{
    return Run(line, [&] {
        NotNull(x);
        NotNull(y);
        NotNull(width);
        NotNull(height);
        // The index comes from the profile: one outside the list is refused.
        if (index < 0 || index >= static_cast<int>(m_monitors.size()))
            Fail(OMBRA_E_INDEX, line);
        // Reached only with an index inside the list, so an empty list never gets this far. The
        // outputs are the top left corner and the size, not the opposite corner. Coordinates can
        // be negative for a display to the left of or above the primary one.
        const RECT& r = m_monitors[static_cast<size_t>(index)];
        *x = r.left;
        *y = r.top;
        *width = r.right - r.left;
        *height = r.bottom - r.top;
    });
}

// Copies as many factors as fit into the caller's array. The output count is the number copied,
// not the length of the list: with eight factors, a maximum of 5 copies and reports 5, and a
// maximum of 20 copies and reports 8.
HRESULT CGeneralSettings::CopyFactors(const std::vector<double>& factors, int max, int* actual, double* values,
                                      int line)
{
    return Run(line, [&] {
        NotNull(actual);
        // The outer limit turns a negative maximum into 0, which keeps a negative count away from
        // copy_n.
        const int count = std::max(0, std::min(max, static_cast<int>(factors.size())));
        // The array is needed only when something is copied. A caller may pass null together with
        // a maximum of zero, or when the list is empty.
        if (count)
            NotNull(values);
        std::copy_n(factors.begin(), count, values);
        *actual = count;
    });
}

HRESULT CGeneralSettings::GetOverlayFactors(int u_inMax, int* u_pinActual, double* u_pdbValues)
{
    return CopyFactors(m_overlayFactors, u_inMax, u_pinActual, u_pdbValues, __LINE__);
}

// Reads the constant list, so the answer does not depend on what was loaded or set.
HRESULT CGeneralSettings::GetDefaultOverlayFactors(int u_inMax, int* u_pinActual, double* u_pdbValues)
{
    return CopyFactors(kDefaultOverlayFactors, u_inMax, u_pinActual, u_pdbValues, __LINE__);
}

// Replaces the whole list, including its length, and then saves the group. Zero is accepted and
// leaves an empty list, in which case the pointer may be null.
HRESULT CGeneralSettings::SetOverlayFactors(int u_inNr, double* u_pdbValues)
{
    return Run(__LINE__, [&] {
        // Checked before anything changes, so a bad call keeps the old factors.
        if (u_inNr < 0)
            Fail(OMBRA_E_INVALIDVALUE, __LINE__);
        if (u_inNr > 0)
            NotNull(u_pdbValues);
        // Copies the values, so the caller keeps ownership of its array and may free it after the
        // call.
        m_overlayFactors.assign(u_pdbValues, u_pdbValues + u_inNr);
        SaveGroup();
    });
}

// Passes the complete built-in list, so the length goes back to eight along with the values.
HRESULT CGeneralSettings::SetDefaultOverlayFactors() { return Set(m_overlayFactors, kDefaultOverlayFactors); }

// The colour folder has no field behind it. Both getters answer with the constant folder, and the
// two setters below report success without changing anything, so a folder passed to SetColorDir is
// not returned later.
HRESULT CGeneralSettings::GetColorDir(BSTR* u_pbstrColorDir) { return GetText(u_pbstrColorDir, kDefaultFolder); }
HRESULT CGeneralSettings::GetDefaultColorDir(BSTR* u_pbstrColorDir) { return GetText(u_pbstrColorDir, kDefaultFolder); }
HRESULT CGeneralSettings::SetColorDir(BSTR) { return S_OK; }
HRESULT CGeneralSettings::SetDefaultColorDir() { return S_OK; }

// Language and sub language belong together, so they are read and set as a pair in one call.
HRESULT CGeneralSettings::GetLanguage(USHORT* u_pusLang, USHORT* u_pusSubLang)
{
    return Get2(u_pusLang, u_pusSubLang, m_usLanguage, m_usSubLanguage);
}
HRESULT CGeneralSettings::GetDefaultLanguage(USHORT* u_pusLang, USHORT* u_pusSubLang)
{
    return Get2(u_pusLang, u_pusSubLang, kDefaultLanguage, kDefaultSubLanguage);
}
HRESULT CGeneralSettings::SetLanguage(USHORT u_usLang, USHORT u_usSubLang)
{
    return Set2(m_usLanguage, m_usSubLanguage, u_usLang, u_usSubLang);
}
// Goes through SetLanguage, so restoring the default follows the same path as any other change of
// the pair.
HRESULT CGeneralSettings::SetDefaultLanguage() { return SetLanguage(kDefaultLanguage, kDefaultSubLanguage); }

HRESULT CGeneralSettings::GetMonitorSize(double* u_pdbWidth, double* u_pdbHeight)
{
    return Get2(u_pdbWidth, u_pdbHeight, m_dbMonitorWidth, m_dbMonitorHeight);
}
HRESULT CGeneralSettings::GetDefaultMonitorSize(double* u_pdbWidth, double* u_pdbHeight)
{
    return Get2(u_pdbWidth, u_pdbHeight, kDefaultMonitorWidth, kDefaultMonitorHeight);
}
HRESULT CGeneralSettings::SetMonitorSize(double u_dbWidth, double u_dbHeight)
{
    return Set2(m_dbMonitorWidth, m_dbMonitorHeight, u_dbWidth, u_dbHeight);
}
HRESULT CGeneralSettings::SetDefaultMonitorSize() { return SetMonitorSize(kDefaultMonitorWidth, kDefaultMonitorHeight); }

// The flag and the interval are set together. Switching auto save off still needs a time, and that
// time is kept for when it is switched on again.
HRESULT CGeneralSettings::SetAutoSaveStatus(char u_boAutoSave, UINT u_uiAutoSaveTime)
{
    return Set2(m_boAutoSave, m_uiAutoSaveTime, u_boAutoSave, u_uiAutoSaveTime);
}
HRESULT CGeneralSettings::SetDefaultAutoSaveStatus() { return SetAutoSaveStatus(0, kDefaultAutoSaveTime); }
HRESULT CGeneralSettings::GetAutoSaveStatus(char* u_pboAutoSave, UINT* u_puiAutoSaveTime)
{
    return Get2(u_pboAutoSave, u_puiAutoSaveTime, m_boAutoSave, m_uiAutoSaveTime);
}
HRESULT CGeneralSettings::GetDefaultAutoSaveStatus(char* u_pboAutoSave, UINT* u_puiAutoSaveTime)
{
    // The cast gives the constant the type of the caller's flag, char, where a plain 0 would be an
    // int. The same form is used for the other char and USHORT constants below.
    return Get2(u_pboAutoSave, u_puiAutoSaveTime, char(0), kDefaultAutoSaveTime);
}

HRESULT CGeneralSettings::GetPPEditable(char* u_pboEditable)
{
    // Reduces the masked bit to 1 or 0. The mask itself yields 0x80, which does not fit in a
    // signed char.
    return Get(u_pboEditable, static_cast<char>((m_inPPFlags & kPPEditableBit) ? 1 : 0));
}
HRESULT CGeneralSettings::GetDefaultPPEditable(char* u_pboEditable) { return Get(u_pboEditable, char(1)); }
// Changes one bit and keeps the rest. With flags 0x83, a zero argument gives 0x03 and a nonzero
// one gives 0x83 again.
HRESULT CGeneralSettings::SetPPEditable(char u_boEditable)
{
    return Set(m_inPPFlags, u_boEditable ? (m_inPPFlags | kPPEditableBit) : (m_inPPFlags & ~kPPEditableBit));
}
// Restores the whole flag field and not just the editable bit: 0x83 becomes 0x80, so the other
// bits are cleared as well.
HRESULT CGeneralSettings::SetDefaultPPEditable() { return Set(m_inPPFlags, kPPEditableBit); }

// Growing the list adds flags that are on, and shrinking drops those with the highest index. Going
// from 10 to 5 and back to 10 therefore leaves indexes 5 to 9 on, whatever they were before. Zero
// is accepted, and GetConfiguration then refuses every index.
HRESULT CGeneralSettings::SetNrOfConfigurations(UINT u_uiNr)
{
    return Run(__LINE__, [&] {
        m_configurations.resize(u_uiNr, 1);
        SaveGroup();
    });
}
HRESULT CGeneralSettings::GetNrOfConfigurations(UINT* u_puiNr)
{
    return Get(u_puiNr, static_cast<UINT>(m_configurations.size()));
}
HRESULT CGeneralSettings::SetConfiguration(UINT u_uiIndex, char u_boValue)
{
    return Run(__LINE__, [&] {
        // Valid indexes run from 0 to the count minus one. Any other index leaves the list as it
        // is and raises no index error, whereas GetConfiguration refuses it. To add a
        // configuration, raise the count with SetNrOfConfigurations first.
        if (u_uiIndex < m_configurations.size())
            m_configurations[u_uiIndex] = u_boValue;
        SaveGroup();
    });
}
HRESULT CGeneralSettings::GetConfiguration(UINT u_uiIndex, char* u_pboValue)
{
    return Run(__LINE__, [&] {
        NotNull(u_pboValue);
        // An index at or past the count (0xFFFFFFFF for "the last of none") is refused.
        if (u_uiIndex >= m_configurations.size())
            Fail(OMBRA_E_INDEX, __LINE__);
        *u_pboValue = m_configurations[u_uiIndex];
    });
}
// Uses 1, the same value that new places get when the list grows. The index rule of
// SetConfiguration applies here too.
HRESULT CGeneralSettings::SetDefaultConfiguration(UINT u_uiIndex) { return SetConfiguration(u_uiIndex, 1); }
// The index has no influence: the default is on for each configuration, even for an index past the
// current count.
HRESULT CGeneralSettings::GetDefaultConfiguration(UINT, char* u_pboValue) { return Get(u_pboValue, char(1)); }

HRESULT CGeneralSettings::SetDockColorInfoPos(int u_inPosX, int u_inPosY)
{
    return Set2(m_inDockColorInfoPosX, m_inDockColorInfoPosY, u_inPosX, u_inPosY);
}
HRESULT CGeneralSettings::GetDockColorInfoPos(int* u_pinPosX, int* u_pinPosY)
{
    return Get2(u_pinPosX, u_pinPosY, m_inDockColorInfoPosX, m_inDockColorInfoPosY);
}

// A setting with a full set of accessors has four: current value, default, change and restore. The
// default appears in the constructor, in the GetDefault method and in the SetDefault method, so a
// new default such as another unit has to be changed in all three places.
HRESULT CGeneralSettings::GetUnit(_ELengthUnit* u_peUnit) { return Get(u_peUnit, m_eUnit); }
HRESULT CGeneralSettings::GetDefaultUnit(_ELengthUnit* u_peUnit) { return Get(u_peUnit, LengthUnit_mm); }
HRESULT CGeneralSettings::SetUnit(_ELengthUnit u_eUnit) { return Set(m_eUnit, u_eUnit); }
HRESULT CGeneralSettings::SetDefaultUnit() { return Set(m_eUnit, LengthUnit_mm); }
HRESULT CGeneralSettings::GetAfterComma(int* u_pinAfterComma) { return Get(u_pinAfterComma, m_inAfterComma); }
HRESULT CGeneralSettings::GetDefaultAfterComma(int* u_pinAfterComma)
{
    return Get(u_pinAfterComma, kDefaultAfterComma);
}
HRESULT CGeneralSettings::SetAfterComma(int u_inAfterComma) { return Set(m_inAfterComma, u_inAfterComma); }
HRESULT CGeneralSettings::SetDefaultAfterComma() { return Set(m_inAfterComma, kDefaultAfterComma); }
HRESULT CGeneralSettings::GetOutputDevice(_OutputDevice* u_peOutputDevice)
{
    return Get(u_peOutputDevice, m_eOutputDevice);
}
HRESULT CGeneralSettings::GetDefaultOutputDevice(_OutputDevice* u_peOutputDevice)
{
    return Get(u_peOutputDevice, DeviceEngraver);
}
HRESULT CGeneralSettings::SetOutputDevice(_OutputDevice u_eOutputDevice)
{
    return Set(m_eOutputDevice, u_eOutputDevice);
}
HRESULT CGeneralSettings::SetDefaultOutputDevice() { return Set(m_eOutputDevice, DeviceEngraver); }
HRESULT CGeneralSettings::GetUserImageFile(BSTR* u_pbstrUserImageFile)
{
    return GetText(u_pbstrUserImageFile, m_strUserImageFile);
}
HRESULT CGeneralSettings::GetDefaultUserImageFile(BSTR* u_pbstrUserImageFile)
{
    // Computed at the time of the call from the current data folder, so it can differ from the
    // path this object started with.
    return GetText(u_pbstrUserImageFile, DefaultUserImageFile());
}
HRESULT CGeneralSettings::SetUserImageFile(BSTR u_bstrUserImageFile)
{
    // The setters for folders and files pass true as the last argument of SetText, while the font
    // name and the last used filter pass false. A new text setting should follow the same split.
    return SetText(m_strUserImageFile, u_bstrUserImageFile, true);
}
HRESULT CGeneralSettings::SetDefaultUserImageFile() { return Set(m_strUserImageFile, DefaultUserImageFile()); }
HRESULT CGeneralSettings::GetPatternDir(BSTR* u_pbstrPatternDir) { return GetText(u_pbstrPatternDir, m_strPatternDir); }
HRESULT CGeneralSettings::GetDefaultPatternDir(BSTR* u_pbstrPatternDir)
{
    return GetText(u_pbstrPatternDir, CString(kDefaultFolder));
}
HRESULT CGeneralSettings::SetPatternDir(BSTR u_bstrPatternDir)
{
    return SetText(m_strPatternDir, u_bstrPatternDir, true);
}
HRESULT CGeneralSettings::SetDefaultPatternDir() { return Set(m_strPatternDir, CString(kDefaultFolder)); }
HRESULT CGeneralSettings::GetLastUsedDir(BSTR* u_pbstrLastUsedDir)
{
    return GetText(u_pbstrLastUsedDir, m_strLastUsedDir);
}
HRESULT CGeneralSettings::GetDefaultLastUsedDir(BSTR* u_pbstrLastUsedDir)
{
    return GetText(u_pbstrLastUsedDir, CString());
}
HRESULT CGeneralSettings::SetLastUsedDir(BSTR u_bstrLastUsedDir)
{
    return SetText(m_strLastUsedDir, u_bstrLastUsedDir, true);
}
// Besides being part of the interface, this is what the destructor calls to forget the folder at
// the end. Inside a destructor a virtual call resolves to the version of the class being
// destroyed, so an override in a derived class would not run there.
HRESULT CGeneralSettings::SetDefaultLastUsedDir() { return Set(m_strLastUsedDir, CString()); }
HRESULT CGeneralSettings::GetCursorType(_ECursorType* u_peCursorType) { return Get(u_peCursorType, m_eCursorType); }
HRESULT CGeneralSettings::GetDefaultCursorType(_ECursorType* u_peCursorType)
{
    return Get(u_peCursorType, CursorType_Arrow);
}
HRESULT CGeneralSettings::SetCursorType(_ECursorType u_eCursorType) { return Set(m_eCursorType, u_eCursorType); }
HRESULT CGeneralSettings::SetDefaultCursorType() { return Set(m_eCursorType, CursorType_Arrow); }
HRESULT CGeneralSettings::GetCursorColor(_ECursorColor* u_peCursorColor)
{
    return Get(u_peCursorColor, m_eCursorColor);
}
HRESULT CGeneralSettings::GetDefaultCursorColor(_ECursorColor* u_peCursorColor)
{
    return Get(u_peCursorColor, CursorColor_Black);
}
HRESULT CGeneralSettings::SetCursorColor(_ECursorColor u_eCursorColor) { return Set(m_eCursorColor, u_eCursorColor); }
HRESULT CGeneralSettings::SetDefaultCursorColor() { return Set(m_eCursorColor, CursorColor_Black); }
HRESULT CGeneralSettings::GetLineStyle(_ELineStyle* u_peLineStyle) { return Get(u_peLineStyle, m_eLineStyle); }
HRESULT CGeneralSettings::GetDefaultLineStyle(_ELineStyle* u_peLineStyle)
{
    return Get(u_peLineStyle, LineStyle_Normal);
}
HRESULT CGeneralSettings::SetLineStyle(_ELineStyle u_eLineStyle) { return Set(m_eLineStyle, u_eLineStyle); }
HRESULT CGeneralSettings::SetDefaultLineStyle() { return Set(m_eLineStyle, LineStyle_Normal); }
HRESULT CGeneralSettings::GetMonitorProfileString(BSTR* u_pbstrPRofile)
{
    return GetText(u_pbstrPRofile, m_strMonitorProfile);
}
HRESULT CGeneralSettings::GetDefaultMonitorProfileString(BSTR* u_pbstrPRofile)
{
    return GetText(u_pbstrPRofile, DefaultMonitorProfile());
}
HRESULT CGeneralSettings::SetMonitorProfileString(BSTR u_bstrPRofile)
{
    return SetText(m_strMonitorProfile, u_bstrPRofile, true);
}
HRESULT CGeneralSettings::SetDefaultMonitorProfileString() { return Set(m_strMonitorProfile, CString("Monitor.icm")); }
HRESULT CGeneralSettings::GetRenderingIntent(int* u_pinRenderingIntent)
{
    return Get(u_pinRenderingIntent, m_inRenderingIntent);
}
HRESULT CGeneralSettings::GetDefaultRenderingIntent(int* u_pinRenderingIntent) { return Get(u_pinRenderingIntent, 0); }
HRESULT CGeneralSettings::SetRenderingIntent(int u_inRenderingIntent)
{
    return Set(m_inRenderingIntent, u_inRenderingIntent);
}
HRESULT CGeneralSettings::SetDefaultRenderingIntent() { return Set(m_inRenderingIntent, 0); }
HRESULT CGeneralSettings::GetTempDir(BSTR* u_pbstrTempDir) { return GetText(u_pbstrTempDir, m_strTempDir); }
HRESULT CGeneralSettings::GetDefaultTempDir(BSTR* u_pbstrTempDir) { return GetText(u_pbstrTempDir, DefaultTempDir()); }
// Changes only the folder. The log file keeps its path until SetLogName or SetDefaultLogName is
// called.
HRESULT CGeneralSettings::SetTempDir(BSTR u_bstrTempDir) { return SetText(m_strTempDir, u_bstrTempDir, true); }
HRESULT CGeneralSettings::SetDefaultTempDir() { return Set(m_strTempDir, DefaultTempDir()); }
HRESULT CGeneralSettings::GetDataDir(BSTR* u_pbstrDataDir) { return GetText(u_pbstrDataDir, m_strDataDir); }
HRESULT CGeneralSettings::GetDefaultDataDir(BSTR* u_pbstrDataDir)
{
    return GetText(u_pbstrDataDir, CString(kDefaultFolder));
}
// The image and cursor files and the information management folder are separate fields and do not
// move with this one. To bring both files along, call their SetDefault methods after this call,
// since these join the names to the new folder.
HRESULT CGeneralSettings::SetDataDir(BSTR u_bstrDataDir) { return SetText(m_strDataDir, u_bstrDataDir, true); }
HRESULT CGeneralSettings::SetDefaultDataDir() { return Set(m_strDataDir, CString(kDefaultFolder)); }
HRESULT CGeneralSettings::GetLogName(BSTR* u_pbstrLogName) { return GetText(u_pbstrLogName, m_strLogName); }
HRESULT CGeneralSettings::GetDefaultLogName(BSTR* u_pbstrLogName) { return GetText(u_pbstrLogName, DefaultLogName()); }
HRESULT CGeneralSettings::SetLogName(BSTR u_bstrLogName) { return SetText(m_strLogName, u_bstrLogName, true); }
// The order matters when both log and temporary folder are to be restored: SetDefaultTempDir has
// to come first, otherwise the log path is built from the folder that is about to be replaced.
HRESULT CGeneralSettings::SetDefaultLogName() { return Set(m_strLogName, DefaultLogName()); }
// Returns the number to use and not the stored setting. After SetNrOfThreads(100) the answer is
// 64, and after SetNrOfThreads(0) it is based on the number of processors.
HRESULT CGeneralSettings::GetNrOfThreads(int* u_pinNrOfThreads)
{
    return Get(u_pinNrOfThreads, EffectiveThreadCount());
}
// Answers -1, while SetDefaultNrOfThreads stores 0. Both select the processor count, because
// EffectiveThreadCount only tests whether the setting is above zero.
HRESULT CGeneralSettings::GetDefaultNrOfThreads(int* u_pinNrOfThreads) { return Get(u_pinNrOfThreads, -1); }
HRESULT CGeneralSettings::SetNrOfThreads(int u_inNrOfThreads) { return Set(m_inNrOfThreads, u_inNrOfThreads); }
HRESULT CGeneralSettings::SetDefaultNrOfThreads() { return Set(m_inNrOfThreads, 0); }
HRESULT CGeneralSettings::GetFontName(BSTR* u_pbstrFontName) { return GetText(u_pbstrFontName, m_strFontName); }
HRESULT CGeneralSettings::GetDefaultFontName(BSTR* u_pbstrFontName)
{
    return GetText(u_pbstrFontName, CString(kDefaultFontName));
}
// False here, because this text is a name and not a folder or file.
HRESULT CGeneralSettings::SetFontName(BSTR u_bstrFontName) { return SetText(m_strFontName, u_bstrFontName, false); }
HRESULT CGeneralSettings::SetDefaultFontName() { return Set(m_strFontName, CString(kDefaultFontName)); }
HRESULT CGeneralSettings::GetFontSize(int* u_pinFontSize) { return Get(u_pinFontSize, m_inFontSize); }
HRESULT CGeneralSettings::GetDefaultFontSize(int* u_pinFontSize) { return Get(u_pinFontSize, kDefaultFontSize); }
HRESULT CGeneralSettings::SetFontSize(int u_inFontSize) { return Set(m_inFontSize, u_inFontSize); }
HRESULT CGeneralSettings::SetDefaultFontSize() { return Set(m_inFontSize, kDefaultFontSize); }
HRESULT CGeneralSettings::GetUseCompression(char* u_pboUseCompression)
{
    return Get(u_pboUseCompression, m_boUseCompression);
}
HRESULT CGeneralSettings::GetDefaultUseCompression(char* u_pboUseCompression)
{
    return Get(u_pboUseCompression, char(0));
}
HRESULT CGeneralSettings::SetUseCompression(char u_boUseCompression)
{
    return Set(m_boUseCompression, u_boUseCompression);
}
HRESULT CGeneralSettings::SetDefaultUseCompression() { return Set(m_boUseCompression, char(0)); }
HRESULT CGeneralSettings::GetOpenDestFilesAuto(char* u_pboOpenAuto)
{
    return Get(u_pboOpenAuto, m_boOpenDestFilesAuto);
}
HRESULT CGeneralSettings::GetDefaultOpenDestFilesAuto(char* u_pboOpenAuto) { return Get(u_pboOpenAuto, char(1)); }
HRESULT CGeneralSettings::SetOpenDestFilesAuto(char u_boOpenAuto) { return Set(m_boOpenDestFilesAuto, u_boOpenAuto); }
HRESULT CGeneralSettings::SetDefaultOpenDestFilesAuto() { return Set(m_boOpenDestFilesAuto, char(1)); }
HRESULT CGeneralSettings::GetPreDefCursorFile(BSTR* u_pbstrPreDefCursorFile)
{
    return GetText(u_pbstrPreDefCursorFile, m_strPreDefCursorFile);
}
HRESULT CGeneralSettings::GetDefaultPreDefCursorFile(BSTR* u_pbstrPreDefCursorFile)
{
    return GetText(u_pbstrPreDefCursorFile, DefaultPreDefCursorFile());
}
HRESULT CGeneralSettings::SetPreDefCursorFile(BSTR u_bstrPreDefCursorFile)
{
    return SetText(m_strPreDefCursorFile, u_bstrPreDefCursorFile, true);
}
// Takes the current data folder into account, like the default image file, so it should be called
// after a change of that folder and not before.
HRESULT CGeneralSettings::SetDefaultPreDefCursorFile() { return Set(m_strPreDefCursorFile, DefaultPreDefCursorFile()); }
HRESULT CGeneralSettings::GetCheckLine(char* u_pboCheckLine) { return Get(u_pboCheckLine, m_boCheckLine); }
HRESULT CGeneralSettings::GetDefaultCheckLine(char* u_pboCheckLine) { return Get(u_pboCheckLine, char(0)); }
HRESULT CGeneralSettings::SetCheckLine(char u_boCheckLine) { return Set(m_boCheckLine, u_boCheckLine); }
HRESULT CGeneralSettings::SetDefaultCheckLine() { return Set(m_boCheckLine, char(0)); }
HRESULT CGeneralSettings::GetMaxPenPressure(USHORT* u_pusMaxPenPressure)
{
    return Get(u_pusMaxPenPressure, m_usMaxPenPressure);
}
HRESULT CGeneralSettings::GetDefaultMaxPenPressure(USHORT* u_pusMaxPenPressure)
{
    return Get(u_pusMaxPenPressure, kDefaultMaxPenPressure);
}
HRESULT CGeneralSettings::SetMaxPenPressure(USHORT u_usMaxPenPressure)
{
    return Set(m_usMaxPenPressure, u_usMaxPenPressure);
}
HRESULT CGeneralSettings::SetDefaultMaxPenPressure() { return Set(m_usMaxPenPressure, kDefaultMaxPenPressure); }
HRESULT CGeneralSettings::SetLastCursorNr(USHORT u_usLastCursorNr) { return Set(m_usLastCursorNr, u_usLastCursorNr); }
HRESULT CGeneralSettings::SetDefaultLastCursorNr() { return Set(m_usLastCursorNr, USHORT(0)); }
HRESULT CGeneralSettings::GetLastCursorNr(USHORT* u_pusLastCursorNr)
{
    return Get(u_pusLastCursorNr, m_usLastCursorNr);
}
HRESULT CGeneralSettings::GetDefaultLastCursorNr(USHORT* u_pusLastCursorNr)
{
    return Get(u_pusLastCursorNr, USHORT(0));
}
HRESULT CGeneralSettings::SetLastColorPageNr(USHORT u_usLastColorPageNr)
{
    return Set(m_usLastColorPageNr, u_usLastColorPageNr);
}
HRESULT CGeneralSettings::GetLastColorPageNr(USHORT* u_pusLastColorPageNr)
{
    return Get(u_pusLastColorPageNr, m_usLastColorPageNr);
}
HRESULT CGeneralSettings::SetSound(char u_boSound) { return Set(m_boSound, u_boSound); }
HRESULT CGeneralSettings::SetDefaultSound() { return Set(m_boSound, char(0)); }
HRESULT CGeneralSettings::GetSound(char* u_pboSound) { return Get(u_pboSound, m_boSound); }
HRESULT CGeneralSettings::GetDefaultSound(char* u_pboSound) { return Get(u_pboSound, char(0)); }
HRESULT CGeneralSettings::GetInfoMgmtDataDir(BSTR* u_pbstrDataDir)
{
    return GetText(u_pbstrDataDir, m_strInfoMgmtDataDir);
}
HRESULT CGeneralSettings::GetDefaultInfoMgmtDataDir(BSTR* u_pbstrDataDir)
{
    // The default is the constant folder and not the current data folder. The two are equal in a
    // new object, but they separate once the data folder is changed.
    return GetText(u_pbstrDataDir, CString(kDefaultFolder));
}
HRESULT CGeneralSettings::SetInfoMgmtDataDir(BSTR u_bstrDataDir)
{
    return SetText(m_strInfoMgmtDataDir, u_bstrDataDir, true);
}
HRESULT CGeneralSettings::SetDefaultInfoMgmtDataDir() { return Set(m_strInfoMgmtDataDir, CString(kDefaultFolder)); }
HRESULT CGeneralSettings::GetPPMeasureTolerance(double* u_pdbTolerance)
{
    return Get(u_pdbTolerance, m_dbPPMeasureTolerance);
}
HRESULT CGeneralSettings::GetDefaultPPMeasureTolerance(double* u_pdbTolerance)
{
    return Get(u_pdbTolerance, kDefaultPPMeasureTolerance);
}
HRESULT CGeneralSettings::SetPPMeasureTolerance(double u_dbTolerance)
{
    return Set(m_dbPPMeasureTolerance, u_dbTolerance);
}
HRESULT CGeneralSettings::SetDefaultPPMeasureTolerance()
{
    return Set(m_dbPPMeasureTolerance, kDefaultPPMeasureTolerance);
}
HRESULT CGeneralSettings::GetReInitToolbars(char* u_pboReInit) { return Get(u_pboReInit, m_boReInitToolbar); }
HRESULT CGeneralSettings::SetReInitToolbars(char u_boReInit) { return Set(m_boReInitToolbar, u_boReInit); }
HRESULT CGeneralSettings::SetColorModel(_EColorModel u_eColorModel) { return Set(m_eColorModel, u_eColorModel); }
HRESULT CGeneralSettings::GetColorModel(_EColorModel* u_peColorModel) { return Get(u_peColorModel, m_eColorModel); }
HRESULT CGeneralSettings::SetDefaultColorModel() { return Set(m_eColorModel, ColorModel_LAB); }
HRESULT CGeneralSettings::GetDefaultColorModel(_EColorModel* u_peColorModel)
{
    return Get(u_peColorModel, ColorModel_LAB);
}
HRESULT CGeneralSettings::SetCloseSrcFileAuto(char u_boClose) { return Set(m_boCloseSrcFileAuto, u_boClose); }
HRESULT CGeneralSettings::GetCloseSrcFileAuto(char* u_pboClose) { return Get(u_pboClose, m_boCloseSrcFileAuto); }
HRESULT CGeneralSettings::SetDefaultCloseSrcFileAuto() { return Set(m_boCloseSrcFileAuto, char(1)); }
HRESULT CGeneralSettings::GetDefaultCloseSrcFileAuto(char* u_pboClose) { return Get(u_pboClose, char(1)); }
// Answers from the snapshot taken by FindMonitors in the constructor. One display that was split
// into two halves counts as dual head as well.
HRESULT CGeneralSettings::IsDualHead(char* u_pboDualHead) { return Get(u_pboDualHead, m_boDualHead); }
// The number is an index into the monitor list, starting at 0, and is not checked against the list
// here. The check is made when a position is asked for, since the list can be different the next
// time the program runs.
HRESULT CGeneralSettings::SetDualHeadMonitor(int u_inMonitor) { return Set(m_inDualHeadMonitor, u_inMonitor); }
HRESULT CGeneralSettings::GetDualHeadMonitor(int* u_pinMonitor) { return Get(u_pinMonitor, m_inDualHeadMonitor); }
// Uses the stored monitor index on the list found in this run. An index of 1 saved with two
// monitors is refused with OMBRA_E_INDEX when only one is found now, so callers must handle that
// result. The default index 0 selects the first rectangle.
HRESULT CGeneralSettings::GetMonitorPosition(int* pinPosX, int* pinPosY, int* piMonSizeX, int* piMonSizeY)
{
    return MonitorPosition(m_inDualHeadMonitor, pinPosX, pinPosY, piMonSizeX, piMonSizeY, __LINE__);
}
// Has its own index, so the view can be placed on another monitor than the one used by
// GetMonitorPosition. The range rule is the same.
HRESULT CGeneralSettings::GetMonitorPositionForView(int* pinPosX, int* pinPosY, int* piMonSizeX, int* piMonSizeY)
{
    return MonitorPosition(m_inDualHeadMonitorForView, pinPosX, pinPosY, piMonSizeX, piMonSizeY, __LINE__);
}
HRESULT CGeneralSettings::SetBlackIceSpoolDir(BSTR u_bstrSpoolDir)
{
    return SetText(m_strBlackIceSpoolDir, u_bstrSpoolDir, true);
}
HRESULT CGeneralSettings::GetBlackIceSpoolDir(BSTR* u_pbstrSpoolDir)
{
    // A null pointer is accepted here and the call succeeds without doing anything. The other text
    // getters pass their pointer straight on to GetText.
    if (!u_pbstrSpoolDir)
        return S_OK;
    return GetText(u_pbstrSpoolDir, m_strBlackIceSpoolDir);
}
HRESULT CGeneralSettings::SetDockColorInfoStyle(int u_inStyle) { return Set(m_inDockColorInfoStyle, u_inStyle); }
HRESULT CGeneralSettings::GetDockColorInfoStyle(int* u_pinStyle) { return Get(u_pinStyle, m_inDockColorInfoStyle); }
HRESULT CGeneralSettings::SetColorInfoViewMode(int u_inMode) { return Set(m_inColorInfoViewMode, u_inMode); }
HRESULT CGeneralSettings::GetColorInfoViewMode(int* u_pinMode) { return Get(u_pinMode, m_inColorInfoViewMode); }
HRESULT CGeneralSettings::SetImportRes(double u_dbRes) { return Set(m_dbImportRes, u_dbRes); }
HRESULT CGeneralSettings::GetImportRes(double* u_pdbRes) { return Get(u_pdbRes, m_dbImportRes); }
HRESULT CGeneralSettings::SetDefaultImportRes() { return Set(m_dbImportRes, kDefaultImportRes); }
HRESULT CGeneralSettings::GetDefaultImportRes(double* u_pdbRes) { return Get(u_pdbRes, kDefaultImportRes); }
HRESULT CGeneralSettings::SetDoReporting(char u_boReporting) { return Set(m_boDoReporting, u_boReporting); }
HRESULT CGeneralSettings::GetDoReporting(char* u_pboReporting) { return Get(u_pboReporting, m_boDoReporting); }
HRESULT CGeneralSettings::GetLineColor(ULONG* u_pulColor) { return Get(u_pulColor, m_ulLineColor); }
HRESULT CGeneralSettings::GetDefaultLineColor(ULONG* u_pulColor) { return Get(u_pulColor, kDefaultLineColor); }
HRESULT CGeneralSettings::SetLineColor(ULONG u_ulColor) { return Set(m_ulLineColor, u_ulColor); }
HRESULT CGeneralSettings::SetDefaultLineColor() { return Set(m_ulLineColor, kDefaultLineColor); }
HRESULT CGeneralSettings::GetJoiningType(_EJoiningStatus* u_peJoiningType)
{
    return Get(u_peJoiningType, m_eJoiningType);
}
HRESULT CGeneralSettings::GetDefaultJoiningType(_EJoiningStatus* u_peJoiningType)
{
    return Get(u_peJoiningType, JoiningStatus_None);
}
HRESULT CGeneralSettings::SetJoiningType(_EJoiningStatus u_eJoiningType) { return Set(m_eJoiningType, u_eJoiningType); }
HRESULT CGeneralSettings::SetDefaultJoiningType() { return Set(m_eJoiningType, JoiningStatus_None); }
HRESULT CGeneralSettings::GetJoiningColor(ULONG* u_pulColor) { return Get(u_pulColor, m_ulJoiningColor); }
HRESULT CGeneralSettings::GetDefaultJoiningColor(ULONG* u_pulColor) { return Get(u_pulColor, kDefaultJoiningColor); }
HRESULT CGeneralSettings::SetJoiningColor(ULONG u_ulColor) { return Set(m_ulJoiningColor, u_ulColor); }
HRESULT CGeneralSettings::SetDefaultJoiningColor() { return Set(m_ulJoiningColor, kDefaultJoiningColor); }
HRESULT CGeneralSettings::GetLastUsedFilter(BSTR* u_pbstrFilter) { return GetText(u_pbstrFilter, m_strLastUsedFilter); }
HRESULT CGeneralSettings::SetLastUsedFilter(BSTR u_bstrFilter)
{
    // The filter is plain text and not a path, hence false, as for the font name.
    return SetText(m_strLastUsedFilter, u_bstrFilter, false);
}
// The flag starts at 0 and can be changed by the loader registered in the constructor. The save
// side of that registration is empty, so saving the group does not write this value.
HRESULT CGeneralSettings::GetImportAlwaysToPatternDir(char* u_pAlways)
{
    return Get(u_pAlways, m_boImportToPatternDir);
}
HRESULT CGeneralSettings::GetQuickMaskColor(ULONG* u_pulColor) { return Get(u_pulColor, m_ulQuickMaskColor); }
HRESULT CGeneralSettings::GetDefaultQuickMaskColor(ULONG* u_pulColor)
{
    return Get(u_pulColor, kDefaultQuickMaskColor);
}
HRESULT CGeneralSettings::SetQuickMaskColor(ULONG u_ulColor) { return Set(m_ulQuickMaskColor, u_ulColor); }
HRESULT CGeneralSettings::SetDefaultQuickMaskColor() { return Set(m_ulQuickMaskColor, kDefaultQuickMaskColor); }
// Independent of SetDualHeadMonitor and also unchecked at this point; GetMonitorPositionForView
// tests the index against the monitor list.
HRESULT CGeneralSettings::SetDualHeadMonitorForView(int u_inMonitor)
{
    return Set(m_inDualHeadMonitorForView, u_inMonitor);
}
HRESULT CGeneralSettings::GetDualHeadMonitorForView(int* u_pinMonitor)
{
    return Get(u_pinMonitor, m_inDualHeadMonitorForView);
}
