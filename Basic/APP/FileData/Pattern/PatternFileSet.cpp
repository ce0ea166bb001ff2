// The pattern's file set and its opening: only the creation mode is built yet; the other methods
// answer E_NOTIMPL.
#include "Basic/APP/FileData/Pattern/PatternObject.h"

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

HRESULT STDMETHODCALLTYPE CPattern::GetPatternAccess(_EPatternAccess*)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::SetPatternAccess(_EPatternAccess)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::GetFileLength(UINT64*)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::SetOverwriteFlag(char, BSTR)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::GetOverwriteFlag(char*, BSTR*)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::GetArchiver(void**)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::IsArchiverOpen(char*)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::GetTmpArchiver(void**)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::GetTagArchiver(void**)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::GetTagFileName(BSTR*)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::GetTmpFileName(BSTR*)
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

HRESULT STDMETHODCALLTYPE CPattern::SetName(BSTR)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::GetName(BSTR*)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::SetShapeFlag(char)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::GetTitle(BSTR*)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::SetImportName(BSTR)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::GetImportName(BSTR*)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::SetWriteDirectlyIntoFile(char)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::GetTmpArchiverLength(UINT64*)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CPattern::GetTagArchiverLength(UINT64*)
{
    return E_NOTIMPL;
}
