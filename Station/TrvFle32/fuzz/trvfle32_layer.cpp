// Fuzz target of the layer-file class: the input is the layer record (its first 2022 bytes,
// zero-padded), then one byte of screen count, one byte choosing whether rows are copied or
// handed out as the reader's own, and 16-bit row lengths (least significant byte first), all
// handed in through the fake layer-file reader. The file is opened with each parameter set,
// every row is read into a fixed 64 KiB buffer, every screen selected and the record written
// back. Whatever the reader delivers must be bounded, without a hang.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "Station/TrvFle32/TrvFle32.h"
#include "testing/TestHome.h"
#include "testing/trvfle32/FakeLayerFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A data root of the target's own, made once, so no input touches the user's.
    static const auto home = std::make_unique<testing_support::TestHome>();
    using testing_support::FakeLayerFile;
    FakeLayerFile fake;
    std::vector<uint8_t> record(FakeLayerFile::kRecordBytes, 0);
    std::memcpy(record.data(), data, std::min(size, record.size()));
    size_t at = std::min(size, record.size());
    // Up to 8 screens of up to 64 rows: every screen holds the rows, so the input stays small.
    const int screens = at < size ? data[at++] % 9 : 1;
    fake.deliverOwnRows = at < size && (data[at++] & 1) != 0;
    std::vector<std::vector<uint8_t>> rows;
    for (; at + 1 < size && rows.size() < 64; at += 2)
        rows.emplace_back(static_cast<size_t>(data[at] | (data[at + 1] << 8)), uint8_t{0x5A});
    fake.screens.assign(static_cast<size_t>(std::max(screens, 1)), FakeLayerFile::Screen{});
    for (auto& screen : fake.screens) {
        screen.record = record;
        screen.rows = rows;
    }
    static CBuffer row(64 * 1024);
    for (PARAMETERSET set : {0, 2, 3}) {
        HTRV h = TRVFILE_GetHandle("C:\\FUZZ.LYR");
        if (TRVFILE_OpenTRVEx(h, 0, set)) {
            for (DWORD i = 0; i <= rows.size(); ++i) {
                DWORD length = 0;
                TRVFILE_GetRowlen(h, i);
                TRVFILE_ReadRow(h, i, row, length);
            }
            const WORD count = TRVFILE_GetSchablonenanzahl(h);
            for (WORD s = 0; s < count; ++s)
                TRVFILE_SetSchablonenindexEx(h, DWORD{1} << s);
            TRVFILE_GetSchablonenindexEx(h);
            TRVFILE_KGVToHeader(h, set);
            TRVFILE_WriteHeader(h);
        }
        TRVFILE_DeleteHandle(h);
    }
    return 0;
}
