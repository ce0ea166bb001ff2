/*
 * Holds one colour of a colourway: a shared base colour object, a place in the sequence and a list
 * of packages with two states per entry. Colour calls are passed on to the base colour; the status
 * calls look up their entry through Find. For the file, GetSavedBytes fixes the body length,
 * SaveAsTagObj works out from it where the base colour goes and has it written right behind, and
 * LoadAsTagObj follows the stored position back. The length flag in the main ID picks the layout
 * in these three, so it has to be right before they are called.
 */
#include "Basic/APP/FileData/ColorInfo/colorwayunit/ColorwayColor.h"

#include <algorithm>

#include "Basic/APP/FileData/ColorInfo/colorwayunit/BaseColor.h"
#include "Basic/APP/FileData/ColorInfo/colorwayunit/detail/ColorWords.h"
#include "Basic/APP/coreio/BinFileArchiver.h"
#include "Includes/OmbraException.h"
#include "Includes/ScreenInfoItf.h"
#include "platform/com/Activation.h"
#include "platform/com/TaskMem.h"

namespace {

// With the numbers around it this fills the older body exactly: 2 + 2 + 10 + 4 + 3 x 2 + 4 = 28
// bytes, which is kOlderBytes.
constexpr UINT kOlderNameChars = 10;

// Throws a pointer, so whoever catches it owns the exception and ends it with Delete. The caller
// passes its own __LINE__, because taken in here it would name this helper.
[[noreturn]] void Raise(int error, int line)
{
    throw new COmbraException(error, StripSourcePath(__FILE__), line);
}

// SetColor may have put in an object made elsewhere, so the record side is asked for with
// QueryInterface and not by a cast to CBaseColor. The result holds its own reference.
CComPtr<ITagObject> TagOf(IBaseColor* color)
{
    CComPtr<ITagObject> tag;
    ThrowIfFailed(color->QueryInterface(IID_ITagObject, reinterpret_cast<void**>(&tag)), color);
    return tag;
}

}  // namespace

CColorwayColor::CColorwayColor(int16_t subID, int16_t version) : CColorwayColor(subID, version, -1) {}

CColorwayColor::CColorwayColor(int16_t subID, int16_t version, int16_t screenNr)
    : CTagFileObject(kMainID, subID, version),
      m_usSequenceNr(screenNr < 0 ? 0 : static_cast<uint16_t>(screenNr)),
      m_shScreenNr(screenNr)
{
    m_pictures.push_back({0, SelectStatus_On, SelectStatus_On});
    // The class lives in this module: made here directly, it skips the class look-up of an
    // activation, which was a fifth of loading a colour info (one base colour per screen and
    // colourway).
    ThrowIfFailedChecked(CBaseColor::CreateInstance(&m_pBaseColor), nullptr);
}

CColorwayColor::~CColorwayColor() = default;

void CColorwayColor::GetColor(IBaseColor** color) const
{
    if (!color)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    *color = m_pBaseColor;
    (*color)->AddRef();
}

void CColorwayColor::SetColor(IBaseColor* color)
{
    if (!color)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    // The object is shared from here on: a change made through another reference to it shows in
    // this colour too. CopyColorFrom keeps the present object instead.
    m_pBaseColor = color;
}

void CColorwayColor::CopyColorFrom(IBaseColor* color)
{
    ThrowIfFailed(m_pBaseColor->CopyFrom(color), m_pBaseColor);
}

void CColorwayColor::CopyColorTo(IBaseColor* target) const
{
    if (!target)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    ThrowIfFailed(target->CopyFrom(m_pBaseColor), target);
}

void CColorwayColor::GetXYZColor(float* x, float* y, float* z) const
{
    ThrowIfFailed(m_pBaseColor->GetXYZ(x, y, z), m_pBaseColor);
}

// ---- the picture list --------------------------------------------------------------------------

