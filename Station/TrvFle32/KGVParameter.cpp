/*
 * Holds each parameter as one double in internal units, whatever its declared type, with a text
 * kept beside it. The numeric setters all end in the double form of SetValue, which converts units
 * and refuses what is not finite; the whole-number getters go through WholeNumber, the others
 * convert the double directly. The unit flag of a call applies the unit system that SetUnitSystem
 * last set. The table's limits are not applied here.
 */
#include "Station/TrvFle32/KGVParameter.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/helpkit/HelpKit32.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Format.h"

namespace {

constexpr double kInchPerMillimetre = 0.03937007874015748;
constexpr double kMillimetrePerInch = 25.4;

// Lives at file scope so that Text can return a reference for an index outside the block.
const std::string kNoText;

// The whole number toward zero, held in range so that the casts below stay defined.
int64_t CutToInt64(double value)
{
    // The negated comparison also catches NaN. The limits are halved so that the result, turned
    // back into a double, is still in range when WholeNumber or a getter cuts it again.
    const double cut = std::trunc(value);
    if (!(cut > -9.2e18))
        return std::numeric_limits<int64_t>::min() / 2;
    if (cut > 9.2e18)
        return std::numeric_limits<int64_t>::max() / 2;
    return static_cast<int64_t>(cut);
}

// The C runtime's atol: a 32-bit number, clamped on overflow.
LONG TextToLong(const char* text)
{
    errno = 0;
    // Parsing in 64 bits lets the clamp see the overflow: "3000000000" gives 2147483647. Text
    // without leading digits gives 0.
    long long value = std::strtoll(text, nullptr, 10);
    if (value > std::numeric_limits<LONG>::max())
        return std::numeric_limits<LONG>::max();
    if (value < std::numeric_limits<LONG>::min())
        return std::numeric_limits<LONG>::min();
    return static_cast<LONG>(value);
}

}  // namespace

CKGVParameter::CKGVParameter()
{
    // Values start at 0 and not valid, not at their defaults. The defaults are copied from the
    // table so that SetDefault can change them for this block alone.
    for (int i = 0; i < kCount; ++i) {
        m_dValue[i] = 0.0;
        m_wFlags[i] = 0;
        m_dDefault[i] = DefinitionOf(i)->defaultValue;
    }
    for (WORD& entry : m_wRastergraph)
        entry = 0;
}

void CKGVParameter::MarkValid(int index, int valid)
{
    // Only the valid bit changes; error and warning bits survive a new value.
    if (valid)
        m_wFlags[index] |= kValidBit;
    else
        m_wFlags[index] &= static_cast<WORD>(~kValidBit);
}

double CKGVParameter::FromCaller(int index, double value) const
{
    // Unit 1 means the caller works in inches; any other number means no conversion. 254 pixels
    // per inch are stored as 10 per millimetre, and 2 inches as 50.8 mm. The index must already be
    // checked, as DefinitionOf gives null outside the block.
    switch (DefinitionOf(index)->unit) {
    case kResolution:
        return m_wResolutionUnit == 1 ? value * kInchPerMillimetre : value;
    case kLength:
        return m_wLengthUnit == 1 ? value * kMillimetrePerInch : value;
    default:
        return value;
    }
}

double CKGVParameter::ToCaller(int index, double value) const
{
    // The factors are swapped against FromCaller, because a resolution counts per unit of length:
    // 50.8 mm become 2 inches, but 2 pixels per mm become 50.8 per inch.
    switch (DefinitionOf(index)->unit) {
    case kResolution:
        return m_wResolutionUnit == 1 ? value * kMillimetrePerInch : value;
    case kLength:
        return m_wLengthUnit == 1 ? value * kInchPerMillimetre : value;
    default:
        return value;
    }
}

int CKGVParameter::SetValue(int index, double value, int valid, int unit)
{
    if (!InBlock(index) || !std::isfinite(value))
        return 0;
    const double stored = unit ? FromCaller(index, value) : value;
    // A finite value can still overflow in the conversion, such as 1e308 inches. Both tests come
    // before the first write, so a refused value leaves the old value and its flag in place.
    if (!std::isfinite(stored))
        return 0;
    m_dValue[index] = stored;
    MarkValid(index, valid);
    return 1;
}

int CKGVParameter::SetValue(int index, WORD value, int valid, int unit)
{
    return SetValue(index, static_cast<double>(value), valid, unit);
}

int CKGVParameter::SetValue(int index, int value, int valid, int unit)
{
    return SetValue(index, static_cast<double>(value), valid, unit);
}

int CKGVParameter::SetValue(int index, DWORD value, int valid, int unit)
{
    return SetValue(index, static_cast<double>(value), valid, unit);
}

int CKGVParameter::SetValue(int index, float value, int valid, int unit)
{
    return SetValue(index, static_cast<double>(value), valid, unit);
}

int CKGVParameter::SetText(int index, const char* text, int valid, int unit)
{
    if (!InBlock(index))
        return 0;
    if (text == nullptr)
        text = "";
    // Numeric types are parsed and stored first, and a refused number returns before the text
    // changes. The whole-number casts keep the low bits: "70000" for an unsigned short is stored
    // as 4464. A null text counts as empty and is parsed as 0.
    switch (DefinitionOf(index)->type) {
    case kTypeUnsignedShort:
        if (!SetValue(index, static_cast<WORD>(TextToLong(text)), valid, unit))
            return 0;
        break;
    case kTypeUnsignedLong:
        if (!SetValue(index, static_cast<DWORD>(TextToLong(text)), valid, unit))
            return 0;
        break;
    case kTypeDouble:
        if (!SetValue(index, HELPER_atof(text), valid, unit))
            return 0;
        break;
    default:
        break;
    }
    m_strText[index] = std::string(win32::CutUtf8(text, kMaxText));
    // SetValue has already marked the numeric types; the text type depends on this call.
    MarkValid(index, valid);
    return 1;
}

