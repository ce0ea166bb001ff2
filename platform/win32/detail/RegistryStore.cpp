#include "platform/win32/detail/RegistryStore.h"

#include <pthread.h>

#include <cstdlib>
#include <cstring>

#include "platform/win32/CodePage.h"
#include "platform/win32/DataRoot.h"
#include "platform/win32/DebugOutput.h"

namespace win32::detail {
namespace {

// Simple case folding of the scripts names are written in: ASCII, Latin-1, Latin Extended-A,
// Greek and Cyrillic. Folding maps to lower case; characters without a simple pair stay as they are.
char16_t FoldUnit(char16_t c)
{
    if (c < 0x80)
        return c >= 'A' && c <= 'Z' ? static_cast<char16_t>(c + 32) : c;
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return static_cast<char16_t>(c + 0x20);
    if (c == 0x178)
        return 0xFF;
    if (c >= 0x100 && c <= 0x17F) {
        bool evenUpper = (c <= 0x137) || (c >= 0x14A && c <= 0x177);
        bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (evenUpper && (c % 2) == 0)
            return static_cast<char16_t>(c + 1);
        if (oddUpper && (c % 2) == 1)
            return static_cast<char16_t>(c + 1);
        return c;
    }
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2)
        return static_cast<char16_t>(c + 0x20);
    if (c == 0x3C2)
        return 0x3C3;  // final sigma
    if (c >= 0x410 && c <= 0x42F)
        return static_cast<char16_t>(c + 0x20);
    if (c >= 0x400 && c <= 0x40F)
        return static_cast<char16_t>(c + 0x50);
    return c;
}

const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS keys(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    parent INTEGER NOT NULL,
    name TEXT NOT NULL,
    fold TEXT NOT NULL,
    class TEXT NOT NULL DEFAULT '',
    written INTEGER NOT NULL DEFAULT 0,
    UNIQUE(parent, fold));
CREATE INDEX IF NOT EXISTS keys_by_parent ON keys(parent, id);
CREATE TABLE IF NOT EXISTS vals(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    key INTEGER NOT NULL,
    name TEXT NOT NULL,
    fold TEXT NOT NULL,
    type INTEGER NOT NULL,
    data BLOB NOT NULL,
    UNIQUE(key, fold));
CREATE INDEX IF NOT EXISTS vals_by_key ON vals(key, id);
CREATE TRIGGER IF NOT EXISTS vals_inserted AFTER INSERT ON vals BEGIN
    UPDATE keys SET written = CAST((julianday('now') - 2305813.5) * 864000000000.0 AS INTEGER) WHERE id = NEW.key;
END;
CREATE TRIGGER IF NOT EXISTS vals_updated AFTER UPDATE ON vals BEGIN
    UPDATE keys SET written = CAST((julianday('now') - 2305813.5) * 864000000000.0 AS INTEGER) WHERE id = NEW.key;
END;
CREATE TRIGGER IF NOT EXISTS vals_deleted AFTER DELETE ON vals BEGIN
    UPDATE keys SET written = CAST((julianday('now') - 2305813.5) * 864000000000.0 AS INTEGER) WHERE id = OLD.key;
END;
CREATE TABLE IF NOT EXISTS deletions(id INTEGER PRIMARY KEY CHECK(id = 1), count INTEGER NOT NULL);
INSERT OR IGNORE INTO deletions(id, count) VALUES(1, 0);
CREATE TRIGGER IF NOT EXISTS keys_deleted AFTER DELETE ON keys BEGIN
    UPDATE deletions SET count = count + 1 WHERE id = 1;
END;
CREATE TRIGGER IF NOT EXISTS keys_inserted AFTER INSERT ON keys BEGIN
    UPDATE keys SET written = CAST((julianday('now') - 2305813.5) * 864000000000.0 AS INTEGER)
        WHERE id = NEW.id OR id = NEW.parent;
END;
INSERT OR IGNORE INTO keys(id, parent, name, fold) VALUES
    (1, 0, 'HKEY_LOCAL_MACHINE', 'hkey_local_machine'),
    (2, 0, 'HKEY_CURRENT_USER', 'hkey_current_user'),
    (3, 0, 'HKEY_CLASSES_ROOT', 'hkey_classes_root'),
    (4, 0, 'HKEY_USERS', 'hkey_users');
)sql";

SqliteOptions ConnectionOptions()
{
    SqliteOptions options;
    options.ownLock = true;  // every call holds the registry's mutex
    return options;
}

SqliteDatabase& MakeSchema(SqliteDatabase& db)
{
    // Several processes may meet a new file at once: the write lock makes one of them create it.
    SqliteTransaction transaction(db);
    db.Exec(kSchema);
    transaction.Commit();
    return db;
}

// The environment that decides the data root (see DataRoot.h), read without touching the disk.
void RootSpec(std::string& spec)
{
    const char* home = std::getenv("TARVO_HOME");
    spec.clear();
    if (home && *home) {
        spec += 'T';
        spec += home;
    } else {
        const char* user = std::getenv("HOME");
        spec += 'H';
        spec += user ? user : "";
    }
}

bool SameRootSpec(const std::string& spec)
{
    const char* home = std::getenv("TARVO_HOME");
    if (home && *home)
        return spec.size() > 1 && spec[0] == 'T' && std::strcmp(spec.c_str() + 1, home) == 0;
    const char* user = std::getenv("HOME");
    return spec.size() >= 1 && spec[0] == 'H' && std::strcmp(spec.c_str() + 1, user ? user : "") == 0;
}

