/*
 * Manages the life of VARIANT values and converts them between types. A conversion follows a
 * by-reference source to its value, reads that into a Number, which holds an exact integer or a
 * double, and range-checks it into the wanted type; text output and same-type copies take their
 * own routes. Copying and converting finish the new value before they clear the target, so a
 * failure leaves the target as it was. Arrays are copied and destroyed through the SafeArray
 * functions, which call back here for VARIANT elements.
 */
#include "platform/com/Variant.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

bool KnownType(VARTYPE vt)
{
    if (vt & VT_ARRAY)
        return (vt & ~VT_ARRAY & ~VT_BYREF) != VT_EMPTY;
    switch (vt & ~VT_BYREF) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_I2:
    case VT_I4:
    case VT_R4:
    case VT_R8:
    case VT_DATE:
    case VT_BSTR:
    case VT_ERROR:
    case VT_BOOL:
    case VT_VARIANT:
    case VT_UNKNOWN:
    case VT_I1:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_I8:
    case VT_UI8:
    case VT_INT:
    case VT_UINT:
        return true;
    default:
        return false;
    }
}

// A number on its way between two types: an exact integer when the source was one, else a double.
struct Number {
    // One of the three value fields counts: `d` when this is false, `u` when isUnsigned is set,
    // otherwise `i`. The defaults stand for the integer 0, which is what VT_EMPTY converts to.
    bool isInteger = true;
    bool isUnsigned = false;  // the integer is above INT64_MAX and lives in `u`
    int64_t i = 0;
    uint64_t u = 0;
    double d = 0;
};

