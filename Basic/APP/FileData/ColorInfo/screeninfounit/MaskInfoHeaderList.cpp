// The mask list and its masks: counts, adding and removing, look-ups, the display sequence, the
// current ordinary mask, and each mask's properties with the events they send.
#include <cstring>
#include <string>

#include "Basic/APP/FileData/ColorInfo/screeninfounit/MaskInfoHeader.h"
#include "Basic/APP/FileData/ColorInfo/screeninfounit/detail/MaskHeaderGuard.h"
#include "Includes/RawDataItf.h"
#include "Includes/RepeaterItf.h"
#include "platform/com/TaskMem.h"
#include "platform/win32/Format.h"

using maskinfo_detail::Raise;

namespace {

// A mask name in the 8-bit code page (UTF-8 here), compared byte by byte.
std::string Bytes8(BSTR name)
{
    // GetMaskNr and SetName both compare through this conversion, so names that differ only in
    // case are different names, and a change here would alter both look-up and the test for
    // duplicates.
    return com::BstrToUtf8(name);
}

// A task-allocated array of n values; E_FAIL with record 1 (out of memory) when it cannot be made.
USHORT* NewArray(USHORT n, int line)
{
    // The array passes to the caller, who frees it with CoTaskMemFree. The methods here return
    // before this call when there would be no elements.
    auto* array = static_cast<USHORT*>(CoTaskMemAlloc(sizeof(USHORT) * n));
    if (!array)
        Raise(OMBRA_E_OUTOFMEMORY, line);
    return array;
}

}  // namespace

// ---- IMaskInfoHeader ---------------------------------------------------------------------------

HRESULT CMaskInfoHeader::GetNrOfMasks(USHORT* u_pusNrOfOrdinaryMasks, USHORT* u_pusNrOfAlphaMasks)
{
    if (!u_pusNrOfOrdinaryMasks || !u_pusNrOfAlphaMasks)
        return E_POINTER;
    USHORT ordinary = 0;
    // Slots below the count are never null, so the masks are used without a test. The alpha masks
    // are whatever is not ordinary.
    for (USHORT i = 0; i < m_usNrOfMasks; ++i)
        ordinary = static_cast<USHORT>(ordinary + (m_masks[i]->IsOrdinary() ? 1 : 0));
    *u_pusNrOfOrdinaryMasks = ordinary;
    *u_pusNrOfAlphaMasks = static_cast<USHORT>(m_usNrOfMasks - ordinary);
    return S_OK;
}

HRESULT CMaskInfoHeader::GetNrOfOrdinaryMasks(USHORT* u_pusNrOfMasks, USHORT** u_ppusSequence)
{
    if (!u_pusNrOfMasks || !u_ppusSequence)
        return E_POINTER;
    return Guarded(__LINE__, [&] {
        // A first pass counts so that the array can be made to size, and a second fills it. The
        // list is in mask order, not display order: ordinary, alpha, ordinary gives 0 and 2.
        USHORT ordinary = 0;
        for (USHORT i = 0; i < m_usNrOfMasks; ++i)
            ordinary = static_cast<USHORT>(ordinary + (m_masks[i]->IsOrdinary() ? 1 : 0));
        *u_pusNrOfMasks = ordinary;
        // With no ordinary mask the count is 0 and the sequence pointer is not written, so a
        // caller must look at the count before using the list.
        if (ordinary == 0)
            return;
        USHORT* list = NewArray(ordinary, __LINE__);
        USHORT k = 0;
        for (USHORT i = 0; i < m_usNrOfMasks; ++i) {
            if (m_masks[i]->IsOrdinary())
                list[k++] = i;
        }
        *u_ppusSequence = list;
    });
}

