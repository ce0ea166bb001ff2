// The info-management database: opening through the settings store's directory (the real store,
// and a fake one where the store must fail), the schema
// work counted statement by statement, its transaction, what the schema enforces, and the
// files and directories that must not be opened or changed, and the connection in a forked child.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <latch>
#include <mutex>
#include <thread>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "testing/fwhost/FakeGeneralSettings.h"
#include "testing/fwhost/FwSettingsStore.h"
#include "testing/fwhost/LiveObjects.h"
#include "Includes/InfoMgmt.h"
#include "Basic/APP/OmbraGlobals/tests/OmbraTestSupport.h"
#include "testing/com/StaThread.h"
#include "platform/ado/AdoTesting.h"
#include "platform/win32/File.h"
#include "platform/win32/Path.h"
#include "platform/win32/Sqlite.h"

namespace {

// What opening a database already at 20001 runs: the version query alone, without a transaction or
// a write.
const std::vector<std::string> kUpToDate = {"SELECT * FROM versions ORDER BY version_id DESC"};

std::filesystem::path HostOf(const std::string& windowsPath)
{
    win32::HostPath host = win32::ToHostPath(windowsPath);
    EXPECT_TRUE(host) << windowsPath;
    return host.path;
}

std::string ReadBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The database seen from outside the locator.
class RawDatabase {
public:
    explicit RawDatabase(const std::string& windowsPath)
        : db_(HostOf(windowsPath), win32::SqliteOptions{.wal = false})
    {
    }
    void Exec(const char* sql) { db_.Exec(sql); }
    std::vector<std::string> Column(const std::string& sql)
    {
        std::vector<std::string> values;
        win32::SqliteStatement statement = db_.Prepare(sql);
        while (statement.Step())
            values.emplace_back(statement.IsNull(0) ? "NULL" : std::string(statement.ColumnText(0)));
        return values;
    }
    std::set<std::string> Tables()
    {
        // Leaves out SQLite's internal tables, such as the sqlite_sequence that AUTOINCREMENT
        // creates; the tests that count 12 tables depend on this.
        std::vector<std::string> names =
            Column("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'");
        return std::set<std::string>(names.begin(), names.end());
    }
    // Every schema entry and every row of every table, as text.
    std::vector<std::string> Everything()
    {
        // Automatic indexes have a null sql column, and joining text with NULL gives NULL, so
        // ifnull keeps the type and name of such entries in the snapshot.
        std::vector<std::string> all = Column("SELECT type || ' ' || name || ' ' || ifnull(sql, '') FROM sqlite_master");
        for (const std::string& table : Tables())
            for (const std::string& row : Column("SELECT quote(rowid) FROM \"" + table + "\""))
                all.push_back(table + " " + row);
        return all;
    }

private:
    win32::SqliteDatabase db_;
};

class InfoMgmtTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(AdoRegisterStandIn(), S_OK);
        ASSERT_TRUE(CreateDirectory("C:\\Data", nullptr));
        store_ = std::make_unique<FwSettingsStore>();
        ASSERT_EQ(store_->created, S_OK);
        PointTo("C:\\Data");
        DllSetOmbraRegistry(store_->settings);
        // Statements may arrive from the worker threads of a test, so the append takes the lock.
        // The tests read statements_ without it, which holds only while no other thread is running
        // SQL.
        AdoSetStatementObserver([this](std::string_view sql) {
            std::lock_guard<std::mutex> lock(statementsMutex_);
            statements_.emplace_back(sql);
        });
    }
    void TearDown() override
    {
        // The observer captures this, so it goes first; a later statement must not reach a fixture
        // that is being destroyed.
        AdoSetStatementObserver({});
        AdoSetBusyTimeout(5000);
        DllReleaseDBConnection();
        DllReleaseOmbraRegistry();
        store_.reset();
        EXPECT_EQ(FwLiveObjects(), 0);
    }

    // Points the store's info-management directory at `directory`.
    void PointTo(const std::string& directory) { EXPECT_EQ(store_->SetInfoMgmtDataDir(directory), S_OK) << directory; }

    // Opens the database through the locator and gives the registration back (the connection
    // closes with the last reference); the statements it ran.
    std::vector<std::string> OpenOnce()
    {
        statements_.clear();
        {
            // The local reference ends with this scope, before the registration does. Unless the
            // test holds a reference of its own, the release below drops the last one and the next
            // call has to open the file again.
            _ConnectionPtr connection;
            DllGetDBConnection(connection);
            EXPECT_TRUE(connection);
        }
        DllReleaseDBConnection();
        return statements_;
    }

    // The DbError of a DllGetDBConnection that must fail.
    ado::DbError OpenFails()
    {
        // Only ado::DbError is caught here. A COmbraException, which is thrown as a pointer,
        // passes through, so a test that expects one uses ombratest::ErrorOf. On failure the
        // caller's pointer must still be null.
        _ConnectionPtr connection;
        try {
            DllGetDBConnection(connection);
        } catch (const ado::DbError& error) {
            EXPECT_FALSE(connection);
            return error;
        }
        ADD_FAILURE() << "DllGetDBConnection did not fail";
        return ado::DbError(S_OK, 0, "", "");
    }

    // Declared first, so it is entered before the store is made and left after the other members
    // are destroyed; COM objects need the apartment throughout.
    ombratest::Apartment apartment_;
    std::unique_ptr<FwSettingsStore> store_;
    std::mutex statementsMutex_;
    std::vector<std::string> statements_;
};

