/*
 * Answers the Windows registry calls from an SQLite database in which a key is a row that names
 * its parent and a value is a row that names its key. A call checks its arguments and folds names
 * first, then enters Run, which supplies the lock and the connection and turns database exceptions
 * into Windows error numbers. Handles are entries of a table in memory that hold a key id and the
 * granted rights, so a key can vanish while a handle to it is open; calls report that as
 * ERROR_KEY_DELETED. Writes are counted around their commit, and deleted keys also empty the path
 * cache.
 */
#include "platform/win32/Registry.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <set>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/win32/DataRoot.h"
#include "platform/win32/WinError.h"
#include "platform/win32/detail/RegistryStore.h"

using win32::SqliteError;
using win32::SqliteReadTransaction;
using win32::SqliteReset;
using win32::SqliteStatement;
using win32::SqliteTransaction;
using win32::detail::OpenKey;
using win32::detail::RegistryConnection;
using win32::detail::RegistryState;

namespace {

// The text of the last database failure on this thread. Run clears it after a body that ends
// without an exception, even when that body returned an error number.
thread_local std::string t_errorText;

// Windows' limits on names: 255 characters a key name, 16383 a value name.
constexpr size_t kMaxKeyName = 255;
constexpr size_t kMaxValueName = 16383;

// The specific rights of a key (KEY_ALL_ACCESS without the standard rights).
constexpr DWORD kAllKeyRights = 0x3F;

// What a handle stands for once resolved: the row id of the key and the specific rights that
// WithKey and the create call test.
struct KeyRef {
    int64_t id = 0;
    DWORD access = 0;
};

// Specific key rights granted for a requested access mask (generic rights mapped as Windows maps them).
DWORD Grant(REGSAM desired)
{
    // Bits outside the specific rights are dropped without an error: KEY_ALL_ACCESS (0xF003F)
    // becomes 0x3F. The generic rights below only add to this, so GENERIC_READ alone gives 0x19,
    // the specific part of KEY_READ.
    DWORD rights = desired & kAllKeyRights;
    if (desired & (0x02000000u /* MAXIMUM_ALLOWED */ | 0x10000000u /* GENERIC_ALL */))
        rights |= kAllKeyRights;
    if (desired & (0x80000000u /* GENERIC_READ */ | 0x20000000u /* GENERIC_EXECUTE */))
        rights |= KEY_READ & kAllKeyRights;
    if (desired & 0x40000000u /* GENERIC_WRITE */)
        rights |= KEY_WRITE & kAllKeyRights;
    return rights;
}

bool Predefined(HKEY key, int64_t& id)
{
    auto value = reinterpret_cast<intptr_t>(key);
    // The predefined handles are 32-bit values sign-extended to pointer width, so on a 64-bit
    // build 0x80000001 must arrive as 0xFFFFFFFF80000001 to match. A zero-extended value does not
    // match and is treated as an ordinary handle.
    auto predefined = [](uint32_t v) { return static_cast<intptr_t>(static_cast<int32_t>(v)); };
    if (value == predefined(0x80000000u))
        id = win32::detail::kRootClasses;
    else if (value == predefined(0x80000001u))
        id = win32::detail::kRootCurrentUser;
    else if (value == predefined(0x80000002u))
        id = win32::detail::kRootLocalMachine;
    else if (value == predefined(0x80000003u))
        id = win32::detail::kRootUsers;
    else
        return false;
    return true;
}

// The key behind a handle. Call after CurrentConnection, which settles the data root.
LONG ResolveHandle(RegistryState& state, HKEY key, KeyRef& out)
{
    if (Predefined(key, out.id)) {
        out.access = kAllKeyRights;
        return ERROR_SUCCESS;
    }
    auto value = reinterpret_cast<uintptr_t>(key);
    // Issued handles are nonzero 32-bit numbers. The range check comes before the cast, which
    // would otherwise cut a larger value down to a number that may belong to another open key.
    if (value == 0 || value > 0xFFFFFFFFu)
        return ERROR_INVALID_HANDLE;
    // A handle issued under an earlier root generation is refused even though it is still in the
    // table, because its id refers to a row of another database.
    auto open = state.keys.Find(static_cast<uint32_t>(value));
    if (!open || open->rootGeneration != state.rootGeneration)
        return ERROR_INVALID_HANDLE;
    out.id = open->id;
    out.access = open->access;
    return ERROR_SUCCESS;
}

// One component of a key path. `name` keeps the caller's spelling for storing and is only a view
// into the caller's string, so that string must outlive the parts; `fold` is the form used for
// lookups.
struct PathPart {
    std::string_view name;
    std::string fold;
};

// Splits a key path at '\'. Empty parts (a trailing or doubled '\') are skipped.
LONG SplitPath(LPCSTR subKey, std::vector<PathPart>& parts)
{
    parts.clear();
    if (!subKey || !*subKey)
        return ERROR_SUCCESS;
    if (*subKey == '\\')
        return ERROR_BAD_PATHNAME;
    std::string_view path(subKey);
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('\\', start);
        if (end == std::string_view::npos)
            end = path.size();
        if (end > start) {
            PathPart part;
            part.name = path.substr(start, end - start);
            size_t length = 0;
            if (!win32::detail::FoldRegistryName(part.name, part.fold, length) || length > kMaxKeyName)
                return ERROR_INVALID_PARAMETER;
            parts.push_back(std::move(part));
        }
        start = end + 1;
    }
    return ERROR_SUCCESS;
}

