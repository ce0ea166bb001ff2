// The advance strategies of the multi-beam job.
#include "Station/en8io/Advance.h"

#include <cmath>
#include <cstring>
#include <new>

#include "Station/TrvFle32/TrvFle32.h"
#include "Station/TrvFle32/buffer/Buffer.h"
#include "Station/en8io/MultibeamTheFiles.h"
#include "Station/en8io/detail/LibraryState.h"
#include "Station/en8io/detail/MultibeamSetup.h"
#include "Station/hwconf32/Hwconf32.h"
#include "Station/trverr32/Trverr32.h"
#include "platform/ports/Trvasm32.h"
#include "platform/trvutils/Trvuti32.h"

using en8io::State;
namespace setting = en8io::multibeam_setup;

namespace {

// Turns the job's block counter into output rows, pattern bytes and head movements, with a class
// for each way of spreading the work over the valves. PositionOfThisValve gives a valve's output
// row, CalcNextRow turns it into an input position kept in the job, and CreateFullPatternRow reads
// from that position, so the calls have to come in this order. CalcSteps and FinishFile supply the
// head's advance in spindle steps or as direct moves. Positions, rows and step totals live in the
// job and in State().run, while a strategy object keeps its own resolutions, buffers and rounding
// carry. The end checks only ever set *end to 1, so the caller has to clear it first.
constexpr double kLowestResolution = 5.0;
constexpr double kApproachMM = 3.0;
constexpr WORD kTypeNeedingScreenPosition = 34;
constexpr double kSmallestScreenPosition = 60.0;

// Converting a double that does not fit the integer type is undefined in C++, so NaN, infinity and
// values of 9e18 or more in size give 0 instead.
long long Trunc(double value)
{
    return std::isfinite(value) && std::fabs(value) < 9e18 ? static_cast<long long>(value) : 0;
}

// A step count is a DWORD: negative, non-finite or too large values become 0, which means no
// movement. The fraction is cut off, so callers that want rounding add 0.5 and take the floor
// first.
DWORD TruncSteps(double value)
{
    return std::isfinite(value) && value > 0.0 && value < 4294967296.0 ? static_cast<DWORD>(value) : 0;
}

bool OneChannelActive() { return HDWSETUP_GetSetupValue(setting::kValveCount) == 1.0; }

// Gives nullptr without a setup or with an index beyond the file table, so callers have to test
// the handle before they use it.
HTRV CurrentFile()
{
    const CEngraveSetup* setup = State().setup;
    const DWORD index = State().run.fileIndex;
    return setup != nullptr && index < kMaxEngraveFiles ? setup->hFiles[index] : nullptr;
}

// The comparison is >=, so an index beyond the file count, or a setup with no files, also counts
// as the last file.
bool LastFile()
{
    const CEngraveSetup* setup = State().setup;
    return setup != nullptr && State().run.fileIndex + 1 >= setup->wFileCount;
}

}  // namespace

// --- Spiral block move ----------------------------------------------------------------------

CAdvanceSpirBlockmove::CAdvanceSpirBlockmove(CMultibeamTheFiles& job) : m_job(job)
{
    TRVERROR_WriteToLOGFile("Konstruktor CAdvanceSpirBlockmove  \n");
    m_job.SetResolutionsToBeSet();
}

CAdvanceSpirBlockmove::~CAdvanceSpirBlockmove()
{
    delete[] m_pRow;
    TRVERROR_WriteToLOGFile("Destruktor CAdvanceSpirBlockmove  \n");
}

// Matters only with the exposure light on and in the last file; otherwise the travel counts as
// done. There the head has to pass the total width plus the valve spread, the first value of the
// expose geometry and a fixed 30 before the end checks may stop the job.
int CAdvanceSpirBlockmove::IsExposureTravelDone()
{
    if (m_job.GetExposureLightFlag() != 1)
        return 1;
    if (!LastFile())
        return 1;
    double first = 0.0;
    double second = 0.0;
    m_job.GetExposeGeometry(&first, &second);
    const double limit = (static_cast<double>(m_job.UsedValves()) + m_job.StartOffset()) * m_job.Factor() /
                             GetResXForAdvance() +
                         State().run.totalWidth + first + 30.0;
    return State().run.headPosition > limit ? 1 : 0;
}

