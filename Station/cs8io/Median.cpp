// The median-cut palette.
#include "Station/cs8io/Median.h"

#include <algorithm>
#include <cstring>

#include "Station/TrvFle32/TrvFle32.h"
#include "Station/TrvFle32/buffer/Buffer.h"
#include "Station/cs8io/Scan.h"
#include "Station/cs8io/detail/LibraryState.h"
#include "Station/trverr32/Trverr32.h"
#include "platform/hwview/HwView32.h"
#include "platform/win32/Format.h"

using cs8io::State;

namespace {

// Builds a palette of at most 256 entries for 15-bit colours and a table that turns each of the
// 32768 colours into the index of its nearest entry. The median path counts the colours of the
// overscan file, splits the occupied colour space into boxes and averages each box; the other path
// takes ready colours. Both paths fill m_dwBoxes and m_local and end in BuildColourMap. The
// buffers and the abort check come from the scan object in State(), which must exist first. The
// histogram must be filled before MedianCut runs.
constexpr DWORD kColours = 32768;

// Packs three components of 0 to 31 without overlap, in the layout that the histogram and the map
// share: (1, 2, 3) gives 1 + 64 + 3072 = 3137. A component above 31 would spill into the next
// one's bits.
inline DWORD Cell(int c0, int c1, int c2) { return static_cast<DWORD>(c0 | (c1 << 5) | (c2 << 10)); }

void Progress(DWORD id, const char* format, unsigned a, unsigned b)
{
    char text[64];
    win32::FormatToBuffer(text, sizeof text, format, a, b);
    cs8io::ShowStatus(id, text);
}

// The palette's 5-bit components, one array each, so that the distance loop runs wide.
struct PaletteColumns {
    int c[3][256];
};

// The first palette entry at the smallest squared distance (a later entry must be strictly
// nearer): the smallest distance first, then the first entry that has it. Built for AVX2 too,
// since the map asks this 32768 times.
__attribute__((target_clones("avx2", "default"))) BYTE NearestEntry(int c0, int c1, int c2, const PaletteColumns& p,
                                                                   DWORD count)
{
    // The caller must keep count at 256 or less. With 5-bit components the largest distance is 3 *
    // 31 * 31 = 2883, so the first entry already undercuts the start value 0x7FFF.
    int distances[256];
    int best = 0x7FFF;
    for (DWORD i = 0; i < count; ++i) {
        const int d0 = c0 - p.c[0][i], d1 = c1 - p.c[1][i], d2 = c2 - p.c[2][i];
        distances[i] = d0 * d0 + d1 * d1 + d2 * d2;
        best = std::min(best, distances[i]);
    }
    for (DWORD i = 0; i < count; ++i)
        if (distances[i] == best)
            return static_cast<BYTE>(i);
    return 0;
}

}  // namespace

CMedian::CMedian() : histogram(kColours, 0)
{
    TRVERROR_WriteToLOGFile("Konstruktor CMedian \n");
    cs8io::OpenStatusWindow();
}

CMedian::~CMedian()
{
    cs8io::CloseStatusWindow();
    TRVERROR_WriteToLOGFile("Destruktor CMedian \n");
}

int CMedian::BuildPaletteMedian(WORD wanted, WORD& colours)
{
    TRVERROR_WriteToLOGFile("BuildPaletteMedian begin \n");
    int result = CreateOverscanHisto();
    // The cut runs only after the counting succeeded; otherwise colours keeps the caller's value.
    if (result == 1) {
        cs8io::HideStatus();
        result = MedianCut(wanted, colours);
    }
    cs8io::HideStatus();
    TRVERROR_WriteToLOGFile("BuildPaletteMedian finished \n");
    return result;
}

