/*
 * Checks that registry changes made while a win32::RegistryTransaction is open show at once to the
 * thread that wrote them, and to other database connections only after the outermost transaction
 * ends. The writes go through the ordinary Reg calls, which take no transaction argument, and are
 * read back two ways: through the same API with ReadDword and through a separate SQLite connection
 * with CommittedValues. How a scope is left decides the outcome: a normal exit commits, an
 * exception rolls back. CommittedValues counts by name alone, so a value name reused under another
 * key would be counted too.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <stdexcept>
#include <string>

#include "platform/win32/Registry.h"
#include "platform/win32/RegistryTransaction.h"
#include "platform/win32/WinError.h"

namespace {

constexpr const char* kKey = "Software\\TransactionTest";

// Hands back the status instead of checking it, since one test expects a write to be refused.
LONG SetDword(HKEY key, const char* name, DWORD value)
{
    return RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

// The value as this process reads it, or -1 when it cannot be read.
long long ReadDword(const char* path, const char* name)
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return -1;
    DWORD value = 0, size = sizeof value;
    LONG rc = RegQueryValueEx(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    // Widening to long long keeps -1 apart from every stored value: 0xFFFFFFFF comes back as
    // 4294967295.
    return rc == ERROR_SUCCESS ? static_cast<long long>(value) : -1;
}

// How many values of that name another connection to the database (as another process has it)
// sees committed.
int CommittedValues(const char* name)
{
    sqlite3* db = nullptr;
    // Stays -1 when the database cannot be opened or the query gives no row, so a failed look is
    // never mistaken for zero values.
    int count = -1;
    if (sqlite3_open_v2(win32::RegistryFile().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, "SELECT count(*) FROM vals WHERE name = ?1", -1, &statement, nullptr);
        sqlite3_bind_text(statement, 1, name, -1, SQLITE_TRANSIENT);
        if (sqlite3_step(statement) == SQLITE_ROW)
            count = sqlite3_column_int(statement, 0);
        // The statement has to be finalized before the close, because sqlite3_close refuses a
        // connection that still has statements.
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return count;
}

// Opens the key if it already exists. The caller owns the handle and must close it. A failure is
// recorded, but the test runs on.
HKEY CreateKey(const char* path)
{
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    return key;
}

TEST(RegistryTransaction, WritesAreSeenByOthersOnlyWhenItCommits)
{
    // Opened before the transaction starts, so the write of First goes through a handle older than
    // the transaction.
    HKEY base = CreateKey(kKey);
    {
        win32::RegistryTransaction transaction;
        // A key made inside it, and values in an old and the new key.
        HKEY made = CreateKey("Software\\TransactionTest\\Made");
        EXPECT_EQ(SetDword(base, "First", 1), ERROR_SUCCESS);
        EXPECT_EQ(SetDword(made, "Second", 2), ERROR_SUCCESS);
        RegCloseKey(made);
        // This thread reads what it wrote; another connection sees nothing yet.
        EXPECT_EQ(ReadDword("Software\\TransactionTest\\Made", "Second"), 2);
        // Exactly 0 is expected, not merely "not 1": it also proves that the other connection
        // could run its query while the transaction was open.
        EXPECT_EQ(CommittedValues("First"), 0);
        EXPECT_EQ(CommittedValues("Second"), 0);
        EXPECT_EQ(transaction.Commit(), ERROR_SUCCESS);
    }
    EXPECT_EQ(CommittedValues("First"), 1);
    EXPECT_EQ(CommittedValues("Second"), 1);
    EXPECT_EQ(ReadDword("Software\\TransactionTest\\Made", "Second"), 2);
    RegCloseKey(base);
}

TEST(RegistryTransaction, AnExceptionLeavingItsScopeRollsItBackWhole)
{
    HKEY base = CreateKey(kKey);
    // Written outside any transaction, so there is a committed 7 for the rollback to bring back.
    ASSERT_EQ(SetDword(base, "Kept", 7), ERROR_SUCCESS);
    try {
        win32::RegistryTransaction transaction;
        HKEY made = CreateKey("Software\\TransactionTest\\Gone");
        EXPECT_EQ(SetDword(made, "Inside", 1), ERROR_SUCCESS);
        EXPECT_EQ(SetDword(base, "Kept", 8), ERROR_SUCCESS);
        RegCloseKey(made);
        // Unwinding destroys the transaction before the handler runs, so everything after the
        // catch sees the rolled back state.
        throw std::runtime_error("stop");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(ReadDword(kKey, "Kept"), 7);
    // The key made inside is gone, also for this process's cache of opened paths.
    HKEY gone = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\TransactionTest\\Gone", 0, KEY_READ, &gone),
              ERROR_FILE_NOT_FOUND);
    // And the registry goes on as usual.
    EXPECT_EQ(SetDword(base, "After", 3), ERROR_SUCCESS);
    EXPECT_EQ(CommittedValues("After"), 1);
    RegCloseKey(base);
}

TEST(RegistryTransaction, AKeyDeletedInsideGoesOnlyWithTheCommit)
{
    RegCloseKey(CreateKey("Software\\TransactionTest\\Doomed"));
    // Closes the key again on success, so no handle of its own is left open when the key is
    // deleted.
    auto opens = [] {
        HKEY key = nullptr;
        LONG rc = RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\TransactionTest\\Doomed", 0, KEY_READ, &key);
        if (rc == ERROR_SUCCESS)
            RegCloseKey(key);
        return rc;
    };
    ASSERT_EQ(opens(), ERROR_SUCCESS);  // now in this process's cache of opened paths
    try {
        win32::RegistryTransaction transaction;
        EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "Software\\TransactionTest\\Doomed"), ERROR_SUCCESS);
        EXPECT_EQ(opens(), ERROR_FILE_NOT_FOUND);
        throw std::runtime_error("stop");
    } catch (const std::runtime_error&) {
    }
    // The failed lookup made inside the transaction must not stick: after the rollback the same
    // path opens again.
    EXPECT_EQ(opens(), ERROR_SUCCESS);
    {
        // No Commit call here: leaving the scope normally is enough to make the deletion last.
        win32::RegistryTransaction transaction;
        EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "Software\\TransactionTest\\Doomed"), ERROR_SUCCESS);
    }
    EXPECT_EQ(opens(), ERROR_FILE_NOT_FOUND);
}

TEST(RegistryTransaction, NestedOnesJoinTheOutermost)
{
    HKEY base = CreateKey(kKey);
    {
        win32::RegistryTransaction outer;
        {
            win32::RegistryTransaction inner;
            EXPECT_EQ(SetDword(base, "Joined", 1), ERROR_SUCCESS);
            // Reports success although nothing has reached the database yet; that waits for the
            // outer scope to end.
            EXPECT_EQ(inner.Commit(), ERROR_SUCCESS);
        }
        // The inner one ended nothing.
        EXPECT_EQ(CommittedValues("Joined"), 0);
    }
    EXPECT_EQ(CommittedValues("Joined"), 1);

    // An inner one left by an exception that the outer scope catches spoils the whole run.
    {
        win32::RegistryTransaction outer;
        EXPECT_EQ(SetDword(base, "Spoilt", 1), ERROR_SUCCESS);
        try {
            win32::RegistryTransaction inner;
            throw std::runtime_error("stop");
        } catch (const std::runtime_error&) {
        }
        // Once an inner scope has failed, the outer one refuses further writes as well, and its
        // Commit below returns the same error.
        EXPECT_EQ(SetDword(base, "Spoilt", 2), ERROR_OPERATION_ABORTED);
        EXPECT_EQ(outer.Commit(), ERROR_OPERATION_ABORTED);
    }
    EXPECT_EQ(CommittedValues("Spoilt"), 0);
    // Not 1 either: the write made before the inner scope failed is dropped with the rest.
    EXPECT_EQ(ReadDword(kKey, "Spoilt"), -1);
    RegCloseKey(base);
}

TEST(RegistryTransaction, ReadersOfAStampCacheNothingWhileOneIsOpen)
{
    win32::RegistryStamp before;
    ASSERT_TRUE(win32::TakeRegistryStamp(before));
    {
        win32::RegistryTransaction transaction;
        win32::RegistryStamp inside;
        // With no stamp to be had, a reader has nothing to file uncommitted data under, and so
        // cannot keep it past a rollback.
        EXPECT_FALSE(win32::TakeRegistryStamp(inside));
    }
    win32::RegistryStamp after;
    ASSERT_TRUE(win32::TakeRegistryStamp(after));
    // The stamp moves on even though this transaction wrote nothing.
    EXPECT_FALSE(after == before);
}

}  // namespace