// Runs once per strategy object, at the first request for a resolution, and keeps both results.
// The getters rely on this, so a change of file or setup values after that call has no effect on
// the same object.
void CAdvanceSpirBlockmove::ComputeResolutions()
{
    if (m_bResolutionsDone)
        return;
    m_bResolutionsDone = true;
    const HTRV file = CurrentFile();
    // The file's resolutions are set only in the first repetition; later ones skip SetXResolutions
    // and go straight on to the calculation. Without a file, or when the call fails, both
    // resolutions stay at the lowest value.
    if (m_job.ResolutionsToBeSet() && State().run.repetition == 0 && (file == nullptr || !m_job.SetXResolutions(file))) {
        m_dbResM = kLowestResolution;
        m_dbResA = kLowestResolution;
        return;
    }
    const double factor = m_job.Factor();
    if (HDWSETUP_GetSetupValue(setting::kOutputResXIsFileResX) == 0.0) {
        const double measured = m_job.MeasuredValveDistance();
        const double distance = m_job.ValveDistance();
        // Resolution is the factor divided by a valve distance: factor 4 and a distance of 0.4
        // give 10. The measured distance serves the multibeam value, the nominal one the advance.
        // A distance of 0 would divide by zero and takes the lowest resolution instead.
        m_dbResM = measured != 0.0 ? factor / measured : kLowestResolution;
        m_dbResA = distance != 0.0 ? factor / distance : kLowestResolution;
    } else {
        double resolution = kLowestResolution;
        if (file != nullptr)
            TRVFILE_GetParameter(file, 5, resolution);
        m_dbResM = resolution;
        m_dbResA = resolution;
    }
    // The negated comparison also catches NaN. The advance resolution is raised to the lowest
    // value, while the multibeam resolution below is replaced only when it is not a positive
    // finite number, so it may stay under 5.
    if (!(m_dbResA >= kLowestResolution))
        m_dbResA = kLowestResolution;
    if (!std::isfinite(m_dbResM) || m_dbResM <= 0.0)
        m_dbResM = kLowestResolution;
}

double CAdvanceSpirBlockmove::GetResXForMultibeam()
{
    ComputeResolutions();
    return m_dbResM;
}

double CAdvanceSpirBlockmove::GetResXForAdvance()
{
    ComputeResolutions();
    return m_dbResA;
}

// Turns output rows into whole spindle steps and carries the rounding rest to the next call, so
// that the error does not add up. With resolution 10 and an ascent of 0.03 mm a step, one row is
// 0.1 mm: the first call gives 3 steps and carries 0.01, the second gives 4 and carries -0.01, the
// third gives 3. That makes 10 steps for 0.3 mm. A negative carry is therefore normal.
DWORD CAdvanceSpirBlockmove::StepsFor(double rows)
{
    const double ascent = m_job.m_dbSpindleAscent;
    if (!(ascent > 0.0))
        return 0;
    m_dbCarry += rows / GetResXForAdvance();
    const DWORD steps = TruncSteps(std::floor(m_dbCarry / ascent + 0.5));
    m_job.m_dwStepsTotal += steps;
    m_dbCarry -= ascent * steps;
    return steps;
}

DWORD CAdvanceSpirBlockmove::CalcSteps() { return StepsFor(1.0); }

// Returns 1 when the row does not fit and records the error, so the caller can simply leave with 0
// before it writes to the destination. A row of exactly the available length fits.
int CAdvanceSpirBlockmove::TooShort(DWORD wanted, DWORD available)
{
    if (wanted <= available)
        return 0;
    TRVERROR_WriteToLOGFile(
        "CAdvanceSpirBlockmove::CreateFullPatternRow destination buffer too short, wanted: %ld, available %ld Pixel Y\n",
        static_cast<LONG>(wanted), static_cast<LONG>(available));
    EN8IO_RECORD_ERROR(4002);
    return 1;
}

// In a block the valves lie f rows apart and fill the gaps in f passes; then the whole head jumps
// by v * f rows. With f = 4, v = 8 and b = 5, one block is complete (32 rows) and the second pass
// of the next one runs: valve 0 is at row 33, valve 1 at 37.
long long CAdvanceSpirBlockmove::PositionOfThisValve(DWORD valve)
{
    const long long b = m_job.BlocksLoaded();
    // The factor is a divisor here, so 0 is replaced by 1.
    const long long f = m_job.Factor() != 0 ? m_job.Factor() : 1;
    const long long v = m_job.UsedValves();
    return (b / f) * v * f + (b % f) + static_cast<long long>(valve) * f;
}

// Takes a signed row because the interlaced and single strategies start with rows below 0. The
// total itself is already out of range.
int CAdvanceSpirBlockmove::IsOutOfRange(long long row) const
{
    return row < 0 || row >= static_cast<long long>(m_job.TotalOutputRows()) ? 1 : 0;
}