int CMedian::CreateOverscanHisto()
{
    CScan& scan = *State().scan;
    TRVERROR_WriteToLOGFile("MedianCut CreateOverscanHisto \n");
    cs8io::ShowStatus(3007, "0% -> 100% ");
    HTRV h = CScan::OpenExisting(scan.m_szTempFile);
    if (h == nullptr || TRVERROR_IsError() != 0) {
        if (h != nullptr)
            TRVFILE_DeleteHandle(h);
        // A damaged overscan keeps the library's error; else it is named here.
        CS8IO_RECORD_ERROR_IF_NONE(1021);
        return 0;
    }
    DWORD rows = 0, rowLength = 0;
    TRVFILE_GetParameter(h, 2, rows);
    TRVFILE_GetParameter(h, 3, rowLength);
    std::fill(histogram.begin(), histogram.end(), 0u);
    scan.m_pD->Fill(scan.m_pD->GetSize(), 0);
    scan.m_pC->Fill(scan.m_pC->GetSize(), 0);
    CBuffer& a = *scan.m_pA;
    // A pixel takes two bytes, so the loop stops at the row's end or at the last whole pixel that
    // buffer A holds, whichever comes first.
    const DWORD pixels = rowLength < a.GetSize() / 2 ? rowLength : a.GetSize() / 2;
    for (DWORD i = 0; i < rows; ++i) {
        DWORD length = 0;
        if (TRVFILE_ReadRow(h, i, a, length) == 0)
            break;
        const BYTE* data = a.GetData();
        for (DWORD j = 0; j < pixels; ++j) {
            // Low byte first: the bytes 0x21, 0x04 give 0x0421, which is the cell (1, 1, 1).
            const WORD v = static_cast<WORD>(data[2 * j] | (data[2 * j + 1] << 8));
            // The mask drops bit 15, which belongs to no component, and so keeps the index inside
            // the 32768 counters.
            ++histogram[v & 0x7FFF];
        }
        // Progress and the abort check run on every fifth row only. CheckKeyboard also holds the
        // loop here while the scan is paused.
        if (i % 5 == 0) {
            char text[64];
            win32::FormatToBuffer(text, sizeof text, "%ld -> 100% ", static_cast<LONG>(i * 100.0 / rows));
            cs8io::ShowStatus(3007, text);
            if (scan.CheckKeyboard() == 0)
                break;
        }
    }
    cs8io::ShowStatus(3007, "100% -> 100% ");
    TRVFILE_DeleteHandle(h);
    // Leaving the loop early does not decide the result by itself; the recorded error does. An
    // abort seen by CheckKeyboard always comes with one.
    return TRVERROR_IsError() == 0 ? 1 : 0;
}

// Tightens the box to the smallest one that still holds its occupied cells. Split relies on this:
// after it, the first and last slice along each axis contain at least one counted colour.
void CMedian::Shrink(Box& box) const
{
    int low[3] = {32, 32, 32}, high[3] = {-1, -1, -1};
    for (int c2 = box.min[2]; c2 <= box.max[2]; ++c2)
        for (int c1 = box.min[1]; c1 <= box.max[1]; ++c1)
            for (int c0 = box.min[0]; c0 <= box.max[0]; ++c0) {
                if (histogram[Cell(c0, c1, c2)] == 0)
                    continue;
                const int v[3] = {c0, c1, c2};
                for (int k = 0; k < 3; ++k) {
                    if (v[k] < low[k])
                        low[k] = v[k];
                    if (v[k] > high[k])
                        high[k] = v[k];
                }
            }
    // With no occupied cell the limits would become 32 and -1, so the box stays as it is. Measure
    // then finds 0 pixels, and MedianCut treats the slot as unused.
    if (high[0] < 0)
        return;
    for (int k = 0; k < 3; ++k) {
        box.min[k] = low[k];
        box.max[k] = high[k];
    }
}

void CMedian::Measure(Box& box) const
{
    box.sum[0] = box.sum[1] = box.sum[2] = 0.0;
    box.pixels = box.cells = 0.0;
    for (int c2 = box.min[2]; c2 <= box.max[2]; ++c2)
        for (int c1 = box.min[1]; c1 <= box.max[1]; ++c1)
            for (int c0 = box.min[0]; c0 <= box.max[0]; ++c0) {
                const std::uint32_t h = histogram[Cell(c0, c1, c2)];
                if (h == 0)
                    continue;
                // Each occupied cell adds its coordinates once, however many pixels it has. The
                // palette colour is thus the mean of the distinct colours, while pixels serves to
                // find the median.
                box.sum[0] += c0;
                box.sum[1] += c1;
                box.sum[2] += c2;
                box.cells += 1.0;
                box.pixels += h;
            }
    // The squared length is enough, as it is only compared: limits 4-7, 0-0 and 10-12 give 9 + 0 +
    // 4 = 13. A box of one cell gives 0.
    double d = 0.0;
    for (int k = 0; k < 3; ++k)
        d += static_cast<double>(box.max[k] - box.min[k]) * (box.max[k] - box.min[k]);
    box.diagonal = d;
}

