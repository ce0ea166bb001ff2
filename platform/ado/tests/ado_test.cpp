// The database stand-in: opening by connection string, statements and their counts, the
// forward-only recordset, the failures callers meet (paths, foreign files, locks, read-only
// files), the free-threaded objects and connections across fork().
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/ado/AdoPtr.h"
#include "platform/ado/AdoTesting.h"
#include "platform/com/Apartment.h"
#include "platform/com/Marshal.h"
#include "platform/win32/File.h"
#include "platform/win32/Path.h"
#include "platform/win32/Sqlite.h"

namespace {

// Builds the one form that DataSourceOf accepts. The path goes in without quoting or escaping,
// because that form has none.
std::string ConnectionString(const std::string& path)
{
    return "Provider=SQLite;Data Source=" + path + ";User ID=;Password=;";
}

std::filesystem::path HostOf(const std::string& windowsPath)
{
    // EXPECT_TRUE is used because an ASSERT cannot return from a function with a result; a refused
    // path is reported and the test goes on.
    win32::HostPath host = win32::ToHostPath(windowsPath);
    EXPECT_TRUE(host) << windowsPath;
    return host.path;
}

std::string ReadBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class AdoTest : public testing::Test {
protected:
    // Every test needs an initialized apartment and the registered classes before it can create an
    // object. CreateDirectory fails for a folder that already exists, so each test must start with
    // a data root that has no C:\Data; the tests that count the files in it rely on that.
    void SetUp() override
    {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        ASSERT_EQ(AdoRegisterStandIn(), S_OK);
        ASSERT_TRUE(CreateDirectory("C:\\Data", nullptr));
        // A short wait of 200 ms keeps the lock test quick; TearDown sets 5000 again.
        AdoSetBusyTimeout(200);
    }
    void TearDown() override
    {
        // The observer may refer to local variables of the test body, which are gone by now, so it
        // is removed before anything else can run a statement.
        AdoSetStatementObserver({});
        AdoSetBusyTimeout(5000);
        CoUninitialize();
    }

    _ConnectionPtr Open(const std::string& path = "C:\\Data\\Test.sqlite")
    {
        _ConnectionPtr connection;
        EXPECT_EQ(connection.CreateInstance(), S_OK);
        // A failing open throws DbError out of the helper and so fails the test; callers that
        // expect the failure call Open on the pointer themselves.
        connection.Open(ConnectionString(path));
        return connection;
    }

    // The error of one call that must fail.
    template <class F>
    ado::DbError FailureOf(F call)
    {
        // Only DbError counts as the expected failure; any other exception passes through and
        // fails the test. When nothing is thrown, the helper records a failure and returns an
        // error with S_OK, so the caller's comparison with a failure code does not hold either.
        try {
            call();
        } catch (const ado::DbError& error) {
            return error;
        }
        ADD_FAILURE() << "the call did not fail";
        return ado::DbError(S_OK, 0, "", "");
    }
};

TEST_F(AdoTest, ExecuteCountsTheRowsEachStatementChanged)
{
    _ConnectionPtr connection = Open();
    EXPECT_TRUE(std::filesystem::exists(HostOf("C:\\Data\\Test.sqlite")));
    struct Case {
        const char* sql;
        LONG affected;
    };
    // The cases run in order on one table. The two inserts leave ids 1 and 2, so the UPDATE
    // without a condition counts 2, the one for id 7 matches no row and counts 0, and the DELETE
    // counts 1.
    const Case cases[] = {
        {"CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, size REAL)", 0},
        {"INSERT INTO t (id, name, size) VALUES (1, 'a', 1.5)", 1},
        {"INSERT INTO t (id, name, size) VALUES (2, 'b', NULL)", 1},
        {"UPDATE t SET name = 'c'", 2},
        {"CREATE INDEX t_name ON t (name)", 0},  // not the update's count again
        {"UPDATE t SET name = 'd' WHERE id = 7", 0},
        {"DELETE FROM t WHERE id = 2", 1},
    };
    for (const Case& c : cases) {
        // Starting at -1 tells a count of 0 apart from a call that never wrote the count.
        LONG affected = -1;
        connection.Execute(c.sql, &affected);
        EXPECT_EQ(affected, c.affected) << c.sql;
    }
}

TEST_F(AdoTest, RecordsetReadsFieldsByNameForwardOnly)
{
    _ConnectionPtr connection = Open();
    // The column named set needs its brackets because SET is an SQL keyword; the recordset is
    // asked for the bare name.
    connection.Execute("CREATE TABLE t (id INTEGER, name TEXT, size REAL, big INTEGER, [set] INTEGER)");
    connection.Execute("INSERT INTO t VALUES (1, 'Größe', 2.5, 4294967296, 3)");
    connection.Execute("INSERT INTO t VALUES (2, NULL, 7, -1, 4)");

    _RecordsetPtr rows;
    ASSERT_EQ(rows.CreateInstance(), S_OK);
    rows.Open("SELECT * FROM t ORDER BY [set]", connection, adOpenForwardOnly, adLockReadOnly, adCmdText);
    // Open already stands on the first row, so the first read needs no MoveNext.
    ASSERT_FALSE(rows.IsEOF());
    EXPECT_EQ(rows.GetInt32("ID"), 1);  // names are case-insensitive
    EXPECT_EQ(rows.GetText("name"), "Größe");
    EXPECT_EQ(rows.GetDouble("size"), 2.5);
    EXPECT_EQ(rows.GetInt32("set"), 3);
    // 4294967296 is 2 to the 32nd, above the LONG maximum of 2147483647. It must fail rather than
    // be cut to its low 32 bits, which would read as 0.
    EXPECT_EQ(FailureOf([&] { rows.GetInt32("big"); }).Error(), DISP_E_OVERFLOW);
    EXPECT_EQ(FailureOf([&] { rows.GetInt32("name"); }).Error(), DISP_E_TYPEMISMATCH);
    // The stored value is 2.5; reading it as an integer is refused instead of rounded.
    EXPECT_EQ(FailureOf([&] { rows.GetInt32("size"); }).Error(), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(FailureOf([&] { rows.GetInt32("missing"); }).Error(), adErrItemNotFound);
    rows.MoveNext();
    ASSERT_FALSE(rows.IsEOF());
    EXPECT_TRUE(rows.IsNull("name"));
    EXPECT_EQ(rows.GetDouble("size"), 7.0);  // an integer read as double
    EXPECT_EQ(rows.GetInt32("big"), -1);
    // A NULL is not handed out as empty text, so a caller has to ask IsNull first.
    EXPECT_EQ(FailureOf([&] { rows.GetText("name"); }).Error(), DISP_E_TYPEMISMATCH);
    rows.MoveNext();
    EXPECT_TRUE(rows.IsEOF());
    EXPECT_EQ(FailureOf([&] { rows.GetInt32("id"); }).Error(), adErrNoCurrentRecord);
    // Past the last row a further MoveNext is an error, not a quiet stay at the end; a loop must
    // test IsEOF before it moves.
    EXPECT_EQ(FailureOf([&] { rows.MoveNext(); }).Error(), adErrNoCurrentRecord);
    rows.Close();
    EXPECT_EQ(FailureOf([&] { rows.IsEOF(); }).Error(), adErrObjectClosed);
}

TEST_F(AdoTest, RecordsetOffersOnlyReadingForwardOnly)
{
    _ConnectionPtr connection = Open();
    connection.Execute("CREATE TABLE t (id INTEGER)");
    struct Case {
        const char* sql;
        LONG cursor, lock, options;
    };
    // The first three cases each differ from the accepted combination in one argument: cursor,
    // lock or option. The last has accepted arguments but a statement that writes.
    const Case cases[] = {
        {"SELECT * FROM t", 3 /* static */, adLockReadOnly, adCmdText},
        {"SELECT * FROM t", adOpenForwardOnly, 3 /* optimistic */, adCmdText},
        {"SELECT * FROM t", adOpenForwardOnly, adLockReadOnly, 2 /* table */},
        {"INSERT INTO t VALUES (1)", adOpenForwardOnly, adLockReadOnly, adCmdText},
    };
    for (const Case& c : cases) {
        _RecordsetPtr rows;
        ASSERT_EQ(rows.CreateInstance(), S_OK);
        EXPECT_EQ(FailureOf([&] { rows.Open(c.sql, connection, c.cursor, c.lock, c.options); }).Error(),
                  adErrFeatureNotAvailable)
            << c.sql;
    }
    _RecordsetPtr count;
    ASSERT_EQ(count.CreateInstance(), S_OK);
    count.Open("SELECT count(*) AS n FROM t", connection);
    EXPECT_EQ(count.GetInt32("n"), 0);  // the insert above never ran
}

TEST_F(AdoTest, TextOfSeveralStatementsIsRefusedWhole)
{
    _ConnectionPtr connection = Open();
    connection.Execute("CREATE TABLE t (id INTEGER)");
    connection.Execute("INSERT INTO t VALUES (1); -- a comment and empty statements may follow ;;");
    // The text is refused before its first half runs. Had the INSERT run, the count at the end
    // would be 2, and had the DROP run, that query would find no table.
    ado::DbError error = FailureOf([&] { connection.Execute("INSERT INTO t VALUES (2); DROP TABLE t"); });
    EXPECT_EQ(error.Error(), E_INVALIDARG);
    EXPECT_EQ(error.Statement(), "INSERT INTO t VALUES (2); DROP TABLE t");
    // A text with only a comment holds no statement and is refused as well, instead of succeeding
    // with nothing done.
    EXPECT_EQ(FailureOf([&] { connection.Execute("  -- nothing"); }).Error(), E_INVALIDARG);
    _RecordsetPtr rows;
    ASSERT_EQ(rows.CreateInstance(), S_OK);
    rows.Open("SELECT count(*) AS n FROM t", connection);
    EXPECT_EQ(rows.GetInt32("n"), 1);
}

TEST_F(AdoTest, DataSourceIsTakenLiterally)
{
    // Everything between "Data Source=" and the fixed tail is the path: nothing in it is parsed.
    const std::string names[] = {
        "C:\\Data\\a;Provider=x;b.sqlite",
        "C:\\Data\\Mode=Read;Password=x;.sqlite",
        "C:\\Data\\'quoted' \"and\" more.sqlite",
        "C:\\Data\\Größe 東京.sqlite",
        "C:\\Data\\x.sqlite;User ID=;Password=;y.sqlite",
    };
    // The last name contains the fixed tail itself, so only the tail at the very end of the
    // connection string may be cut off; cutting at the first one would open x.sqlite.
    for (const std::string& name : names) {
        if (name.find('"') != std::string::npos)
            continue;  // not a Windows name: refused by the path layer, checked below
        _ConnectionPtr connection = Open(name);
        connection.Execute("CREATE TABLE t (id INTEGER)");
        EXPECT_TRUE(std::filesystem::exists(HostOf(name))) << name;
    }
    // Four of the five names were opened, each making one file. A path cut at a semicolon would
    // already have failed the exists check above, and a stray extra file would raise this count.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(HostOf("C:\\Data")),
                            std::filesystem::directory_iterator()),
              4);
    // A name Windows refuses, and a name longer than 255 bytes, are not opened under another name.
    for (const std::string& name : {names[2], "C:\\Data\\" + std::string(1000, 'n') + ".sqlite"}) {
        _ConnectionPtr connection;
        ASSERT_EQ(connection.CreateInstance(), S_OK);
        ado::DbError error = FailureOf([&] { connection.Open(ConnectionString(name)); });
        EXPECT_EQ(error.PrimaryCode(), SQLITE_CANTOPEN) << name;
    }
    // The count is still 4, so neither refusal created a file under a shortened or altered name.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(HostOf("C:\\Data")),
                            std::filesystem::directory_iterator()),
              4);
}

