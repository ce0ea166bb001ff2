// The colourway's tagged record and the chain of colour records behind it.
#include <utility>

#include "Basic/APP/FileData/ColorInfo/colorwayunit/ColorwayHeader.h"
#include "Basic/APP/coreio/BinFileArchiver.h"
#include "Includes/OmbraGlobals.h"
#include "Includes/TextManagerItf.h"

namespace {

constexpr int kNoScreen = 4280;
constexpr int kTooMany = 4281;
constexpr UINT kNameUnits = 10;
constexpr UINT kOlderDescriptionChars = 60;
constexpr UINT kSubstrateUnits = 10;
constexpr UINT kProcessUnits = 6;
constexpr UINT kGroupUnits = 6;

[[noreturn]] void Raise(int error, int line)
{
    throw new COmbraException(error, StripSourcePath(__FILE__), line);
}

}  // namespace

void CColorwayHeader::WarnTextField()
{
    CComPtr<ITextManager> texts;
    DllGetTextHub(&texts);
    if (texts)
        texts->SetWarningDialog(3);
    else
        DllLogMsg(4096, __FILE__, __LINE__, "Warning: a text field of a colourway could not be converted");
}

uint64_t CColorwayHeader::GetSavedBytes()
{
    const uint64_t bytes =
        (GetMainID() & kLengthFlag) ? kCurrentFixedBytes + 2ull * m_bstrDescription.Length() : kOlderBytes;
    SetLength(bytes);
    return bytes;
}

uint64_t CColorwayHeader::GetDeepSavedBytes()
{
    uint64_t bytes = GetSavedBytes();
    for (uint16_t i = 0; i < m_usColorCount; ++i)
        bytes += Colour(i).GetTagLength() + Colour(i).GetDeepSavedBytes();
    return bytes;
}

void CColorwayHeader::UpdateMainID(int16_t on)
{
    CTagFileObject::UpdateMainID(on);
    for (auto& colour : m_colors) {
        if (!colour)
            continue;
        colour->UpdateMainID(on);
        if (!on)
            colour->SetVersion(100);
    }
}

void CColorwayHeader::SaveAsTagObj(CBinFileArchiver* archive)
{
    const uint64_t first = archive->GetPosition() + GetSavedBytes();
    const bool current = (GetMainID() & kLengthFlag) != 0;
    // The blotch field is read back as "flag set when not 0". A blotch printed first (or the
    // older layout's count - 1 of a colourway without screens) would store 0 and lose the flag;
    // the colour count, which no reader takes for a position, is stored instead.
    uint16_t blotch = 0;
    if (m_boBlotch) {
        blotch = current ? Colour(m_usColorCount - 1u).GetSequenceNr() : static_cast<uint16_t>(m_usColorCount - 1u);
        if (blotch == 0)
            blotch = m_usColorCount;
    }
    m_ui64FirstColor = first;
    bool warned = false;
    if (current)
        SaveCurrent(archive, blotch);
    else
        SaveOlder(archive, blotch, &warned);
    for (uint16_t i = 0; i < m_usColorCount; ++i) {
        CColorwayColor& colour = Colour(i);
        const bool last = i + 1u == m_usColorCount;
        colour.SetNextColorPosition(last ? 0 : archive->GetPosition() + colour.GetTagLength() + colour.GetDeepSavedBytes());
        colour.SaveTagObj(archive);
    }
    if (warned)
        WarnTextField();
}

void CColorwayHeader::SaveCurrent(CBinFileArchiver* archive, uint16_t blotch)
{
    const UINT length = m_bstrDescription.Length();
    archive->SaveBSTRAsUNICODE(m_bstrName, kNameUnits);
    archive->SaveValue(static_cast<int32_t>(length));
    if (length > 0)
        archive->SaveString_U(m_bstrDescription, length);
    archive->SaveValue(static_cast<uint16_t>(m_eStatus));
    archive->SaveValue(m_inProperty);
    archive->SaveValue(blotch);
    archive->SaveValue(m_inCalculationProperty);
    archive->SaveBSTRAsUNICODE(m_bstrSubstrate, kSubstrateUnits);
    archive->SaveBSTRAsUNICODE(m_bstrProcess, kProcessUnits);
    archive->SaveBSTRAsUNICODE(m_bstrGroup, kGroupUnits);
    archive->SaveValue(m_usColorCount);
    archive->SaveValue(m_ui64FirstColor);
    archive->SaveValue(m_ui64NextColorway);
    archive->SaveValue(static_cast<uint8_t>(m_boLocked ? 1 : 0));
}

void CColorwayHeader::SaveOlder(CBinFileArchiver* archive, uint16_t blotch, bool* warned)
{
    // The older layout has 32 bits for positions; a file that large has no older form.
    if (m_ui64FirstColor > UINT32_MAX || m_ui64NextColorway > UINT32_MAX)
        Raise(COREIO_E_WRITE, __LINE__);
    SaveBSTR(archive, m_bstrName, kNameUnits, warned);
    SaveBSTR(archive, m_bstrDescription, kOlderDescriptionChars, warned);
    archive->SaveValue(static_cast<uint16_t>(m_eStatus));
    archive->SaveValue(m_inProperty);
    archive->SaveValue(blotch);
    archive->SaveValue(m_inCalculationProperty);
    SaveBSTR(archive, m_bstrSubstrate, kSubstrateUnits, warned);
    SaveBSTR(archive, m_bstrProcess, kProcessUnits, warned);
    SaveBSTR(archive, m_bstrGroup, kGroupUnits, warned);
    archive->SaveValue(m_usColorCount);
    archive->SaveValue(static_cast<uint32_t>(m_ui64FirstColor));
    archive->SaveValue(static_cast<uint32_t>(m_ui64NextColorway));
}

