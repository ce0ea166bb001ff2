// The name checks: trim, cut, remove the characters file names may not hold, and number a name
// that clashes with another of its kind.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>

#include "Basic/APP/PatternKit/PatternKit.h"
#include "Defines/AtlExt.h"
#include "Includes/ColorInfoItf.h"
#include "Includes/ColorwayItf.h"
#include "Includes/ImageModelItf.h"
#include "Includes/MaskInfoItf.h"
#include "Includes/OmbraException.h"
#include "Includes/OmbraGlobals.h"
#include "Includes/ScreenInfoItf.h"
#include "Includes/TextManagerItf.h"
#include "platform/win32/CodePage.h"

namespace {

// Numbers of the default names in the text manager, read through TextOf.
constexpr int kDefaultColorwayText = 56;
constexpr int kDefaultPictureText = 58;
// Eight units of the default name plus the two of " 1" make 10, exactly kMaxColorwayNameLength, so
// the first default name is not cut again.
constexpr int kDefaultColorwayKeep = 8;
// The largest trailing number read from a name; its successor still fits every suffix.
constexpr uint32_t kMaxTrailingNumber = 99999999;
// RemoveForbidden deletes these characters one by one, while CheckPictureName takes one hit as
// reason to replace the whole name. Both must work from the same set.
constexpr std::u16string_view kForbidden = u"\\/:*?\"<>|";

// Throws a pointer, so a handler has to catch COmbraException*. Because it never returns, the null
// checks below can go on using the pointer without an else branch.
[[noreturn]] void Raise(int error, int line)
{
    throw new COmbraException(error, "PatternKit", line);
}

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

// Restricting digits to ASCII is what makes the subtraction of u'0' in TrailingNumber valid.
bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// The text as the ANSI form gives it back: the part before a first NUL (as a C string ends),
// through UTF-8, so that an unpaired surrogate becomes U+FFFD.
std::u16string Normalised(BSTR text)
{
    std::u16string_view view = com::BstrView(text);
    // Without a NUL, find gives npos and min picks the full size; an empty view stays empty.
    view = view.substr(0, std::min(view.size(), view.find(u'\0')));
    return win32::Utf8ToUtf16(win32::Utf16ToUtf8(view));
}

void TrimLeft(std::u16string& s)
{
    size_t start = 0;
    while (start < s.size() && IsBlank(s[start]))
        ++start;
    s.erase(0, start);
}

void TrimRight(std::u16string& s)
{
    while (!s.empty() && IsBlank(s.back()))
        s.pop_back();
}

void Trim(std::u16string& s)
{
    // A name made of blanks is already emptied by the right trim, so the left trim then finds
    // nothing to do.
    TrimRight(s);
    TrimLeft(s);
}

// The first `units` UTF-16 units, one fewer where the cut would split a surrogate pair.
void Cut(std::u16string& s, size_t units)
{
    if (s.size() <= units)
        return;
    // A high surrogate as the last kept unit would lose its partner. With units = 8 and a pair at
    // indexes 7 and 8, the cut falls to 7. The test for units > 0 keeps the index from wrapping.
    if (units > 0 && s[units - 1] >= 0xD800 && s[units - 1] <= 0xDBFF)
        --units;
    s.resize(units);
}

// Removes every forbidden character; true when there was one.
bool RemoveForbidden(std::u16string& s)
{
    const size_t before = s.size();
    std::erase_if(s, [](char16_t c) { return kForbidden.find(c) != std::u16string_view::npos; });
    return s.size() != before;
}

// The number of the longest run of digits at the end (0 for none), saturating.
uint32_t TrailingNumber(const std::u16string& s)
{
    // Walks back to the start of the digit run, then reads forward: "Screen 12" starts at index 7
    // and gives 1, then 12. Leading zeros do not count, so "A 007" gives 7.
    size_t start = s.size();
    while (start > 0 && IsDigit(s[start - 1]))
        --start;
    uint32_t value = 0;
    for (size_t i = start; i < s.size(); ++i) {
        value = value * 10 + static_cast<uint32_t>(s[i] - u'0');
        // Checking after each digit keeps the arithmetic in range: value is at most 99999999
        // before the next step, so the product plus a digit is at most 999999999, which fits 32
        // bits.
        if (value > kMaxTrailingNumber)
            return kMaxTrailingNumber;
    }
    return value;
}

COmbraBSTR ToBSTR(const std::u16string& s)
{
    return COmbraBSTR(static_cast<int>(s.size()), s.data());
}

// Hands the result to the caller: the old BSTR is freed only once nothing can fail any more.
void HandBack(BSTR* name, const std::u16string& text)
{
    COmbraBSTR result = ToBSTR(text);
    SysFreeString(*name);
    *name = result.Detach();
}

std::u16string TextOf(int number)
{
    CComPtr<ITextManager> texts;
    DllGetTextHub(&texts);
    // The checks that need a default text cannot make one up.
    if (!texts)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    COmbraBSTR text;
    ThrowIfFailed(texts->GetString(number, &text), texts);
    // Brought to the same form as the names from the design, so that the checks handle defaults
    // and stored names alike.
    return Normalised(text);
}

// What CheckNumbered needs to know about one sort of item. The readers capture the caller's
// interface pointers by reference, so a Kind must not outlive the check function that built it.
struct Kind {
    size_t maxLength;
    // Changes two things: an empty name takes the default text, and a name that starts with a
    // digit keeps its digits when renumbered.
    bool colorway;
    // The item count and the reader of item i's name (a new BSTR).
    USHORT count;
    std::function<void(USHORT i, BSTR* name)> nameOf;
};

// Shared by every check except the picture one. It cleans the candidate, compares it with the
// other items in one pass while noting their largest trailing number, and renumbers it if it is
// empty, had forbidden characters or clashes. The caller's BSTR is replaced only at the end, so a
// throw from a reader leaves it untouched.
_ENameChanged CheckNumbered(const Kind& kind, BSTR* name, short ownIndex, const std::u16string& defaultName)
{
    if (!name)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    _ENameChanged result = NameChanged_None;
    std::u16string candidate = Normalised(*name);
    if (!candidate.empty()) {
        Trim(candidate);
        Cut(candidate, kind.maxLength);
    } else if (kind.colorway) {
        candidate = defaultName;
        Cut(candidate, kDefaultColorwayKeep);
        candidate += u" 1";
    }
    if (RemoveForbidden(candidate))
        result = NameChanged_InvalidChars;
    uint32_t largest = 0;
    for (USHORT i = 0; i < kind.count; ++i) {
        COmbraBSTR other;
        kind.nameOf(i, &other);
        std::u16string otherName = Normalised(other);
        Trim(otherName);
        // The index is widened to int, so an ownIndex of -1 matches no item and all names are
        // compared. The item's own name neither clashes nor raises the largest number.
        const bool own = static_cast<int>(i) == ownIndex;
        if (own)
            continue;
        // The comparison is exact, so "Red" and "red" do not clash. A clash overwrites
        // NameChanged_InvalidChars, so a name with both conditions is reported as a duplicate.
        if (otherName == candidate)
            result = NameChanged_Duplicate;
        // Taken over all other names, whatever their text: with "Red 3" and "Blue 7" present, a
        // second "Red 3" becomes "Red 8".
        largest = std::max(largest, TrailingNumber(otherName));
    }
    // An empty candidate is numbered too, but result stays NameChanged_None for it.
    if (candidate.empty() || result != NameChanged_None) {
        std::u16string suffix = u" ";
        for (char c : std::to_string(largest + 1))
            suffix += static_cast<char16_t>(c);
        // Cuts at the first digit anywhere, not at the trailing run: "Plate 2 red" is reduced to
        // "Plate" before the suffix. A colourway called "3 Red" stays whole and gets the suffix
        // appended, whereas a screen of that name keeps only the number.
        const auto digit = std::find_if(candidate.begin(), candidate.end(), IsDigit);
        if (digit != candidate.end() && !(kind.colorway && digit == candidate.begin())) {
            candidate.erase(digit, candidate.end());
            TrimRight(candidate);
        }
        // Makes room so that the suffix survives the length limit: with a limit of 20 and " 12",
        // 17 units of the name stay. The min keeps the unsigned subtraction from wrapping.
        Cut(candidate, kind.maxLength - std::min(kind.maxLength, suffix.size()));
        candidate += suffix;
    }
    // Also drops the suffix's leading blank when no text is left before it, so " 1" is stored as
    // "1".
    Trim(candidate);
    HandBack(name, candidate);
    return result;
}

IPattern* PatternOrRaise(IPattern* pattern)
{
    if (!pattern)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    return pattern;
}

}  // namespace

