// Saves that replace a file whole: a save over a 1,000-record file that fails at any write, or
// whose process is killed in the middle, leaves the old file loading whole; a save that succeeds
// replaces it; no temporary stays behind.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Basic/APP/coreio/HeaderBinFileArchiver.h"
#include "Basic/APP/coreio/TagFileObject.h"
#include "Basic/APP/coreio/TextFileArchiver.h"
#include "Basic/APP/coreio/tests/CoreIOTestSupport.h"
#include "platform/win32/File.h"
#include "platform/win32/WinError.h"
#include "platform/win32/detail/WriteHook.h"

namespace {

using coreio_test::Bytes;
using coreio_test::Catch;
using coreio_test::Raised;
using win32::detail::WriteStep;

constexpr UINT kCreateExclusive = 0x1012;
constexpr UINT kReadDenyWrite = 0x20;
constexpr int kRecords = 1000;
// The saves go into a folder of their own, beside the data root's folders.
constexpr const char* kFolder = "saves";
constexpr const char* kDesign = "saves/design.tag";

// A record of one save: its index, the save's generation and a payload made of both.
class NumberRecord : public CTagFileObject {
public:
    NumberRecord(int32_t index = 0, int32_t generation = 0)
        : CTagFileObject(0x1234, 1, 100), index(index), generation(generation)
    {
    }

    void SaveAsTagObj(CBinFileArchiver* archive) override
    {
        archive->SaveValue(index);
        archive->SaveValue(generation);
        char payload[24];
        std::memset(payload, static_cast<char>(index ^ generation), sizeof payload);
        archive->SaveBuffer(payload, sizeof payload);
    }
    void LoadAsTagObj(CBinFileArchiver* archive) override
    {
        archive->LoadValue(index);
        archive->LoadValue(generation);
        char payload[24];
        archive->LoadBuffer(payload, sizeof payload);
        for (char c : payload)
            if (c != static_cast<char>(index ^ generation))
                damaged = true;
    }
    uint64_t GetSavedBytes() override
    {
        SetLength(32);
        return 32;
    }

    int32_t index;
    int32_t generation;
    bool damaged = false;
};

// Counts the writes of the process and fails or stops one of them, as a plan says.
struct WritePlan {
    int64_t writes = 0;
    int64_t failAt = 0;      // the write that fails (1 = the first), 0 for none
    bool failFlush = false;  // the flush before the rename fails
    int stopPipe = -1;       // instead of failing: report on this pipe and wait to be killed
};
WritePlan g_plan;

DWORD FollowPlan(WriteStep step)
{
    bool due = step == WriteStep::Flush ? g_plan.failFlush : (++g_plan.writes == g_plan.failAt);
    if (!due)
        return 0;
    if (g_plan.stopPipe >= 0) {
        char stopped = 's';
        (void)!write(g_plan.stopPipe, &stopped, 1);
        for (;;)
            pause();
    }
    return ERROR_DISK_FULL;
}

class PlanScope {
public:
    explicit PlanScope(WritePlan plan)
    {
        g_plan = plan;
        win32::detail::SetWriteHook(FollowPlan);
    }
    ~PlanScope() { win32::detail::SetWriteHook(nullptr); }
    PlanScope(const PlanScope&) = delete;
    PlanScope& operator=(const PlanScope&) = delete;
};

// Saves kRecords records of `generation`; `starts`, when given, gets the count of writes made
// before each record.
void Save(int32_t generation, std::vector<int64_t>* starts = nullptr)
{
    CHeaderBinFileArchiver archive;
    archive.Open(kDesign, FileService_File64, kCreateExclusive);
    for (int32_t i = 0; i < kRecords; ++i) {
        if (starts)
            starts->push_back(g_plan.writes);
        NumberRecord(i, generation).SaveTagObj(&archive);
    }
    archive.Close();
}

// The generation of a file whose records all load in order, whole; -1 for any other file.
int32_t LoadedGeneration()
{
    int32_t generation = -1;
    Raised raised = Catch([&] {
        CHeaderBinFileArchiver archive;
        archive.Open(kDesign, FileService_File64, kReadDenyWrite);
        archive.Seek(archive.GetOffsetToFirstTag(), 0);
        int32_t count = 0;
        while (archive.GetPosition() < archive.GetLength()) {
            NumberRecord record;
            record.LoadTagObj(&archive);
            if (record.damaged || record.index != count || (count > 0 && record.generation != generation))
                return;
            generation = record.generation;
            ++count;
        }
        if (count != kRecords)
            generation = -1;
    });
    return raised.raised ? -1 : generation;
}

// The names in the saves' folder but `kept`.
std::vector<std::string> OtherFiles(const char* kept = "design.tag")
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(kFolder))
        if (entry.path().filename() != kept)
            names.push_back(entry.path().filename().string());
    return names;
}

