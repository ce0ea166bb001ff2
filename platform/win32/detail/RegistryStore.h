// The registry's database: the connection of the current data root, its schema and statements,
// the table of open keys, and the folding of names. Only Registry.cpp uses this.
//
// Schema (one file, registry.sqlite):
//   keys(id, parent, name, fold, class, written)   parent 0 for the four roots; fold is the
//        case-folded name, unique per parent; id grows and is never reused, so an open key's id
//        can never name a later key; written is a FILETIME (100 ns since 1601, UTC)
//   vals(id, key, name, fold, type, data)          unique (key, fold); data is the stored bytes
// Enumeration follows id, which is creation order.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "../HandleTable.h"
#include "../Sqlite.h"
#include "../WinTypes.h"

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
    SqliteStatement& queryValue;    // ?1 key, ?2 fold -> type, data
    SqliteStatement& setValue;      // ?1 key, ?2 name, ?3 fold, ?4 type, ?5 data
    SqliteStatement& deleteValue;   // ?1 key, ?2 fold
};

struct OpenKey {
    uint64_t rootGeneration;  // the data root the key was opened under
    int64_t id;
    DWORD access;
};

// The process-wide registry state. Lock `mutex` around every use.
struct RegistryState {
    std::mutex mutex;
    std::unique_ptr<RegistryConnection> connection;
    std::filesystem::path file;      // the database of the current data root
    std::string rootSpec;            // the environment that chose it
    uint64_t rootGeneration = 0;     // counts data-root switches
    bool forked = false;             // set in a child after fork()
    HandleTable<OpenKey> keys;
};

RegistryState& Registry();

// The connection of the current data root, opened (and its schema made) when needed; switches
// when $TARVO_HOME changed. Call with the mutex held. Throws SqliteError.
RegistryConnection& CurrentConnection(RegistryState& state);

// Drops the connection after a failure, so the next call opens the file anew.
void DropConnection(RegistryState& state);

}  // namespace win32::detail
