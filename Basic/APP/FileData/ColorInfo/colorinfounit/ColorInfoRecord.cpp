// The colour info's tagged record and the sub-records behind it: the screen info header, the
// chain of colourway headers and the mask info header. Every position is worked out from the
// archiver the record is written into, so a record in the tag file or an export file points
// into that file.
#include <limits>

#include "Basic/APP/FileData/ColorInfo/colorinfounit/ColorInfo.h"
#include "Basic/APP/FileData/ColorInfo/colorinfounit/ColorInfoEvents.h"
#include "Basic/APP/coreio/BinFileArchiver.h"
#include "Includes/ColorwayHeaderCreateInfo.h"
#include "Includes/OmbraException.h"

using namespace colorinfo;

namespace {

// Saves the colour info as a body of counts and absolute positions followed by its sub-records,
// and loads it by following those positions. The length flag in the main ID picks one of two
// layouts: a current one with 64-bit positions and picture entries, and an older one with 32-bit
// positions. Saving passes the flag to the sub-records, measures them, fixes the positions, and
// only then writes body and sub-records in that same order. Loading reads the body into locals and
// checks it, then replaces the sub-objects and walks the colourway chain.
constexpr const char* kSource = "ColorInfo";
constexpr int kTooManyScreens = 4281;
constexpr int16_t kEmptySubID = 20;
constexpr int16_t kOlderSkippedSubID = 30;
// Three 2-byte words, three 8-byte positions and the 2-byte picture count: 6 + 24 + 2 = 32.
constexpr uint64_t kCurrentFixedBytes = 32;   // the body before the picture entries
// The same body before version 101, without the picture count: 32 - 2 = 30.
constexpr uint64_t kCurrentOldVersionBytes = 30;
// A 2-byte package number and two 4-byte states.
constexpr uint64_t kPictureEntryBytes = 10;
// Three 2-byte words, three 4-byte positions and four 4-byte zeros: 6 + 12 + 16 = 34.
constexpr uint64_t kOlderBytes = 34;
// Three words and two positions, 6 + 8 = 14; the mask position and the four extra values came with
// version 101.
constexpr uint64_t kOlderOldVersionBytes = 14;
constexpr uint16_t kLegacyWordWritten = 130;

// Throws a pointer, so a handler must catch COmbraException* and not a reference.
[[noreturn]] void Raise(int error, int line)
{
    throw new COmbraException(error, kSource, line);
}

// The sub-object must not be null, since it is called without a test. The returned smart pointer
// owns the queried reference.
CComPtr<ITagObject> TagOf(IUnknown* sub)
{
    CComPtr<ITagObject> tag;
    ThrowIfFailed(sub->QueryInterface(IID_ITagObject, reinterpret_cast<void**>(&tag)), sub);
    return tag;
}

// The result leaves out the sub-record's own tag header, so callers add GetTagLength() for each
// one.
uint64_t DeepBytes(IUnknown* sub)
{
    CComPtr<ITagObject> tag = TagOf(sub);
    ULONGLONG bytes = 0;
    ThrowIfFailed(tag->GetDeepSavedBytes_COM(&bytes), tag);
    return bytes;
}

}  // namespace

// Passes on 1 or 0 as an on/off switch, not the flag bit itself. A null sub-object is skipped,
// which lets callers pass headers that may not exist.
template <class Itf>
void CColorInfo::SetLengthFlag(Itf* sub)
{
    if (!sub)
        return;
    CComPtr<ITagObject> tag = TagOf(sub);
    ThrowIfFailed(tag->UpdateMainID_COM((GetMainID() & kLengthFlag) ? 1 : 0), tag);
}

// The base call must come first, because SetLengthFlag reads the new main ID back through
// GetMainID().
void CColorInfo::UpdateMainID(int16_t on)
{
    CTagFileObject::UpdateMainID(on);
    SetLengthFlag(m_pScreenInfoHeader.p);
    SetLengthFlag(m_pMaskInfoHeader.p);
    for (ULONG i = 0; i < m_colorways.GetCount(); ++i)
        SetLengthFlag(m_colorways.GetAt(i));
}

