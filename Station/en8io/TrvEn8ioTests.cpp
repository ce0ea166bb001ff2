// The ring tests and the focus test: each on a job object of its own, cleared afterwards.
#include <cmath>
#include <new>

#include "Station/TrvDevice/TrvDev32.h"
#include "Station/en8io/EngTheFiles.h"
#include "Station/en8io/TrvEn8io.h"
#include "Station/en8io/detail/JobFactory.h"
#include "Station/en8io/detail/LibraryState.h"
#include "Station/hwconf32/Hwconf32.h"
#include "Station/trverr32/Trverr32.h"
#include "platform/trvutils/Trvuti32.h"

using namespace en8io;

namespace {

// Setup values 19 and 20 are the inclusive upper and lower limits that TRVEN8IO_FokusTest sets for
// the circumference.
constexpr int kSetupRepMax = 19;
constexpr int kSetupRepMin = 20;
// π as the flexo machines' plate thickness is added with.
constexpr double kPi = 3.14159265359;

enum class RingTest { kFokus, kPower };

// Shared body of both ring tests. It returns 0 when refused, when no record is given or when no
// job object could be created; otherwise the result is that of the job's own shot method.
int ShootRings(TRVRingTestRecord* record, LONG context, RingTest test)
{
    // This must come first: ClearJobObjects at the end would otherwise clear the job that is
    // already there.
    if (RefuseWhileJobExists())
        return 0;
    // On these machines no rings are shot and the call counts as done. The test stands before the
    // null check, so even a missing record gives 1 here.
    if (TRVDEVIC_MaschineIstZEB())
        return 1;
    if (record == nullptr) {
        TRVERROR_WriteToLOGFile(test == RingTest::kFokus ? "TRVEN8IO_ShotFokusringe() no pointer to ring data \n"
                                                         : "TRVEN8IO_ShotPowerringe() no pointer to ring data \n");
        return 0;
    }
    TRVUTILS_StopGoHomeNoWait();
    CEngTheFiles* job = CreateJobObject(context);
    int result = 0;
    if (job != nullptr) {
        if (test == RingTest::kFokus) {
            // Power rings are shot on plotters only; another machine gets error 2008 and the
            // result stays 0.
            result = job->ShotFokusringe(record);
        } else if (TRVDEVIC_MaschineIstPlotter() == 1) {
            result = job->ShotPowerringe(record);
        } else {
            EN8IO_RECORD_ERROR(2008);
        }
    }
    ClearJobObjects();
    return result;
}

}  // namespace

extern "C" {

TRVEN8IO_API int TRVEN8IO_ShotFokusringe(TRVRingTestRecord* record, LONG context)
{
    EN8IO_ENTER();
    return ShootRings(record, context, RingTest::kFokus);
}

TRVEN8IO_API int TRVEN8IO_ShotPowerringe(TRVRingTestRecord* record, LONG context)
{
    EN8IO_ENTER();
    return ShootRings(record, context, RingTest::kPower);
}

TRVEN8IO_API int TRVEN8IO_FokusTest(CEngraveSetup* setup, DWORD focus, LONG context)
{
    EN8IO_ENTER();
    if (RefuseWhileJobExists())
        return 0;
    if (setup == nullptr) {
        TRVERROR_WriteToLOGFile("TRVEN8IO_FokusTest() no pointer to SetupParameter !! \n");
        return 0;
    }
    // A circumference that is not a number lies in no range.
    const double circumference = setup->dbUmfang;
    // The limits apply to the circumference as the caller gave it, before the plate is added
    // below.
    if (!(circumference >= HDWSETUP_GetSetupValue(kSetupRepMin) &&
          circumference <= HDWSETUP_GetSetupValue(kSetupRepMax))) {
        TRVERROR_WriteToLOGFile("TRVEN8IO_FokusTest() repeat out of range \n");
        EN8IO_RECORD_ERROR(4547);
        return 0;
    }
    LibraryState& state = State();
    if (state.setup == nullptr)
        state.setup = new (std::nothrow) CEngraveSetup();
    if (state.setup == nullptr) {
        EN8IO_RECORD_ERROR(5);
        return 0;
    }
    *state.setup = *setup;
    CEngTheFiles* job = CreateJobObject(context);
    int result = 0;
    if (job != nullptr) {
        // Only the library's copy grows, so the caller's record keeps its value. A plate of 2.0
        // adds 2 × π × 2.0, about 12.57. It has to happen before SetFokus, because job methods
        // read the circumference from State().setup.
        if (TRVDEVIC_MaschineIstFlexoZEB() || TRVDEVIC_MaschineIstCerZEB() || TRVDEVIC_MaschineIstFlexoKOR())
            state.setup->dbUmfang += 2.0 * kPi * state.setup->dbPlateThickness;
        // Only the low 16 bits count as focus: 0x10005 is used as 5.
        result = job->SetFokus(static_cast<double>(focus & 0xFFFF));
    }
    ClearJobObjects();
    return result;
}

}  // extern "C"