TEST_F(AdoTest, OpenRefusesOtherStringsAndMissingFolders)
{
    struct Case {
        std::string connectionString;
        std::string user;
        HRESULT error;
        int primary;
    };
    // Two kinds of refusal are told apart. A string of another form, or a user name, gives
    // E_INVALIDARG without an SQLite code. A well-formed string whose path cannot be opened gives
    // E_FAIL with SQLITE_CANTOPEN; the empty path belongs here, because it passes the check of the
    // form.
    const Case cases[] = {
        {"", "", E_INVALIDARG, 0},
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\Data\\x.mdb;User ID=;Password=;", "", E_INVALIDARG, 0},
        {"Provider=SQLite;Data Source=C:\\Data\\x.sqlite", "", E_INVALIDARG, 0},
        {ConnectionString(""), "", E_FAIL, SQLITE_CANTOPEN},
        {ConnectionString("C:\\Missing\\x.sqlite"), "", E_FAIL, SQLITE_CANTOPEN},
        {ConnectionString("C:\\Data"), "", E_FAIL, SQLITE_CANTOPEN},
        {ConnectionString("C:\\Data\\x.sqlite"), "admin", E_INVALIDARG, 0},
    };
    for (const Case& c : cases) {
        _ConnectionPtr connection;
        ASSERT_EQ(connection.CreateInstance(), S_OK);
        ado::DbError error = FailureOf([&] { connection.Open(c.connectionString, c.user); });
        EXPECT_EQ(error.Error(), c.error) << c.connectionString;
        EXPECT_EQ(error.PrimaryCode(), c.primary) << c.connectionString;
        EXPECT_FALSE(std::string(error.Message()).empty());
    }
    // A refused open leaves nothing behind: the missing folder is not created, and neither is
    // x.sqlite, which two of the refused cases name.
    EXPECT_FALSE(std::filesystem::exists(HostOf("C:\\Missing")));
    EXPECT_FALSE(std::filesystem::exists(HostOf("C:\\Data\\x.sqlite")));
}

