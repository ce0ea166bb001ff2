// Fuzz target of the colourway records: arbitrary bytes as a memory archive loaded with
// LoadTagObjFrom into a colourway header (with its chain of colour records, base colours and
// spectra), a single colour record or a base colour, in either byte order and either layout,
// with or without the 112-byte file header. A failure must be a recorded error or a thrown
// COmbraException; nothing may crash, leak or read out of bounds, and a refused load leaves the
// object usable (saved again afterwards).
//
// Input: byte 0 bit 0 Motorola order, bit 1 the older layout, bits 2-3 the object (header,
// colour record, base colour, header loaded from the pattern's own archive), bit 4 the file
// header; the rest is the archive.
#include <cstddef>
#include <cstdint>

#include "Basic/APP/FileData/ColorInfo/colorwayunit/ColorwayColor.h"
#include "Basic/APP/FileData/ColorInfo/colorwayunit/tests/ColorwayHarness.h"
#include "Basic/APP/coreio/BinFileArchiver.h"
#include "Basic/APP/coreio/HeaderBinFileArchiver.h"

namespace {

using colorwaytest::ColorwayHarness;

void SaveAgain(ITagObject* tag)
{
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
void LoadObject(Itf* object, CBinFileArchiver& archive, bool older)
{
    CComPtr<ITagObject> tag;
    if (!object || FAILED(object->QueryInterface(IID_ITagObject, reinterpret_cast<void**>(&tag))))
        return;
    if (older)
        tag->UpdateMainID_COM(0);
    for (ULONGLONG at : {ULONGLONG{0}, ULONGLONG{archive.GetOffsetToFirstTag()}})
        tag->LoadTagObjFrom_COM(&archive, at);
    SaveAgain(tag);
}

void LoadColour(CBinFileArchiver& archive, bool older, IPattern* pattern)
{
    try {
        CColorwayColor colour(50, 101, 2);
        colour.SetPattern(pattern);
        if (older)
            colour.UpdateMainID(0);
        for (ULONGLONG at : {ULONGLONG{0}, ULONGLONG{archive.GetOffsetToFirstTag()}}) {
            try {
                colour.LoadTagObjFrom(&archive, at);
            } catch (COmbraException* e) {
                e->Delete();
            }
        }
        CBinFileArchiver out;
        out.Open("", FileService_MemFile, 0);
        colour.SaveTagObj(&out);
    } catch (COmbraException* e) {
        e->Delete();
    }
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
    ColorwayHarness& design = ColorwayHarness::Get();
    const bool older = (flags & 2) != 0;
    const int object = (flags >> 2) & 3;
    design.pattern->archiver = object == 3 ? static_cast<void*>(&archive) : nullptr;
    if (object == 1) {
        LoadColour(archive, older, design.pattern);
    } else if (object == 2) {
        CComPtr<IBaseColor> color = ColorwayHarness::NewBaseColor();
        LoadObject(color.p, archive, older);
    } else {
        CComPtr<IColorwayHeader> header = design.NewColorway();
        LoadObject(header.p, archive, older);
        ColorwayHarness::End(header);
    }
    design.pattern->archiver = nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t flags = data[0];
    if (flags & 0x10) {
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