HRESULT CMaskInfoHeader::SetNrOfMasks(USHORT u_usNrOfMasks)
{
    // The count always equals the masks held: any other value would let the accessors reach
    // empty slots, so it is refused and nothing changes.
    if (u_usNrOfMasks != m_usNrOfMasks) {
        // No Guarded body runs here, so the error record is set directly instead of by throwing.
        SetError(MASKINFO_E_NOMASK, __LINE__, maskinfo_detail::kHeaderSource);
        return E_FAIL;
    }
    return S_OK;
}

HRESULT CMaskInfoHeader::GetOffsetToFirstMaskInfo(ULONGLONG* u_pui64OffsetToFirstMaskInfo)
{
    if (!u_pui64OffsetToFirstMaskInfo)
        return E_POINTER;
    *u_pui64OffsetToFirstMaskInfo = m_ui64OffsetToFirstMask;
    return S_OK;
}

HRESULT CMaskInfoHeader::SetOffsetToFirstMaskInfo(ULONGLONG u_ui64OfffsetToFirstMaskInfo)
{
    // The value lasts only until the next save or load, both of which put their own position here.
    m_ui64OffsetToFirstMask = u_ui64OfffsetToFirstMaskInfo;
    return S_OK;
}

HRESULT CMaskInfoHeader::AddMask(USHORT u_usModelNr)
{
    return Guarded(__LINE__, [&] {
        if (m_usNrOfMasks >= kMaxMasks)
            Raise(MASKINFO_E_TOOMANY, __LINE__);
        // The new mask takes the current count as its slot, mask number and sequence number, so it
        // comes last in the display order too. The count goes up only after the mask exists; if
        // the allocation fails, the list is unchanged.
        m_masks[m_usNrOfMasks] = std::make_unique<CMaskInfo>(m_usNrOfMasks, static_cast<int16_t>(u_usModelNr));
        ++m_usNrOfMasks;
    });
}

HRESULT CMaskInfoHeader::RemoveMask(USHORT u_usMaskNr)
{
    return Guarded(__LINE__, [&] {
        const USHORT m = u_usMaskNr;
        // The sequence number is read before the mask is deleted, as it is needed below to close
        // the gap.
        const USHORT sequence = MaskOrRaise(m, __LINE__).SequenceNr();
        m_masks[m].reset();
        // The later masks move down one slot, so their numbers in this interface change, while the
        // mask number stored in each stays as it was.
        for (USHORT i = m; i + 1 < m_usNrOfMasks; ++i)
            m_masks[i] = std::move(m_masks[i + 1]);
        --m_usNrOfMasks;
        m_masks[m_usNrOfMasks].reset();
        // Closing the gap keeps the display order dense. With sequence numbers 2, 0, 3, 1 and mask
        // 0 removed, the rest hold 0, 3, 1 and end as 0, 2, 1.
        for (USHORT i = 0; i < m_usNrOfMasks; ++i) {
            CMaskInfo& mask = *m_masks[i];
            if (mask.SequenceNr() > sequence)
                mask.SetSequenceNr(static_cast<uint16_t>(mask.SequenceNr() - 1));
        }
        // The current mask follows its slot: with 3 current, removing 1 makes it 2, and removing 3
        // itself leaves none (-1).
        if (m_shCurrentOrdinaryMask == static_cast<int16_t>(m))
            m_shCurrentOrdinaryMask = -1;
        else if (m_shCurrentOrdinaryMask > static_cast<int16_t>(m))
            --m_shCurrentOrdinaryMask;
    });
}