TEST_F(AdoTest, ForeignFileIsNotADatabaseAndStaysUnchanged)
{
    // The length is given because the literal starts with a zero byte and would otherwise end
    // there: 4 bytes, the 15 letters and spaces of the name, and a closing zero make 20. With 2028
    // more the file is 2048 bytes long.
    const std::string jet = std::string("\0\1\0\0Standard Jet DB\0", 20) + std::string(2028, 'Z');
    // The last content is the 15 characters of SQLite's header text without the zero byte that
    // completes its 16, so a file that merely begins like a database is refused too.
    const std::string contents[] = {jet, std::string(4096, '\xff'), "SQLite format 3"};
    for (const std::string& bytes : contents) {
        std::filesystem::path file = HostOf("C:\\Data\\InfoMgmtBE.sqlite");
        // The stream is a temporary that closes at the end of this statement, so the bytes are in
        // the file before the connection opens it. Truncating lets each pass reuse the same name.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
        _ConnectionPtr connection;
        ASSERT_EQ(connection.CreateInstance(), S_OK);
        ado::DbError error = FailureOf([&] { connection.Open(ConnectionString("C:\\Data\\InfoMgmtBE.sqlite")); });
        EXPECT_EQ(error.PrimaryCode(), SQLITE_NOTADB);
        EXPECT_NE(std::string(error.Message()).find("InfoMgmtBE.sqlite"), std::string::npos) << error.Message();
        EXPECT_EQ(ReadBytes(file), bytes);
        // One entry means that the failed open left no journal or other side file next to the
        // foreign one.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(HostOf("C:\\Data")),
                                std::filesystem::directory_iterator()),
                  1);
    }
}

