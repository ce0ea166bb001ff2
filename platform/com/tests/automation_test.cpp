// VARIANT conversions and ownership, SAFEARRAY, and the BSTR and VARIANT holders.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/com/AtlBase.h"
#include "platform/com/Variant.h"

namespace {

// Counts its references, to check who holds it.
class Counted : public IUnknown {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (iid != IID_IUnknown)
            return E_NOINTERFACE;
        *object = this;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    // Starts at one for the test's own object. Release only counts and never deletes, so the
    // object can live on the stack, and a return to 1 shows that every holder has let go.
    ULONG refs = 1;
};

// Sets only the type; the caller fills in the matching value member where the type has one.
VARIANT Make(VARTYPE vt)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    return v;
}

// Rounding comes before the range check: 255.4 becomes 255 and fits VT_UI1, 255.6 becomes 256 and
// overflows, and -0.6 becomes -1, which no unsigned type holds. Ties go to the even neighbour, so
// 2.5 gives 2 and 3.5 gives 4.
TEST(ComVariant, NumericConversionsRoundHalfToEvenAndCheckRange)
{
    struct Case {
        double value;
        VARTYPE to;
        HRESULT result;
        // Compared only when the conversion succeeds; the overflow rows carry a 0 that is not
        // looked at.
        int64_t expected;
    } const cases[] = {
        {2.5, VT_I4, S_OK, 2},       {3.5, VT_I4, S_OK, 4},         {-2.5, VT_I2, S_OK, -2},
        {1.4999, VT_UI1, S_OK, 1},   {255.4, VT_UI1, S_OK, 255},    {255.6, VT_UI1, DISP_E_OVERFLOW, 0},
        {-0.6, VT_UI4, DISP_E_OVERFLOW, 0}, {32767.0, VT_I2, S_OK, 32767}, {32768.0, VT_I2, DISP_E_OVERFLOW, 0},
        {-129.0, VT_I1, DISP_E_OVERFLOW, 0}, {2147483647.0, VT_I4, S_OK, 2147483647},
        {2147483648.0, VT_I4, DISP_E_OVERFLOW, 0}, {1e300, VT_I8, DISP_E_OVERFLOW, 0},
    };
    for (const Case& c : cases) {
        VARIANT source = Make(VT_R8);
        source.dblVal = c.value;
        VARIANT target;
        VariantInit(&target);
        // A recognisable old value, so that a failed conversion which still wrote to the target
        // would be noticed.
        target.vt = VT_I2;
        target.iVal = 99;
        HRESULT hr = VariantChangeType(&target, &source, 0, c.to);
        EXPECT_EQ(hr, c.result) << c.value << " to " << c.to;
        if (SUCCEEDED(hr)) {
            EXPECT_EQ(target.vt, c.to);
            // Reads the union member that belongs to the target type. A new row that succeeds with
            // a type not listed here needs its own branch, because the last one reads all 64 bits.
            int64_t got = c.to == VT_I4 ? target.lVal : c.to == VT_I2 ? target.iVal : c.to == VT_UI1 ? target.bVal
                                                                                 : c.to == VT_I1   ? target.cVal
                                                                                                    : target.llVal;
            EXPECT_EQ(got, c.expected) << c.value;
        } else {
            EXPECT_EQ(target.vt, VT_I2);  // left as it was
            EXPECT_EQ(target.iVal, 99);
        }
    }
}

