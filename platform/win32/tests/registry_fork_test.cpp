// The registry across fork(): writes acknowledged to forked processes stay in the database when
// other processes of the data root open and close their connections meanwhile.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <string>

#include "testing/TestHome.h"
#include "platform/win32/Registry.h"
#include "platform/win32/Sqlite.h"
#include "platform/win32/WinError.h"

namespace {

constexpr const char* kKey = "Software\\Tarvo\\Fork";

// A pipe that carries short lines; a write of one line is atomic, so several processes may
// report through one pipe.
class Pipe {
public:
    Pipe()
    {
        if (pipe(fds_) != 0)
            fds_[0] = fds_[1] = -1;
    }
    ~Pipe()
    {
        close(fds_[0]);
        close(fds_[1]);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    bool Valid() const { return fds_[0] >= 0; }

    void Send(const std::string& line) const
    {
        std::string text = line + '\n';
        while (write(fds_[1], text.data(), text.size()) < 0 && errno == EINTR) {
        }
    }

    // The next line without its line feed; "" at the end of the pipe or on an error.
    std::string Receive() const
    {
        std::string line;
        char c = 0;
        for (;;) {
            ssize_t got = read(fds_[0], &c, 1);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0 || c == '\n')
                return line;
            line += c;
        }
    }

private:
    int fds_[2];
};

// The value of every write that returned success, by value name: the last one counts.
using Acknowledged = std::map<std::string, DWORD>;

// Writes `value` to each of count names prefix0.. under kKey and reports every success as
// "name value" through `report`. False when the key cannot be opened.
bool WriteValues(const Pipe& report, const std::string& prefix, int count, DWORD value)
{
    HKEY key = nullptr;
    if (RegCreateKey(HKEY_CURRENT_USER, kKey, &key) != ERROR_SUCCESS)
        return false;
    for (int i = 0; i < count; ++i) {
        std::string name = prefix + std::to_string(i);
        if (RegSetValueEx(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) ==
            ERROR_SUCCESS)
            report.Send(name + " " + std::to_string(value));
    }
    RegCloseKey(key);
    return true;
}

// Collects reports until the line `marker`; false when the pipe ended first.
bool ReceiveUntil(const Pipe& report, const std::string& marker, Acknowledged& acknowledged)
{
    for (;;) {
        std::string line = report.Receive();
        if (line.empty())
            return false;
        if (line == marker)
            return true;
        size_t blank = line.find(' ');
        if (blank != std::string::npos)
            acknowledged[line.substr(0, blank)] = static_cast<DWORD>(std::stoul(line.substr(blank + 1)));
    }
}

// Runs `body` in a forked process, which ends with its result and without running exit handlers.
template <class Body>
pid_t Fork(Body body)
{
    pid_t pid = fork();
    if (pid == 0)
        _exit(body());
    return pid;
}

int Wait(pid_t pid)
{
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// Opens a connection under another data root and goes back: the registry's connection to this
// root is closed the normal way and opened again.
void SwitchRootAndBack()
{
    {
        testing_support::TestHome other;
        HKEY key = nullptr;
        if (RegCreateKey(HKEY_CURRENT_USER, "Elsewhere", &key) == ERROR_SUCCESS)
            RegCloseKey(key);
    }
    HKEY key = nullptr;
    if (RegOpenKey(HKEY_CURRENT_USER, kKey, &key) == ERROR_SUCCESS)
        RegCloseKey(key);
}

// Every acknowledged value reads back as its last value, and the database file is sound.
void ExpectAcknowledgedValuesAndSoundFile(const Acknowledged& acknowledged)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKey(HKEY_CURRENT_USER, kKey, &key), ERROR_SUCCESS);
    int missing = 0;
    for (const auto& [name, expected] : acknowledged) {
        DWORD value = 0, size = sizeof value;
        LONG rc = RegQueryValueEx(key, name.c_str(), nullptr, nullptr, reinterpret_cast<LPBYTE>(&value), &size);
        if (rc != ERROR_SUCCESS || value != expected) {
            if (++missing <= 5)
                ADD_FAILURE() << name << ": acknowledged " << expected << ", read " << value << " (error " << rc
                              << ")";
        }
    }
    EXPECT_EQ(missing, 0) << "of " << acknowledged.size() << " acknowledged values";
    RegCloseKey(key);