// Cuts box k at the median of its pixels along its longest axis. The lower part stays in slot k
// and the upper part goes to slot m_dwBoxes; the caller must shrink and measure both, since their
// sums are stale or empty.
bool CMedian::Split(DWORD k, WORD wanted)
{
    Box& box = m_boxes[k];
    const int e[3] = {box.max[0] - box.min[0], box.max[1] - box.min[1], box.max[2] - box.min[2]};
    // MedianCut passes the box with the largest diagonal, so if this one is a single cell, the
    // others are too and no split remains.
    if (e[0] < 1 && e[1] < 1 && e[2] < 1)
        return true;
    if (m_dwBoxes >= wanted || m_dwBoxes >= 256)
        return true;
    const double half = box.pixels * 0.5;
    Box& fresh = m_boxes[m_dwBoxes];
    fresh = Box{};
    for (int c = 0; c < 3; ++c) {
        fresh.min[c] = box.min[c];
        fresh.max[c] = box.max[c];
    }
    // On equal extents the lower component wins: 5, 5, 3 cuts axis 0, and 2, 5, 5 cuts axis 1.
    int axis = 2;
    if (e[0] >= e[1] && e[0] >= e[2])
        axis = 0;
    else if (e[1] > e[0] && e[1] >= e[2])
        axis = 1;
    const int o1 = axis == 0 ? 1 : 0;
    const int o2 = axis == 2 ? 1 : 2;
    double running = 0.0;
    int cut = 0;
    for (int v = box.min[axis]; v <= box.max[axis]; ++v) {
        for (int a = box.min[o1]; a <= box.max[o1]; ++a)
            for (int b = box.min[o2]; b <= box.max[o2]; ++b) {
                int cell[3];
                cell[axis] = v;
                cell[o1] = a;
                cell[o2] = b;
                running += histogram[Cell(cell[0], cell[1], cell[2])];
            }
        // With slices 4 to 7 holding 10, 0, 30 and 60 pixels, half is 50 and the running sum is
        // 10, 10, 40, 100, so cut becomes 7.
        if (running >= half) {
            cut = v;
            break;
        }
    }
    const int lo = box.min[axis], hi = box.max[axis];
    // A cut at the last slice would leave the upper box nothing, so that slice moves there: in the
    // example above, 4-6 stays and 7 goes. The chosen axis spans at least two slices, so neither
    // part is empty.
    if (cut == hi) {
        box.max[axis] = cut - 1;
        fresh.min[axis] = cut;
        fresh.max[axis] = hi;
    } else {
        box.max[axis] = cut;
        fresh.min[axis] = cut + 1;
        fresh.max[axis] = hi;
    }
    box.min[axis] = lo;
    return false;
}

int CMedian::MedianCut(WORD wanted, WORD& colours)
{
    CScan& scan = *State().scan;
    if (wanted > 256) {
        TRVERROR_WriteToLOGFile("interner Error Median-Cut: to much colors  %u  (max=255) \n", static_cast<unsigned>(wanted));
        // An impossible palette must not pass as a finished one.
        CS8IO_RECORD_ERROR_IF_NONE(2001);
        return 0;
    }
    m_dwBoxes = 0;
    Progress(3008, "%u -> %u ", 0, wanted);
    // A default box has 0 pixels, which marks a free slot, and spans the whole cube, which is the
    // starting box for slot 0.
    for (Box& box : m_boxes)
        box = Box{};
    DWORD b = 0;
    for (;;) {
        Progress(3008, "%u -> %u ", m_dwBoxes + 1, wanted);
        if (scan.CheckKeyboard() == 0)
            return 0;
        Shrink(m_boxes[b]);
        Measure(m_boxes[b]);
        // The count is taken afresh on each pass. Used slots are contiguous from 0, because each
        // split fills the slot right after the last one, so the count is also the next free index.
        m_dwBoxes = 0;
        DWORD chosen = 0;
        double largest = -1.0;
        for (DWORD i = 0; i < 256; ++i) {
            if (m_boxes[i].pixels == 0.0)
                continue;
            ++m_dwBoxes;
            // On equal diagonals the higher slot is chosen; changing this comparison changes the
            // order of the palette.
            if (m_boxes[i].diagonal >= largest) {
                largest = m_boxes[i].diagonal;
                chosen = i;
            }
        }
        // Nothing counted at all: no colours, and no box to split.
        if (m_dwBoxes == 0) {
            colours = 0;
            return MakePalette();
        }
        if (Split(chosen, wanted)) {
            const int result = MakePalette();
            colours = static_cast<WORD>(m_dwBoxes & 0xFFFF);
            return result;
        }
        Shrink(m_boxes[chosen]);
        Measure(m_boxes[chosen]);
        // The new upper box is shrunk and measured at the top of the next pass; until then its 0
        // pixels keep it out of the count.
        b = m_dwBoxes;
    }
}

