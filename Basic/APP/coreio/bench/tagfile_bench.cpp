// The record scan of design loading: LookFor of the last of 10,000 records with 100-byte bodies
// in a header file, and LoadTagObjFrom of every record in order, each beside a plain fread pass
// over the same bytes as the yardstick. The file is opened with deny-write sharing (0x20), so
// the 64-bit file's read-ahead serves the scan.
#include <cstdint>
#include <cstdio>
#include <unistd.h>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Includes/OmbraException.h"
#include "Basic/APP/coreio/HeaderBinFileArchiver.h"
#include "Basic/APP/coreio/TagFileObject.h"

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
