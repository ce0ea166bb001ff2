// Fuzz target of the raw data and output parameter records: arbitrary bytes as a memory archive
// loaded with LoadTagObjFrom into a raw data object or a set of each kind, in either byte order,
// with or without the 112-byte file header, in the current or the older layout, for a screen of
// 2, 256 or 4096 shades. A failure must be a recorded error (E_FAIL); nothing may crash, leak or
// read out of bounds, and a refused load leaves the object usable (saved again afterwards).
//
// Input: byte 0 bit 0 Motorola order, bit 1 file header, bits 2-3 the object (raw data, plot,
// engrave, expose), bits 4-5 the shades (2, 256, 4096, 256), bit 6 the older layout; the rest is
// the archive.
#include <cstddef>
#include <cstdint>

#include "Basic/APP/FileData/rawdata/tests/DesignHarness.h"
#include "Basic/APP/coreio/BinFileArchiver.h"
#include "Basic/APP/coreio/HeaderBinFileArchiver.h"

namespace {

using rawdatatest::DesignHarness;

template <class Itf>
void LoadAndSave(Itf* object, CBinFileArchiver& archive, bool older)
{
    CComPtr<ITagObject> tag;
    if (!object || FAILED(object->QueryInterface(IID_ITagObject, reinterpret_cast<void**>(&tag))))
        return;
    if (older)
        tag->UpdateMainID_COM(0);
    for (ULONGLONG at : {ULONGLONG{0}, ULONGLONG{archive.GetOffsetToFirstTag()}})
        tag->LoadTagObjFrom_COM(&archive, at);
    CBinFileArchiver out;
    try {
        out.Open("", FileService_MemFile, 0);
    } catch (COmbraException* e) {
        e->Delete();
        return;
    }
    tag->SaveTagObj_COM(&out);
}

void Run(CBinFileArchiver& archive, const uint8_t* data, size_t size, uint8_t flags)
{
    try {
        archive.Open("", FileService_MemFile, 0);
        if (size)
            archive.SaveBuffer(reinterpret_cast<const char*>(data), static_cast<UINT>(size));
    } catch (COmbraException* e) {
        e->Delete();
        return;
    }
    DesignHarness& design = DesignHarness::Get();
    static const uint16_t kShades[] = {2, 256, 4096, 256};
    const uint16_t shades = kShades[(flags >> 4) & 3];
    design.pattern->screenInfo->shades[1] = shades;
    const bool older = (flags & 0x40) != 0;
    const int object = (flags >> 2) & 3;
    if (object == 0) {
        CComPtr<IRawData> raw = design.NewRawData();
        LoadAndSave(raw.p, archive, older);
        design.End(raw);
        return;
    }
    static const uint16_t kModes[] = {0, 10, 20, 30};
    CComPtr<IOutputParam> set = design.NewSet(kModes[object], shades);
    LoadAndSave(set.p, archive, older);
    design.End(set);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t flags = data[0];
    if (flags & 2) {
        CHeaderBinFileArchiver archive;
        archive.SetIntel((flags & 1) == 0);
        Run(archive, data + 1, size - 1, flags);
    } else {
        CBinFileArchiver archive;
        archive.SetIntel((flags & 1) == 0);
        Run(archive, data + 1, size - 1, flags);
    }
    return 0;
}
