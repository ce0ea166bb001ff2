/*
 * Opens the source file while the filter is constructed and keeps a failed open as number, cause
 * and text, so that a later reading step can raise the same failure again. Reference counting and
 * every interface but IImportFilter go to the owning component, so both act as one COM object.
 * Derived filters store the geometry that the getters report, which is zero until then. The
 * default PreImportLines passes the file's colours to the target pattern and needs the proxy to be
 * set first.
 */
#include "PlugIns/Import/ImportKit/ImportFilterBase.h"

#include <utility>

#include "Includes/OmbraException.h"
#include "platform/com/Activation.h"
#include "platform/com/BStr.h"

namespace importkit {

namespace {

constexpr int kErrorEmptyFileName = 4550;

}  // namespace

// Framework exceptions are thrown by pointer, so the handler that ends one must call Delete on it.
void RaiseWithText(int error, const std::string& text, const char* module, int line)
{
    auto* e = new COmbraException(error, module, line);
    e->SetLangIndepString(text.c_str());
    throw e;
}

// The open runs in the body because it needs the file name, the module name and the owner's error
// record. The owner must therefore be filled before construction and must outlive the filter,
// whose destructor writes to the same record.
CImportFilterBase::CImportFilterBase(ImportOwner& owner, std::string lowerFileName, const char* moduleName)
    : m_fileName(std::move(lowerFileName)), m_owner(owner), m_moduleName(moduleName)
{
    OpenSource();
}

CImportFilterBase::~CImportFilterBase()
{
    m_pProxy.Release();
    // An exception leaving a destructor would end the process, so a failed close goes into the
    // owner's record instead.
    try {
        if (m_archiver.IsOpen())
            m_archiver.Close();
    } catch (COmbraException* e) {
        OmbraExc2Error(&m_owner.errors->m_pError, e);
        e->Delete();
    }
}

void CImportFilterBase::OpenSource()
{
    try {
        if (m_archiver.IsOpen())
            m_archiver.Close();
        if (m_fileName.empty())
            throw new COmbraException(kErrorEmptyFileName, m_moduleName, __LINE__);
        m_archiver.Open(m_fileName.c_str(), FileService_File64,
                        CFileArchiver::kModeRead | CFileArchiver::kShareDenyWrite);
    } catch (COmbraException* e) {
        // Kept so that every reading step fails with the open's own record, not with a read on
        // a closed file.
        m_openError = e->GetError();
        m_openCause = e->GetFileExceptionCause();
        m_openText = com::BstrToUtf8(e->GetLangIndepString());
        OmbraExc2Error(&m_owner.errors->m_pError, e);
        e->Delete();
        // Closing can fail as well. That second exception is dropped, because the record and the
        // kept members already describe the failed open, which is the cause worth reporting.
        try {
            if (m_archiver.IsOpen())
                m_archiver.Close();
        } catch (COmbraException* closing) {
            closing->Delete();
        }
    }
}

void CImportFilterBase::ThrowIfNotOpen() const
{
    if (m_openError == 0)
        return;
    // The exception of the open was deleted after its details were copied, so each call builds a
    // new one from the kept values.
    auto* e = new COmbraException(m_openError, m_openCause, m_moduleName, __LINE__);
    if (!m_openText.empty())
        e->SetLangIndepString(m_openText.c_str());
    throw e;
}

// The returned pointer is borrowed: no reference is added, and it is valid only while m_pProxy
// holds the proxy.
IPatternProxy* CImportFilterBase::NeedProxy() const
{
    if (!m_pProxy)
        throw new COmbraException(OMBRA_E_EXCEPTION, m_moduleName, __LINE__);
    return m_pProxy;
}

// ---- IUnknown ---------------------------------------------------------------------------------

HRESULT CImportFilterBase::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    if (iid == IID_IImportFilter) {
        *object = static_cast<IImportFilter*>(this);
        AddRef();
        return S_OK;
    }
    // IUnknown is answered by the component too, which keeps the COM rule that one object has one
    // identity whichever interface is asked.
    return m_owner.identity->QueryInterface(iid, object);
}

ULONG CImportFilterBase::AddRef()
{
    return m_owner.identity->AddRef();
}

// The count belongs to the component, so this call never deletes the filter directly.
ULONG CImportFilterBase::Release()
{
    return m_owner.identity->Release();
}

// ---- IImportFilter ----------------------------------------------------------------------------

HRESULT CImportFilterBase::ReadImportHeader()
{
    return S_OK;
}

HRESULT CImportFilterBase::PreImportLines()
{
    return FilterBody(__LINE__, [&] { ScreensAndColours(); });
}

HRESULT CImportFilterBase::ImportLine(unsigned int, ILineData*, unsigned int, unsigned int, short)
{
    return S_OK;
}

HRESULT CImportFilterBase::PostImportLines()
{
    return S_OK;
}

HRESULT CImportFilterBase::CleanUp()
{
    return S_OK;
}

HRESULT CImportFilterBase::GetResX(double* u_pdbResX)
{
    if (!u_pdbResX)
        return E_POINTER;
    *u_pdbResX = ResX();
    return S_OK;
}