TEST_F(AdoTest, LockedDatabaseFailsBusyAndWritesNothing)
{
    _ConnectionPtr connection = Open();
    connection.Execute("CREATE TABLE t (id INTEGER)");
    win32::SqliteDatabase other(HostOf("C:\\Data\\Test.sqlite"), win32::SqliteOptions{.wal = false});
    // BEGIN IMMEDIATE takes the write lock at once instead of at the first write, so the INSERT
    // below finds the file locked, waits out the 200 ms and fails.
    other.Exec("BEGIN IMMEDIATE");
    ado::DbError error = FailureOf([&] { connection.Execute("INSERT INTO t VALUES (1)"); });
    EXPECT_EQ(error.PrimaryCode(), SQLITE_BUSY);
    EXPECT_EQ(error.Statement(), "INSERT INTO t VALUES (1)");
    // The lock must go before the count. The result 0 then shows that the failed INSERT was not
    // carried out later.
    other.Exec("ROLLBACK");
    _RecordsetPtr rows;
    ASSERT_EQ(rows.CreateInstance(), S_OK);
    rows.Open("SELECT count(*) AS n FROM t", connection);
    EXPECT_EQ(rows.GetInt32("n"), 0);
}

TEST_F(AdoTest, FileWithoutWriteAccessOpensReadOnly)
{
    {
        // The inner block releases this connection before the file loses its write access, so the
        // next one has to open the file anew and meet the changed attribute.
        _ConnectionPtr connection = Open();
        connection.Execute("CREATE TABLE t (id INTEGER)");
        connection.Execute("INSERT INTO t VALUES (5)");
    }
    ASSERT_TRUE(SetFileAttributes("C:\\Data\\Test.sqlite", FILE_ATTRIBUTE_READONLY));
    _ConnectionPtr connection = Open();
    _RecordsetPtr rows;
    ASSERT_EQ(rows.CreateInstance(), S_OK);
    rows.Open("SELECT id FROM t", connection);
    EXPECT_EQ(rows.GetInt32("id"), 5);
    rows.Close();
    // Opening and reading succeed on such a file; the failure comes only with the first statement
    // that writes.
    EXPECT_EQ(FailureOf([&] { connection.Execute("INSERT INTO t VALUES (6)"); }).PrimaryCode(), SQLITE_READONLY);
}

