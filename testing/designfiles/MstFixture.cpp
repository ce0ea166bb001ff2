/*
 * Serialises a pattern's header, run table and stored rows as separate byte vectors, which Write
 * puts into three files and FuzzInput joins into one buffer. Runs, rows and row width are not
 * checked against each other, so a test can make them disagree.
 */
#include "testing/designfiles/MstFixture.h"

#include "testing/designfiles/SepFixture.h"

namespace testing_support {

std::vector<uint8_t> MstFixture::Header() const
{
    std::vector<uint8_t> b(kHeaderBytes, 0);
    uint32_t total = 0;
    for (const auto& [stored, empty] : runs)
        total += stored + empty;
    PutU16(b, 2, static_cast<uint16_t>(runs.size()));
    PutU16(b, 6, drop);
    PutU16(b, 8, bytesPerRow);
    PutU16(b, 12, rowPitch);
    PutU16(b, 14, lengthValue);
    PutU16(b, 16, mode);
    // Any negative headerRows selects the sum of stored and empty rows; a sum of 65540 is cut to
    // 4.
    PutU16(b, 24, static_cast<uint16_t>(headerRows < 0 ? total : static_cast<uint32_t>(headerRows)));
    PutU16(b, 32, height);
    PutU16(b, 36, openArea);
    return b;
}

std::vector<uint8_t> MstFixture::RunTable() const
{
    std::vector<uint8_t> b(4 * runs.size(), 0);
    for (size_t i = 0; i < runs.size(); ++i) {
        PutU16(b, 4 * i, runs[i].first);
        PutU16(b, 4 * i + 2, runs[i].second);
    }
    return b;
}

std::vector<uint8_t> MstFixture::Rows() const
{
    std::vector<uint8_t> b;
    for (const auto& row : rows)
        b.insert(b.end(), row.begin(), row.end());
    return b;
}

std::vector<uint8_t> MstFixture::FuzzInput() const
{
    const std::vector<uint8_t> header = Header(), runTable = RunTable(), stored = Rows();
    std::vector<uint8_t> b(4, 0);
    // The rows need no length, being whatever follows. Two runs give the prefix 50, 0, 8, 0; the
    // run table's length fits 16 bits up to 16383 runs.
    PutU16(b, 0, static_cast<uint16_t>(header.size()));
    PutU16(b, 2, static_cast<uint16_t>(runTable.size()));
    for (const auto* part : {&header, &runTable, &stored})
        b.insert(b.end(), part->begin(), part->end());
    return b;
}

void MstFixture::Write(const std::string& base, const char* hd2, const char* hd1, const char* mst) const
{
    WriteDesignFile(base + hd2, Header());
    WriteDesignFile(base + hd1, RunTable());
    WriteDesignFile(base + mst, Rows());
}

}  // namespace testing_support
