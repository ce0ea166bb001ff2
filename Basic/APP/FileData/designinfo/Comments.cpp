/*
 * Holds the seven texts of a design in one array indexed by Field, which the setters, the getters,
 * CopyTo and the record code all share. The public accessors funnel into Set and Get, which work
 * on copies, and a real change marks the attached pattern modified. The kLengthFlag bit of the
 * main ID picks the wide or the narrow body, and the version picks the field widths. GetSavedBytes
 * and SaveAsTagObj take the same decisions and must be changed together, or the announced length
 * no longer matches the bytes written.
 */
#include "Basic/APP/FileData/designinfo/Comments.h"

#include <bit>
#include <cstring>
#include <string>

#include "Basic/APP/FileData/designinfo/RecordSupport.h"
#include "Basic/APP/coreio/BinFileArchiver.h"
#include "Basic/APP/coreio/DateAndTime.h"

namespace {

// These sums must agree with FixedWidths: 10 + 20 + 20 + 10 + 120 = 180 units of two bytes, or 180
// narrow bytes; with the 60-byte ChartRemarks of version 100 the sum is 120.
constexpr uint64_t kWideFixedBytes = 360;  // 180 units
constexpr uint64_t kNarrowFixedBytes = 180;
constexpr uint64_t kNarrowFixedBytesV100 = 120;

// A copy that keeps an empty text non-null (an empty text and no text differ to the setters).
BSTR CopyText(BSTR text)
{
    // A null text has length 0 and gives an empty string, so null after this call can only mean
    // that the allocation failed.
    BSTR copy = SysAllocStringLen(text, SysStringLen(text));
    if (!copy)
        designinfo::Raise(OMBRA_E_OUTOFMEMORY, __FILE__, __LINE__);
    return copy;
}

bool SameText(BSTR a, BSTR b)
{
    return com::BstrView(a) == com::BstrView(b);
}

// Every LF not preceded by CR gets a CR before it; a text that needs none is kept as it is.
COmbraBSTR WithCrLf(COmbraBSTR text)
{
    // For example, "a\nb" becomes "a\r\nb", and "\n\n" has two lone LFs and grows from 2 to 4
    // units. A CR without LF is left alone.
    std::u16string_view view = text.View();
    size_t lone = 0;
    if (!view.empty()) {
        // A branch-free count that the compiler turns into vector code: remarks may be long.
        const char16_t* units = view.data();
        // The first unit has no predecessor and is counted apart, which lets the loop start at 1
        // and read units[i - 1] within bounds.
        lone = units[0] == u'\n';
        for (size_t i = 1; i < view.size(); ++i)
            lone += static_cast<size_t>((units[i] == u'\n') & (units[i - 1] != u'\r'));
    }
    if (lone == 0)
        return text;
    std::u16string out;
    out.reserve(view.size() + lone);
    for (size_t i = 0; i < view.size(); ++i) {
        if (view[i] == u'\n' && (i == 0 || view[i - 1] != u'\r'))
            out.push_back(u'\r');
        out.push_back(view[i]);
    }
    return COmbraBSTR(static_cast<int>(out.size()), out.data());
}

constexpr bool kLittleEndian = std::endian::native == std::endian::little;

// The text's first n units (zero units beyond its end), little-endian whatever the archive's
// order.
void SaveUnits(CBinFileArchiver* archive, BSTR text, UINT n)
{
    if (n == 0)
        return;
    // A longer text is cut without notice: of 25 units in a field of 20, the last 5 are not
    // written.
    const UINT have = std::min(n, SysStringLen(text));
    // The string's own buffer can be written only when it fills the field; with a shorter text
    // this would read past its end.
    if (kLittleEndian && have == n) {
        archive->SaveBuffer(reinterpret_cast<const char*>(text), n * 2);
        return;
    }
    std::string bytes(size_t{n} * 2, '\0');
    // The low byte goes first: unit 0x20AC is written as AC 20. Units from have onwards keep the
    // zeros the buffer was made with.
    for (UINT i = 0; i < have; ++i) {
        bytes[2 * i] = static_cast<char>(text[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(text[i] >> 8);
    }
    archive->SaveBuffer(bytes.data(), n * 2);
}

// n little-endian units; the text ends at the first zero unit when `toZero`.
COmbraBSTR LoadUnits(CBinFileArchiver* archive, uint64_t n, bool toZero)
{
    COmbraBSTR text(static_cast<int>(n), nullptr);
    if (n)
        archive->LoadBuffer(reinterpret_cast<char*>(text.m_str), static_cast<UINT>(n * 2));
    if (!kLittleEndian) {
        for (uint64_t i = 0; i < n; ++i) {
            // Both bytes are read before the unit is overwritten, so the swap can be done in
            // place.
            const auto* b = reinterpret_cast<const uint8_t*>(text.m_str + i);
            text.m_str[i] = static_cast<char16_t>(b[0] | (b[1] << 8));
        }
    }
    // Counted texts return here with embedded zeros kept, since their length comes from the record
    // and not from a terminator.
    if (!toZero)
        return text;
    // A field filled to its last unit has no zero and is returned whole; "Smith" in a field of 20
    // is cut to 5 units.
    const size_t used = text.View().find(u'\0');
    if (used == std::u16string_view::npos)
        return text;
    return COmbraBSTR(static_cast<int>(used), text.m_str);
}

}  // namespace

CComments::CComments() : CTagFileObject(kMainID, kSubID, kVersion) {}

CComments::~CComments() = default;

// A null text changes nothing; a field is cleared by passing an empty text.
HRESULT CComments::Set(Field field, BSTR text, int line)
{
    return OmbraMethodBody(this, __FILE__, line, [&] {
        if (!text)
            return;
        COmbraBSTR& held = m_texts[field];
        // A field that has never held a text skips the comparison, so even an empty text is stored
        // and marks the pattern.
        if (held.m_str && SameText(held, text))
            return;
        // The copy is made before the old text goes, so that a failed allocation keeps it.
        held.Attach(CopyText(text));
        // The new text is already held at this point, so an error from the pattern does not undo
        // the change.
        if (m_pPattern)
            ThrowIfFailed(m_pPattern->SetModifiedFlag(1), m_pPattern);
    });
}

HRESULT CComments::Get(Field field, BSTR* out, int line)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // The assignment happens only once the copy exists, so a failed allocation leaves the caller
    // with null. A field without text comes back as an empty string, which the caller owns.
    return OmbraMethodBody(this, __FILE__, line, [&] { *out = CopyText(m_texts[field]); });
}

// Works through the target's public setters, so the target applies its own rules. A field never
// set here is passed as null, which a CComments target ignores, keeping its own text. The first
// failing setter ends the copy, with the earlier fields already transferred.
HRESULT CComments::CopyTo(IComments* u_pITarget)
{
    return OmbraMethodBody(this, __FILE__, __LINE__, [&] {
        if (!u_pITarget)
            designinfo::Raise(OMBRA_E_NULLPOINTER, __FILE__, __LINE__);
        using Setter = HRESULT (STDMETHODCALLTYPE IComments::*)(BSTR);
        // The position in this table is also the index into m_texts, so the order must follow the
        // Field enum.
        static constexpr Setter kSetters[kFields] = {
            &IComments::SetOrder,   &IComments::SetCustomer, &IComments::SetDate,         &IComments::SetDesign,
            &IComments::SetChartRemarks, &IComments::SetRemarks, &IComments::SetXMPDesignInfo};
        for (int field = 0; field < kFields; ++field)
            ThrowIfFailed((u_pITarget->*kSetters[field])(m_texts[field]), u_pITarget);
    });
}

// Replaces the held reference; null detaches the object, after which Set stores texts without
// marking anything.
HRESULT CComments::SetPattern(IPattern* u_pIPattern)
{
    m_pPattern = u_pIPattern;
    return S_OK;
}

// Gives up only the reference to the pattern; the texts stay readable.
HRESULT CComments::Destroy()
{
    m_pPattern.Release();
    return S_OK;
}

// ---- the record --------------------------------------------------------------------------------

std::array<unsigned int, 5> CComments::FixedWidths(bool wide, int16_t version)
{
    if (wide)
        return {10, 20, 20, 10, 120};
    return {10, 20, 20, 10, version == 100 ? 60u : 120u};
}

// With 5 units of Remarks and 3 of XMP, the wide body takes 360 + 8 + 10 + 6 = 384 bytes, and the
// narrow one 180 + 4 + 5 = 189, as it has one byte per unit and no XMP. The result is also stored
// as the record's length.
uint64_t CComments::GetSavedBytes()
{
    const uint64_t n = m_texts[Remarks].Length();
    uint64_t bytes = 0;
    if (GetMainID() & kLengthFlag)
        bytes = kWideFixedBytes + 8 + 2 * n + 2 * uint64_t{m_texts[XMPDesignInfo].Length()};
    else
        bytes = (GetVersion() == 100 ? kNarrowFixedBytesV100 : kNarrowFixedBytes) + 4 + n;
    SetLength(bytes);
    return bytes;
}

void CComments::SaveAsTagObj(CBinFileArchiver* archive)
{
    const bool wide = (GetMainID() & kLengthFlag) != 0;
    const auto widths = FixedWidths(wide, GetVersion());
    const int32_t n = static_cast<int32_t>(m_texts[Remarks].Length());
    if (wide) {
        for (int field = 0; field < 5; ++field)
            SaveUnits(archive, m_texts[field], widths[field]);
        archive->SaveValue(n);
        SaveUnits(archive, m_texts[Remarks], static_cast<UINT>(n));
        const int32_t m = static_cast<int32_t>(m_texts[XMPDesignInfo].Length());
        archive->SaveValue(m);
        SaveUnits(archive, m_texts[XMPDesignInfo], static_cast<UINT>(m));
        return;
    }
    // Collects losses over all narrow fields, so that one warning is shown, after the whole body
    // is written.
    bool lost = false;
    for (int field = 0; field < 5; ++field)
        SaveBSTR(archive, COmbraBSTR(m_texts[field]), widths[field], &lost);
    archive->SaveValue(n);
    if (n > 0)
        SaveBSTR(archive, COmbraBSTR(m_texts[Remarks]), static_cast<unsigned int>(n), &lost);
    if (lost)
        designinfo::ShowConversionWarning(__FILE__, __LINE__);
}

void CComments::LoadWide(CBinFileArchiver* archive, Texts& texts)
{
    // Measured once, at the start of the body; each later check therefore passes the total needed
    // from that start, not the remainder. With n = 5 and m = 3 the totals are 364, 374, 378 and
    // 384.
    const uint64_t room = designinfo::BodyRoom(*this, archive);
    designinfo::RequireRoom(room, kWideFixedBytes + 4, __FILE__, __LINE__);
    const auto widths = FixedWidths(true, GetVersion());
    for (int field = 0; field < 5; ++field)
        texts[field] = LoadUnits(archive, widths[field], true);
    int32_t n = 0;
    archive->LoadValue(n);
    // Each count must fit what the body still holds before anything is allocated for it.
    if (n < 0)
        designinfo::Raise(COREIO_E_ENDOFFILE, __FILE__, __LINE__);
    designinfo::RequireRoom(room, kWideFixedBytes + 4 + 2 * uint64_t(n), __FILE__, __LINE__);
    texts[Remarks] = LoadUnits(archive, static_cast<uint64_t>(n), false);
    if (GetVersion() > 100) {
        const uint64_t used = kWideFixedBytes + 4 + 2 * uint64_t(n);
        designinfo::RequireRoom(room, used + 4, __FILE__, __LINE__);
        int32_t m = 0;
        archive->LoadValue(m);
        if (m < 0)
            designinfo::Raise(COREIO_E_ENDOFFILE, __FILE__, __LINE__);
        designinfo::RequireRoom(room, used + 4 + 2 * uint64_t(m), __FILE__, __LINE__);
        texts[XMPDesignInfo] = LoadUnits(archive, static_cast<uint64_t>(m), false);
    }
}

bool CComments::LoadNarrow(CBinFileArchiver* archive, Texts& texts)
{
    const uint64_t room = designinfo::BodyRoom(*this, archive);
    const uint64_t fixed = GetVersion() == 100 ? kNarrowFixedBytesV100 : kNarrowFixedBytes;
    designinfo::RequireRoom(room, fixed + 4, __FILE__, __LINE__);
    const auto widths = FixedWidths(false, GetVersion());
    bool lost = false;
    for (int field = 0; field < 5; ++field)
        LoadBSTR(archive, &texts[field], widths[field], &lost);
    int32_t n = 0;
    archive->LoadValue(n);
    // With a count of zero or less no text is read and Remarks stays null.
    if (n > 0) {
        designinfo::RequireRoom(room, fixed + 4 + uint64_t(n), __FILE__, __LINE__);
        LoadBSTR(archive, &texts[Remarks], static_cast<unsigned int>(n), &lost);
    }
    return lost;
}

void CComments::LoadAsTagObj(CBinFileArchiver* archive)
{
    // Read into a fresh set, so that a body that fails halfway leaves the held texts as they were.
    Texts texts;
    // The comma expression makes the wide case yield false: its units are taken over unconverted,
    // so nothing can be lost.
    const bool lost = (GetMainID() & kLengthFlag) ? (LoadWide(archive, texts), false) : LoadNarrow(archive, texts);
    // Remarks may grow here, so a later save can need more bytes than the record just read.
    if (texts[Remarks].m_str)
        texts[Remarks] = WithCrLf(std::move(texts[Remarks]));
    // A missing and an empty date both become today's date; the pattern is not marked for it.
    if (texts[Date].Length() == 0) {
        CDateAndTime today(DateAndTime_DayMonthNameYear);
        today.ReadTime();
        texts[Date] = COmbraBSTR(static_cast<const char*>(today.GetString()));
    }
    // Replaces all seven fields, so an XMP text held before is gone after loading a body that has
    // none.
    for (int field = 0; field < kFields; ++field)
        m_texts[field] = std::move(texts[field]);
    // From here a version 100 record counts as 101, so the next save uses the 120-wide
    // ChartRemarks.
    SetVersion(kVersion);
    if (lost)
        designinfo::ShowConversionWarning(__FILE__, __LINE__);
}