HRESULT CMaskInfoHeader::UpdateMaskOverview(USHORT u_usMaskNr)
{
    return OnMask(u_usMaskNr, __LINE__, [&](CMaskInfo& mask) {
        IPattern* pattern = PatternOrRaise(__LINE__);
        CComPtr<IRepeater> repeater;
        ThrowIfFailed(pattern->GetRepeater(&repeater), pattern);
        CComPtr<IRawData> raw;
        ThrowIfFailed(pattern->GetRawData(&raw), pattern);
        if (!repeater || !raw)
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        unsigned int width = 0, height = 0;
        ThrowIfFailed(raw->GetWidthPixel(&width), raw);
        ThrowIfFailed(raw->GetHeightPixel(&height), raw);
        // -1 means that no image model holds the mask, so there is nothing to read from.
        if (mask.ModelNr() == -1)
            Raise(MASKINFO_E_NOMASK, __LINE__);
        // An empty design has nothing to scale; its zoom would be infinite.
        if (width == 0 || height == 0)
            Raise(OMBRA_E_INVALIDVALUE, __LINE__);
        // The repeater is given package 0 for an ordinary mask, because the -1 that marks one
        // would become 65535 in the unsigned parameter.
        const USHORT package = mask.IsOrdinary() ? 0 : static_cast<USHORT>(mask.PackageNr());
        // The scaling works on a copy, so a failed call leaves the stored overview as it was.
        // Width and height are zoomed separately to fill the square: a design 590 pixels wide gets
        // a horizontal zoom of 0.1 for the side of 59.
        CMaskInfo::Overview buffer = mask.GetOverview();
        ThrowIfFailed(repeater->CopyBlockToBuffer(package, static_cast<USHORT>(mask.ModelNr()), 0, 0, buffer.data(),
                                                  kMaskOverviewSide, kMaskOverviewSide, 0, 0, kMaskOverviewSide,
                                                  kMaskOverviewSide, kMaskOverviewSide / static_cast<double>(width),
                                                  kMaskOverviewSide / static_cast<double>(height),
                                                  BufferMode_HorizLines_OrgLB),
                      repeater);
        mask.GetOverview() = buffer;
        USHORT nr = u_usMaskNr;
        // The event goes out after the new overview is stored, so an observer that reads it back
        // gets the new one.
        Inform(ObserverEvent_MaskOverviewChanged, &nr, sizeof(nr));
    });
}

HRESULT CMaskInfoHeader::GetMaskNr(BSTR u_bstrName, short* u_pshMaskNr)
{
    if (!u_pshMaskNr)
        return E_POINTER;
    *u_pshMaskNr = -1;
    return Guarded(__LINE__, [&] {
        // The first mask with the name wins. A name that is not found is no error: the result is
        // S_OK with -1.
        const std::string wanted = Bytes8(u_bstrName);
        for (USHORT i = 0; i < m_usNrOfMasks; ++i) {
            if (Bytes8(m_masks[i]->Name()) == wanted) {
                *u_pshMaskNr = static_cast<short>(i);
                return;
            }
        }
    });
}

HRESULT CMaskInfoHeader::GetMaskNrFromPosition(USHORT u_usModelNr, USHORT u_usPackageNr, short* u_pshMaskNr)
{
    if (!u_pshMaskNr)
        return E_POINTER;
    *u_pshMaskNr = -1;
    for (USHORT i = 0; i < m_usNrOfMasks; ++i) {
        const CMaskInfo& mask = *m_masks[i];
        // Ordinary masks count as package 0, the same convention UpdateMaskOverview uses. If
        // several masks match, the lowest number is returned.
        const int package = mask.IsOrdinary() ? 0 : mask.PackageNr();
        if (static_cast<USHORT>(mask.ModelNr()) == u_usModelNr && package == static_cast<int>(u_usPackageNr)) {
            *u_pshMaskNr = static_cast<short>(i);
            break;
        }
    }
    return S_OK;
}

