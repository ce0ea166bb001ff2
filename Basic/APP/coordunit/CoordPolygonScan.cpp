// The scan-line intersections, the inside test, rectangle clipping and the crossing of two
// paths of CCoordPolygon.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Basic/APP/coordunit/CoordPolygon.h"
#include "Includes/OmbraGlobals.h"
#include "Includes/SaturatingCast.h"

namespace {

constexpr const char* kSource = "CoordPolygon";
constexpr int kBadScan = 4500;
// Infinity of the clipping parameters, in millimetres.
constexpr double kInfinity = 10000000.0;

// Throws a heap-allocated exception by pointer, so a handler must catch COmbraException* and
// release it with Delete(), as the row loop of CalcMultiIntersectionsY does.
[[noreturn]] void Raise(int error, int line)
{
    throw new COmbraException(error, kSource, line);
}

// Where the column scan stands between two records. RunA and RunB mean it is on a stretch of
// outline lying on the column. From RunA, a closing edge of kind 1 ends the inside stretch and one
// of kind 2 leaves the scan Inside; RunB is the mirror image. The state thus remembers both the
// side the outline came from and whether the scan was inside before the run.
enum ScanState { Outside, Inside, RunA, RunB };

// An edge from pixel position a to b more than a pixel to one side of column posX gives no record:
// the rounding of the records never decreases, so both rounded ends lie on that side (a column
// at the end of the int range excepted, where the rounding saturates onto it). Values that are
// not numbers fail both tests and take the whole path.
inline bool OffColumn(double a, double b, int posX)
{
    // Taken as a double so that the column minus or plus one cannot overflow at the ends of the
    // int range.
    const double column = posX;
    // For column 5, an edge from 3.2 to 3.9 is dropped since both ends are below 4, while one from
    // 3.9 to 4.2 goes on to the exact test on rounded ends. Being generous here costs time but
    // cannot change a result; being too strict would lose records.
    return (a < column - 1 && b < column - 1 && posX != std::numeric_limits<int>::min()) ||
           (a > column + 1 && b > column + 1 && posX != std::numeric_limits<int>::max());
}

}  // namespace

// Runs a method body as a lambda inside OmbraMethodBody, so a return in the body leaves just the
// lambda. The macro is variadic because commas in the body would otherwise split it into several
// arguments.
#define SCAN_BODY(...) OmbraMethodBody(this, kSource, __LINE__, [&] { __VA_ARGS__ })

// Replaces a buffer owned by the caller, so it must come from the COM task allocator. Callers pass
// the number of entries in use after start; the new size exceeds start + needed by at least 5,
// which lets RowIntersections call it with the current count and still have room for the next
// entry.
void CCoordPolygon::GrowBuffer(int** buffer, int* capacity, long long start, long long needed)
{
    // With start 4 and needed 6 this gives 10 * 3 / 2 + 5 = 20 entries. The sum is formed in 64
    // bits so that the check below sees the true size.
    const long long size = (start + needed) * 3 / 2 + 5;
    // A buffer the int32 capacity cannot describe is refused like one that cannot be had.
    if (size > std::numeric_limits<int>::max())
        Raise(OMBRA_E_OUTOFMEMORY, __LINE__);
    int* grown = static_cast<int*>(CoTaskMemAlloc(sizeof(int) * static_cast<size_t>(size)));
    // Both refusals come before the old buffer is freed, so on failure the caller keeps its
    // buffer, contents and capacity.
    if (!grown)
        Raise(OMBRA_E_OUTOFMEMORY, __LINE__);
    // The whole old capacity is copied, not just the first start entries, because a row in
    // progress already has crossings beyond start.
    if (*buffer && *capacity > 0)
        std::memcpy(grown, *buffer, sizeof(int) * static_cast<size_t>(std::min<long long>(*capacity, size)));
    CoTaskMemFree(*buffer);
    *buffer = grown;
    *capacity = static_cast<int>(size);
}

// Appends no record, one (kinds 0, 1, 2) or two (kind 3, for an edge whose ends both round onto
// the column). A polygon of one point is an edge from the point to itself and so yields two equal
// kind-3 records.
void CCoordPolygon::EdgeRecords(int i, int posX, std::vector<ScanRecord>& records) const
{
    const int j = i + 1 < m_inNrOfPoints ? i + 1 : 0;
    double ax = m_pXMM[i] * m_dbResX, bx = m_pXMM[j] * m_dbResX;
    if (OffColumn(ax, bx, posX))
        return;
    double ay = m_pYMM[i] * m_dbResY, by = m_pYMM[j] * m_dbResY;
    // Orders the ends from left to right, so kind 1 means that the edge goes on to the right of
    // the column and kind 2 that it comes from the left, whichever way the outline is drawn.
    if (ax > bx) {
        std::swap(ax, bx);
        std::swap(ay, by);
    }
    // Whether an end lies on the column is decided on rounded pixels, so a vertex shared by two
    // edges gets the same verdict and the same y value from both. ColumnValues relies on that to
    // pair its records.
    const int rax = RoundTo<int>(ax), rbx = RoundTo<int>(bx);
    bool onColumn = false;
    if (rax == posX) {
        records.push_back({RoundTo<int>(ay), rbx == rax ? 3 : 1});
        onColumn = true;
    }
    if (rbx == posX) {
        records.push_back({RoundTo<int>(by), rbx == rax ? 3 : 2});
        onColumn = true;
    }
    // Interpolates between the unrounded ends; the strict order of the rounded ends guarantees
    // that bx - ax is not zero. An edge from (2, 10) to (6, 30) meets column 4 at 10 + 20 * 2 / 4
    // = 20.
    if (!onColumn && rax < posX && posX < rbx)
        records.push_back({RoundTo<int>(ay + (by - ay) * (posX - ax) / (bx - ax)), 0});
}

