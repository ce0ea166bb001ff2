// MathKit's repeat and drop arithmetic and its small numeric services: placing a position into
// a design's repeat under side or head drop, counting drop repeats, cutting spans and
// rectangles at repeat boundaries, the overlay factor, table lookup, 16-bit curve tables,
// nice values, polar geometry, the conversions between view, file and screen positions, and
// the process-wide worker pool.
//
// Terms: W and H are the repeat's width and height in pixels; with side drop each repeat
// column to the right shows the tile shifted down by the drop, with head drop each repeat row
// further down shows it shifted right. mod(a, m) is the floored remainder in [0, m); trunc is
// truncation toward zero. A repeat without drop (DropKind_None) is a repeat with drop 0.
//
// Defined results for any input: products and shifts are formed in 64 bits; every truncation
// of a double outside the int32 range saturates and NaN gives 0; a repeat size of 0 leaves
// that coordinate as given; a zoom that is <= 0 or not finite gives 0 for its coordinate.
// Everything but GetSynchStruct is free of state and safe from any thread; GetSynchStruct is
// safe from any thread too (the pool is built once).
#pragma once

#include <cstdint>

#include "Defines/TypeLibEnums.h"
#include "platform/win32/WinTypes.h"

struct ICoordPair;

// ---- Number helpers --------------------------------------------------------------------------

// Greatest common divisor by Euclid with truncating remainders; the sign follows the remainder
// chain (ggT(4, -6) = -2, ggT(-4, 6) = 2); ggT(a, 0) = a.
int ggT(int a, int b);
// Least common multiple (a / g) * b; 0 when g is 0 or the result leaves int32.
int kgV(int a, int b);
// n!, 0xFFFFFFFF when it does not fit in 32 bits (from 13! on).
unsigned Fakultaet(unsigned n);
// The binomial coefficient; 1 when n <= k; 0xFFFFFFFF when it does not fit in 32 bits.
unsigned NUeberK(unsigned n, unsigned k);

// ---- Repeat index of one coordinate ----------------------------------------------------------

// Index of the repeat of size rep holding pos. unit only selects how negative positions are
// rounded: unit >= 1 counts -1 ... -rep into repeat -1, else positions are first moved by unit.
// A repeat that truncates to 0 gives index 0.
int GetRapport(double pos, double rep, double unit);
// The position inside the repeat (0 ... rep - 1), with the repeat's index written to *index
// (when given). A repeat that truncates to 0 gives trunc(pos) and index 0.
int SetInRappAndCalcRapp(double pos, double rep, double unit, int* index);
// The number of repeats n (2 ... 20) after which a head drop of `drop` closes in a height h:
// 1 for drop 0, -1 when no n up to 20 closes it (a drop above h never does).
int CalcNrOfHDropRepeats(unsigned h, unsigned drop);

// ---- Cutting spans ---------------------------------------------------------------------------

// Cuts a span of len starting at pos1 in a repeat of rep1 and at pos2 in a repeat of rep2 at
// both boundaries; the span is assumed to cross each at most once. parts needs room for 3.
void CalcParts(int rep1, int pos1, int rep2, int pos2, int len, int* count, int* parts);
// Cuts a span of len starting at pos at every boundary of a repeat of rep. parts needs room for
// len / rep + 2 values. rep <= 0: count 0 and parts[0] = len.
void CalcParts2(int rep, int pos, int len, int* count, int* parts);

// ---- Placing positions into the repeat -------------------------------------------------------

// Side drop: outX = mod(x, W), outY = mod(y - floor(x / W) * drop, H); head drop the mirror;
// DropKind_None places with drop 0; any other kind leaves the position unchanged.
void SetInRapp(int x, int y, unsigned W, unsigned H, unsigned drop, _EDropKind kind, int* outX, int* outY);
// The same with a drop length times a resolution (resY for side drop, resX for head drop); the
// shift for k repeats is trunc(drop * res * k).
void SetInRappDb(int x, int y, unsigned W, unsigned H, double drop, double resX, double resY, _EDropKind kind,
                 int* outX, int* outY);

