/*
 * Keeps the preferences for memory use, such as undo storage, view tiles, memory limits and the
 * scratch and clipboard folders, and ties each to a named entry of the settings store. The
 * constructor first gives the members their start values and then registers them by reference, so
 * that loading and saving work directly on the members. Callers reach them through short setters
 * and getters, most of which hand over to shared helpers. The two folders take one more step:
 * FolderText gives them a closing backslash both on loading and on setting, so code that joins a
 * file name to them can rely on it.
 */
#include "Basic/APP/registryunit/MemorySettings.h"

#include "Basic/APP/registryunit/OmbraRegistry.h"
#include "Includes/OmbraGlobals.h"
#include "platform/com/AllocSysString.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/File.h"

namespace {

// The named defaults are shared by the constructor and the default calls, which keeps the start
// value and the reported default equal. Start values written directly in the constructor belong to
// settings that have no default calls.
constexpr UINT kDefaultBlockWidth = 100;
constexpr float kDefaultMaxMemoryUsage = 75.0f;
constexpr int kDefaultTileWidth = 256;
// Negative, so the tile sizes have to stay signed int, although the counts around them are UINT.
constexpr int kDefaultTileHeight = -1;
constexpr UINT kDefaultNrOfShapes = 21;
constexpr UINT kDefaultFreeSpace = 500;
constexpr UINT kDefaultMinVirtualSpace = 500;
constexpr const char* kDefaultClipboardDir = "C:\\";

}  // namespace

// DefaultScratchDir is called while members are still being constructed. That works because it
// reads no member, and it has to stay that way. The file name given to the base complements the
// line numbers that the methods pass along.
CMemorySettings::CMemorySettings(COmbraRegistry* owner)
    : CGroupFace<IMemorySettings>(owner->Identity()),
      CSettingsGroup(owner, 211, "Memory Settings", __FILE__),
      m_uiUndoRedoStorageBlockWidth(kDefaultBlockWidth),
      m_strScratchDir(DefaultScratchDir()),
      m_strClipboardFileDir(kDefaultClipboardDir),
      m_uiPatternBaseMemUsageMB(2),
      m_flMaxMemoryUsagePercent(kDefaultMaxMemoryUsage),
      m_flMemIncreasePowerValue(0.8f),
      m_inViewTileWidth(kDefaultTileWidth),
      m_inViewTileHeight(kDefaultTileHeight),
      m_uiTimeValueForReorgMem(0x493E0),
      m_uiThresholdValueForReorgMem(20),
      m_uiNrOfShapes(kDefaultNrOfShapes),
      m_uiPasteDialogSizeMode(2),
      m_uiFreeSpaceForUndoRedo(kDefaultFreeSpace),
      m_uiMinVirtualSpace(kDefaultMinVirtualSpace)
{
    // The text is the key in the store, so its spelling must stay as it is, or values already
    // saved are no longer found. The number is the group version from which the entry exists; the
    // highest one here, 211, equals the version of the group.
    Value("UndoRedoStorage block width", 100, m_uiUndoRedoStorageBlockWidth);
    FolderValue("ScratchDirectory", 100, m_strScratchDir, &CMemorySettings::DefaultScratchDir);
    Value("PatternBaseMemUsageMB", 100, m_uiPatternBaseMemUsageMB);
    Value("MemIncreasePowerValue", 100, m_flMemIncreasePowerValue);
    Value("View tile width", 100, m_inViewTileWidth);
    Value("View tile height", 100, m_inViewTileHeight);
    FolderValue("ClipboardFileDirectory", 200, m_strClipboardFileDir, &CMemorySettings::DefaultClipboardDir);
    // Registered by hand because this text is no folder: it gets neither a closing backslash nor a
    // fallback.
    Custom(
        "LastCopyPart", 200,
        [this](CRegistryArchiver& a) {
            // A missing entry reads as an empty text.
            CString text;
            a.LoadValueString("LastCopyPart", text);
            m_strLastCopyPart = text;
        },
        [this](CRegistryArchiver& a) { a.SaveValueString("LastCopyPart", m_strLastCopyPart); });
    Value("MaxMemoryUsagePercent", 200, m_flMaxMemoryUsagePercent);
    Value("Threshold Value (MB)", 200, m_uiThresholdValueForReorgMem);
    // The start value 0x493E0 is 300000, which in the milliseconds of the entry name makes five
    // minutes.
    Value("Timeout Value (milisec)", 200, m_uiTimeValueForReorgMem);
    Value("Number of shapes", 200, m_uiNrOfShapes);
    Value("Minimize paste dialog", 200, m_uiPasteDialogSizeMode);
    Value("UndoRedo FreeSpace (MB)", 210, m_uiFreeSpaceForUndoRedo);
    Value("Minimal virtual space (MB)", 211, m_uiMinVirtualSpace);
}

