// A colour info built up by its editing operations, saved into a design file and found again by
// its record IDs in the reopened file: everything it holds comes back, and nothing is left alive.
#include "Basic/APP/FileData/ColorInfo/colorinfounit/tests/ColorInfoTestSupport.h"
#include "Basic/APP/coreio/HeaderBinFileArchiver.h"
#include "platform/com/TaskMem.h"

namespace colorinfotest {
namespace {

// Plain values only, with no interface pointers, so a snapshot stays as it was when the colour
// info changes later. The outer index of names, sequences and xyz is the colourway. The modes are
// not part of it and so are not compared.
struct Snapshot {
    USHORT screens = 0, masks = 0, colorways = 0, current = 0;
    std::vector<std::u16string> names;
    std::vector<std::vector<USHORT>> sequences;
    std::vector<std::vector<float>> xyz;
    std::vector<std::vector<int>> pictures;
};

// Reads everything through the public getters, so the saved and the reloaded object are measured
// in the same way. Arrays that come back from the calls are copied and then freed here.
Snapshot Take(IColorInfo* which)
{
    Snapshot s;
    which->GetNumberOfScreens(0, &s.screens);
    which->GetNumberOfMasks(&s.masks);
    which->GetNumberOfColorways(&s.colorways);
    which->GetCurrentColorway(&s.current);
    for (USHORT w = 0; w < s.colorways; ++w) {
        CComPtr<IColorwayHeader> header;
        which->GetColorwayHeader(w, &header);
        BSTR name = nullptr;
        header->GetName(&name);
        s.names.push_back(TextOf(name));
        USHORT n = 0;
        USHORT* sequence = nullptr;
        header->GetSequence(0, &n, &sequence, TRUE);
        s.sequences.emplace_back(sequence, sequence + n);
        CoTaskMemFree(sequence);
        CComPtr<IColorwayColor> colours;
        header->QueryInterface(IID_IColorwayColor, reinterpret_cast<void**>(&colours));
        std::vector<float> values;
        for (USHORT screen = 0; screen < s.screens; ++screen) {
            float x = 0, y = 0, z = 0;
            colours->GetXYZColor(screen, &x, &y, &z);
            // Three floats are appended per screen, so value i belongs to screen i / 3: with three
            // screens, value 7 is the Y of screen 2.
            values.insert(values.end(), {x, y, z});
        }
        s.xyz.push_back(values);
    }
    USHORT n = 0;
    _UIModelProperties* entries = nullptr;
    which->GetPictureProperties(&n, &entries);
    for (USHORT i = 0; i < n; ++i)
        s.pictures.push_back({entries[i].usPackageNr, entries[i].eToggleStatus, entries[i].eSelectedStatus});
    CoTaskMemFree(entries);
    return s;
}

using ColorInfoEndToEnd = ColorInfoTest;

TEST_F(ColorInfoEndToEnd, ADesignFileBringsTheWholeColourInfoBack)
{
    for (ULONG rgb : {0x000000u, 0x204060u, 0x806040u})
        AddScreen(colorInfo, rgb);
    ASSERT_EQ(colorInfo->AddMask(FALSE, ModelType_Mask, 0, -1), S_OK) << WhereOf(colorInfo);
    COmbraBSTR spring(u"Spring"), autumn(u"Autumn");
    ASSERT_EQ(colorInfo->AddColorway(spring), S_OK) << WhereOf(colorInfo);
    ASSERT_EQ(colorInfo->AddColorway(autumn), S_OK) << WhereOf(colorInfo);
    CComPtr<IBaseColor> colour = MakeBaseColor();
    colour->SetXYZ(12.5f, 30.0f, 7.25f);
    ASSERT_EQ(colorInfo->SetColor(2, colour), S_OK) << WhereOf(colorInfo);
    // The order is changed so that it differs from plain 0, 1, 2; otherwise a sequence lost in the
    // file could go unnoticed.
    ASSERT_EQ(colorInfo->ChangeSequence(2, 1, FALSE), S_OK) << WhereOf(colorInfo);
    ASSERT_EQ(colorInfo->AddPictureProperties({0, SelectStatus_On, SelectStatus_On}), S_OK) << WhereOf(colorInfo);
    ASSERT_EQ(colorInfo->SetColorInfoMode(ColorInfoMode_Edit), S_OK) << WhereOf(colorInfo);
    const Snapshot before = Take(colorInfo);
    // Two empty snapshots would compare equal, so the counts are checked before anything is saved.
    // The three colourways are the initial one, Spring and Autumn.
    ASSERT_EQ(before.screens, 3);
    ASSERT_EQ(before.colorways, 3);

    const char* path = "C:\\colours.lyr";
    {
        CHeaderBinFileArchiver file;
        // This is set only on the archiver that writes; the one that reads below opens the file
        // without it.
        file.SetIntel(false);
        file.Open(path, FileService_File64, 0x1012);
        ASSERT_EQ(TagOf(colorInfo)->SaveTagObj_COM(&file), S_OK) << WhereOf(colorInfo);
    }
    // Loading goes into a new colour info, so whatever it holds afterwards came from the file.
    CComPtr<IColorInfo> reopened = Make(pattern);
    others.push_back(reopened);
    {
        CHeaderBinFileArchiver file;
        file.Open(path, FileService_File64, 0x20);
        CComPtr<ITagObject> tag = TagOf(reopened);
        // The IDs have to be set before LookFor_COM, which uses them to find the record;
        // LoadTagObj_COM then reads it.
        ASSERT_EQ(tag->SetMainID_COM(0x40C8), S_OK);
        ASSERT_EQ(tag->SetSubID_COM(0), S_OK);
        ASSERT_EQ(tag->SetVersion_COM(-1), S_OK);
        ASSERT_EQ(tag->LookFor_COM(&file, TRUE), S_OK) << WhereOf(reopened);
        ASSERT_EQ(tag->LoadTagObj_COM(&file), S_OK) << WhereOf(reopened);
    }
    const Snapshot after = Take(reopened);
    EXPECT_EQ(after.screens, before.screens);
    EXPECT_EQ(after.masks, before.masks);
    EXPECT_EQ(after.colorways, before.colorways);
    EXPECT_EQ(after.names, before.names);
    EXPECT_EQ(after.sequences, before.sequences);
    // The file keeps XYZ in hundredths.
    ASSERT_EQ(after.xyz.size(), before.xyz.size());
    // Rounding to hundredths shifts a value by at most 0.005, and the limit of 0.006 leaves a
    // little for float error. 7.25 is kept exactly as 725, but colours made from RGB may be
    // rounded.
    for (size_t w = 0; w < after.xyz.size(); ++w) {
        ASSERT_EQ(after.xyz[w].size(), before.xyz[w].size());
        for (size_t i = 0; i < after.xyz[w].size(); ++i)
            EXPECT_NEAR(after.xyz[w][i], before.xyz[w][i], 0.006) << "colourway " << w << ", value " << i;
    }
    EXPECT_EQ(after.pictures, before.pictures);
}

}  // namespace
}  // namespace colorinfotest