void CCoordPolygon::ColumnRecords(int posX, std::vector<ScanRecord>& records) const
{
    records.clear();
    const int n = m_inNrOfPoints;
    if (n <= 0)
        return;
    // The edges far from the column are passed over here, without a call each.
    double b = m_pXMM[0] * m_dbResX;
    // The end of one edge is carried over as the start of the next, so each x is scaled once,
    // apart from the first point, which also ends the closing edge.
    for (int i = 0; i < n; ++i) {
        const double a = b;
        b = m_pXMM[i + 1 < n ? i + 1 : 0] * m_dbResX;
        if (!OffColumn(a, b, posX))
            EdgeRecords(i, posX, records);
    }
}

// Turns the records into pairs of values, the inside stretches of the column. For a square from 0
// to 10, column 5 has the kind-0 records 0 and 10 and gives 0, 10. Column 0 has (0, kind 1), (0,
// kind 3), (10, kind 1), (10, kind 3) and gives the same pair by way of RunA. The record list is
// reordered and shortened on the way, so callers must take what they need from it beforehand.
bool CCoordPolygon::ColumnValues(std::vector<ScanRecord>& r, std::vector<int>& out, bool nearlySorted) const
{
    out.clear();
    if (r.empty())
        return false;
    if (r.size() == 1)
        Raise(kBadScan, __LINE__);
    // By value, then kind (0 to 3): one comparison of value * 4 + kind.
    auto byValueKind = [](const ScanRecord& a, const ScanRecord& b) {
        // Widened to 64 bits because four times an int32 value can overflow an int.
        return a.value * 4LL + a.kind < b.value * 4LL + b.kind;
    };
    // Records that come nearly in order (the multi-column form's) are sorted by insertion within a
    // few moves a record, else by the full sort. Records equal in value and kind are alike, so
    // either gives the same.
    size_t moves = 0;
    // Ten records may take 56 moves before the full sort steps in. Without the hint the budget is
    // 0, so the insertion loop is skipped and the test below goes straight to std::sort.
    const size_t budget = nearlySorted ? 4 * r.size() + 16 : 0;
    for (size_t i = 1; i < r.size() && moves < budget; ++i)
        for (size_t m = i; m > 0 && byValueKind(r[m], r[m - 1]) && moves < budget; --m, ++moves)
            std::swap(r[m], r[m - 1]);
    if (moves >= budget)
        std::sort(r.begin(), r.end(), byValueKind);

    // Stretches of the outline that lie on the column: pairs of equal kind-3 records.
    bool haveRun = false;
    int runMin = 0, runMax = 0;
    // Two edges on the column that follow one another share a vertex and give it twice: a run from
    // 5 over 10 to 15 has the values 5, 10, 10, 15, and dropping the pair of tens leaves a single
    // run from 5 to 15. The index stays put after an erase, as another pair may have moved up.
    for (size_t i = 0; i + 1 < r.size();) {
        if (r[i].kind == 3 && r[i + 1].kind == 3 && r[i].value == r[i + 1].value) {
            const int v = r[i].value;
            runMin = haveRun ? std::min(runMin, v) : v;
            runMax = haveRun ? std::max(runMax, v) : v;
            haveRun = true;
            r.erase(r.begin() + static_cast<std::ptrdiff_t>(i), r.begin() + static_cast<std::ptrdiff_t>(i) + 2);
        } else {
            ++i;
        }
    }
    // Vertices the outline passes through: an edge arriving and one leaving at the same value.
    for (bool changed = true; changed;) {
        changed = false;
        for (size_t i = 0; i + 1 < r.size(); ++i) {
            if (r[i].kind == 1 && r[i + 1].kind == 2 && r[i].value == r[i + 1].value) {
                r[i].kind = 0;
                r.erase(r.begin() + static_cast<std::ptrdiff_t>(i) + 1);
                changed = true;
            }
        }
        // A merge only lowers a kind, so the records are nearly in order: an insertion pass
        // sorts them (records equal in value and kind are alike, so any sort gives the same).
        if (changed) {
            for (size_t i = 1; i < r.size(); ++i)
                for (size_t m = i; m > 0 && byValueKind(r[m], r[m - 1]); --m)
                    std::swap(r[m], r[m - 1]);
        }
    }
    // The list can be empty here just when the kind-3 pairs used it up, since a merge leaves one
    // record behind. The outline then lies wholly on the column: points at 5 and 10 give 5, 5, 10,
    // 10 and the one stretch 5 to 10.
    if (r.empty()) {
        out.push_back(runMin);
        out.push_back(runMax);
        return true;
    }
    // One record cannot open and close a stretch.
    if (r.size() == 1)
        Raise(kBadScan, __LINE__);

    ScanState state = Outside;
    int k = r[0].kind;
    size_t i = 0;
    {
        const ScanRecord& e = r[0];
        // A run's end shares its value with the kind-1 or kind-2 record of the neighbouring edge,
        // which sorts first. A kind 3 in front therefore has no edge leading to it.
        if (e.kind == 3)
            Raise(kBadScan, __LINE__);
        if (e.kind == 0) {
            out.push_back(e.value);
            state = Inside;
            i = 1;
        } else {
            const ScanRecord& f = r[1];
            // Both edges lie on the same side, so the outline just touches the column with a
            // vertex. It is reported as a stretch of one pixel, the value twice, and the scan
            // stays outside.
            if (f.kind == e.kind) {
                out.push_back(e.value);
                out.push_back(e.value);
                state = Outside;
            } else if (f.kind == 3) {
                out.push_back(e.value);
                // From outside, kind 1 leads to RunA and kind 2 to RunB; the loop below uses the
                // same assignment for later runs and swaps it when the scan is inside.
                state = e.kind == 1 ? RunA : RunB;
            } else {
                out.push_back(e.value);
                state = Inside;
            }
            i = 2;
        }
    }
    while (i < r.size()) {
        const ScanRecord& e = r[i];
        if (state == Outside || state == Inside) {
            if (k == 3)
                Raise(kBadScan, __LINE__);
            // A plain crossing needs no partner and flips between inside and outside. The other
            // kinds are consumed two at a time, as the two edges that meet in one vertex.
            if (e.kind == 0) {
                out.push_back(e.value);
                state = state == Outside ? Inside : Outside;
                ++i;
                continue;
            }
            k = e.kind;
            if (i + 1 >= r.size() || r[i + 1].kind == 0)
                Raise(kBadScan, __LINE__);
            const ScanRecord& f = r[i + 1];
            // A run that starts while the scan is outside opens a stretch at its lower end. From
            // inside, the stretch is already open and the run adds no value.
            if (f.kind == 3) {
                if (state == Outside)
                    out.push_back(f.value);
                if (k == 1)
                    state = state == Inside ? RunB : RunA;
                else
                    state = state == Inside ? RunA : RunB;
            } else if (f.kind == k) {
                // A touching vertex is a stretch of its own when met from outside; from inside it
                // lies within the open stretch and is passed over.
                if (state == Outside) {
                    out.push_back(f.value);
                    out.push_back(f.value);
                }
            } else {
                out.push_back(f.value);
                state = state == Outside ? Inside : Outside;
            }
            i += 2;
        } else {
            if (e.kind == 3) {
                if (i + 1 >= r.size() || r[i + 1].kind != 3)
                    Raise(kBadScan, __LINE__);
                i += 2;
            } else if (e.kind == 0) {
                // An edge that crosses the column in the middle of a run swaps inside and outside
                // on both sides of it, so the meaning of the closing edge swaps too.
                state = state == RunA ? RunB : RunA;
                ++i;
            } else {
                k = e.kind;
                if (i + 1 >= r.size() || r[i + 1].kind == 0)
                    Raise(kBadScan, __LINE__);
                const ScanRecord& f = r[i + 1];
                // Closes the run. An outline that comes from the right at 5, follows the column to
                // 10 and leaves to the right again gives 5, 10. If it leaves to the left instead,
                // the scan stays Inside and a later crossing at 20 makes it 5, 20. Equal kinds are
                // a vertex that merely touches the run and leave the state as it is.
                if (f.kind != k) {
                    if ((state == RunA && k == 2) || (state == RunB && k == 1)) {
                        state = Inside;
                    } else {
                        out.push_back(f.value);
                        state = Outside;
                    }
                }
                i += 2;
            }
        }
    }
    // Readers take the values two by two, so a stretch still open at the end is closed at the
    // highest record.
    if (out.size() % 2 != 0)
        out.push_back(r.back().value);
    return true;
}

