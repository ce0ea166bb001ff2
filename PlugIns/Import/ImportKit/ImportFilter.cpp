/*
 * Puts one COM object in front of several inner filters, chosen by file name. Create fills the
 * owner record and makes the inner filter with it; a query for IImportFilter then hands out that
 * inner object, and SetPattern supplies it with a proxy for the target pattern. Create has to come
 * before SetPattern, since it passes no existing proxy on to the filter it makes. Work that can
 * throw runs inside OmbraMethodBody, whose HRESULT the methods return.
 */
#include "PlugIns/Import/ImportKit/ImportFilter.h"

#include <cstdint>
#include <string>

#include "PlugIns/Import/ImportKit/ImportFilter7000.h"
#include "PlugIns/Import/ImportKit/ImportFilter7000Archive.h"
#include "PlugIns/Import/ImportKit/ImportFilter8000.h"
#include "PlugIns/Import/ImportKit/ImportFilterPUB.h"
#include "PlugIns/Import/ImportKit/ImportFilterStandard.h"
#include "PlugIns/Import/ImportKit/ImportKinds.h"
#include "PlugIns/Import/ImportKit/ModuleTexts.h"
#include "platform/com/Activation.h"
#include "platform/com/BStr.h"
#include "platform/mfc/ModuleState.h"
#include "platform/mfc/StringTable.h"

extern CComModule _Module;

namespace {

constexpr const char* kModuleName = "ImportFilter";

// Variadic because a comma outside parentheses would otherwise split the body into several macro
// arguments. A return inside the body leaves only the lambda.
#define IMPORTFILTER_BODY(...) OmbraMethodBody(this, kModuleName, __LINE__, [&] { __VA_ARGS__ })

// The name must already be in lower case, because the 7000 filter compares its extension exactly.
// A null result means that no filter handles the extension.
std::unique_ptr<importkit::CImportFilterBase> MakeInnerFilter(importkit::ImportOwner& owner,
                                                              const std::string& lowerName)
{
    switch (importkit::KindOfFileName(lowerName)) {
    case importkit::FilterKind::Standard: {
        auto standard = std::make_unique<importkit::CImportFilterStandard>(owner, lowerName);
        standard->SetFlags(owner.rotate, owner.invert);
        return standard;
    }
    case importkit::FilterKind::Image7000:
        return std::make_unique<importkit::CImportFilter7000>(owner, lowerName);
    case importkit::FilterKind::Archive7000:
        return std::make_unique<importkit::CImportFilter7000Archive>(owner, lowerName);
    case importkit::FilterKind::Publication:
        return std::make_unique<importkit::CImportFilterPUB>(owner, lowerName);
    case importkit::FilterKind::Image8000:
        return std::make_unique<importkit::CImportFilter8000>(owner, lowerName);
    default:
        return nullptr;
    }
}

}  // namespace

CImportFilter::CImportFilter()
{
    m_owner.errors = this;
}

CImportFilter::~CImportFilter()
{
    // Left to themselves, members are destroyed in reverse order of declaration, which would
    // release the proxy before the inner filter; the explicit reset turns that round.
    m_pInner.reset();
    m_pProxy.Release();
}

HRESULT WINAPI CImportFilter::QueryInnerFilter(void* self, REFIID, void** object, DWORD_PTR)
{
    auto* filter = static_cast<CImportFilter*>(self);
    if (!filter->m_pInner) {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    IImportFilter* inner = filter->m_pInner.get();
    // This reference belongs to the caller, who has to release it.
    inner->AddRef();
    *object = inner;
    return S_OK;
}

HRESULT CImportFilter::Create(BYTE* u_pbyCreateInfo, unsigned int)
{
    // m_boCreated is set before the inner filter is made, so a constructor that throws still uses
    // up the single Create. An extension without a filter is no error here: m_pInner stays null
    // and the later interface query fails.
    return IMPORTFILTER_BODY({
        if (!u_pbyCreateInfo)
            throw new COmbraException(OMBRA_E_NULLPOINTER, kModuleName, __LINE__);
        // The host calls Create once; a second call keeps the first filter.
        if (m_boCreated)
            throw new COmbraException(OMBRA_E_INVALIDVALUE, kModuleName, __LINE__);
        const auto* info = reinterpret_cast<const ImportCreateInfo*>(u_pbyCreateInfo);
        m_owner.identity = GetUnknown();
        m_owner.combine = info->boCombine;
        m_owner.screenOffset = info->boCombine ? info->inScreenOffset : 0;
        m_owner.rotate = info->byRotate;
        m_owner.invert = info->byInvert;
        const std::string lowerName = importkit::LowerAscii(info->szFileName ? info->szFileName : "");
        m_boCreated = true;
        m_pInner = MakeInnerFilter(m_owner, lowerName);
    });
}

HRESULT CImportFilter::GetModuleDesc(unsigned int* u_puiNrOfSuffixes, BSTR* u_pbstrSuffixes)
{
    if (!u_puiNrOfSuffixes || !u_pbstrSuffixes)
        return E_POINTER;
    // Both results are written last, so a failure leaves the caller's variables untouched. On
    // success the caller owns the BSTR.
    return IMPORTFILTER_BODY({
        LPCSTR text = AfxFindString(_Module.GetResourceInstance(), importkit::kStringModuleDesc);
        const std::string desc = text ? text : "";
        unsigned int groups = 0;
        for (char c : desc) {
            // Counting bytes is enough: in UTF-8 no part of a multi-byte character can equal '#'.
            // A text such as "a#b#" gives 2.
            if (c == '#')
                ++groups;
        }
        BSTR made = com::BstrFromUtf8(desc);
        if (!made)
            throw new COmbraException(OMBRA_E_OUTOFMEMORY, kModuleName, __LINE__);
        *u_puiNrOfSuffixes = groups;
        *u_pbstrSuffixes = made;
    });
}

HRESULT CImportFilter::SetPattern(IPattern* u_pPattern)
{
    // The old proxy goes first, and the new one is stored only after SetData has succeeded, so a
    // failure leaves m_pProxy null and not half set up. A null pattern just drops the proxy held
    // here.
    return IMPORTFILTER_BODY({
        m_pProxy.Release();
        if (!u_pPattern)
            return;
        CComPtr<IPatternProxy> proxy;
        ThrowIfFailedChecked(CoCreateInstance(CLSID_PatternProxy, nullptr, CLSCTX_INPROC_SERVER, IID_IPatternProxy,
                                              reinterpret_cast<void**>(&proxy)),
                             proxy);
        ThrowIfFailed(proxy->SetData(reinterpret_cast<UINT_PTR>(u_pPattern)), proxy);
        m_pProxy = proxy;
        if (m_pInner)
            m_pInner->SetProxy(m_pProxy);
    });
}

HRESULT CImportFilter::GetPattern(IPattern** u_ppPattern)
{
    if (!u_ppPattern)
        return E_POINTER;
    *u_ppPattern = nullptr;
    return S_OK;
}