// Asking for the size also stores it as the record's length. Three picture entries in the current
// layout give 32 + 3 * 10 = 62; the older layout stores no pictures and stays at 34.
uint64_t CColorInfo::GetSavedBytes()
{
    uint64_t bytes = 0;
    if (GetSubID() != kEmptySubID)
        bytes = (GetMainID() & kLengthFlag) ? kCurrentFixedBytes + kPictureEntryBytes * m_pictureProperties.size()
                                             : kOlderBytes;
    SetLength(bytes);
    return bytes;
}

// Counts the body plus a header and deep length for each sub-record, but not this record's own
// header. With 14-byte headers, two colourways of 100 bytes and no screens, masks or pictures, the
// result is 32 + 2 * 114 = 260.
uint64_t CColorInfo::GetDeepSavedBytes()
{
    if (GetSubID() == kEmptySubID) {
        SetLength(0);
        return 0;
    }
    const uint64_t header = GetTagLength();
    uint64_t bytes = GetSavedBytes();
    if (m_usNrOfScreens > 0 && m_pScreenInfoHeader)
        bytes += header + DeepBytes(m_pScreenInfoHeader);
    for (USHORT i = 0; i < m_usNrOfColorways; ++i)
        bytes += header + DeepBytes(Colorway(i));
    if (m_usNrOfMasks > 0 && m_pMaskInfoHeader)
        bytes += header + DeepBytes(m_pMaskInfoHeader);
    return bytes;
}

void CColorInfo::SaveAsTagObj(CBinFileArchiver* archive)
{
    if (GetSubID() == kEmptySubID)
        return;
    const bool current = (GetMainID() & kLengthFlag) != 0;
    const uint64_t header = GetTagLength();
    const bool screens = m_usNrOfScreens > 0;
    const bool masks = m_usNrOfMasks > 0;
    // A count above zero without its header object is refused before any byte is written.
    if ((screens && !m_pScreenInfoHeader) || (masks && !m_pMaskInfoHeader))
        Raise(OMBRA_E_NULLPOINTER, __LINE__);

    // The flags and versions are set before DeepBytes is called, so the lengths are measured for
    // the layout that will be written.
    SetLengthFlag(m_pScreenInfoHeader.p);
    SetLengthFlag(m_pMaskInfoHeader.p);
    for (USHORT i = 0; i < m_usNrOfColorways; ++i) {
        IColorwayHeader* colorway = Colorway(i);
        SetLengthFlag(colorway);
        if (!current) {
            CComPtr<ITagObject> tag = TagOf(colorway);
            ThrowIfFailed(tag->SetVersion_COM(100), tag);
        }
    }
    if (screens && !current) {
        CComPtr<ITagObject> tag = TagOf(m_pScreenInfoHeader.p);
        ThrowIfFailed(tag->SetVersion_COM(101), tag);
    }

    // Each sub-record's deep length is worked out once and used both for the positions here
    // and for the chain of colourways below.
    const uint64_t p = archive->GetPosition();
    // The archive stands at the start of the body here, so the first sub-record begins at p + b.
    // With p = 14 and b = 32 the screen info header is at 46; if its deep length is 500 and
    // headers take 14 bytes, the first colourway is at 560.
    const uint64_t b = GetSavedBytes();
    m_ui64ScreenInfoHeaderOffset = 0;
    m_ui64MaskInfoHeaderOffset = 0;
    m_ui64FirstColorwayOffset = p + b;
    if (screens) {
        m_ui64ScreenInfoHeaderOffset = p + b;
        m_ui64FirstColorwayOffset = m_ui64ScreenInfoHeaderOffset + header + DeepBytes(m_pScreenInfoHeader);
    }
    m_colorwayDeepBytes.assign(m_usNrOfColorways, 0);
    uint64_t colorwaysEnd = m_ui64FirstColorwayOffset;
    for (USHORT i = 0; i < m_usNrOfColorways; ++i) {
        m_colorwayDeepBytes[i] = DeepBytes(Colorway(i));
        colorwaysEnd += header + m_colorwayDeepBytes[i];
    }
    // The masks follow the last colourway. Without masks the position stays 0, which the loader
    // takes as absent.
    if (masks)
        m_ui64MaskInfoHeaderOffset = colorwaysEnd;

    if (current)
        SaveCurrentBody(archive);
    else
        SaveOlderBody(archive);

    // The sub-records must be written in the order the positions assume: screens, colourways,
    // masks. Another order would make the positions already in the body point at the wrong
    // records.
    if (screens) {
        CComPtr<ITagObject> tag = TagOf(m_pScreenInfoHeader.p);
        ThrowIfFailed(tag->SaveTagObj_COM(archive), tag);
    }
    for (USHORT i = 0; i < m_usNrOfColorways; ++i) {
        IColorwayHeader* colorway = Colorway(i);
        const bool last = i + 1u == m_usNrOfColorways;
        // The link is set before the colourway is saved because it is part of that colourway's
        // record. At position 560 with a 14-byte header and a deep length of 300, the next one is
        // at 874; the last gets 0, which ends the chain.
        const uint64_t next = last ? 0 : archive->GetPosition() + header + m_colorwayDeepBytes[i];
        ThrowIfFailed(colorway->SetOffsetToNextColorway(next), colorway);
        CComPtr<ITagObject> tag = TagOf(colorway);
        ThrowIfFailed(tag->SaveTagObj_COM(archive), tag);
    }
    if (masks) {
        CComPtr<ITagObject> tag = TagOf(m_pMaskInfoHeader.p);
        ThrowIfFailed(tag->SaveTagObj_COM(archive), tag);
    }
}