TEST(ComVariant, TextsBooleansAndEmpty)
{
    // Blanks around the digits do not prevent the conversion.
    CComVariant text(u" 42 ");
    CComVariant number;
    ASSERT_EQ(VariantChangeType(&number, &text, 0, VT_I4), S_OK);
    EXPECT_EQ(number.lVal, 42);

    CComVariant real(1.5);
    CComVariant asText;
    ASSERT_EQ(VariantChangeType(&asText, &real, 0, VT_BSTR), S_OK);
    EXPECT_EQ(com::BstrView(asText.bstrVal), u"1.5");

    CComVariant big(1e20);
    // asText still holds the previous string here and in the calls below; the conversion frees it
    // before storing the new one.
    ASSERT_EQ(VariantChangeType(&asText, &big, 0, VT_BSTR), S_OK);
    EXPECT_EQ(com::BstrView(asText.bstrVal), u"1E+20");

    CComVariant yes(true);
    ASSERT_EQ(VariantChangeType(&asText, &yes, 0, VT_BSTR), S_OK);
    // VARIANT_TRUE is -1, and without VARIANT_ALPHABOOL the text shows that number instead of the
    // word.
    EXPECT_EQ(com::BstrView(asText.bstrVal), u"-1");
    ASSERT_EQ(VariantChangeType(&asText, &yes, VARIANT_ALPHABOOL, VT_BSTR), S_OK);
    EXPECT_EQ(com::BstrView(asText.bstrVal), u"True");
    ASSERT_EQ(VariantChangeType(&number, &yes, 0, VT_I2), S_OK);
    EXPECT_EQ(number.iVal, -1);

    CComVariant word(u"false");
    CComVariant flag;
    ASSERT_EQ(VariantChangeType(&flag, &word, 0, VT_BOOL), S_OK);
    EXPECT_EQ(flag.boolVal, VARIANT_FALSE);

    // Leading digits are not enough: the whole text must be a number, so this is a mismatch rather
    // than 12.
    CComVariant junk(u"12abc");
    EXPECT_EQ(VariantChangeType(&number, &junk, 0, VT_I4), DISP_E_TYPEMISMATCH);
    // Well-formed as a number but beyond the largest double, about 1.8e308, so the error is
    // overflow and not a mismatch.
    CComVariant huge(u"1e999");
    EXPECT_EQ(VariantChangeType(&number, &huge, 0, VT_R8), DISP_E_OVERFLOW);

    VARIANT empty = Make(VT_EMPTY);
    ASSERT_EQ(VariantChangeType(&number, &empty, 0, VT_I4), S_OK);
    EXPECT_EQ(number.lVal, 0);
    // VT_EMPTY counts as zero, whereas VT_NULL has no numeric value and is refused.
    VARIANT null = Make(VT_NULL);
    EXPECT_EQ(VariantChangeType(&number, &null, 0, VT_I4), DISP_E_TYPEMISMATCH);

    // In place.
    CComVariant inPlace(u"7");
    // Source and target are the same variant, so the text must be read before it is freed and
    // overwritten.
    ASSERT_EQ(inPlace.ChangeType(VT_UI2), S_OK);
    EXPECT_EQ(inPlace.vt, VT_UI2);
    EXPECT_EQ(inPlace.uiVal, 7);
}

TEST(ComVariant, ClearAndCopyOwnWhatTheyHold)
{
    Counted object;
    {
        CComVariant held(static_cast<IUnknown*>(&object));
        // The test's own reference plus the one the variant took; the copy below adds a third.
        EXPECT_EQ(object.refs, 2u);
        CComVariant copy(held);
        EXPECT_EQ(object.refs, 3u);
        CComVariant text(u"abc");
        CComVariant textCopy;
        ASSERT_EQ(VariantCopy(&textCopy, &text), S_OK);
        // Each variant frees its own string, so a copy has to duplicate it. Equality then compares
        // the contents.
        EXPECT_NE(textCopy.bstrVal, text.bstrVal);
        EXPECT_TRUE(textCopy == text);
    }
    EXPECT_EQ(object.refs, 1u);

    // A type that VariantClear does not know is reported and left alone, since there is no telling
    // what the value would own.
    VARIANT unknownType = Make(0x7F);
    EXPECT_EQ(VariantClear(&unknownType), DISP_E_BADVARTYPE);
    EXPECT_EQ(unknownType.vt, 0x7F);
}