std::u16string_view Trim(std::u16string_view text)
{
    while (!text.empty() && (text.front() == u' ' || text.front() == u'\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == u' ' || text.back() == u'\t'))
        text.remove_suffix(1);
    return text;
}

// Only A to Z in `text` is folded, so `word` has to be given in lower case.
bool EqualsNoCase(std::u16string_view text, const char* word)
{
    size_t length = std::strlen(word);
    if (text.size() != length)
        return false;
    for (size_t i = 0; i < length; ++i) {
        char16_t c = text[i];
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
        if (c != static_cast<unsigned char>(word[i]))
            return false;
    }
    return true;
}

// Parses a number in the invariant form: optional sign, digits, '.', exponent. Only ASCII.
HRESULT ParseNumber(std::u16string_view text, Number& number)
{
    text = Trim(text);
    if (text.empty())
        return DISP_E_TYPEMISMATCH;
    std::string narrow;
    for (char16_t c : text) {
        // Checked before narrowing, because the cast keeps only the low byte: U+0131 would turn
        // into 0x31, the digit 1.
        if (c > 0x7F)
            return DISP_E_TYPEMISMATCH;
        narrow.push_back(static_cast<char>(c));
    }
    const char* first = narrow.data();
    const char* last = first + narrow.size();
    if (*first == '+')
        ++first;
    int64_t integer;
    // The exact forms are tried before double, and each must consume the whole text. "42" ends
    // here, "9223372036854775808" is one too large and goes on to the unsigned parse, and "1.5"
    // stops at the point and goes on to the double parse.
    auto [end, error] = std::from_chars(first, last, integer);
    if (error == std::errc() && end == last) {
        number = Number{};
        number.i = integer;
        return S_OK;
    }
    uint64_t big;
    auto [bigEnd, bigError] = std::from_chars(first, last, big);
    if (bigError == std::errc() && bigEnd == last) {
        number = Number{};
        number.isUnsigned = true;
        number.u = big;
        return S_OK;
    }
    double value;
    auto [doubleEnd, doubleError] = std::from_chars(first, last, value);
    // Leftover characters are tested before the range, so "12abc" gives DISP_E_TYPEMISMATCH and
    // "1e999" gives DISP_E_OVERFLOW.
    if (doubleEnd != last)
        return DISP_E_TYPEMISMATCH;
    if (doubleError == std::errc::result_out_of_range || !std::isfinite(value))
        return DISP_E_OVERFLOW;
    if (doubleError != std::errc())
        return DISP_E_TYPEMISMATCH;
    number = Number{};
    number.isInteger = false;
    number.d = value;
    return S_OK;
}

// `target` matters only for text, where "true" and "false" are accepted if VT_BOOL is wanted.
// Types with no numeric value, such as VT_NULL and VT_UNKNOWN, end in DISP_E_TYPEMISMATCH.
HRESULT ToNumber(const VARIANT& source, Number& number, VARTYPE target)
{
    number = Number{};
    switch (source.vt) {
    case VT_EMPTY:
        return S_OK;
    case VT_I1:
        number.i = source.cVal;
        return S_OK;
    case VT_UI1:
        number.i = source.bVal;
        return S_OK;
    case VT_I2:
        number.i = source.iVal;
        return S_OK;
    case VT_UI2:
        number.i = source.uiVal;
        return S_OK;
    case VT_I4:
    case VT_ERROR:
        number.i = source.lVal;
        return S_OK;
    case VT_INT:
        number.i = source.intVal;
        return S_OK;
    case VT_UI4:
        number.i = source.ulVal;
        return S_OK;
    case VT_UINT:
        number.i = source.uintVal;
        return S_OK;
    case VT_I8:
        number.i = source.llVal;
        return S_OK;
    case VT_UI8:
        if (source.ullVal > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
            number.isUnsigned = true;
            number.u = source.ullVal;
        } else {
            number.i = static_cast<int64_t>(source.ullVal);
        }
        return S_OK;
    case VT_BOOL:
        // True counts as -1, the value of VARIANT_TRUE, so converting it to an unsigned type such
        // as VT_UI1 gives DISP_E_OVERFLOW.
        number.i = source.boolVal ? -1 : 0;
        return S_OK;
    case VT_R4:
        number.isInteger = false;
        number.d = source.fltVal;
        return S_OK;
    case VT_R8:
    case VT_DATE:
        number.isInteger = false;
        number.d = source.dblVal;
        return S_OK;
    case VT_BSTR: {
        std::u16string_view text = com::BstrView(source.bstrVal);
        if (target == VT_BOOL) {
            if (EqualsNoCase(Trim(text), "true")) {
                number.i = -1;
                return S_OK;
            }
            if (EqualsNoCase(Trim(text), "false"))
                return S_OK;
        }
        return ParseNumber(text, number);
    }
    default:
        return DISP_E_TYPEMISMATCH;
    }
}

// The integer a number rounds to (half to even), or false when it does not fit [low, high].
bool ToInteger(const Number& number, int64_t low, uint64_t high, int64_t& signedValue, uint64_t& unsignedValue)
{
    // An unsigned number is above INT64_MAX by construction, so the lower limit needs no test.
    if (number.isUnsigned) {
        if (number.u > high)
            return false;
        unsignedValue = number.u;
        signedValue = static_cast<int64_t>(number.u);
        return true;
    }
    if (number.isInteger) {
        if (number.i < low || (number.i >= 0 && static_cast<uint64_t>(number.i) > high))
            return false;
        signedValue = number.i;
        unsignedValue = static_cast<uint64_t>(number.i);
        return true;
    }
    if (!std::isfinite(number.d))
        return false;
    // Rounding comes before the range test. For VT_UI1, 254.5 becomes 254 and 255.4 becomes 255,
    // while 255.5 becomes 256 and is refused.
    double rounded = std::nearbyint(number.d);  // the default rounding mode: half to even
    if (rounded < static_cast<double>(low) || rounded > static_cast<double>(high))
        return false;
    if (rounded >= 9223372036854775808.0) {
        // As a double, UINT64_MAX rounds up to 2^64, so the range test above lets 2^64 itself
        // through and it has to be refused here.
        if (rounded >= 18446744073709551616.0)
            return false;
        unsignedValue = static_cast<uint64_t>(rounded);
        signedValue = static_cast<int64_t>(unsignedValue);
        return true;
    }
    if (rounded < -9223372036854775808.0)
        return false;
    signedValue = static_cast<int64_t>(rounded);
    unsignedValue = static_cast<uint64_t>(signedValue);
    return true;
}

double ToDouble(const Number& number)
{
    if (number.isUnsigned)
        return static_cast<double>(number.u);
    if (number.isInteger)
        return static_cast<double>(number.i);
    return number.d;
}

std::string FormatDouble(double value, int precision)
{
    char buffer[64];
    // `precision` counts significant digits; the general format drops trailing zeros and uses an
    // exponent for large values. With 15 digits, 0.1 + 0.2 gives "0.3" and 1e20 gives "1E+20"
    // after the letter is changed.
    auto [end, error] = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general, precision);
    if (error != std::errc())
        return "0";
    std::string text(buffer, end);
    for (char& c : text)
        if (c == 'e')
            c = 'E';
    return text;
}

HRESULT ToText(const VARIANT& source, USHORT flags, BSTR& text)
{
    std::string narrow;
    switch (source.vt) {
    case VT_EMPTY:
        break;
    case VT_BOOL:
        if (flags & VARIANT_ALPHABOOL)
            narrow = source.boolVal ? "True" : "False";
        else
            narrow = source.boolVal ? "-1" : "0";
        break;
    case VT_R4:
        // Seven digits hide the noise of widening a float: 0.1f is about 0.100000001 as a double
        // and still prints as "0.1".
        narrow = FormatDouble(source.fltVal, 7);
        break;
    case VT_R8:
    case VT_DATE:
        narrow = FormatDouble(source.dblVal, 15);
        break;
    default: {
        // The floating types are handled above and Convert copies a VT_BSTR source itself, so a
        // successful ToNumber gives an integer here.
        Number number;
        HRESULT hr = ToNumber(source, number, VT_BSTR);
        if (FAILED(hr))
            return hr;
        narrow = number.isUnsigned ? std::to_string(number.u) : std::to_string(number.i);
        break;
    }
    }
    text = com::BstrFromUtf8(narrow);
    return text ? S_OK : E_OUTOFMEMORY;
}

// The size of the value a VT_BYREF variant of base type `vt` points at.
size_t ByRefValueSize(VARTYPE vt)
{
    if (vt & VT_ARRAY)
        return sizeof(SAFEARRAY*);
    switch (vt) {
    case VT_I1:
    case VT_UI1:
        return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
        return 2;
    case VT_I8:
    case VT_UI8:
    case VT_R8:
    case VT_DATE:
        return 8;
    case VT_BSTR:
        return sizeof(BSTR);
    case VT_UNKNOWN:
        return sizeof(IUnknown*);
    // Covers the 4-byte types: VT_I4, VT_UI4, VT_INT, VT_UINT, VT_R4 and VT_ERROR.
    default:
        return 4;
    }
}

HRESULT Convert(const VARIANT& source, USHORT flags, VARTYPE vt, VARIANT& result)
{
    // `result` stays VT_EMPTY until a conversion has succeeded, so the caller can clear it after a
    // failure without freeing a half-made value.
    VariantInit(&result);
    // Tested first so that VT_NULL to VT_NULL, or an array to its own type, is copied and not
    // refused below.
    if (vt == source.vt)
        return VariantCopy(&result, &source);
    if (vt == VT_EMPTY)
        return S_OK;
    if (source.vt == VT_NULL || vt == VT_NULL)
        return DISP_E_TYPEMISMATCH;
    if ((vt & (VT_ARRAY | VT_BYREF)) || (source.vt & VT_ARRAY))
        return DISP_E_TYPEMISMATCH;
    if (vt == VT_BSTR) {
        BSTR text = nullptr;
        HRESULT hr = ToText(source, flags, text);
        if (FAILED(hr))
            return hr;
        result.vt = VT_BSTR;
        result.bstrVal = text;
        return S_OK;
    }
    if (vt == VT_UNKNOWN) {
        if (source.vt != VT_UNKNOWN)
            return DISP_E_TYPEMISMATCH;
        return VariantCopy(&result, &source);
    }
    Number number;
    HRESULT hr = ToNumber(source, number, vt);
    if (FAILED(hr))
        return hr;
    int64_t s = 0;
    uint64_t u = 0;
    // Leaves the rounded value in both `s` and `u`. Only VT_UI8 reads `u`, since the upper half of
    // its range does not fit `s`.
    auto fits = [&](int64_t low, uint64_t high) { return ToInteger(number, low, high, s, u); };
    switch (vt) {
    case VT_I1:
        if (!fits(INT8_MIN, INT8_MAX))
            return DISP_E_OVERFLOW;
        result.cVal = static_cast<CHAR>(s);
        break;
    case VT_UI1:
        if (!fits(0, UINT8_MAX))
            return DISP_E_OVERFLOW;
        result.bVal = static_cast<BYTE>(s);
        break;
    case VT_I2:
        if (!fits(INT16_MIN, INT16_MAX))
            return DISP_E_OVERFLOW;
        result.iVal = static_cast<SHORT>(s);
        break;
    case VT_UI2:
        if (!fits(0, UINT16_MAX))
            return DISP_E_OVERFLOW;
        result.uiVal = static_cast<USHORT>(s);
        break;
    case VT_I4:
    case VT_INT:
    case VT_ERROR:
        if (!fits(INT32_MIN, INT32_MAX))
            return DISP_E_OVERFLOW;
        result.lVal = static_cast<LONG>(s);
        break;
    case VT_UI4:
    case VT_UINT:
        if (!fits(0, UINT32_MAX))
            return DISP_E_OVERFLOW;
        result.ulVal = static_cast<ULONG>(s);
        break;
    case VT_I8:
        if (!fits(INT64_MIN, INT64_MAX))
            return DISP_E_OVERFLOW;
        result.llVal = s;
        break;
    case VT_UI8:
        if (!fits(0, UINT64_MAX))
            return DISP_E_OVERFLOW;
        result.ullVal = u;
        break;
    case VT_R4: {
        double value = ToDouble(number);
        // Tested before the cast, because converting a double beyond the float range is undefined.
        if (std::fabs(value) > FLT_MAX)
            return DISP_E_OVERFLOW;
        result.fltVal = static_cast<FLOAT>(value);
        break;
    }
    case VT_R8:
    case VT_DATE:
        result.dblVal = ToDouble(number);
        break;
    case VT_BOOL:
        // Compares without rounding, so 0.4 becomes VARIANT_TRUE although it would convert to 0 as
        // an integer.
        result.boolVal = (number.isUnsigned || (number.isInteger ? number.i != 0 : number.d != 0)) ? VARIANT_TRUE
                                                                                                   : VARIANT_FALSE;
        break;
    default:
        return DISP_E_BADVARTYPE;
    }
    result.vt = vt;
    return S_OK;
}

}  // namespace