// SQLite keeps its POSIX lock record once per file per process, and fcntl locks are not
// inherited: a child that opened a new connection beside an inherited one would share the copied
// record and never take the real locks, and a process closing its connection normally would then
// take itself for the last one and checkpoint and remove the -wal and -shm files under the child,
// whose later commits would be lost. So no connection stays open across fork(): it is closed for
// real while the lock is held (no call, hence no transaction, is in progress), and parent and
// child each open one again at their next call.
void BeforeFork()
{
    RegistryState& state = Registry();
    state.mutex.lock();
    state.connection.reset();
}

void AfterForkParent()
{
    Registry().mutex.unlock();
}

void AfterForkChild()
{
    Registry().mutex.unlock();
}

// A registry file of zero bytes is not damaged: SQLite takes it as an empty database, and the
// schema makes it a new registry. Say so, since whatever was there before is gone.
void TellIfEmpty(const std::filesystem::path& file)
{
    std::error_code error;
    if (std::filesystem::file_size(file, error) != 0 || error)
        return;
    std::string line = "registry database " + file.string() + " is empty (0 bytes): starting a new registry";
    OutputDebugString(line.c_str());
}

}  // namespace

bool FoldRegistryName(std::string_view name, std::string& fold, size_t& utf16Length)
{
    fold.resize(name.size());
    bool ascii = true;
    for (size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
        fold[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
    }
    if (ascii) {
        utf16Length = name.size();
        return true;
    }
    auto wide = Utf8ToUtf16Strict(name);
    if (!wide)
        return false;
    utf16Length = wide->size();
    for (char16_t& unit : *wide)
        unit = FoldUnit(unit);
    fold = Utf16ToUtf8(*wide);
    return true;
}

RegistryConnection::RegistryConnection(const std::filesystem::path& file)
    : db(file, ConnectionOptions()),
      findKey(MakeSchema(db).Cached("SELECT id FROM keys WHERE parent = ?1 AND fold = ?2")),
      keyExists(db.Cached("SELECT 1 FROM keys WHERE id = ?1")),
      insertKey(db.Cached("INSERT INTO keys(parent, name, fold, class) VALUES(?1, ?2, ?3, ?4)")),
      queryValue(db.Cached("SELECT vals.type, vals.data FROM keys LEFT JOIN vals ON vals.key = keys.id AND "
                           "vals.fold = ?2 WHERE keys.id = ?1")),
      setValue(db.Cached("INSERT INTO vals(key, name, fold, type, data) SELECT ?1, ?2, ?3, ?4, ?5 "
                         "WHERE EXISTS(SELECT 1 FROM keys WHERE id = ?1) "
                         "ON CONFLICT(key, fold) DO UPDATE SET type = excluded.type, data = excluded.data")),
      deleteValue(db.Cached("DELETE FROM vals WHERE key = ?1 AND fold = ?2")),
      readDeletions(db.Cached("SELECT count FROM deletions WHERE id = 1")),
      deletions(file.parent_path() / "run" / "registry.keys"),
      writesBegun(file.parent_path() / "run" / "registry.writing"),
      writesEnded(file.parent_path() / "run" / "registry.written")
{
}

namespace {

// A bound on the cache: station code opens a few hundred distinct keys at most.
constexpr size_t kMaxCachedPaths = 4096;
// How many lookups the cache answers before it checks the database's count of deletions.
constexpr unsigned kHitsBetweenChecks = 32;

}  // namespace

bool FindCachedPath(RegistryConnection& c, const std::string& key, int64_t& id)
{
    if (!c.deletions.Available())
        return false;
    uint64_t now = c.deletions.Load();
    if (now != c.pathsStamp) {
        c.paths.clear();
        c.pathsStamp = now;
        return false;
    }
    auto it = c.paths.find(key);
    if (it == c.paths.end())
        return false;
    id = it->second;
    if (++c.hitsSinceCheck >= kHitsBetweenChecks) {
        c.hitsSinceCheck = 0;
        CheckStoredDeletions(c);
        return !c.paths.empty();
    }
    return true;
}

void RememberPath(RegistryConnection& c, const std::string& key, int64_t id, uint64_t stamp)
{
    if (!c.deletions.Available() || stamp != c.pathsStamp)
        return;
    if (c.paths.size() >= kMaxCachedPaths)
        c.paths.clear();
    c.paths.emplace(key, id);
}

void ForgetPaths(RegistryConnection& c)
{
    c.paths.clear();
}

void CheckStoredDeletions(RegistryConnection& c)
{
    int64_t count = 0;
    {
        SqliteReset reset(c.readDeletions);
        if (c.readDeletions.Step())
            count = c.readDeletions.ColumnInt64(0);
    }
    if (count != c.storedDeletions) {
        // A deletion was committed since the last check; had its process died before bumping the
        // shared counter, the cache would not know. Start again from the database.
        c.paths.clear();
        c.storedDeletions = count;
    }
}

RegistryState& Registry()
{
    static RegistryState* state = [] {
        auto* s = new RegistryState;  // never destroyed: keys may be closed from static destructors
        pthread_atfork(BeforeFork, AfterForkParent, AfterForkChild);
        return s;
    }();
    return *state;
}

RegistryConnection& CurrentConnection(RegistryState& state)
{
    if (state.connection && SameRootSpec(state.rootSpec))
        return *state.connection;
    if (!SameRootSpec(state.rootSpec)) {
        RootSpec(state.rootSpec);
        std::filesystem::path file = DataRoot() / "registry.sqlite";
        if (file != state.file) {
            state.file = file;
            ++state.rootGeneration;
        }
    }
    state.connection.reset();
    TellIfEmpty(state.file);
    state.connection = std::make_unique<RegistryConnection>(state.file);
    return *state.connection;
}

void DropConnection(RegistryState& state)
{
    state.connection.reset();
}

}  // namespace win32::detail