TEST_F(AdoTest, ForeignKeysAreEnforced)
{
    // SQLite normally leaves foreign keys off on a new connection, so this test fails if opening
    // stops turning them on.
    _ConnectionPtr connection = Open();
    connection.Execute("CREATE TABLE p (id INTEGER PRIMARY KEY)");
    connection.Execute("CREATE TABLE c (p INTEGER REFERENCES p (id) ON DELETE CASCADE)");
    connection.Execute("INSERT INTO p VALUES (1)");
    connection.Execute("INSERT INTO c VALUES (1)");
    // SqliteCode gives the extended code, which names the foreign key; the primary code would only
    // say that some constraint failed.
    EXPECT_EQ(FailureOf([&] { connection.Execute("INSERT INTO c VALUES (2)"); }).SqliteCode(),
              SQLITE_CONSTRAINT_FOREIGNKEY);
    LONG affected = 0;
    connection.Execute("DELETE FROM p", &affected);
    EXPECT_EQ(affected, 1);  // the cascaded child row is not counted
    _RecordsetPtr rows;
    ASSERT_EQ(rows.CreateInstance(), S_OK);
    rows.Open("SELECT count(*) AS n FROM c", connection);
    EXPECT_EQ(rows.GetInt32("n"), 0);
}

TEST_F(AdoTest, ObserverSeesEveryStatementBeforeItRuns)
{
    std::vector<std::string> seen;
    // The text is copied into the vector, so the list does not depend on how long the observer's
    // view stays valid.
    AdoSetStatementObserver([&](std::string_view sql) { seen.emplace_back(sql); });
    _ConnectionPtr connection = Open();
    EXPECT_TRUE(seen.empty());  // opening runs only the stand-in's own pragmas
    connection.Execute("CREATE TABLE t (id INTEGER)");
    // This statement fails for lack of its table and still appears in the list below, so the
    // observer must be told before SQLite gets to refuse it.
    FailureOf([&] { connection.Execute("SELECT * FROM missing"); });
    _RecordsetPtr rows;
    ASSERT_EQ(rows.CreateInstance(), S_OK);
    rows.Open("SELECT * FROM t", connection);
    EXPECT_EQ(seen, (std::vector<std::string>{"CREATE TABLE t (id INTEGER)", "SELECT * FROM missing", "SELECT * FROM t"}));
}

TEST_F(AdoTest, ObjectsAreTheSameInEveryApartment)
{
    _ConnectionPtr connection = Open();
    connection.Execute("CREATE TABLE t (id INTEGER)");
    IGlobalInterfaceTable* table = com::GlobalInterfaceTable();
    DWORD cookie = 0;
    ASSERT_EQ(table->RegisterInterfaceInGlobal(connection, IID_IAdoConnection, &cookie), S_OK);
    IAdoConnection* fetched = nullptr;
    // The thread enters an apartment of its own and fetches the connection by its cookie. The join
    // makes its write to fetched and its INSERT visible to the checks that follow.
    std::thread([&] {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        _ConnectionPtr there;
        if (SUCCEEDED(table->GetInterfaceFromGlobal(cookie, IID_IAdoConnection, reinterpret_cast<void**>(&there)))) {
            fetched = there;
            there.Execute("INSERT INTO t VALUES (1)");
        }
        // The pointer is released by hand because its destructor would run only at the end of the
        // lambda, after CoUninitialize has closed the apartment.
        there.Release();
        CoUninitialize();
    }).join();
    // Equal addresses show that the other apartment got the object itself, not a proxy. The
    // pointer is only compared here, since the thread has given up its reference.
    EXPECT_EQ(fetched, connection.p);
    EXPECT_EQ(table->RevokeInterfaceFromGlobal(cookie), S_OK);
    _RecordsetPtr rows;
    ASSERT_EQ(rows.CreateInstance(), S_OK);
    rows.Open("SELECT count(*) AS n FROM t", connection);
    EXPECT_EQ(rows.GetInt32("n"), 1);
}

