// The colourway's record and its chain: the bytes of a new colourway, round trips in both layouts
// and byte orders, crafted records that must be refused or cut short, and the colour info's use
// of two chained colourways in a design file.
#include <gtest/gtest.h>

#include "Basic/APP/FileData/ColorInfo/colorwayunit/detail/ColorWords.h"
#include "Basic/APP/FileData/ColorInfo/colorwayunit/tests/ColorwayTestSupport.h"
#include "Basic/APP/coreio/BinFileArchiver.h"
#include "Basic/APP/coreio/HeaderBinFileArchiver.h"
#include "testing/fwhost/LiveObjects.h"

namespace {

using namespace colorwaytest;
using Seq = std::vector<uint16_t>;

// One colour of a colourway, reduced to plain values so that the defaulted comparison covers it.
// Coordinates are integers, so a loaded colour can be compared exactly and without a float
// tolerance.
struct ColourSnapshot {
    int x, y, z;  // as the record keeps them
    std::u16string name;
    uint16_t sequence;
    // Package number, toggle status and selected status, in the order of the colour's own list; a
    // changed order counts as a difference.
    std::vector<std::tuple<uint16_t, int, int>> pictures;
    // Size of what the base colour would save behind its own record head. It grows when a spectrum
    // hangs below the colour, so it shows whether one came back.
    uint64_t deep;
    bool operator==(const ColourSnapshot&) const = default;
};

// The values a round trip is compared by. The colourway number, the kitchen texts and the offset
// to the next colourway are not among them, so a loss there would not show up here.
struct Snapshot {
    std::u16string name, description;
    int status, property, calculation;
    char blotch, locked;
    Seq sequence;
    std::vector<ColourSnapshot> colours;
    bool operator==(const Snapshot&) const = default;
};

// GoogleTest finds this function by argument-dependent lookup, so it must stay in the namespace of
// Snapshot. Without it a failed comparison would print raw bytes.
void PrintTo(const Snapshot& s, std::ostream* out)
{
    const auto utf8 = [](const std::u16string& text) {
        std::string ascii;
        // Works on UTF-16 units: each unit from 0x80 up becomes one '?', so a surrogate pair
        // prints as two.
        for (char16_t c : text)
            ascii += c < 0x80 ? static_cast<char>(c) : '?';
        return ascii;
    };
    *out << "name '" << utf8(s.name) << "' description '" << utf8(s.description) << "' status " << s.status
         << " property " << s.property << " calculation " << s.calculation << " blotch " << int(s.blotch)
         << " locked " << int(s.locked) << " sequence";
    for (uint16_t v : s.sequence)
        *out << ' ' << v;
    for (const ColourSnapshot& c : s.colours) {
        *out << "\n  colour " << c.x << '/' << c.y << '/' << c.z << " '" << utf8(c.name) << "' seq " << c.sequence
             << " deep " << c.deep << " pictures";
        for (const auto& [package, toggle, selected] : c.pictures)
            *out << " {" << package << ',' << toggle << ',' << selected << '}';
    }
}

// Reads a colourway through its public getters. The sequence comes before the colours because its
// length is the number of colours, blotch included, and so bounds the loop below.
Snapshot SnapshotOf(IColorwayHeader* header)
{
    Snapshot s{};
    BSTR text = nullptr;
    header->GetName(&text);
    s.name = TextOf(text);
    // Reset first, because the result of the next getter is not checked: if it wrote nothing, the
    // pointer of the name would be read a second time.
    text = nullptr;
    header->GetDescription(&text);
    s.description = TextOf(text);
    _EColorwayStatus status{};
    header->GetStatus(&status);
    s.status = status;
    _EColorwayProperty property{};
    header->GetProperty(&property);
    s.property = property;
    header->GetCalculationProperty(&s.calculation);
    header->GetBlotch(&s.blotch);
    header->GetLockColorway(&s.locked);
    s.sequence = Sequence(header);
    CComPtr<IColorwayColor> colours = Design::ColoursOf(header);
    // Here i is a colour index, not a printing position; the position is one of the values read
    // for each colour. The blotch has the highest index.
    for (uint16_t i = 0; i < s.sequence.size(); ++i) {
        ColourSnapshot c{};
        float x = 0, y = 0, z = 0;
        colours->GetXYZColor(i, &x, &y, &z);
        c.x = colorway::StoredHundredths(x);
        c.y = colorway::StoredHundredths(y);
        c.z = colorway::StoredHundredths(z);
        _ColorKey key{};
        colours->GetColorKey(i, &key);
        c.name = TextOf(key.bstrName);
        TextOf(key.bstrBook);
        colours->GetSequenceNr(i, &c.sequence);
        USHORT count = 0;
        _UIModelProperties* list = nullptr;
        colours->GetScreenProperties(i, &count, &list);
        for (USHORT k = 0; k < count; ++k)
            c.pictures.emplace_back(list[k].usPackageNr, list[k].eToggleStatus, list[k].eSelectedStatus);
        // The getter allocates the list and the caller frees it, so the entries are copied out
        // first.
        CoTaskMemFree(list);
        CComPtr<IBaseColor> base;
        colours->GetColor(i, &base);
        TagOf(base.p)->GetDeepSavedBytes_COM(&c.deep);
        s.colours.push_back(c);
    }
    return s;
}

// Gives colour i a name and no book. The string belongs to this helper, which frees it after the
// call whether the expectation held or not.
void SetKey(IColorwayColor* colours, USHORT i, const char* name)
{
    _ColorKey key{com::BstrFromUtf8(name), nullptr};
    EXPECT_EQ(colours->SetColorKey(i, key), S_OK);
    SysFreeString(key.bstrName);
}

// Loads the header record at `position` into a new colourway of the layout.
HRESULT LoadInto(IColorwayHeader* header, CBinFileArchiver& archive, uint64_t position, bool current)
{
    // Id 0 puts the receiving object into the older layout, the same call the saving side makes.
    // It has to come before the load, since the two layouts differ even in the length of the
    // record head.
    if (!current) {
        EXPECT_EQ(TagOf(header)->UpdateMainID_COM(0), S_OK);
    }
    return TagOf(header)->LoadTagObjFrom_COM(Arch(archive), position);
}

// A colourway of three screens as the round trip wants it.
CComPtr<IColorwayHeader> RichColourway(Design& design)
{
    // Number 2, as for the colourway the round trip loads into.
    CComPtr<IColorwayHeader> header = design.Make(2);
    CComPtr<IColorwayColor> colours = Design::ColoursOf(header);
    // Each AddScreen puts the new colour at index i and moves the blotch up by one, so SetKey(i)
    // reaches the screen just added. The name of colour 1 has 18 characters; the older layout
    // keeps ten of them, "A long col".
    for (int i = 0; i < 3; ++i) {
        CComPtr<IBaseColor> color = MakeBaseColor();
        color->SetXYZ(11.5f * (i + 1), 40.25f, 70.0f - i);
        EXPECT_EQ(header->AddScreen(color), S_OK);
        SetKey(colours, static_cast<USHORT>(i), i == 1 ? "A long colour name" : "Red");
    }
    // The blotch (colour 3) printed first.
    USHORT order[4] = {3, 0, 1, 2};
    // Four entries for three screens, because the table has to name the blotch as well.
    EXPECT_EQ(header->SetSequence(4, order), S_OK);
    EXPECT_EQ(header->SetBlotch(1, 0), S_OK);
    EXPECT_EQ(header->SetName(COmbraBSTR("Autumn")), S_OK);
    std::string description;
    // 200 characters, well over the 60 that survive in the older layout. The repeating alphabet
    // makes a shifted or wrongly cut text visible.
    for (int i = 0; i < 200; ++i)
        description += static_cast<char>('a' + i % 26);
    EXPECT_EQ(header->SetDescription(COmbraBSTR(description.c_str())), S_OK);
    EXPECT_EQ(header->SetStatus(cSampled), S_OK);
    EXPECT_EQ(header->SetCalculationProperty(77), S_OK);
    // Gives colour 1 a second list entry and then a status other than On, so the current layout
    // has more to restore than a default entry.
    EXPECT_EQ(colours->AddScreenToPackage(1, 2), S_OK);
    EXPECT_EQ(colours->SetToggleStatusForScreen(1, 2, SelectStatus_Ignore, 0, nullptr), S_OK);
    // One colour with a spectrum, as only a load makes one.
    MemoryArchive spectrumSource;
    tagfile_test::Append(spectrumSource, BaseColorWithSpectrum(4, true));
    CComPtr<IBaseColor> withSpectrum = MakeBaseColor();
    EXPECT_EQ(TagOf(withSpectrum.p)->LoadTagObjFrom_COM(Arch(spectrumSource), 0), S_OK);
    EXPECT_EQ(colours->SetColor(2, withSpectrum), S_OK);
    // The lock comes last: a locked colourway refuses SetColor, SetColorKey, SetStatus and
    // SetCalculationProperty, all of which are used above.
    EXPECT_EQ(header->SetLockColorway(1), S_OK);
    return header;
}

// The 427 bytes are three records in a row: header 14 + 99, colour 14 + 30, base colour 14 + 256.
// The colour therefore starts at 113 and the base colour at 157, counted from the start of the
// header.
TEST(ColorwayHeaderRecord, NewColourwayWrites427BytesAtItsPosition)
{
    Design design;
    CComPtr<IColorwayHeader> header = design.Make();
    MemoryArchive archive;
    // A start other than 0 separates positions counted from the start of the file from positions
    // counted from the record: the first colour must be stored as 153, not 113.
    const uint64_t q = 40;
    tagfile_test::Append(archive, Bytes(q, 0xAA));
    ASSERT_EQ(TagOf(header.p)->SaveTagObj_COM(Arch(archive)), S_OK) << ErrorOf(header);
    const Bytes bytes = ReadAll(archive);
    ASSERT_EQ(bytes.size(), q + 427);
    // Three 16-bit words and an 8-byte length make up the 14-byte head. The length 0x63 is 99, the
    // header's own content without the records that follow it.
    EXPECT_EQ(Slice(bytes, q, 14), (Bytes{0x58, 0x42, 0x0A, 0x00, 0x65, 0x00, 0x63, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Slice(bytes, q + 14 + 82, 8), Le(q + 113, 8)) << "first colour position";
    EXPECT_EQ(Slice(bytes, q + 113, 2), (Bytes{0x64, 0x40}));
    // The colour's content starts at 14 with its 2-byte sequence number, which puts the base
    // colour's position at 16 and the next colour's at 24. A next position of 0 ends the chain.
    EXPECT_EQ(Slice(bytes, q + 113 + 16, 8), Le(q + 157, 8)) << "base colour position";
    EXPECT_EQ(Slice(bytes, q + 113 + 24, 8), Le(0, 8)) << "next colour position";
    EXPECT_EQ(Slice(bytes, q + 157, 2), (Bytes{0x64, 0x40}));
    ULONGLONG deep = 0;
    ASSERT_EQ(TagOf(header.p)->GetDeepSavedBytes_COM(&deep), S_OK);
    // The deep size counts the header's content and all records below it, but not the header's own
    // 14-byte head: 413.
    EXPECT_EQ(deep, 427u - 14u);
}

// The older head has a 4-byte length and so takes 10 bytes. The colour then starts at 10 + 114 =
// 124 and its base colour at 124 + 10 + 28 = 162. The third word of the head is 101 for the header
// and 100 for both children.
TEST(ColorwayHeaderRecord, OlderLayoutIs114BytesWithVersion100Children)
{
    Design design;
    CComPtr<IColorwayHeader> header = design.Make();
    ASSERT_EQ(TagOf(header.p)->UpdateMainID_COM(0), S_OK);
    MemoryArchive archive;
    ASSERT_EQ(TagOf(header.p)->SaveTagObj_COM(Arch(archive)), S_OK);
    const Bytes bytes = ReadAll(archive);
    ASSERT_EQ(bytes.size(), 10u + 114u + 10u + 28u + 10u + 119u);
    EXPECT_EQ(Slice(bytes, 0, 10), (Bytes{0x58, 0x02, 0x0A, 0x00, 0x65, 0x00, 114, 0, 0, 0}));
    EXPECT_EQ(Slice(bytes, 124, 10), (Bytes{0x64, 0x00, 0x32, 0x00, 0x64, 0x00, 28, 0, 0, 0}));
    EXPECT_EQ(Slice(bytes, 162, 6), (Bytes{0x64, 0x00, 0x0A, 0x00, 0x64, 0x00}));
}

// Saves one rich colourway in each of the four combinations and compares it with what a new
// colourway loads. The older layout cannot hold everything, so for it the expectation is cut down
// to what that layout keeps.
TEST(ColorwayHeaderRecord, RoundTripInBothLayoutsAndOrders)
{
    for (bool intel : {true, false}) {
        for (bool current : {true, false}) {
            SCOPED_TRACE(std::string(intel ? "Intel" : "Motorola") + (current ? ", current" : ", older"));
            Design design;
            CComPtr<IColorwayHeader> header = RichColourway(design);
            // Taken before the switch of layout, so it holds the full values; the losses are
            // applied to it by hand further down.
            Snapshot expected = SnapshotOf(header);
            if (!current) {
                ASSERT_EQ(TagOf(header.p)->UpdateMainID_COM(0), S_OK);
            }
            MemoryArchive archive(intel);
            // Seven bytes in front put the record at an odd position other than 0, so the load has
            // to respect the position it is given.
            tagfile_test::Append(archive, Bytes(7, 0));
            ASSERT_EQ(TagOf(header.p)->SaveTagObj_COM(Arch(archive)), S_OK) << ErrorOf(header);

            CComPtr<IColorwayHeader> back = design.Make(2);
            ASSERT_EQ(LoadInto(back, archive, 7, current), S_OK) << ErrorOf(back);
            if (!current) {
                // The older layout keeps 60 characters of the description, no lock and ten
                // characters of a colour name. Each colour comes back with a single entry for
                // package 0, even colour 1, which was saved with two.
                expected.description.resize(60);
                expected.locked = 0;
                for (ColourSnapshot& c : expected.colours) {
                    // The minimum matters: resize(10) alone would lengthen "Red" with null
                    // characters and spoil the comparison.
                    c.name.resize(std::min<size_t>(c.name.size(), 10));
                    c.pictures = {{0, SelectStatus_On, SelectStatus_On}};
                }
            }
            EXPECT_EQ(SnapshotOf(back), expected);
            EXPECT_EQ(SnapshotOf(back).blotch, 1) << "the blotch printed first keeps its flag";
            // 256 bytes of base colour content, then a spectrum record with a 14-byte head and 4 +
            // 24 bytes of content, 298 in all. The same figure is expected after a load from the
            // older layout.
            EXPECT_EQ(SnapshotOf(back).colours[2].deep, 256u + 14u + 4u + 24u) << "the spectrum came back";
        }
    }
}

// A saved colourway of `screens` screens and the positions of its colour records.
struct Saved {
    Bytes bytes;
    // Entry i is where the record of colour i starts in `bytes`; the blotch is the last entry.
    std::vector<uint64_t> colours;
};
// The positions are worked out, not read back. They hold for the current layout, a save at
// position 0 and colours without a spectrum. Three screens give 113, 427, 741 and 1055, hence the
// loop up to and including `screens`.
Saved SaveColourway(Design& design, int screens)
{
    CComPtr<IColorwayHeader> header = design.Make();
    for (int i = 0; i < screens; ++i) {
        CComPtr<IBaseColor> color = MakeBaseColor();
        EXPECT_EQ(header->AddScreen(color), S_OK);
    }
    MemoryArchive archive;
    EXPECT_EQ(TagOf(header.p)->SaveTagObj_COM(Arch(archive)), S_OK);
    Saved saved{ReadAll(archive), {}};
    uint64_t position = 113;
    for (int i = 0; i <= screens; ++i) {
        saved.colours.push_back(position);
        // A colour record is followed directly by its base colour, so the next colour starts 314
        // bytes on.
        position += 14 + 30 + 14 + 256;
    }
    return saved;
}

// Overwrites `width` bytes in place, lowest byte first. It does not lengthen the data, so at +
// width must lie within it.
void Put(Bytes& bytes, uint64_t at, uint64_t value, int width)
{
    const Bytes b = Le(value, width);
    std::copy(b.begin(), b.end(), bytes.begin() + at);
}

// Each case damages one value of a good file of four colours and expects the load to fail with a
// certain error. The target is a new colourway, whose sequence {0} shows whether anything was
// taken over from the refused record.
TEST(ColorwayHeaderRecord, CraftedRecordsAreRefusedBeforeAnyArrayWrite)
{
    Design design;
    const Saved four = SaveColourway(design, 3);
    struct Case {
        const char* name;
        std::function<void(Bytes&)> change;
        int error;
    };
    // File position 94 holds the 2-byte colour count; the 8-byte position of the first colour
    // follows at 96.
    const uint64_t countAt = 14 + 80;
    // The offsets are sums of a record's start, its 14-byte head and the place in its content. The
    // sequence number of colour 2, for example, is at 741 + 14 = 755. In the count cases both 66
    // and 0 must be refused for a file that really holds four.
    const Case cases[] = {
        {"colour count 70", [&](Bytes& b) { Put(b, countAt, 70, 2); }, 4281},
        {"colour count 66", [&](Bytes& b) { Put(b, countAt, 66, 2); }, 4281},
        {"colour count 0", [&](Bytes& b) { Put(b, countAt, 0, 2); }, 4281},
        {"sequence number 9 of 4", [&](Bytes& b) { Put(b, four.colours[2] + 14, 9, 2); }, 4280},
        {"description length -1", [&](Bytes& b) { Put(b, 14 + 20, 0xFFFFFFFF, 4); }, 0x1044},
        {"description length 0x7FFFFFFF", [&](Bytes& b) { Put(b, 14 + 20, 0x7FFFFFFF, 4); }, 0x1044},
        {"first colour outside the file", [&](Bytes& b) { Put(b, 14 + 82, 1u << 20, 8); }, 0x1044},
        {"first colour at the header itself", [&](Bytes& b) { Put(b, 14 + 82, 0, 8); }, 0x1026},
        {"colour list beyond its record", [&](Bytes& b) { Put(b, four.colours[1] + 14 + 18, 0xFFFF, 2); }, 0x1044},
        {"spectrum of 65535 samples in 10 bytes",
         [&](Bytes& b) {
             // The base colour of colour 0 starts at 113 + 44 = 157. The position of its spectrum
             // lies 14 + 48 bytes further, at 219, and is pointed at 60000.
             const uint64_t base = four.colours[0] + 44;
             Put(b, base + 14 + 48, 60000, 8);
             // Fills up with zeros so that the spectrum appended next starts exactly at the
             // position stored above.
             b.resize(60000);
             // The head promises 10 bytes of content, which are really there: two words and six
             // zero bytes. Only the sample count of 65535 contradicts them, so the reader has to
             // compare count and length.
             const Bytes spectrum = Concat({Le(0x4096, 2), Le(20, 2), Le(100, 2), Le(10, 8), Le(1, 2), Le(0xFFFF, 2),
                                            Bytes(6, 0)});
             b.insert(b.end(), spectrum.begin(), spectrum.end());
         },
         0x1044},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so the changes do not add up.
        Bytes bytes = four.bytes;
        c.change(bytes);
        MemoryArchive archive;
        tagfile_test::Append(archive, bytes);
        CComPtr<IColorwayHeader> header = design.Make();
        EXPECT_EQ(LoadInto(header, archive, 0, true), E_FAIL);
        EXPECT_EQ(ErrorOf(header), c.error);
        EXPECT_EQ(Sequence(header), Seq{0}) << "a refused record leaves the colourway as it was";
    }
}

// The stored colour count, here 4, limits the walk along the next positions. A chain that never
// ends stops there, and one that ends early is accepted with a log message.
TEST(ColorwayHeaderRecord, ChainsStopAtTheStoredCount)
{
    Design design;
    const Saved four = SaveColourway(design, 3);
    auto& logger = *design.scope.Host().logger;

    Bytes cyclic = four.bytes;
    Put(cyclic, four.colours[1] + 14 + 10, four.colours[0], 8);  // colour 1 points back at colour 0
    MemoryArchive archive;
    tagfile_test::Append(archive, cyclic);
    CComPtr<IColorwayHeader> header = design.Make();
    ASSERT_EQ(LoadInto(header, archive, 0, true), S_OK) << ErrorOf(header);
    char blotch = 0;
    USHORT screens = 0;
    header->GetNrOfScreens(&screens, &blotch);
    // The walk visits the records 0, 1, 0, 1 and has then reached the count. Four colours are
    // three screens and the blotch.
    EXPECT_EQ(screens, 3) << "four colours loaded, then the chain stops";
    // As many colours were loaded as the header announced, so nothing is reported. The same logger
    // serves both loads, which is why the check further down expects exactly one message.
    EXPECT_EQ(logger.CountOf("Error: Projected colors differ from real number of colors !\n"), 0);

    Bytes shortChain = four.bytes;
    // Position 0 as the next of colour 1 ends the chain after two of the four colours.
    Put(shortChain, four.colours[1] + 14 + 10, 0, 8);
    MemoryArchive shortArchive;
    tagfile_test::Append(shortArchive, shortChain);
    CComPtr<IColorwayHeader> cut = design.Make();
    ASSERT_EQ(LoadInto(cut, shortArchive, 0, true), S_OK) << ErrorOf(cut);
    ASSERT_EQ(logger.CountOf("Error: Projected colors differ from real number of colors !\n"), 1);
    for (const auto& line : logger.Lines()) {
        if (line.text.rfind("Error: Projected", 0) == 0) {
            EXPECT_EQ(line.level, 4096);
        }
    }
    EXPECT_EQ(Sequence(cut), (Seq{0, 1})) << "what was loaded is kept";
    CComPtr<IBaseColor> color;
    EXPECT_EQ(Design::ColoursOf(cut)->GetColor(2, &color), E_FAIL) << "no colour behind the loaded ones";
}

// Writes two colourways one behind the other, follows the stored offset from the first to the
// second on loading, and finally checks that patterns, records and headers are all let go again.
TEST(ColorwayHeaderRecord, TwoChainedColourwaysThroughADesignFile)
{
    // Called ahead of the count so that whatever the host creates on first use is already part of
    // `before`.
    HostEnvironment::Host();
    const int before = FwLiveObjects();
    {
        Design design;
        CComPtr<IColorwayHeader> first = design.Make(0);
        CComPtr<IColorwayHeader> second = design.Make(1);
        const ULONG rgb[2][2] = {{0x0000FF, 0x00FF00}, {0xFF0000, 0x808080}};
        CComPtr<IColorwayHeader> headers[2] = {first, second};
        for (int h = 0; h < 2; ++h) {
            for (int i = 0; i < 2; ++i) {
                CComPtr<IBaseColor> color = MakeBaseColor();
                ASSERT_EQ(color->SetRGBColor(rgb[h][i]), S_OK);
                ASSERT_EQ(headers[h]->AddScreen(color), S_OK);
            }
            ASSERT_EQ(Design::ColoursOf(headers[h])->AddScreenToPackage(1, 2), S_OK);
        }
        ASSERT_EQ(first->SetName(COmbraBSTR("First")), S_OK);
        ASSERT_EQ(second->SetName(COmbraBSTR("Second")), S_OK);
        // Turns {0, 1, 2} into {1, 0, 2}, so the second colourway also differs from the first in
        // its order.
        ASSERT_EQ(second->ChangeSequence(0, 1, 0), S_OK);

        uint64_t positions[2] = {};
        {
            CHeaderBinFileArchiver archive;
            archive.Open("design.lyr", FileService_File64, 0x1012);
            positions[0] = archive.GetPosition();
            ULONGLONG deep = 0;
            ASSERT_EQ(TagOf(first.p)->GetDeepSavedBytes_COM(&deep), S_OK);
            // The first record stores where the second begins, so that position must be known
            // before anything is written. It follows from the start, the 14-byte head and the deep
            // size; the check after the save confirms it.
            positions[1] = positions[0] + 14 + deep;
            ASSERT_EQ(first->SetOffsetToNextColorway(positions[1]), S_OK);
            ASSERT_EQ(TagOf(first.p)->SaveTagObj_COM(Arch(archive)), S_OK);
            ASSERT_EQ(archive.GetPosition(), positions[1]);
            ASSERT_EQ(TagOf(second.p)->SaveTagObj_COM(Arch(archive)), S_OK);
        }

        CHeaderBinFileArchiver archive;
        archive.Open("design.lyr", FileService_File64, 0x20);
        // The pattern outlives this archive, which is declared after the design, so the pointer is
        // taken back before the block ends.
        design.pattern->archiver = Arch(archive);
        CComPtr<IColorwayHeader> loaded[2] = {design.Make(0), design.Make(1)};
        ASSERT_EQ(TagOf(loaded[0].p)->LoadTagObjFrom_COM(Arch(archive), positions[0]), S_OK) << ErrorOf(loaded[0]);
        ULONGLONG next = 0;
        loaded[0]->GetOffsetToNextColorway(&next);
        ASSERT_EQ(next, positions[1]);
        ASSERT_EQ(TagOf(loaded[1].p)->LoadTagObjFrom_COM(Arch(archive), next), S_OK) << ErrorOf(loaded[1]);
        for (int h = 0; h < 2; ++h)
            EXPECT_EQ(SnapshotOf(loaded[h]), SnapshotOf(headers[h])) << h;
        // Each loaded colour record holds the pattern; its destroy event lets all of them go.
        const auto references = [&] {
            // Release returns the remaining count, so the pair reads the number of references and
            // leaves it unchanged.
            design.pattern.p->AddRef();
            return design.pattern.p->Release();
        };
        CComPtr<IObserving> observing;
        design.pattern->QueryInterface(IID_IObserving, reinterpret_cast<void**>(&observing));
        // Read after `observing` was obtained, so that reference is in both counts and drops out
        // of the difference.
        const ULONG held = references();
        ASSERT_EQ(observing->InformObservers(ObserverEvent_Destroy, nullptr, 0), S_OK);
        // The two written and the two loaded headers, and three colour records for each loaded
        // header: two screens and the blotch. The records of the colourways that were never loaded
        // add nothing.
        EXPECT_EQ(held - references(), 4u + 3u + 3u) << "four headers and the six loaded records";
        observing.Release();
        design.pattern->archiver = nullptr;
    }
    // Counted after the inner block, when the design and every pointer taken in it are gone.
    EXPECT_EQ(FwLiveObjects(), before);
}

}  // namespace
