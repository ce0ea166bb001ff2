// CMemorySettings: the group "Memory Settings" (version 211) of the settings store: the memory
// manager's limits and reorganisation values, the scratch and clipboard folders, undo/redo,
// view tiles, shapes, the last copied part and the paste dialog's size mode. Both folders always
// end with a backslash, since callers append file names to them. Making the group creates the
// default scratch folder.
#pragma once

#include "Basic/APP/registryunit/SettingsGroup.h"
#include "Includes/SettingsItf.h"

class CMemorySettings : public CGroupFace<IMemorySettings>, public CSettingsGroup {
public:
    explicit CMemorySettings(COmbraRegistry* owner);

    HRESULT STDMETHODCALLTYPE SetUndoRedoStorageBlockWidth(UINT u_inBlockWidth) override;
    HRESULT STDMETHODCALLTYPE SetDefaultUndoRedoStorageBlockWidth() override;
    HRESULT STDMETHODCALLTYPE GetUndoRedoStorageBlockWidth(UINT* u_pinBlockWidth) override;
    HRESULT STDMETHODCALLTYPE GetDefaultUndoRedoStorageBlockWidth(UINT* u_pinBlockWidth) override;
    HRESULT STDMETHODCALLTYPE SetScratchDir(BSTR u_bstrScratchDir) override;
    HRESULT STDMETHODCALLTYPE SetDefaultScratchDir() override;
    // A null out pointer does nothing.
    HRESULT STDMETHODCALLTYPE GetScratchDir(BSTR* u_pbstrScratchDir) override;
    // The system's temporary folder with "miraLUMEN\", which is created.
    HRESULT STDMETHODCALLTYPE GetDefaultScratchDir(BSTR* u_pbstrScratchDir) override;
    HRESULT STDMETHODCALLTYPE GetPatternBaseMemUsage(UINT* u_puiMegaBytes) override;
    HRESULT STDMETHODCALLTYPE SetPatternBaseMemUsage(UINT u_uiMegaBytes) override;
    HRESULT STDMETHODCALLTYPE GetMaxMemoryUsage(float* u_pflPercent) override;
    HRESULT STDMETHODCALLTYPE GetDefaultMaxMemoryUsage(float* u_pflPercent) override;
    HRESULT STDMETHODCALLTYPE SetDefaultMaxMemoryUsage() override;
    HRESULT STDMETHODCALLTYPE SetMaxMemoryUsage(float u_flPercent) override;
    HRESULT STDMETHODCALLTYPE GetMemIncreasePowerValue(float* u_pflPercent) override;
    HRESULT STDMETHODCALLTYPE SetMemIncreasePowerValue(float u_flPercent) override;
    HRESULT STDMETHODCALLTYPE SetViewTileSize(int u_inViewTileWidth, int u_inViewTileHeight) override;
    HRESULT STDMETHODCALLTYPE SetDefaultViewTileSize() override;
    HRESULT STDMETHODCALLTYPE GetViewTileSize(int* u_pinViewTileWidth, int* u_pinViewTileHeight) override;
    HRESULT STDMETHODCALLTYPE GetDefaultViewTileSize(int* u_pinViewTileWidth, int* u_pinViewTileHeight) override;
    HRESULT STDMETHODCALLTYPE SetClipboardFileDir(BSTR u_bstrClipboardFileDir) override;
    HRESULT STDMETHODCALLTYPE SetDefaultClipboardFileDir() override;
    // A null out pointer does nothing.
    HRESULT STDMETHODCALLTYPE GetClipboardFileDir(BSTR* u_pbstrClipboardFileDir) override;
    HRESULT STDMETHODCALLTYPE GetDefaultClipboardFileDir(BSTR* u_pbstrClipboardFileDir) override;
    HRESULT STDMETHODCALLTYPE SetLastCopyPart(BSTR u_bstrLastCopyPart) override;
    HRESULT STDMETHODCALLTYPE SetDefaultLastCopyPart() override;
    // A null out pointer does nothing.
    HRESULT STDMETHODCALLTYPE GetLastCopyPart(BSTR* u_pbstrLastCopyPart) override;
    // A null BSTR.
    HRESULT STDMETHODCALLTYPE GetDefaultLastCopyPart(BSTR* u_pbstrLastCopyPart) override;
    HRESULT STDMETHODCALLTYPE SetTimeValueForReorgMem(UINT u_uiElapse) override;
    HRESULT STDMETHODCALLTYPE GetTimeValueForReorgMem(UINT* u_puiElapse) override;
    HRESULT STDMETHODCALLTYPE SetThresholdValueForReorgMem(UINT u_uiMB) override;
    HRESULT STDMETHODCALLTYPE GetThresholdValueForReorgMem(UINT* u_puiMB) override;
    HRESULT STDMETHODCALLTYPE GetNrOfShapes(UINT* u_puiNrOfShapes) override;
    HRESULT STDMETHODCALLTYPE SetNrOfShapes(UINT u_uiNrOfShapes) override;
    HRESULT STDMETHODCALLTYPE SetDefaultNrOfShapes() override;
    HRESULT STDMETHODCALLTYPE GetDefaultNrOfShapes(UINT* u_puiNrOfShapes) override;
    HRESULT STDMETHODCALLTYPE GetPasteDialogSizeMode(UINT* u_puiSizeMode) override;
    // Changes memory only: the value is written with the group's next save.
    HRESULT STDMETHODCALLTYPE SetPasteDialogSizeMode(UINT u_uiSizeMode) override;
    HRESULT STDMETHODCALLTYPE GetFreeSpaceForUndoRedo(UINT* u_puiFreeSpaceMB) override;
    HRESULT STDMETHODCALLTYPE SetFreeSpaceForUndoRedo(UINT u_uiFreeSpaceMB) override;
    HRESULT STDMETHODCALLTYPE SetDefaultFreeSpaceForUndoRedo() override;
    HRESULT STDMETHODCALLTYPE GetDefaultFreeSpaceForUndoRedo(UINT* u_puiFreeSpaceMB) override;
    HRESULT STDMETHODCALLTYPE GetMinVirtualSpace(UINT* u_puiFreeSpaceMB) override;
    HRESULT STDMETHODCALLTYPE SetMinVirtualSpace(UINT u_uiFreeSpaceMB) override;
    HRESULT STDMETHODCALLTYPE SetDefaultMinVirtualSpace() override;
    HRESULT STDMETHODCALLTYPE GetDefaultMinVirtualSpace(UINT* u_puiFreeSpaceMB) override;

private:
    // The default scratch folder (created) and the default clipboard folder.
    CString DefaultScratchDir() const;
    // A folder as stored: with a backslash at its end; an empty text gives `fallback`.
    static CString FolderText(const CString& text, const CString& fallback);
    void FolderValue(const char* name, int from, CString& member, CString (CMemorySettings::*fallback)() const);
    CString DefaultClipboardDir() const;
    HRESULT GetHeldText(BSTR* out, const CString& text, int line);

    UINT m_uiUndoRedoStorageBlockWidth;
    CString m_strScratchDir;
    CString m_strClipboardFileDir;
    CString m_strLastCopyPart;
    UINT m_uiPatternBaseMemUsageMB;
    float m_flMaxMemoryUsagePercent;
    float m_flMemIncreasePowerValue;
    int m_inViewTileWidth;
    int m_inViewTileHeight;
    UINT m_uiTimeValueForReorgMem;
    UINT m_uiThresholdValueForReorgMem;
    UINT m_uiNrOfShapes;
    UINT m_uiPasteDialogSizeMode;
    UINT m_uiFreeSpaceForUndoRedo;
    UINT m_uiMinVirtualSpace;
};