// The casts fix the stored width of each value. Order and widths must match the current branch of
// LoadAsTagObj, and their sum must match GetSavedBytes.
void CColorInfo::SaveCurrentBody(CBinFileArchiver* archive)
{
    archive->SaveValue(static_cast<uint16_t>(0));
    archive->SaveValue(static_cast<uint16_t>(m_usNrOfColorways));
    archive->SaveValue(static_cast<uint16_t>(m_usCurrentColorway));
    archive->SaveValue(m_ui64ScreenInfoHeaderOffset);
    archive->SaveValue(m_ui64FirstColorwayOffset);
    archive->SaveValue(m_ui64MaskInfoHeaderOffset);
    archive->SaveValue(static_cast<uint16_t>(m_pictureProperties.size()));
    for (const _UIModelProperties& entry : m_pictureProperties) {
        archive->SaveValue(static_cast<uint16_t>(entry.usPackageNr));
        archive->SaveValue(static_cast<int32_t>(entry.eToggleStatus));
        archive->SaveValue(static_cast<int32_t>(entry.eSelectedStatus));
    }
}

void CColorInfo::SaveOlderBody(CBinFileArchiver* archive)
{
    constexpr uint64_t kMax32 = std::numeric_limits<uint32_t>::max();
    // The older layout has 32 bits for positions; a file that large has no older form.
    if (m_ui64ScreenInfoHeaderOffset > kMax32 || m_ui64FirstColorwayOffset > kMax32 ||
        m_ui64MaskInfoHeaderOffset > kMax32)
        Raise(COREIO_E_WRITE, __LINE__);
    archive->SaveValue(static_cast<uint16_t>(m_usNrOfColorways));
    archive->SaveValue(static_cast<uint16_t>(m_usCurrentColorway));
    archive->SaveValue(kLegacyWordWritten);
    archive->SaveValue(static_cast<uint32_t>(m_ui64ScreenInfoHeaderOffset));
    archive->SaveValue(static_cast<uint32_t>(m_ui64FirstColorwayOffset));
    archive->SaveValue(static_cast<uint32_t>(m_ui64MaskInfoHeaderOffset));
    // These zeros fill the body up to the 34 bytes that GetSavedBytes reports for this layout.
    for (int i = 0; i < 4; ++i)
        archive->SaveValue(static_cast<uint32_t>(0));
}