CString CMemorySettings::DefaultScratchDir() const
{
    char temp[2048] = {};
    // sizeof gives bytes, which equals the number of characters only because temp is a char array.
    // If the path does not fit, GetTempPath returns the size it needs, which is not below 2048,
    // and the text is dropped; if it fails it returns 0 and temp is still empty.
    const DWORD length = GetTempPath(sizeof(temp), temp);
    CString path(length < sizeof(temp) ? temp : "");
    AppendToPath(path, "miraLUMEN\\");
    // Every call has this side effect, so merely asking for the default also creates the folder.
    // CreateDirectory makes the last level only; the folder above it must exist.
    CreateDirectory(path, nullptr);  // an existing folder is fine
    return path;
}

CString CMemorySettings::DefaultClipboardDir() const
{
    // A method and not just the constant, because FolderValue expects a pointer to a member
    // function that yields the fallback.
    return CString(kDefaultClipboardDir);
}

CString CMemorySettings::FolderText(const CString& text, const CString& fallback)
{
    // An empty folder would become "\", the root of the file system, with the callers' file
    // names beside it; the default folder stands in for it.
    if (text.IsEmpty())
        return fallback;
    // Comparing the last byte is enough for UTF-8, where the byte of a backslash never occurs
    // inside a longer character.
    if (text[text.GetLength() - 1] == '\\')
        return text;
    // "D:\temp" becomes "D:\temp\", and "D:" becomes "D:\", the root of the drive and not its
    // current folder.
    CString folder = text;
    folder += "\\";
    return folder;
}

void CMemorySettings::FolderValue(const char* name, int from, CString& member,
                                  CString (CMemorySettings::*fallback)() const)
{
    // The lambdas outlive this call and keep the name pointer and a reference to the member. The
    // name must therefore be a literal or live as long, and the object must stay where it is.
    Custom(
        name, from,
        [this, name, &member, fallback](CRegistryArchiver& a) {
            CString text;
            a.LoadValueString(name, text);
            // Checked before the member is touched, so a bad entry leaves the earlier value in
            // place, and the next save writes that value over the entry.
            if (!win32::IsValidUtf8(std::string_view(static_cast<LPCSTR>(text), text.GetLength()))) {
                Log(std::string("\"") + name + "\" in \"Memory Settings\" is not valid UTF-8; the value is kept");
                return;
            }
            // The fallback is worked out at each load, even when the text is not empty, since
            // arguments are evaluated before the call. For the scratch folder this also creates
            // the default folder.
            member = FolderText(text, (this->*fallback)());
        },
        [name, &member](CRegistryArchiver& a) { a.SaveValueString(name, member); });
}

HRESULT CMemorySettings::GetHeldText(BSTR* out, const CString& text, int line)
{
    // A null pointer counts as success and nothing is written. GetDefaultClipboardFileDir does not
    // come through here but calls GetText directly.
    if (!out)
        return S_OK;
    return GetText(out, text, line);
}

HRESULT CMemorySettings::SetUndoRedoStorageBlockWidth(UINT u_inBlockWidth)
{
    return Set(m_uiUndoRedoStorageBlockWidth, u_inBlockWidth);
}
HRESULT CMemorySettings::SetDefaultUndoRedoStorageBlockWidth() { return Set(m_uiUndoRedoStorageBlockWidth, kDefaultBlockWidth); }
HRESULT CMemorySettings::GetUndoRedoStorageBlockWidth(UINT* u_pinBlockWidth)
{
    return Get(u_pinBlockWidth, m_uiUndoRedoStorageBlockWidth);
}
HRESULT CMemorySettings::GetDefaultUndoRedoStorageBlockWidth(UINT* u_pinBlockWidth) { return Get(u_pinBlockWidth, kDefaultBlockWidth); }