void CAdvanceSpirBlockmove::CalcNextRow()
{
    // The position is taken from the valve's output row, so that no rounding builds up.
    const double row = static_cast<double>(PositionOfThisValve(m_job.CurrentValve()));
    m_job.m_dbPosition = m_job.RappEndeFangen(m_job.m_dbStartPosition + row * m_job.m_dbStep);
    // Entry 2 is the row that CreateFullPatternRow reads and entry 1 the one before it, so the old
    // value has to be moved before the new one is stored.
    m_job.m_adwRow[1] = m_job.m_adwRow[2];
    m_job.m_adwRow[2] = static_cast<DWORD>(m_job.m_dbPosition);
}

// A negative position is raised to 0 before the conversion, which would otherwise wrap to a huge
// DWORD. The result goes to the raster call as the output row, beside the input row from
// m_adwRow[2].
DWORD CAdvanceSpirBlockmove::GetCurrentRow()
{
    const long long row = PositionOfThisValve(m_job.CurrentValve());
    return static_cast<DWORD>(row > 0 ? row : 0) + m_job.m_dwFirstRowOfFile;
}

// Builds the bytes of one valve row from the input row chosen by CalcNextRow. Grey data is
// rastered to m_dwPixy bytes, other data is copied at the length read. A return of 0 can mean a
// row outside the range as well as a failure, so only the error state tells them apart.
int CAdvanceSpirBlockmove::CreateFullPatternRow(BYTE* destination, DWORD destinationLength, int inRange)
{
    CMultibeamTheFiles& job = m_job;
    // The row length is set even for a cleared row, and the clearing stops at the end of a shorter
    // destination.
    if (!inRange) {
        const DWORD length = job.GetBytesPerValveRow();
        std::memset(destination, 0, length < destinationLength ? length : destinationLength);
        job.m_dwRowLength = length;
        return 0;
    }
    DWORD read = 0;
    const int data = job.ReadOneRow(job.m_adwRow[2], &read);
    if (TRVERROR_IsError())
        return 0;
    DWORD length = 0;
    DWORD set = 0;
    if (job.IsGreyFile()) {
        length = job.m_dwPixy;
        if (data) {
            if (TooShort(length, destinationLength))
                return 0;
            // With the tick active the row is not rastered but stretched from the bytes read to
            // the output length, then inverted. The set count passed to CountRow stays 0 on this
            // path.
            if (job.IsTickActive() == 1) {
                ASM_Zoom(job.m_pWorkData, job.m_pOutputData, static_cast<int>(length),
                         static_cast<double>(read) / length, 1);
                ASM_InvertGRTBuffer(job.m_pOutputData, static_cast<int>(length));
            } else if (!TRVRST_RasterOneRow(job.m_pWorkData, job.m_pOutputData, job.m_adwRow[2], GetCurrentRow(), &set)) {
                TRVERROR_WriteToLOGFile("Error in TRVRST_RasterOneRow \n");
                EN8IO_RECORD_ERROR_IF_NONE(1021);
                return 0;
            }
            std::memcpy(destination, job.m_pOutputData, length);
        } else {
            std::memset(destination, 0, length < destinationLength ? length : destinationLength);
        }
    } else {
        length = read;
        if (TooShort(length, destinationLength))
            return 0;
        if (data) {
            std::memcpy(destination, job.m_pWorkData, length);
            // The work row holds the design inverted: back to set = 255 before counting.
            ASM_InvertGRTBuffer(destination, static_cast<int>(length));
            int n = 0;
            ASM_GetSettedPixelGRT(destination, static_cast<int>(length), &n);
            set = n > 0 ? static_cast<DWORD>(n) : 0;
        } else {
            std::memset(destination, 0, length);
        }
    }
    job.m_dwRowLength = length;
    return job.CountRow(destination, length, set, inRange);
}

// A distance of 0 counts as success, so callers may pass a difference without testing it. The
// direction comes from `right`, never from the sign of mm, so callers pass the absolute distance.
// High speed is switched off again whether or not the move succeeded.
int CAdvanceSpirBlockmove::MoveHead(double mm, int right)
{
    if (!(mm > 0.0) || !std::isfinite(mm))
        return 1;
    TRVDEVIC_SetSMSpeedHigh(1);
    const BOOL moved = TRVDEVIC_GoDefinedDirection(static_cast<WORD>(right ? 1 : 0), mm, 1);
    TRVDEVIC_SetSMSpeedHigh(0);
    return moved ? 1 : 0;
}

