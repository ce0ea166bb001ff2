/*
 * Checks which bytes a binary archive writes for single values, arrays and text fields in Intel
 * and Motorola order, and what its loads give back. Most tests save into an archive over a memory
 * file and compare its raw content, fetched with ArchiveBytes, with bytes spelled out by hand.
 * Load tests fill the archive with chosen bytes first. Saves and loads share one position, so a
 * test seeks to 0 before it reads what it has just written. Failures are caught into a Raised
 * record, whose error code, and in places cause and text, are compared. Tests of read-back through
 * storage and of read-only access use real files.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "Basic/APP/coreio/tests/CoreIOTestSupport.h"
#include "platform/com/BStr.h"
#include "Basic/APP/coreio/BinFileArchiver.h"
#include "platform/win32/WinTypes.h"

namespace {

using coreio_test::ArchiveBytes;
using coreio_test::Bytes;
using coreio_test::Catch;
using coreio_test::MakeBytes;
using coreio_test::Raised;

// An archive over a memory file that grows as it is written.
class MemoryArchive : public CBinFileArchiver {
public:
    explicit MemoryArchive(bool intel = true)
    {
        Open(u"", FileService_MemFile, 0);
        SetIntel(intel);
    }
    // An archive holding these bytes, standing at 0.
    static void Fill(MemoryArchive& archive, const Bytes& bytes)
    {
        // data() of an empty vector may be null, so an empty fill saves nothing.
        if (!bytes.empty())
            archive.SaveBuffer(reinterpret_cast<const char*>(bytes.data()), static_cast<UINT>(bytes.size()));
        // Saving leaves the position behind the last byte, where a load would meet the end at
        // once.
        archive.Seek(0, 0);
    }
};

// Mirrors the whole range, so it gives the Motorola form of one value. Applied to an array it
// would also turn round the order of the elements.
Bytes Reversed(Bytes bytes)
{
    return Bytes(bytes.rbegin(), bytes.rend());
}

// Pins the stored form of each value type, so that a change of width or byte order shows even when
// save and load still agree with each other.
TEST(CoreIOBinValue, GoldenBytesInBothOrders)
{
    struct Case {
        const char* name;
        std::function<void(CBinFileArchiver&)> save;
        Bytes intel;
        // False for the one-byte types, which have no byte order to change.
        bool reversesInMotorola;
    };
    // The casts pick the SaveValue overload under test. The bytes are in Intel order, lowest
    // first: double 1.0 has the bits 0x3FF0000000000000, hence six zero bytes, then F0 and 3F.
    const Case cases[] = {
        {"int16 0x1234", [](CBinFileArchiver& a) { a.SaveValue(static_cast<int16_t>(0x1234)); }, MakeBytes({0x34, 0x12}), true},
        {"double 1.0", [](CBinFileArchiver& a) { a.SaveValue(1.0); }, MakeBytes({0, 0, 0, 0, 0, 0, 0xF0, 0x3F}), true},
        {"float 1.0", [](CBinFileArchiver& a) { a.SaveValue(1.0f); }, MakeBytes({0, 0, 0x80, 0x3F}), true},
        {"LONG -2", [](CBinFileArchiver& a) { a.SaveValue(static_cast<LONG>(-2)); }, MakeBytes({0xFE, 0xFF, 0xFF, 0xFF}), true},
        {"ULONG 7", [](CBinFileArchiver& a) { a.SaveValue(static_cast<ULONG>(7)); }, MakeBytes({7, 0, 0, 0}), true},
        {"uint64", [](CBinFileArchiver& a) { a.SaveValue(static_cast<uint64_t>(0x0102030405060708ull)); },
         MakeBytes({8, 7, 6, 5, 4, 3, 2, 1}), true},
        {"int64 -1", [](CBinFileArchiver& a) { a.SaveValue(static_cast<int64_t>(-1)); }, Bytes(8, 0xFF), true},
        {"uint16", [](CBinFileArchiver& a) { a.SaveValue(static_cast<uint16_t>(0xBEEF)); }, MakeBytes({0xEF, 0xBE}), true},
        {"uint32", [](CBinFileArchiver& a) { a.SaveValue(static_cast<uint32_t>(0xA1B2C3D4u)); }, MakeBytes({0xD4, 0xC3, 0xB2, 0xA1}), true},
        {"true", [](CBinFileArchiver& a) { a.SaveValue(true); }, MakeBytes({1}), false},
        {"false", [](CBinFileArchiver& a) { a.SaveValue(false); }, MakeBytes({0}), false},
        {"char", [](CBinFileArchiver& a) { a.SaveValue('A'); }, MakeBytes({0x41}), false},
        {"int8", [](CBinFileArchiver& a) { a.SaveValue(static_cast<int8_t>(-1)); }, MakeBytes({0xFF}), false},
        {"uint8", [](CBinFileArchiver& a) { a.SaveValue(static_cast<uint8_t>(0x80)); }, MakeBytes({0x80}), false},
    };
    for (const Case& c : cases) {
        for (bool intel : {true, false}) {
            MemoryArchive archive(intel);
            c.save(archive);
            // For int16 0x1234 this expects 34 12 in Intel order and 12 34 in Motorola order.
            Bytes expected = intel || !c.reversesInMotorola ? c.intel : Reversed(c.intel);
            EXPECT_EQ(ArchiveBytes(archive), expected) << c.name << (intel ? " Intel" : " Motorola");
        }
    }
}

// Array saves must equal the saves of their elements one after another, and the byte swapping must
// not show in the caller's memory.
TEST(CoreIOBinValue, ArraysAreWrittenAsTheirValuesAndLeaveTheCallerAlone)
{
    int32_t values[2] = {1, 2};
    MemoryArchive motorola(false);
    motorola.SaveValueA(values, 2);
    // The bytes are reversed within each element while the elements keep their order: 1 and 2 give
    // 00 00 00 01, then 00 00 00 02.
    EXPECT_EQ(ArchiveBytes(motorola), MakeBytes({0, 0, 0, 1, 0, 0, 0, 2}));
    EXPECT_EQ(values[0], 1);
    EXPECT_EQ(values[1], 2);

    // A count of 0 does nothing and raises nothing. A negative count gives 0x1043 on save and
    // 0x1041 on load, and a null array with a positive count gives 7. The length is still 0
    // afterwards, so the refused saves wrote nothing.
    MemoryArchive empty;
    empty.SaveValueA(values, 0);
    empty.LoadValueA(values, 0);
    EXPECT_EQ(empty.GetLength(), 0u);
    EXPECT_EQ(Catch([&] { empty.SaveValueA(values, -1); }).error, 0x1043);
    EXPECT_EQ(Catch([&] { empty.LoadValueA(values, -1); }).error, 0x1041);
    EXPECT_EQ(Catch([&] { empty.SaveValueA(static_cast<const int32_t*>(nullptr), 3); }).error, 7);
    EXPECT_EQ(empty.GetLength(), 0u);

    // Larger than the scratch block: every element reversed, the caller's array untouched.
    std::vector<double> big(100000);
    // Multiples of 0.25 of this size are exact in a double, so the comparisons with == below are
    // sound.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<double>(i) * 1.5 - 7.25;
    std::vector<double> copy = big;
    for (bool intel : {true, false}) {
        MemoryArchive archive(intel);
        archive.SaveValueA(big.data(), static_cast<int>(big.size()));
        EXPECT_EQ(big, copy);
        Bytes bytes = ArchiveBytes(archive);
        ASSERT_EQ(bytes.size(), big.size() * 8);
        // Bytes 16 to 23 hold element 2, whose value is 2 * 1.5 - 7.25 = -4.25. An element away
        // from the start also shows that the offsets are right.
        Bytes third(bytes.begin() + 16, bytes.begin() + 24);
        double two = big[2];
        Bytes expected(reinterpret_cast<unsigned char*>(&two), reinterpret_cast<unsigned char*>(&two) + 8);
        EXPECT_EQ(third, intel ? expected : Reversed(expected));
        std::vector<double> back(big.size());
        archive.Seek(0, 0);
        archive.LoadValueA(back.data(), static_cast<int>(back.size()));
        EXPECT_EQ(back, big);
    }

    // bool arrays: any non-zero byte loads as true.
    MemoryArchive flags;
    MemoryArchive::Fill(flags, MakeBytes({0, 1, 2, 255}));
    // Each element starts as the opposite of what the load should give, so one that was left
    // untouched fails the test.
    bool loaded[4] = {true, false, false, false};
    flags.LoadValueA(loaded, 4);
    EXPECT_FALSE(loaded[0]);
    EXPECT_TRUE(loaded[1] && loaded[2] && loaded[3]);
}

TEST(CoreIOBinValue, AMotorolaArrayCutInALaterBlockHoldsTheArrivedBytesInFileOrder)
{
    // The load reverses block by block as the bytes arrive; a load that ends short must still
    // leave the array as one read would: the bytes that arrived, unreversed, the rest untouched.
    struct Case {
        const char* name;
        size_t width;
        size_t storedBytes;
    };
    // The names fit a block of 256 KiB: 600 KiB + 1 ends in the third block, 512 KiB exactly at
    // the end of the second, and 300 KiB + 5 in the second. The two odd lengths also cut an
    // element in half.
    const Case cases[] = {
        {"16-bit, cut inside the third block", 2, 600 * 1024 + 1},
        {"32-bit, cut at a block's end", 4, 512 * 1024},
        {"64-bit, cut inside the second block", 8, 300 * 1024 + 5},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Bytes stored(test.storedBytes);
        // Neighbouring bytes differ by 131 modulo 256 (7, 138, 13, ...), so an element left
        // reversed cannot look like the stored one.
        for (size_t i = 0; i < stored.size(); ++i)
            stored[i] = static_cast<unsigned char>(i * 131 + 7);
        MemoryArchive archive(false);
        MemoryArchive::Fill(archive, stored);
        // Four elements more than the stored bytes can fill, so the load must run short. In the
        // first case 614401 / 2 + 4 = 307204 elements take 614408 bytes, which leaves 7 bytes that
        // no stored byte reaches.
        const size_t count = test.storedBytes / test.width + 4;
        // 0xEE marks the bytes that the load has to leave alone.
        Bytes array(count * test.width, 0xEE);
        Raised r;
        // The pointer type selects the LoadValueA overload and with it the element width to be
        // reversed.
        if (test.width == 2)
            r = Catch([&] { archive.LoadValueA(reinterpret_cast<uint16_t*>(array.data()), static_cast<int>(count)); });
        else if (test.width == 4)
            r = Catch([&] { archive.LoadValueA(reinterpret_cast<uint32_t*>(array.data()), static_cast<int>(count)); });
        else
            r = Catch([&] { archive.LoadValueA(reinterpret_cast<uint64_t*>(array.data()), static_cast<int>(count)); });
        EXPECT_EQ(r.error, 0x1044);
        // The archive is in Motorola order, yet the bytes must stand as stored: blocks already
        // reversed have to be turned back once the load finds the end.
        EXPECT_TRUE(std::equal(stored.begin(), stored.end(), array.begin()));
        EXPECT_TRUE(std::all_of(array.begin() + static_cast<std::ptrdiff_t>(stored.size()), array.end(), [](unsigned char b) { return b == 0xEE; }));
    }
}

// Text fields have a fixed width n, in bytes for the 8-bit forms and in 16-bit units for the
// UTF-16 forms. Shorter text is filled up with zeros and longer text is cut.
TEST(CoreIOBinValue, TextFields)
{
    {
        MemoryArchive a;
        a.SaveString("ABC", 5);
        EXPECT_EQ(ArchiveBytes(a), MakeBytes({0x41, 0x42, 0x43, 0, 0}));
    }
    {
        // Text that fills the field is stored without a terminating zero, so the load has to stop
        // at the width: 4 bytes give "ABCD".
        MemoryArchive a;
        a.SaveString("ABCDEF", 4);
        EXPECT_EQ(ArchiveBytes(a), MakeBytes({0x41, 0x42, 0x43, 0x44}));
        a.Seek(0, 0);
        CString text("old");
        a.LoadStringA(text, 4);
        EXPECT_STREQ(text, "ABCD");
    }
    // UTF-16 fields ignore the byte order setting: both runs expect the low byte first. Two fields
    // of 3 units make 12 bytes, and the null text is a field of zeros.
    for (bool intel : {true, false}) {
        MemoryArchive a(intel);
        a.SaveString_U(u"AB", 3);
        a.SaveString_U(nullptr, 3);
        a.SaveBSTRAsUNICODE(nullptr, 0);  // nothing at all
        EXPECT_EQ(ArchiveBytes(a), MakeBytes({0x41, 0, 0x42, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    }
    {
        // The 8-bit field uses one byte per character, as in Windows-1252: ü is FC and € is 80.
        // Six characters in a field of 8 leave two zeros, which the load drops again.
        MemoryArchive a;
        BSTR text = SysAllocString(u"Grün €");
        a.SaveBSTRAsCharStr(text, 8);
        EXPECT_EQ(ArchiveBytes(a), MakeBytes({0x47, 0x72, 0xFC, 0x6E, 0x20, 0x80, 0, 0}));
        a.Seek(0, 0);
        BSTR back = nullptr;
        a.LoadCharStrAsBSTR(&back, 8);
        EXPECT_EQ(com::BstrView(back), u"Grün €");
        SysFreeString(back);
        SysFreeString(text);
    }
    {
        // U+0100 has no character in the 8-bit code page, so the save raises 9 instead of storing
        // a substitute.
        MemoryArchive a;
        BSTR text = SysAllocString(u"\u0100");
        Raised r = Catch([&] { a.SaveBSTRAsCharStr(text, 4); });
        EXPECT_EQ(r.error, 9);
        EXPECT_EQ(ArchiveBytes(a), Bytes(4, 0));  // the zero field is written first
        SysFreeString(text);
        Raised s = Catch([&] { a.SaveString("Zeichen \xC4\x80", 3); });  // the bad character lies beyond n
        EXPECT_FALSE(s.raised);
        Raised t = Catch([&] { a.SaveString("\xC4\x80", 3); });
        EXPECT_EQ(t.error, 9);
        // 4 bytes from the refused BSTR, 3 from "Zei" and 3 from the refused string: a save that
        // fails on conversion still leaves its zero field behind.
        EXPECT_EQ(a.GetLength(), 10u);
    }
    {
        // n 0: the 8-bit load leaves the BSTR alone, the UTF-16 load gives an empty one.
        MemoryArchive a;
        BSTR kept = SysAllocString(u"kept");
        BSTR in = kept;
        a.LoadCharStrAsBSTR(&in, 0);
        EXPECT_EQ(in, kept);
        a.LoadString_U_AsBSTR(&in, 0);
        ASSERT_NE(in, nullptr);
        EXPECT_EQ(SysStringLen(in), 0u);
        SysFreeString(in);
        // The UTF-16 load replaced the pointer without freeing the string it held, so the first
        // string is still the test's to free.
        SysFreeString(kept);
        a.SaveBSTRAsCharStr(nullptr, 0);
        EXPECT_EQ(a.GetLength(), 0u);
    }
    {
        // The UTF-16 save measures up to the first zero unit; the load stops there too.
        MemoryArchive a;
        // A length of 3 puts the zero inside the BSTR, with y behind it. The y must not reach the
        // file, although SysStringLen counts it.
        const OLECHAR units[] = {u'x', 0, u'y', 0};
        BSTR text = SysAllocStringLen(units, 3);
        a.SaveBSTRAsUNICODE(text, 3);
        EXPECT_EQ(ArchiveBytes(a), MakeBytes({'x', 0, 0, 0, 0, 0}));
        SysFreeString(text);
        MemoryArchive b;
        MemoryArchive::Fill(b, MakeBytes({'p', 0, 0, 0, 'q', 0}));
        BSTR loaded = nullptr;
        b.LoadString_U_AsBSTR(&loaded, 3);
        EXPECT_EQ(com::BstrView(loaded), u"p");
        SysFreeString(loaded);
        b.Seek(0, 0);
        // The raw load hands over a buffer of at least n + 1 units, which the caller frees with
        // operator delete. Unlike the BSTR load above, it keeps the units behind the first zero,
        // here the q.
        OLECHAR* raw = nullptr;
        b.LoadString_U(&raw, 3);
        EXPECT_EQ(raw[0], u'p');
        EXPECT_EQ(raw[2], u'q');
        EXPECT_EQ(raw[3], 0);  // always terminated
        ::operator delete(raw);
    }
}

// Sends each byte value through both 8-bit paths, BSTR and CString, so the expected archive holds
// it twice. Byte 0 survives too: it loads as empty text, and the zero filling of the field puts it
// back.
TEST(CoreIOBinValue, EveryByteOfAnEightBitFieldRoundTrips)
{
    for (int value = 0; value < 256; ++value) {
        MemoryArchive a;
        MemoryArchive::Fill(a, MakeBytes({value}));
        BSTR text = nullptr;
        a.LoadCharStrAsBSTR(&text, 1);
        CString narrow;
        a.Seek(0, 0);
        a.LoadStringA(narrow, 1);
        MemoryArchive b;
        b.SaveBSTRAsCharStr(text, 1);
        b.SaveString(narrow, 1);
        EXPECT_EQ(ArchiveBytes(b), MakeBytes({value, value})) << value;
        SysFreeString(text);
    }
}

// A random sequence of every value type, with the awkward floating-point patterns, read back
// bit for bit through a real file in both orders.
TEST(CoreIOBinValue, RandomSequencesReadBackBitForBit)
{
    using Value = std::variant<bool, char, int8_t, uint8_t, int16_t, uint16_t, int32_t, uint32_t, int64_t, uint64_t,
                               float, double>;
    // A fixed seed gives the same sequence on each run, so a failing index can be reproduced.
    std::mt19937_64 random(42);
    // In order: a quiet NaN with a payload, a negative signalling NaN, minus zero, the smallest
    // denormal, the negative denormal of largest magnitude, and infinity. Handling them as numbers
    // instead of bits could lose the payload or the sign.
    const uint64_t doubleBits[] = {0x7FF8000000000001ull, 0xFFF4000000000123ull, 0x8000000000000000ull,
                                   0x0000000000000001ull, 0x800FFFFFFFFFFFFFull, 0x7FF0000000000000ull};
    // The same kinds for float, without the infinity.
    const uint32_t floatBits[] = {0x7FC00001u, 0xFF800001u, 0x80000000u, 0x00000001u, 0x807FFFFFu};
    std::vector<Value> values;
    for (int i = 0; i < 3000; ++i) {
        // The value and the type are drawn separately, so the type does not depend on the bits of
        // the value.
        uint64_t r = random();
        switch (random() % 12) {
        case 0: values.emplace_back(static_cast<bool>(r & 1)); break;
        case 1: values.emplace_back(static_cast<char>(r)); break;
        case 2: values.emplace_back(static_cast<int8_t>(r)); break;
        case 3: values.emplace_back(static_cast<uint8_t>(r)); break;
        case 4: values.emplace_back(static_cast<int16_t>(r)); break;
        case 5: values.emplace_back(static_cast<uint16_t>(r)); break;
        case 6: values.emplace_back(static_cast<int32_t>(r)); break;
        case 7: values.emplace_back(static_cast<uint32_t>(r)); break;
        case 8: values.emplace_back(static_cast<int64_t>(r)); break;
        // r already is a uint64_t and selects that alternative without a cast. The casts in the
        // other cases decide which alternative the variant holds.
        case 9: values.emplace_back(r); break;
        case 10: {
            // About one float in three takes an awkward pattern. The choice uses bits from 40 up,
            // which are not among the low 32 bits that form an ordinary value.
            uint32_t bits = (r >> 40) % 3 == 0 ? floatBits[r % 5] : static_cast<uint32_t>(r);
            float f;
            std::memcpy(&f, &bits, 4);
            values.emplace_back(f);
            break;
        }
        default: {
            uint64_t bits = (r >> 50) % 3 == 0 ? doubleBits[r % 6] : r;
            double d;
            std::memcpy(&d, &bits, 8);
            values.emplace_back(d);
            break;
        }
        }
    }
    // Compares bits because == would fail for a NaN that came back intact and would accept plus
    // zero for minus zero.
    auto sameBits = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof(a)) == 0; };
    for (bool intel : {true, false}) {
        {
            CBinFileArchiver out;
            out.Open(u"random.bin", FileService_File64, 0x1012);
            out.SetIntel(intel);
            for (const Value& v : values)
                std::visit([&](auto x) { out.SaveValue(x); }, v);
            // The file has to be closed before it is opened again for reading below.
            out.Close();
        }
        CBinFileArchiver in;
        in.Open(u"random.bin", FileService_File64, 0x20);
        // The reader gets the writer's order and asks for the types in the written sequence.
        in.SetIntel(intel);
        for (size_t i = 0; i < values.size(); ++i) {
            // The stored alternative gives the type of the variable to load into, so LoadValue
            // resolves to the counterpart of the SaveValue that wrote it.
            std::visit(
                [&](auto expected) {
                    decltype(expected) got{};
                    in.LoadValue(got);
                    if constexpr (std::is_same_v<decltype(expected), bool>)
                        EXPECT_EQ(got, expected) << i;
                    else
                        EXPECT_TRUE(sameBits(got, expected)) << "value " << i << (intel ? " Intel" : " Motorola");
                },
                values[i]);
        }
        // One more byte must meet the end of the file, which shows that the saves wrote nothing
        // beyond the values read back.
        EXPECT_EQ(Catch([&] { uint8_t extra; in.LoadValue(extra); }).error, 0x1044);
    }
}

// Covers loads that want more than is stored, and then archives that cannot do the operation at
// all. Besides the error code, it pins what the caller's variables hold afterwards.
TEST(CoreIOBinValue, ShortReadsRaiseEndOfFile)
{
    {
        // A value read short holds the bytes that arrived.
        CBinFileArchiver a;
        coreio_test::WriteFileBytes("two.bin", MakeBytes({0xAA, 0xBB}));
        a.Open(u"two.bin", FileService_File64, 0x20);
        int32_t value = 0x11223344;
        Raised r = Catch([&] { a.LoadValue(value); });
        EXPECT_EQ(r.error, 0x1044);
        EXPECT_EQ(r.text, std::string("two.bin"));
        unsigned char bytes[4];
        std::memcpy(bytes, &value, 4);
        EXPECT_EQ(bytes[0], 0xAA);
        EXPECT_EQ(bytes[1], 0xBB);
    }
    {
        MemoryArchive a;
        MemoryArchive::Fill(a, MakeBytes({1, 2, 3, 4}));
        char buffer[10];
        std::memset(buffer, 'z', sizeof(buffer));
        Raised r = Catch([&] { a.LoadBuffer(buffer, 10); });
        EXPECT_EQ(r.error, 0x1044);
        // Unlike the value load above, a buffer load beyond the end of a memory file delivers
        // nothing, not even the 4 bytes present, and the position stays at 0.
        EXPECT_EQ(std::string(buffer, 10), std::string(10, 'z'));  // nothing read
        EXPECT_EQ(a.GetPosition(), 0u);

        // A recognisable pointer that is not null: the failed loads must leave it as it was. It is
        // compared but not dereferenced.
        OLECHAR* units = reinterpret_cast<OLECHAR*>(&buffer);
        Raised huge = Catch([&] { a.LoadString_U(&units, 0xFFFFFFFFu); });  // never allocates 8 GiB
        EXPECT_EQ(huge.error, 0x1044);
        EXPECT_EQ(units, reinterpret_cast<OLECHAR*>(&buffer));
        BSTR bstr = reinterpret_cast<BSTR>(&buffer);
        // 3 units need 6 bytes and the next load needs 5, but 4 are stored.
        EXPECT_EQ(Catch([&] { a.LoadString_U_AsBSTR(&bstr, 3); }).error, 0x1044);
        EXPECT_EQ(Catch([&] { a.LoadCharStrAsBSTR(&bstr, 5); }).error, 0x1044);
        EXPECT_EQ(bstr, reinterpret_cast<BSTR>(&buffer));
        CString text("unchanged");
        EXPECT_EQ(Catch([&] { a.LoadStringA(text, 0xFFFFFFFFu); }).error, 0x1044);
        EXPECT_STREQ(text, "unchanged");
        uint16_t array[3] = {7, 7, 7};
        EXPECT_EQ(Catch([&] { a.LoadValueA(array, 3); }).error, 0x1044);
        // The failed loads before this one left the position at 0, so the array receives 01 02 03
        // 04. That makes element 0 0x0201, while element 2 keeps its 7.
        EXPECT_EQ(array[0], 0x0201);  // the bytes that arrived, in file order
        EXPECT_EQ(array[2], 7);
    }
    {
        // Without storage: the failure codes of each kind.
        CBinFileArchiver none;
        int32_t v = 0;
        char b[1];
        EXPECT_EQ(Catch([&] { none.SaveValue(v); }).error, 0x1043);
        EXPECT_EQ(Catch([&] { none.LoadValue(v); }).error, 0x1041);
        EXPECT_EQ(Catch([&] { none.SaveValueA(&v, 1); }).error, 0x1043);
        EXPECT_EQ(Catch([&] { none.LoadValueA(&v, 1); }).error, 0x1041);
        // Buffer and text calls report 3 for missing storage in both directions, while the value
        // and array calls above tell saving (0x1043) from loading (0x1041).
        EXPECT_EQ(Catch([&] { none.SaveBuffer(b, 1); }).error, 3);
        EXPECT_EQ(Catch([&] { none.LoadBuffer(b, 1); }).error, 3);
        EXPECT_EQ(Catch([&] { none.SaveString("x", 1); }).error, 3);
    }
    {
        // A read-only file: saves fail with the file layer's cause.
        coreio_test::WriteFileBytes("readonly.bin", MakeBytes({1}));
        CBinFileArchiver a;
        a.Open(u"readonly.bin", FileService_File64, 0x20);
        Raised r = Catch([&] { a.SaveValue(static_cast<int16_t>(1)); });
        EXPECT_EQ(r.error, 0x1043);
        EXPECT_EQ(r.cause, 5);
        // With storage present, a refused buffer save gives the same code and cause as a value
        // save, not the 3 it gives without storage.
        Raised s = Catch([&] { a.SaveBuffer("ab", 2); });
        EXPECT_EQ(s.error, 0x1043);
        EXPECT_EQ(s.cause, 5);
    }
}

}  // namespace