// The cache key of a path below the key `start`: its id and the folded parts.
void PathKey(int64_t start, const std::vector<PathPart>& parts, std::string& key)
{
    // The id goes in as raw bytes of fixed length, so it cannot run into the text behind it. Since
    // the parts are folded and empty ones are already gone, paths that differ only in case or in
    // doubled separators share one cache entry.
    key.assign(reinterpret_cast<const char*>(&start), sizeof start);
    for (const PathPart& part : parts) {
        key += '\\';
        key += part.fold;
    }
}

LONG FoldValueName(LPCSTR name, std::string& fold)
{
    size_t length = 0;
    // A null name and an empty one both mean the default value of the key, which is stored under
    // the empty name.
    if (!win32::detail::FoldRegistryName(name ? name : "", fold, length) || length > kMaxValueName)
        return ERROR_INVALID_PARAMETER;
    return ERROR_SUCCESS;
}

bool KeyExists(RegistryConnection& c, int64_t id)
{
    // The predefined roots count as present without a query, so a handle to one is not reported as
    // deleted here.
    if (id <= win32::detail::kLastRoot)
        return true;
    SqliteReset reset(c.keyExists);
    c.keyExists.Bind(1, id);
    return c.keyExists.Step();
}

// Looks up parts[from..] below `id`; returns the count of parts found and leaves `id` at the last found.
size_t Walk(RegistryConnection& c, int64_t& id, const std::vector<PathPart>& parts)
{
    size_t found = 0;
    // Each step searches for the folded name among the children of the key found before, so the
    // loop must stop at the first miss. With no parts it returns 0 and leaves `id` as it was,
    // which is why callers that need the start key itself check KeyExists separately.
    for (const PathPart& part : parts) {
        // Made anew in each round, so that the statement is reset before the next part is bound to
        // it.
        SqliteReset reset(c.findKey);
        c.findKey.Bind(1, id).BindStatic(2, part.fold);
        if (!c.findKey.Step())
            break;
        id = c.findKey.ColumnInt64(0);
        ++found;
    }
    return found;
}

// A key found deleted under an open handle: the path cache may have missed the deletion.
LONG KeyDeleted(RegistryConnection& c)
{
    win32::detail::ForgetPaths(c);
    return ERROR_KEY_DELETED;
}

LONG MissingKeyError(RegistryConnection& c, int64_t start)
{
    // Tells a missing entry below a live key from a start key that has itself been deleted while
    // its handle was open.
    return KeyExists(c, start) ? ERROR_FILE_NOT_FOUND : KeyDeleted(c);
}

// After the commit of a transaction that deleted keys: tells every process's path cache.
void KeysDeleted(RegistryConnection& c)
{
    RegistryState& state = win32::detail::Registry();
    // The owner test tells whether this thread has a registry transaction open, whose commit is
    // still to come.
    if (state.transactionOwner.load() == std::this_thread::get_id()) {
        // Not committed yet: a process told now could cache the key again before it is gone.
        state.transaction.keysDeleted = true;
    } else {
        c.deletions.Add(1);
    }
    win32::detail::ForgetPaths(c);
}

// Counts one write in the registry's stamp (win32::TakeRegistryStamp): begun when made, ended
// when it goes. Make it before the write's transaction, so that it ends after the commit (or the
// roll-back) is through.
class CountedWrite {
public:
    // Begun is raised before the write and ended after it, so the two counts differ for as long as
    // the write runs. TakeRegistryStamp relies on this.
    explicit CountedWrite(RegistryConnection& c) : c_(c) { c_.writesBegun.Add(1); }
    ~CountedWrite() { c_.writesEnded.Add(1); }
    CountedWrite(const CountedWrite&) = delete;
    CountedWrite& operator=(const CountedWrite&) = delete;

private:
    RegistryConnection& c_;
};

// The transaction of one writing call. Inside a thread's registry transaction it is a savepoint
// of that one, so that a call that fails undoes its own part and the rest stays for the outer
// commit; otherwise a transaction of its own.
class WriteScope {
public:
    explicit WriteScope(RegistryConnection& c) : c_(c)
    {
        // A savepoint is used because SQLite does not nest transactions: a second BEGIN inside an
        // open one fails.
        if (c_.db.InTransaction()) {
            c_.db.Exec("SAVEPOINT registry_call");
            savepoint_ = true;
        } else {
            own_.emplace(c_.db);
        }
    }
    ~WriteScope()
    {
        // Reached without Commit on an early return or an exception. ROLLBACK TO undoes the
        // changes but keeps the savepoint on the stack, so the RELEASE is needed to take it off.
        if (savepoint_ && !done_) {
            try {
                // The exception must not leave the destructor: during the unwinding of another one
                // it would end the program.
                c_.db.Exec("ROLLBACK TO registry_call; RELEASE registry_call");
            } catch (const SqliteError&) {
                // The outer transaction is ended by its owner, who sees the failure.
            }
        }
    }
    WriteScope(const WriteScope&) = delete;
    WriteScope& operator=(const WriteScope&) = delete;

    void Commit()
    {
        if (savepoint_)
            c_.db.Exec("RELEASE registry_call");
        else
            own_->Commit();
        // Set only after the release or commit went through; if it throws, the savepoint is still
        // rolled back by the destructor.
        done_ = true;
    }

private:
    RegistryConnection& c_;
    std::optional<SqliteTransaction> own_;
    bool savepoint_ = false;
    bool done_ = false;
};