int CAdvanceSpirBlockmove::MoveToEngStartXPosition(double* distance)
{
    *distance = m_job.GetScreenStartPos();
    // With several channels the head must also travel from the first channel in use to the last
    // one. With 8 channels, offset 0, factor 4 and resolution 10, this adds 7 * 4 / 10 = 2.8 mm. A
    // single channel needs no such shift.
    if (OneChannelActive())
        TRVERROR_WriteToLOGFile("CAdvanceSpirBlockmove::MoveToEngStartXPosition only one channel is active \n");
    else
        *distance += (static_cast<double>(m_job.HeadChannels()) - m_job.StartOffset() - 1.0) * m_job.Factor() /
                     GetResXForAdvance();
    en8io::ShowStatus(3002);
    TRVUTILS_StepCorrSetEngrStartPositionMM(*distance);
    TRVERROR_WriteToLOGFile("CAdvanceSpirBlockmove::MoveToEngStartXPosition() Distance %3.2lf mm \n", *distance);
    return MoveHead(*distance, 1);
}

// Gives the position at which the current file ends, counted over finished repetitions. With
// widths 100 and 50, file 0 and repetition 1, it is 100 + 150 = 250. A missing file handle adds no
// width. The setup must exist, as it is used without a test.
double CAdvanceSpirBlockmove::FileStartTarget() const
{
    const CEngraveSetup& setup = *State().setup;
    double upToCurrent = 0.0;
    double all = 0.0;
    for (WORD i = 0; i < setup.wFileCount; ++i) {
        double width = 0.0;
        if (setup.hFiles[i] != nullptr)
            TRVFILE_GetParameter(setup.hFiles[i], 23, width);
        all += width;
        if (i <= State().run.fileIndex)
            upToCurrent += width;
    }
    return upToCurrent + State().run.repetition * all;
}

// With `end` set, moves the head to the end of the file's width; otherwise adds the steps of the
// jump to the next block to the job's accumulated steps. Both wait until the turn-off and the last
// move are done, since the head must be at rest first.
int CAdvanceSpirBlockmove::FinishFile(int end)
{
    en8io::ShowStatus(4516);
    TRVDEVIC_WaitForTurnOffPossible();
    if (!TRVDEVIC_WaitForMoveReady(1, 1)) {
        en8io::HideStatus();
        return 0;
    }
    en8io::HideStatus();
    const double ascent = m_job.m_dbSpindleAscent;
    if (end) {
        const CEngraveSetup& setup = *State().setup;
        // The last file with exposure leaves the head where it is and reports success.
        if (LastFile() && (setup.Exposure.dwExpose != 0 || m_job.GetExposureLightFlag() == 1))
            return 1;
        en8io::RunTotals& run = State().run;
        const double target = FileStartTarget();
        const double difference = target - run.headPosition;
        TRVDEVIC_SetShutterOpen(0);
        en8io::ShowStatus(4518);
        TRVDEVIC_SetFastSMRampPossibleZEB(1);
        const int moved = MoveHead(std::fabs(difference), difference > 0.0 ? 1 : 0);
        en8io::HideStatus();
        if (!moved)
            return 0;
        // The direct move does not pass through StepsFor, so its steps are added to the total
        // here, rounded to the nearest step.
        if (ascent > 0.0)
            m_job.m_dwStepsTotal += TruncSteps(std::floor(std::fabs(difference) / ascent + 0.5));
        run.headPosition = target;
    } else if (ascent > 0.0) {
        double um = HDWSETUP_GetSetupValue(setting::kUMAfterOneBlock);
        if (!(um >= 0.0) || !std::isfinite(um))
            um = 0.0;
        // A block covers f * v rows, but f rows are already travelled by the single-row steps of
        // CalcSteps, so only the rest is added. With f = 4, v = 8 and both resolutions 10 this is
        // 3.2 - 0.4 = 2.8 mm. The extra distance from the setup, in micrometres, is cut to whole
        // steps separately.
        const double f = m_job.Factor();
        const double v = m_job.UsedValves();
        m_job.m_dwAccumulatedSteps += TruncSteps(std::trunc(um * 0.001 / ascent)) +
                                      TruncSteps(std::trunc((f * v / GetResXForMultibeam() - f / GetResXForAdvance()) / ascent));
    }
    return TRVERROR_IsError() ? 0 : 1;
}

// Valve 0 has the lowest row of the block, so once it lies past the end the other valves do too.
// An error also ends the file. The return value is 1 in either case; the result is in *end.
int CAdvanceSpirBlockmove::CheckGravEndBlock(int* end)
{
    if (IsOutOfRange(PositionOfThisValve(0)) && IsExposureTravelDone() == 1)
        *end = 1;
    if (TRVERROR_IsError())
        *end = 1;
    return 1;
}

int CAdvanceSpirBlockmove::CheckGravEndAdvance(int*) { return 1; }

// --- Spiral interlaced ----------------------------------------------------------------------