_UIModelProperties* CColorwayColor::Find(uint16_t package)
{
    // The first match counts. The pointer leads into the vector's storage, so it must not be used
    // after an entry has been added or removed.
    auto found = std::find_if(m_pictures.begin(), m_pictures.end(),
                              [&](const _UIModelProperties& entry) { return entry.usPackageNr == package; });
    return found == m_pictures.end() ? nullptr : &*found;
}

const _UIModelProperties* CColorwayColor::Find(uint16_t package) const
{
    return const_cast<CColorwayColor*>(this)->Find(package);
}

void CColorwayColor::AddScreenToPackage(uint16_t package)
{
    if (Find(package))
        Raise(4334, __LINE__);
    m_pictures.push_back({package, SelectStatus_On, SelectStatus_On});
}

void CColorwayColor::RemoveScreenFromPackage(uint16_t package)
{
    if (_UIModelProperties* entry = Find(package))
        m_pictures.erase(m_pictures.begin() + (entry - m_pictures.data()));
}

void CColorwayColor::GetScreenProperties(uint16_t* count, _UIModelProperties** list) const
{
    if (!count)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    *count = static_cast<uint16_t>(m_pictures.size());
    if (m_pictures.empty())
        return;
    if (!list)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    // Task memory lets a caller across the COM interface free the block with CoTaskMemFree. An
    // empty list has returned before this with *list untouched, so the count must be looked at
    // first.
    auto* copy = static_cast<_UIModelProperties*>(CoTaskMemAlloc(m_pictures.size() * sizeof(_UIModelProperties)));
    if (!copy)
        Raise(OMBRA_E_OUTOFMEMORY, __LINE__);
    std::copy(m_pictures.begin(), m_pictures.end(), copy);
    *list = copy;
}

void CColorwayColor::SetScreenProperties(uint16_t count, const _UIModelProperties* list)
{
    if (count > 0 && !list)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    m_pictures.assign(list, list + count);
}

bool CColorwayColor::PutStatus(uint16_t package, _ESelectStatus _UIModelProperties::*field, _ESelectStatus status)
{
    _UIModelProperties* entry = Find(package);
    if (entry)
        entry->*field = status;
    return entry != nullptr;
}

bool CColorwayColor::TakeStatus(uint16_t package, _ESelectStatus _UIModelProperties::*field,
                                _ESelectStatus* status) const
{
    // The status is written in both cases, so Off alone does not tell a switched-off package from
    // an unlisted one; the return value does.
    const _UIModelProperties* entry = Find(package);
    *status = entry ? entry->*field : SelectStatus_Off;
    return entry != nullptr;
}

bool CColorwayColor::SetToggleStatus(uint16_t package, _ESelectStatus status)
{
    return PutStatus(package, &_UIModelProperties::eToggleStatus, status);
}

bool CColorwayColor::GetToggleStatus(uint16_t package, _ESelectStatus* status) const
{
    return TakeStatus(package, &_UIModelProperties::eToggleStatus, status);
}

bool CColorwayColor::SetSelectedStatus(uint16_t package, _ESelectStatus status)
{
    return PutStatus(package, &_UIModelProperties::eSelectedStatus, status);
}

bool CColorwayColor::GetSelectedStatus(uint16_t package, _ESelectStatus* status) const
{
    return TakeStatus(package, &_UIModelProperties::eSelectedStatus, status);
}

void CColorwayColor::ReplacePackageNr(uint16_t oldPackage, uint16_t newPackage)
{
    if (_UIModelProperties* entry = Find(oldPackage))
        entry->usPackageNr = newPackage;
}

// ---- the record --------------------------------------------------------------------------------

uint64_t CColorwayColor::GetSavedBytes()
{
    const uint64_t bytes =
        (GetMainID() & kLengthFlag) ? kCurrentFixedBytes + kEntryBytes * m_pictures.size() : kOlderBytes;
    SetLength(bytes);
    return bytes;
}