constexpr const char* kFile = "C:\\Data\\InfoMgmtBE.sqlite";

TEST_F(InfoMgmtTest, NewDatabaseGetsTheWholeSchema)
{
    // SQLite reads a zero-length file as an empty database, so both starts must end in the same
    // schema. The removal also clears the file the first pass leaves behind.
    for (bool emptyFileFirst : {false, true}) {
        SCOPED_TRACE(emptyFileFirst ? "zero-length file" : "no file");
        std::filesystem::remove(HostOf(kFile));
        if (emptyFileFirst)
            std::ofstream(HostOf(kFile), std::ios::binary);
        OpenOnce();
        RawDatabase raw(kFile);
        EXPECT_EQ(raw.Tables(), (std::set<std::string>{"versions", "colors", "colorsequences", "colorsets",
                                                       "graph_presets", "graph_preset_values", "matt_white_factors",
                                                       "collections", "dyestuff_groups", "printing_processes",
                                                       "digital_printing_processes", "keywords"}));
        EXPECT_EQ(raw.Column("SELECT version_id || '|' || version_comments || '|' || version_byscript FROM versions "
                             "ORDER BY version_id"),
                  (std::vector<std::string>{"20000|Converted to 2.00/00|1",
                                            "20001|Update due to missing keywords table.|1"}));
        // The four foreign keys: target, columns and both actions CASCADE, and their names.
        struct Key {
            const char* table;
            const char* name;
            const char* expected;  // "target from to on_update on_delete"
        };
        const Key keys[] = {
            {"colors", "FK_colors_colorsets", "colorsets color_set colorset_id CASCADE CASCADE"},
            {"colorsequences", "FK_colorsequences_colors", "colors colorsequence_color color_id CASCADE CASCADE"},
            {"colorsequences", "FK_colorsequences_colorsets",
             "colorsets colorsequence_set colorset_id CASCADE CASCADE"},
            {"graph_preset_values", "FK_graph_preset_values_graph_presets",
             "graph_presets graph_preset_value_id graph_preset_id CASCADE CASCADE"},
        };
        for (const Key& key : keys) {
            std::vector<std::string> found = raw.Column(
                std::string("SELECT \"table\" || ' ' || \"from\" || ' ' || \"to\" || ' ' || on_update || ' ' || "
                            "on_delete FROM pragma_foreign_key_list('") +
                key.table + "')");
            EXPECT_NE(std::find(found.begin(), found.end(), key.expected), found.end()) << key.name;
            // The space after the name ends the match: without it, FK_colorsequences_colors would
            // also be found inside FK_colorsequences_colorsets.
            EXPECT_EQ(raw.Column(std::string("SELECT count(*) FROM sqlite_master WHERE name = '") + key.table +
                                 "' AND sql LIKE '%CONSTRAINT " + key.name + " %'"),
                      std::vector<std::string>{"1"})
                << key.name;
        }
    }
}