CAdvanceSpirInterlaced::CAdvanceSpirInterlaced(CMultibeamTheFiles& job) : CAdvanceSpirBlockmove(job)
{
    TRVERROR_WriteToLOGFile("Konstruktor CAdvanceSpirInterlaced  begin\n");
    m_pbRowPartOutOfRange = new (std::nothrow) bool[CMultibeamTheFiles::kMaxValves]();
    if (m_pbRowPartOutOfRange == nullptr) {
        TRVERROR_WriteToLOGFile("Error during create help array m_pbRowPartOutOfRange \n");
        EN8IO_RECORD_ERROR(5);
    }
    TRVERROR_WriteToLOGFile("Konstruktor CAdvanceSpirInterlaced  end \n");
}

CAdvanceSpirInterlaced::~CAdvanceSpirInterlaced()
{
    TRVERROR_WriteToLOGFile("Destruktor CAdvanceSpirInterlaced  begin \n");
    delete[] m_pbRowPartOutOfRange;
    delete[] m_pComposed;
    TRVERROR_WriteToLOGFile("Destruktor CAdvanceSpirInterlaced  end \n");
}

// The head advances by as many rows as there are valves in use, matching the v rows by which
// PositionOfThisValve moves on with each block.
DWORD CAdvanceSpirInterlaced::CalcSteps() { return StepsFor(static_cast<double>(m_job.UsedValves())); }

// The last valve starts at row 0 and the others before it, f rows apart. With v = 4 and f = 3,
// block 0 gives rows -9, -6, -3, 0 and block 1 gives -5, -2, 1, 4; later blocks fill the gaps. If
// v and f share a divisor, rows repeat and others are left out: v = 4 and f = 2 reach only even
// rows.
long long CAdvanceSpirInterlaced::PositionOfThisValve(DWORD valve)
{
    const long long b = m_job.BlocksLoaded();
    const long long f = m_job.Factor();
    const long long v = m_job.UsedValves();
    return v * b + (static_cast<long long>(valve) - v + 1) * f;
}

// Unlike the block move, the start offset enters as m_dbStartX times the multibeam resolution,
// counted in input steps. The row may be negative here, so RappEndeFangen has to return a position
// that fits a DWORD.
void CAdvanceSpirInterlaced::CalcNextRow()
{
    const double row = static_cast<double>(PositionOfThisValve(m_job.CurrentValve()));
    const double position = row * m_job.m_dbStep + GetResXForMultibeam() * m_job.m_dbStep * m_job.m_dbStartX;
    m_job.m_dbPosition = m_job.RappEndeFangen(position);
    m_job.m_adwRow[1] = m_job.m_adwRow[2];
    m_job.m_adwRow[2] = static_cast<DWORD>(m_job.m_dbPosition);
}

DWORD CAdvanceSpirInterlaced::GetCurrentRow()
{
    // The valve count is added so that the early negative rows stay distinct for the raster: with
    // 4 valves, position -3 becomes 1. What is still negative becomes 0.
    const long long row = static_cast<long long>(m_job.UsedValves()) + PositionOfThisValve(m_job.CurrentValve());
    return static_cast<DWORD>(row > 0 ? row : 0) + m_job.m_dwFirstRowOfFile;
}

// Appends one part of a source row to the composed row. `copied` holds the end of the previous
// part, so the calls must run in order from part 0. For 10 bytes and 4 parts the ends are 2, 5, 7
// and 10: uneven parts, but no gap, and the last one ends exactly at the row length. The product
// is formed in 64 bits because it can exceed a DWORD.
void CAdvanceSpirInterlaced::CpyRow(const BYTE* source, BYTE* destination, DWORD destinationLength, DWORD part,
                                    DWORD rowLength, DWORD* copied)
{
    const DWORD parts = m_job.UsedValves() != 0 ? m_job.UsedValves() : 1;
    const DWORD end = static_cast<DWORD>(static_cast<unsigned long long>(rowLength) * (part + 1) / parts);
    if (destinationLength < end) {
        TRVERROR_WriteToLOGFile("CAdvanceSpirInterlaced::CpyRow DestinationBuffer too short \n");
        return;
    }
    if (end > *copied)
        std::memcpy(destination + *copied, source + *copied, end - *copied);
    *copied = end;
}

