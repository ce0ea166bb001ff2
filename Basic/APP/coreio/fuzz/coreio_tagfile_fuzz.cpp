// Fuzz target of the tagged-record reader: arbitrary bytes as a memory archive, in the byte
// order and with the first-tag offset that the first input byte picks. It searches with
// wildcards, loads record after record, and loads at positions taken from the input. Every
// failure must be a COmbraException; nothing may crash, hang or read out of bounds.
//
// Input: byte 0 bit 0 Motorola order, bit 1 first tag at 112; bytes 1-8 a position
// (little-endian) for the positioned load; the rest is the archive.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Includes/OmbraException.h"
#include "Basic/APP/coreio/BinFileArchiver.h"
#include "Basic/APP/coreio/HeaderBinFileArchiver.h"
#include "Basic/APP/coreio/TagFileObject.h"

namespace {

// Reads 16- and 32-bit fields while they fit inside the stored body length.
class FieldRecord : public CTagFileObject {
public:
    using CTagFileObject::CTagFileObject;
    void SaveAsTagObj(CBinFileArchiver*) override {}
    void LoadAsTagObj(CBinFileArchiver* archive) override
    {
        uint64_t used = 0;
        for (int field = 0; field < 64; ++field) {
            if (field % 2 == 0 && used + 2 <= GetLength()) {
                int16_t value = 0;
                archive->LoadValue(value);
                used += 2;
            } else if (used + 4 <= GetLength()) {
                uint32_t value = 0;
                archive->LoadValue(value);
                used += 4;
            } else {
                break;
            }
        }
    }
    uint64_t GetSavedBytes() override { return 0; }
};

template <class Body>
void Try(Body&& body)
{
    try {
        body();
    } catch (COmbraException* e) {
        e->Delete();
    }
}

void Run(CBinFileArchiver& archive, const uint8_t* data, size_t size, uint64_t position)
{
    Try([&] {
        archive.Open("", FileService_MemFile, 0);
        if (size)
            archive.SaveBuffer(reinterpret_cast<const char*>(data), static_cast<UINT>(size));
    });
    const int16_t wantedMain = size >= 2 ? static_cast<int16_t>(data[0] | data[1] << 8) : 0x4258;
    for (bool beforeTag : {false, true}) {
        FieldRecord search(wantedMain, -1, -1);
        Try([&] { search.LookFor(&archive, beforeTag); });
    }
    Try([&] {
        archive.Seek(archive.GetOffsetToFirstTag(), 0, false);
        for (int record = 0; record < 100000; ++record) {
            FieldRecord any;
            any.LoadTagObj(&archive);
        }
    });
    for (uint64_t at : {position, uint64_t{0}, uint64_t{archive.GetOffsetToFirstTag()}}) {
        FieldRecord checked(wantedMain, 0, 0);
        Try([&] { checked.LoadTagObjFrom(&archive, at); });
    }
    FieldRecord loaded;
    Try([&] { loaded.LookForAndLoad(&archive, wantedMain, -1, -1); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 9)
        return 0;
    const uint8_t flags = data[0];
    uint64_t position = 0;
    std::memcpy(&position, data + 1, sizeof(position));
    data += 9;
    size -= 9;
    if (flags & 2) {
        CHeaderBinFileArchiver archive;
        archive.SetIntel((flags & 1) == 0);
        Run(archive, data, size, position);
    } else {
        CBinFileArchiver archive;
        archive.SetIntel((flags & 1) == 0);
        Run(archive, data, size, position);
    }
    return 0;
}
