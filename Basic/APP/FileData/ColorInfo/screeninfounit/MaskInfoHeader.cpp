// The mask info header's life cycle and its record.
#include "Basic/APP/FileData/ColorInfo/screeninfounit/MaskInfoHeader.h"

#include <new>

#include "Basic/APP/FileData/ColorInfo/screeninfounit/detail/InfoHeaderLink.h"
#include "Basic/APP/FileData/ColorInfo/screeninfounit/detail/MaskHeaderGuard.h"
#include "Basic/APP/coreio/BinFileArchiver.h"
#include "Includes/OmbraGlobals.h"

using maskinfo_detail::Raise;

// The life cycle and the stored form of the header both rest on one table of mask slots and one
// count: the slots below the count are filled and the rest are empty. OwnFinalConstruct makes the
// table, loading or adding fills it, and DeleteMasks empties it without shrinking it. Saving and
// loading walk the masks as a chain of absolute positions, and events go out through the connected
// pattern until Destroy cuts that link.
CMaskInfoHeader::CMaskInfoHeader() : CTagFileObject(kMainID, 0, kVersion) {}

CMaskInfoHeader::~CMaskInfoHeader()
{
    // Lines still held by a drawing are let go of without being written back, and this comes
    // before the mask model itself is released.
    ReleaseWindow(false);
    m_kernelRows.clear();
    m_pMaskModel.Release();
    DeleteMasks();
    m_pColorInfo.Release();
    m_pPattern.Release();
}

