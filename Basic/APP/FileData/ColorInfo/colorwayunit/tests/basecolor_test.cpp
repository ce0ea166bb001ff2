// The base colour: its defaults, its record in both layouts and byte orders with its spectrum,
// the HSV and XYZ number rules, and the monitor colour words through the real CcmBridge.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Basic/APP/FileData/ColorInfo/colorwayunit/detail/ColorWords.h"
#include "Basic/APP/FileData/ColorInfo/colorwayunit/tests/ColorwayTestSupport.h"
#include "Basic/APP/coreio/BinFileArchiver.h"

namespace {

using namespace colorwaytest;

struct Xyz {
    float x, y, z;
};

// Starts from zeros, so a failing GetXYZ is reported by the expectation and the caller still
// compares defined numbers.
Xyz XyzOf(IBaseColor* color)
{
    Xyz v{};
    EXPECT_EQ(color->GetXYZ(&v.x, &v.y, &v.z), S_OK);
    return v;
}

// The key's strings belong to the caller and are freed right after the call, so the colour cannot
// keep these pointers; KeyOf reads the key back later.
void SetKey(IBaseColor* color, const char* name, const char* book)
{
    _ColorKey key{com::BstrFromUtf8(name), com::BstrFromUtf8(book)};
    EXPECT_EQ(color->SetColorKey(key), S_OK);
    SysFreeString(key.bstrName);
    SysFreeString(key.bstrBook);
}

// GetColorKey hands over both strings; TextOf copies each one and frees it, so nothing is left for
// the caller to release.
std::pair<std::u16string, std::u16string> KeyOf(IBaseColor* color)
{
    _ColorKey key{};
    EXPECT_EQ(color->GetColorKey(&key), S_OK);
    return {TextOf(key.bstrName), TextOf(key.bstrBook)};
}

// Saves into a new, empty archive, so the record starts at 0 and the stored positions can be
// checked as offsets into the returned bytes.
Bytes Saved(IBaseColor* color, bool intel = true)
{
    MemoryArchive archive(intel);
    EXPECT_EQ(TagOf(color)->SaveTagObj_COM(&archive), S_OK);
    return ReadAll(archive);
}

// Loads the bytes at 0 into a new base colour of the given layout; the HRESULT in *hr.
CComPtr<IBaseColor> Loaded(const Bytes& bytes, bool intel, bool current, HRESULT* hr = nullptr)
{
    MemoryArchive archive(intel);
    tagfile_test::Append(archive, bytes);
    CComPtr<IBaseColor> color = MakeBaseColor();
    // The layout is chosen before the load, as the object has to expect the layout the bytes were
    // written in.
    if (!current) {
        // The template parameter of TagOf is deduced from a raw pointer, which does not look
        // through CComPtr; hence the `.p`.
        EXPECT_EQ(TagOf(color.p)->UpdateMainID_COM(0), S_OK);
    }
    const HRESULT result = TagOf(color.p)->LoadTagObjFrom_COM(&archive, 0);
    // With `hr` given a failure is not reported here, and the colour is still returned so that the
    // caller can read its error number.
    if (hr)
        *hr = result;
    else
        EXPECT_EQ(result, S_OK) << ErrorOf(color);
    return color;
}

Bytes WithSpectrum(uint16_t n, bool intel)
{
    return BaseColorWithSpectrum(n, intel);
}

TEST(BaseColor, NewColourIsTheWhiteWithoutKey)
{
    ColorwayScope scope;
    CComPtr<IBaseColor> color = MakeBaseColor();
    const Xyz v = XyzOf(color);
    EXPECT_EQ(v.x, 94.81f);
    EXPECT_EQ(v.y, 100.0f);
    EXPECT_EQ(v.z, 107.3f);
    // The variables start with a value other than the expected one, so the checks also prove that
    // the getters write their result.
    _EBaseColorProperties property = BCP_Opaque;
    EXPECT_EQ(color->GetProperty(&property), S_OK);
    EXPECT_EQ(property, BCP_None);
    _ColorKey key{};
    EXPECT_EQ(color->GetColorKey(&key), S_OK);
    EXPECT_EQ(key.bstrName, nullptr);
    EXPECT_EQ(key.bstrBook, nullptr);
    char deleted = 1;
    EXPECT_EQ(color->GetDeletedColorFlag(&deleted), S_OK);
    EXPECT_EQ(deleted, 0);
}

TEST(BaseColor, CurrentRecordIs256BytesAndOlderIs119)
{
    ColorwayScope scope;
    CComPtr<IBaseColor> color = MakeBaseColor();
    const Bytes current = Saved(color);
    // A 14-byte header (main ID, sub ID and version of 2 bytes each, then an 8-byte length) and
    // the 256-byte body.
    ASSERT_EQ(current.size(), 14u + 256u);
    EXPECT_EQ(Slice(current, 0, 14), (Bytes{0x64, 0x40, 0x0A, 0x00, 0x65, 0x00, 0x00, 0x01, 0, 0, 0, 0, 0, 0}));
    // The white in hundredths, low byte first: 94.81 is 9481 or 0x2509, 100 is 10000 or 0x2710,
    // and 107.3 is 10730 or 0x29EA.
    EXPECT_EQ(Slice(current, 14, 6), (Bytes{0x09, 0x25, 0x10, 0x27, 0xEA, 0x29}));
    // The spectrum position sits at 48 in the body, after three 2-byte numbers, two 20-byte text
    // fields and the 2-byte property.
    EXPECT_EQ(Slice(current, 14 + 48, 8), Bytes(8, 0)) << "no spectrum";

    // Main ID 0 selects the older layout for the next save: 0x0064 replaces 0x4064, and the length
    // shrinks to 4 bytes, which makes the header 10 bytes long. The version stays 101.
    ASSERT_EQ(TagOf(color.p)->UpdateMainID_COM(0), S_OK);
    const Bytes older = Saved(color);
    ASSERT_EQ(older.size(), 10u + 119u);
    EXPECT_EQ(Slice(older, 0, 10), (Bytes{0x64, 0x00, 0x0A, 0x00, 0x65, 0x00, 0x77, 0x00, 0x00, 0x00}));
    EXPECT_EQ(Slice(older, 10, 6), (Bytes{0x09, 0x25, 0x10, 0x27, 0xEA, 0x29}));
}

TEST(BaseColor, RecordsReloadInBothLayoutsAndOrders)
{
    ColorwayScope scope;
    for (bool intel : {true, false}) {
        for (bool current : {true, false}) {
            SCOPED_TRACE(std::string(intel ? "Intel" : "Motorola") + (current ? ", current" : ", older"));
            CComPtr<IBaseColor> color = MakeBaseColor();
            ASSERT_EQ(color->SetXYZ(12.345f, -1.234f, 88.0f), S_OK);
            ASSERT_EQ(color->SetProperty(BCP_PigmentWhitePlus2), S_OK);
            SetKey(color, "Ruby", "Fan 3");
            if (!current) {
                ASSERT_EQ(TagOf(color.p)->UpdateMainID_COM(0), S_OK);
            }
            CComPtr<IBaseColor> back = Loaded(Saved(color, intel), intel, current);
            const Xyz v = XyzOf(back);
            // Values are stored as hundredths, so the third decimal is lost: 12.345 becomes 1235
            // and comes back as 12.35.
            EXPECT_FLOAT_EQ(v.x, 12.35f);
            // -1.234 gives -123.4, plus 0.5 is -122.9, cut toward zero to -122. Rounding to the
            // nearest would give -123 instead.
            EXPECT_FLOAT_EQ(v.y, -1.22f) << "negative values keep add 0.5, truncate";
            EXPECT_FLOAT_EQ(v.z, 88.0f);
            _EBaseColorProperties property = BCP_None;
            back->GetProperty(&property);
            EXPECT_EQ(property, BCP_PigmentWhitePlus2);
            EXPECT_EQ(KeyOf(back), std::make_pair(std::u16string(u"Ruby"), std::u16string(u"Fan 3")));
        }
    }
}

TEST(BaseColor, Version100KeepsTenCharactersAndVersion101Fifty)
{
    ColorwayScope scope;
    CComPtr<IBaseColor> color = MakeBaseColor();
    SetKey(color, "A name of twenty-six chars", "Book of more than ten");
    Bytes bytes = Saved(color);
    EXPECT_EQ(KeyOf(Loaded(bytes, true, true)),
              std::make_pair(std::u16string(u"A name of twenty-six chars"), std::u16string(u"Book of more than ten")));
    // Only the version's low byte changes. The body holds each text twice, in a field of 10
    // characters and in one of 50, and the version decides which pair the load reads, so the same
    // bytes now give the first ten characters.
    bytes[4] = 100;
    EXPECT_EQ(KeyOf(Loaded(bytes, true, true)),
              std::make_pair(std::u16string(u"A name of "), std::u16string(u"Book of mo")));
}

TEST(BaseColor, SpectrumFollowsTheBodyAndComesBackEqual)
{
    ColorwayScope scope;
    for (bool intel : {true, false}) {
        SCOPED_TRACE(intel ? "Intel" : "Motorola");
        const Bytes stored = WithSpectrum(7, intel);
        CComPtr<IBaseColor> color = Loaded(stored, intel, true);
        ULONGLONG deep = 0;
        EXPECT_EQ(TagOf(color.p)->GetDeepSavedBytes_COM(&deep), S_OK);
        // The spectrum record has a 14-byte header, 4 bytes before the samples and 6 bytes for
        // each of the 7 samples. The sum is 316, one 14-byte header less than the 330 bytes of the
        // whole file.
        EXPECT_EQ(deep, 256u + 14u + 4u + 6u * 7u);
        // Equality of all bytes also covers parts that no getter here shows, such as the word
        // before the sample count and the samples themselves.
        EXPECT_EQ(Saved(color, intel), stored);
    }
}

TEST(BaseColor, OlderLayoutCarriesTheSpectrumAndWarnsOfTextItCannotHold)
{
    ColorwayScope scope;
    CComPtr<IBaseColor> color = Loaded(WithSpectrum(3, true), true, true);
    // The key is replaced after the load, so the record holds both a spectrum and a name that the
    // older layout's text cannot express.
    SetKey(color, "\xE4\xB8\x80", "Book");  // U+4E00 has no Windows-1252 form
    ASSERT_EQ(TagOf(color.p)->UpdateMainID_COM(0), S_OK);
    const Bytes older = Saved(color);
    // The scope clears the warnings when it starts, so the single one comes from this save: the
    // name fails, while "Book" converts.
    ASSERT_EQ(scope.Host().textManager->warnings.size(), 1u);
    EXPECT_EQ(scope.Host().textManager->warnings[0].number, 3);
    // The older record puts the spectrum directly after its 10-byte header and 119-byte body, at
    // 129, and keeps that position in 4 bytes at 103 in the body.
    EXPECT_EQ(Slice(older, 10 + 103, 4), Le(10 + 119, 4)) << "spectrum position";
    EXPECT_EQ(Slice(older, 10 + 119, 2), (Bytes{0x96, 0x00})) << "spectrum in the older layout";
    CComPtr<IBaseColor> back = Loaded(older, true, false);
    // The name that could not be written comes back empty and the load still succeeds; the book is
    // unharmed.
    EXPECT_EQ(KeyOf(back), std::make_pair(std::u16string(), std::u16string(u"Book")));
    ASSERT_EQ(TagOf(back.p)->UpdateMainID_COM(0), S_OK);
    // Saving the reloaded colour gives the same bytes, so the only loss happens on the first save
    // into this layout.
    EXPECT_EQ(Saved(back), older);
}

TEST(BaseColor, ValuesBeyondTheFieldAreHeldAtItsEnds)
{
    ColorwayScope scope;
    CComPtr<IBaseColor> color = MakeBaseColor();
    // 400 would be 40000 and -400 would be -40000, both outside 16 bits, so they are held at 32767
    // and -32768. NaN is stored as 0.
    ASSERT_EQ(color->SetXYZ(400.0f, -400.0f, std::numeric_limits<float>::quiet_NaN()), S_OK);
    const Bytes bytes = Saved(color);
    EXPECT_EQ(Slice(bytes, 14, 6), (Bytes{0xFF, 0x7F, 0x00, 0x80, 0x00, 0x00}));
    struct Case {
        float value;
        int16_t stored;
    };
    // Adding 0.5 before the cut shifts negative values: -0.006 gives -0.1 and so 0, and -327.68
    // gives -32767.5 and so -32767. The lowest number, -32768, needs a value further below, such
    // as -1e9.
    for (const Case& c : {Case{94.81f, 9481}, Case{327.66f, 32766}, Case{-0.004f, 0}, Case{-0.006f, 0},
                          Case{-1.234f, -122}, Case{327.67f, 32767}, Case{-327.68f, -32767}, Case{1e9f, 32767},
                          Case{-1e9f, -32768}})
        EXPECT_EQ(colorway::StoredHundredths(c.value), c.stored) << c.value;
}

TEST(BaseColor, BadSpectraAreRefused)
{
    ColorwayScope scope;
    struct Case {
        const char* name;
        Bytes bytes;
        int error;
    };
    Bytes huge = WithSpectrum(0, true);
    // n = 65535 in a 10-byte body.
    huge.resize(14 + 256 + 14);
    // A body of 10 bytes has room for the 4 leading bytes and one 6-byte sample, so the count must
    // be checked against the length before samples are read.
    huge = Concat({Slice(huge, 0, 14 + 256), {0x96, 0x40, 0x14, 0x00, 0x64, 0x00}, Le(10, 8), Le(1, 2), Le(0xFFFF, 2),
                   Bytes(6, 0)});
    Bytes foreign = WithSpectrum(2, true);
    foreign[14 + 256] = 0x65;  // another main ID at the spectrum position
    Bytes outside = WithSpectrum(2, true);
    // The position was 270 or 0x010E; the new low byte makes it 0x01F0, which is 496 in a file of
    // 300 bytes.
    outside[14 + 48] = 0xF0;  // a position behind the end
    Bytes shortBody = Slice(WithSpectrum(0, true), 0, 14 + 256);
    // The bytes of the full body are still there; only the length in the header is too small, and
    // that alone has to stop the load.
    shortBody[6] = 200;  // a 200-byte body for a 256-byte layout
    shortBody[7] = 0;
    const Case cases[] = {{"n beyond the length", huge, 0x1044},
                          {"foreign record", foreign, 0x1026},
                          {"outside the file", outside, 0x1044},
                          {"body shorter than its layout", shortBody, 0x1044}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HRESULT hr = S_OK;
        CComPtr<IBaseColor> color = Loaded(c.bytes, true, true, &hr);
        EXPECT_EQ(hr, E_FAIL);
        EXPECT_EQ(ErrorOf(color), c.error);
    }
}

// Red is the low byte of the word, then green, then blue. Full brightness is 0xFE, not 0xFF, and
// 0.5 gives 127 or 0x7F. The hue wraps in both directions, so 360 and 720 are red and -120 equals
// 240, blue; a brightness of 2 is held at 1.
TEST(BaseColor, HsvRuleGivesTheRgbWords)
{
    struct Case {
        float h, s, v;
        ULONG word;
    };
    const Case cases[] = {
        {120, 1, 1, 0x00FE00}, {0, 0, 1, 0xFEFEFE},   {200, 0, 1, 0xFEFEFE}, {360, 1, 1, 0x0000FE},
        {0, 1, 1, 0x0000FE},   {240, 1, 1, 0xFE0000}, {720, 1, 1, 0x0000FE}, {-120, 1, 1, 0xFE0000},
        {60, 1, 1, 0x00FEFE},  {0, 0, 0.5f, 0x7F7F7F}, {0, 0, 2, 0xFEFEFE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(colorway::HsvToRgbWord(c.h, c.s, c.v), c.word) << c.h << ", " << c.s << ", " << c.v;
}

// The checks use bounds instead of exact words because each colour passes through the bridge's
// conversions when set and again when read.
TEST(BaseColor, MonitorWordsRunThroughTheBridge)
{
    ColorwayScope scope;
    CComPtr<IBaseColor> color = MakeBaseColor();
    ASSERT_EQ(color->SetRGBColor(0x0000FF), S_OK);
    ULONG rgb = 0;
    ASSERT_EQ(color->GetRGBColor(&rgb), S_OK);
    EXPECT_GE(rgb & 0xFF, 250u);
    EXPECT_LE((rgb >> 8) & 0xFF, 5u);
    EXPECT_LE((rgb >> 16) & 0xFF, 5u);
    uint32_t trc = 0;
    ASSERT_EQ(color->GetTrcColor(&trc), S_OK);
    // The Trc word has red and blue swapped against the RGB word: red in bits 16 to 23 and blue in
    // the low byte.
    EXPECT_EQ((trc >> 16) & 0xFF, rgb & 0xFF);
    EXPECT_EQ(trc & 0xFF, (rgb >> 16) & 0xFF);

    // The same number that meant red for SetRGBColor means blue here, and it must reach the high
    // byte of the RGB word.
    ASSERT_EQ(color->SetTrcColor(0x0000FF), S_OK);  // blue
    ASSERT_EQ(color->GetRGBColor(&rgb), S_OK);
    EXPECT_GE((rgb >> 16) & 0xFF, 250u);
    EXPECT_LE(rgb & 0xFF, 5u);

    ASSERT_EQ(color->SetHSV(120, 1, 1), S_OK);
    ASSERT_EQ(color->GetRGBColor(&rgb), S_OK);
    EXPECT_NEAR(static_cast<int>((rgb >> 8) & 0xFF), 254, 3);
    EXPECT_LE(rgb & 0xFF, 5u);
    float h = 0, s = 0, v = 0;
    ASSERT_EQ(color->GetHSV(&h, &s, &v), S_OK);
    EXPECT_NEAR(h, 120.0f, 2.0f);
    EXPECT_NEAR(s, 1.0f, 0.03f);
    EXPECT_NEAR(v, 1.0f, 0.03f);
}

TEST(BaseColor, NanInSetHsvIsRefusedAndChangesNothing)
{
    ColorwayScope scope;
    CComPtr<IBaseColor> color = MakeBaseColor();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Xyz serves only as a carrier of three floats here: each round puts the NaN into another one
    // of hue, saturation and brightness.
    for (const Xyz& args : {Xyz{nan, 1, 1}, Xyz{0, nan, 1}, Xyz{0, 1, nan}}) {
        EXPECT_EQ(color->SetHSV(args.x, args.y, args.z), E_FAIL);
        EXPECT_EQ(ErrorOf(color), 6);
        EXPECT_EQ(XyzOf(color).x, 94.81f);
    }
}

TEST(BaseColor, ConversionsBeforeTheBridgeStartsFailWith4600)
{
    // The scope registers the components but leaves CcmBridge uninitialised. Reading and setting
    // both need the bridge, and a failed set must leave the white in place.
    ColorwayScope scope(false);
    CComPtr<IBaseColor> color = MakeBaseColor();
    ULONG rgb = 0;
    EXPECT_EQ(color->GetRGBColor(&rgb), E_FAIL);
    EXPECT_EQ(ErrorOf(color), 4600);
    EXPECT_EQ(color->SetRGBColor(0xFF), E_FAIL);
    EXPECT_EQ(ErrorOf(color), 4600);
    EXPECT_EQ(XyzOf(color).x, 94.81f);
}

TEST(BaseColor, CopyFromTakesPropertyKeyAndXyzButNotTheSpectrum)
{
    ColorwayScope scope;
    CComPtr<IBaseColor> target = Loaded(WithSpectrum(2, true), true, true);
    CComPtr<IBaseColor> source = MakeBaseColor();
    ASSERT_EQ(source->SetXYZ(1, 2, 3), S_OK);
    ASSERT_EQ(source->SetProperty(BCP_Opaque), S_OK);
    SetKey(source, "Other", "");
    ASSERT_EQ(target->CopyFrom(source), S_OK);
    const Xyz v = XyzOf(target);
    EXPECT_EQ(v.x, 1.0f);
    EXPECT_EQ(v.z, 3.0f);
    _EBaseColorProperties property = BCP_None;
    target->GetProperty(&property);
    EXPECT_EQ(property, BCP_Opaque);
    EXPECT_EQ(KeyOf(target).first, u"Other");
    // The target keeps its own two samples of 6 bytes each although the source has no spectrum, so
    // after the copy its spectrum need not match its XYZ.
    ULONGLONG deep = 0;
    TagOf(target.p)->GetDeepSavedBytes_COM(&deep);
    EXPECT_EQ(deep, 256u + 14u + 4u + 12u) << "the spectrum stays";
    EXPECT_EQ(target->CopyFrom(nullptr), E_FAIL);
    EXPECT_EQ(ErrorOf(target), 7);
}

}  // namespace