HRESULT CMaskInfoHeader::GetSequence(USHORT* u_pusNrOfMasks, USHORT** u_ppusSequence)
{
    if (!u_pusNrOfMasks || !u_ppusSequence)
        return E_POINTER;
    *u_ppusSequence = nullptr;
    return Guarded(__LINE__, [&] {
        *u_pusNrOfMasks = m_usNrOfMasks;
        // An empty list gives S_OK with count 0 and a null sequence.
        if (m_usNrOfMasks == 0)
            return;
        // A failed allocation is reported, never handed out as an empty sequence of n masks.
        USHORT* sequence = NewArray(m_usNrOfMasks, __LINE__);
        // The sequence numbers need not be a permutation (they are stored and set as given):
        // element s is the first mask with number s, 0xFFFF where none has it, and a number
        // outside the list is skipped, so nothing is written past the array.
        for (USHORT s = 0; s < m_usNrOfMasks; ++s)
            sequence[s] = 0xFFFF;
        // Walking backwards lets a lower mask number overwrite a higher one, which is what makes
        // the first mask win. Sequence numbers 1, 1, 0 give 2, 0, 0xFFFF.
        for (USHORT i = m_usNrOfMasks; i-- > 0;) {
            const USHORT s = m_masks[i]->SequenceNr();
            if (s < m_usNrOfMasks)
                sequence[s] = i;
        }
        *u_ppusSequence = sequence;
    });
}

HRESULT CMaskInfoHeader::GetSequenceInverse(USHORT* u_pusNrOfMasks, USHORT** u_ppusSequence)
{
    if (!u_pusNrOfMasks || !u_ppusSequence)
        return E_POINTER;
    *u_ppusSequence = nullptr;
    return Guarded(__LINE__, [&] {
        *u_pusNrOfMasks = m_usNrOfMasks;
        if (m_usNrOfMasks == 0)
            return;
        // Here element i is the sequence number of mask i, just as stored, without the range test
        // of GetSequence. For numbers 2, 0, 1 this returns 2, 0, 1, whereas GetSequence returns 1,
        // 2, 0.
        USHORT* inverse = NewArray(m_usNrOfMasks, __LINE__);
        for (USHORT i = 0; i < m_usNrOfMasks; ++i)
            inverse[i] = m_masks[i]->SequenceNr();
        *u_ppusSequence = inverse;
    });
}

HRESULT CMaskInfoHeader::ChangeSequence(USHORT u_usOldPos, USHORT u_usNewPos)
{
    return Guarded(__LINE__, [&] {
        const USHORT from = u_usOldPos;
        const USHORT to = u_usNewPos;
        // Equal positions return before the range check, so they succeed without an event even
        // when no mask has that number.
        if (from == to)
            return;
        if (from >= m_usNrOfMasks || to >= m_usNrOfMasks)
            Raise(MASKINFO_E_NOMASK, __LINE__);
        // The mask at the old position is remembered and the ones between the two positions shift
        // by one towards the gap. Moving 3 to 1 turns 0, 1, 2, 3 into 0, 2, 3, 1; moving 0 to 2
        // turns 0, 1, 2 into 2, 0, 1. If several masks share the old number, only the first is
        // moved.
        CMaskInfo* moved = nullptr;
        for (USHORT i = 0; i < m_usNrOfMasks; ++i) {
            CMaskInfo& mask = *m_masks[i];
            const USHORT s = mask.SequenceNr();
            if (s == from && !moved)
                moved = &mask;
            else if (from > to && s >= to && s < from)
                mask.SetSequenceNr(static_cast<uint16_t>(s + 1));
            else if (from < to && s > from && s <= to)
                mask.SetSequenceNr(static_cast<uint16_t>(s - 1));
        }
        if (moved)
            moved->SetSequenceNr(to);
        // The event carries three 16-bit values, 6 bytes in all: old position, new position and 0.
        uint16_t data[3] = {from, to, 0};
        Inform(ObserverEvent_MaskSequenceChanged, data, 6);
    });
}

HRESULT CMaskInfoHeader::GetAlphaMaskNrForPackage(USHORT u_usPackageNr, short* u_pshMaskNr)
{
    if (!u_pshMaskNr)
        return E_POINTER;
    *u_pshMaskNr = -1;
    // The first mask with this package number is taken; if there is none, the result is S_OK with
    // -1.
    for (USHORT i = 0; i < m_usNrOfMasks; ++i) {
        if (m_masks[i]->PackageNr() == static_cast<short>(u_usPackageNr)) {
            *u_pshMaskNr = static_cast<short>(i);
            break;
        }
    }
    return S_OK;
}

