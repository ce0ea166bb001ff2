// The pattern object's life: construction, the sub-objects made with it, the explicit teardown,
// the final release and destruction.
#include "Basic/APP/FileData/Pattern/PatternObject.h"

#include "Basic/APP/FileData/Pattern/detail/SubObjects.h"
#include "platform/com/Activation.h"

namespace {

// Ends a sub-object after a failed construction; its own failure changes nothing then.
template <class Itf>
void EndQuietly(CComPtr<Itf>& member) noexcept
{
    try {
        designdoc::EndSubObject(member);
    } catch (COmbraException* e) {
        e->Delete();
    } catch (...) {
    }
    member.Release();
}

}  // namespace

CPattern::CPattern()
{
    // Both overlay calculation methods follow the display modes (both Normal, so Simple); the
    // module lock is taken by the object wrapper once this has run.
    m_eOverlayCalcMethod = m_eDisplayMode == DisplayMode_Overlay ? OverlayCalcMethod_Complex : OverlayCalcMethod_Simple;
    m_eAlternativeOverlayCalcMethod =
        m_eAlternativeDisplayMode == DisplayMode_Overlay ? OverlayCalcMethod_Complex : OverlayCalcMethod_Simple;
    m_uiMarkColor = 0xFF000000u;
}

CPattern::~CPattern()
{
    while (!m_cmdEntries.empty())
        m_cmdEntries.pop_front();
}

HRESULT CPattern::OwnFinalConstruct()
{
    HRESULT hr = m_pRawData.CoCreateInstance(CLSID_RawData, nullptr, CLSCTX_INPROC_SERVER);
    if (FAILED(hr))
        return hr;
    try {
        if (!m_pPolygonTag)
            ThrowIfFailedChecked(m_pPolygonTag.CoCreateInstance(CLSID_PolygonTag, nullptr, CLSCTX_INPROC_SERVER), nullptr);
        if (!m_pAutoCutTag)
            ThrowIfFailedChecked(m_pAutoCutTag.CoCreateInstance(CLSID_AutoCutTag, nullptr, CLSCTX_INPROC_SERVER), nullptr);
        if (!m_pProfile)
            ThrowIfFailedChecked(m_pProfile.CoCreateInstance(CLSID_LyrEmbeddedProfile, nullptr, CLSCTX_INPROC_SERVER),
                                 nullptr);
        designdoc::CreateVectorObjList(m_pVectorObjList, Self());
        designdoc::CreateEmbeddedObjList(m_pEmbeddedObjList, Self());
        ThrowIfFailed(m_pRawData->SetPattern(Self()), m_pRawData);
    } catch (COmbraException* e) {
        // The error record stays untouched; the creation fails as a whole.
        e->Delete();
        EndConstructed();
        return E_UNEXPECTED;
    } catch (...) {
        EndConstructed();
        return E_UNEXPECTED;
    }
    return S_OK;
}

// The raw data and the two lists hold references on themselves (and on this pattern) until
// they are ended, so a failed construction ends them rather than leave them alive.
void CPattern::EndConstructed() noexcept
{
    EndQuietly(m_pEmbeddedObjList);
    EndQuietly(m_pVectorObjList);
    EndQuietly(m_pRawData);
    m_pProfile.Release();
    m_pAutoCutTag.Release();
    m_pPolygonTag.Release();
}

void CPattern::FinalRelease()
{
    m_overlayStruct.clear();
    m_overlayStruct.shrink_to_fit();
    m_eyeDropper.clear();
    m_eyeDropper.shrink_to_fit();
    if (!m_mainArchiver.IsOpen())
        return;
    for (CBinFileArchiver* archiver : {static_cast<CBinFileArchiver*>(&m_mainArchiver), &m_tmpArchiver, &m_tagArchiver}) {
        try {
            archiver->Close();
        } catch (COmbraException* e) {
            e->Delete();
        } catch (...) {
        }
    }
}

HRESULT STDMETHODCALLTYPE CPattern::GetFinalDestroy(IFinalDestroy** u_ppIFinalDestroy)
{
    return OmbraMethodBody<OmbraCatch::NoMemory>(this, kSource, __LINE__,
                                                 [&] { return GetFinalDestroyImpl(u_ppIFinalDestroy); });
}

HRESULT STDMETHODCALLTYPE CPattern::GetFinalDestroyUnMshld(int*)
{
    return E_NOTIMPL;
}

// Every step runs even when an earlier one fails, and every ended member is null afterwards: a
// sub-object whose teardown fails must not keep the others alive or leave a dangling member.
// The first failure is kept in the record and gives E_FAIL; otherwise the result is that of the
// destroy notification. The overview, the tags, the profile, the repeater and the quick-mask
// manager are left to the destructor.
HRESULT STDMETHODCALLTYPE CPattern::Destroy()
{
    HRESULT notified = S_OK;
    bool failed = false;
    HRESULT hr = OmbraMethodBody<OmbraCatch::NoMemory>(this, kSource, __LINE__, [&] {
        CloseFile(FALSE);
        notified = InformObservers(ObserverEvent_Destroy, nullptr, 0);
        for (ULONG i = 0; i < m_renderingObjs.GetCount(); ++i)
            m_renderingObjs.ReleaseAt(i);
        auto end = [&](auto& member, int line) {
            try {
                designdoc::EndSubObject(member);
            } catch (COmbraException* e) {
                if (!failed)
                    OmbraExc2Error(&m_pError, e);
                e->Delete();
                failed = true;
            } catch (...) {
                if (!failed)
                    SetError(OMBRA_E_EXCEPTION, line, kSource);
                failed = true;
            }
        };
        end(m_pColorInfo, __LINE__);
        end(m_pComments, __LINE__);
        end(m_pEmbeddedObjList, __LINE__);
        end(m_pRawData, __LINE__);
        end(m_pVectorObjList, __LINE__);
        end(m_pHeader, __LINE__);
        RemoveAllObservers();
    });
    if (FAILED(hr) || failed)
        return E_FAIL;
    return notified;
}

HRESULT STDMETHODCALLTYPE CPattern::InformedAction(ULONG, _EObserverEvent, void*, int)
{
    return S_OK;
}

void CPattern::Inform(_EObserverEvent reason, const void* data, int size)
{
    ThrowIfFailed(InformObservers(reason, const_cast<void*>(data), size), Observed());
}