double CKGVParameter::WholeNumber(int index, int unit) const
{
    // Adding 0.5 and cutting rounds positive values half up, while -1.7 becomes -1. With the unit
    // flag the rounding comes before the conversion: 2.4 pixels per mm become 2, then 50.8 per
    // inch, and the result is 50.
    double whole = static_cast<double>(CutToInt64(m_dValue[index] + 0.5));
    if (unit)
        whole = static_cast<double>(CutToInt64(ToCaller(index, whole)));
    return whole;
}

int CKGVParameter::GetValue(int index, WORD& value, int unit) const
{
    if (!InBlock(index))
        return 0;
    value = static_cast<WORD>(CutToInt64(WholeNumber(index, unit)));
    return 1;
}

int CKGVParameter::GetValue(int index, int& value, int unit) const
{
    if (!InBlock(index))
        return 0;
    // Going through 32 unsigned bits keeps the low half, so a stored 4294967295 reads as -1.
    value = static_cast<int>(static_cast<uint32_t>(CutToInt64(WholeNumber(index, unit))));
    return 1;
}

int CKGVParameter::GetValue(int index, DWORD& value, int unit) const
{
    if (!InBlock(index))
        return 0;
    value = static_cast<DWORD>(CutToInt64(WholeNumber(index, unit)));
    return 1;
}

int CKGVParameter::GetValue(int index, double& value, int unit) const
{
    if (!InBlock(index))
        return 0;
    value = unit ? ToCaller(index, m_dValue[index]) : m_dValue[index];
    return 1;
}

int CKGVParameter::GetValue(int index, float& value, int unit) const
{
    double wide = 0.0;
    if (!GetValue(index, wide, unit))
        return 0;
    value = static_cast<float>(wide);
    return 1;
}

char* CKGVParameter::GetText(int index, char* buffer, int unit) const
{
    if (!InBlock(index) || buffer == nullptr)
        return nullptr;
    // Room for the longest text and its NUL; "%.3lf" of the largest double needs only a little
    // over 300 characters. The caller's buffer must be large enough, as the final copy does not
    // know its size.
    char work[kMaxText + 2] = {};
    switch (DefinitionOf(index)->type) {
    case kTypeUnsignedShort: {
        WORD v = 0;
        GetValue(index, v, unit);
        win32::FormatToBuffer(work, sizeof work, "%u", static_cast<unsigned>(v));
        break;
    }
    case kTypeUnsignedLong: {
        DWORD v = 0;
        GetValue(index, v, unit);
        win32::FormatToBuffer(work, sizeof work, "%lu", v);
        break;
    }
    case kTypeDouble: {
        double v = 0;
        GetValue(index, v, unit);
        win32::FormatToBuffer(work, sizeof work, "%.3lf", v);
        break;
    }
    case kTypeText:
        std::memcpy(work, m_strText[index].data(), m_strText[index].size());
        work[m_strText[index].size()] = '\0';
        break;
    default:
        std::strcpy(work, "Illegal Type");
        break;
    }
    std::strcpy(buffer, work);
    return buffer;
}

double CKGVParameter::Value(int index) const
{
    return InBlock(index) ? m_dValue[index] : 0.0;
}

const std::string& CKGVParameter::Text(int index) const
{
    return InBlock(index) ? m_strText[index] : kNoText;
}

int CKGVParameter::SetRastergraph(int entry, WORD value, int valid)
{
    if (entry < 0 || entry >= kGraphEntries)
        return 0;
    m_wRastergraph[entry] = value;
    // Parameter 75 carries one valid flag for the whole graph, so the last call decides it for all
    // 256 entries.
    MarkValid(75, valid);
    return 1;
}

WORD CKGVParameter::GetRastergraph(int entry) const
{
    return entry >= 0 && entry < kGraphEntries ? m_wRastergraph[entry] : 0;
}

void CKGVParameter::SetFlag(int index, WORD bit)
{
    if (InBlock(index))
        m_wFlags[index] |= bit;
}

void CKGVParameter::ClearFlag(int index, WORD bit)
{
    if (InBlock(index))
        m_wFlags[index] &= static_cast<WORD>(~bit);
}

int CKGVParameter::TestFlag(int index, WORD bit) const
{
    return InBlock(index) && (m_wFlags[index] & bit) ? 1 : 0;
}

WORD CKGVParameter::GetFlags(int index) const
{
    return InBlock(index) ? m_wFlags[index] : 0;
}

PARTYPE CKGVParameter::GetType(int index) const
{
    return InBlock(index) ? DefinitionOf(index)->type : 0;
}

int CKGVParameter::SetDefault(int index, double value)
{
    if (!InBlock(index) || !std::isfinite(value))
        return 0;
    // Changes neither the current value nor the shared table.
    m_dDefault[index] = value;
    return 1;
}

double CKGVParameter::GetDefault(int index) const
{
    return InBlock(index) ? m_dDefault[index] : 0.0;
}

int CKGVParameter::SetUnitSystem(WORD resolutionUnit, WORD lengthUnit)
{
    // Stored values stay as they are, since they are kept in internal units; only later calls with
    // the unit flag convert differently.
    m_wResolutionUnit = resolutionUnit;
    m_wLengthUnit = lengthUnit;
    return 1;
}
