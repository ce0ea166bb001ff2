// The colour list and the print sequence of a colourway: adding and removing colours, moving a
// colour in the sequence, and the sequence queries of package 0 and the secondary packages.
#include <algorithm>
#include <vector>

#include "Basic/APP/FileData/ColorInfo/colorwayunit/ColorwayHeader.h"
#include "Includes/ScreenInfoItf.h"
#include "platform/com/TaskMem.h"

namespace {

// Keeps the order of a colourway's colours in two mirrored forms: m_sequence gives the colour
// index at a position, and a colour holds its own position as its sequence number. An edit changes
// one form and then rebuilds the other through NumberFromSequence or SequenceFromNumbers. The
// blotch is the colour with the last index, wherever it stands in the sequence, so adding and
// removing shift indices while moving a colour changes only positions. The queries build a list
// for one package and hand it to the caller in task memory.
constexpr int kNoScreen = 4280;
constexpr int kTooMany = 4281;
constexpr uint16_t kNone = 0xFFFF;

[[noreturn]] void Raise(int error, int line)
{
    throw new COmbraException(error, StripSourcePath(__FILE__), line);
}

}  // namespace

#define COLORWAY_BODY(...) OmbraMethodBody(this, __FILE__, __LINE__, [&] { __VA_ARGS__ })

void CColorwayHeader::NumberFromSequence()
{
    for (uint16_t p = 0; p < m_usColorCount; ++p)
        Colour(m_sequence[p]).SetSequenceNr(p);
}

void CColorwayHeader::SequenceFromNumbers()
{
    for (uint16_t i = 0; i < m_usColorCount; ++i) {
        const uint16_t position = Colour(i).GetSequenceNr();
        // A sequence number that no position has (set by SetSequenceNr) is left out, never
        // written behind the array.
        if (position < kSlots)
            m_sequence[position] = i;
    }
}

// For an empty list only the count is written and *out stays as it was, so a caller must look at
// the count first. Otherwise the caller owns the array and frees it with CoTaskMemFree.
void CColorwayHeader::HandOut(const std::vector<uint16_t>& values, USHORT* count, USHORT** out)
{
    *count = static_cast<USHORT>(values.size());
    if (values.empty())
        return;
    auto* copy = static_cast<USHORT*>(CoTaskMemAlloc(values.size() * sizeof(USHORT)));
    if (!copy)
        Raise(OMBRA_E_OUTOFMEMORY, __LINE__);
    std::copy(values.begin(), values.end(), copy);
    *out = copy;
}

// The new colour takes the blotch's index and the blotch moves up by one. A blotch that is last in
// the sequence stays last: with 3 colours and the blotch at position 2, the new colour gets
// position 2 and the blotch 3. A blotch at position 0 stays there, and the new colour goes to
// position 3. The colour is copied before any member changes, so an exception from the copy leaves
// the colourway as it was.
HRESULT CColorwayHeader::AddScreen(IBaseColor* u_pIBaseColor)
{
    return COLORWAY_BODY({
        const uint16_t n = m_usColorCount;
        // The blotch colour moves one slot up: without one, or with 64 screens already, there is
        // no room for it.
        if (n == 0)
            Raise(kNoScreen, __LINE__);
        if (n >= kMaxColors)
            Raise(kTooMany, __LINE__);
        CColorwayColor& blotch = Colour(n - 1u);
        auto added = std::make_unique<CColorwayColor>(kColorSubID, kColorVersion, static_cast<int16_t>(n - 1));
        added->CopyColorFrom(u_pIBaseColor);
        const uint16_t b = blotch.GetSequenceNr();
        const bool blotchLast = b == n - 1;
        if (blotchLast)
            blotch.SetSequenceNr(n);
        added->SetSequenceNr(n == 1 ? 0 : (blotchLast ? n - 1 : n));
        m_colors[n] = std::move(m_colors[n - 1u]);
        m_colors[n - 1u] = std::move(added);
        m_usColorCount = n + 1;
        SequenceFromNumbers();
    });
}