// Writes one column's values at start and sets count to their number, leaving the entries before
// start in place, so the multi-column form can append column after column. Errors are thrown and
// not returned.
void CCoordPolygon::ColumnIntersections(int posX, int** buffer, int* capacity, int* count, int start,
                                        const std::vector<int>* edges, std::vector<int>* edgeValues)
{
    if (!buffer || !capacity || !count)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    if (start < 0 || *capacity < 0)
        Raise(OMBRA_E_INDEX, __LINE__);
    // The scratch vectors are members shared with IsPointInside; their contents hold for a single
    // column and are rebuilt by each use.
    std::vector<ScanRecord>& records = m_scanRecords;
    std::vector<int>& values = m_scanValues;
    records.clear();
    if (edges) {
        for (size_t e = 0; e < edges->size(); ++e) {
            const size_t before = records.size();
            EdgeRecords((*edges)[e], posX, records);
            // Noted before ColumnValues sorts and merges the records, after which a record can no
            // longer be traced to its edge. An edge without a record keeps its earlier value.
            if (edgeValues && records.size() > before)
                (*edgeValues)[e] = records[before].value;
        }
    } else {
        ColumnRecords(posX, records);
    }
    // Passing edgeValues also tells ColumnValues that the edges come in the order of the previous
    // column, so trying insertion first pays off. Without records the buffer is neither written
    // nor grown.
    if (!ColumnValues(records, values, edgeValues != nullptr)) {
        *count = 0;
        return;
    }
    const long long n = static_cast<long long>(values.size());
    if (start + n > *capacity)
        GrowBuffer(buffer, capacity, start, n);
    std::memcpy(*buffer + start, values.data(), sizeof(int) * values.size());
    *count = static_cast<int>(n);
}