    win32::SqliteDatabase db(win32::RegistryFile());
    win32::SqliteStatement check = db.Prepare("PRAGMA integrity_check");
    ASSERT_TRUE(check.Step());
    EXPECT_EQ(check.ColumnText(0), "ok");
    check.Reset();
}

TEST(RegistryFork, AWriterChildKeepsItsValuesWhenTheParentClosesItsConnection)
{
    Pipe report, go;
    ASSERT_TRUE(report.Valid() && go.Valid());
    Acknowledged acknowledged;
    // The parent's connection is open when it forks.
    ASSERT_TRUE(WriteValues(report, "p", 20, 1));
    report.Send("written");
    ASSERT_TRUE(ReceiveUntil(report, "written", acknowledged));
    pid_t writer = Fork([&] {
        if (!WriteValues(report, "c", 50, 1))
            return 1;
        report.Send("ready");
        if (go.Receive() != "go")
            return 2;
        if (!WriteValues(report, "c", 50, 2) || !WriteValues(report, "d", 50, 2))
            return 3;
        report.Send("done");
        return 0;
    });
    ASSERT_GT(writer, 0);
    ASSERT_TRUE(ReceiveUntil(report, "ready", acknowledged));
    SwitchRootAndBack();
    ASSERT_TRUE(WriteValues(report, "p", 20, 2));
    report.Send("rewritten");
    ASSERT_TRUE(ReceiveUntil(report, "rewritten", acknowledged));
    go.Send("go");
    ASSERT_TRUE(ReceiveUntil(report, "done", acknowledged));
    ASSERT_EQ(Wait(writer), 0);
    EXPECT_EQ(acknowledged.size(), 120u);
    ExpectAcknowledgedValuesAndSoundFile(acknowledged);
}

TEST(RegistryFork, AGrandchildWriterKeepsItsValuesWhenAnotherProcessClosesItsConnection)
{
    Pipe report, goWriter, goCloser;
    ASSERT_TRUE(report.Valid() && goWriter.Valid() && goCloser.Valid());
    // The closer starts before anybody here has opened this root's database, so its connection
    // is its own.
    pid_t closer = Fork([&] {
        if (goCloser.Receive() != "go")
            return 1;
        if (!WriteValues(report, "x", 10, 4))
            return 2;
        SwitchRootAndBack();
        report.Send("closed");
        return 0;
    });
    ASSERT_GT(closer, 0);
    // A child writes, forks the writer and exits.
    pid_t child = Fork([&] {
        if (!WriteValues(report, "c", 20, 1))
            return 1;
        pid_t writer = Fork([&] {
            if (!WriteValues(report, "g", 50, 1))
                return 1;
            report.Send("ready");
            if (goWriter.Receive() != "go")
                return 2;
            if (!WriteValues(report, "g", 50, 2) || !WriteValues(report, "h", 50, 2))
                return 3;
            report.Send("done");
            return 0;
        });
        return writer > 0 ? 0 : 2;
    });
    ASSERT_GT(child, 0);
    ASSERT_EQ(Wait(child), 0);
    Acknowledged acknowledged;
    ASSERT_TRUE(ReceiveUntil(report, "ready", acknowledged));
    goCloser.Send("go");
    ASSERT_TRUE(ReceiveUntil(report, "closed", acknowledged));
    EXPECT_EQ(Wait(closer), 0);
    goWriter.Send("go");
    ASSERT_TRUE(ReceiveUntil(report, "done", acknowledged));
    EXPECT_EQ(acknowledged.size(), 130u);
    ExpectAcknowledgedValuesAndSoundFile(acknowledged);
}

}  // namespace