HRESULT CMaskInfoHeader::GetCurrentOrdinaryMask(short* u_pshMaskNr)
{
    if (!u_pshMaskNr)
        return E_POINTER;
    *u_pshMaskNr = m_shCurrentOrdinaryMask;
    return S_OK;
}

HRESULT CMaskInfoHeader::SetCurrentOrdinaryMask(USHORT u_usMaskNr)
{
    // 0xFFFF is "none" (a copy passes its source's -1); any other number must name a mask.
    if (u_usMaskNr != 0xFFFF && u_usMaskNr >= m_usNrOfMasks) {
        SetError(MASKINFO_E_NOMASK, __LINE__, maskinfo_detail::kHeaderSource);
        return E_FAIL;
    }
    // The cast turns 0xFFFF into -1, the value the rest of the class reads as no current mask. No
    // event is sent.
    m_shCurrentOrdinaryMask = static_cast<int16_t>(u_usMaskNr);
    return S_OK;
}

HRESULT CMaskInfoHeader::GetModelNrForCurrentOrdinaryMask(short* u_pshModelNr)
{
    if (!u_pshModelNr)
        return E_POINTER;
    // With no usable current mask the model number is -1 and the call still succeeds.
    const CMaskInfo* current = CurrentOrdinaryMask();
    *u_pshModelNr = current ? current->ModelNr() : static_cast<short>(-1);
    return S_OK;
}

HRESULT CMaskInfoHeader::SetCurrentOrdinaryMaskOfModelNr(USHORT u_usModelNr)
{
    // Without a current mask nothing changes, and the caller gets S_OK all the same.
    if (CMaskInfo* current = CurrentOrdinaryMask())
        current->SetModelNr(static_cast<int16_t>(u_usModelNr));
    return S_OK;
}

// ---- IMaskInfo ---------------------------------------------------------------------------------

HRESULT CMaskInfoHeader::GetOffsetToNext(USHORT u_usMaskNr, ULONGLONG* u_pui64OffsetToNextMaskInfo)
{
    // The getters in this part test the output pointer before OnMask, so a null one gives
    // E_POINTER whether or not the mask number is good.
    if (!u_pui64OffsetToNextMaskInfo)
        return E_POINTER;
    return OnMask(u_usMaskNr, __LINE__, [&](CMaskInfo& mask) { *u_pui64OffsetToNextMaskInfo = mask.OffsetToNext(); });
}

HRESULT CMaskInfoHeader::SetOffsetToNext(USHORT u_usMaskNr, ULONGLONG u_ui64OffsetToNextMaskInfo)
{
    return OnMask(u_usMaskNr, __LINE__, [&](CMaskInfo& mask) { mask.SetOffsetToNext(u_ui64OffsetToNextMaskInfo); });
}

HRESULT CMaskInfoHeader::SetToggleStatusForMask(USHORT u_usMaskNr, _ESelectStatus u_eToggleStatus, char u_boUpdate)
{
    return OnMask(u_usMaskNr, __LINE__, [&](CMaskInfo& mask) {
        // Setting the status a mask already has does nothing at all: the design is not marked as
        // modified and no event goes out.
        if (mask.ToggleStatus() == u_eToggleStatus)
            return;
        IPattern* pattern = PatternOrRaise(__LINE__);
        // The design is marked as modified whether or not the caller asked for an update;
        // u_boUpdate governs only the events and the overlay call.
        ThrowIfFailed(pattern->SetModifiedFlag(1), pattern);
        // This event must come before the change, so that observers can still see the old status.
        if (u_boUpdate)
            Inform(ObserverEvent_BeforeDocChanged, nullptr, 0);
        mask.SetToggleStatus(u_eToggleStatus);
        if (u_boUpdate) {
            ThrowIfFailed(pattern->UpdateStructForOverlayCalc(1), pattern);
            // The event data is 8 bytes: the mask number in bytes 0 and 1, two zero bytes, then
            // the 32-bit status from byte 4. Observers depend on this layout.
            uint8_t data[8] = {};
            const uint16_t nr = u_usMaskNr;
            const int32_t status = u_eToggleStatus;
            std::memcpy(data, &nr, sizeof(nr));
            std::memcpy(data + 4, &status, sizeof(status));
            Inform(ObserverEvent_ToggleMask, data, sizeof(data));
        }
    });
}