void CColorInfo::LoadAsTagObj(CBinFileArchiver* archive)
{
    const bool current = (GetMainID() & kLengthFlag) != 0;
    // A record of the empty export form has no body in either layout; the older layout also
    // skips sub ID 30.
    if (GetSubID() == kEmptySubID || (!current && GetSubID() == kOlderSkippedSubID))
        return;

    // The body is read and checked whole before anything of the colour info changes.
    const uint64_t length = GetLength();
    // The legacy word starts from the member's value, so loading a current record, which does not
    // store it, leaves it unchanged.
    uint16_t count = 0, currentColorway = 0, legacy = m_usLegacyWord, reserved = 0;
    uint64_t screenPos = 0, firstPos = 0, maskPos = 0;
    std::vector<_UIModelProperties> pictures;
    void* own = nullptr;
    // Comparing the pattern's archiver with the one being read tells whether the record comes from
    // the pattern's own archive or from another one.
    ThrowIfFailed(Pattern()->GetArchiver(&own), m_pPattern);
    const bool ownArchive = own == static_cast<void*>(archive);
    if (current) {
        const bool withPictures = GetVersion() >= 101;
        if (length < (withPictures ? kCurrentFixedBytes : kCurrentOldVersionBytes))
            Raise(COREIO_E_ENDOFFILE, __LINE__);
        archive->LoadValue(reserved);
        archive->LoadValue(count);
        archive->LoadValue(currentColorway);
        archive->LoadValue(screenPos);
        archive->LoadValue(firstPos);
        archive->LoadValue(maskPos);
        if (withPictures) {
            uint16_t n = 0;
            archive->LoadValue(n);
            // The entries must lie inside the stored body before anything is made for them.
            if (kCurrentFixedBytes + kPictureEntryBytes * n > length)
                Raise(COREIO_E_ENDOFFILE, __LINE__);
            pictures.resize(n, _UIModelProperties{0, SelectStatus_Ignore, SelectStatus_Ignore});
            for (auto& entry : pictures) {
                uint16_t package = 0;
                int32_t toggle = 0, selected = 0;
                archive->LoadValue(package);
                archive->LoadValue(toggle);
                archive->LoadValue(selected);
                entry.usPackageNr = package;
                entry.eToggleStatus = static_cast<_ESelectStatus>(toggle);
                entry.eSelectedStatus = static_cast<_ESelectStatus>(selected);
                // From the pattern's own archive every picture comes back selected, and a toggle
                // state of Ignore becomes On. Other toggle states, and both states from another
                // archive, stay as stored.
                if (ownArchive) {
                    entry.eSelectedStatus = SelectStatus_On;
                    if (entry.eToggleStatus == SelectStatus_Ignore)
                        entry.eToggleStatus = SelectStatus_On;
                }
            }
        }
    } else {
        const bool withMasks = GetVersion() >= 101;
        if (length < (withMasks ? kOlderBytes : kOlderOldVersionBytes))
            Raise(COREIO_E_ENDOFFILE, __LINE__);
        uint32_t screen32 = 0, first32 = 0;
        archive->LoadValue(count);
        archive->LoadValue(currentColorway);
        archive->LoadValue(legacy);
        archive->LoadValue(screen32);
        archive->LoadValue(first32);
        screenPos = screen32;
        firstPos = first32;
        if (withMasks) {
            uint32_t dropped = 0;
            archive->LoadValue(dropped);  // the mask position: masks are never loaded from this layout
            for (int i = 0; i < 4; ++i)
                archive->LoadValue(dropped);
        }
    }
    // Without a colourway, or with a current one beyond them, the colour info would have no
    // usable current colourway.
    if (count == 0 || currentColorway >= count)
        Raise(COLORINFO_E_NOCOLORWAY, __LINE__);

    // The older layout has no package numbers, so the pattern is set to one package, but only
    // after the body has passed its checks.
    if (!current)
        ThrowIfFailed(m_pPattern->SetNrOfPackages(1), m_pPattern);
    // From here on the colour info changes, and a later failure does not bring the earlier content
    // back.
    EndSubObjects();
    m_ui64MaskInfoHeaderOffset = 0;
    m_usNrOfScreens = 0;
    m_usNrOfMasks = 0;
    m_usLegacyWord = legacy;
    m_ui64ScreenInfoHeaderOffset = screenPos;
    m_ui64FirstColorwayOffset = firstPos;
    if (current)
        m_ui64MaskInfoHeaderOffset = maskPos;
    if (current)
        m_pictureProperties = std::move(pictures);
    // Until the chain has loaded, the colour info counts only the colourways it holds.
    m_usNrOfColorways = 0;
    m_usCurrentColorway = 0;
    m_colorways.SetSize(0, false, true);

    // Both headers are made even when their stored position is 0, so a colour info without screens
    // or masks still has the objects.
    InfoHeaderCreateInfo headers{m_pPattern, static_cast<IColorInfo*>(this)};
    CreateTemplateComponent(m_pScreenInfoHeader, CLSID_ScreenInfoHeader, &headers);
    CreateTemplateComponent(m_pMaskInfoHeader, CLSID_MaskInfoHeader, &headers);

    if (screenPos != 0) {
        SetLengthFlag(m_pScreenInfoHeader.p);
        CComPtr<ITagObject> tag = TagOf(m_pScreenInfoHeader.p);
        ThrowIfFailed(tag->LoadTagObjFrom_COM(archive, screenPos), tag);
        // The body holds no screen count, so it is taken from the loaded header.
        USHORT screens = 0;
        ThrowIfFailed(m_pScreenInfoHeader->GetNrOfScreens(0, &screens), m_pScreenInfoHeader);
        // The selection records hold 64 screens.
        if (screens > kMaxScreens)
            Raise(kTooManyScreens, __LINE__);
        m_usNrOfScreens = screens;
    }

    m_colorways.SetSize(count, false, true);
    uint64_t position = firstPos;
    USHORT loaded = 0;
    while (position != 0) {
        // A chain longer than the stored count, or one that points back on itself, would write
        // past the array or never end.
        if (loaded == count)
            Raise(COLORINFO_E_NOCOLORWAY, __LINE__);
        ColorwayHeaderCreateInfo info{m_pPattern, static_cast<IColorInfo*>(this), loaded};
        m_colorways.CreateAt(loaded, CLSID_ColorwayHeader, &info);
        // The count rises as soon as the slot is filled, before the colourway loads, so it matches
        // the colourways held if the load throws.
        m_usNrOfColorways = static_cast<USHORT>(loaded + 1u);
        IColorwayHeader* colorway = m_colorways.GetAt(loaded);
        SetLengthFlag(colorway);
        CComPtr<ITagObject> tag = TagOf(colorway);
        ThrowIfFailed(tag->LoadTagObjFrom_COM(archive, position), tag);
        ULONGLONG next = 0;
        ThrowIfFailed(colorway->GetOffsetToNextColorway(&next), colorway);
        position = next;
        ++loaded;
    }
    // A chain that ends early is refused too: with a stored count of 3 and a zero link after the
    // second colourway, loaded is 2.
    if (loaded != count)
        Raise(COLORINFO_E_NOCOLORWAY, __LINE__);
    // Already checked to be below count, and set only now that the colourway it names exists.
    m_usCurrentColorway = currentColorway;

    if (current && maskPos != 0) {
        SetLengthFlag(m_pMaskInfoHeader.p);
        CComPtr<ITagObject> tag = TagOf(m_pMaskInfoHeader.p);
        ThrowIfFailed(tag->LoadTagObjFrom_COM(archive, maskPos), tag);
        USHORT ordinary = 0, alpha = 0;
        ThrowIfFailed(m_pMaskInfoHeader->GetNrOfMasks(&ordinary, &alpha), m_pMaskInfoHeader);
        // The member counts ordinary and alpha masks together.
        m_usNrOfMasks = static_cast<USHORT>(ordinary + alpha);
    }
    // Must follow the GetVersion() tests above, which need the version as stored.
    SetVersion(kVersion);
    // Runs last, once screens, colourways and masks are in place.
    UpdateScreenColors();
}