// Works on unrounded millimetres, unlike the column form, and rounds just the resulting x. An edge
// counts at its lower end but not at its upper one, so a vertex the outline passes through counts
// once, a local minimum twice and a local maximum not at all. A square from 0 to 10 thus gives two
// values in row 0 and none in row 10.
void CCoordPolygon::RowIntersections(int posY, int** buffer, int* capacity, int* count, int start, bool close,
                                     const std::vector<int>* edges)
{
    if (!buffer || !capacity || !count)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    if (start < 0 || *capacity < 0)
        Raise(OMBRA_E_INDEX, __LINE__);
    const double y0 = posY / m_dbResY;
    *count = 0;
    // The edge from the last point back to the first is visited whatever close says; close decides
    // solely about the padding of an odd count.
    const int n = m_inNrOfPoints;
    const size_t visits = edges ? edges->size() : static_cast<size_t>(n);
    for (size_t k = 0; k < visits; ++k) {
        const int i = edges ? (*edges)[k] : static_cast<int>(k);
        const int j = i + 1 < n ? i + 1 : 0;
        const double yi = m_pYMM[i], yj = m_pYMM[j];
        // Edges wholly above or below the row cannot meet it, and horizontal ones are left to
        // their neighbours. Skipping equal ends also keeps the division below from dividing by
        // zero.
        if ((yi < y0 && yj < y0) || (yi > y0 && yj > y0) || yi == yj)
            continue;
        const double xi = m_pXMM[i], xj = m_pXMM[j];
        const double x = xi + (xj - xi) * (y0 - yi) / (yj - yi);
        // Room is made before it is known whether the crossing counts, since the value is written
        // first. When it turns out to be an upper end, count stays and the next crossing
        // overwrites the entry.
        if (static_cast<long long>(start) + *count >= *capacity)
            GrowBuffer(buffer, capacity, start, *count);
        (*buffer)[start + *count] = RoundTo<int>(x * m_dbResX);
        // A crossing at the upper end of its edge is counted by the edge above, not here.
        const bool upperEnd = (std::fabs(x - xi) < 0.0001 && yi == y0 && yi > yj) ||
                              (std::fabs(x - xj) < 0.0001 && yj == y0 && yj > yi);
        if (!upperEnd)
            ++*count;
    }
    // The duplicated value is the last crossing found in edge order, not the largest, because the
    // sort comes afterwards. The order in which edges are visited therefore matters to the result.
    if (*count % 2 != 0 && close) {
        DllLogMsg(4096, __FILE__, __LINE__, "CalcIntersection of closed CoordPolygon has odd Intersections !?! ");
        if (static_cast<long long>(start) + *count >= *capacity)
            GrowBuffer(buffer, capacity, start, *count);
        (*buffer)[start + *count] = (*buffer)[start + *count - 1];
        ++*count;
    }
    if (*count != 0)
        std::sort(*buffer + start, *buffer + start + *count);
}

// The closing flag is ignored: the column scan treats the outline as closed in every case.
HRESULT CCoordPolygon::CalcIntersectionsX(int u_inPosX, int** u_ppinIntersection, int* u_pinNrOfPossibleInters,
                                          int* u_pinNrOfIntersections, int u_inStartEntry, char /*ClosePolygon*/)
{
    return SCAN_BODY({
        ColumnIntersections(u_inPosX, u_ppinIntersection, u_pinNrOfPossibleInters, u_pinNrOfIntersections,
                            u_inStartEntry);
    });
}

HRESULT CCoordPolygon::CalcIntersectionsY(int u_inPosY, int** u_ppinIntersection, int* u_pinNrOfPossibleInters,
                                          int* u_pinNrOfIntersections, int u_inStartEntry, char ClosePolygon)
{
    return SCAN_BODY({
        RowIntersections(u_inPosY, u_ppinIntersection, u_pinNrOfPossibleInters, u_pinNrOfIntersections,
                         u_inStartEntry, ClosePolygon != 0);
    });
}

namespace {

// Sizes the per-row array for `rows` entries (rows computed in 64 bits by the caller).
void SizeRowArray(int** perRow, int* perRowCapacity, long long rows)
{
    if (!perRow || !perRowCapacity)
        Raise(OMBRA_E_NULLPOINTER, __LINE__);
    // An array of exactly the right size is reused with its old contents; otherwise a new one
    // replaces it uncopied and uninitialised. Both are fine because the scans set each slot to 0
    // before filling it.
    if (*perRowCapacity == rows)
        return;
    int* made = nullptr;
    if (rows > 0) {
        made = static_cast<int*>(CoTaskMemAlloc(sizeof(int) * static_cast<size_t>(rows)));
        if (!made)
            Raise(OMBRA_E_OUTOFMEMORY, __LINE__);
    }
    CoTaskMemFree(*perRow);
    *perRow = made;
    *perRowCapacity = static_cast<int>(rows);
}

}  // namespace