HRESULT CMemorySettings::SetScratchDir(BSTR u_bstrScratchDir)
{
    return Run(__LINE__, [&] {
        // The same rule as the load: a folder without its closing backslash would put the
        // callers' files beside it ("D:\tempPreview0.lyr").
        m_strScratchDir = FolderText(TextOf(u_bstrScratchDir, true, __LINE__), DefaultScratchDir());
        SaveGroup();
    });
}
HRESULT CMemorySettings::SetDefaultScratchDir()
{
    return Run(__LINE__, [&] {
        // Computed anew, so a temporary path that has changed since the start is picked up.
        m_strScratchDir = DefaultScratchDir();
        SaveGroup();
    });
}
HRESULT CMemorySettings::GetScratchDir(BSTR* u_pbstrScratchDir) { return GetHeldText(u_pbstrScratchDir, m_strScratchDir, __LINE__); }
HRESULT CMemorySettings::GetDefaultScratchDir(BSTR* u_pbstrScratchDir)
{
    return Run(__LINE__, [&] {
        NotNull(u_pbstrScratchDir);
        // The copy is made and tested before the caller's pointer is written, so a failed
        // allocation is noticed while the caller's variable is still untouched.
        BSTR copy = AllocSysString(DefaultScratchDir());
        if (!copy)
            Fail(OMBRA_E_EXCEPTION, __LINE__);
        *u_pbstrScratchDir = copy;
    });
}

HRESULT CMemorySettings::GetPatternBaseMemUsage(UINT* u_puiMegaBytes) { return Get(u_puiMegaBytes, m_uiPatternBaseMemUsageMB); }
HRESULT CMemorySettings::SetPatternBaseMemUsage(UINT u_uiMegaBytes) { return Set(m_uiPatternBaseMemUsageMB, u_uiMegaBytes); }
HRESULT CMemorySettings::GetMaxMemoryUsage(float* u_pflPercent) { return Get(u_pflPercent, m_flMaxMemoryUsagePercent); }
HRESULT CMemorySettings::GetDefaultMaxMemoryUsage(float* u_pflPercent) { return Get(u_pflPercent, kDefaultMaxMemoryUsage); }
HRESULT CMemorySettings::SetDefaultMaxMemoryUsage() { return Set(m_flMaxMemoryUsagePercent, kDefaultMaxMemoryUsage); }
HRESULT CMemorySettings::SetMaxMemoryUsage(float u_flPercent) { return Set(m_flMaxMemoryUsagePercent, u_flPercent); }
HRESULT CMemorySettings::GetMemIncreasePowerValue(float* u_pflPercent) { return Get(u_pflPercent, m_flMemIncreasePowerValue); }
HRESULT CMemorySettings::SetMemIncreasePowerValue(float u_flPercent) { return Set(m_flMemIncreasePowerValue, u_flPercent); }

HRESULT CMemorySettings::SetViewTileSize(int u_inViewTileWidth, int u_inViewTileHeight)
{
    // Both values are kept: a height given by the caller is not silently dropped.
    return Set2(m_inViewTileWidth, m_inViewTileHeight, u_inViewTileWidth, u_inViewTileHeight);
}
HRESULT CMemorySettings::SetDefaultViewTileSize() { return SetViewTileSize(kDefaultTileWidth, kDefaultTileHeight); }
HRESULT CMemorySettings::GetViewTileSize(int* u_pinViewTileWidth, int* u_pinViewTileHeight)
{
    return Get2(u_pinViewTileWidth, u_pinViewTileHeight, m_inViewTileWidth, m_inViewTileHeight);
}
HRESULT CMemorySettings::GetDefaultViewTileSize(int* u_pinViewTileWidth, int* u_pinViewTileHeight)
{
    return Get2(u_pinViewTileWidth, u_pinViewTileHeight, kDefaultTileWidth, kDefaultTileHeight);
}

HRESULT CMemorySettings::SetClipboardFileDir(BSTR u_bstrClipboardFileDir)
{
    return Run(__LINE__, [&] {
        // An empty text selects "C:\" here, the same outcome as loading an empty entry.
        m_strClipboardFileDir = FolderText(TextOf(u_bstrClipboardFileDir, true, __LINE__), DefaultClipboardDir());
        SaveGroup();
    });
}
HRESULT CMemorySettings::SetDefaultClipboardFileDir() { return Set(m_strClipboardFileDir, DefaultClipboardDir()); }
HRESULT CMemorySettings::GetClipboardFileDir(BSTR* u_pbstrClipboardFileDir)
{
    return GetHeldText(u_pbstrClipboardFileDir, m_strClipboardFileDir, __LINE__);
}
HRESULT CMemorySettings::GetDefaultClipboardFileDir(BSTR* u_pbstrClipboardFileDir)
{
    return GetText(u_pbstrClipboardFileDir, DefaultClipboardDir());
}

