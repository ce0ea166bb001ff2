// Fuzz target of the screen info header's record: arbitrary bytes as a memory archive, loaded
// through ITagObject into a header created by CLSID over the design harness's pattern, with the
// real output parameter sets and a calibration data bank; the counts, the chain of screen
// records and the chain of overlay tables are the input's. A loaded header is saved again. A
// failure must be an error record; nothing may crash, leak, loop or read out of bounds.
//
// Input: byte 0 bit 0 Motorola order, bit 1 the older form (the header expects main ID 0x02BC);
// bytes 1-4 the position of the header record (u32, little-endian); the rest is the archive.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Basic/APP/FileData/ColorInfo/screeninfounit/tests/HeaderHarness.h"
#include "Basic/APP/coreio/BinFileArchiver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5)
        return 0;
    headertest::HeaderHarness& harness = headertest::HeaderHarness::Get();
    const uint8_t flags = data[0];
    uint32_t position = 0;
    std::memcpy(&position, data + 1, 4);  // the host is little-endian, like the input's field
    CComPtr<IScreenInfoHeader> header = harness.NewHeader();
    if (!header)
        return 0;
    CComPtr<ITagObject> tag;
    header->QueryInterface(IID_ITagObject, reinterpret_cast<void**>(&tag));
    try {
        CBinFileArchiver archive;
        archive.Open("", FileService_MemFile, 0);
        archive.SetIntel((flags & 1) == 0);
        if (size > 5)
            archive.SaveBuffer(reinterpret_cast<const char*>(data + 5), static_cast<UINT>(size - 5));
        tag->UpdateMainID_COM((flags & 2) ? 0 : 1);
        if (SUCCEEDED(tag->LoadTagObjFrom_COM(&archive, position))) {
            CBinFileArchiver out;
            out.Open("", FileService_MemFile, 0);
            tag->SaveTagObj_COM(&out);
        }
    } catch (COmbraException* e) {
        e->Delete();
    }
    tag.Release();
    harness.End(header);
    return 0;
}
