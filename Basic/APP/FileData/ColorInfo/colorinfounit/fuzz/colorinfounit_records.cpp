// Fuzz target of the colour info's record chain: arbitrary bytes as a memory archive loaded
// with LoadTagObjFrom into a colour info with the real screen info, mask info and colourway
// headers, in either byte order and either layout, from another archive or from the pattern's
// own. A failure must be a recorded error; nothing may crash, leak, write past an array or loop
// without end, and a refused load leaves a colour info that can be saved again and ended.
//
// Input: byte 0 bit 0 Motorola order, bit 1 the older layout, bit 2 the pattern's own archive;
// the rest is the archive, loaded at position 0.
#include <cstddef>
#include <cstdint>

#include "Basic/APP/FileData/ColorInfo/colorinfounit/tests/ColorInfoHarness.h"
#include "Basic/APP/coreio/BinFileArchiver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t flags = data[0];
    colorinfotest::ColorInfoHarness& design = colorinfotest::ColorInfoHarness::Get();
    CBinFileArchiver archive;
    try {
        archive.Open("", FileService_MemFile, 0);
        archive.SetIntel((flags & 1) == 0);
        if (size > 1)
            archive.SaveBuffer(reinterpret_cast<const char*>(data + 1), static_cast<UINT>(size - 1));
    } catch (COmbraException* e) {
        e->Delete();
        return 0;
    }
    design.pattern->archiver = (flags & 4) ? static_cast<void*>(&archive) : nullptr;
    CComPtr<IColorInfo> colorInfo = design.NewColorInfo();
    CComPtr<ITagObject> tag;
    if (colorInfo && SUCCEEDED(colorInfo->QueryInterface(IID_ITagObject, reinterpret_cast<void**>(&tag)))) {
        if (flags & 2)
            tag->UpdateMainID_COM(0);
        tag->LoadTagObjFrom_COM(&archive, 0);
        CBinFileArchiver out;
        try {
            out.Open("", FileService_MemFile, 0);
            tag->SaveTagObj_COM(&out);
        } catch (COmbraException* e) {
            e->Delete();
        }
    }
    tag.Release();
    colorinfotest::ColorInfoHarness::End(colorInfo);
    design.pattern->archiver = nullptr;
    design.pattern->SetNrOfPackages(2);
    return 0;
}