int CMedian::MakePalette()
{
    CScan& scan = *State().scan;
    BYTE* d = scan.m_pD->GetData();
    scan.m_pD->Fill(scan.m_pD->GetSize(), 0);
    for (DWORD i = 0; i < m_dwBoxes; ++i) {
        Progress(3008, "%u -> %u ", i + 1, m_dwBoxes);
        const Box& box = m_boxes[i];
        if (box.cells == 0.0) {
            TRVERROR_WriteToLOGFile("Median-Cut: color count is zero \n");
            // An empty box is no palette: the scan must not go on as if it were one.
            CS8IO_RECORD_ERROR_IF_NONE(2001);
            return 0;
        }
        for (int k = 0; k < 3; ++k) {
            // The mean is cut down, not rounded: cells 3 and 4 give 3.5, hence 3. D gets 3 << 3 =
            // 24, so its brightest value is 31 << 3 = 248.
            const BYTE v = static_cast<BYTE>(static_cast<int>(box.sum[k] / box.cells) & 31);
            m_local[i][k] = v;
            d[3 * i + k] = static_cast<BYTE>(v << 3);
        }
    }
    return BuildColourMap();
}

int CMedian::PaletteFromColours(WORD count, const TRVScanColour* colours)
{
    CScan& scan = *State().scan;
    m_dwBoxes = count > 256 ? 256 : count;
    BYTE* d = scan.m_pD->GetData();
    scan.m_pD->Fill(scan.m_pD->GetSize(), 0);
    for (DWORD i = 0; i < m_dwBoxes; ++i) {
        // Indices past the colour table repeat its last entry, so a count above
        // kScanLineworkColours reads nothing beyond it.
        const TRVScanColour& c = colours[i < kScanLineworkColours ? i : kScanLineworkColours - 1];
        d[3 * i] = c.red;
        d[3 * i + 1] = c.green;
        d[3 * i + 2] = c.blue;
        // D keeps the full 8-bit colour, while the distances are measured on 5 bits, so 255
        // becomes 31. Entries that differ only in their low three bits are equal to the map, and
        // the first of them gets the index.
        m_local[i][0] = static_cast<BYTE>(c.red >> 3);
        m_local[i][1] = static_cast<BYTE>(c.green >> 3);
        m_local[i][2] = static_cast<BYTE>(c.blue >> 3);
    }
    return BuildColourMap();
}

int CMedian::BuildColourMap()
{
    // Without entries there is nothing to map to, and the map is left untouched; this still counts
    // as success.
    if (m_dwBoxes == 0)
        return 1;
    CScan& scan = *State().scan;
    BYTE* map = scan.m_pC->GetData();
    PaletteColumns columns{};
    for (DWORD i = 0; i < m_dwBoxes; ++i)
        for (int k = 0; k < 3; ++k)
            columns.c[k][i] = m_local[i][k];
    for (DWORD v = 0; v < kColours; ++v) {
        if (v % 1000 == 0)
            Progress(3008, "%u -> %u ", v, kColours);
        if (v % 5000 == 0) {
            TRVERROR_WriteToLOGFile("new palette act. color %u \n", static_cast<unsigned>(v));
            // An abort leaves the map filled only up to this colour, so after a 0 it must not be
            // used.
            if (scan.CheckKeyboard() == 0)
                return 0;
        }
        map[v] = NearestEntry(static_cast<int>(v & 31), static_cast<int>((v >> 5) & 31),
                              static_cast<int>((v >> 10) & 31), columns, m_dwBoxes);
    }
    return 1;
}