// Composes the row from as many parts as there are valves, each read one output row further on
// than the part before, because the rows shift by that number during a block. The whole composed
// row is then rastered or inverted at once. `inRange` does not stop the work, since some parts can
// lie in range when the first does not.
int CAdvanceSpirInterlaced::CreateFullPatternRow(BYTE* destination, DWORD destinationLength, int inRange)
{
    CMultibeamTheFiles& job = m_job;
    const bool grey = job.IsGreyFile() != 0;
    const DWORD composedSize = grey ? static_cast<DWORD>(job.m_wRappAnzahl) * job.m_dwFilePixy : job.GetBytesPerValveRow();
    // The buffer belongs to the object and only grows; later rows of the same size or smaller
    // reuse it. The size is set to 0 when allocation fails, so the next call tries again.
    if (m_pComposed == nullptr || m_dwComposedSize < composedSize) {
        delete[] m_pComposed;
        m_pComposed = new (std::nothrow) BYTE[composedSize + 8]();
        m_dwComposedSize = m_pComposed != nullptr ? composedSize : 0;
        if (m_pComposed == nullptr) {
            EN8IO_RECORD_ERROR(5);
            TRVERROR_WriteToLOGFile("Error during CreateFullPatternRow()\n");
            return 0;
        }
    }
    // The loop moves the job's position for each part and calls CalcVersatzNextRow, so both values
    // are saved and put back, on a read error as well. Otherwise the job would go on from the last
    // part's position.
    const DWORD versatz = job.m_dwVersatz;
    const double saved = job.m_dbPosition;
    const DWORD parts = job.UsedValves();
    for (DWORD i = 0; i < parts; ++i)
        m_pbRowPartOutOfRange[i] = false;
    const long long first = PositionOfThisValve(job.CurrentValve());
    double position = saved;
    DWORD copied = 0;
    DWORD rowLength = 0;
    bool anyOut = false;
    for (DWORD i = 0; i < parts; ++i) {
        position = job.RappEndeFangen(position);
        job.m_dbPosition = position;
        job.CalcVersatzNextRow();
        DWORD read = 0;
        const int data = job.ReadOneRow(static_cast<DWORD>(position), &read);
        if (TRVERROR_IsError()) {
            job.m_dwVersatz = versatz;
            job.m_dbPosition = saved;
            return 0;
        }
        rowLength = read;
        // Marks each part by its own output row. With 4 valves and a first row of -2, parts 0 and
        // 1 are out of range and parts 2 and 3 carry rows 0 and 1.
        m_pbRowPartOutOfRange[i] = IsOutOfRange(first + i) != 0;
        anyOut = anyOut || m_pbRowPartOutOfRange[i];
        // A grey row without data reads as full density: its part comes from a cleared row.
        if (grey && !data)
            std::memset(job.m_pWorkData, 0, read);
        CpyRow(job.m_pWorkData, m_pComposed, composedSize, i, read, &copied);
        position += job.m_dbStep;
    }
    job.m_dwVersatz = versatz;
    job.m_dbPosition = saved;

    DWORD length = 0;
    DWORD set = 0;
    if (grey) {
        length = job.m_dwPixy;
        int empty = 0;
        ASM_SearchEmptyGRT(m_pComposed, static_cast<int>(rowLength), &empty);
        if (TooShort(length, destinationLength))
            return 0;
        if (empty) {
            std::memset(destination, 0, length);
        } else {
            // The source is the composed buffer, so the job's work row is free to take the raster
            // output.
            if (!TRVRST_RasterOneRow(m_pComposed, job.m_pWorkData, job.m_adwRow[2], GetCurrentRow(), &set)) {
                TRVERROR_WriteToLOGFile("Error in TRVRST_RasterOneRow \n");
                EN8IO_RECORD_ERROR_IF_NONE(1021);
                return 0;
            }
            std::memcpy(destination, job.m_pWorkData, length);
        }
    } else {
        length = rowLength;
        if (TooShort(length, destinationLength))
            return 0;
        std::memcpy(destination, m_pComposed, length);
        ASM_InvertGRTBuffer(destination, static_cast<int>(length));
        int n = 0;
        ASM_GetSettedPixelGRT(destination, static_cast<int>(length), &n);
        set = n > 0 ? static_cast<DWORD>(n) : 0;
    }
    job.m_dwRowLength = length;
    const int result = job.CountRow(destination, length, set, inRange);
    if (anyOut) {
        for (DWORD i = 0; i < parts; ++i) {
            if (!m_pbRowPartOutOfRange[i])
                continue;
            // The limits are worked out anew from the output length, because rastering can change
            // the length of the row. With 1000 bytes and 4 parts, part 1 covers bytes 250 to 499.
            const DWORD from = static_cast<DWORD>(static_cast<unsigned long long>(length) * i / parts);
            const DWORD to = static_cast<DWORD>(static_cast<unsigned long long>(length) * (i + 1) / parts);
            std::memset(destination + from, 0, to - from);
        }
    }
    return result;
}

