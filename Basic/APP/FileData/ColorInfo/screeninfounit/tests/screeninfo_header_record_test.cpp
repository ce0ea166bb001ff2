// The screen info header's record: the bytes of both forms, loads through the chain, bad counts
// and chains, and the overlay tables of older files.
#include <gtest/gtest.h>

#include <filesystem>

#include "Basic/APP/FileData/ColorInfo/screeninfounit/tests/HeaderTestSupport.h"

namespace {

using namespace headertest;

// Hand-built archives fill these 40 bytes with 0xEE, so that their records lie at the same
// positions as in saved ones.
constexpr uint64_t kP = 40;  // where the header's record starts in the archive
const std::string kShortChain = "Error: Projected colors differ from real number of screens !\n";

TEST(ScreenInfoHeaderRecord, NewHeaderWritesTheShortBodyAndNoScreen)
{
    HeaderHost host;
    CComPtr<IScreenInfoHeader> header = host.Make();
    const Bytes bytes = Saved(header);
    // A tag header of 14 bytes and a body of 10: two bytes for the number of screens and eight for
    // the position of the first.
    ASSERT_EQ(bytes.size(), kP + 24);
    // Low bytes first: main number 0x42BC, a zero field, version 100 and the body length 10 in
    // eight bytes.
    EXPECT_EQ(Slice(bytes, kP, 14), (Bytes{0xBC, 0x42, 0x00, 0x00, 0x64, 0x00, 0x0A, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Get16(bytes, kP + 14), 0);
    // Even without screens the position is written. It names the end of the header's record, 40 +
    // 24 = 64, where a first screen would start.
    EXPECT_EQ(Get64(bytes, kP + 16), kP + 24);
    ULONGLONG size = 0;
    EXPECT_EQ(TagOf(header.p)->GetSavedBytes_COM(&size), S_OK);
    // The saved size covers the body only, without the 14 bytes of the tag header.
    EXPECT_EQ(size, 10u);
}

TEST(ScreenInfoHeaderRecord, OlderFormWritesTheLongBodyAndScreensOfVersion102)
{
    HeaderHost host;
    CComPtr<IScreenInfoHeader> header = host.MakeWith({256, 2});
    const Bytes bytes = Saved(header, false);
    // In the older form the tag header takes 10 bytes: the main number lacks the bit 0x4000, and
    // the length, here 48, has only four bytes.
    EXPECT_EQ(Slice(bytes, kP, 10), (Bytes{0xBC, 0x02, 0x00, 0x00, 0x64, 0x00, 0x30, 0, 0, 0}));
    const size_t body = kP + 10;
    EXPECT_EQ(Get16(bytes, body), 2);
    EXPECT_EQ(Get16(bytes, body + 2), 0);
    // The first screen follows at 40 + 10 + 48 = 98. The body is two counts, two positions and
    // nine further values of four bytes, three of them all ones and six zero: 2 + 2 + 4 + 4 + 36 =
    // 48.
    EXPECT_EQ(Get32(bytes, body + 4), kP + 58);
    EXPECT_EQ(Get32(bytes, body + 8), 0u);
    EXPECT_EQ(Slice(bytes, body + 12, 12), Repeat(0xFF, 12));
    EXPECT_EQ(Slice(bytes, body + 24, 24), Repeat(0x00, 24));
    // The first screen record follows at once, in the older form and with version 102.
    EXPECT_EQ(Get16(bytes, kP + 58), 0x02BC);
    EXPECT_EQ(Get16(bytes, kP + 58 + 2), 10);
    EXPECT_EQ(Get16(bytes, kP + 58 + 4), 102);
}

TEST(ScreenInfoHeaderRecord, DeepSizeCountsEachScreenWithItsTagHeader)
{
    HeaderHost host;
    CComPtr<IScreenInfoHeader> header = host.MakeWith({256, 4096});
    CComPtr<ITagObject> tag = TagOf(header.p);
    // Chooses the 64-bit form first, because the sizes of the records depend on the form.
    ASSERT_EQ(tag->UpdateMainID_COM(1), S_OK);
    ULONGLONG deep = 0;
    ASSERT_EQ(tag->GetDeepSavedBytes_COM(&deep), S_OK);
    // Saved, the records fill exactly the deep size behind the header's own tag header.
    const Bytes bytes = Saved(header);
    // Without the 40 bytes in front and the header's own 14-byte tag header, the rest of the
    // archive is the header's body and the two complete screen records.
    EXPECT_EQ(deep, bytes.size() - kP - 14);
    EXPECT_GT(deep, 10u + 2 * 14);
}

// One host a process: each form is a test of its own.
void ExpectReloadGivesEqualScreens(bool longForm)
{
    {
        HeaderHost host;
        CComPtr<IScreenInfoHeader> source = host.MakeWith({256, 256, 2});
        CComPtr<IScreenInfo> from = InfoOf(source);
        // The names differ from the defaults "1" and "2", so a load that made new screens without
        // reading their names would not pass.
        Rename(from, 1, "Red");
        Rename(from, 2, "Blue");
        const Bytes bytes = Saved(source, longForm);
        // Ends the source before the second header is made, so that what is checked below can come
        // only from the bytes.
        host.EndHeader(source);

        CComPtr<IScreenInfoHeader> loaded = host.Make();
        ASSERT_EQ(LoadInto(loaded, bytes, longForm), S_OK) << ErrorOf(loaded);
        CComPtr<IScreenInfo> info = InfoOf(loaded);
        EXPECT_EQ(CountOf(loaded), 3);
        EXPECT_EQ(NameAt(info, 1), "Red");
        EXPECT_EQ(NameAt(info, 2), "Blue");
        USHORT shades = 0;
        EXPECT_EQ(info->GetNrOfShades(2, &shades), S_OK);
        EXPECT_EQ(shades, 2);
        short mainID = 0, version = 0;
        EXPECT_EQ(TagOf(loaded.p)->GetMainID_COM(&mainID), S_OK);
        EXPECT_EQ(TagOf(loaded.p)->GetVersion_COM(&version), S_OK);
        // Both forms end with the number 0x42BC, so a header loaded from the older form carries
        // the 64-bit mark afterwards.
        EXPECT_EQ(mainID, 0x42BC);
        EXPECT_EQ(version, 100);
    }
}

TEST(ScreenInfoHeaderRecord, ReloadGivesEqualScreensInTheLongForm)
{
    ExpectReloadGivesEqualScreens(true);
}

TEST(ScreenInfoHeaderRecord, ReloadGivesEqualScreensInTheOlderForm)
{
    ExpectReloadGivesEqualScreens(false);
}

TEST(ScreenInfoHeaderRecord, OlderVersion101ReadsPastTheNineValues)
{
    HeaderHost host;
    CComPtr<IScreenInfoHeader> source = host.MakeWith({256, 256});
    Bytes bytes = Saved(source, false);
    // The version lies 4 bytes into the tag header. Only this field is changed; the body stays as
    // version 100 wrote it.
    Put16(bytes, kP + 4, 101);
    CComPtr<IScreenInfoHeader> loaded = host.Make();
    ASSERT_EQ(LoadInto(loaded, bytes, false), S_OK) << ErrorOf(loaded);
    EXPECT_EQ(CountOf(loaded), 2);
    short mainID = 0;
    EXPECT_EQ(TagOf(loaded.p)->GetMainID_COM(&mainID), S_OK);
    EXPECT_EQ(mainID & 0x4000, 0x4000);
}

TEST(ScreenInfoHeaderRecord, ShortChainKeepsWhatItFoundAndLogsOnce)
{
    HeaderHost host;
    CComPtr<IScreenInfoHeader> source = host.MakeWith({256, 256});
    Bytes bytes = Saved(source);
    // Raises the count from 2 to 3 while the chain still ends after two records. Such a file loads
    // with the screens that are there and a single message in the log.
    Put16(bytes, kP + 14, 3);
    CComPtr<IScreenInfoHeader> loaded = host.Make();
    host.design.host.logger->Clear();
    ASSERT_EQ(LoadInto(loaded, bytes), S_OK) << ErrorOf(loaded);
    EXPECT_EQ(CountOf(loaded), 2);
    EXPECT_EQ(host.design.host.logger->CountOf(kShortChain), 1);
}

TEST(ScreenInfoHeaderRecord, FirstScreenIsBackgroundAfterLoading)
{
    HeaderHost host;
    // A file whose only screen was written by a screen that is no background screen.
    std::unique_ptr<CScreenInfo> screen = host.Make(0, 256);
    MemoryArchive archive;
    // Builds the start of the archive by hand: the 40 leading bytes and a 64-bit tag header with a
    // body length of 10.
    const Bytes start = Concat({Repeat(0xEE, kP), {0xBC, 0x42, 0, 0, 0x64, 0, 10, 0, 0, 0, 0, 0, 0, 0}});
    Bytes body;
    Add16(body, 1);
    Add64(body, kP + 24);
    const Bytes head = Concat({start, body});
    // The header's bytes must be in the archive before the screen is saved, so that the screen
    // lands at 64, the position that the body names.
    archive.SaveBuffer(reinterpret_cast<const char*>(head.data()), static_cast<UINT>(head.size()));
    // Sets the 64-bit mark, so that the screen is written in the same form as the header in front
    // of it.
    screen->UpdateMainID(0x4000);
    ASSERT_EQ(Thrown([&] { screen->SaveTagObj(&archive); }), 0);
    bool background = true;
    screen->IsBackground(&background);
    EXPECT_FALSE(background);
    host.End(screen);

    CComPtr<IScreenInfoHeader> loaded = host.Make();
    ASSERT_EQ(LoadInto(loaded, ReadAll(archive)), S_OK) << ErrorOf(loaded);
    char isBackground = 0;
    EXPECT_EQ(InfoOf(loaded)->IsBackground(0, &isBackground), S_OK);
    // The mark cannot come from the saved screen, which had none, so the header itself makes its
    // first screen the background.
    EXPECT_EQ(isBackground, 1);
}

TEST(ScreenInfoHeaderRecord, BadCountsAndChains)
{
    HeaderHost host;
    CComPtr<IScreenInfoHeader> source = host.MakeWith({256, 256});
    const Bytes good = Saved(source);
    {
        SCOPED_TRACE("a count above 64 makes no screen");
        Bytes bytes = good;
        // 70 is more than the 64 screens a header can hold. The count is refused before a screen
        // is read, with the code that AddScreen gives for a full list.
        Put16(bytes, kP + 14, 70);
        CComPtr<IScreenInfoHeader> loaded = host.Make();
        EXPECT_EQ(LoadInto(loaded, bytes), E_FAIL);
        EXPECT_EQ(ErrorOf(loaded), 4281);
        EXPECT_EQ(CountOf(loaded), 0);
    }
    {
        SCOPED_TRACE("a first screen beyond the archive");
        Bytes bytes = good;
        Put64(bytes, kP + 16, bytes.size() + 100);
        CComPtr<IScreenInfoHeader> loaded = host.Make();
        EXPECT_EQ(LoadInto(loaded, bytes), E_FAIL);
        EXPECT_EQ(ErrorOf(loaded), 0x1044);
        EXPECT_EQ(CountOf(loaded), 0);
    }
    {
        SCOPED_TRACE("a second screen beyond the archive keeps the first");
        Bytes bytes = good;
        // The position of the first screen's link to the next: behind the header's 24 bytes and
        // the screen's 14-byte tag header, 118 bytes into the body.
        const size_t next = kP + 24 + 14 + 118;
        Put64(bytes, next, bytes.size() + 100);
        CComPtr<IScreenInfoHeader> loaded = host.Make();
        EXPECT_EQ(LoadInto(loaded, bytes), E_FAIL);
        EXPECT_EQ(ErrorOf(loaded), 0x1044);
        // A failing load is not undone: the screen read before the bad link stays in the list.
        EXPECT_EQ(CountOf(loaded), 1);
    }
    {
        SCOPED_TRACE("version 500");
        Bytes bytes = good;
        Put16(bytes, kP + 4, 500);
        CComPtr<IScreenInfoHeader> loaded = host.Make();
        EXPECT_EQ(LoadInto(loaded, bytes), E_FAIL);
        EXPECT_EQ(ErrorOf(loaded), 0x1025);
    }
}

TEST(ScreenInfoHeaderRecord, LoopingChainIsBoundedByTheCount)
{
    HeaderHost host;
    CComPtr<IScreenInfoHeader> source = host.Make();
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(source->AddScreen(HalftoneMode_2, 0), S_OK);
    Bytes bytes = Saved(source);
    // Follow the chain to the last record and point it back at the first.
    uint64_t position = Get64(bytes, kP + 16);
    const uint64_t first = position;
    // 63 steps lead from the first of the 64 records to the last, whose link is 0 as the end of
    // the chain.
    for (int i = 0; i < 63; ++i)
        position = Get64(bytes, position + 14 + 118);
    ASSERT_EQ(Get64(bytes, position + 14 + 118), 0u);
    Put64(bytes, position + 14 + 118, first);
    CComPtr<IScreenInfoHeader> loaded = host.Make();
    ASSERT_EQ(LoadInto(loaded, bytes), S_OK) << ErrorOf(loaded);
    // The chain no longer has an end, so only the count stops the load, after 64 records.
    EXPECT_EQ(CountOf(loaded), 64);
}

TEST(ScreenInfoHeaderRecord, SecondLoadReplacesTheScreens)
{
    HeaderHost host;
    CComPtr<IScreenInfoHeader> source = host.MakeWith({256, 256, 256});
    const Bytes three = Saved(source);
    CComPtr<IScreenInfoHeader> two = host.MakeWith({256, 256});
    const Bytes bytesOfTwo = Saved(two);
    CComPtr<IScreenInfoHeader> loaded = host.Make();
    ASSERT_EQ(LoadInto(loaded, three), S_OK);
    // The second file has fewer screens than the first. A count of 2, and not 3 or 5, shows that
    // the old list was dropped.
    ASSERT_EQ(LoadInto(loaded, bytesOfTwo), S_OK);
    EXPECT_EQ(CountOf(loaded), 2);
}

// ---- overlay tables -----------------------------------------------------------------------------

// An older-form header record without screens at kP that names `overlays` overlays at `at`.
Bytes OlderHeader(uint16_t overlays, uint32_t at)
{
    Bytes b = Repeat(0xEE, kP);
    for (uint16_t v : {0x02BC, 0, 100})
        Add16(b, v);
    // The body length of 48 makes the record end at kP + 58, which is where the tests put the
    // first overlay.
    Add32(b, 48);
    Add16(b, 0);
    Add16(b, overlays);
    Add32(b, 0);
    Add32(b, at);
    for (int i = 0; i < 3; ++i)
        Add32(b, 0xFFFFFFFF);
    for (int i = 0; i < 6; ++i)
        Add32(b, 0);
    return b;
}

// One overlay record: A screens 1.., B pixel values 10.., densities 100.., indices 200..;
// `bodyLength` replaces the length that A and B give.
Bytes Overlay(uint16_t a, uint16_t b, uint32_t next, uint32_t bodyLength = 0)
{
    Bytes r;
    for (uint16_t v : {0x0320, 0, 100})
        Add16(r, v);
    // Two arrays of A and B values, two of A times B values and 8 bytes for the two counts and the
    // link, at two bytes a value. For A = 2 and B = 3 that is 4 + 6 + 24 + 8 = 42.
    const uint32_t natural = 2u * a + 2u * b + 4u * a * b + 8u;
    Add32(r, bodyLength ? bodyLength : natural);
    Add16(r, a);
    Add16(r, b);
    for (uint16_t i = 0; i < a; ++i)
        Add16(r, static_cast<uint16_t>(1 + i));
    for (uint16_t i = 0; i < b; ++i)
        Add16(r, static_cast<uint16_t>(10 + i));
    // The 1u keeps the product unsigned; two uint16_t values alone would be multiplied as int.
    for (uint32_t i = 0; i < 1u * a * b; ++i)
        Add16(r, static_cast<uint16_t>(100 + i));
    for (uint32_t i = 0; i < 1u * a * b; ++i)
        Add16(r, static_cast<uint16_t>(200 + i));
    Add32(r, next);
    return r;
}

// Copies an array that a getter handed out and frees it. `count` must be the array's real length,
// which for densities and indices is more than the count the getter gives. Null gives an empty
// list.
std::vector<uint16_t> Taken(USHORT* values, size_t count)
{
    std::vector<uint16_t> out;
    if (values)
        out.assign(values, values + count);
    CoTaskMemFree(values);
    return out;
}

TEST(ScreenInfoHeaderOverlays, TwoScreensThreePixelValues)
{
    HeaderHost host;
    const uint32_t at = kP + 58;
    const Bytes bytes = Concat({OlderHeader(1, at), Overlay(2, 3, 0)});
    ASSERT_EQ(Get32(bytes, at + 6), 42u);
    CComPtr<IScreenInfoHeader> header = host.Make();
    ASSERT_EQ(LoadInto(header, bytes, false), S_OK) << ErrorOf(header);
    CComPtr<IScreenInfo> info = InfoOf(header);
    USHORT overlays = 0, count = 0;
    EXPECT_EQ(header->GetNrOfOverlays(&overlays), S_OK);
    EXPECT_EQ(overlays, 1);
    EXPECT_EQ(info->GetNrOfScreensForOverlay(0, &count), S_OK);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(info->GetNrOfPixelValues(0, &count), S_OK);
    EXPECT_EQ(count, 3);
    USHORT* values = nullptr;
    EXPECT_EQ(info->GetScreens(0, &count, &values), S_OK);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(Taken(values, 2), (std::vector<uint16_t>{1, 2}));
    EXPECT_EQ(info->GetPixelValues(0, &count, &values), S_OK);
    EXPECT_EQ(Taken(values, count), (std::vector<uint16_t>{10, 11, 12}));
    EXPECT_EQ(info->GetDensities(0, &count, &values), S_OK);
    // The count is the number of pixel values, 3, while the array holds them for each of the two
    // screens. Its length is therefore 2 * 3 = 6.
    EXPECT_EQ(count, 3);
    EXPECT_EQ(Taken(values, 6), (std::vector<uint16_t>{100, 101, 102, 103, 104, 105}));
    EXPECT_EQ(info->GetIndices(0, &count, &values), S_OK);
    EXPECT_EQ(Taken(values, 6), (std::vector<uint16_t>{200, 201, 202, 203, 204, 205}));
    EXPECT_EQ(info->GetScreens(0, &count, nullptr), E_POINTER);
}

TEST(ScreenInfoHeaderOverlays, NoScreensHandsOutNullArrays)
{
    HeaderHost host;
    const Bytes bytes = Concat({OlderHeader(1, kP + 58), Overlay(0, 2, 0)});
    CComPtr<IScreenInfoHeader> header = host.Make();
    ASSERT_EQ(LoadInto(header, bytes, false), S_OK) << ErrorOf(header);
    CComPtr<IScreenInfo> info = InfoOf(header);
    USHORT count = 9;
    USHORT* values = reinterpret_cast<USHORT*>(1);
    EXPECT_EQ(info->GetScreens(0, &count, &values), S_OK);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(values, nullptr);
    values = reinterpret_cast<USHORT*>(1);
    EXPECT_EQ(info->GetDensities(0, &count, &values), S_OK);
    // Without screens the count still reads 2, although there is no array. A caller must check the
    // pointer and not just the count.
    EXPECT_EQ(count, 2);
    EXPECT_EQ(values, nullptr);
    values = reinterpret_cast<USHORT*>(1);
    EXPECT_EQ(info->GetIndices(0, &count, &values), S_OK);
    EXPECT_EQ(values, nullptr);
    EXPECT_EQ(info->GetPixelValues(0, &count, &values), S_OK);
    EXPECT_EQ(Taken(values, count), (std::vector<uint16_t>{10, 11}));
}

TEST(ScreenInfoHeaderOverlays, CountsBeyondTheBodyAllocateNothing)
{
    HeaderHost host;
    // A = B = 0xFFFF would need about 17 GB of arrays; the record holds 50 bytes.
    Bytes overlay;
    for (uint16_t v : {0x0320, 0, 100})
        Add16(overlay, v);
    // The length of 50 covers the two counts and 46 zero bytes, far less than the counts ask for.
    Add32(overlay, 50);
    Add16(overlay, 0xFFFF);
    Add16(overlay, 0xFFFF);
    overlay.resize(overlay.size() + 46, 0);
    CComPtr<IScreenInfoHeader> header = host.Make();
    EXPECT_EQ(LoadInto(header, Concat({OlderHeader(1, kP + 58), overlay}), false), E_FAIL);
    EXPECT_EQ(ErrorOf(header), 0x1044);
    USHORT overlays = 9;
    EXPECT_EQ(header->GetNrOfOverlays(&overlays), S_OK);
    // The record that failed is not kept in the list, so no half-read overlay can be reached.
    EXPECT_EQ(overlays, 0);
}

TEST(ScreenInfoHeaderOverlays, ChainOverOneLargeRecordIsBoundedByTheArchive)
{
    HeaderHost host;
    const uint32_t at = kP + 58;
    // One 1 MiB overlay whose next overlay is itself, named 65535 times.
    Bytes overlay = Overlay(1, 1, at, 1u << 20);
    overlay.resize(10 + (1u << 20), 0);
    CComPtr<IScreenInfoHeader> header = host.Make();
    EXPECT_EQ(LoadInto(header, Concat({OlderHeader(0xFFFF, at), overlay}), false), E_FAIL);
    // Reading the record 65535 times would come to about 64 GB, so the load must stop long before
    // the count is used up.
    EXPECT_EQ(ErrorOf(header), 0x1027);
}

TEST(ScreenInfoHeaderOverlays, OverlayNumbersBeyondTheListAndReloads)
{
    HeaderHost host;
    const Bytes bytes = Concat({OlderHeader(1, kP + 58), Overlay(2, 3, 0)});
    CComPtr<IScreenInfoHeader> header = host.Make();
    ASSERT_EQ(LoadInto(header, bytes, false), S_OK);
    // A second load starts with no overlays again.
    ASSERT_EQ(LoadInto(header, bytes, false), S_OK);
    USHORT count = 0;
    EXPECT_EQ(header->GetNrOfOverlays(&count), S_OK);
    EXPECT_EQ(count, 1);
    CComPtr<IScreenInfo> info = InfoOf(header);
    EXPECT_EQ(info->GetNrOfScreensForOverlay(1, &count), E_FAIL);
    EXPECT_EQ(ErrorOf(header), 5);
    USHORT* values = nullptr;
    EXPECT_EQ(info->GetDensities(1, &count, &values), E_FAIL);
    EXPECT_EQ(ErrorOf(header), 5);
    // The older form written again names no overlay: none is written behind the screens.
    const Bytes again = Saved(header, false);
    // In the older body, which starts at kP + 10, the number of overlays lies at offset 2 and
    // their position at offset 8.
    EXPECT_EQ(Get16(again, kP + 12), 0);
    EXPECT_EQ(Get32(again, kP + 18), 0u);
    // A 64-bit load forgets the overlays.
    CComPtr<IScreenInfoHeader> empty = host.Make();
    ASSERT_EQ(LoadInto(header, Saved(empty)), S_OK);
    EXPECT_EQ(header->GetNrOfOverlays(&count), S_OK);
    EXPECT_EQ(count, 0);
}

}  // namespace

namespace {

using namespace headertest;

// The fuzz seeds are headers of both forms and byte orders that load as they are.
TEST(ScreenInfoHeaderRecord, TheSeedsLoad)
{
    HeaderHost host;
    int seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(TARVO_HEADER_SEEDS)) {
        const Bytes input = ReadFile(entry.path().string());
        // A seed starts with a flag byte, with bit 0 for the byte order and bit 1 for the older
        // form, and four bytes for the header's position. The archive follows.
        ASSERT_GE(input.size(), 5u);
        const bool motorola = (input[0] & 1) != 0;
        const bool older = (input[0] & 2) != 0;
        const uint32_t at = Get32(input, 1);
        MemoryArchive archive(!motorola);
        // The archive starts behind the five leading bytes, so `at` and the positions in the
        // records count from there.
        archive.SaveBuffer(reinterpret_cast<const char*>(input.data() + 5), static_cast<UINT>(input.size() - 5));
        CComPtr<IScreenInfoHeader> header = host.Make();
        CComPtr<ITagObject> tag = TagOf(header.p);
        // The form must be set before the load, because it decides how the tag header is read.
        ASSERT_EQ(tag->UpdateMainID_COM(older ? 0 : 1), S_OK);
        EXPECT_EQ(tag->LoadTagObjFrom_COM(&archive, at), S_OK) << entry.path() << " " << ErrorOf(header);
        USHORT overlays = 0;
        EXPECT_EQ(header->GetNrOfOverlays(&overlays), S_OK);
        // A seed must have "overlay" in its path exactly when it holds overlays. New seeds have to
        // keep to this naming.
        EXPECT_EQ(overlays > 0, entry.path().string().find("overlay") != std::string::npos) << entry.path();
        host.EndHeader(header);
        ++seeds;
    }
    // An empty folder would pass the loop without a check, so a minimum number of seeds is
    // required.
    EXPECT_GE(seeds, 5);
}

}  // namespace