HRESULT CImportFilterBase::GetResY(double* u_pdbResY)
{
    if (!u_pdbResY)
        return E_POINTER;
    *u_pdbResY = ResY();
    return S_OK;
}

HRESULT CImportFilterBase::GetWidthPixel(unsigned int* u_puiWidth)
{
    if (!u_puiWidth)
        return E_POINTER;
    *u_puiWidth = static_cast<unsigned int>(Width());
    return S_OK;
}

HRESULT CImportFilterBase::GetHeightPixel(unsigned int* u_puiHeight)
{
    if (!u_puiHeight)
        return E_POINTER;
    *u_puiHeight = static_cast<unsigned int>(Height());
    return S_OK;
}

HRESULT CImportFilterBase::GetDropMM(double* u_pdbDrop)
{
    if (!u_pdbDrop)
        return E_POINTER;
    *u_pdbDrop = DropMM();
    return S_OK;
}

HRESULT CImportFilterBase::GetDropKind(_EDropKind* u_peDropKind)
{
    if (!u_peDropKind)
        return E_POINTER;
    *u_peDropKind = DropKind_Side;
    return S_OK;
}

HRESULT CImportFilterBase::GetCreationModeForFirstModel(_EHalftoneMode* u_peHalftoneMode,
                                                        _ECompressMode* u_peCompressMode)
{
    if (!u_peHalftoneMode || !u_peCompressMode)
        return E_POINTER;
    *u_peHalftoneMode = HalftoneMode_0;
    *u_peCompressMode = CompressMode_Default;
    return S_OK;
}

HRESULT CImportFilterBase::GetColorMode(_EColorMode* u_peColorMode)
{
    if (!u_peColorMode)
        return E_POINTER;
    *u_peColorMode = ColorMode_None;
    return S_OK;
}

HRESULT CImportFilterBase::GetTrcOverview(unsigned int* u_puiWidth, unsigned int* u_puiHeight,
                                          unsigned int** u_ppTrcBuffer)
{
    // Null pointers are refused before FilterBody, so they return E_POINTER and leave no entry in
    // the error record.
    if (!u_puiWidth || !u_puiHeight || !u_ppTrcBuffer)
        return E_POINTER;
    return FilterBody(__LINE__, [&] { GetOverview(u_ppTrcBuffer, u_puiWidth, u_puiHeight); });
}

// ---- the base's own operations ----------------------------------------------------------------

_ECompressMode CImportFilterBase::CompressModeOfColor(int) const
{
    return CompressMode_Default;
}

uint16_t CImportFilterBase::ColorCount() const
{
    return 0;
}

int CImportFilterBase::ShadesOfColor(int) const
{
    return 256;
}

void CImportFilterBase::GetOverview(unsigned int** buffer, unsigned int* width, unsigned int* height)
{
    *buffer = nullptr;
    *width = 0;
    *height = 0;
}

// Colour i goes to screen offset + i: existing screens are overwritten, further ones are appended.
// With 2 screens, offset 0 and 4 colours, colours 0 and 1 go to screens 0 and 1, and colours 2 and
// 3 are added.
void CImportFilterBase::ScreensAndColours()
{
    IPatternProxy* proxy = NeedProxy();
    CComPtr<IBaseColor> colour;  // A: the colours from 1 on
    CComPtr<IBaseColor> first;   // B: colour 0
    ThrowIfFailedChecked(CoCreateInstance(CLSID_BaseColor, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseColor,
                                          reinterpret_cast<void**>(&colour)),
                         colour);
    // Colour 0 has its own object, so a FillBaseColor that leaves index 0 alone passes on the
    // colour of a new object.
    ThrowIfFailedChecked(CoCreateInstance(CLSID_BaseColor, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseColor,
                                          reinterpret_cast<void**>(&first)),
                         first);
    // The count is read once, before anything is added. Once a colour lies beyond it, all later
    // colours are appended as well, in file order.
    unsigned short screens = 0;
    ThrowIfFailed(proxy->GetNrOfScreens(&screens), proxy);
    const int32_t offset = m_owner.screenOffset;
    // With any other offset, colour 0 of the file is not written at all.
    if (offset == 0) {
        FillBaseColor(0, first, 0xFFFF);
        ThrowIfFailed(proxy->SetColor(0, first, 0), proxy);
    }
    const uint16_t count = ColorCount();
    // A count of 0 or 1 skips the loop, so the default ColorCount adds no screens.
    for (int i = 1; i < count; ++i) {
        FillBaseColor(i, colour, 0xFFFF);
        const auto screen = static_cast<uint16_t>(offset + i);
        if (screen < screens) {
            ThrowIfFailed(proxy->SetColor(screen, colour, 0), proxy);
            ThrowIfFailed(proxy->SetNrOfShades(screen, static_cast<unsigned short>(ShadesOfColor(i))), proxy);
        } else {
            // Only exactly 2 shades make a bilevel screen; any other number gives the 256-shade
            // mode.
            const _EHalftoneMode mode = ShadesOfColor(i) == 2 ? HalftoneMode_2 : HalftoneMode_256;
            ThrowIfFailed(proxy->AddScreen(colour, mode, CompressModeOfColor(i)), proxy);
        }
    }
}

}  // namespace importkit