LONG IssueHandle(RegistryState& state, int64_t id, REGSAM desired, PHKEY result)
{
    // The entry records the current root generation, which ResolveHandle compares later, and the
    // rights already reduced by Grant, so that later checks need only a bit test. A handle of 0
    // from the table means that none could be issued.
    uint32_t handle = state.keys.Add(std::make_shared<OpenKey>(OpenKey{state.rootGeneration, id, Grant(desired)}));
    if (!handle)
        return ERROR_OUTOFMEMORY;
    *result = reinterpret_cast<HKEY>(static_cast<uintptr_t>(handle));
    return ERROR_SUCCESS;
}

LONG FinishCreate(RegistryState& state, int64_t id, REGSAM desired, PHKEY result, LPDWORD disposition, bool created)
{
    // The disposition is written only when a handle was issued, so a failed create leaves the
    // caller's variable untouched.
    if (LONG rc = IssueHandle(state, id, desired, result); rc != ERROR_SUCCESS)
        return rc;
    if (disposition)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
}


// Writes text.size() + 1 bytes without a check of its own; callers first make sure that the buffer
// has room for the NUL.
void CopyText(std::string_view text, LPSTR buffer)
{
    if (!text.empty())
        std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
}

// Copies value data as RegQueryValueEx does.
LONG CopyData(std::string_view blob, LPBYTE data, LPDWORD size)
{
    // Without a size pointer there is nothing to report, as in a query for the type alone. The
    // calls that pass data on refuse a buffer without a size before they get here.
    if (!size)
        return ERROR_SUCCESS;
    DWORD needed = static_cast<DWORD>(blob.size());
    // With 10 stored bytes and room for 4, the size becomes 10, nothing is copied and
    // ERROR_MORE_DATA is returned. A null buffer gets the size 10 with ERROR_SUCCESS, so a caller
    // can ask first and allocate then.
    if (data) {
        if (needed > *size) {
            *size = needed;
            return ERROR_MORE_DATA;
        }
        if (!blob.empty())
            std::memcpy(data, blob.data(), blob.size());
    }
    *size = needed;
    return ERROR_SUCCESS;
}

void StoreTime(int64_t written, PFILETIME time)
{
    if (!time)
        return;
    // The stored 64-bit number is split into two halves as it stands: 0x0000000100000002 gives a
    // high part of 1 and a low part of 2.
    auto value = static_cast<uint64_t>(written);
    time->dwLowDateTime = static_cast<DWORD>(value & 0xFFFFFFFFu);
    time->dwHighDateTime = static_cast<DWORD>(value >> 32);
}

// Picks the Windows error for a database failure and decides whether the connection survives it.
// Under Run the registry lock is held at this point, which also guards the static set of messages
// below.
LONG ErrorOf(RegistryState& state, const SqliteError& error)
{
    LONG code;
    bool keep = false;
    if (error.IsCorrupt()) {
        code = ERROR_REGISTRY_CORRUPT;
    } else if (error.IsBusy()) {
        code = ERROR_BUSY;
        // A busy database is a passing state, so the connection is kept; after the other failures
        // it is dropped, and the next call outside a transaction has to obtain one again.
        keep = true;
    } else {
        switch (error.PrimaryCode()) {
        case 14:  // SQLITE_CANTOPEN
            code = ERROR_CANTOPEN;
            break;
        case 8:   // SQLITE_READONLY
        case 10:  // SQLITE_IOERR
        case 13:  // SQLITE_FULL
            code = ERROR_CANTWRITE;
            break;
        default:
            code = ERROR_BADDB;
            break;
        }
    }
    if (state.transactionOwner.load() == std::this_thread::get_id()) {
        // Inside this thread's transaction: the rest of it fails too, and the connection, which
        // holds the transaction, goes only when it ends.
        win32::detail::ThreadTransaction& transaction = state.transaction;
        // The first failure stays the reported one, as later errors may only follow from it.
        if (!transaction.failure)
            transaction.failure = code;
        // Once set, the flag stays: a later busy error does not cancel the drop that an earlier
        // failure asked for.
        transaction.dropConnection = transaction.dropConnection || !keep;
    } else if (!keep) {
        win32::detail::DropConnection(state);
    }
    t_errorText = std::string("registry database ") + error.what();
    // Say it once per distinct failure: a broken database must not go unnoticed, nor flood the output.
    static std::set<std::string> told;
    // The size test comes first, so after 64 distinct messages nothing more is added or printed.
    if (told.size() < 64 && told.insert(t_errorText).second)
        std::fprintf(stderr, "%s\n", t_errorText.c_str());
    return code;
}