// Rounds the ends just as EdgeRecords does, so the span covers every column in which the edge can
// leave a record.
std::vector<CCoordPolygon::EdgeSpan> CCoordPolygon::ColumnSpans() const
{
    std::vector<EdgeSpan> spans;
    const int n = m_inNrOfPoints;
    spans.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const int j = i + 1 < n ? i + 1 : 0;
        double ax = m_pXMM[i] * m_dbResX, bx = m_pXMM[j] * m_dbResX;
        if (ax > bx)
            std::swap(ax, bx);
        const int rax = RoundTo<int>(ax), rbx = RoundTo<int>(bx);
        // The swap above does nothing when an end is not a number, so the rounded ends are ordered
        // once more here.
        spans.push_back({std::min(rax, rbx), std::max(rax, rbx), i});
    }
    // The walk in CalcMultiInterSectionsX takes spans in with a single advancing index, which
    // needs them ordered by first column. Ties may come in any order.
    std::sort(spans.begin(), spans.end(), [](const EdgeSpan& a, const EdgeSpan& b) { return a.lo < b.lo; });
    return spans;
}

std::vector<CCoordPolygon::EdgeSpan> CCoordPolygon::RowSpans(bool* usable) const
{
    std::vector<EdgeSpan> spans;
    *usable = std::isfinite(m_dbResY) && m_dbResY > 0;
    const int n = m_inNrOfPoints;
    for (int i = 0; i < n && *usable; ++i) {
        const int j = i + 1 < n ? i + 1 : 0;
        const double yi = m_pYMM[i], yj = m_pYMM[j];
        if (!std::isfinite(yi) || !std::isfinite(yj)) {
            *usable = false;
            break;
        }
        if (yi == yj)
            continue;  // passed over by every row
        // The extra row on either side absorbs differences between y * resolution here and row /
        // resolution in RowIntersections, which makes the exact test again. At resolution 1, an
        // edge from 2.3 to 4.6 gets rows 1 to 6.
        const int lo = TruncateTo<int>(std::floor(std::min(yi, yj) * m_dbResY) - 1);
        const int hi = TruncateTo<int>(std::ceil(std::max(yi, yj) * m_dbResY) + 1);
        spans.push_back({lo, hi, i});
    }
    if (!*usable)
        return {};
    std::sort(spans.begin(), spans.end(), [](const EdgeSpan& a, const EdgeSpan& b) { return a.lo < b.lo; });
    return spans;
}

HRESULT CCoordPolygon::CalcMultiInterSectionsX(int u_inStartPosX, int u_inEndPosX, int** u_ppinIntersection,
                                               int* u_pinNrOfPossibleInters, int** u_ppinIntersectionsperRow,
                                               int* u_pinNrOfPossibleRow, int* u_pinNrOfRow,
                                               int* u_pinNrOfTotalIntersections, int* u_pinNrRowsWithIntersection,
                                               char /*ClosePolygon*/)
{
    // Columns are appended one behind the other in the shared buffer, with their counts in the
    // per-row array: after counts of 2 and 4 the third column starts at entry 6. An exception in
    // any column ends the scan before the totals are written, in contrast to the row form.
    return SCAN_BODY({
        const long long rows = static_cast<long long>(u_inEndPosX) - u_inStartPosX + 1;
        if (rows > std::numeric_limits<int>::max())
            Raise(OMBRA_E_INVALIDVALUE, __LINE__);
        if (rows <= 0) {
            // An empty range has no rows; nothing is touched.
            if (u_pinNrOfRow)
                *u_pinNrOfRow = 0;
            if (u_pinNrOfTotalIntersections)
                *u_pinNrOfTotalIntersections = 0;
            if (u_pinNrRowsWithIntersection)
                *u_pinNrRowsWithIntersection = 0;
            return;
        }
        SizeRowArray(u_ppinIntersectionsperRow, u_pinNrOfPossibleRow, rows);
        // Each edge can only meet the columns between its rounded ends; the columns are walked
        // with the edges whose span holds them, which gives every column the same records as a
        // walk over all edges.
        // The live edges are kept in the order of their last crossing, so that a column's
        // records come nearly sorted from the previous column's order (a column's records are
        // sorted whole, so their order does not change the result).
        std::vector<EdgeSpan> spans = ColumnSpans();
        size_t next = 0;
        struct LiveEdge {
            EdgeSpan span;
            int value;  // the value of its last record; new edges go last
        };
        std::vector<LiveEdge> live;
        std::vector<int> active, values;
        int total = 0, withValues = 0;
        for (long long k = 0; k < rows; ++k) {
            const int p = static_cast<int>(u_inStartPosX + k);
            while (next < spans.size() && spans[next].lo <= p)
                live.push_back({spans[next++], std::numeric_limits<int>::max()});
            // The edges that end before the column leave; the others keep their order.
            active.clear();
            values.clear();
            size_t kept = 0;
            for (const LiveEdge& e : live) {
                if (e.span.hi < p)
                    continue;
                // Compacts in place: kept does not run ahead of the element being read, so nothing
                // unread is overwritten. The active and values lists are filled in step and share
                // their indices with live.
                live[kept++] = e;
                active.push_back(e.span.edge);
                values.push_back(e.value);
            }
            live.resize(kept);
            // The reference stays valid during the call, which may replace the intersection buffer
            // but not the per-row array.
            int& slot = (*u_ppinIntersectionsperRow)[k];
            slot = 0;
            ColumnIntersections(p, u_ppinIntersection, u_pinNrOfPossibleInters, &slot, total, &active, &values);
            for (size_t e = 0; e < live.size(); ++e) {
                // The value must be stored before the insertion step. The swaps reach no further
                // than index e, so live[e] still belongs to values[e] when its turn comes.
                live[e].value = values[e];
                for (size_t m = e; m > 0 && live[m].value < live[m - 1].value; --m)
                    std::swap(live[m], live[m - 1]);
            }
            if (slot != 0)
                ++withValues;
            total += slot;
        }
        if (u_pinNrOfTotalIntersections)
            *u_pinNrOfTotalIntersections = total;
        if (u_pinNrRowsWithIntersection)
            *u_pinNrRowsWithIntersection = withValues;
        if (u_pinNrOfRow)
            *u_pinNrOfRow = static_cast<int>(rows);
    });
}

