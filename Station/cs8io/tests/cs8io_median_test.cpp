// The median cut and the colour map over histograms the tests give, against the reference cut.
#include "Station/cs8io/Median.h"
#include "Station/cs8io/tests/cs8io_fixture.h"
#include "Station/cs8io/tests/reference/ScanReference.h"

namespace cs8io_test {
namespace {

namespace ref = cs8io_reference;

// Gives the scan object the two buffers in which a cut leaves its results, so the tests can run
// CMedian without a scan: the colour map is read back from m_pC and the palette from m_pD.
class MedianTest : public Cs8ioTest {
protected:
    MedianTest()
    {
        EXPECT_EQ(1, TRVCS8IO_InitCs8ioSoftware(&record));
        CScan& scan = *cs8io::State().scan;
        scan.m_pC = scan.CreateBuffer(65600, 2);
        scan.m_pD = scan.CreateBuffer(770, 1);
    }
    ~MedianTest() override
    {
        CScan& scan = *cs8io::State().scan;
        // This destructor runs before the base fixture's, so the pointers are nulled as well and
        // later teardown does not meet deleted buffers.
        delete scan.m_pC;
        delete scan.m_pD;
        scan.m_pC = scan.m_pD = nullptr;
    }
    static const BYTE* Map() { return cs8io::State().scan->m_pC->GetData(); }
    static const BYTE* Palette() { return cs8io::State().scan->m_pD->GetData(); }

    // Packs three 5-bit components into a histogram index, the first one lowest: Colour(3, 17, 29)
    // is 3 + 544 + 29696 = 30243. Each component must stay within 0 to 31, or it runs into its
    // neighbour's bits.
    static unsigned Colour(int c0, int c1, int c2) { return static_cast<unsigned>(c0 | (c1 << 5) | (c2 << 10)); }
};

TEST_F(MedianTest, CutsAsTheReferenceDoes)
{
    struct Case {
        const char* name;
        std::vector<std::pair<unsigned, std::uint32_t>> cells;
        WORD wanted;
        unsigned colours;
    };
    // Component 1 takes 0 to 3 and 20 to 23, with 100 pixels in each cell. Half of the 800 pixels
    // is reached at 3, so the reference's first cut parts the two clusters.
    std::vector<std::pair<unsigned, std::uint32_t>> clusters;
    for (int g = 0; g < 4; ++g) {
        clusters.push_back({Colour(10, g, 10), 100});
        clusters.push_back({Colour(10, 20 + g, 10), 100});
    }
    const Case cases[] = {
        {"one colour", {{Colour(3, 17, 29), 500}}, 8, 1},
        {"two clusters differing in component 1", clusters, 2, 2},
        // More than a 16-bit counter holds in one cell: both colours stay.
        {"a crowded cell", {{Colour(1, 2, 3), 70000}, {Colour(30, 29, 28), 10}}, 2, 2},
        {"a ramp", {}, 16, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMedian median;
        std::fill(median.histogram.begin(), median.histogram.end(), 0u);
        for (const auto& [cell, count] : c.cells)
            median.histogram[cell] = count;
        // A case without cells stands for the ramp: every 37th cell is filled, 886 in all, with
        // counts from 1 to 11.
        if (c.cells.empty())
            for (unsigned v = 0; v < 32768; v += 37)
                median.histogram[v] = v % 11 + 1;
        WORD colours = 0;
        ASSERT_EQ(1, median.MedianCut(c.wanted, colours));
        ref::Bytes palette, map;
        unsigned expected = 0;
        ASSERT_TRUE(ref::MedianCut(median.histogram, c.wanted, palette, expected, map));
        EXPECT_EQ(c.colours, colours);
        EXPECT_EQ(expected, colours);
        // All 256 entries are compared, so the unused ones must be 0 as in the reference.
        EXPECT_EQ(0, std::memcmp(palette.data(), Palette(), 768));
        EXPECT_EQ(0, std::memcmp(map.data(), Map(), 32768));
    }
}

TEST_F(MedianTest, OneColourIsOnePaletteEntryAndEveryColourMapsToIt)
{
    CMedian median;
    median.histogram[Colour(3, 17, 29)] = 500;
    WORD colours = 0;
    ASSERT_EQ(1, median.MedianCut(8, colours));
    EXPECT_EQ(1, colours);
    EXPECT_EQ(3 * 8, Palette()[0]);
    EXPECT_EQ(17 * 8, Palette()[1]);
    EXPECT_EQ(29 * 8, Palette()[2]);
    for (unsigned v = 0; v < 32768; ++v)
        ASSERT_EQ(0, Map()[v]) << v;
}

TEST_F(MedianTest, TooManyColoursFailWith2001And256AreAccepted)
{
    CMedian median;
    median.histogram[5] = 1;
    WORD colours = 0;
    EXPECT_EQ(0, median.MedianCut(257, colours));
    EXPECT_EQ(2001u, TRVERROR_GetLastError());
    EXPECT_EQ(1u, CountLines("interner Error Median-Cut: to much colors  257  (max=255) "));
    TRVERROR_ClearError();
    EXPECT_EQ(1, median.MedianCut(256, colours));
}

TEST_F(MedianTest, LineworkColoursAreThePaletteExactlyAndTiesGoToTheLowerIndex)
{
    TRVScanColour colours[kScanLineworkColours] = {};
    colours[0] = {0, 0, 0, 0};
    colours[1] = {16, 0, 0, 0};
    colours[2] = {255, 254, 3, 0};
    CMedian median;
    ASSERT_EQ(1, median.PaletteFromColours(3, colours));
    // Entry 2 begins at byte 3 * 2 = 6. Its values come back unrounded, while those of a cut are
    // multiples of 8.
    EXPECT_EQ(255, Palette()[6]);
    EXPECT_EQ(254, Palette()[7]);
    EXPECT_EQ(3, Palette()[8]);
    // Red 1 lies as near to 0 as to 2 (in 5-bit values): the lower index.
    EXPECT_EQ(0, Map()[Colour(1, 0, 0)]);
    EXPECT_EQ(1, Map()[Colour(2, 0, 0)]);
    // In 5-bit values 255, 254 and 3 become 31, 31 and 0, an exact match.
    EXPECT_EQ(2, Map()[Colour(31, 31, 0)]);
}

TEST_F(MedianTest, AStopDuringTheMapEndsWith2002)
{
    TRVScanColour colours[kScanLineworkColours] = {};
    int pumps = 0;
    helpkit::SetCheckForMessageHookForTests([&pumps] {
        if (++pumps == 3)
            TRVCS8IO_UserAction('S');
    });
    CMedian median;
    EXPECT_EQ(0, median.PaletteFromColours(2, colours));
    EXPECT_EQ(2002u, TRVERROR_GetLastError());
    // A count of 3 shows that the map is given up at the stop, with no further pump.
    EXPECT_EQ(3, pumps);
}

}  // namespace
}  // namespace cs8io_test