TEST_F(InfoMgmtTest, UpgradeRunsOnlyTheMissingSteps)
{
    // The version is read twice: first without a transaction, which is all a current database
    // needs, and again after BEGIN IMMEDIATE holds the write lock, when no other connection can
    // change it before COMMIT.
    const std::string upgradeKeywords[] = {
        "SELECT * FROM versions ORDER BY version_id DESC", "BEGIN IMMEDIATE",
        "SELECT * FROM versions ORDER BY version_id DESC",
        "CREATE TABLE keywords (keyword_id INTEGER CONSTRAINT PK_keywords PRIMARY KEY AUTOINCREMENT, "
        "keyword_name TEXT CHECK (length(keyword_name) <= 50))",
        "INSERT INTO versions (version_id, version_comments, version_byscript) "
        "VALUES (20001, 'Update due to missing keywords table.', 1)",
        "COMMIT"};
    struct Case {
        const char* name;
        const char* prepare;                  // run on a database at 20001
        std::vector<std::string> statements;  // what the next opening runs
    };
    // In the second case keywords is already there, so CREATE TABLE fails; the count query then
    // finds the table, and the opening still adds the 20001 row and commits. The failed statement
    // is in the list too, since the observer sees it as well.
    const Case cases[] = {
        {"20000 without keywords", "DROP TABLE keywords; DELETE FROM versions WHERE version_id = 20001",
         std::vector<std::string>(std::begin(upgradeKeywords), std::end(upgradeKeywords))},
        {"20000 with keywords", "DELETE FROM versions WHERE version_id = 20001",
         {upgradeKeywords[0], upgradeKeywords[1], upgradeKeywords[2], upgradeKeywords[3],
          "SELECT count(*) AS n FROM sqlite_master WHERE type = 'table' AND name = 'keywords'", upgradeKeywords[4],
          upgradeKeywords[5]}},
        {"20001", "", kUpToDate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(HostOf(kFile));
        OpenOnce();
        // The temporary closes its connection at the end of this statement, so it holds nothing
        // open when the locator opens the file.
        RawDatabase(kFile).Exec(c.prepare);
        EXPECT_EQ(OpenOnce(), c.statements);
        RawDatabase raw(kFile);
        EXPECT_EQ(raw.Column("SELECT version_id FROM versions ORDER BY version_id"),
                  (std::vector<std::string>{"20000", "20001"}));
        EXPECT_EQ(raw.Tables().count("keywords"), 1u);
    }
}

TEST_F(InfoMgmtTest, RegisteredConnectionIsHandedOutWithoutSql)
{
    _ConnectionPtr first;
    DllGetDBConnection(first);
    statements_.clear();
    _ConnectionPtr second;
    DllGetDBConnection(second);
    EXPECT_EQ(second.p, first.p);
    EXPECT_TRUE(statements_.empty());
    DllReleaseDBConnection();
    first.Execute("SELECT 1");  // the release does not close the connection
    _ConnectionPtr third;
    statements_.clear();
    DllGetDBConnection(third);
    // first still holds the old connection, so its address cannot have been reused and a different
    // pointer proves a new object.
    EXPECT_NE(third.p, first.p);
    EXPECT_EQ(statements_, kUpToDate);
}

TEST_F(InfoMgmtTest, OverlappingFirstCallsOpenOneConnection)
{
    // The settings store lives in an apartment of its own, which keeps answering meanwhile.
    DllReleaseOmbraRegistry();
    // The fixture's store belongs to this thread, which blocks in join below and dispatches
    // nothing; a call marshalled to that store would never return.
    testing_support::StaThread home;
    std::unique_ptr<FwSettingsStore> settings;
    home.Run([&] {
        settings = std::make_unique<FwSettingsStore>();
        EXPECT_EQ(settings->SetInfoMgmtDataDir("C:\\Data"), S_OK);
        DllSetOmbraRegistry(settings->settings);
    });
    statements_.clear();
    IAdoConnection* opened[2] = {};
    std::latch start(2);
    std::vector<std::thread> callers;
    for (IAdoConnection*& result : opened)
        callers.emplace_back([&start, &result] {
            // Both callers join the one multithreaded apartment, where a shared object has the
            // same address for each, so the pointers can be compared later.
            CoInitializeEx(nullptr, COINIT_MULTITHREADED);
            start.arrive_and_wait();
            _ConnectionPtr connection;
            DllGetDBConnection(connection);
            // Kept as a bare address for the comparison only. The reference is given up before
            // CoUninitialize, because the smart pointer's destructor would run after it.
            result = connection;
            connection.Release();
            CoUninitialize();
        });
    for (std::thread& caller : callers)
        caller.join();
    EXPECT_NE(opened[0], nullptr);
    EXPECT_EQ(opened[0], opened[1]);
    // One schema transaction means one caller did the build. The pointer check above is still
    // needed, since a second opening of a finished database would run no BEGIN.
    EXPECT_EQ(std::count(statements_.begin(), statements_.end(), "BEGIN IMMEDIATE"), 1);
    DllReleaseDBConnection();
    home.Run([&] {
        DllReleaseOmbraRegistry();
        settings.reset();
    });
}

TEST_F(InfoMgmtTest, HostConnectionGetsNoSchemaWork)
{
    _ConnectionPtr host;
    ASSERT_EQ(host.CreateInstance(), S_OK);
    host.Open("Provider=SQLite;Data Source=C:\\Data\\Host.sqlite;User ID=;Password=;");
    // A connection the host registers is taken as it is. Its file has no versions table, so any
    // schema work would leave tables behind, which the check on Host.sqlite below would show.
    DllSetDBConnection(host);
    statements_.clear();
    _ConnectionPtr fetched;
    DllGetDBConnection(fetched);
    EXPECT_EQ(fetched.p, host.p);
    EXPECT_TRUE(statements_.empty());
    EXPECT_TRUE(RawDatabase("C:\\Data\\Host.sqlite").Tables().empty());
    DllSetDBConnection(_ConnectionPtr());  // null changes nothing
    _ConnectionPtr again;
    DllGetDBConnection(again);
    EXPECT_EQ(again.p, host.p);
}

TEST_F(InfoMgmtTest, FailedUpgradeLeavesTheDatabaseAsItWasAndRegistersNothing)
{
    {
        // With no row in versions, the opening has the whole schema to build. The existing
        // versions table does not stop it, as the last check shows, but the old colors table does.
        RawDatabase raw(kFile);
        raw.Exec("CREATE TABLE versions (version_id INTEGER PRIMARY KEY, version_comments TEXT, "
                 "version_byscript INTEGER)");
        raw.Exec("CREATE TABLE colors (legacy TEXT)");
        raw.Exec("INSERT INTO colors VALUES ('kept')");
    }
    std::vector<std::string> before = RawDatabase(kFile).Everything();
    statements_.clear();
    ado::DbError error = OpenFails();
    EXPECT_NE(std::string(error.Message()).find("colors"), std::string::npos) << error.Message();
    EXPECT_EQ(statements_.back(), "ROLLBACK");
    EXPECT_EQ(RawDatabase(kFile).Everything(), before);
    // Nothing was registered: the next call tries again, and succeeds once the obstacle is gone.
    RawDatabase(kFile).Exec("DROP TABLE colors");
    statements_.clear();
    EXPECT_EQ(OpenOnce().front(), "SELECT * FROM versions ORDER BY version_id DESC");
    EXPECT_EQ(RawDatabase(kFile).Tables().size(), 12u);
}

TEST_F(InfoMgmtTest, UnreadableVersionStopsBeforeAnyWrite)
{
    // None of these may be rounded or cut to a version: 5000000000 exceeds the 32-bit maximum of
    // 2147483647, and 20001.5 cut to 20001 would pass for an up-to-date database.
    const char* values[] = {"'abc'", "5000000000", "20001.5"};
    for (const char* value : values) {
        SCOPED_TRACE(value);
        std::filesystem::remove(HostOf(kFile));
        {
            RawDatabase raw(kFile);
            // version_id has no declared type here, so SQLite stores each value as given; an
            // INTEGER PRIMARY KEY would refuse 'abc'.
            raw.Exec("CREATE TABLE versions (version_id, version_comments TEXT, version_byscript INTEGER)");
            raw.Exec((std::string("INSERT INTO versions VALUES (") + value + ", 'x', 1)").c_str());
        }
        std::vector<std::string> before = RawDatabase(kFile).Everything();
        statements_.clear();
        ado::DbError error = OpenFails();
        EXPECT_NE(std::string(error.Message()).find("unreadable schema version"), std::string::npos)
            << error.Message();
        EXPECT_EQ(statements_, kUpToDate);  // no statement after the SELECT
        EXPECT_EQ(RawDatabase(kFile).Everything(), before);
    }
}

TEST_F(InfoMgmtTest, LockedDatabaseFailsAndWritesNothing)
{
    // Shortens the wait for the lock, which the locker keeps until after the failed call and which
    // would otherwise take the full timeout.
    AdoSetBusyTimeout(100);
    RawDatabase locker(kFile);
    locker.Exec("BEGIN IMMEDIATE");
    ado::DbError error = OpenFails();
    EXPECT_EQ(error.PrimaryCode(), SQLITE_BUSY) << error.Message();
    locker.Exec("ROLLBACK");
    EXPECT_TRUE(RawDatabase(kFile).Tables().empty());
    OpenOnce();  // once the lock is gone the next call builds the schema
    EXPECT_EQ(RawDatabase(kFile).Tables().size(), 12u);
}

TEST_F(InfoMgmtTest, ReadOnlyDatabaseAtTheCurrentVersionOpens)
{
    OpenOnce();
    // The first opening has brought the file to 20001, so the next one needs no write and the
    // read-only attribute must not stop it.
    ASSERT_TRUE(SetFileAttributes(kFile, FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(OpenOnce(), kUpToDate);
    _ConnectionPtr connection;
    DllGetDBConnection(connection);
    _RecordsetPtr rows;
    ASSERT_EQ(rows.CreateInstance(), S_OK);
    rows.Open("SELECT count(*) AS n FROM versions", connection);
    EXPECT_EQ(rows.GetInt32("n"), 2);
}

TEST_F(InfoMgmtTest, ForeignFileIsRefusedUntouched)
{
    // The explicit length of 20 keeps the zero bytes, at which a plain C string would end: 4
    // leading bytes, 15 characters of text and a final zero. With the 4076 filler bytes the file
    // is 4096 bytes long.
    const std::string contents[] = {std::string("\0\1\0\0Standard Jet DB\0", 20) + std::string(4076, '\x33'),
                                    std::string(3000, '\x9c')};
    for (const std::string& bytes : contents) {
        std::ofstream(HostOf(kFile), std::ios::binary | std::ios::trunc) << bytes;
        statements_.clear();
        EXPECT_EQ(OpenFails().PrimaryCode(), SQLITE_NOTADB);
        EXPECT_TRUE(statements_.empty());
        EXPECT_EQ(ReadBytes(HostOf(kFile)), bytes);
        EXPECT_EQ(OpenFails().PrimaryCode(), SQLITE_NOTADB);  // nothing was registered
    }
}

TEST_F(InfoMgmtTest, DirectoryIsUsedLiterallyAsAPath)
{
    // In a connection string the semicolons and equals signs of the first name would split into
    // further keywords, and a quote could open a quoted value; the names must arrive whole.
    const std::string directories[] = {"C:\\Data\\a;Provider=x;b=c", "C:\\Data\\it's", "C:\\Data\\Größe 東京"};
    for (const std::string& directory : directories) {
        SCOPED_TRACE(directory);
        std::filesystem::create_directories(HostOf(directory));
        PointTo(directory);
        OpenOnce();
        EXPECT_TRUE(std::filesystem::exists(HostOf(directory + "\\InfoMgmtBE.sqlite")));
    }
    EXPECT_FALSE(std::filesystem::exists(HostOf(kFile)));
    // A directory of 1000 characters is taken whole too: longer than SQLite opens, it fails
    // cleanly. A missing directory, and a name the path layer refuses, are not opened elsewhere.
    std::string deep = "C:\\Deep";
    // The lengths add up to 1000: 7 for C:\Deep, 1 + 248 for the first part and 3 * (1 + 247) =
    // 744 for the others. Each part stays below the 255 bytes that common file systems allow for
    // one name.
    for (int i = 0; i < 4; ++i)
        deep += "\\" + std::string(i == 0 ? 248 : 247, static_cast<char>('a' + i));
    ASSERT_EQ(deep.size(), 1000u);
    std::filesystem::create_directories(HostOf(deep));
    for (const std::string& directory : {deep, std::string("C:\\Missing"), std::string("C:\\Data\\\"quoted\"")}) {
        PointTo(directory);
        EXPECT_EQ(OpenFails().PrimaryCode(), SQLITE_CANTOPEN) << directory;
    }
    EXPECT_FALSE(std::filesystem::exists(HostOf("C:\\Missing")));
    EXPECT_FALSE(std::filesystem::exists(HostOf(deep + "\\InfoMgmtBE.sqlite")));
    // The three directories made above and nothing else: a refused name left neither a directory
    // nor a database file here.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(HostOf("C:\\Data")), std::filesystem::directory_iterator()),
              3);
}

TEST_F(InfoMgmtTest, WithoutSettingsStoreOrStandInNothingOpens)
{
    DllReleaseOmbraRegistry();
    EXPECT_EQ(OpenFails().Error(), E_INVALIDARG);
    // A store whose directory cannot be read: its record is the error.
    CComPtr<FakeGeneralSettings> failing = FakeGeneralSettings::Make();
    failing->infoMgmtDataDirError = 4712;
    DllSetOmbraRegistry(failing);
    // This failure keeps the store's own error number and arrives as a COmbraException, which
    // OpenFails does not catch, hence ErrorOf.
    EXPECT_EQ(ombratest::ErrorOf([] {
                  _ConnectionPtr connection;
                  DllGetDBConnection(connection);
              }),
              4712);
    DllReleaseOmbraRegistry();
    failing.Release();
}

TEST_F(InfoMgmtTest, SchemaKeepsItsMeaning)
{
    _ConnectionPtr db;
    DllGetDBConnection(db);
    auto number = [&](const std::string& sql) {
        _RecordsetPtr rows;
        EXPECT_EQ(rows.CreateInstance(), S_OK);
        rows.Open(sql, db);
        return rows.GetInt32("n");
    };
    db.Execute("INSERT INTO colorsets (colorset_name) VALUES ('Book')");
    // Only the name was given, so rows and columns come from the defaults: 5 * 100 + 5 = 505.
    EXPECT_EQ(number("SELECT colorset_rows * 100 + colorset_cols AS n FROM colorsets"), 505);
    db.Execute("INSERT INTO colors (color_name, color_set) VALUES ('red', 1)");
    db.Execute("INSERT INTO colors (color_name, color_set) VALUES ('green', 1)");
    // red has id 1 and green 2. With green deleted, a plain INTEGER PRIMARY KEY would give blue 2
    // again; AUTOINCREMENT gives it 3.
    db.Execute("DELETE FROM colors WHERE color_id = 2");
    db.Execute("INSERT INTO colors (color_name, color_set) VALUES ('blue', 1)");
    EXPECT_EQ(number("SELECT max(color_id) AS n FROM colors"), 3);  // ids are never used twice
    db.Execute("INSERT INTO colorsequences VALUES (1, 1, 0)");
    db.Execute("INSERT INTO colorsequences VALUES (1, 3, 1)");
    // SQLite carries out cascades only on a connection with foreign keys switched on, so this
    // tests the connection as well as the schema. Deleting set 1 removes both colors and both
    // sequence rows, and the sum is 0 only if both counts are.
    db.Execute("DELETE FROM colorsets WHERE colorset_id = 1");
    EXPECT_EQ(number("SELECT (SELECT count(*) FROM colors) + (SELECT count(*) FROM colorsequences) AS n"), 0);
    db.Execute("INSERT INTO graph_presets (graph_preset_name) VALUES ('curve')");
    db.Execute("INSERT INTO graph_preset_values (graph_preset_value_id, graph_preset_value_key) VALUES (1, 0)");
    EXPECT_EQ(number("SELECT graph_preset_value_value AS n FROM graph_preset_values"), 0);
    db.Execute("DELETE FROM graph_presets");
    EXPECT_EQ(number("SELECT count(*) AS n FROM graph_preset_values"), 0);
    // The limit is checked from both sides: 50 characters fit, 51 do not. SQLite does not enforce
    // a length in a declared type, so a CHECK has to.
    db.Execute("INSERT INTO collections (collection_name) VALUES ('" + std::string(50, 'n') + "')");
    try {
        db.Execute("INSERT INTO collections (collection_name) VALUES ('" + std::string(51, 'n') + "')");
        ADD_FAILURE() << "a name of 51 characters was stored";
    } catch (const ado::DbError& error) {
        // The extended code tells a CHECK from other constraint failures, such as a duplicate key,
        // that share the primary code.
        EXPECT_EQ(error.SqliteCode(), SQLITE_CONSTRAINT_CHECK);
    }
    try {
        db.Execute("INSERT INTO graph_presets (graph_preset_name, graph_preset_type) VALUES ('x', 256)");
        ADD_FAILURE() << "a byte of 256 was stored";
    } catch (const ado::DbError& error) {
        EXPECT_EQ(error.SqliteCode(), SQLITE_CONSTRAINT_CHECK);
    }
}

// The process's connection was idle at the fork: the child writes through it and the parent reads
// what it wrote, each over a connection of its own underneath.
TEST_F(InfoMgmtTest, TheProcessConnectionServesAForkedChild)
{
    _ConnectionPtr db;
    DllGetDBConnection(db);
    db.Execute("INSERT INTO colorsets (colorset_name) VALUES ('Parent')");
    pid_t child = fork();
    if (child == 0) {
        // Stays 1 unless the insert goes through, so an exception of any kind reaches the parent
        // as a nonzero exit status.
        int result = 1;
        try {
            _ConnectionPtr own;
            DllGetDBConnection(own);
            own.Execute("INSERT INTO colorsets (colorset_name) VALUES ('Child')");
            result = 0;
        } catch (...) {
        }
        // _exit ends the child without returning into the test runner, so TearDown and static
        // destructors do not run a second time in the copied process.
        _exit(result);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    // Waiting here puts the child's row before the parent's next insert, which fixes the ids and
    // so the expected order.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    db.Execute("INSERT INTO colorsets (colorset_name) VALUES ('After')");
    _RecordsetPtr rows;
    ASSERT_EQ(rows.CreateInstance(), S_OK);
    rows.Open("SELECT group_concat(colorset_name, ',') AS names FROM (SELECT colorset_name FROM colorsets ORDER BY "
              "colorset_id)",
              db);
    EXPECT_EQ(rows.GetText("names"), "Parent,Child,After");
    rows.Close();
    EXPECT_EQ(RawDatabase("C:\\Data\\InfoMgmtBE.sqlite").Column("PRAGMA integrity_check"),
              std::vector<std::string>{"ok"});
}

}  // namespace
