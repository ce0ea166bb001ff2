// The registry's database: the connection of the current data root, its schema and statements,
// the table of open keys, and the folding of names. Only Registry.cpp uses this.
//
// Schema (one file, registry.sqlite):
//   keys(id, parent, name, fold, class, written)   parent 0 for the four roots; fold is the
//        case-folded name, unique per parent; id grows and is never reused, so an open key's id
//        can never name a later key; written is a FILETIME (100 ns since 1601, UTC)
//   vals(id, key, name, fold, type, data)          unique (key, fold); data is the stored bytes
//   deletions(id, count)                         one row: the count of keys ever deleted
// Enumeration follows id, which is creation order.
//
// Opening a key by its path is answered from a per-connection cache of path -> key id. Ids are
// never reused and a key cannot move, so a cached id stays right until a key is deleted. Every
// deletion bumps a counter shared by the data root's processes (a mapped file, run/registry.keys)
// after its commit; the cache is kept only while that counter holds the value it had before the
// lookups that filled it. The database keeps its own count of deletions too, read by every lookup
// that misses and by every 32nd one that hits: should a process die between its commit and the
// bump, that count moves and the cache is emptied. Values are never cached here.
//
// Every write also counts itself in two more shared counters (run/registry.writing before its
// transaction begins, run/registry.written after it ended): while the two are equal no write is
// in progress, and their value changes with every write of any process. Callers above the
// registry use it as the stamp of what they read (see win32::TakeRegistryStamp). A process that
// dies inside a write leaves them unequal, which only turns that use off.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>

#include "platform/win32/HandleTable.h"
#include "platform/win32/Sqlite.h"
#include "platform/win32/WinTypes.h"
#include "platform/win32/detail/SharedCounter.h"

namespace win32::detail {

// Root ids in the keys table.
constexpr int64_t kRootLocalMachine = 1;
constexpr int64_t kRootCurrentUser = 2;
constexpr int64_t kRootClasses = 3;
constexpr int64_t kRootUsers = 4;
constexpr int64_t kLastRoot = 4;

// The case-folded form of a name (compared instead of the name), and its length in UTF-16 units.
// False for a name that is not valid UTF-8.
bool FoldRegistryName(std::string_view name, std::string& fold, size_t& utf16Length);

struct RegistryConnection {
    explicit RegistryConnection(const std::filesystem::path& file);

    SqliteDatabase db;
    SqliteStatement& findKey;       // ?1 parent, ?2 fold -> id
    SqliteStatement& keyExists;     // ?1 id -> 1
    SqliteStatement& insertKey;     // ?1 parent, ?2 name, ?3 fold, ?4 class
    // ?1 key, ?2 fold -> type, data; no row when the key is gone, a null type when it has no
    // such value
    SqliteStatement& queryValue;
    SqliteStatement& setValue;      // ?1 key, ?2 name, ?3 fold, ?4 type, ?5 data
    SqliteStatement& deleteValue;   // ?1 key, ?2 fold
    SqliteStatement& readDeletions; // -> the database's count of deletions

    SharedCounter deletions;        // keys deleted in the data root (run/registry.keys)
    SharedCounter writesBegun;      // writes begun in the data root (run/registry.writing)
    SharedCounter writesEnded;      // writes ended, committed or not (run/registry.written)
    std::unordered_map<std::string, int64_t> paths;  // start id and folded path -> key id
    uint64_t pathsStamp = 0;        // the shared counter the cache was filled under
    int64_t storedDeletions = -1;   // the database's count as last read
    unsigned hitsSinceCheck = 0;
};

// The id of a path below `start` from the cache, or false. Refreshes the cache's stamp first, so
// a lookup that misses can fill it under the stamp it leaves.
bool FindCachedPath(RegistryConnection& c, const std::string& key, int64_t& id);
// Remembers an id found by a lookup that began under `stamp`.
void RememberPath(RegistryConnection& c, const std::string& key, int64_t id, uint64_t stamp);
// Drops every cached path (after a deletion or on a sign that one was missed).
void ForgetPaths(RegistryConnection& c);
// Reads the database's count of deletions and empties the cache when it moved. Call it in the
// read transaction of a lookup that missed.
void CheckStoredDeletions(RegistryConnection& c);

struct OpenKey {
    uint64_t rootGeneration;  // the data root the key was opened under
    int64_t id;
    DWORD access;
};

// The registry transaction of one thread (win32::RegistryTransaction): while it is open its
// thread holds the state's mutex, and that thread's calls run on `connection` inside it.
struct ThreadTransaction {
    int depth = 0;                              // nested RegistryTransaction objects
    RegistryConnection* connection = nullptr;   // null when it could not begin
    LONG failure = 0;                           // the first failure inside it, 0 while none
    bool dropConnection = false;                // a failure that also needs a new connection
    bool keysDeleted = false;                   // other processes are told after the commit
};

// The process-wide registry state. Lock `mutex` around every use (the owner of an open thread
// transaction holds it already).
struct RegistryState {
    std::mutex mutex;
    std::atomic<std::thread::id> transactionOwner{};  // the thread of the open transaction, if any
    ThreadTransaction transaction;                      // used by that thread only
    std::unique_ptr<RegistryConnection> connection;  // null until a call needs it, and after fork()
    std::filesystem::path file;      // the database of the current data root
    std::string rootSpec;            // the environment that chose it
    uint64_t rootGeneration = 0;     // counts data-root switches
    HandleTable<OpenKey> keys;
};

RegistryState& Registry();

// The connection of the current data root, opened (and its schema made) when needed; switches
// when $TARVO_HOME changed. Call with the mutex held. Throws SqliteError.
RegistryConnection& CurrentConnection(RegistryState& state);

// Drops the connection after a failure, so the next call opens the file anew.
void DropConnection(RegistryState& state);

// The Windows error of a database failure, as every registry call reports it (the text kept for
// win32::RegistryErrorText, the connection dropped where it cannot go on). Call with the mutex held.
LONG RegistryFailure(RegistryState& state, const SqliteError& error);

}  // namespace win32::detail