uint64_t CColorwayColor::GetDeepSavedBytes()
{
    // The base colour's deep size leaves out its tag header, so that is fetched and added here.
    // This record's own header is left out in the same way: with one picture the sum is 30 plus
    // the two base colour values.
    CComPtr<ITagObject> tag = TagOf(m_pBaseColor);
    unsigned int header = 0;
    ULONGLONG deep = 0;
    ThrowIfFailed(tag->GetTagLength_COM(&header), tag);
    ThrowIfFailed(tag->GetDeepSavedBytes_COM(&deep), tag);
    return GetSavedBytes() + header + deep;
}

void CColorwayColor::UpdateMainID(int16_t on)
{
    CTagFileObject::UpdateMainID(on);
    CComPtr<ITagObject> tag = TagOf(m_pBaseColor);
    ThrowIfFailed(tag->UpdateMainID_COM(on), tag);
    // The older base colour layout has just the 10-character text fields, and version 100 makes a
    // reader take book and name from those.
    if (!on)
        ThrowIfFailed(tag->SetVersion_COM(100), tag);
}

void CColorwayColor::SaveAsTagObj(CBinFileArchiver* archive)
{
    // The archive must stand at the first byte of this body, as the position is counted from
    // there: at 1000 with one picture the base colour goes to 1030, in the older layout to 1028.
    // The writes below must add up to exactly GetSavedBytes, or the stored position misses the
    // record.
    const uint64_t baseColorPosition = archive->GetPosition() + GetSavedBytes();
    if (GetMainID() & kLengthFlag) {
        archive->SaveValue(m_usSequenceNr);
        archive->SaveValue(baseColorPosition);
        archive->SaveValue(m_ui64NextColor);
        archive->SaveValue(static_cast<uint16_t>(m_pictures.size()));
        for (const _UIModelProperties& entry : m_pictures) {
            archive->SaveValue(entry.usPackageNr);
            archive->SaveValue(static_cast<int32_t>(entry.eToggleStatus));
            archive->SaveValue(static_cast<int32_t>(entry.eSelectedStatus));
        }
    } else {
        // The older layout has 32 bits for positions; a file that large has no older form.
        if (baseColorPosition > UINT32_MAX || m_ui64NextColor > UINT32_MAX)
            Raise(COREIO_E_WRITE, __LINE__);
        float x = 0, y = 0, z = 0;
        GetXYZColor(&x, &y, &z);
        const char empty[kOlderNameChars] = {};
        archive->SaveValue(m_usSequenceNr);
        archive->SaveValue(static_cast<int16_t>(0));
        archive->SaveBuffer(empty, kOlderNameChars);
        archive->SaveValue(static_cast<uint32_t>(baseColorPosition));
        archive->SaveValue(colorway::StoredHundredths(x));
        archive->SaveValue(colorway::StoredHundredths(y));
        archive->SaveValue(colorway::StoredHundredths(z));
        archive->SaveValue(static_cast<uint32_t>(m_ui64NextColor));
    }
    CComPtr<ITagObject> tag = TagOf(m_pBaseColor);
    ThrowIfFailed(tag->SaveTagObj_COM(archive), tag);
}

bool CColorwayColor::IsPatternArchive(CBinFileArchiver* archive) const
{
    // A header that has let go of its pattern (after the pattern's destroy event) hands over
    // none; such a load is not from the pattern's own archive, and no null pattern is called.
    if (!m_pPattern)
        return false;
    // Compared by address. A pattern that reports no archiver gives null, which counts as a
    // foreign archive.
    void* own = nullptr;
    ThrowIfFailed(m_pPattern->GetArchiver(&own), m_pPattern);
    return own != nullptr && own == static_cast<void*>(archive);
}

std::vector<_UIModelProperties> CColorwayColor::DerivedPictures() const
{
    if (m_shScreenNr <= 0 || !m_pPattern)
        return {{0, SelectStatus_On, SelectStatus_On}};
    CComPtr<IScreenInfo> screens;
    ThrowIfFailed(m_pPattern->GetScreenInfo(&screens), m_pPattern);
    if (!screens)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    USHORT count = 0;
    USHORT* packages = nullptr;
    ThrowIfFailed(screens->GetInvolvedPackages(static_cast<USHORT>(m_shScreenNr), &count, &packages), screens);
    std::vector<_UIModelProperties> derived;
    // The package array is in task memory and has to be freed here. push_back can throw, so the
    // catch frees it before passing the exception on.
    try {
        for (USHORT i = 0; i < count && packages; ++i)
            derived.push_back({packages[i], SelectStatus_On, SelectStatus_On});
    } catch (...) {
        CoTaskMemFree(packages);
        throw;
    }
    CoTaskMemFree(packages);
    return derived;
}