// The write counts at which each record of a save starts, and the count of all its writes.
struct SaveShape {
    std::vector<int64_t> starts;
    int64_t total = 0;
};

SaveShape ShapeOfASave()
{
    SaveShape shape;
    PlanScope counting(WritePlan{});
    Save(99, &shape.starts);
    shape.total = g_plan.writes;
    return shape;
}

struct FailureCase {
    const char* name;
    int64_t (*failAt)(const SaveShape&);  // null: the flush fails
};

const FailureCase kFailures[] = {
    {"the first header write", [](const SaveShape&) { return int64_t{1}; }},
    {"the last header write", [](const SaveShape& s) { return s.starts[0]; }},
    {"the first record's first write", [](const SaveShape& s) { return s.starts[0] + 1; }},
    {"the first write after a record boundary", [](const SaveShape& s) { return s.starts[kRecords / 2] + 1; }},
    {"inside the middle record", [](const SaveShape& s) { return s.starts[kRecords / 2] + 5; }},
    {"the last record's last write", [](const SaveShape& s) { return s.total; }},
    {"the flush", nullptr},
};

WritePlan PlanOf(const FailureCase& failure, const SaveShape& shape)
{
    WritePlan plan;
    if (failure.failAt)
        plan.failAt = failure.failAt(shape);
    else
        plan.failFlush = true;
    return plan;
}

TEST(CoreIOSaveReplace, ASaveThatFailsAtAnyWriteLeavesTheOldFileWhole)
{
    Save(1);
    const Bytes old = coreio_test::ReadFileBytes(kDesign);
    ASSERT_EQ(LoadedGeneration(), 1);
    const SaveShape shape = ShapeOfASave();
    ASSERT_EQ(LoadedGeneration(), 99);
    Save(1);
    ASSERT_EQ(coreio_test::ReadFileBytes(kDesign).size(), old.size());

    for (const FailureCase& failure : kFailures) {
        SCOPED_TRACE(failure.name);
        Raised raised;
        {
            PlanScope plan(PlanOf(failure, shape));
            // The archiver goes with the failure's unwinding.
            raised = Catch([] { Save(2); });
        }
        EXPECT_EQ(raised.error, 0x1043);
        EXPECT_EQ(LoadedGeneration(), 1);
        EXPECT_EQ(coreio_test::ReadFileBytes(kDesign).size(), old.size());
        EXPECT_TRUE(OtherFiles().empty());
    }
    // A caller that goes on after a failed write and closes gets the failure again, not a cut file.
    {
        PlanScope plan(WritePlan{0, shape.starts[kRecords / 2] + 1});
        CHeaderBinFileArchiver archive;
        archive.Open(kDesign, FileService_File64, kCreateExclusive);
        for (int32_t i = 0; i < kRecords; ++i)
            Catch([&] { NumberRecord(i, 3).SaveTagObj(&archive); });
        EXPECT_EQ(Catch([&] { archive.Close(); }).error, 0x1043);
    }
    EXPECT_EQ(LoadedGeneration(), 1);
    EXPECT_TRUE(OtherFiles().empty());

    Save(4);
    EXPECT_EQ(LoadedGeneration(), 4);
    EXPECT_TRUE(OtherFiles().empty());
}

TEST(CoreIOSaveReplace, AProcessKilledInTheMiddleOfASaveLeavesTheOldFileWhole)
{
    Save(1);
    const SaveShape shape = ShapeOfASave();
    Save(1);
    const Bytes old = coreio_test::ReadFileBytes(kDesign);

    for (const FailureCase& failure : kFailures) {
        SCOPED_TRACE(failure.name);
        int report[2];
        ASSERT_EQ(pipe(report), 0);
        pid_t child = fork();
        if (child == 0) {
            close(report[0]);
            WritePlan plan = PlanOf(failure, shape);
            plan.stopPipe = report[1];
            PlanScope stop(plan);
            Save(2);
            _exit(0);
        }
        close(report[1]);
        char stopped = 0;
        EXPECT_EQ(read(report[0], &stopped, 1), 1) << "the save ended before the point";
        close(report[0]);
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_EQ(coreio_test::ReadFileBytes(kDesign), old);
        EXPECT_EQ(LoadedGeneration(), 1);
    }
    // The next save removes what the killed savers left beside the file.
    Save(5);
    EXPECT_EQ(LoadedGeneration(), 5);
    EXPECT_TRUE(OtherFiles().empty());
}