HRESULT CMaskInfoHeader::GetToggleStatusForMask(USHORT u_usMaskNr, _ESelectStatus* u_peToggleStatus)
{
    if (!u_peToggleStatus)
        return E_POINTER;
    return OnMask(u_usMaskNr, __LINE__, [&](CMaskInfo& mask) { *u_peToggleStatus = mask.ToggleStatus(); });
}

HRESULT CMaskInfoHeader::SetSelectedStatusForMask(USHORT u_usMaskNr, _ESelectStatus u_eToggleStatus)
{
    // Unlike the toggle status, this change sends no event and does not mark the design as
    // modified.
    return OnMask(u_usMaskNr, __LINE__, [&](CMaskInfo& mask) { mask.SetSelectedStatus(u_eToggleStatus); });
}

HRESULT CMaskInfoHeader::GetSelectedStatusForMask(USHORT u_usMaskNr, _ESelectStatus* u_peToggleStatus)
{
    if (!u_peToggleStatus)
        return E_POINTER;
    return OnMask(u_usMaskNr, __LINE__, [&](CMaskInfo& mask) { *u_peToggleStatus = mask.SelectedStatus(); });
}

HRESULT CMaskInfoHeader::GetImageModelPosition(USHORT u_usMaskNr, short* u_pshModelNr)
{
    if (!u_pshModelNr)
        return E_POINTER;
    return OnMask(u_usMaskNr, __LINE__, [&](CMaskInfo& mask) { *u_pshModelNr = mask.ModelNr(); });
}

HRESULT CMaskInfoHeader::SetImageModelPosition(USHORT u_usMaskNr, short u_shModelNr)
{
    return OnMask(u_usMaskNr, __LINE__, [&](CMaskInfo& mask) { mask.SetModelNr(u_shModelNr); });
}

HRESULT CMaskInfoHeader::SetName(USHORT u_usMaskNr, BSTR u_strMaskName, char u_boUpdate)
{
    return OnMask(u_usMaskNr, __LINE__, [&](CMaskInfo& mask) {
        const std::string wanted = Bytes8(u_strMaskName);
        // This test precedes the one for duplicates, so giving a mask the name it already has
        // succeeds even if another mask shares it.
        if (Bytes8(mask.Name()) == wanted)
            return;
        for (USHORT i = 0; i < m_usNrOfMasks; ++i) {
            if (i != u_usMaskNr && Bytes8(m_masks[i]->Name()) == wanted)
                Raise(MASKINFO_E_NAMEUSED, __LINE__);
        }
        // The pattern is fetched before the name is set, so after Destroy the call fails with the
        // old name still in place, even when no event was wanted.
        IPattern* pattern = PatternOrRaise(__LINE__);
        mask.SetName(u_strMaskName);
        if (u_boUpdate) {
            USHORT nr = u_usMaskNr;
            Inform(ObserverEvent_MaskNameChanged, &nr, sizeof(nr));
        }
        // This runs for each real change of name, with or without an update event.
        ThrowIfFailed(pattern->SaveVariableTags(1), pattern);
    });
}

HRESULT CMaskInfoHeader::GetName(USHORT u_usMaskNr, BSTR* u_pstrMaskName)
{
    if (!u_pstrMaskName)
        return E_POINTER;
    return OnMask(u_usMaskNr, __LINE__, [&](CMaskInfo& mask) { *u_pstrMaskName = mask.Name().Copy(); });
}