HRESULT CCoordPolygon::CalcMultiIntersectionsY(int u_inStartPosY, int u_inEndPosY, int** u_ppinIntersections,
                                               int* u_pinNrOfPossibleInters, int** u_ppinNrOfIntersectionsperLine,
                                               int* u_pinNrOfPossibleLines, int* u_pinNrOfLines,
                                               int* u_pinNrOfTotalIntersections, int* u_pinNrLinesWithIntersection,
                                               char ClosePolygon)
{
    // Has the same buffer layout as the column form, each row starting at the running total. The
    // total and the per-row counts must agree, since a reader finds a row's values by adding up
    // the counts before it.
    return SCAN_BODY({
        const long long rows = static_cast<long long>(u_inEndPosY) - u_inStartPosY + 1;
        if (rows > std::numeric_limits<int>::max())
            Raise(OMBRA_E_INVALIDVALUE, __LINE__);
        if (rows <= 0) {
            if (u_pinNrOfLines)
                *u_pinNrOfLines = 0;
            if (u_pinNrOfTotalIntersections)
                *u_pinNrOfTotalIntersections = 0;
            if (u_pinNrLinesWithIntersection)
                *u_pinNrLinesWithIntersection = 0;
            return;
        }
        SizeRowArray(u_ppinNrOfIntersectionsperLine, u_pinNrOfPossibleLines, rows);
        // Rows are walked with the edges whose y span (widened by a row) holds them, in edge
        // order, so every row sees the edges the single-row form would not pass over, in its
        // order. Values that are not finite fall back to the walk over all edges.
        bool useSpans = false;
        std::vector<EdgeSpan> spans = RowSpans(&useSpans);
        size_t next = 0;
        std::vector<EdgeSpan> live;
        std::vector<int> active;
        int total = 0, withValues = 0;
        for (long long k = 0; k < rows; ++k) {
            const int p = static_cast<int>(u_inStartPosY + k);
            if (useSpans) {
                while (next < spans.size() && spans[next].lo <= p)
                    live.push_back(spans[next++]);
                // Entries enter by their first row and leave once their last row has passed, so
                // the list holds just the edges whose widened span contains row p.
                live.erase(std::remove_if(live.begin(), live.end(), [p](const EdgeSpan& e) { return e.hi < p; }),
                           live.end());
                active.clear();
                for (const EdgeSpan& e : live)
                    active.push_back(e.edge);
                // The live list is ordered by first row, but RowIntersections must see rising edge
                // indices: padding an odd count repeats the last crossing found, which would
                // differ in another order.
                std::sort(active.begin(), active.end());
            }
            int& slot = (*u_ppinNrOfIntersectionsperLine)[k];
            slot = 0;
            // A failing row does not end the scan; it counts what it left in its slot.
            try {
                RowIntersections(p, u_ppinIntersections, u_pinNrOfPossibleInters, &slot, total, ClosePolygon != 0,
                                 useSpans ? &active : nullptr);
            } catch (COmbraException* e) {
                e->Delete();
            }
            if (slot != 0)
                ++withValues;
            total += slot;
        }
        if (u_pinNrOfTotalIntersections)
            *u_pinNrOfTotalIntersections = total;
        if (u_pinNrLinesWithIntersection)
            *u_pinNrLinesWithIntersection = withValues;
        if (u_pinNrOfLines)
            *u_pinNrOfLines = static_cast<int>(rows);
    });
}

HRESULT CCoordPolygon::IsPointInside(ICoordPair* u_pPoint, char* u_pboInside)
{
    // The point's pixel x selects the column and its y is compared with the stretches, ends
    // included, so a point on the outline is inside. With the values 0, 10, 20, 30, a y of 10 is
    // inside and 15 is not. An empty polygon contains nothing, while inconsistent records raise
    // 4500 instead of giving an answer.
    return SCAN_BODY({
        if (!u_pPoint || !u_pboInside)
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        int x = 0, y = 0;
        ThrowIfFailed(u_pPoint->GetXFP(&x), u_pPoint);
        ThrowIfFailed(u_pPoint->GetYFP(&y), u_pPoint);
        // The column's stretches, as CalcIntersectionsX delivers them, straight from its scratch.
        ColumnRecords(x, m_scanRecords);
        const std::vector<int>& values = m_scanValues;
        if (!ColumnValues(m_scanRecords, m_scanValues))
            m_scanValues.clear();
        bool inside = false;
        for (size_t k = 0; k + 1 < values.size() && !inside; k += 2)
            inside = values[k] <= y && y <= values[k + 1];
        *u_pboInside = inside ? 1 : 0;
    });
}