void CColorwayHeader::LoadAsTagObj(CBinFileArchiver* archive)
{
    // Everything is read into locals and taken over only when the whole chain has loaded, so a
    // refused record leaves the colourway as it was.
    const bool current = (GetMainID() & kLengthFlag) != 0;
    COmbraBSTR name, description, substrate, process, group;
    uint16_t status = 0, blotch = 0, count = 0;
    int32_t property = 0, calculation = 0;
    uint64_t first = 0, next = 0;
    uint8_t locked = m_boLocked ? 1 : 0;
    bool warned = false;
    if (current) {
        const uint64_t fixed = GetVersion() > 100 ? kCurrentFixedBytes : kCurrentFixedBytes - 1;
        if (GetLength() < fixed)
            Raise(COREIO_E_ENDOFFILE, __LINE__);
        int32_t length = 0;
        archive->LoadString_U_AsBSTR(&name, kNameUnits);
        archive->LoadValue(length);
        // The description length comes from the file: it must fit the stored body before
        // anything is allocated for it.
        if (length < 0 || fixed + 2ull * static_cast<uint64_t>(length) > GetLength())
            Raise(COREIO_E_ENDOFFILE, __LINE__);
        if (length > 0)
            archive->LoadString_U_AsBSTR(&description, static_cast<UINT>(length));
        archive->LoadValue(status);
        archive->LoadValue(property);
        archive->LoadValue(blotch);
        archive->LoadValue(calculation);
        archive->LoadString_U_AsBSTR(&substrate, kSubstrateUnits);
        archive->LoadString_U_AsBSTR(&process, kProcessUnits);
        archive->LoadString_U_AsBSTR(&group, kGroupUnits);
        archive->LoadValue(count);
        archive->LoadValue(first);
        archive->LoadValue(next);
        if (GetVersion() > 100)
            archive->LoadValue(locked);
    } else {
        if (GetLength() < kOlderBytes)
            Raise(COREIO_E_ENDOFFILE, __LINE__);
        uint32_t first32 = 0, next32 = 0;
        LoadBSTR(archive, &name, kNameUnits, &warned);
        LoadBSTR(archive, &description, kOlderDescriptionChars, &warned);
        archive->LoadValue(status);
        archive->LoadValue(property);
        archive->LoadValue(blotch);
        archive->LoadValue(calculation);
        LoadBSTR(archive, &substrate, kSubstrateUnits, &warned);
        LoadBSTR(archive, &process, kProcessUnits, &warned);
        LoadBSTR(archive, &group, kGroupUnits, &warned);
        archive->LoadValue(count);
        archive->LoadValue(first32);
        archive->LoadValue(next32);
        first = first32;
        next = next32;
    }
    // A colourway has its blotch colour and at most 64 screens; any other count would index
    // past the arrays (or leave no blotch).
    if (count == 0 || count > kMaxColors)
        Raise(kTooMany, __LINE__);

    Colors colors;
    Sequence sequence{};
    uint16_t loaded = 0;
    uint64_t position = first;
    // The chain stops at the stored count, so a chain that points back on itself ends.
    while (loaded < count) {
        auto colour = std::make_unique<CColorwayColor>(kColorSubID, kColorVersion,
                                                       static_cast<int16_t>(loaded + 1u == count ? -1 : loaded));
        colour->SetPattern(m_pPattern);
        colour->UpdateMainID(current ? 1 : 0);
        colour->LoadTagObjFrom(archive, position);
        if (colour->GetSequenceNr() >= count)
            Raise(kNoScreen, __LINE__);
        sequence[colour->GetSequenceNr()] = loaded;
        position = colour->GetNextColorPosition();
        colors[loaded++] = std::move(colour);
        if (position == 0)
            break;
    }
    if (loaded != count)
        DllLogMsg(4096, __FILE__, __LINE__, "Error: Projected colors differ from real number of colors !\n");

    m_bstrName = std::move(name);
    m_bstrDescription = std::move(description);
    m_bstrSubstrate = std::move(substrate);
    m_bstrProcess = std::move(process);
    m_bstrGroup = std::move(group);
    m_eStatus = static_cast<_EColorwayStatus>(static_cast<int32_t>(status));
    m_inProperty = property;
    m_boBlotch = blotch != 0;
    m_inCalculationProperty = calculation;
    // What was loaded is kept; the count follows it, so that no slot behind it is used.
    m_usColorCount = loaded;
    m_colors = std::move(colors);
    m_sequence = sequence;
    m_ui64FirstColor = first;
    m_ui64NextColorway = next;
    m_boLocked = locked != 0;
    SetVersion(kVersion);
    if (warned)
        WarnTextField();
}