TEST(CoreIOSaveReplace, ShareModesHoldAsForOpeningTheNameItself)
{
    Save(1);
    const Bytes old = coreio_test::ReadFileBytes(kDesign);
    {
        // Another process reads the file and denies writing: the save is refused at its open.
        coreio_test::ChildProcess reader([] {
            static CFile64 file;
            return file.Open(kDesign, kReadDenyWrite) != FALSE;
        });
        ASSERT_TRUE(reader.WaitReady());
        CHeaderBinFileArchiver archive;
        Raised busy = Catch([&] { archive.Open(kDesign, FileService_File64, kCreateExclusive); });
        EXPECT_EQ(busy.error, 0x1040);
        EXPECT_EQ(busy.cause, 11);
        EXPECT_EQ(busy.text, std::string(kDesign));
    }
    EXPECT_EQ(coreio_test::ReadFileBytes(kDesign), old);
    EXPECT_TRUE(OtherFiles().empty());

    // While the save runs, the name is open exclusively, as a save in place would hold it.
    {
        CHeaderBinFileArchiver archive;
        archive.Open(kDesign, FileService_File64, kCreateExclusive);
        EXPECT_EQ(std::string(archive.GetFileName()), "design.tag");
        CFile64 other;
        CFileException error;
        EXPECT_FALSE(other.Open(kDesign, kReadDenyWrite, &error));
        EXPECT_EQ(error.m_cause, CFileException::sharingViolation);
        for (int32_t i = 0; i < kRecords; ++i)
            NumberRecord(i, 2).SaveTagObj(&archive);
    }
    EXPECT_EQ(LoadedGeneration(), 2);

    // A read-only file is refused as an open for writing would be.
    ASSERT_TRUE(SetFileAttributes(kDesign, FILE_ATTRIBUTE_READONLY));
    const Bytes kept = coreio_test::ReadFileBytes(kDesign);
    CHeaderBinFileArchiver archive;
    Raised denied = Catch([&] { archive.Open(kDesign, FileService_File64, kCreateExclusive); });
    EXPECT_EQ(denied.error, 0x1040);
    EXPECT_EQ(denied.cause, CFileException::accessDenied);
    EXPECT_EQ(coreio_test::ReadFileBytes(kDesign), kept);
    ASSERT_TRUE(SetFileAttributes(kDesign, FILE_ATTRIBUTE_NORMAL));
    EXPECT_TRUE(OtherFiles().empty());
}

TEST(CoreIOSaveReplace, ATextSaveThatFailsLeavesTheOldFileWhole)
{
    constexpr UINT kCreateWrite = 0x1001;
    {
        CTextFileArchiver archive;
        archive.Open("saves/values.txt", FileService_StdioFile, kCreateWrite);
        archive.SaveValue(1, "Width=%d\n");
        archive.SaveValue(2, "Height=%d\n");
    }
    const Bytes old = coreio_test::ReadFileBytes("saves/values.txt");
    Raised raised;
    {
        PlanScope plan(WritePlan{0, 2});
        raised = Catch([] {
            CTextFileArchiver archive;
            archive.Open("saves/values.txt", FileService_StdioFile, kCreateWrite);
            archive.SaveValue(3, "Width=%d\n");
            archive.SaveValue(4, "Height=%d\n");
        });
    }
    EXPECT_EQ(raised.error, 0x1043);
    EXPECT_EQ(coreio_test::ReadFileBytes("saves/values.txt"), old);
    {
        CTextFileArchiver archive;
        archive.Open("saves/values.txt", FileService_StdioFile, kCreateWrite);
        archive.SaveValue(5, "Width=%d\n");
        EXPECT_EQ(std::string(archive.GetFileName()), "values.txt");
    }
    EXPECT_EQ(coreio_test::ReadFileBytes("saves/values.txt"), coreio_test::MakeBytes({'W', 'i', 'd', 't', 'h', '=', '5', '\n'}));
    EXPECT_TRUE(OtherFiles("values.txt").empty());
}

}  // namespace