void CColorwayColor::LoadAsTagObj(CBinFileArchiver* archive)
{
    const bool current = (GetMainID() & kLengthFlag) != 0;
    const bool own = IsPatternArchive(archive);
    // The body is read into locals, which reach the members after the base colour has loaded, so a
    // failure leaves this object's own fields as they were. The base colour itself is loaded in
    // place.
    uint16_t sequenceNr = 0;
    uint64_t baseColorPosition = 0, nextColor = 0;
    std::vector<_UIModelProperties> pictures = m_pictures;
    if (current) {
        // A body shorter than its layout would read into the next record.
        if (GetLength() < kCurrentFixedBytes)
            Raise(COREIO_E_ENDOFFILE, __LINE__);
        archive->LoadValue(sequenceNr);
        archive->LoadValue(baseColorPosition);
        archive->LoadValue(nextColor);
        if (GetVersion() > 100) {
            uint16_t count = 0;
            archive->LoadValue(count);
            // The count comes from the file and is checked before the list is sized: 3 entries
            // need 20 + 30 = 50 bytes. The sum is 64-bit, so 65535 entries do not overflow it.
            if (kCurrentFixedBytes + kEntryBytes * count > GetLength())
                Raise(COREIO_E_ENDOFFILE, __LINE__);
            pictures.assign(count, _UIModelProperties{});
            for (_UIModelProperties& entry : pictures) {
                int32_t toggle = 0, selected = 0;
                archive->LoadValue(entry.usPackageNr);
                archive->LoadValue(toggle);
                archive->LoadValue(selected);
                entry.eToggleStatus = static_cast<_ESelectStatus>(toggle);
                entry.eSelectedStatus = static_cast<_ESelectStatus>(selected);
                // From the pattern's own archive a picture comes up selected whatever was stored,
                // and an ignored visibility becomes On. A foreign archive keeps the stored states.
                if (own) {
                    entry.eSelectedStatus = SelectStatus_On;
                    if (entry.eToggleStatus == SelectStatus_Ignore)
                        entry.eToggleStatus = SelectStatus_On;
                }
            }
        } else {
            pictures = DerivedPictures();
        }
    } else {
        if (GetLength() < kOlderBytes)
            Raise(COREIO_E_ENDOFFILE, __LINE__);
        int16_t zero = 0, xyz = 0;
        uint32_t base = 0, next = 0;
        char name[kOlderNameChars] = {};
        archive->LoadValue(sequenceNr);
        archive->LoadValue(zero);
        archive->LoadBuffer(name, kOlderNameChars);
        archive->LoadValue(base);
        for (int i = 0; i < 3; ++i)
            archive->LoadValue(xyz);
        archive->LoadValue(next);
        baseColorPosition = base;
        nextColor = next;
    }
    CComPtr<ITagObject> tag = TagOf(m_pBaseColor);
    ThrowIfFailed(m_pBaseColor->SetOpenFlag(own ? 1 : 0), m_pBaseColor);
    ThrowIfFailed(tag->UpdateMainID_COM(current ? 1 : 0), tag);
    // Goes by the stored position, so the base colour record need not lie directly behind this
    // body.
    ThrowIfFailed(tag->LoadTagObjFrom_COM(archive, baseColorPosition), tag);
    m_usSequenceNr = sequenceNr;
    m_ui64NextColor = nextColor;
    m_pictures = std::move(pictures);
    // A list is in memory now whatever version was read. Under version 100 the next reader would
    // skip the saved list and derive one instead.
    SetVersion(101);
}