int CAdvanceSpirInterlaced::MoveToEngStartXPosition(double* distance)
{
    const double screen = State().setup->dbScreenPosition;
    // This machine type needs a screen position of at least 60; below that the head is not moved
    // and the start fails with 0.
    if (TRVDEVIC_GetMaschinenType() == kTypeNeedingScreenPosition && screen < kSmallestScreenPosition) {
        TRVERROR_WriteToLOGFile("CAdvanceSpirInterlaced::MoveToEngStartXPosition() Distance ScreenPos %3.2lf mm \n",
                                screen);
        TRVERROR_ShowErrorEx(42, "");
        return 0;
    }
    *distance = m_job.GetScreenStartPos();
    if (OneChannelActive())
        TRVERROR_WriteToLOGFile("CAdvanceSpirInterlaced::MoveToEngStartXPosition only one channel is active \n");
    else
        *distance += (static_cast<double>(m_job.HeadChannels()) - m_job.StartOffset() - m_job.UsedValves()) *
                     m_job.Factor() / GetResXForAdvance();
    if (!(*distance > 0.0))
        return 1;
    en8io::ShowStatus(3002);
    TRVUTILS_StepCorrSetEngrStartPositionMM(*distance);
    TRVERROR_WriteToLOGFile("CAdvanceSpirInterlaced::MoveToEngStartXPosition() Distance %3.2lf mm \n", *distance);
    return MoveHead(*distance, 1);
}

// There is nothing to do between blocks, since the advance runs through CalcSteps. After the last
// file with exposure the head stays in place only when the repetition count is 1; with more
// repetitions it has to go on to the next start.
int CAdvanceSpirInterlaced::FinishFile(int end)
{
    if (!end)
        return 1;
    TRVDEVIC_WaitForTurnOffPossible();
    const CEngraveSetup& setup = *State().setup;
    if (LastFile() && (setup.Exposure.dwExpose != 0 || m_job.GetExposureLightFlag() == 1) &&
        HDWSETUP_GetSetupValue(setting::kCalibrateRepCount) == 1.0)
        return 1;
    return ReturnToFileStart();
}

int CAdvanceSpirInterlaced::CheckGravEndBlock(int*) { return 1; }

int CAdvanceSpirInterlaced::CheckGravEndAdvance(int* end)
{
    // Valve 0 begins at negative rows, which also count as out of range, so the start must not be
    // taken for the end. Once b is greater than f its row v * b - (v - 1) * f is above 0, and out
    // of range can only mean past the last row. With v = 4 and f = 3, block 0 gives -9 and block 4
    // gives 7.
    if (m_job.BlocksLoaded() > m_job.Factor() && IsOutOfRange(PositionOfThisValve(0)) && IsExposureTravelDone() == 1)
        *end = 1;
    if (TRVERROR_IsError())
        *end = 1;
    return *end ? 0 : 1;
}

// Moves the head to the target and books the steps. Less than half a step of difference needs no
// move and leaves the head position as it was. The position is updated before the moves, so it
// holds the target even when one of them fails.
int CAdvanceSpirInterlaced::ReturnToFileStart()
{
    const double ascent = m_job.m_dbSpindleAscent;
    en8io::RunTotals& run = State().run;
    const double target = FileStartTarget();
    const double difference = target - run.headPosition;
    const DWORD steps = ascent > 0.0 ? TruncSteps(std::floor(std::fabs(difference) / ascent + 0.5)) : 0;
    if (steps == 0)
        return 1;
    run.headPosition = target;
    m_job.m_dwStepsTotal += steps;
    TRVDEVIC_SetFastSMRampPossibleZEB(1);
    // The head always arrives from the left.
    if (difference < 0.0)
        return MoveHead(-difference + kApproachMM, 0) && MoveHead(kApproachMM, 1) ? 1 : 0;
    return MoveHead(kApproachMM, 0) && MoveHead(difference + kApproachMM, 1) ? 1 : 0;
}

// --- Cylindrical interlaced -----------------------------------------------------------------

CAdvanceZylInterlaced::CAdvanceZylInterlaced(CMultibeamTheFiles& job) : CAdvanceSpirInterlaced(job)
{
    TRVERROR_WriteToLOGFile("Konstruktor CAdvanceZylInterlaced  \n");
}

CAdvanceZylInterlaced::~CAdvanceZylInterlaced() { TRVERROR_WriteToLOGFile("Destruktor CAdvanceZylInterlaced  \n"); }

// Takes the whole row from one input row, without the parts of the spiral strategy, while the
// valve positions remain the interlaced ones.
int CAdvanceZylInterlaced::CreateFullPatternRow(BYTE* destination, DWORD destinationLength, int inRange)
{
    return CAdvanceSpirBlockmove::CreateFullPatternRow(destination, destinationLength, inRange);
}

double CAdvanceZylInterlaced::GetResXForMultibeam() { return GetResXForAdvance(); }

int CAdvanceZylInterlaced::CheckGravEndBlock(int*) { return 1; }

// --- Spiral single --------------------------------------------------------------------------

