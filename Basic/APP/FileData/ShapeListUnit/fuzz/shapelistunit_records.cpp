// Fuzz target of the vector object list's record: arbitrary bytes as a memory archive loaded with
// LoadTagObjFrom_COM at 0 into a list attached to a pattern, with the vector object double
// registered, in either byte order and header form. A failure must be a recorded error; nothing
// may crash, leak or read out of bounds, and the list is saved again afterwards.
//
// Input: byte 0 bit 3 Motorola order, bit 4 the older 10-byte header form; the rest is the
// archive.
#include <cstddef>
#include <cstdint>

#include "Basic/APP/FileData/designinfo/fuzz/AnnotationHarness.h"
#include "Basic/APP/coreio/BinFileArchiver.h"
#include "Basic/APP/coreio/FileArchiver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    annottest::AnnotationHarness& harness = annottest::AnnotationHarness::Get();
    const uint8_t flags = data[0];
    CBinFileArchiver archive, out;
    try {
        archive.Open("", FileService_MemFile, 0);
        archive.SetIntel((flags & 8) == 0);
        if (size > 1)
            archive.SaveBuffer(reinterpret_cast<const char*>(data + 1), static_cast<UINT>(size - 1));
        archive.Seek(0, 0, false);
        out.Open("", FileService_MemFile, 0);
    } catch (COmbraException* e) {
        e->Delete();
        return 0;
    }
    auto list = harness.NewList<IVectorObjList, VectorObjListCreateInfo>(CLSID_VectorObjList);
    CComPtr<ITagObject> tag;
    if (list && SUCCEEDED(list->QueryInterface(IID_ITagObject, reinterpret_cast<void**>(&tag)))) {
        if (flags & 16)
            tag->UpdateMainID_COM(0);
        tag->LoadTagObjFrom_COM(&archive, 0);
        tag->SaveTagObj_COM(&out);
    }
    tag.Release();
    harness.End(list);
    return 0;
}
