// Fuzz target of the mask info header's record and its chain of mask records: arbitrary bytes
// as a memory archive, loaded through ITagObject into a header created by CLSID over the design
// harness's pattern; the count, the versions (100 to 102 and beyond) and the chain positions are
// the input's. A loaded header is saved again. A failure must be an error record; nothing may
// crash, leak, loop or read or write out of bounds.
//
// Input: byte 0 bit 0 Motorola order, bit 1 the older form (the header expects main ID 0x02C6);
// the rest is the archive, the header record at position 0.
#include <cstddef>
#include <cstdint>

#include "Basic/APP/FileData/ColorInfo/screeninfounit/tests/MaskHarness.h"
#include "Basic/APP/coreio/BinFileArchiver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    masktest::MaskHarness& harness = masktest::MaskHarness::Get();
    const uint8_t flags = data[0];
    CComPtr<IMaskInfoHeader> header = harness.NewHeader();
    if (!header)
        return 0;
    CComPtr<ITagObject> tag;
    header->QueryInterface(IID_ITagObject, reinterpret_cast<void**>(&tag));
    try {
        CBinFileArchiver archive;
        archive.Open("", FileService_MemFile, 0);
        archive.SetIntel((flags & 1) == 0);
        if (size > 1)
            archive.SaveBuffer(reinterpret_cast<const char*>(data + 1), static_cast<UINT>(size - 1));
        tag->UpdateMainID_COM((flags & 2) ? 0 : 1);
        if (SUCCEEDED(tag->LoadTagObjFrom_COM(&archive, 0))) {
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