HRESULT CColorwayHeader::RemoveScreen(USHORT u_usScreenNr)
{
    // Closes two gaps: later colours move down one index, and sequence numbers above the removed
    // one drop by one. Sequence numbers 2, 0, 1, 3 without colour 1 become 1, 0, 2.
    return COLORWAY_BODY({
        const uint16_t b = Colour(u_usScreenNr).GetSequenceNr();
        for (unsigned i = u_usScreenNr; i + 1u < m_usColorCount; ++i)
            m_colors[i] = std::move(m_colors[i + 1]);
        m_colors[m_usColorCount - 1u].reset();
        m_sequence[m_usColorCount - 1u] = 0;
        --m_usColorCount;
        for (uint16_t i = 0; i < m_usColorCount; ++i) {
            CColorwayColor& colour = Colour(i);
            if (colour.GetSequenceNr() > b)
                colour.SetSequenceNr(colour.GetSequenceNr() - 1);
            // A negative screen number is kept; other colours are renumbered to their new index.
            if (colour.GetScreenNr() >= 0)
                colour.SetScreenNr(static_cast<int16_t>(i));
        }
        SequenceFromNumbers();
    });
}

HRESULT CColorwayHeader::ChangeSequence(USHORT u_usOldPos, USHORT u_usNewPos, char u_boUpdate)
{
    if (u_usOldPos == u_usNewPos)
        return S_OK;
    // The colours between the two positions close up by one: moving position 1 to 3 turns 0, 1, 2,
    // 3 into 0, 2, 3, 1. The ranges overlap, so the copy direction depends on the direction of the
    // move. Positions are checked before the first notice, so a refused move tells the pattern
    // nothing.
    return COLORWAY_BODY({
        if (u_usOldPos >= m_usColorCount || u_usNewPos >= m_usColorCount)
            Raise(kNoScreen, __LINE__);
        unsigned from = u_usOldPos, to = u_usNewPos;
        if (!m_boBlotch) {
            // Without m_boBlotch the caller's positions leave the blotch out, so those at or after
            // it shift by one. With 4 colours and the blotch at position 1, positions 0, 1 and 2
            // mean 0, 2 and 3.
            const uint16_t b = Colour(m_usColorCount - 1u).GetSequenceNr();
            from += from >= b ? 1 : 0;
            to += to >= b ? 1 : 0;
            // Counted without the blotch, the last position is one less; a position beyond it
            // would move a colour out of the sequence.
            if (from >= m_usColorCount || to >= m_usColorCount)
                Raise(kNoScreen, __LINE__);
        }
        if (u_boUpdate)
            InformPattern(ObserverEvent_BeforeDocChanged);
        const uint16_t moved = m_sequence[from];
        if (from < to)
            std::copy(m_sequence.begin() + from + 1, m_sequence.begin() + to + 1, m_sequence.begin() + from);
        else
            std::copy_backward(m_sequence.begin() + to, m_sequence.begin() + from, m_sequence.begin() + from + 1);
        m_sequence[to] = moved;
        NumberFromSequence();
        if (u_boUpdate) {
            CallPattern([](IPattern* p) { return p->HalftoneInitialize(); });
            CallPattern([](IPattern* p) { return p->SaveVariableTags(1); });
            // The notice carries the positions as the caller counted them, not the shifted ones,
            // and the index of the moved colour.
            uint16_t data[3] = {u_usOldPos, u_usNewPos, moved};
            InformPattern(ObserverEvent_ScreenSequenceChanged, data, sizeof(data));
        }
    });
}

std::vector<uint16_t> CColorwayHeader::SequenceOfPackage(USHORT package, bool withBlotch)
{
    const uint16_t blotch = m_usColorCount - 1u;
    std::vector<uint16_t> order;
    for (uint16_t p = 0; p < m_usColorCount; ++p)
        if (withBlotch || m_sequence[p] != blotch)
            order.push_back(m_sequence[p]);
    if (package == 0)
        return order;
    if (!m_pColorInfo)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    CComPtr<IScreenInfoHeader> screens;
    ThrowIfFailed(m_pColorInfo->GetScreenInfoHeader(&screens), m_pColorInfo);
    if (!screens)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    USHORT count = 0;
    USHORT* members = nullptr;
    ThrowIfFailed(screens->GetScreensFromSecondaryPackage(package, &count, &members), screens);
    // The result is as long as the sequence, so a colour keeps its position: order 2, 0, 1 with
    // members 0 and 2 gives 2, 0, 0xFFFF. Members missing from the order are passed over.
    std::vector<uint16_t> result(order.size(), kNone);
    for (USHORT k = 0; k < count && members; ++k) {
        auto at = std::find(order.begin(), order.end(), members[k]);
        if (at != order.end())
            result[at - order.begin()] = members[k];
    }
    CoTaskMemFree(members);
    return result;
}

