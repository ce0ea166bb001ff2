// The job factory of the engraving job engine: one table of (machine group, condition, job
// class), searched in order, and the creation and clearing of the one job object with its two
// row buffers. A class whose row has no creator yet is refused ("<class> not available \n",
// error 2008).
#pragma once

#include "Station/StationUIBase/LibraryVisibility.h"
#include "platform/win32/WinTypes.h"

class CEngTheFiles;

namespace en8io {

struct JobFactoryRow {
    const char* className;
    // Whether the row's class serves the machine group and type.
    bool (*matches)(LONG group, WORD type);
    // Makes the job object (null: the class is not available).
    CEngTheFiles* (*create)();
    // Exposer jobs check their valve count right after creation.
    bool exposer;
};

// The rows in their order, ended by a row without a class name.
STATION_LIBRARY_LOCAL const JobFactoryRow* JobFactoryTable();

// The first step of every job call: while a job object exists, logs
// "g_pCDoTheFiles already exist \n" and returns true. Unless an error is pending it records 2140
// and at once sets the cleared mark, so that the caller reads 2140 as the last error while the
// running job does not see an error and runs on. Nothing else is touched.
STATION_LIBRARY_LOCAL bool RefuseWhileJobExists();

// Creates the job object for the machine, with its row buffers, and stores the context; null on
// failure (error set). The caller clears the job objects in every case.
STATION_LIBRARY_LOCAL CEngTheFiles* CreateJobObject(LONG context);

// Benchmarks only: the job objects are made by `create` in place of the matching row's creator,
// so that two job classes can be timed on one machine (null: the table's creators again).
STATION_LIBRARY_LOCAL void SetJobCreatorForBenchmarks(CEngTheFiles* (*create)());

// After every job call, also after failures: frees the row buffers and the job object.
STATION_LIBRARY_LOCAL void ClearJobObjects();

}  // namespace en8io