HRESULT CCoordPolygon::ClipWithRectanglePolygon(ICoordPair* u_ppLowerleft, ICoordPair* u_ppUpperRight,
                                                ICoordPolygon* u_ppResult)
{
    // Liang-Barsky clipping of a closed polygon. Each edge is a parameter t from 0 at its start to
    // 1 at its end, and the t values at which it passes the four window sides decide which points
    // to emit. Window corners are emitted too where the outline goes round them outside, so the
    // result stays closed along the window's border. The lower-left pair must hold the smaller
    // coordinates.
    return SCAN_BODY({
        if (!u_ppLowerleft || !u_ppUpperRight || !u_ppResult)
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        ULONG id = 0;
        ThrowIfFailed(u_ppResult->GetID(&id), u_ppResult);
        // Emptying the result would empty the source.
        if (id == m_idEntry.id)
            Raise(OMBRA_E_INVALIDVALUE, __LINE__);
        double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
        ThrowIfFailed(u_ppLowerleft->GetXMM(&xmin), u_ppLowerleft);
        ThrowIfFailed(u_ppLowerleft->GetYMM(&ymin), u_ppLowerleft);
        ThrowIfFailed(u_ppUpperRight->GetXMM(&xmax), u_ppUpperRight);
        ThrowIfFailed(u_ppUpperRight->GetYMM(&ymax), u_ppUpperRight);

        CComPtr<ICoordPair> pair;
        ThrowIfFailedChecked(pair.CoCreateInstance(CLSID_CoordPair, nullptr, CLSCTX_INPROC_SERVER), nullptr);
        ThrowIfFailed(pair->SetRes(m_dbResX, m_dbResY), pair);
        ThrowIfFailed(u_ppResult->RemoveAllPoints(), u_ppResult);
        ThrowIfFailed(u_ppResult->SetRes(m_dbResX, m_dbResY), u_ppResult);
        auto emit = [&](double x, double y) {
            ThrowIfFailed(pair->SetMM(x, y), pair);
            ThrowIfFailed(u_ppResult->AddPoint(pair), u_ppResult);
        };
        const int n = m_inNrOfPoints;
        for (int i = 0; i < n; ++i) {
            const int j = i + 1 < n ? i + 1 : 0;
            const double x1 = m_pXMM[i], y1 = m_pYMM[i];
            const double dx = m_pXMM[j] - x1, dy = m_pYMM[j] - y1;
            double xIn, xOut, yIn, yOut;
            // Picks the window sides by direction: xIn is passed first, xOut second. A vertical
            // edge passes neither, but one to the right of the window must get xmax as xOut, since
            // the corner emitted at the end has to lie on its own side.
            if (dx > 0 || (dx == 0 && x1 > xmax)) {
                xIn = xmin;
                xOut = xmax;
            } else {
                xIn = xmax;
                xOut = xmin;
            }
            if (dy > 0 || (dy == 0 && y1 > ymax)) {
                yIn = ymin;
                yOut = ymax;
            } else {
                yIn = ymax;
                yOut = ymin;
            }
            // An edge parallel to this pair of sides is given an exit far ahead when it lies
            // between them and far behind when it does not, which makes the comparisons below work
            // without a special case.
            const double tOutX = dx != 0 ? (xOut - x1) / dx : (xmin <= x1 && x1 <= xmax ? kInfinity : -kInfinity);
            const double tOutY = dy != 0 ? (yOut - y1) / dy : (ymin <= y1 && y1 <= ymax ? kInfinity : -kInfinity);
            const double tOut1 = tOutX < tOutY ? tOutX : tOutY;
            const double tOut2 = tOutX < tOutY ? tOutY : tOutX;
            // Both exits lie behind the start, so the edge is already beyond the window in both
            // directions and contributes no point.
            if (!(tOut2 > 0))
                continue;
            const double tInX = dx != 0 ? (xIn - x1) / dx : -kInfinity;
            const double tInY = dy != 0 ? (yIn - y1) / dy : -kInfinity;
            const double tIn2 = tInX < tInY ? tInY : tInX;
            // The edge leaves one pair of sides before it has entered the other, so it misses the
            // window. In a window from 0 to 10, the edge from (5, -10) to (25, 5) exits x at t =
            // 0.25 and enters y at t = 0.67, which emits the corner (10, 0).
            if (tOut1 < tIn2) {
                // No visible part: the edge may still turn around a corner of the window.
                if (0 < tOut1 && tOut1 <= 1) {
                    if (tInX < tInY)
                        emit(xOut, yIn);
                    else
                        emit(xIn, yOut);
                }
            } else if (0 < tOut1 && tIn2 <= 1) {
                // An entry point is needed only when the edge starts outside. A start inside the
                // window has already been emitted as the end of the edge before, or will be by the
                // closing edge.
                if (0 < tIn2) {
                    if (tInX > tInY)
                        emit(xIn, y1 + tInX * dy);
                    else
                        emit(x1 + tInY * dx, yIn);
                }
                // Leaving the window gives the exit point, otherwise the edge's own end is
                // emitted. From (5, 5) to (15, 5) in a window from 0 to 10, tOutX is 0.5 and the
                // point is (10, 5).
                if (tOut1 < 1) {
                    if (tOutX < tOutY)
                        emit(xOut, y1 + tOutX * dy);
                    else
                        emit(x1 + tOutY * dx, yOut);
                } else {
                    emit(m_pXMM[j], m_pYMM[j]);
                }
            }
            // The edge ends beyond both exit sides, so the outline turns round that corner. A
            // vertical edge at x = 12 from y = 5 to 15, in a window from 0 to 10, has tOutY = 0.5
            // and emits (10, 10).
            if (0 < tOut2 && tOut2 <= 1)
                emit(xOut, yOut);
        }
    });
}

