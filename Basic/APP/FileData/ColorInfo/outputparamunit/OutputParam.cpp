/*
 * Ties one parameter set to a pattern and an owner and manages how long those ties last. Create
 * copies its input record, registers with both, builds the set for the mode and fits the drop to
 * it; a failure on the way runs UndoCreate. From then on the set does the work: queries, saving
 * and loading are passed to it, and InformedAction hands it drop changes or ends a registration
 * when the pattern or owner goes away. Without a set, queries, saves and loads are refused.
 */
#include "Basic/APP/FileData/ColorInfo/outputparamunit/OutputParam.h"

#include <cstring>

#include "Basic/APP/coreio/BinFileArchiver.h"
#include "Includes/OmbraException.h"
#include "Includes/RawDataItf.h"

namespace {

[[noreturn]] void Raise(int error, int line)
{
    // Exceptions travel as pointers, so a handler that does not rethrow must call Delete on them,
    // as UndoCreate does.
    throw new COmbraException(error, "OutputParam", line);
}

}  // namespace

COutputParam::COutputParam() : CTagFileObject(kMainID, 0, kVersion) {}

COutputParam::~COutputParam() = default;

void COutputParam::FinalRelease()
{
    // The set was made with a reference to this object, so it is destroyed here, while the members
    // of the outer object still exist.
    m_set.reset();
}

HRESULT WINAPI COutputParam::QuerySet(void* self, REFIID, void** object, DWORD_PTR face)
{
    auto* outer = static_cast<COutputParam*>(self);
    *object = nullptr;
    if (!outer->m_created)
        return E_POINTER;
    if (!outer->m_set)
        return E_NOINTERFACE;
    // IUnknown is reached through several bases, so the inner cast picks the interface whose
    // pointer the caller will use. Face 0 comes from the set; face 1 is this object's own
    // ITagObject, whose save and load lead back to the set.
    IUnknown* answer = face == 0 ? static_cast<IUnknown*>(static_cast<IOutputParam*>(outer->m_set.get()))
                                 : static_cast<IUnknown*>(static_cast<ITagObject*>(outer));
    answer->AddRef();
    *object = answer;
    return S_OK;
}

void COutputParam::ReleaseOwner()
{
    m_pOwnerObserving.Release();
    m_pOwnerSink.Release();
}

void COutputParam::UndoCreate() noexcept
{
    // A failed creation leaves no registration behind: the observer would otherwise hold this
    // object's sink (and so the object) for as long as the pattern or the owner lives.
    try {
        // Create stores either pointer only after its registration succeeded, so a non-null
        // pointer here means there is something to take back.
        if (m_pOwnerObserving)
            UnobserveObject(m_pOwnerObserving, true);
        if (m_pPattern)
            UnobserveObject(m_pPattern, true);
    } catch (COmbraException* e) {
        e->Delete();
    }
    ReleaseOwner();
    m_pPattern.Release();
    m_set.reset();
}

HRESULT COutputParam::Create(BYTE* u_pbyCreateInfo, unsigned int uiBytes)
{
    return OmbraMethodBody(this, "OutputParam", __LINE__, [&] {
        if (!u_pbyCreateInfo)
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        if (uiBytes != sizeof(OutputParamCreateInfo))
            Raise(OMBRA_E_INVALIDVALUE, __LINE__);
        OutputParamCreateInfo info;
        // The input is a plain byte pointer, so copying avoids relying on its alignment.
        std::memcpy(&info, u_pbyCreateInfo, sizeof(info));
        // Set before the steps that can fail, so that QuerySet can tell a Create that built no set
        // from one that never got this far.
        m_created = true;
        m_mode = info.usMode;
        m_screenNr = info.usScreenNr;
        m_graphSize = info.usGraphSize;
        try {
            if (!info.pIPattern || !info.pIOwnerObserving || !info.pIOwnerSink)
                Raise(OMBRA_E_NULLPOINTER, __LINE__);
            ObserveObject(info.pIPattern, false);
            m_pPattern = info.pIPattern;
            try {
                ThrowIfFailed(info.pIOwnerObserving->AddObserver(this), info.pIOwnerObserving);
            } catch (COmbraException* e) {
                // The owner's own error is dropped and replaced by one code that names the failed
                // step.
                e->Delete();
                Raise(OUTPUTPARAM_E_OWNERADD, __LINE__);
            }
            m_pOwnerObserving = info.pIOwnerObserving;
            m_pOwnerSink = info.pIOwnerSink;
            SetMainID(kMainID);
            SetSubID(static_cast<int16_t>(m_mode));
            SetVersion(kVersion);
            m_set = outputparam_detail::COutputParamSet::Make(*this, m_mode, m_screenNr, m_graphSize);
            if (!m_set)
                Raise(OUTPUTPARAM_E_KIND, __LINE__);
            // Must come before the drop is worked out, which reads the repeat size from the set.
            m_set->Build();
            CComPtr<IRawData> raw;
            ThrowIfFailed(m_pPattern->GetRawData(&raw), m_pPattern);
            if (!raw)
                Raise(OMBRA_E_NULLPOINTER, __LINE__);
            double drop = 0, rawExtent = 0, extent = 0;
            _EDropKind kind = DropKind_None;
            ThrowIfFailed(raw->GetDropmm(&drop), raw);
            ThrowIfFailed(raw->GetDropKind(&kind), raw);
            // The drop keeps its proportion to the repeat: a side drop of 320 on a raw height of
            // 640, with a set height of 641, becomes 641 * 320 / 640 = 320.5. Other kinds use the
            // widths.
            if (kind == DropKind_Side) {
                ThrowIfFailed(raw->GetHeightmm(&rawExtent), raw);
                extent = m_set->Values().repeatHeight;
            } else {
                ThrowIfFailed(raw->GetWidthmm(&rawExtent), raw);
                extent = m_set->Values().repeatWidth;
            }
            // A raw extent of 0 (an unchecked design) keeps the raw drop instead of dividing.
            const double adapted = rawExtent != 0 ? extent * drop / rawExtent : drop;
            ThrowIfFailed(m_set->SetDrop(adapted), static_cast<IOutputParam*>(m_set.get()));
        } catch (...) {
            UndoCreate();
            throw;
        }
    });
}