TEST_F(AdoTest, RecordsetOutlivesItsClosedConnection)
{
    _ConnectionPtr connection = Open();
    connection.Execute("CREATE TABLE t (id INTEGER)");
    connection.Execute("INSERT INTO t VALUES (1)");
    connection.Execute("INSERT INTO t VALUES (2)");
    _RecordsetPtr rows;
    ASSERT_EQ(rows.CreateInstance(), S_OK);
    rows.Open("SELECT id FROM t ORDER BY id", connection);
    // Closing ends the connection for its callers, but the recordset shares the open file and can
    // still step to its second row.
    connection.Close();
    EXPECT_EQ(FailureOf([&] { connection.Execute("SELECT 1"); }).Error(), adErrObjectClosed);
    EXPECT_EQ(FailureOf([&] { connection.Close(); }).Error(), adErrObjectClosed);
    rows.MoveNext();
    EXPECT_EQ(rows.GetInt32("id"), 2);
    // Even the last reference to the connection may go; the recordset does not need the object to
    // reach its end.
    connection.Release();
    rows.MoveNext();
    EXPECT_TRUE(rows.IsEOF());
}

TEST_F(AdoTest, EmptyOrClosedObjectsFailClearly)
{
    // A call through an empty pointer becomes a DbError with E_POINTER instead of a null
    // dereference.
    EXPECT_EQ(FailureOf([] { _ConnectionPtr empty; empty.Execute("SELECT 1"); }).Error(), E_POINTER);
    _ConnectionPtr connection;
    ASSERT_EQ(connection.CreateInstance(), S_OK);
    EXPECT_EQ(FailureOf([&] { connection.Execute("SELECT 1"); }).Error(), adErrObjectClosed);
    connection.Open(ConnectionString("C:\\Data\\Test.sqlite"));
    // An open connection must be closed before it is opened again, even for the same file.
    EXPECT_EQ(FailureOf([&] { connection.Open(ConnectionString("C:\\Data\\Test.sqlite")); }).Error(), adErrObjectOpen);
}