CAdvanceSpiralSingle::CAdvanceSpiralSingle(CMultibeamTheFiles& job) : CAdvanceSpirBlockmove(job)
{
    TRVERROR_WriteToLOGFile("Konstruktor CAdvanceSpiralSingle  \n");
    // A separate object with its own resolutions and carry, owned here and used for the return of
    // the head. It shares the job, so steps and head position still reach the same totals.
    m_pInterlaced = new (std::nothrow) CAdvanceSpirInterlaced(job);
    if (m_pInterlaced == nullptr) {
        TRVERROR_WriteToLOGFile("could not create member variable for CAdvanceSpiralSingle \n");
        EN8IO_RECORD_ERROR(5);
    }
}

CAdvanceSpiralSingle::~CAdvanceSpiralSingle()
{
    delete m_pInterlaced;
    TRVERROR_WriteToLOGFile("Destruktor CAdvanceSpiralSingle  \n");
}

long long CAdvanceSpiralSingle::PositionOfThisValve(DWORD valve)
{
    const long long b = m_job.BlocksLoaded();
    const long long f = m_job.Factor();
    const long long v = m_job.UsedValves();
    const double c = valve < CMultibeamTheFiles::kMaxValves ? GetResXForMultibeam() * m_job.m_adbCorrX[valve] : 0.0;
    const long long correction = Trunc(std::floor(std::fabs(c) + 0.5));
    return f * (static_cast<long long>(valve) - (v - 1)) + b + (c < 0.0 ? -correction : correction);
}

void CAdvanceSpiralSingle::CalcNextRow()
{
    const DWORD valve = m_job.CurrentValve();
    const double row = static_cast<double>(PositionOfThisValve(valve));
    double position = m_job.RappEndeFangen(row * m_job.m_dbStep +
                                           GetResXForMultibeam() * m_job.m_dbStep * m_job.m_dbStartX);
    // Outside this mode each valve is offset by a whole third of m_dwPixx against the next. With 4
    // valves and m_dwPixx = 100, valve 0 gets 3 * 33 = 99 and valve 3 gets nothing. The offset is
    // added after RappEndeFangen, so the sum does not pass through it again.
    if (m_job.IsFlexoKorMode() == 0)
        position += (static_cast<double>(m_job.UsedValves()) - valve - 1.0) * std::trunc(m_job.m_dwPixx / 3.0);
    m_job.m_dbPosition = position;
    m_job.m_adwRow[1] = m_job.m_adwRow[2];
    m_job.m_adwRow[2] = static_cast<DWORD>(position);
}

int CAdvanceSpiralSingle::MoveToEngStartXPosition(double* distance)
{
    // Borrows the interlaced start calculation. Building the temporary object also calls
    // SetResolutionsToBeSet on the job again, and its resolutions are computed afresh.
    CAdvanceSpirInterlaced temporary(m_job);
    return temporary.MoveToEngStartXPosition(distance);
}

int CAdvanceSpiralSingle::FinishFile(int end)
{
    if (!end)
        return 1;
    TRVDEVIC_WaitForTurnOffPossible();
    bool high = false;
    if (LastFile()) {
        TRVDEVIC_SetShutterOpen(0);
        // Repetitions count from 0, so with a count of 3 the motor is switched off after
        // repetition 2.
        if (State().run.repetition + 1 >= HDWSETUP_GetSetupValue(setting::kCalibrateRepCount))
            TRVDEVIC_MotorOff();
        TRVDEVIC_SetSMSpeedHigh(1);
        high = true;
    }
    m_job.ShowProgress(1, 1.0, 1.0);
    const int result = m_pInterlaced != nullptr ? m_pInterlaced->ReturnToFileStart() : 0;
    if (high)
        TRVDEVIC_SetSMSpeedHigh(0);
    return result;
}

// The 0 is returned without touching *end; the end of the file is found in CheckGravEndAdvance.
int CAdvanceSpiralSingle::CheckGravEndBlock(int*) { return 0; }

int CAdvanceSpiralSingle::CheckGravEndAdvance(int* end)
{
    const long long first = PositionOfThisValve(0);
    // Compares only with the upper limit, so the negative rows at the start do not end the file.
    // The comparison is strict: with 100 rows the end comes at row 101.
    if (first > static_cast<long long>(m_job.TotalOutputRows())) {
        TRVERROR_WriteToLOGFile("CAdvanceSpiralSingle::CheckGravEndAdvance end reached \n");
        TRVERROR_WriteToLOGFile("ValveCount=%ld Registry=%ld PositionOfThisValve=%ld \n",
                                static_cast<LONG>(m_job.UsedValves()),
                                static_cast<LONG>(State().setup->Exposure.dwSingleBeam), static_cast<LONG>(first));
        *end = 1;
    }
    return *end ? 0 : 1;
}
