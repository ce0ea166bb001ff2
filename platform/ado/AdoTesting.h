// Hooks of the database stand-in for tests and hosts: watching the statements it runs,
// shortening the busy time-out, and registering its classes in the current data root.
// Safe from any thread.
#pragma once

#include <functional>
#include <string_view>

#include "platform/ado/DbError.h"
#include "platform/com/HResult.h"

// Called with the text of every statement a connection executes or a recordset opens, before it
// runs (also when it then fails), on the calling thread. An empty function stops the watching.
ADO_API void AdoSetStatementObserver(std::function<void(std::string_view sql)> observer);

// How long a statement of a connection opened afterwards waits for another connection's lock
// before it fails with SQLITE_BUSY (5000 ms unless set).
ADO_API void AdoSetBusyTimeout(int milliseconds);

// Writes the registration of both classes (under ADO's CLSIDs, threading model "Both") into
// the registry of the current data root; the HRESULT of the registration.
ADO_API HRESULT AdoRegisterStandIn();
