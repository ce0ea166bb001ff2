/*
 * Turns the machine's group and type into one live job object, kept in the shared library state.
 * CreateJobObject walks an ordered table of predicates and creators; the first row that matches
 * decides the class. The row buffers and the context are stored before the object is built, and
 * failure is reported through the error state plus a null result. A failed creation can leave some
 * of these pieces in the state, so ClearJobObjects has to run before another job can be created.
 */
#include "Station/en8io/detail/JobFactory.h"

#include <new>

#include "Station/TrvDevice/TrvDev32.h"
#include "Station/TrvFle32/buffer/Buffer.h"
#include "Station/en8io/EngTheFiles.h"
#include "Station/en8io/EngTheFilesKOR90xx.h"
#include "Station/en8io/MultibeamTheFiles.h"
#include "Station/en8io/PlotTheFiles.h"
#include "Station/en8io/ZebTheFiles.h"
#include "Station/en8io/detail/LibraryState.h"
#include "Station/trverr32/Trverr32.h"
#include "platform/ports/Trvasm32.h"

namespace en8io {
namespace {

bool IsPlotter(LONG group, WORD) { return group == 1; }

bool IsEngraver(LONG group, WORD) { return group == 2 || group == 3; }

// A narrower case of IsEngraver: group 2 with type 38 satisfies both predicates, while group 2
// with type 39 satisfies only the general one.
bool IsKor90xx(LONG group, WORD type) { return IsEngraver(group, type) && (type == 38 || type == 40 || type == 41); }

bool IsMultibeam(LONG group, WORD) { return group == 4; }

bool IsExposer(LONG group, WORD) { return group == 5 || group == 6; }

// The group is tested first, so the device query runs only for groups 5 and 6. The next two
// predicates work the same way.
bool IsCerZeb(LONG group, WORD type) { return IsExposer(group, type) && TRVDEVIC_MaschineIstCerZEB(); }

bool IsFlexoZeb(LONG group, WORD type) { return IsExposer(group, type) && TRVDEVIC_MaschineIstFlexoZEB(); }

bool IsFlexoKor(LONG group, WORD type) { return IsExposer(group, type) && TRVDEVIC_MaschineIstFlexoKOR(); }

CEngTheFiles* NewEngTheFiles() { return new (std::nothrow) CEngTheFiles(); }

CEngTheFiles* NewPlotTheFiles() { return new (std::nothrow) CPlotTheFiles(); }

CEngTheFiles* NewEngTheFilesKOR90xx() { return new (std::nothrow) CEngTheFilesKOR90xx_EL8000(); }

CEngTheFiles* NewMultibeamTheFiles() { return new (std::nothrow) CMultibeamTheFiles(); }

CEngTheFiles* NewCerFlexoTheFiles() { return new (std::nothrow) CCerFlexoTheFiles(); }

CEngTheFiles* NewFlexoZEBTheFiles() { return new (std::nothrow) CFlexoZEBTheFiles(); }

CEngTheFiles* NewFlexoKORTheFiles() { return new (std::nothrow) CFlexoKORTheFiles(); }

CEngTheFiles* NewZebTheFiles() { return new (std::nothrow) CZebTheFiles(); }

// The first match wins, so special rows must stand above general ones: KOR90xx above CEngTheFiles,
// and the three named exposers above CZebTheFiles, which takes whatever is left of groups 5 and 6.
constexpr JobFactoryRow kRows[] = {
    {"CPlotTheFiles", &IsPlotter, &NewPlotTheFiles, false},
    {"CEngTheFilesKOR90xx_EL8000", &IsKor90xx, &NewEngTheFilesKOR90xx, false},
    {"CEngTheFiles", &IsEngraver, &NewEngTheFiles, false},
    {"CMultibeamTheFiles", &IsMultibeam, &NewMultibeamTheFiles, false},
    {"CCerFlexoTheFiles", &IsCerZeb, &NewCerFlexoTheFiles, true},
    {"CFlexoZEBTheFiles", &IsFlexoZeb, &NewFlexoZEBTheFiles, true},
    {"CFlexoKORTheFiles", &IsFlexoKor, &NewFlexoKORTheFiles, true},
    {"CZebTheFiles", &IsExposer, &NewZebTheFiles, true},
    {nullptr, nullptr, nullptr, false},
};

// A row buffer of the job; null (error 5) when the object or its memory cannot be had.
CBuffer* NewRowBuffer()
{
    CBuffer* buffer = new (std::nothrow) CBuffer(kRowBufferSize);
    // The object can exist without its memory; it is deleted here so that both kinds of failure
    // reach the caller as null.
    if (buffer != nullptr && buffer->IsValid() == 0) {
        delete buffer;
        buffer = nullptr;
    }
    if (buffer == nullptr)
        EN8IO_RECORD_ERROR(5);
    return buffer;
}

// Replaces only the creator call: a table row must still match, and its exposer flag still
// applies.
CEngTheFiles* (*g_benchmarkCreator)() = nullptr;

}  // namespace

void SetJobCreatorForBenchmarks(CEngTheFiles* (*create)()) { g_benchmarkCreator = create; }

const JobFactoryRow* JobFactoryTable() { return kRows; }

bool RefuseWhileJobExists()
{
    if (State().job == nullptr)
        return false;
    TRVERROR_WriteToLOGFile("g_pCDoTheFiles already exist \n");
    // An error already pending is left as it is, so the running job keeps its own first cause.
    if (TRVERROR_IsError() == 0) {
        EN8IO_RECORD_ERROR(2140);
        TRVERROR_ClearError();
    }
    return true;
}

CEngTheFiles* CreateJobObject(LONG context)
{
    LibraryState& state = State();
    TRVERROR_ClearError();
    if (state.job != nullptr) {
        TRVERROR_WriteToLOGFile("g_pCDoTheFiles already exist \n");
        EN8IO_RECORD_ERROR(2140);
        return nullptr;
    }

    // The row buffers first, so that the job object finds them from its construction on.
    state.outputRow = NewRowBuffer();
    if (state.outputRow == nullptr)
        return nullptr;
    state.workRow = NewRowBuffer();
    if (state.workRow == nullptr)
        return nullptr;
    // Set before the object is constructed, so that messages sent from here on carry this call's
    // context.
    state.context = context;

    const LONG group = TRVDEVIC_GetMaschinenGruppe();
    const WORD type = TRVDEVIC_GetMaschinenType();
    const JobFactoryRow* row = kRows;
    // The class name is tested first because the end row's predicate is null and must not be
    // called.
    while (row->className != nullptr && !row->matches(group, type))
        ++row;
    if (row->className == nullptr) {
        EN8IO_RECORD_ERROR(2008);
        return nullptr;
    }
    if (row->create == nullptr) {
        TRVERROR_WriteToLOGFile("%s not available \n", row->className);
        EN8IO_RECORD_ERROR(2008);
        return nullptr;
    }
    // Stored in the state at once, so that ClearJobObjects can free the object even when a check
    // below fails.
    state.job = g_benchmarkCreator != nullptr ? g_benchmarkCreator() : row->create();
    if (state.job == nullptr) {
        EN8IO_RECORD_ERROR(5);
        return nullptr;
    }
    if (row->exposer)
        state.job->CheckValveCount();
    // Catches errors recorded during construction as well as by the valve check; the ClearError at
    // the top keeps older ones out.
    if (TRVERROR_IsError() != 0)
        return nullptr;

    state.currentDrumSpeed = 0.0;
    state.lastDrumSpeed = 0.0;
    return state.job;
}

// Works on a partly built job too, since deleting null does nothing, and the reset pointers make a
// second call harmless. The buffers go first, so the job's destructor runs with both row pointers
// already null.
void ClearJobObjects()
{
    LibraryState& state = State();
    TRVDEVIC_SetCheckMoveToEngPosPossible(1);
    TRVERROR_WriteToLOGFile("ClearEn8Objects begin \n");
    delete state.outputRow;
    state.outputRow = nullptr;
    delete state.workRow;
    state.workRow = nullptr;
    delete state.job;
    state.job = nullptr;
    ASM_ClearReferenzZoomBuffer();
    TRVERROR_WriteToLOGFile("ClearEn8Objects finished \n");
}

}  // namespace en8io