// Runs a registry call with the lock held and the connection of the current data root; database
// failures become Windows error numbers.
template <class Body>
LONG Run(Body&& body)
{
    // The mutex is not recursive, so a body must not call a public registry function: outside a
    // transaction that would lock it a second time on the same thread. Functions that combine
    // calls, such as RegSetValue, therefore make them one after another and not from within a
    // body.
    RegistryState& state = win32::detail::Registry();
    if (state.transactionOwner.load() == std::this_thread::get_id()) {
        // This thread's transaction holds the lock; its calls run on its connection, and after a
        // failure inside it every further call fails alike, so that it ends rolled back whole.
        win32::detail::ThreadTransaction& transaction = state.transaction;
        if (transaction.failure)
            return transaction.failure;
        try {
            LONG result = body(state, *transaction.connection);
            t_errorText.clear();
            return result;
        } catch (const SqliteError& error) {
            return ErrorOf(state, error);
        } catch (const std::bad_alloc&) {
            // Recorded as the transaction's failure, because the interrupted body may have done
            // only part of its work and the rest must not be committed.
            transaction.failure = ERROR_NOT_ENOUGH_MEMORY;
            return ERROR_NOT_ENOUGH_MEMORY;
        }
    }
    std::lock_guard<std::mutex> lock(state.mutex);
    try {
        // Inside the try block, since opening the database can fail like any statement. It also
        // comes before the body, because handles can be judged only once the current root
        // generation is settled.
        RegistryConnection& connection = win32::detail::CurrentConnection(state);
        LONG result = body(state, connection);
        t_errorText.clear();
        return result;
    } catch (const SqliteError& error) {
        return ErrorOf(state, error);
    } catch (const std::bad_alloc&) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}

// The prologue of the calls on an open key: under Run, resolves the handle and checks that it
// grants every right in `access` (0: any open key), then returns body(connection, resolved key).
// ERROR_INVALID_HANDLE for a handle that names no open key, ERROR_ACCESS_DENIED for one that lacks
// a right; the body is not run then.
template <class Body>
LONG WithKey(HKEY key, DWORD access, Body&& body)
{
    return Run([&](RegistryState& state, RegistryConnection& c) -> LONG {
        KeyRef ref;
        if (LONG rc = ResolveHandle(state, key, ref); rc != ERROR_SUCCESS)
            return rc;
        // Every requested bit must be present: asking for 0x9 with a granted 0x8 leaves 0x8, which
        // is not 0x9, and the call is denied.
        if ((ref.access & access) != access)
            return ERROR_ACCESS_DENIED;
        return body(c, ref);
    });
}

}  // namespace

LSTATUS RegCreateKeyEx(HKEY key, LPCSTR subKey, DWORD, LPSTR keyClass, DWORD options, REGSAM desired, const void*,
                       PHKEY result, LPDWORD disposition)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    // Links are refused; the other option bits are accepted and have no effect here.
    if (options & REG_OPTION_CREATE_LINK)
        return ERROR_INVALID_PARAMETER;
    std::vector<PathPart> parts;
    if (LONG rc = SplitPath(subKey, parts); rc != ERROR_SUCCESS)
        return rc;
    return Run([&](RegistryState& state, RegistryConnection& c) -> LONG {
        KeyRef start;
        if (LONG rc = ResolveHandle(state, key, start); rc != ERROR_SUCCESS)
            return rc;
        int64_t id = start.id;
        bool created = false;
        // A null or empty path names the start key itself. It gets a handle of its own, to be
        // closed separately, and is reported as opened, not created.
        if (parts.empty()) {
            if (!KeyExists(c, id))
                return KeyDeleted(c);
            return FinishCreate(state, id, desired, result, disposition, created);
        }
        std::string pathKey;
        PathKey(start.id, parts, pathKey);
        // A hit answers without touching the key table. On a miss `id` must still be the start id,
        // since the walk below begins from it.
        if (win32::detail::FindCachedPath(c, pathKey, id))
            return FinishCreate(state, id, desired, result, disposition, created);
        // Taken before the lookup and handed to RememberPath afterwards, so that the path is
        // remembered with the cache state from before the walk, not with one that a deletion may
        // have changed meanwhile.
        uint64_t stamp = c.pathsStamp;
        size_t found;
        {
            // The check for stored deletions and the walk share one read transaction, so both see
            // the same state of the database. Its scope ends before the write below begins its own
            // transaction.
            SqliteReadTransaction read(c.db);
            win32::detail::CheckStoredDeletions(c);
            found = Walk(c, id, parts);
        }
        if (found < parts.size()) {
            // The right is tested only when something is missing, so a handle without
            // KEY_CREATE_SUB_KEY can still open an existing path through this call.
            if (!(start.access & KEY_CREATE_SUB_KEY))
                return ERROR_ACCESS_DENIED;
            // Declared before the transaction because destructors run in reverse order: the write
            // counts as ended only after the commit or roll-back.
            CountedWrite counted(c);
            WriteScope transaction(c);
            // Walk again under the write lock: another process may have created some of it.
            id = start.id;
            if (!KeyExists(c, id))
                return KeyDeleted(c);
            found = Walk(c, id, parts);
            // Creates the missing tail, each new row becoming the parent of the next. For A\B\C
            // with only A present, found is 1, and B and C are inserted under A and B. The class
            // goes to the last key alone; B gets an empty one.
            for (size_t i = found; i < parts.size(); ++i) {
                bool last = i + 1 == parts.size();
                SqliteReset reset(c.insertKey);
                c.insertKey.Bind(1, id).Bind(2, parts[i].name).Bind(3, std::string_view(parts[i].fold));
                c.insertKey.Bind(4, std::string_view(last && keyClass ? keyClass : ""));
                c.insertKey.Step();
                id = c.db.LastInsertRowId();
            }
            transaction.Commit();
            // Uses the count of the second walk: if another process made the whole path in
            // between, nothing was inserted and the key is reported as opened.
            created = found < parts.size();
        }
        win32::detail::RememberPath(c, pathKey, id, stamp);
        return FinishCreate(state, id, desired, result, disposition, created);
    });
}