_ENameChanged CheckScreenName(IPattern* pattern, BSTR* name, short ownIndex)
{
    PatternOrRaise(pattern);
    CComPtr<IScreenInfo> info;
    ThrowIfFailed(pattern->GetScreenInfo(&info), pattern);
    if (!info)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    CComPtr<IScreenInfoHeader> header;
    ThrowIfFailed(info->QueryInterface(IID_IScreenInfoHeader, reinterpret_cast<void**>(&header)), info);
    USHORT count = 0;
    ThrowIfFailed(header->GetNrOfScreens(0, &count), header);
    // The count comes from the header interface, the names from the screen info itself.
    const Kind kind{kMaxScreenNameLength, false, count,
                    [&](USHORT i, BSTR* out) { ThrowIfFailed(info->GetName(i, out), info); }};
    return CheckNumbered(kind, name, ownIndex, {});
}

_ENameChanged CheckPackageName(IPattern* pattern, BSTR* name, short ownIndex)
{
    PatternOrRaise(pattern);
    CComPtr<IImageModelContainerHeader> header;
    ThrowIfFailed(pattern->GetImageModelContainerHeader(&header), pattern);
    if (!header)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    USHORT count = 0;
    ThrowIfFailed(header->GetNrOfPackages(&count), header);
    const Kind kind{kMaxPackageNameLength, false, count,
                    [&](USHORT i, BSTR* out) { ThrowIfFailed(header->GetPackageName(i, out), header); }};
    return CheckNumbered(kind, name, ownIndex, {});
}