HRESULT CMaskInfoHeader::OwnFinalConstruct()
{
    try {
        // Later code indexes the slots without growing the table, so its full size must exist
        // before the first mask is added or loaded.
        m_masks.resize(kSlots);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

void CMaskInfoHeader::FinalRelease()
{
    // The destructor calls DeleteMasks again. That second pass finds null slots and a zero count
    // and does nothing.
    DeleteMasks();
}

void CMaskInfoHeader::DeleteMasks() noexcept
{
    for (auto& mask : m_masks)
        mask.reset();
    m_usNrOfMasks = 0;
}

// ---- creation and teardown ---------------------------------------------------------------------

HRESULT CMaskInfoHeader::Create(BYTE* u_pbyCreateInfo, unsigned int uiBytes)
{
    return Guarded(__LINE__, [&] {
        screeninfo_detail::LinkInfoHeader(*this, u_pbyCreateInfo, uiBytes, m_pPattern, m_pColorInfo,
                                          maskinfo_detail::kHeaderSource);
    });
}

HRESULT CMaskInfoHeader::InformedAction(ULONG u_ulInfoSource, _EObserverEvent u_eReason, void*, int)
{
    InformedActionScope busy(*this);
    // Only a Destroy event breaks a link. For it, both links are tried with the sender's ID, and a
    // failure on the pattern returns before the colour info is tried.
    if (u_eReason != ObserverEvent_Destroy)
        return S_OK;
    if (!ReleaseObservedByID(u_ulInfoSource, m_pPattern, true, nullptr))
        return E_FAIL;
    if (!ReleaseObservedByID(u_ulInfoSource, m_pColorInfo, true, nullptr))
        return E_FAIL;
    return S_OK;
}

HRESULT CMaskInfoHeader::Destroy()
{
    return Guarded(__LINE__, [&] {
        // Observers are told first, while the pattern and colour info are still connected. If this
        // throws, both links stay as they were.
        ThrowIfFailed(InformObservers(ObserverEvent_Destroy, nullptr, 0), static_cast<IObserving*>(this));
        if (m_pPattern) {
            // The observation has to end before the Release, which clears the pointer that
            // UnobserveObject needs. The null tests let a second Destroy skip links that are
            // already gone.
            UnobserveObject(m_pPattern, true);
            m_pPattern.Release();
        }
        if (m_pColorInfo) {
            UnobserveObject(m_pColorInfo, true);
            m_pColorInfo.Release();
        }
    });
}

HRESULT CMaskInfoHeader::GetFinalDestroy(IFinalDestroy** pDestroy)
{
    return GetFinalDestroyImpl(pDestroy);
}

HRESULT CMaskInfoHeader::GetFinalDestroyUnMshld(int*)
{
    return E_NOTIMPL;
}

IPattern* CMaskInfoHeader::PatternOrRaise(int line) const
{
    // The error carries the caller's line, not this one. The pointer returned is borrowed, with
    // the header's own reference keeping the pattern alive.
    if (!m_pPattern)
        Raise(OMBRA_E_NULLPOINTER, line);
    return m_pPattern;
}

void CMaskInfoHeader::Inform(_EObserverEvent reason, void* data, int size)
{
    IPattern* pattern = PatternOrRaise(__LINE__);
    CComPtr<IObserving> observing;
    ThrowIfFailed(pattern->QueryInterface(IID_IObserving, reinterpret_cast<void**>(&observing)), pattern);
    ThrowIfFailed(observing->InformObservers(reason, data, size), observing);
}

CMaskInfo& CMaskInfoHeader::MaskOrRaise(USHORT nr, int line) const
{
    // The count never exceeds 24 and the table has 26 slots, so a number that passes the first
    // test is also a valid index. With 3 masks, number 3 is refused.
    if (nr >= m_usNrOfMasks || !m_masks[nr])
        Raise(MASKINFO_E_NOMASK, line);
    return *m_masks[nr];
}

CMaskInfo* CMaskInfoHeader::CurrentOrdinaryMask() const
{
    // The current number may be -1, or a number taken from a record that names no mask held, so it
    // is checked at each use instead of on loading.
    if (m_shCurrentOrdinaryMask < 0 || m_shCurrentOrdinaryMask >= m_usNrOfMasks)
        return nullptr;
    return m_masks[static_cast<size_t>(m_shCurrentOrdinaryMask)].get();
}

// ---- the record --------------------------------------------------------------------------------

uint64_t CMaskInfoHeader::GetSavedBytes()
{
    // The long form is 2 + 8 + 2 = 12 bytes and the older form 2 + 4 + 2 = 8. The call also stores
    // the length in the tag, so it is more than a query.
    const uint64_t bytes = (GetMainID() & kLengthFlag) != 0 ? kLongBytes : kOlderBytes;
    SetLength(bytes);
    return bytes;
}

uint64_t CMaskInfoHeader::GetDeepSavedBytes()
{
    // The sum covers this body and, for each mask, its tag and deep size. The header's own tag is
    // not in it.
    uint64_t bytes = GetSavedBytes();
    for (USHORT i = 0; i < m_usNrOfMasks; ++i)
        bytes += MaskOrRaise(i, __LINE__).GetDeepSavedBytes() + GetTagLength();
    return bytes;
}

void CMaskInfoHeader::SaveAsTagObj(CBinFileArchiver* archive)
{
    const bool longForm = (GetMainID() & kLengthFlag) != 0;
    // This must run before the first SaveValue moves the archive on. For a body that starts at
    // 1000, the first mask lies at 1012 in the long form and at 1008 in the older one.
    m_ui64OffsetToFirstMask = archive->GetPosition() + GetSavedBytes();
    archive->SaveValue(static_cast<uint16_t>(m_usNrOfMasks));
    if (longForm)
        archive->SaveValue(static_cast<uint64_t>(m_ui64OffsetToFirstMask));
    else
        archive->SaveValue(static_cast<uint32_t>(m_ui64OffsetToFirstMask));
    archive->SaveValue(m_shCurrentOrdinaryMask);
    for (USHORT i = 0; i < m_usNrOfMasks; ++i) {
        CMaskInfo& mask = MaskOrRaise(i, __LINE__);
        // The masks are written in the header's form, so that the chain's positions hold.
        mask.UpdateMainID(static_cast<int16_t>(GetMainID() & kLengthFlag));
        const bool last = i + 1 == m_usNrOfMasks;
        // The position of the next mask is worked out before this one is written, because it is
        // part of this mask's body. It is the current position plus one tag and one deep size; 0
        // ends the chain.
        mask.SetOffsetToNext(last ? 0 : archive->GetPosition() + GetTagLength() + mask.GetDeepSavedBytes());
        mask.SaveTagObj(archive);
    }
}

void CMaskInfoHeader::LoadAsTagObj(CBinFileArchiver* archive)
{
    // The fields are read into locals first, so a refused count leaves the masks already held, and
    // their count, untouched.
    uint16_t stored = 0;
    archive->LoadValue(stored);
    uint64_t first = 0;
    if ((GetMainID() & kLengthFlag) != 0) {
        archive->LoadValue(first);
    } else {
        uint32_t older = 0;
        archive->LoadValue(older);
        first = older;
    }
    // It starts from the present value, so a record older than version 101 leaves it alone here;
    // the pass after the loop then picks the mask.
    int16_t current = m_shCurrentOrdinaryMask;
    const bool withCurrent = GetVersion() >= 101;
    if (withCurrent)
        archive->LoadValue(current);
    // A stored count above the 24 masks a design can hold is no list this header can hold; it
    // is refused before any mask is made, so the loader never writes past the table.
    if (stored > kMaxMasks)
        Raise(MASKINFO_E_TOOMANY, __LINE__);
    DeleteMasks();
    m_ui64OffsetToFirstMask = first;
    m_shCurrentOrdinaryMask = current;
    const int16_t lengthFlag = static_cast<int16_t>(GetMainID() & kLengthFlag);
    uint64_t position = first;
    // The loop is bounded by the stored count, so a chain that points back into itself ends
    // there; a zero position ends it too.
    for (USHORT i = 0; i < stored; ++i) {
        // The 0 and -1 are only starting values, as the mask's own record supplies the real ones.
        m_masks[i] = std::make_unique<CMaskInfo>(0, static_cast<int16_t>(-1));
        CMaskInfo& mask = *m_masks[i];
        mask.UpdateMainID(lengthFlag);
        try {
            mask.LoadTagObjFrom(archive, position);
        } catch (...) {
            // The count has not been raised yet, so clearing the slot keeps every slot from the
            // count upwards empty. Masks loaded earlier stay.
            m_masks[i].reset();
            throw;
        }
        ++m_usNrOfMasks;
        position = mask.OffsetToNext();
        if (position == 0)
            break;
    }
    // A short chain is logged but not refused. With a stored count of 5 and a third mask whose
    // next position is 0, three masks are kept and the load succeeds.
    if (m_usNrOfMasks != stored)
        DllLogMsg(0x1000, __FILE__, __LINE__, "Error: Uncorrect number of Masks !\n");
    // Older records name no current mask, so the last ordinary one is taken: for ordinary, alpha,
    // ordinary the result is 2. With no ordinary mask the earlier value stays.
    if (!withCurrent) {
        for (USHORT i = 0; i < m_usNrOfMasks; ++i) {
            if (m_masks[i]->IsOrdinary())
                m_shCurrentOrdinaryMask = static_cast<int16_t>(i);
        }
    }
    // The old version has served its purpose by now; from here on the header counts as version
    // 101, whose body has the current mask.
    SetVersion(kVersion);
}