LSTATUS RegOpenKeyEx(HKEY key, LPCSTR subKey, DWORD, REGSAM desired, PHKEY result)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::vector<PathPart> parts;
    if (LONG rc = SplitPath(subKey, parts); rc != ERROR_SUCCESS)
        return rc;
    return Run([&](RegistryState& state, RegistryConnection& c) -> LONG {
        KeyRef start;
        if (LONG rc = ResolveHandle(state, key, start); rc != ERROR_SUCCESS)
            return rc;
        int64_t id = start.id;
        // A path without parts skips the cache and gives a second handle to the same key. The
        // rights of the new handle come from `desired`, not from the old handle.
        if (parts.empty())
            return KeyExists(c, id) ? IssueHandle(state, id, desired, result) : KeyDeleted(c);
        std::string pathKey;
        PathKey(start.id, parts, pathKey);
        if (win32::detail::FindCachedPath(c, pathKey, id))
            return IssueHandle(state, id, desired, result);
        uint64_t stamp = c.pathsStamp;
        {
            SqliteReadTransaction read(c.db);
            win32::detail::CheckStoredDeletions(c);
            // The start key is checked only after a miss, while the read transaction is still
            // open, so the walk and the check agree with each other.
            if (Walk(c, id, parts) != parts.size())
                return MissingKeyError(c, start.id);
        }
        win32::detail::RememberPath(c, pathKey, id, stamp);
        return IssueHandle(state, id, desired, result);
    });
}