// The pieces of the W x H tile that the plane rectangle (x, y, w, h) covers, in tile
// coordinates: piece i is (xs[i], ys[i], ws[i], hs[i]). Each array needs room for 5 pieces.
// For w <= W and h <= H the pieces cover exactly the tile pixels the rectangle's pixels are
// placed on, without overlap. wholeTile with w >= W or h >= H gives (0, 0, W, H). A wider
// rectangle that the drop staggers gives the whole tile too. A drop at or above the tile's
// size is reduced modulo it first. Any kind but side, head and none: count 0.
void CalcPosAndSizeInRepBuffer(int x, int y, unsigned w, unsigned h, unsigned W, unsigned H, _EDropKind kind,
                               int drop, int* count, int* xs, int* ws, int* ys, int* hs, bool wholeTile);
// The pieces of the tile the rectangle does not cover, each tile pixel in exactly one piece.
// Arrays of 5 pieces. When the covering pieces are not exact (see above) the count is 0 and
// piece 0 holds the whole tile, not counted.
void CalcPosAndSizeInRepBufferInv(int x, int y, unsigned w, unsigned h, unsigned W, unsigned H, _EDropKind kind,
                                  int drop, int* count, int* xs, int* ws, int* ys, int* hs);

// ---- Interpolation, curves, nice values, plane geometry --------------------------------------

// The overlay factor for value from a table of n factors in percent, entry k for value k * 100,
// as a fraction; linear between entries, the end entries beyond them. n <= 0 or no table: 0.
float GetInterpolatedOverlayFactor(int value, const double* factors, int n);
// Piecewise linear lookup in a rising or falling table; outside it (and for n = 1) the y of the
// nearest x. n = 0 or a missing table gives 0.0.
double GetLinearInterpoliertenWert(const double* xs, const double* ys, unsigned n, double x);
// The shape-preserving cubic (PCHIP) through the n points (xs[i], ys[i]) at x; see
// INTERPOLATION.md beside this header. Points whose x is not above the previous point's, or
// whose y is NaN, are skipped; 1 point gives a constant, none gives 0; outside the points the
// end values hold.
double MathKitInterpolate(const double* xs, const double* ys, int n, double x);
// Fills table with `count` pairs (x, y) of 16-bit values, x = 0 ... count - 1: y of the first
// control point up to its x, the interpolated curve (truncated, limited to 0 ... maxValue, at
// most 65535) up to the last control point's x, then the last point's y. points holds n values,
// two per control point; an odd n's last value is ignored; without a control point y is 0.
// table needs room for count pairs (2 * count values).
void CurveInterpolation(int n, const uint16_t* points, int count, int maxValue, uint16_t* table);
// One step of the value's decade above and below the step multiple that truncating v gives.
double GetNiceGreaterValue(double v);
double GetNiceSmallerValue(double v);
// The polar point (length, angle in degrees) as x = cos * length, y = sin * length.
void GetPosition(double length, double angle, double* x, double* y);
// The same written to the pair with SetMM; a failure throws the pair's COmbraException, a null
// pair throws COmbraException 7.
void GetPosition(double length, double angle, ICoordPair* pair);
// Direction from point 1 to point 2 in degrees, 0 <= a < 360; equal points give 90.
double GetAngle(double x1, double y1, double x2, double y2);
// The same in radians, 0 <= a < 2 pi.
double GetAngleRad(double x1, double y1, double x2, double y2);
double GetLength(double x1, double y1, double x2, double y2);

// ---- View, file and screen positions ---------------------------------------------------------
// One repeat takes RW = trunc(W * zoomX) by RH = trunc(H * zoomY) view pixels. inRepeat folds
// the result into one repeat, taking the drop into account. Kinds other than side, head and
// none give (0, 0); FPToSnappedSP writes nothing for them.

void VPToFP(int vx, int vy, int* fx, int* fy, unsigned W, unsigned H, unsigned drop, _EDropKind kind, double zoomX,
            double zoomY, bool inRepeat);
