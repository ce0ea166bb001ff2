// The pattern's file set: its names, its archivers, creating a new pattern and opening one.
#include <string>

#include "Basic/APP/FileData/Pattern/PatternObject.h"
#include "Basic/APP/FileData/Pattern/detail/FileSetNames.h"
#include "Includes/OmbraGlobals.h"
#include "Includes/SettingsItf.h"

#define PATTERN_BODY(...) OmbraMethodBody<OmbraCatch::NoMemory>(this, kSource, __LINE__, [&] __VA_ARGS__)
#define PATTERN_BODY_MEMORY(...) OmbraMethodBody<OmbraCatch::All>(this, kSource, __LINE__, [&] __VA_ARGS__)

namespace {

// A new copy of the text into the caller's BSTR (a null text gives null).
void CopyOut(const COmbraBSTR& text, BSTR* out)
{
    if (!out)
        throw new COmbraException(OMBRA_E_NULLPOINTER, CPattern::kSource, __LINE__);
    BSTR copy = text.Copy();
    if (text && !copy)
        throw new COmbraException(OMBRA_E_OUTOFMEMORY, CPattern::kSource, __LINE__);
    *out = copy;
}

// A copy of the caller's text (null stays null).
COmbraBSTR CopyIn(BSTR text)
{
    COmbraBSTR copy(text ? designdoc::MakeBstr(com::BstrView(text)) : COmbraBSTR());
    if (text && !copy)
        throw new COmbraException(OMBRA_E_OUTOFMEMORY, CPattern::kSource, __LINE__);
    return copy;
}

}  // namespace

// ---- Names -------------------------------------------------------------------------------------

COmbraBSTR CPattern::ScratchDir()
{
    CComPtr<IGeneralSettings> settings;
    DllGetOmbraRegistry(&settings);
    // Without a settings store there is no scratch directory to put a read-only pattern's
    // companions in: the name is refused rather than guessed.
    if (!settings)
        throw new COmbraException(OMBRA_E_NULLPOINTER, kSource, __LINE__);
    CComPtr<IMemorySettings> memory;
    ThrowIfFailed(settings->QueryInterface(IID_IMemorySettings, reinterpret_cast<void**>(&memory)), settings);
    COmbraBSTR dir;
    ThrowIfFailed(memory->GetScratchDir(&dir), memory);
    return dir;
}

void CPattern::DeriveCompanionNames()
{
    if (m_ePatternAccess == PatternAccess_Read) {
        COmbraBSTR scratch = ScratchDir();
        designdoc::ReserveReadOnlyCompanions(scratch.View(), m_bstrName.View(), m_bstrTmpName, m_bstrTagName);
        return;
    }
    std::u16string main(m_bstrName.View());
    m_bstrTmpName = designdoc::MakeBstr(main + u".tmp");
    m_bstrTagName = designdoc::MakeBstr(main + u".tag");
}

HRESULT STDMETHODCALLTYPE CPattern::SetName(BSTR u_bstrName)
{
    return PATTERN_BODY({
        COmbraBSTR name = CopyIn(u_bstrName);
        const bool same = designdoc::SameNameIgnoringCase(m_bstrName, name);
        m_bstrName = std::move(name);
        DeriveCompanionNames();
        if (same)
            return S_OK;
        char modified = m_boModified ? 1 : 0;
        return InformObservers(ObserverEvent_PatternChanged, &modified, 1);
    });
}

HRESULT STDMETHODCALLTYPE CPattern::GetName(BSTR* u_pbstrName)
{
    return PATTERN_BODY_MEMORY({ CopyOut(m_bstrName, u_pbstrName); });
}

HRESULT STDMETHODCALLTYPE CPattern::GetTitle(BSTR* u_pbstrTitle)
{
    return PATTERN_BODY_MEMORY({
        if (!u_pbstrTitle)
            throw new COmbraException(OMBRA_E_NULLPOINTER, kSource, __LINE__);
        COmbraBSTR title = designdoc::MakeBstr(designdoc::TitleOf(m_bstrName.View()));
        *u_pbstrTitle = title.Detach();
    });
}

HRESULT STDMETHODCALLTYPE CPattern::GetTagFileName(BSTR* u_pbstrTagFileName)
{
    return PATTERN_BODY_MEMORY({ CopyOut(m_bstrTagName, u_pbstrTagFileName); });
}

HRESULT STDMETHODCALLTYPE CPattern::GetTmpFileName(BSTR* u_pbstrTmpFileName)
{
    return PATTERN_BODY_MEMORY({ CopyOut(m_bstrTmpName, u_pbstrTmpFileName); });
}

HRESULT STDMETHODCALLTYPE CPattern::SetImportName(BSTR u_bstrImportName)
{
    return PATTERN_BODY({ m_bstrImportName = CopyIn(u_bstrImportName); });
}