HRESULT CMaskInfoHeader::IsOrdinaryMask(USHORT u_usMaskNr, char* u_pboOrdinary)
{
    if (!u_pboOrdinary)
        return E_POINTER;
    return OnMask(u_usMaskNr, __LINE__, [&](CMaskInfo& mask) { *u_pboOrdinary = mask.IsOrdinary() ? 1 : 0; });
}

HRESULT CMaskInfoHeader::GetSequenceNr(USHORT u_usMaskNr, USHORT* u_pusSeqNr)
{
    if (!u_pusSeqNr)
        return E_POINTER;
    return OnMask(u_usMaskNr, __LINE__, [&](CMaskInfo& mask) { *u_pusSeqNr = mask.SequenceNr(); });
}

HRESULT CMaskInfoHeader::SetSequenceNr(USHORT u_usMaskNr, USHORT u_usSeqNr)
{
    // The number is stored as given, without a check for range or duplicates; GetSequence copes
    // with both.
    return OnMask(u_usMaskNr, __LINE__, [&](CMaskInfo& mask) { mask.SetSequenceNr(u_usSeqNr); });
}

HRESULT CMaskInfoHeader::GetPackageNrForAlphaMask(USHORT u_usMaskNr, short* u_pshPackageNr)
{
    if (!u_pshPackageNr)
        return E_POINTER;
    return OnMask(u_usMaskNr, __LINE__, [&](CMaskInfo& mask) { *u_pshPackageNr = mask.PackageNr(); });
}

HRESULT CMaskInfoHeader::SetPackageNrForAlphaMask(USHORT u_usMaskNr, short u_shPackageNr)
{
    return OnMask(u_usMaskNr, __LINE__, [&](CMaskInfo& mask) {
        // The package number is stored before the renaming, so it stays set if SetName then fails,
        // for example because another mask has that name.
        mask.SetPackageNr(u_shPackageNr);
        // Turning a mask back into an ordinary one leaves its name alone.
        if (u_shPackageNr == -1)
            return S_OK;
        // Package 3 gives the name "P 3". The lambda returns an HRESULT so that the result of
        // SetName is not lost.
        COmbraBSTR name(win32::Format("P %d", static_cast<int>(u_shPackageNr)).c_str());
        return SetName(u_usMaskNr, name, 0);
    });
}

HRESULT CMaskInfoHeader::GetMaskOverview(USHORT u_usMaskNr, unsigned char* u_ppucMaskOverview)
{
    if (!u_ppucMaskOverview)
        return E_POINTER;
    return OnMask(u_usMaskNr, __LINE__, [&](CMaskInfo& mask) {
        // No size is passed in, so the caller's buffer must have room for the whole overview of 59
        // x 59 = 3481 bytes.
        std::memcpy(u_ppucMaskOverview, mask.GetOverview().data(), kMaskOverviewBytes);
    });
}

HRESULT CMaskInfoHeader::SetMaskOverview(USHORT u_usMaskNr, unsigned char* u_pucMaskOverview)
{
    if (!u_pucMaskOverview)
        return E_POINTER;
    return OnMask(u_usMaskNr, __LINE__, [&](CMaskInfo& mask) {
        // The source must hold just as many bytes. No event is sent, unlike in UpdateMaskOverview.
        std::memcpy(mask.GetOverview().data(), u_pucMaskOverview, kMaskOverviewBytes);
    });
}

HRESULT CMaskInfoHeader::SetSoftDistance(USHORT u_usMaskNr, double u_dbSoftDistance)
{
    // The distance is kept as given, without a range check or an event.
    return OnMask(u_usMaskNr, __LINE__, [&](CMaskInfo& mask) { mask.SetSoftDistance(u_dbSoftDistance); });
}

HRESULT CMaskInfoHeader::GetSoftDistance(USHORT u_usMaskNr, double* u_pdbSoftDistance)
{
    if (!u_pdbSoftDistance)
        return E_POINTER;
    return OnMask(u_usMaskNr, __LINE__, [&](CMaskInfo& mask) { *u_pdbSoftDistance = mask.SoftDistance(); });
}