HRESULT COutputParam::InformedAction(ULONG u_ulInfoSource, _EObserverEvent u_eReason, void* u_pvData,
                                     int u_inDataSize)
{
    InformedActionScope busy(*this);
    if (u_eReason == ObserverEvent_DropChanged) {
        // {drop, kind, padding}; a shorter record is no drop change.
        if (!u_pvData || u_inDataSize < 12 || !m_set)
            return S_OK;
        double drop = 0;
        int32_t kind = 0;
        // The drop takes bytes 0 to 7 and the kind bytes 8 to 11, hence the minimum of 12 above.
        std::memcpy(&drop, u_pvData, 8);
        std::memcpy(&kind, static_cast<const unsigned char*>(u_pvData) + 8, 4);
        m_set->SetDrop(drop);
        m_set->SetDropKind(static_cast<_EDropKind>(kind));
        return S_OK;
    }
    if (u_eReason != ObserverEvent_Destroy)
        return S_OK;
    bool found = false;
    // If the source was the pattern, found becomes true and the work ends there; otherwise the
    // source may still be the owner.
    if (!ReleaseObservedByID(u_ulInfoSource, m_pPattern, true, &found))
        return E_FAIL;
    if (found || !m_pOwnerSink)
        return S_OK;
    return OmbraMethodBody(this, "OutputParam", __LINE__, [&] {
        ULONG ownerId = 0;
        ThrowIfFailed(m_pOwnerSink->GetObserverID(&ownerId), m_pOwnerSink);
        // A Destroy from an object other than the owner is ignored.
        if (ownerId != u_ulInfoSource)
            return;
        if (FAILED(m_pOwnerObserving->RemoveObserver(this)))
            Raise(OUTPUTPARAM_E_OWNERREMOVE, __LINE__);
        // Comes after RemoveObserver, which still needs the pointer. This object's observers are
        // then told of a Destroy in their turn.
        ReleaseOwner();
        ThrowIfFailed(InformObservers(ObserverEvent_Destroy, nullptr, 0), static_cast<IObserving*>(this));
    });
}

void COutputParam::DestroyForSet()
{
    ThrowIfFailed(InformObservers(ObserverEvent_Destroy, nullptr, 0), static_cast<IObserving*>(this));
    if (m_pPattern) {
        UnobserveObject(m_pPattern, false);
        m_pPattern.Release();
    }
}

// Also stores the size as the record's length. The length flag in the main ID is passed on because
// the size of the body depends on it.
uint64_t COutputParam::GetSavedBytes()
{
    const uint64_t bytes = m_set ? m_set->BodyBytes((GetMainID() & kLengthFlag) != 0) : 0;
    SetLength(bytes);
    return bytes;
}

void COutputParam::SaveAsTagObj(CBinFileArchiver* archive)
{
    if (!m_set)
        Raise(OUTPUTPARAM_E_KIND, __LINE__);
    m_set->SaveBody(archive, (GetMainID() & kLengthFlag) != 0);
}

void COutputParam::LoadAsTagObj(CBinFileArchiver* archive)
{
    if (!m_set)
        Raise(OUTPUTPARAM_E_KIND, __LINE__);
    m_set->LoadBody(archive, (GetMainID() & kLengthFlag) != 0, GetVersion(), GetLength());
    // Set only after LoadBody has been given the version that was read; a later save then carries
    // the current version.
    SetVersion(kVersion);
}
