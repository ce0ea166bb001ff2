// The info-management database of the framework (colour books, colour sequences, gradation
// presets, matt-white factors and name lists): one SQLite file, "InfoMgmtBE.sqlite" in the
// info-management data directory of the settings store, reached through the database stand-in
// (ado/AdoPtr.h). The service locator opens one connection per process, creates or upgrades the
// schema to version 20001 when it opens it, and hands the connection to every apartment through
// the Global Interface Table. Safe from any thread: the first opening is serialised. A forked
// child is handed the same connection, which opens the file anew there unless a recordset was
// reading it at the fork (platform/ado/detail/Database.h); then its calls fail with that reason.
#pragma once

#include "Includes/OmbraGlobals.h"
#include "platform/ado/AdoPtr.h"

// "Provider=SQLite;Data Source=<dir>\InfoMgmtBE.sqlite;User ID=;Password=;" with the settings
// store's info-management directory (no '\' added to an empty one); "" when no settings store is
// registered. A failing GetInfoMgmtDataDir is thrown as COmbraException.
OMBRAGLOBALS_API CString DllGetDBConnectionString();

// Registers a connection of the host for the process (it gets no schema work); null does nothing.
OMBRAGLOBALS_API void DllSetDBConnection(_ConnectionPtr connection);

// Sets `connection` to the process's connection. When none is registered it creates, opens and
// upgrades one and registers it once all of that succeeded; on any failure nothing is
// registered (the next call tries again) and `connection` is empty. Throws COmbraException
// (creation, the table, a failed fetch) and ado::DbError (opening, SQL).
OMBRAGLOBALS_API void DllGetDBConnection(_ConnectionPtr& connection);

// Ends the registration; the connection is not closed (it lives while anybody holds it).
OMBRAGLOBALS_API void DllReleaseDBConnection();