void VariantInit(VARIANTARG* variant)
{
    if (!variant)
        return;
    std::memset(variant, 0, sizeof(*variant));
    variant->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANTARG* variant)
{
    if (!variant)
        return E_INVALIDARG;
    if (!KnownType(variant->vt))
        return DISP_E_BADVARTYPE;
    if (!(variant->vt & VT_BYREF)) {
        if (variant->vt & VT_ARRAY) {
            // A locked array refuses to be destroyed; the variant is then left untouched and still
            // holds it.
            HRESULT hr = SafeArrayDestroy(variant->parray);
            if (FAILED(hr))
                return hr;
        } else if (variant->vt == VT_BSTR) {
            SysFreeString(variant->bstrVal);
        } else if (variant->vt == VT_UNKNOWN) {
            if (variant->punkVal)
                variant->punkVal->Release();
        }
    }
    VariantInit(variant);
    return S_OK;
}

HRESULT VariantCopy(VARIANTARG* target, const VARIANTARG* source)
{
    if (!target || !source)
        return E_INVALIDARG;
    if (target == source)
        return S_OK;
    if (!KnownType(source->vt))
        return DISP_E_BADVARTYPE;
    // Starts as a shallow copy, which is already right for plain values and for by-reference
    // variants, where just the pointer is copied. Owned values then get their own duplicate or
    // reference.
    VARIANT copy = *source;
    if (!(source->vt & VT_BYREF)) {
        if (source->vt & VT_ARRAY) {
            HRESULT hr = SafeArrayCopy(source->parray, &copy.parray);
            if (FAILED(hr))
                return hr;
        } else if (source->vt == VT_BSTR && source->bstrVal) {
            copy.bstrVal = SysAllocStringLen(source->bstrVal, SysStringLen(source->bstrVal));
            if (!copy.bstrVal)
                return E_OUTOFMEMORY;
        } else if (source->vt == VT_UNKNOWN && source->punkVal) {
            source->punkVal->AddRef();
        }
    }
    // The target is cleared only now because `source` may live inside what it owns, for example as
    // an element of its array, and would be gone afterwards.
    HRESULT hr = VariantClear(target);
    if (FAILED(hr)) {
        VariantClear(&copy);
        return hr;
    }
    *target = copy;
    return S_OK;
}