// The drop is a length times a resolution, rounded to the nearest pixel per repeat.
void VPToFPDb(int vx, int vy, int* fx, int* fy, unsigned W, unsigned H, double drop, double resX, double resY,
              _EDropKind kind, double zoomX, double zoomY, bool inRepeat);
void FPToVP(int fx, int fy, int* vx, int* vy, unsigned W, unsigned H, unsigned drop, _EDropKind kind, double zoomX,
            double zoomY, bool inRepeat);
// File to screen: the view position less the scroll origin, flipped in a window of `height`
// rows when flipY is set, and, with centre, moved onto the middle of a zoomed pixel. The drop
// is not used.
void FPToSnappedSP(int fx, int fy, int* sx, int* sy, int originX, int originY, unsigned height, unsigned W,
                   unsigned H, unsigned drop, _EDropKind kind, double zoomX, double zoomY, unsigned char centre,
                   bool flipY);
// The same for the n points of fxs, fys into (*sxs)[k], (*sys)[k]; n < 1 writes nothing.
void FPToSnappedSP(const int* fxs, const int* fys, int n, int** sxs, int** sys, int originX, int originY,
                   unsigned height, unsigned W, unsigned H, unsigned drop, _EDropKind kind, double zoomX, double zoomY,
                   unsigned char centre, bool flipY);
// The largest rectangle of the file's aspect (fileW / factorX : fileH / factorY) inside the
// view size. Zero divisors give 0 x 0.
void AdaptFileSizeToViewSizeForViewSize(unsigned fileW, unsigned fileH, unsigned viewW, unsigned viewH,
                                        double factorX, double factorY, unsigned* outW, unsigned* outH);
// Keeps one file dimension and gives the rectangle the view's aspect. Zero divisors give 0 x 0.
void AdaptFileSizeToFileSizeForViewSize(unsigned fileW, unsigned fileH, unsigned viewW, unsigned viewH,
                                        double factorX, double factorY, unsigned* outW, unsigned* outH);

// ---- The worker pool -------------------------------------------------------------------------
// One process-wide pool of worker threads and completion events for callers that split work
// into tasks. To run a task a caller chooses an idle worker (idle 1) and a free event record
// (free 1) under its own lock, marks them used (idle 0, free 0), stores the task and the record
// in the worker, signals the worker's wake event and later waits on the record's event; it
// releases the record itself. The worker runs the task, stores idle = 1 (release) and then
// signals, so a caller whose wait returned sees idle 1. A task that throws still signals.
// Records whose flag is 0 could not be made and must not be used. The flags are plain int32
// fields; read and write them with std::atomic_ref when other threads may touch them.

// A unit of work; Run is its first virtual operation.
class CSynchTask {
public:
    virtual void Run() = 0;
    virtual ~CSynchTask() = default;
};

struct SynchEventRecord {
    int32_t free;  // 1 = free; 0 = in use, or its event could not be made
    HANDLE event;  // auto-reset, signalled once per finished task
};

struct SynchWorker {
    int32_t idle;             // 1 = idle and usable; 0 = busy, or its event or thread could not be made
    HANDLE wakeEvent;         // auto-reset; signal it to run `task`
    SynchEventRecord* event;  // the record signalled when the task is done
    CSynchTask* task;         // the task to run
};

struct SynchStruct {
    int32_t reserved;       // 0
    int32_t extraWorkers;   // 8
    SynchWorker* workers;   // processors + 8 records, or null
    int32_t processors;     // CPUs in the process affinity; 0 when the worker array could not be made
    SynchEventRecord* events;  // processors + 15 records, or null
    int32_t eventCount;     // processors + 15; 0 without workers or with one processor
};

// The pool of the process, built on the first call for the CPUs of the process affinity (or
// the processor-count override of platform/win32/SystemInfo.h while it is set); later calls
// return the same pointer. It is stopped when MathKit is unloaded.
SynchStruct* GetSynchStruct();