HRESULT STDMETHODCALLTYPE CPattern::GetImportName(BSTR* u_pbstrImportName)
{
    return PATTERN_BODY_MEMORY({ CopyOut(m_bstrImportName, u_pbstrImportName); });
}

HRESULT STDMETHODCALLTYPE CPattern::SetShapeFlag(char u_boShape)
{
    m_boShape = u_boShape != 0;
    return S_OK;
}

// ---- Access, flags and archivers -----------------------------------------------------------------

HRESULT STDMETHODCALLTYPE CPattern::GetPatternAccess(_EPatternAccess* u_pePatternAccess)
{
    if (!u_pePatternAccess)
        return E_POINTER;
    *u_pePatternAccess = m_ePatternAccess;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CPattern::SetPatternAccess(_EPatternAccess u_ePatternAccess)
{
    m_ePatternAccess = u_ePatternAccess;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CPattern::SetOverwriteFlag(char u_boOverwrite, BSTR u_bstrTmpDstNameFile)
{
    // The copy of the name runs inside the handler: running out of memory is error 1, and the
    // flag and name change together or not at all.
    return PATTERN_BODY_MEMORY({
        COmbraBSTR name = CopyIn(u_bstrTmpDstNameFile);
        m_boOverwrite = u_boOverwrite != 0;
        m_bstrTmpDstName = std::move(name);
    });
}

HRESULT STDMETHODCALLTYPE CPattern::GetOverwriteFlag(char* u_pboOverwrite, BSTR* u_pbstrTmpDstNameFile)
{
    return PATTERN_BODY_MEMORY({
        if (!u_pboOverwrite)
            throw new COmbraException(OMBRA_E_NULLPOINTER, kSource, __LINE__);
        CopyOut(m_bstrTmpDstName, u_pbstrTmpDstNameFile);
        *u_pboOverwrite = m_boOverwrite ? 1 : 0;
    });
}

HRESULT STDMETHODCALLTYPE CPattern::GetArchiver(void** u_ppvArchiver)
{
    if (!u_ppvArchiver)
        return E_POINTER;
    *u_ppvArchiver = &m_mainArchiver;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CPattern::GetTmpArchiver(void** u_ppvArchiver)
{
    if (!u_ppvArchiver)
        return E_POINTER;
    *u_ppvArchiver = &m_tmpArchiver;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CPattern::GetTagArchiver(void** u_ppvArchiver)
{
    if (!u_ppvArchiver)
        return E_POINTER;
    *u_ppvArchiver = &m_tagArchiver;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CPattern::IsArchiverOpen(char* u_pboOpen)
{
    // The temporary archiver tells whether the file set is open: a new pattern's main file is
    // made only by its first save.
    if (!u_pboOpen)
        return E_POINTER;
    *u_pboOpen = m_tmpArchiver.IsOpen() ? 1 : 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CPattern::GetTmpArchiverLength(UINT64* u_puiLength)
{
    return PATTERN_BODY({
        if (!u_puiLength)
            throw new COmbraException(OMBRA_E_NULLPOINTER, kSource, __LINE__);
        *u_puiLength = m_tmpArchiver.GetLength();
    });
}

HRESULT STDMETHODCALLTYPE CPattern::GetTagArchiverLength(UINT64* u_puiLength)
{
    return PATTERN_BODY({
        if (!u_puiLength)
            throw new COmbraException(OMBRA_E_NULLPOINTER, kSource, __LINE__);
        *u_puiLength = m_tagArchiver.GetLength();
    });
}

HRESULT STDMETHODCALLTYPE CPattern::SetWriteDirectlyIntoFile(char u_boWriteDirectlyIntoFile)
{
    return PATTERN_BODY_MEMORY({
        m_boWriteDirectly = u_boWriteDirectlyIntoFile != 0;
        if (m_pHeader)
            ThrowIfFailed(m_pHeader->SetWriteDirectlyIntoFile(u_boWriteDirectlyIntoFile), m_pHeader);
    });
}

// ---- Creating and opening -------------------------------------------------------------------------

HRESULT STDMETHODCALLTYPE CPattern::CreateFile()
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::GetCreationMode(_ECreationMode* u_peCreationMode)
{
    if (!u_peCreationMode)
        return E_POINTER;
    *u_peCreationMode = m_eCreationMode;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CPattern::GetFileLength(UINT64*)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::NewFile(UINT, UINT, double, _EDropKind, double, double, UINT, _EHalftoneMode, _ECompressMode)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::OpenFile(_EPatternAccess)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::OpenFileWithoutBitmap(_EPatternAccess)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::OpenFileWithVariableModelSize(_EPatternAccess, _ELoadModelMode)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::FastOpenFile()
{
    return E_NOTIMPL;
}