_ENameChanged CheckMaskName(IPattern* pattern, BSTR* name, short ownIndex)
{
    PatternOrRaise(pattern);
    CComPtr<IMaskInfo> info;
    ThrowIfFailed(pattern->GetMaskInfo(&info), pattern);
    CComPtr<IMaskInfoHeader> header;
    ThrowIfFailed(pattern->GetMaskInfoHeader(&header), pattern);
    if (!info || !header)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    USHORT ordinary = 0;
    USHORT alpha = 0;
    ThrowIfFailed(header->GetNrOfMasks(&ordinary, &alpha), header);
    // Ordinary and alpha masks are numbered in one run, so ownIndex must count across both: with 3
    // ordinary masks, the first index after them is 3.
    const Kind kind{kMaxMaskNameLength, false, static_cast<USHORT>(ordinary + alpha),
                    [&](USHORT i, BSTR* out) { ThrowIfFailed(info->GetName(i, out), info); }};
    return CheckNumbered(kind, name, ownIndex, {});
}

_ENameChanged CheckColorwayName(IPattern* pattern, BSTR* name, short ownIndex)
{
    PatternOrRaise(pattern);
    // Read before the name is looked at, so a missing text manager throws even when the name is
    // not empty.
    const std::u16string defaultName = TextOf(kDefaultColorwayText);
    CComPtr<IColorInfo> colorInfo;
    ThrowIfFailed(pattern->GetColorInfo(&colorInfo), pattern);
    if (!colorInfo)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    USHORT count = 0;
    ThrowIfFailed(colorInfo->GetNumberOfColorways(&count), colorInfo);
    // Names are reached through each colourway's own header, which is fetched anew for every index
    // and released when the reader returns.
    const Kind kind{kMaxColorwayNameLength, true, count, [&](USHORT i, BSTR* out) {
                        CComPtr<IColorwayHeader> colorway;
                        ThrowIfFailed(colorInfo->GetColorwayHeader(i, &colorway), colorInfo);
                        if (!colorway)
                            Raise(OMBRA_E_NULLPOINTER, __LINE__);
                        ThrowIfFailed(colorway->GetName(out), colorway);
                    }};
    return CheckNumbered(kind, name, ownIndex, defaultName);
}

// The last parameter is unnamed because no other item is compared; it only keeps the signature in
// line with the other checks.
_ENameChanged CheckPictureName(IPattern* pattern, BSTR* name, short)
{
    PatternOrRaise(pattern);
    if (!name)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    CComPtr<ITextManager> texts;
    DllGetTextHub(&texts);
    if (!texts)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    CComPtr<IImageModelContainerHeader> header;
    ThrowIfFailed(pattern->GetImageModelContainerHeader(&header), pattern);
    std::u16string answer = Normalised(*name);
    Trim(answer);
    _ENameChanged result = NameChanged_None;
    // Tested after trimming, so a name of blanks also gets the default text and NameChanged_Empty.
    if (answer.empty()) {
        answer = TextOf(kDefaultPictureText);
        result = NameChanged_Empty;
    } else if (answer.find_first_of(kForbidden) != std::u16string::npos) {
        // A picture name with a forbidden character is replaced as a whole, not cleaned.
        answer = TextOf(kDefaultPictureText);
        result = NameChanged_InvalidChars;
    }
    HandBack(name, answer);
    return result;
}
