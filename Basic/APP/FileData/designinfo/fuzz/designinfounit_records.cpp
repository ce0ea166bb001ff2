// Fuzz target of the annotation records: arbitrary bytes as a memory archive loaded with
// LoadTagObjFrom_COM at 0 into one of the DesignInfoUnit objects, in either byte order and either
// header form, with the item doubles registered for the embedded list. A failure must be a
// recorded error; nothing may crash, leak or read out of bounds, and the object is saved again
// afterwards.
//
// Input: byte 0 bits 0-2 the kind (comments, auto-cut, polygon, overview, profile, embedded list;
// 6 and 7 comments again), bit 3 Motorola order, bit 4 the older 10-byte header form; the rest
// is the archive.
#include <cstddef>
#include <cstdint>

#include "Basic/APP/FileData/designinfo/fuzz/AnnotationHarness.h"
#include "Basic/APP/coreio/BinFileArchiver.h"
#include "Basic/APP/coreio/FileArchiver.h"

namespace {

using annottest::AnnotationHarness;

template <class Itf>
void LoadAndSave(Itf* object, CBinFileArchiver& archive, bool older)
{
    CComPtr<ITagObject> tag;
    if (!object || FAILED(object->QueryInterface(IID_ITagObject, reinterpret_cast<void**>(&tag))))
        return;
    if (older)
        tag->UpdateMainID_COM(0);
    tag->LoadTagObjFrom_COM(&archive, 0);
    CBinFileArchiver out;
    try {
        out.Open("", FileService_MemFile, 0);
    } catch (COmbraException* e) {
        e->Delete();
        return;
    }
    tag->SaveTagObj_COM(&out);
}

template <class Itf>
void Plain(REFCLSID clsid, CBinFileArchiver& archive, bool older)
{
    CComPtr<Itf> object = AnnotationHarness::Get().New<Itf>(clsid);
    LoadAndSave(object.p, archive, older);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    AnnotationHarness& harness = AnnotationHarness::Get();
    const uint8_t flags = data[0];
    CBinFileArchiver archive;
    try {
        archive.Open("", FileService_MemFile, 0);
        archive.SetIntel((flags & 8) == 0);
        if (size > 1)
            archive.SaveBuffer(reinterpret_cast<const char*>(data + 1), static_cast<UINT>(size - 1));
        archive.Seek(0, 0, false);
    } catch (COmbraException* e) {
        e->Delete();
        return 0;
    }
    const bool older = (flags & 16) != 0;
    switch (flags & 7) {
    case 1:
        Plain<IAutoCutTag>(CLSID_AutoCutTag, archive, older);
        break;
    case 2:
        Plain<IPolygonTag>(CLSID_PolygonTag, archive, older);
        break;
    case 3:
        Plain<IOverview>(CLSID_Overview, archive, older);
        break;
    case 4:
        Plain<ILyrEmbeddedProfile>(CLSID_LyrEmbeddedProfile, archive, older);
        break;
    case 5: {
        auto list = harness.NewList<ILyrEmbeddedObjList, LyrEmbeddedObjListCreateInfo>(CLSID_LyrEmbeddedObjList);
        LoadAndSave(list.p, archive, older);
        harness.End(list);
        break;
    }
    default: {
        CComPtr<IComments> comments = harness.New<IComments>(CLSID_Comments);
        LoadAndSave(comments.p, archive, older);
        harness.End(comments);
        break;
    }
    }
    return 0;
}