HRESULT CCoordPolygon::ClipWithRectangle(ICoordPair* u_ppLowerleft, ICoordPair* u_ppUpperRight)
{
    // The source must be a separate object, because the clipping empties its result before reading
    // the source's points and refuses a result with the source's id.
    return SCAN_BODY({
        CComPtr<ICoordPolygon> clone;
        ThrowIfFailed(Clone(&clone), static_cast<ICoordPolygon*>(this));
        ThrowIfFailed(clone->ClipWithRectanglePolygon(u_ppLowerleft, u_ppUpperRight, this), clone);
    });
}

HRESULT CCoordPolygon::Intersects(ICoordPolygon* pOther, double* u_pIntersection)
{
    // Returns the distance along this path from its first point to the first crossing, or -1 when
    // there is none. Both paths are open, so no edge leads back to the start, and a path with
    // fewer than two points has no crossing.
    return SCAN_BODY({
        if (!pOther || !u_pIntersection)
            Raise(OMBRA_E_NULLPOINTER, __LINE__);
        CComPtr<ICoordPair> pairs[4];
        for (CComPtr<ICoordPair>& pair : pairs) {
            ThrowIfFailedChecked(pair.CoCreateInstance(CLSID_CoordPair, nullptr, CLSCTX_INPROC_SERVER), nullptr);
            ThrowIfFailed(pair->SetRes(m_dbResX, m_dbResY), pair);
        }
        ICoordPair* p1 = pairs[0];
        ICoordPair* p2 = pairs[1];
        ICoordPair* p3 = pairs[2];
        ICoordPair* p4 = pairs[3];
        *u_pIntersection = -1.0;
        int m = 0;
        ThrowIfFailed(pOther->GetNrOfPoints(&m), pOther);
        const int n = m_inNrOfPoints;
        for (int i = 0; i + 1 < n; ++i) {
            double ax = 0, ay = 0, bx = 0, by = 0;
            // This path's millimetres are derived again from its whole pixels, not taken from the
            // stored millimetre arrays.
            ThrowIfFailed(p1->SetFP(m_pXFP[i], m_pYFP[i]), p1);
            ThrowIfFailed(p2->SetFP(m_pXFP[i + 1], m_pYFP[i + 1]), p2);
            ThrowIfFailed(p1->GetMM(&ax, &ay), p1);
            ThrowIfFailed(p2->GetMM(&bx, &by), p2);
            const double d1x = bx - ax, d1y = by - ay;
            // The nearest crossing on this segment wins, not the first one found; a crossing at
            // either path's very last point counts.
            bool found = false;
            double bestS = 0, hitX = 0, hitY = 0;
            const bool lastI = i + 2 == n;
            for (int j = 0; j + 1 < m; ++j) {
                ThrowIfFailed(pOther->GetPoint(j, p3), pOther);
                ThrowIfFailed(pOther->GetPoint(j + 1, p4), pOther);
                double cx = 0, cy = 0, dx = 0, dy = 0;
                ThrowIfFailed(p3->GetMM(&cx, &cy), p3);
                ThrowIfFailed(p4->GetMM(&dx, &dy), p4);
                const double d2x = dx - cx, d2y = dy - cy;
                const double den = d1x * d2y - d1y * d2x;
                // Parallel segments are passed over, including ones that lie on top of each other,
                // so an overlap alone is no crossing.
                if (den == 0)
                    continue;
                // t runs along the other path's segment and s along this one. For (0, 0) to (10,
                // 0) against (4, -5) to (4, 5), den is 100, t is 0.5 and s is 0.4, which puts the
                // crossing at (4, 0).
                const double t = (d1x * (ay - cy) - d1y * (ax - cx)) / den;
                const double s = (d2x * (ay - cy) - d2y * (ax - cx)) / den;
                const bool lastJ = j + 2 == m;
                // Each segment includes its start but not its end, so a crossing at an inner
                // vertex belongs to the segment that begins there and is not found twice. The last
                // segment has no successor and includes its end.
                const bool tOk = t >= 0 && (lastJ ? t <= 1 : t < 1);
                const bool sOk = s >= 0 && (lastI ? s <= 1 : s < 1);
                if (tOk && sOk && (!found || s < bestS)) {
                    found = true;
                    bestS = s;
                    hitX = cx + t * d2x;
                    hitY = cy + t * d2y;
                }
            }
            // Segments are taken in path order, so the first one with a crossing holds the nearest
            // and the search can stop there.
            if (found) {
                *u_pIntersection = LengthOf(0, i) + std::sqrt((hitX - ax) * (hitX - ax) + (hitY - ay) * (hitY - ay));
                return;
            }
        }
    });
}