// Runs `body` in a forked process and returns its exit status (0: every check held).
template <class Body>
int InChild(Body body)
{
    pid_t pid = fork();
    if (pid == 0) {
        // 99 is the status when the body throws, so an unexpected exception is not mistaken for a
        // numbered check.
        int result = 99;
        try {
            result = body();
        } catch (...) {
        }
        // _exit ends the child here, without running the exit handlers or flushing the output
        // buffers it inherited, and without going on with the parent's tests.
        _exit(result);
    }
    int status = 0;
    // -1 stands for a failed fork, a failed wait or a child ended by a signal, so that none of
    // them can pass for status 0.
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

TEST_F(AdoTest, AConnectionIdleAtAForkServesParentAndChild)
{
    _ConnectionPtr connection = Open();
    connection.Execute("CREATE TABLE t (id INTEGER)");
    connection.Execute("INSERT INTO t VALUES (1)");
    _RecordsetPtr finished;
    ASSERT_EQ(finished.CreateInstance(), S_OK);
    finished.Open("SELECT id FROM t", connection);
    finished.MoveNext();  // a recordset read to its end holds nothing
    ASSERT_TRUE(finished.IsEOF());
    // The child uses the inherited connection and must see both the parent's row and its own. It
    // returns 1 if no recordset could be created and 2 for a wrong count.
    auto child = [&] {
        connection.Execute("INSERT INTO t VALUES (2)");
        _RecordsetPtr rows;
        if (rows.CreateInstance() != S_OK)
            return 1;
        rows.Open("SELECT count(*) AS n FROM t", connection);
        return rows.GetInt32("n") == 2 ? 0 : 2;
    };
    EXPECT_EQ(InChild(child), 0);
    // InChild has waited for the child, so its row is already in the file. The parent's rows 1 and
    // 3 and the child's row 2 give a count of 3 and a sum of 6.
    connection.Execute("INSERT INTO t VALUES (3)");
    _RecordsetPtr rows;
    ASSERT_EQ(rows.CreateInstance(), S_OK);
    rows.Open("SELECT count(*) AS n, sum(id) AS s FROM t", connection);
    EXPECT_EQ(rows.GetInt32("n"), 3);
    EXPECT_EQ(rows.GetInt32("s"), 6);
    rows.Close();
    // A fresh connection checks the file after both processes have written to it; matching counts
    // alone would not reveal a damaged page or index.
    win32::SqliteDatabase check(HostOf("C:\\Data\\Test.sqlite"), win32::SqliteOptions{.wal = false});
    win32::SqliteStatement integrity = check.Prepare("PRAGMA integrity_check");
    ASSERT_TRUE(integrity.Step());
    EXPECT_EQ(integrity.ColumnText(0), "ok");
    integrity.Reset();
}

// A recordset in the middle of its rows holds a read of the file at the fork: the child cannot
// lock that file soundly, so it refuses the database and the file, naming the file; the parent
// reads on.
TEST_F(AdoTest, ADatabaseReadAtAForkIsRefusedInTheChildAndServesTheParent)
{
    _ConnectionPtr connection = Open();
    connection.Execute("CREATE TABLE t (id INTEGER)");
    for (int id = 1; id <= 3; ++id)
        connection.Execute("INSERT INTO t VALUES (" + std::to_string(id) + ")");
    _RecordsetPtr rows;
    ASSERT_EQ(rows.CreateInstance(), S_OK);
    rows.Open("SELECT id FROM t ORDER BY id", connection);
    ASSERT_EQ(rows.GetInt32("id"), 1);
    // This is the host path, not the Windows one, because that is the form in which the refusal
    // must name the file.
    std::string file = HostOf("C:\\Data\\Test.sqlite").string();
    // The exit status names the first check that did not hold.
    auto child = [&] {
        // A refusal counts only with E_FAIL, SQLITE_MISUSE and the file's name in the message.
        // Another DbError, or a call that succeeds, gives false; any other exception ends the
        // child with 99.
        auto refused = [&](auto call) {
            try {
                call();
            } catch (const ado::DbError& error) {
                return error.Error() == E_FAIL && error.PrimaryCode() == SQLITE_MISUSE &&
                       std::string(error.Message()).find(file) != std::string::npos;
            }
            return false;
        };
        if (!refused([&] { rows.MoveNext(); }))
            return 1;
        // Row 1 was fetched before the fork, yet even reading its column is refused, since that
        // would use the inherited statement.
        if (!refused([&] { rows.GetInt32("id"); }))
            return 2;
        if (!refused([&] { connection.Execute("INSERT INTO t VALUES (4)"); }))
            return 3;
        // A new connection does not get around the refusal, because the file as a whole is barred
        // in this child.
        _ConnectionPtr again;
        if (again.CreateInstance() != S_OK)
            return 4;
        if (!refused([&] { again.Open(ConnectionString("C:\\Data\\Test.sqlite")); }))
            return 5;
        // Another file is no concern of the inherited read.
        _ConnectionPtr other;
        if (other.CreateInstance() != S_OK)
            return 6;
        other.Open(ConnectionString("C:\\Data\\Other.sqlite"));
        other.Execute("CREATE TABLE u (id INTEGER)");
        return 0;
    };
    EXPECT_EQ(InChild(child), 0);
    // The parent's recordset goes on from row 1 to rows 2 and 3, untouched by the child's refused
    // calls.
    rows.MoveNext();
    EXPECT_EQ(rows.GetInt32("id"), 2);
    rows.MoveNext();
    EXPECT_EQ(rows.GetInt32("id"), 3);
    rows.MoveNext();
    EXPECT_TRUE(rows.IsEOF());
    LONG affected = 0;
    connection.Execute("DELETE FROM t", &affected);
    // Exactly the three rows from before the fork are deleted; a fourth would mean that the
    // child's INSERT had reached the file.
    EXPECT_EQ(affected, 3);
}

// Without the registration in the data root the classes are not found, as with ADO missing.
TEST(AdoRegistration, ClassesAreCreatedOnlyWhenRegistered)
{
    // This test does without the AdoTest fixture, whose SetUp would already have registered the
    // classes.
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    _ConnectionPtr connection;
    _RecordsetPtr rows;
    EXPECT_EQ(connection.CreateInstance(), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(rows.CreateInstance(), REGDB_E_CLASSNOTREG);
    // The same pointers are used before and after, so a failed CreateInstance must leave them
    // empty and usable, and registration must take effect without a new start of COM.
    ASSERT_EQ(AdoRegisterStandIn(), S_OK);
    EXPECT_EQ(connection.CreateInstance(), S_OK);
    EXPECT_EQ(rows.CreateInstance(), S_OK);
    // Both objects are released before CoUninitialize; left to their destructors, they would
    // outlive the apartment.
    connection.Release();
    rows.Release();
    CoUninitialize();
}

}  // namespace