LSTATUS RegCloseKey(HKEY key)
{
    int64_t id;
    // Predefined keys are not in the handle table, so closing one succeeds and changes nothing.
    if (Predefined(key, id))
        return ERROR_SUCCESS;
    auto value = reinterpret_cast<uintptr_t>(key);
    if (value == 0 || value > 0xFFFFFFFFu)
        return ERROR_INVALID_HANDLE;
    RegistryState& state = win32::detail::Registry();
    // Works on the handle table alone, without Run or the root generation, so a handle can also be
    // closed after its key was deleted or the data root changed. Closing it a second time gives
    // ERROR_INVALID_HANDLE.
    return state.keys.Remove(static_cast<uint32_t>(value)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LSTATUS RegFlushKey(HKEY key)
{
    // Only the handle is checked. There is nothing to write out, as a writing call commits before
    // it returns or leaves that to the thread's transaction.
    return WithKey(key, 0, [](RegistryConnection&, const KeyRef&) -> LONG { return ERROR_SUCCESS; });
}

LSTATUS RegSetValueEx(HKEY key, LPCSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD size)
{
    if (!data && size)
        return ERROR_INVALID_PARAMETER;
    std::string fold;
    if (LONG rc = FoldValueName(valueName, fold); rc != ERROR_SUCCESS)
        return rc;
    return WithKey(key, KEY_SET_VALUE, [&](RegistryConnection& c, const KeyRef& ref) -> LONG {
        // Made before the statement, so that the count ends after it. A single statement is atomic
        // by itself, which is why no WriteScope is needed here.
        CountedWrite counted(c);
        SqliteReset reset(c.setValue);
        c.setValue.Bind(1, ref.id).Bind(2, std::string_view(valueName ? valueName : ""));
        // Type and bytes are stored as given: the type is not checked against the data, and a text
        // gets no NUL added, so the caller's size has to include it.
        c.setValue.Bind(3, std::string_view(fold)).Bind(4, static_cast<int64_t>(type)).BindBlob(5, data, size);
        c.setValue.Step();
        // No row written means the key is gone: the insert runs only while the key exists.
        return c.db.Changes() == 0 ? KeyDeleted(c) : ERROR_SUCCESS;
    });
}

LSTATUS RegQueryValueEx(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size)
{
    if (reserved || (data && !size))
        return ERROR_INVALID_PARAMETER;
    // Folding a short ASCII name needs no allocation beyond the small-string buffer.
    std::string fold;
    if (LONG rc = FoldValueName(valueName, fold); rc != ERROR_SUCCESS)
        return rc;
    return WithKey(key, KEY_QUERY_VALUE, [&](RegistryConnection& c, const KeyRef& ref) -> LONG {
        // One statement answers for the value and for the key, so a read is one snapshot.
        SqliteReset reset(c.queryValue);
        c.queryValue.Bind(1, ref.id).BindStatic(2, fold);
        // Three outcomes come from one statement: no row means that the key is gone, a row with a
        // null type that the key exists without this value, and any other row is the value.
        if (!c.queryValue.Step())
            return KeyDeleted(c);
        if (c.queryValue.IsNull(0))
            return ERROR_FILE_NOT_FOUND;
        // Set before the data is copied, so the caller learns the type even when the buffer is too
        // small.
        if (type)
            *type = static_cast<DWORD>(c.queryValue.ColumnInt64(0));
        return CopyData(c.queryValue.ColumnBlob(1), data, size);
    });
}

LSTATUS RegDeleteValue(HKEY key, LPCSTR valueName)
{
    std::string fold;
    if (LONG rc = FoldValueName(valueName, fold); rc != ERROR_SUCCESS)
        return rc;
    return WithKey(key, KEY_SET_VALUE, [&](RegistryConnection& c, const KeyRef& ref) -> LONG {
        {
            // The inner scope ends the count and resets the statement before the existence check
            // below, which only reads.
            CountedWrite counted(c);
            SqliteReset reset(c.deleteValue);
            c.deleteValue.Bind(1, ref.id).Bind(2, std::string_view(fold));
            c.deleteValue.Step();
        }
        // No row deleted means either that the value was not there or that the key itself is gone;
        // MissingKeyError finds out which.
        return c.db.Changes() == 0 ? MissingKeyError(c, ref.id) : ERROR_SUCCESS;
    });
}

LSTATUS RegDeleteKey(HKEY key, LPCSTR subKey)
{
    if (!subKey)
        return ERROR_INVALID_PARAMETER;
    std::vector<PathPart> parts;
    if (LONG rc = SplitPath(subKey, parts); rc != ERROR_SUCCESS)
        return rc;
    return WithKey(key, 0, [&](RegistryConnection& c, const KeyRef& start) -> LONG {
        CountedWrite counted(c);
        WriteScope transaction(c);
        int64_t id = start.id;
        // An empty path has no parts to miss, so the key behind the handle is itself the one to
        // delete.
        if (Walk(c, id, parts) != parts.size())
            return MissingKeyError(c, start.id);
        if (id <= win32::detail::kLastRoot)
            return ERROR_ACCESS_DENIED;
        // Needed for the empty path, where the walk asked the database nothing. The returns before
        // Commit leave the transaction to be rolled back.
        if (!KeyExists(c, id))
            return ERROR_KEY_DELETED;
        SqliteStatement& hasChild = c.db.Cached("SELECT 1 FROM keys WHERE parent = ?1 LIMIT 1");
        {
            SqliteReset reset(hasChild);
            hasChild.Bind(1, id);
            // A key with subkeys is refused instead of leaving rows whose parent no longer exists;
            // RegDeleteTree is the call that removes them together.
            if (hasChild.Step())
                return ERROR_ACCESS_DENIED;
        }
        SqliteStatement& dropValues = c.db.Cached("DELETE FROM vals WHERE key = ?1");
        SqliteStatement& dropKey = c.db.Cached("DELETE FROM keys WHERE id = ?1");
        {
            SqliteReset reset(dropValues);
            dropValues.Bind(1, id).Step();
        }
        {
            SqliteReset reset(dropKey);
            dropKey.Bind(1, id).Step();
        }
        transaction.Commit();
        // Called after the commit, so that other processes are told to look again only when the
        // key is really gone.
        KeysDeleted(c);
        return ERROR_SUCCESS;
    });
}

LSTATUS RegDeleteTree(HKEY key, LPCSTR subKey)
{
    std::vector<PathPart> parts;
    if (LONG rc = SplitPath(subKey, parts); rc != ERROR_SUCCESS)
        return rc;
    // Without a subkey the call empties the key and keeps it; with one, the named key goes as
    // well.
    bool keepTop = !subKey || !*subKey;
    constexpr DWORD kTreeRights = KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS;
    return WithKey(key, kTreeRights, [&](RegistryConnection& c, const KeyRef& start) -> LONG {
        CountedWrite counted(c);
        WriteScope transaction(c);
        int64_t id = start.id;
        if (Walk(c, id, parts) != parts.size())
            return MissingKeyError(c, start.id);
        // A root can be emptied but not removed, so it is refused only when the top key would go
        // too.
        if (!keepTop && id <= win32::detail::kLastRoot)
            return ERROR_ACCESS_DENIED;
        if (!KeyExists(c, id))
            return ERROR_KEY_DELETED;
        // Values must go first: the recursive query finds the subtree through the parent links in
        // `keys`, and once those rows are deleted the values below could no longer be found.
        SqliteStatement& dropValues = c.db.Cached(
            "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL SELECT keys.id FROM keys JOIN tree ON keys.parent = tree.id) "
            "DELETE FROM vals WHERE key IN tree");
        SqliteStatement& dropKeys = c.db.Cached(
            "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL SELECT keys.id FROM keys JOIN tree ON keys.parent = tree.id) "
            "DELETE FROM keys WHERE id IN tree AND id <> ?2");
        {
            SqliteReset reset(dropValues);
            dropValues.Bind(1, id).Step();
        }
        bool dropped;
        {
            SqliteReset reset(dropKeys);
            // The second parameter names the one id to spare. With 20 above 21 and 22, passing 20
            // deletes 21 and 22, and passing 0 deletes all three.
            dropKeys.Bind(1, id).Bind(2, keepTop ? id : int64_t{0}).Step();
            // Stays false when a kept key had values but no subkeys. No cached path has then
            // become wrong, and the caches are left alone.
            dropped = c.db.Changes() > 0;
        }
        transaction.Commit();
        if (dropped)
            KeysDeleted(c);
        return ERROR_SUCCESS;
    });
}

LSTATUS RegEnumKeyEx(HKEY key, DWORD index, LPSTR name, LPDWORD nameLength, LPDWORD, LPSTR keyClass,
                     LPDWORD classLength, PFILETIME lastWriteTime)
{
    if (!name || !nameLength || (keyClass && !classLength))
        return ERROR_INVALID_PARAMETER;
    return WithKey(key, KEY_ENUMERATE_SUB_KEYS, [&](RegistryConnection& c, const KeyRef& ref) -> LONG {
        // Ordered by id, so the index counts the remaining subkeys by row id. Deleting one moves
        // the later ones down: with A, B and C, after deleting A at index 0, index 1 is C. A
        // caller that deletes while enumerating should stay at index 0 or go backwards.
        SqliteStatement& enumKey =
            c.db.Cached("SELECT name, class, written FROM keys WHERE parent = ?1 ORDER BY id LIMIT 1 OFFSET ?2");
        {
            SqliteReset reset(enumKey);
            enumKey.Bind(1, ref.id).Bind(2, static_cast<int64_t>(index));
            if (enumKey.Step()) {
                std::string_view text = enumKey.ColumnText(0);
                // On entry the length is the room including the NUL, on return the text without
                // it: a name of 5 bytes needs 6 and reports 5. When it does not fit, the caller's
                // length is left unchanged.
                if (text.size() + 1 > *nameLength)
                    return ERROR_MORE_DATA;
                CopyText(text, name);
                *nameLength = static_cast<DWORD>(text.size());
                std::string_view cls = enumKey.ColumnText(1);
                if (keyClass) {
                    // By now the name and its length are already stored, so ERROR_MORE_DATA can
                    // also come with a complete name.
                    if (cls.size() + 1 > *classLength)
                        return ERROR_MORE_DATA;
                    CopyText(cls, keyClass);
                }
                if (classLength)
                    *classLength = static_cast<DWORD>(cls.size());
                StoreTime(enumKey.ColumnInt64(2), lastWriteTime);
                return ERROR_SUCCESS;
            }
        }
        // No row at this index is the normal end of the enumeration, unless the key itself is
        // gone, so the two are told apart.
        return KeyExists(c, ref.id) ? ERROR_NO_MORE_ITEMS : ERROR_KEY_DELETED;
    });
}

LSTATUS RegEnumValue(HKEY key, DWORD index, LPSTR valueName, LPDWORD valueNameLength, LPDWORD reserved, LPDWORD type,
                     LPBYTE data, LPDWORD dataSize)
{
    if (!valueName || !valueNameLength || reserved || (data && !dataSize))
        return ERROR_INVALID_PARAMETER;
    return WithKey(key, KEY_QUERY_VALUE, [&](RegistryConnection& c, const KeyRef& ref) -> LONG {
        // Values are numbered like subkeys in RegEnumKeyEx: by row id, with later ones moving down
        // after a deletion.
        SqliteStatement& enumValue =
            c.db.Cached("SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY id LIMIT 1 OFFSET ?2");
        {
            SqliteReset reset(enumValue);
            enumValue.Bind(1, ref.id).Bind(2, static_cast<int64_t>(index));
            if (enumValue.Step()) {
                std::string_view text = enumValue.ColumnText(0);
                if (text.size() + 1 > *valueNameLength)
                    return ERROR_MORE_DATA;
                CopyText(text, valueName);
                *valueNameLength = static_cast<DWORD>(text.size());
                if (type)
                    *type = static_cast<DWORD>(enumValue.ColumnInt64(1));
                // Name and type are delivered before the data is tried, so a data buffer that is
                // too small still leaves both valid and reports the size needed.
                return CopyData(enumValue.ColumnBlob(2), data, dataSize);
            }
        }
        return KeyExists(c, ref.id) ? ERROR_NO_MORE_ITEMS : ERROR_KEY_DELETED;
    });
}

LSTATUS RegQueryInfoKey(HKEY key, LPSTR keyClass, LPDWORD classLength, LPDWORD reserved, LPDWORD subKeys,
                        LPDWORD maxSubKeyLength, LPDWORD maxClassLength, LPDWORD values, LPDWORD maxValueNameLength,
                        LPDWORD maxValueLength, LPDWORD securityDescriptorSize, PFILETIME lastWriteTime)
{
    if (reserved || (keyClass && !classLength))
        return ERROR_INVALID_PARAMETER;
    return WithKey(key, KEY_QUERY_VALUE, [&](RegistryConnection& c, const KeyRef& ref) -> LONG {
        LONG result = ERROR_SUCCESS;
        SqliteStatement& self = c.db.Cached("SELECT class, written FROM keys WHERE id = ?1");
        {
            SqliteReset reset(self);
            self.Bind(1, ref.id);
            // Unlike KeyExists, this needs a row for the predefined roots too, as class and time
            // are read from it.
            if (!self.Step())
                return ERROR_KEY_DELETED;
            std::string_view cls = self.ColumnText(0);
            if (keyClass) {
                if (cls.size() + 1 > *classLength)
                    result = ERROR_MORE_DATA;
                else
                    CopyText(cls, keyClass);
            }
            if (classLength)
                *classLength = static_cast<DWORD>(cls.size());
            StoreTime(self.ColumnInt64(1), lastWriteTime);
        }
        // The cast to BLOB makes length() count bytes, where for text it would count characters: é
        // in UTF-8 counts 2. The maximum over no rows is null, which coalesce turns into 0. The
        // lengths exclude the NUL, so a buffer needs one byte more.
        SqliteStatement& children = c.db.Cached(
            "SELECT count(*), coalesce(max(length(CAST(name AS BLOB))), 0), coalesce(max(length(CAST(class AS BLOB))), 0) "
            "FROM keys WHERE parent = ?1");
        {
            SqliteReset reset(children);
            children.Bind(1, ref.id);
            children.Step();
            if (subKeys)
                *subKeys = static_cast<DWORD>(children.ColumnInt64(0));
            if (maxSubKeyLength)
                *maxSubKeyLength = static_cast<DWORD>(children.ColumnInt64(1));
            if (maxClassLength)
                *maxClassLength = static_cast<DWORD>(children.ColumnInt64(2));
        }
        SqliteStatement& valueInfo = c.db.Cached(
            "SELECT count(*), coalesce(max(length(CAST(name AS BLOB))), 0), coalesce(max(length(data)), 0) "
            "FROM vals WHERE key = ?1");
        {
            SqliteReset reset(valueInfo);
            valueInfo.Bind(1, ref.id);
            valueInfo.Step();
            if (values)
                *values = static_cast<DWORD>(valueInfo.ColumnInt64(0));
            if (maxValueNameLength)
                *maxValueNameLength = static_cast<DWORD>(valueInfo.ColumnInt64(1));
            if (maxValueLength)
                *maxValueLength = static_cast<DWORD>(valueInfo.ColumnInt64(2));
        }
        if (securityDescriptorSize)
            *securityDescriptorSize = 0;
        return result;
    });
}

LSTATUS RegCreateKey(HKEY key, LPCSTR subKey, PHKEY result)
{
    // Whether the key was created or only opened is not reported, since no disposition is passed.
    return RegCreateKeyEx(key, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, result, nullptr);
}

LSTATUS RegOpenKey(HKEY key, LPCSTR subKey, PHKEY result)
{
    return RegOpenKeyEx(key, subKey, 0, KEY_ALL_ACCESS, result);
}

LSTATUS RegSetValue(HKEY key, LPCSTR subKey, DWORD type, LPCSTR data, DWORD)
{
    if (type != REG_SZ || !data)
        return ERROR_INVALID_PARAMETER;
    HKEY target = nullptr;
    // The temporary handle gets just the right that the next call needs. A null or empty subKey
    // sets the default value of `key` itself.
    if (LONG rc = RegCreateKeyEx(key, subKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &target, nullptr);
        rc != ERROR_SUCCESS)
        return rc;
    // The length is measured from the text and includes the NUL, so "abc" is stored as 4 bytes;
    // the size the caller passed is ignored.
    LONG rc = RegSetValueEx(target, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(data),
                            static_cast<DWORD>(std::strlen(data) + 1));
    RegCloseKey(target);
    return rc;
}

LSTATUS RegQueryValue(HKEY key, LPCSTR subKey, LPSTR data, PLONG size)
{
    if (data && !size)
        return ERROR_INVALID_PARAMETER;
    HKEY target = nullptr;
    if (LONG rc = RegOpenKeyEx(key, subKey, 0, KEY_QUERY_VALUE, &target); rc != ERROR_SUCCESS)
        return rc;
    // The size is signed here but unsigned in the call below. A negative one counts as 0, as a
    // plain cast would turn -1 into a room of 4294967295 bytes.
    DWORD length = size ? static_cast<DWORD>(*size < 0 ? 0 : *size) : 0;
    LONG rc = RegQueryValueEx(target, nullptr, nullptr, nullptr, reinterpret_cast<LPBYTE>(data), size ? &length : nullptr);
    RegCloseKey(target);
    if (rc == ERROR_FILE_NOT_FOUND) {
        // An unset default value reads as an empty text.
        if (size) {
            // Even an empty text needs one byte for its NUL, so a size below 1 is answered like
            // any other buffer that is too small.
            if (data && *size < 1) {
                *size = 1;
                return ERROR_MORE_DATA;
            }
            if (data)
                data[0] = '\0';
            *size = 1;
        }
        return ERROR_SUCCESS;
    }
    // Other errors leave the caller's size alone, because `length` then holds no result.
    if (size && (rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA))
        *size = static_cast<LONG>(length);
    return rc;
}

LSTATUS RegEnumKey(HKEY key, DWORD index, LPSTR name, DWORD nameSize)
{
    // A local copy, because the size comes by value here: the caller gets the name with its NUL
    // but not its length.
    DWORD length = nameSize;
    return RegEnumKeyEx(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
}

namespace win32 {

namespace detail {

LONG RegistryFailure(RegistryState& state, const SqliteError& error)
{
    // Gives code outside this source the same handling of a database failure that Run applies,
    // including the drop of the connection.
    return ErrorOf(state, error);
}

}  // namespace detail

std::string RegistryErrorText()
{
    return t_errorText;
}

std::string RegistryFile()
{
    return (DataRoot() / "registry.sqlite").string();
}

bool TakeRegistryStamp(RegistryStamp& stamp)
{
    bool taken = false;
    // The result of Run is not needed: on a failure the lambda does not reach the point where
    // `taken` is set, so the caller gets false and `stamp` stays unchanged.
    Run([&](RegistryState& state, RegistryConnection& c) -> LONG {
        if (!c.writesBegun.Available() || !c.writesEnded.Available())
            return ERROR_SUCCESS;
        // Ended first: writes ended never outnumber writes begun, so equal counts read in this
        // order mean that no write was in progress when the first was read and none began before
        // the second.
        const uint64_t ended = c.writesEnded.Load();
        // With 7 begun and 6 ended a write is under way and no stamp is given; with 7 and 7 the
        // stamp holds 7.
        if (c.writesBegun.Load() != ended)
            return ERROR_SUCCESS;
        // The generation goes with the count, because the same number under another data root says
        // nothing about this one.
        stamp.root = state.rootGeneration;
        stamp.writes = ended;
        taken = true;
        return ERROR_SUCCESS;
    });
    return taken;
}

}  // namespace win32
