// The shared type library in one include: enumerations, records, window-message types, the
// interface id table and the module library table. The registration of a module's library is
// TypeLibRegistration.h. Header-only.
#pragma once

#include "TypeLibEnums.h"
#include "TypeLibIids.h"
#include "TypeLibModules.h"
#include "TypeLibRecords.h"
#include "TypeLibWinTypes.h"