HRESULT VariantChangeType(VARIANTARG* target, const VARIANTARG* source, USHORT flags, VARTYPE vt)
{
    if (!target || !source)
        return E_INVALIDARG;
    if (!KnownType(source->vt) || !KnownType(vt))
        return DISP_E_BADVARTYPE;
    VARIANT value;
    VariantInit(&value);
    // A by-reference source converts through the value it points at.
    const VARIANT* from = source;
    VARIANT dereferenced;
    if (source->vt & VT_BYREF) {
        if (!source->byref)
            return E_INVALIDARG;
        VariantInit(&dereferenced);
        VARTYPE base = source->vt & ~VT_BYREF;
        if (base == VT_VARIANT) {
            from = source->pvarVal;
        } else {
            // This is a shallow view of the caller's value. It must not be cleared, since a BSTR,
            // array or interface in it still belongs to the place `byref` points at.
            dereferenced.vt = base;
            std::memcpy(&dereferenced.llVal, source->byref, ByRefValueSize(base));
            from = &dereferenced;
        }
    }
    HRESULT hr = Convert(*from, flags, vt, value);
    if (FAILED(hr)) {
        VariantClear(&value);
        return hr;
    }
    // The converted value stands on its own by now, so `target` and `source` may be the same
    // variant.
    hr = VariantClear(target);
    if (FAILED(hr)) {
        VariantClear(&value);
        return hr;
    }
    *target = value;
    return S_OK;
}
