/*
 * Runs a thread's registry calls as one SQLite transaction, with its state kept in the shared
 * RegistryState that those calls also use. The outermost object locks the registry mutex, resets
 * that state and begins; objects made later on the same thread only raise its depth. A failure
 * recorded in the state decides between commit and rollback in End, which then clears the state,
 * gives up ownership and unlocks. The outermost object must therefore end on the thread that made
 * it.
 */
#include "platform/win32/RegistryTransaction.h"

#include <exception>
#include <new>
#include <optional>
#include <thread>

#include "platform/win32/WinError.h"
#include "platform/win32/detail/RegistryStore.h"

namespace win32 {

using detail::RegistryState;
using detail::ThreadTransaction;

// The exception count at the start lets the destructor tell a new exception from one already in
// flight. An object made while one exception unwinds starts with 1 and still commits if the count
// is 1 at its end; at 2 it rolls back.
RegistryTransaction::RegistryTransaction() : exceptions_(std::uncaught_exceptions())
{
    RegistryState& state = detail::Registry();
    // This test needs no lock: only this thread stores its own id here, so a match means it
    // already holds the mutex, and locking again would deadlock.
    if (state.transactionOwner.load() == std::this_thread::get_id()) {
        joined_ = true;
        ++state.transaction.depth;
        return;
    }
    state.mutex.lock();
    state.transaction = ThreadTransaction{};
    state.transaction.depth = 1;
    state.transactionOwner.store(std::this_thread::get_id());
    try {
        detail::RegistryConnection& c = detail::CurrentConnection(state);
        // Counted as one write from its start to its end, so that no reader caches what it
        // reads meanwhile (see win32::TakeRegistryStamp).
        c.writesBegun.Add(1);
        // Set only after writesBegun is raised, because End raises writesEnded exactly when a
        // connection is set; the two counts stay paired even if BEGIN fails.
        state.transaction.connection = &c;
        c.db.Exec("BEGIN IMMEDIATE");
    } catch (const SqliteError& error) {
        detail::RegistryFailure(state, error);
    } catch (const std::bad_alloc&) {
        state.transaction.failure = ERROR_NOT_ENOUGH_MEMORY;
    }
    if (!state.transaction.connection && !state.transaction.failure)
        state.transaction.failure = ERROR_CANTOPEN;
}

RegistryTransaction::~RegistryTransaction()
{
    if (ended_)
        return;
    const bool unwinding = std::uncaught_exceptions() > exceptions_;
    if (joined_) {
        RegistryState& state = detail::Registry();
        // An earlier failure is kept, so the first cause is the one reported. The mark stays even
        // if the exception is caught before it reaches the outermost object.
        if (unwinding && !state.transaction.failure)
            state.transaction.failure = ERROR_OPERATION_ABORTED;  // the outermost one rolls back
        --state.transaction.depth;
        return;
    }
    End(!unwinding);
}

LSTATUS RegistryTransaction::Commit()
{
    if (ended_)
        return ERROR_SUCCESS;
    if (joined_)
        return detail::Registry().transaction.failure;
    return End(true);
}

LSTATUS RegistryTransaction::End(bool commit)
{
    ended_ = true;
    RegistryState& state = detail::Registry();
    ThreadTransaction& transaction = state.transaction;
    detail::RegistryConnection* c = transaction.connection;
    // A failure recorded inside turns a requested commit into a rollback: with ERROR_BUSY here,
    // Commit runs ROLLBACK and returns ERROR_BUSY.
    LSTATUS result = transaction.failure;
    if (!commit && !result)
        result = ERROR_OPERATION_ABORTED;
    std::optional<SqliteError> failed;
    if (c) {
        try {
            if (c->db.InTransaction())
                c->db.Exec(result == ERROR_SUCCESS ? "COMMIT" : "ROLLBACK");
            else if (result == ERROR_SUCCESS)
                result = ERROR_CANTWRITE;  // SQLite ended it after a failure that went unseen
        } catch (const SqliteError& error) {
            failed.emplace(error);
            try {
                if (c->db.InTransaction())
                    c->db.Exec("ROLLBACK");
            } catch (const SqliteError&) {
                transaction.dropConnection = true;
            }
        }
        // Keys made inside a rolled-back transaction are gone again; keys deleted by a
        // committed one are gone for every process's cache of opened paths.
        if (result != ERROR_SUCCESS || failed)
            detail::ForgetPaths(*c);
        else if (transaction.keysDeleted)
            c->deletions.Add(1);
        c->writesEnded.Add(1);
    }
    // Copied out first, since the reset on the next line clears the flag.
    const bool drop = transaction.dropConnection;
    state.transaction = ThreadTransaction{};
    state.transactionOwner.store(std::thread::id());
    if (failed)
        result = detail::RegistryFailure(state, *failed);
    if (drop && state.connection)
        detail::DropConnection(state);
    state.mutex.unlock();
    return result;
}

}  // namespace win32