HRESULT CColorwayHeader::GetSequence(USHORT u_usPackageNr, USHORT* u_pusNrOfScreens, USHORT** u_ppusSequence,
                                     char u_boBlotch)
{
    if (!u_pusNrOfScreens || !u_ppusSequence)
        return E_POINTER;
    return COLORWAY_BODY({
        if (m_usColorCount == 0)
            Raise(OMBRA_E_OUTOFMEMORY, __LINE__);
        const std::vector<uint16_t> sequence = SequenceOfPackage(u_usPackageNr, u_boBlotch != 0);
        if (sequence.empty() && u_usPackageNr == 0)
            Raise(OMBRA_E_OUTOFMEMORY, __LINE__);
        HandOut(sequence, u_pusNrOfScreens, u_ppusSequence);
    });
}

HRESULT CColorwayHeader::GetSequenceInverse(USHORT u_usPackageNr, USHORT* u_pusNrOfScreens,
                                            USHORT** u_ppusSequence, char u_boBlotch)
{
    if (!u_pusNrOfScreens || !u_ppusSequence)
        return E_POINTER;
    // Entry i becomes the rank of colour i among the colours counted. Order 2, 0, 1 with colour 2
    // as the blotch gives 1, 2, 0 with the blotch and 0, 1 without it. A colour outside the
    // package keeps 0xFFFF and uses up no rank.
    return COLORWAY_BODY({
        if (m_usColorCount == 0)
            Raise(OMBRA_E_OUTOFMEMORY, __LINE__);
        const std::vector<uint16_t> full = SequenceOfPackage(u_usPackageNr, true);
        const bool withBlotch = u_boBlotch != 0;
        const uint16_t blotchPosition = Colour(m_usColorCount - 1u).GetSequenceNr();
        std::vector<uint16_t> inverse(withBlotch ? m_usColorCount : m_usColorCount - 1u, kNone);
        uint16_t k = 0;
        for (uint16_t p = 0; p < full.size(); ++p) {
            if (full[p] == kNone || (!withBlotch && p == blotchPosition))
                continue;
            // When the blotch is left out but its sequence number disagrees with m_sequence, its
            // index can still arrive here and would lie one past the end.
            if (full[p] < inverse.size())
                inverse[full[p]] = k;
            ++k;
        }
        HandOut(inverse, u_pusNrOfScreens, u_ppusSequence);
    });
}

HRESULT CColorwayHeader::SetSequence(USHORT u_usNrOfScreens, USHORT* u_pusSequence)
{
    return COLORWAY_BODY({
        if (u_usNrOfScreens != m_usColorCount)
            Raise(kNoScreen, __LINE__);
        if (!u_pusSequence && u_usNrOfScreens > 0)
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        // Every entry must name a colour before anything changes.
        for (uint16_t p = 0; p < u_usNrOfScreens; ++p)
            Colour(u_pusSequence[p]);
        std::copy(u_pusSequence, u_pusSequence + u_usNrOfScreens, m_sequence.begin());
        NumberFromSequence();
    });
}

HRESULT CColorwayHeader::SetSequenceInverse(USHORT u_usNrOfScreens, USHORT* u_pusSequence)
{
    // Entry j is the position of colour j, so 1, 2, 0 becomes the sequence 2, 0, 1. An entry at or
    // beyond the colour count is passed over.
    return COLORWAY_BODY({
        if (u_usNrOfScreens != m_usColorCount)
            Raise(kNoScreen, __LINE__);
        if (!u_pusSequence && u_usNrOfScreens > 0)
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        for (uint16_t j = 0; j < u_usNrOfScreens; ++j)
            if (u_pusSequence[j] < m_usColorCount)
                m_sequence[u_pusSequence[j]] = j;
        NumberFromSequence();
    });
}
