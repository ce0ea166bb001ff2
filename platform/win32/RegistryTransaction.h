// RegistryTransaction: makes a run of registry writes one transaction. While one lives on a
// thread, that thread's registry calls (Registry.h) run inside one SQLite transaction of the
// registry database: other processes see none of its writes until it ends, and then all of them.
// It is committed when it ends normally or by Commit, and rolled back when an exception leaves
// its scope or when a call inside it failed at the database (every later call inside it then
// fails with that call's error, so a half-done run is never committed). Objects made while one is
// open on the thread join it; the outermost one ends it.
//
// The registry's lock is held for the transaction's whole life: other threads' registry calls
// wait until it ends, so keep it short, make no call inside it that waits for another thread that
// may use the registry, and do not fork inside it. Writes through INI profile files are not
// covered (each of those is one atomic file rewrite).
#pragma once

#include "platform/win32/Registry.h"

namespace win32 {

class RegistryTransaction {
public:
    // Begins the transaction (or joins the thread's open one). A database that cannot be opened
    // or locked within the busy time-out leaves it failed: the calls inside it then fail.
    RegistryTransaction();
    // Commits, unless an exception is leaving the scope or it failed or was ended by Commit;
    // a commit failure is not reported here (use Commit to see it).
    ~RegistryTransaction();
    RegistryTransaction(const RegistryTransaction&) = delete;
    RegistryTransaction& operator=(const RegistryTransaction&) = delete;

    // Ends the transaction: commits it when nothing inside it failed, else rolls it back.
    // ERROR_SUCCESS when committed, otherwise the Windows error of the failure (the first call
    // that failed inside it, or the commit). A joined object only reports the failure so far and
    // leaves the end to the outermost one.
    LSTATUS Commit();

private:
    LSTATUS End(bool commit);

    int exceptions_;      // uncaught exceptions when it began
    bool joined_ = false;
    bool ended_ = false;
};

}  // namespace win32