HRESULT CMemorySettings::SetLastCopyPart(BSTR u_bstrLastCopyPart) { return SetText(m_strLastCopyPart, u_bstrLastCopyPart, false); }
HRESULT CMemorySettings::SetDefaultLastCopyPart() { return Set(m_strLastCopyPart, CString()); }
HRESULT CMemorySettings::GetLastCopyPart(BSTR* u_pbstrLastCopyPart) { return GetHeldText(u_pbstrLastCopyPart, m_strLastCopyPart, __LINE__); }
HRESULT CMemorySettings::GetDefaultLastCopyPart(BSTR* u_pbstrLastCopyPart)
{
    // In COM a null BSTR stands for an empty string, which matches the empty text set by
    // SetDefaultLastCopyPart. The cast gives the template a BSTR to work with, as a bare nullptr
    // has a type of its own.
    return Get(u_pbstrLastCopyPart, static_cast<BSTR>(nullptr));
}

HRESULT CMemorySettings::SetTimeValueForReorgMem(UINT u_uiElapse) { return Set(m_uiTimeValueForReorgMem, u_uiElapse); }
HRESULT CMemorySettings::GetTimeValueForReorgMem(UINT* u_puiElapse) { return Get(u_puiElapse, m_uiTimeValueForReorgMem); }
HRESULT CMemorySettings::SetThresholdValueForReorgMem(UINT u_uiMB) { return Set(m_uiThresholdValueForReorgMem, u_uiMB); }
HRESULT CMemorySettings::GetThresholdValueForReorgMem(UINT* u_puiMB) { return Get(u_puiMB, m_uiThresholdValueForReorgMem); }
HRESULT CMemorySettings::GetNrOfShapes(UINT* u_puiNrOfShapes) { return Get(u_puiNrOfShapes, m_uiNrOfShapes); }
HRESULT CMemorySettings::SetNrOfShapes(UINT u_uiNrOfShapes) { return Set(m_uiNrOfShapes, u_uiNrOfShapes); }
HRESULT CMemorySettings::SetDefaultNrOfShapes() { return Set(m_uiNrOfShapes, kDefaultNrOfShapes); }
HRESULT CMemorySettings::GetDefaultNrOfShapes(UINT* u_puiNrOfShapes) { return Get(u_puiNrOfShapes, kDefaultNrOfShapes); }
HRESULT CMemorySettings::GetPasteDialogSizeMode(UINT* u_puiSizeMode) { return Get(u_puiSizeMode, m_uiPasteDialogSizeMode); }
HRESULT CMemorySettings::SetPasteDialogSizeMode(UINT u_uiSizeMode)
{
    // Changes the member without saving the group. The value is registered in the constructor, so
    // it reaches the store when some other call saves.
    m_uiPasteDialogSizeMode = u_uiSizeMode;
    return S_OK;
}
HRESULT CMemorySettings::GetFreeSpaceForUndoRedo(UINT* u_puiFreeSpaceMB) { return Get(u_puiFreeSpaceMB, m_uiFreeSpaceForUndoRedo); }
HRESULT CMemorySettings::SetFreeSpaceForUndoRedo(UINT u_uiFreeSpaceMB) { return Set(m_uiFreeSpaceForUndoRedo, u_uiFreeSpaceMB); }
HRESULT CMemorySettings::SetDefaultFreeSpaceForUndoRedo() { return Set(m_uiFreeSpaceForUndoRedo, kDefaultFreeSpace); }
HRESULT CMemorySettings::GetDefaultFreeSpaceForUndoRedo(UINT* u_puiFreeSpaceMB) { return Get(u_puiFreeSpaceMB, kDefaultFreeSpace); }
HRESULT CMemorySettings::GetMinVirtualSpace(UINT* u_puiFreeSpaceMB) { return Get(u_puiFreeSpaceMB, m_uiMinVirtualSpace); }
HRESULT CMemorySettings::SetMinVirtualSpace(UINT u_uiFreeSpaceMB) { return Set(m_uiMinVirtualSpace, u_uiFreeSpaceMB); }
HRESULT CMemorySettings::SetDefaultMinVirtualSpace() { return Set(m_uiMinVirtualSpace, kDefaultMinVirtualSpace); }
HRESULT CMemorySettings::GetDefaultMinVirtualSpace(UINT* u_puiFreeSpaceMB) { return Get(u_puiFreeSpaceMB, kDefaultMinVirtualSpace); }
