// The record scan of design loading, each side beside its yardstick in one run, on a header file
// of 10,000 records with 14-byte headers and 100-byte bodies (1.1 MB, in the page cache):
//   - LookFor of the last record, against ScanHeadersPlain: a plain program's search for it, which
//     reads the file in 64 KiB blocks with pread(2) and walks the same record headers in memory.
//     Both keep the file open across iterations and do the same work (every header read, every
//     body skipped), so the ratio is the archiver's overhead per record. FreadPass, one fread
//     pass over the whole file, is the floor of reading those bytes at all.
//   - LoadTagObjFrom of every record in order, against FreadRecordByRecord, an fread of each
//     record's 114 bytes from a buffered stream, and MemcpyRecordByRecord, a memcpy of each
//     record from an image of the file in memory into one record buffer (placed by
//     bench/YardstickBuffers.h). Compare bytes_per_second.
// The archive is opened with deny-write sharing (0x20), so the 64-bit file's read-ahead serves
// the loads.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Includes/OmbraException.h"
#include "Basic/APP/coreio/HeaderBinFileArchiver.h"
#include "Basic/APP/coreio/TagFileObject.h"
#include "bench/YardstickBuffers.h"
#include "platform/win32/ByteOrder.h"

namespace {

constexpr int kRecords = 10000;
constexpr UINT kBodyBytes = 100;

class BodyRecord : public CTagFileObject {
public:
    BodyRecord(int16_t mainID, int16_t subID) : CTagFileObject(mainID, subID, 100) {}
    void SaveAsTagObj(CBinFileArchiver* archive) override { archive->SaveBuffer(body, kBodyBytes); }
    void LoadAsTagObj(CBinFileArchiver* archive) override { archive->LoadBuffer(body, kBodyBytes); }
    uint64_t GetSavedBytes() override
    {
        SetLength(kBodyBytes);
        return kBodyBytes;
    }
    char body[kBodyBytes] = {};
};

// The bench file and the start of every record, made once.
struct BenchFile {
    BenchFile()
    {
        path = (std::filesystem::temp_directory_path() / ("tagfile_bench_" + std::to_string(getpid()) + ".tag")).string();
        CHeaderBinFileArchiver archive;
        archive.Open(path.c_str(), FileService_File64, 0x1012);
        for (int i = 0; i < kRecords; ++i) {
            positions.push_back(archive.GetPosition());
            BodyRecord record(0x4258, static_cast<int16_t>(i == kRecords - 1 ? 1 : 0));
            record.SaveTagObj(&archive);
        }
        archive.Close();
    }
    ~BenchFile() { std::filesystem::remove(path); }

    std::string path;
    std::vector<uint64_t> positions;
};

BenchFile& File()
{
    static BenchFile file;
    return file;
}

void FreadPass(benchmark::State& state)
{
    std::vector<char> block(64 * 1024);
    for (auto _ : state) {
        FILE* in = std::fopen(File().path.c_str(), "rb");
        size_t total = 0;
        for (size_t n; (n = std::fread(block.data(), 1, block.size(), in)) > 0;)
            total += n;
        std::fclose(in);
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(FreadPass);

void LookForLastRecord(benchmark::State& state)
{
    CHeaderBinFileArchiver archive;
    archive.Open(File().path.c_str(), FileService_File64, 0x20);
    for (auto _ : state) {
        BodyRecord wanted(0x4258, 1);
        wanted.SetVersion(-1);
        wanted.LookFor(&archive, false);
        benchmark::DoNotOptimize(wanted.GetLength());
    }
}
BENCHMARK(LookForLastRecord);

// The search a plain program writes: 64 KiB blocks read at the record, headers decoded in place.
void ScanHeadersPlain(benchmark::State& state)
{
    int fd = ::open(File().path.c_str(), O_RDONLY);
    std::vector<unsigned char> block(64 * 1024);
    for (auto _ : state) {
        uint64_t recordStart = 112, blockStart = 0, blockLength = 0, found = 0;
        for (;;) {
            if (recordStart < blockStart || recordStart + 14 > blockStart + blockLength) {
                ssize_t n = ::pread(fd, block.data(), block.size(), static_cast<off_t>(recordStart));
                if (n < 14)
                    break;
                blockStart = recordStart;
                blockLength = static_cast<uint64_t>(n);
            }
            const unsigned char* header = block.data() + (recordStart - blockStart);
            int16_t mainID = win32::ReadLittleEndian<int16_t>(header);
            int16_t subID = win32::ReadLittleEndian<int16_t>(header + 2);
            uint64_t length = (mainID & 0x4000) ? win32::ReadLittleEndian<uint64_t>(header + 6)
                                                : win32::ReadLittleEndian<uint32_t>(header + 6);
            if (mainID == 0x4258 && subID == 1) {
                found = length;
                break;
            }
            recordStart += ((mainID & 0x4000) ? 14 : 10) + length;
        }
        benchmark::DoNotOptimize(found);
    }
    ::close(fd);
}
BENCHMARK(ScanHeadersPlain);

void FreadRecordByRecord(benchmark::State& state)
{
    char record[14 + kBodyBytes];
    for (auto _ : state) {
        FILE* in = std::fopen(File().path.c_str(), "rb");
        std::fseek(in, 112, SEEK_SET);
        for (int i = 0; i < kRecords; ++i)
            benchmark::DoNotOptimize(std::fread(record, 1, sizeof(record), in));
        std::fclose(in);
    }
    state.SetBytesProcessed(state.iterations() * kRecords * static_cast<int64_t>(sizeof(record)));
}
BENCHMARK(FreadRecordByRecord);

void MemcpyRecordByRecord(benchmark::State& state)
{
    std::vector<char> image(std::filesystem::file_size(File().path));
    FILE* in = std::fopen(File().path.c_str(), "rb");
    if (std::fread(image.data(), 1, image.size(), in) != image.size())
        state.SkipWithError("short read of the bench file");
    std::fclose(in);
    constexpr size_t kRecordBytes = 14 + kBodyBytes;
    bench::YardstickTarget<char> record(kRecordBytes, image.data() + 112);
    for (auto _ : state) {
        for (int i = 0; i < kRecords; ++i) {
            std::memcpy(record.data(), image.data() + File().positions[i], kRecordBytes);
            benchmark::DoNotOptimize(record.data());
            benchmark::ClobberMemory();
        }
    }
    state.SetBytesProcessed(state.iterations() * kRecords * static_cast<int64_t>(kRecordBytes));
}
BENCHMARK(MemcpyRecordByRecord);

void LoadTagObjFromEveryRecord(benchmark::State& state)
{
    CHeaderBinFileArchiver archive;
    archive.Open(File().path.c_str(), FileService_File64, 0x20);
    for (auto _ : state) {
        for (int i = 0; i < kRecords; ++i) {
            BodyRecord record(0x4258, static_cast<int16_t>(i == kRecords - 1 ? 1 : 0));
            record.LoadTagObjFrom(&archive, File().positions[i]);
            benchmark::DoNotOptimize(record.body[0]);
        }
    }
    state.SetBytesProcessed(state.iterations() * kRecords * static_cast<int64_t>(14 + kBodyBytes));
}
BENCHMARK(LoadTagObjFromEveryRecord);

}  // namespace
