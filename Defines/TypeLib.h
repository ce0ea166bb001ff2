// The shared type library in one include: enumerations, records, window-message types, the
// interface id table and the module library table. The registration of a module's library is
// TypeLibRegistration.h. Header-only.
#pragma once

#include "Defines/TypeLibEnums.h"
#include "Defines/TypeLibIids.h"
#include "Defines/TypeLibModules.h"
#include "Defines/TypeLibRecords.h"
#include "Defines/TypeLibWinTypes.h"