TEST(ComSafeArray, ElementsBoundsAndOwnership)
{
    // Each bound is an element count followed by a lower bound, so {3, 1} covers 1 to 3 and {2,
    // -1} covers -1 to 0.
    SAFEARRAYBOUND bounds[2] = {{3, 1}, {2, -1}};  // 1..3 by -1..0
    SAFEARRAY* array = SafeArrayCreate(VT_I4, 2, bounds);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(SafeArrayGetDim(array), 2u);
    LONG low, high;
    // Dimensions are numbered from 1, which is why asking for dimension 3 of this array fails
    // below.
    ASSERT_EQ(SafeArrayGetLBound(array, 1, &low), S_OK);
    ASSERT_EQ(SafeArrayGetUBound(array, 1, &high), S_OK);
    EXPECT_EQ(low, 1);
    EXPECT_EQ(high, 3);
    ASSERT_EQ(SafeArrayGetLBound(array, 2, &low), S_OK);
    EXPECT_EQ(low, -1);
    EXPECT_EQ(SafeArrayGetLBound(array, 3, &low), DISP_E_BADINDEX);
    LONG index[2] = {2, 0};
    LONG value = 17;
    ASSERT_EQ(SafeArrayPutElement(array, index, &value), S_OK);
    LONG out = 0;
    ASSERT_EQ(SafeArrayGetElement(array, index, &out), S_OK);
    EXPECT_EQ(out, 17);
    // The leftmost index runs fastest: (2, 0) is element 1 + 1 * 3.
    EXPECT_EQ(static_cast<LONG*>(array->pvData)[4], 17);
    LONG outside[2] = {4, 0};
    EXPECT_EQ(SafeArrayGetElement(array, outside, &out), DISP_E_BADINDEX);
    void* data = nullptr;
    // Access locks the array, and a locked array cannot be destroyed while someone may still use
    // the data pointer.
    ASSERT_EQ(SafeArrayAccessData(array, &data), S_OK);
    EXPECT_EQ(SafeArrayDestroy(array), DISP_E_ARRAYISLOCKED);
    ASSERT_EQ(SafeArrayUnaccessData(array), S_OK);
    EXPECT_EQ(SafeArrayDestroy(array), S_OK);

    Counted object;
    SAFEARRAY* objects = SafeArrayCreateVector(VT_UNKNOWN, 0, 2);
    LONG first = 0;
    // For interface elements the pointer itself is passed, not its address. The array takes a
    // reference, making 2, and the copy below makes 3.
    ASSERT_EQ(SafeArrayPutElement(objects, &first, static_cast<IUnknown*>(&object)), S_OK);
    SAFEARRAY* copy = nullptr;
    ASSERT_EQ(SafeArrayCopy(objects, &copy), S_OK);
    EXPECT_EQ(object.refs, 3u);
    // No elements at all: shrinking the copy must release what the dropped elements held, so the
    // count falls from 3 to 2.
    SAFEARRAYBOUND shorter{0, 0};
    ASSERT_EQ(SafeArrayRedim(copy, &shorter), S_OK);
    EXPECT_EQ(object.refs, 2u);
    SafeArrayDestroy(copy);
    VARIANT holder = Make(VT_ARRAY | VT_UNKNOWN);
    // The variant now owns the array, so clearing it destroys the array and releases the element.
    // No SafeArrayDestroy may follow.
    holder.parray = objects;
    ASSERT_EQ(VariantClear(&holder), S_OK);
    EXPECT_EQ(object.refs, 1u);

    EXPECT_EQ(SafeArrayCreate(VT_DISPATCH, 1, bounds), nullptr);
    // The element count alone is close to 2 to the power of 64, and at 8 bytes each the size no
    // longer fits 64 bits. Creation must fail instead of allocating a wrapped, smaller size.
    SAFEARRAYBOUND enormous[2] = {{0xFFFFFFFFu, 0}, {0xFFFFFFFFu, 0}};
    EXPECT_EQ(SafeArrayCreate(VT_R8, 2, enormous), nullptr);
}

TEST(ComBstrHolder, CopiesAppendsAndConverts)
{
    CComBSTR empty;
    EXPECT_EQ(empty.Length(), 0u);
    EXPECT_EQ(empty.Copy(), nullptr);
    // The literal is split because e is a hexadecimal digit and would otherwise be read as part of
    // the \x9F escape.
    CComBSTR text("Gr\xC3\xBC\xC3\x9F" "e");
    EXPECT_EQ(com::BstrView(text), u"Grüße");
    text.Append(u", ");
    text.Append(CComBSTR(u"Welt"));
    text += u"!";
    EXPECT_TRUE(text == u"Grüße, Welt!");
    CComBSTR copy(text);
    EXPECT_NE(copy.m_str, text.m_str);
    EXPECT_TRUE(copy == text);
    // Detach empties the holder and passes ownership to the caller, who must free the string.
    BSTR detached = copy.Detach();
    EXPECT_EQ(copy.m_str, nullptr);
    SysFreeString(detached);
    CComBSTR guid(IID_IUnknown);
    EXPECT_TRUE(guid == u"{00000000-0000-0000-C000-000000000046}");
}

}  // namespace
