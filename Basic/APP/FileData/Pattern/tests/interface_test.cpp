// The slots of IPattern and IPatternCmds: every method at the slot its description fixes (the
// numbered tables, and the free slots in the order of the unnumbered methods), each name once.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>

#include "Includes/HostItf.h"
#include "Includes/PatternItf.h"

namespace {

// The slot of a virtual method in the Itanium C++ ABI that g++ and clang use here: a pointer to
// a virtual member holds 1 + the byte offset of its vtable entry.
template <class T, class M>
size_t Slot(M T::*method)
{
    // These two words mirror the layout of a pointer to member function, so that the first can be
    // read as a number. Only a virtual method gives a meaningful result: for a non-virtual one
    // that word is the address of its code, and the division below would return a senseless slot
    // without any error.
    struct {
        // For the method at slot 3 with 8-byte pointers this is 1 + 3 * 8 = 25. Offsets are
        // multiples of the pointer size, so the added 1 makes the value odd, which tells it from
        // the even address of a non-virtual function.
        uintptr_t pointer;
        // The byte correction of the object pointer for a method reached through another base
        // class. It takes no part in the result and stands here so that the struct is as large as
        // the whole member pointer.
        ptrdiff_t adjustment;
    } raw;
    // Stops the build where a member pointer has another size, for instance with a compiler that
    // stores a single word for simple classes; memcpy would then read past the end of method.
    // Equal size does not prove equal encoding, so a port to another ABI has to check the meaning
    // of both words as well.
    static_assert(sizeof raw == sizeof method);
    // Copying the bytes is the defined way to see how a member pointer is represented. It cannot
    // be cast to an integer, and reading it through a pointer to the struct would break the
    // aliasing rules.
    std::memcpy(&raw, &method, sizeof raw);
    // Taking off the 1 leaves the byte offset, and the size of an entry turns that into an index:
    // (25 - 1) / 8 = 3, and for the last method of IPattern (1297 - 1) / 8 = 162.
    return (raw.pointer - 1) / sizeof(void*);
}

// One method of an interface: slot is what the compiler made of the declaration, expected is the
// number written by hand. The two must keep different sources, because an expected value computed
// with Slot would compare the declaration with itself.
struct Row {
    // Serves the failure messages and the search for duplicates. It is typed separately from the
    // method in the same row, so the two have to be kept alike by hand.
    const char* name;
    size_t slot;
    size_t expected;
};

// Checks each row by itself and then the table as a whole. Distinct slots between 3 and last leave
// no gap if count equals last - 2: from 3 to 162 there are exactly 160 numbers. That equality is
// not tested here, so the callers assert the row count first. They must also pass at least one
// row, because begin and rbegin of an empty set cannot be dereferenced.
void CheckTable(const Row* rows, size_t count, size_t last)
{
    std::set<std::string> names;
    std::set<size_t> slots;
    for (size_t i = 0; i < count; ++i) {
        // EXPECT lets the loop go on after a mismatch. A method inserted in the middle of an
        // interface moves the later ones up by one, and the failing names then begin at the place
        // of the insertion.
        EXPECT_EQ(rows[i].slot, rows[i].expected) << rows[i].name;
        // insert gives false in second if the name is already in the set, which catches a row that
        // was copied and not renamed.
        EXPECT_TRUE(names.insert(rows[i].name).second) << rows[i].name;
        // A slot that occurs twice is not reported at this point. It leaves the set smaller than
        // count, which shows after the loop.
        slots.insert(rows[i].slot);
    }
    EXPECT_EQ(slots.size(), count);
    // Slots 0 to 2 belong to QueryInterface, AddRef and Release of IUnknown, so 3 is the first
    // that an interface derived directly from it can fill.
    EXPECT_EQ(*slots.begin(), 3u);
    EXPECT_EQ(*slots.rbegin(), last);
}

// A caller of a COM interface finds a method by its index in the vtable, not by its name. If two
// declarations in IPattern changed places, code built against the former order would still run but
// reach the wrong method. The order is therefore part of the contract, and this test pins it.
TEST(DesignDocInterface, PatternSlots)
{
    // Spot checks of the places the descriptions give, then the whole table.
    EXPECT_EQ(Slot(&IPattern::CreateObjInPatternSTA), 3u);
    EXPECT_EQ(Slot(&IPattern::GetFinalDestroy), 4u);
    EXPECT_EQ(Slot(&IPattern::GetRawData), 39u);
    EXPECT_EQ(Slot(&IPattern::GetImageModelContainer), 55u);
    EXPECT_EQ(Slot(&IPattern::GetScreenInfo), 59u);
    EXPECT_EQ(Slot(&IPattern::SetModifiedFlag), 73u);
    EXPECT_EQ(Slot(&IPattern::SetReopenFileMode), 105u);
    EXPECT_EQ(Slot(&IPattern::IsModelFullInMemory), 143u);
    EXPECT_EQ(Slot(&IPattern::CloneWithoutModels), 153u);
    EXPECT_EQ(Slot(&IPattern::GetTagArchiverLength), 162u);
    // The rows stand in slot order. An overloaded method could not be listed like this: Slot
    // deduces its types from the argument, and the bare name of an overloaded method leaves them
    // open, so the table would not compile. A method appended to IPattern needs a row of its own
    // here, and both totals after the table have to grow with it.
    const Row rows[] = {
        {"CreateObjInPatternSTA", Slot(&IPattern::CreateObjInPatternSTA), 3},
        {"GetFinalDestroy", Slot(&IPattern::GetFinalDestroy), 4},
        {"GetFinalDestroyUnMshld", Slot(&IPattern::GetFinalDestroyUnMshld), 5},
        {"Destroy", Slot(&IPattern::Destroy), 6},
        {"CreateFile", Slot(&IPattern::CreateFile), 7},
        {"GetCreationMode", Slot(&IPattern::GetCreationMode), 8},
        {"GetPatternAccess", Slot(&IPattern::GetPatternAccess), 9},
        {"SetPatternAccess", Slot(&IPattern::SetPatternAccess), 10},
        {"GetFileLength", Slot(&IPattern::GetFileLength), 11},
        {"SetOverwriteFlag", Slot(&IPattern::SetOverwriteFlag), 12},
        {"GetOverwriteFlag", Slot(&IPattern::GetOverwriteFlag), 13},
        {"GetArchiver", Slot(&IPattern::GetArchiver), 14},
        {"IsArchiverOpen", Slot(&IPattern::IsArchiverOpen), 15},
        {"GetTmpArchiver", Slot(&IPattern::GetTmpArchiver), 16},
        {"GetTagArchiver", Slot(&IPattern::GetTagArchiver), 17},
        {"GetTagFileName", Slot(&IPattern::GetTagFileName), 18},
        {"GetTmpFileName", Slot(&IPattern::GetTmpFileName), 19},
        {"NewFile", Slot(&IPattern::NewFile), 20},
        {"OpenFile", Slot(&IPattern::OpenFile), 21},
        {"OpenFileWithoutBitmap", Slot(&IPattern::OpenFileWithoutBitmap), 22},
        {"OpenFileWithVariableModelSize", Slot(&IPattern::OpenFileWithVariableModelSize), 23},
        {"FastOpenFile", Slot(&IPattern::FastOpenFile), 24},
        {"CloseFile", Slot(&IPattern::CloseFile), 25},
        {"SaveAndCloseExportFile", Slot(&IPattern::SaveAndCloseExportFile), 26},
        {"QuickSave", Slot(&IPattern::QuickSave), 27},
        {"SaveFile", Slot(&IPattern::SaveFile), 28},
        {"SaveFileAs", Slot(&IPattern::SaveFileAs), 29},
        {"SaveVariableTags", Slot(&IPattern::SaveVariableTags), 30},
        {"SetName", Slot(&IPattern::SetName), 31},
        {"GetName", Slot(&IPattern::GetName), 32},
        {"SetShapeFlag", Slot(&IPattern::SetShapeFlag), 33},
        {"GetTitle", Slot(&IPattern::GetTitle), 34},
        {"SetImportName", Slot(&IPattern::SetImportName), 35},
        {"GetImportName", Slot(&IPattern::GetImportName), 36},
        {"SetValidImported", Slot(&IPattern::SetValidImported), 37},
        {"IsValid", Slot(&IPattern::IsValid), 38},
        {"GetRawData", Slot(&IPattern::GetRawData), 39},
        {"SetRawData", Slot(&IPattern::SetRawData), 40},
        {"GetOverview", Slot(&IPattern::GetOverview), 41},
        {"SetOverview", Slot(&IPattern::SetOverview), 42},
        {"GetComments", Slot(&IPattern::GetComments), 43},
        {"SetComments", Slot(&IPattern::SetComments), 44},
        {"GetPolygonTag", Slot(&IPattern::GetPolygonTag), 45},
        {"SetPolygonTag", Slot(&IPattern::SetPolygonTag), 46},
        {"GetAutoCutTag", Slot(&IPattern::GetAutoCutTag), 47},
        {"SetAutoCutTag", Slot(&IPattern::SetAutoCutTag), 48},
        {"GetProfile", Slot(&IPattern::GetProfile), 49},
        {"SetProfile", Slot(&IPattern::SetProfile), 50},
        {"GetVectorObjList", Slot(&IPattern::GetVectorObjList), 51},
        {"GetEmbeddedObjList", Slot(&IPattern::GetEmbeddedObjList), 52},
        {"GetImageModelContainerHeader", Slot(&IPattern::GetImageModelContainerHeader), 53},
        {"SetImageModelContainerHeader", Slot(&IPattern::SetImageModelContainerHeader), 54},
        {"GetImageModelContainer", Slot(&IPattern::GetImageModelContainer), 55},
        {"GetColorInfo", Slot(&IPattern::GetColorInfo), 56},
        {"SetColorInfo", Slot(&IPattern::SetColorInfo), 57},
        {"GetScreenInfoHeader", Slot(&IPattern::GetScreenInfoHeader), 58},
        {"GetScreenInfo", Slot(&IPattern::GetScreenInfo), 59},
        {"GetMaskInfoHeader", Slot(&IPattern::GetMaskInfoHeader), 60},
        {"GetMaskInfo", Slot(&IPattern::GetMaskInfo), 61},
        {"GetColorwayHeader", Slot(&IPattern::GetColorwayHeader), 62},
        {"GetColorwayColor", Slot(&IPattern::GetColorwayColor), 63},
        {"GetColorInfoMode", Slot(&IPattern::GetColorInfoMode), 64},
        {"SetColorInfoMode", Slot(&IPattern::SetColorInfoMode), 65},
        {"GetRepeater", Slot(&IPattern::GetRepeater), 66},
        {"CreateAdditionalRepeater", Slot(&IPattern::CreateAdditionalRepeater), 67},
        {"CreateAdditionalRepeaterWithSpecialDropKind", Slot(&IPattern::CreateAdditionalRepeaterWithSpecialDropKind), 68},
        {"GetQuickMaskMgr", Slot(&IPattern::GetQuickMaskMgr), 69},
        {"GetMarkColor", Slot(&IPattern::GetMarkColor), 70},
        {"SetMarkColor", Slot(&IPattern::SetMarkColor), 71},
        {"GetModifiedFlag", Slot(&IPattern::GetModifiedFlag), 72},
        {"SetModifiedFlag", Slot(&IPattern::SetModifiedFlag), 73},
        {"GetBlendOpacity", Slot(&IPattern::GetBlendOpacity), 74},
        {"SetBlendOpacity", Slot(&IPattern::SetBlendOpacity), 75},
        {"GetAlternativeBlendOpacity", Slot(&IPattern::GetAlternativeBlendOpacity), 76},
        {"SetAlternativeBlendOpacity", Slot(&IPattern::SetAlternativeBlendOpacity), 77},
        {"GetDisplayMode", Slot(&IPattern::GetDisplayMode), 78},
        {"SetDisplayMode", Slot(&IPattern::SetDisplayMode), 79},
        {"GetAlternativeDisplayMode", Slot(&IPattern::GetAlternativeDisplayMode), 80},
        {"SetAlternativeDisplayMode", Slot(&IPattern::SetAlternativeDisplayMode), 81},
        {"SwitchEyeDropper", Slot(&IPattern::SwitchEyeDropper), 82},
        {"SetEyeDropperPosition", Slot(&IPattern::SetEyeDropperPosition), 83},
        {"SetEyeDropperColor", Slot(&IPattern::SetEyeDropperColor), 84},
        {"GetEyeDropperColor", Slot(&IPattern::GetEyeDropperColor), 85},
        {"GetEyeDropperStructure", Slot(&IPattern::GetEyeDropperStructure), 86},
        {"GetEyeDropperStructureAtPosition", Slot(&IPattern::GetEyeDropperStructureAtPosition), 87},
        {"SetEyeDropperStructure", Slot(&IPattern::SetEyeDropperStructure), 88},
        {"AddPackage", Slot(&IPattern::AddPackage), 89},
        {"RemovePackage", Slot(&IPattern::RemovePackage), 90},
        {"GetNrOfPackages", Slot(&IPattern::GetNrOfPackages), 91},
        {"SetNrOfPackages", Slot(&IPattern::SetNrOfPackages), 92},
        {"GetCurrentPackage", Slot(&IPattern::GetCurrentPackage), 93},
        {"SetCurrentPackage", Slot(&IPattern::SetCurrentPackage), 94},
        {"IsModelDeleted", Slot(&IPattern::IsModelDeleted), 95},
        {"SelectScreen", Slot(&IPattern::SelectScreen), 96},
        {"SelectMask", Slot(&IPattern::SelectMask), 97},
        {"IsModelSelected", Slot(&IPattern::IsModelSelected), 98},
        {"GetUIStates", Slot(&IPattern::GetUIStates), 99},
        {"GetModelTypes", Slot(&IPattern::GetModelTypes), 100},
        {"GetEditProperties", Slot(&IPattern::GetEditProperties), 101},
        {"GetControlNrFromPosition", Slot(&IPattern::GetControlNrFromPosition), 102},
        {"GetModelProperties", Slot(&IPattern::GetModelProperties), 103},
        {"GetReopenFileMode", Slot(&IPattern::GetReopenFileMode), 104},
        {"SetReopenFileMode", Slot(&IPattern::SetReopenFileMode), 105},
        {"SetMinRequiredNrOfFileLines", Slot(&IPattern::SetMinRequiredNrOfFileLines), 106},
        {"IsModelCompressed", Slot(&IPattern::IsModelCompressed), 107},
        {"SetModelOpacity", Slot(&IPattern::SetModelOpacity), 108},
        {"GetModelOpacity", Slot(&IPattern::GetModelOpacity), 109},
        {"SetModelRGBColor", Slot(&IPattern::SetModelRGBColor), 110},
        {"GetModelRGBColor", Slot(&IPattern::GetModelRGBColor), 111},
        {"SetModelTRCColor", Slot(&IPattern::SetModelTRCColor), 112},
        {"GetModelTRCColor", Slot(&IPattern::GetModelTRCColor), 113},
        {"SetModelL12Value", Slot(&IPattern::SetModelL12Value), 114},
        {"GetModelL12Value", Slot(&IPattern::GetModelL12Value), 115},
        {"SetModelL08Value", Slot(&IPattern::SetModelL08Value), 116},
        {"GetModelL08Value", Slot(&IPattern::GetModelL08Value), 117},
        {"SetPictureTRCColor", Slot(&IPattern::SetPictureTRCColor), 118},
        {"GetPictureTRCColor", Slot(&IPattern::GetPictureTRCColor), 119},
        {"SetScreenL12Value", Slot(&IPattern::SetScreenL12Value), 120},
        {"GetScreenL12Value", Slot(&IPattern::GetScreenL12Value), 121},
        {"SetScreenL08Value", Slot(&IPattern::SetScreenL08Value), 122},
        {"GetScreenL08Value", Slot(&IPattern::GetScreenL08Value), 123},
        {"SetMaskL08Value", Slot(&IPattern::SetMaskL08Value), 124},
        {"GetMaskL08Value", Slot(&IPattern::GetMaskL08Value), 125},
        {"SetPointerOfBitmapFlag", Slot(&IPattern::SetPointerOfBitmapFlag), 126},
        {"GetPointerOfBitmapFlag", Slot(&IPattern::GetPointerOfBitmapFlag), 127},
        {"GetOverlayCalcMethod", Slot(&IPattern::GetOverlayCalcMethod), 128},
        {"SetOverlayCalcMethod", Slot(&IPattern::SetOverlayCalcMethod), 129},
        {"GetAlternativeOverlayCalcMethod", Slot(&IPattern::GetAlternativeOverlayCalcMethod), 130},
        {"SetAlternativeOverlayCalcMethod", Slot(&IPattern::SetAlternativeOverlayCalcMethod), 131},
        {"GetOverlayStructForCurrentColorway", Slot(&IPattern::GetOverlayStructForCurrentColorway), 132},
        {"GetOverlayStructForColorway", Slot(&IPattern::GetOverlayStructForColorway), 133},
        {"GetAlternativeOverlayStructForColorway", Slot(&IPattern::GetAlternativeOverlayStructForColorway), 134},
        {"SetStructForOverlayCalc", Slot(&IPattern::SetStructForOverlayCalc), 135},
        {"GetLengthsOfStructForOverlay", Slot(&IPattern::GetLengthsOfStructForOverlay), 136},
        {"GetLengthOfStructForOverlay", Slot(&IPattern::GetLengthOfStructForOverlay), 137},
        {"GetHalftoneCalc", Slot(&IPattern::GetHalftoneCalc), 138},
        {"OverlayInitialize", Slot(&IPattern::OverlayInitialize), 139},
        {"HalftoneInitialize", Slot(&IPattern::HalftoneInitialize), 140},
        {"UpdateStructForOverlayCalc", Slot(&IPattern::UpdateStructForOverlayCalc), 141},
        {"OverlayDestroy", Slot(&IPattern::OverlayDestroy), 142},
        {"IsModelFullInMemory", Slot(&IPattern::IsModelFullInMemory), 143},
        {"GetSelectedModelProperties", Slot(&IPattern::GetSelectedModelProperties), 144},
        {"AddRenderingObj", Slot(&IPattern::AddRenderingObj), 145},
        {"RemoveRenderingObj", Slot(&IPattern::RemoveRenderingObj), 146},
        {"GetRenderingObjList", Slot(&IPattern::GetRenderingObjList), 147},
        {"SetFullModelInMemory", Slot(&IPattern::SetFullModelInMemory), 148},
        {"GetOverlayProtection", Slot(&IPattern::GetOverlayProtection), 149},
        {"SetOverlayProtection", Slot(&IPattern::SetOverlayProtection), 150},
        {"CreatePreview", Slot(&IPattern::CreatePreview), 151},
        {"CloneWithEmptyModels", Slot(&IPattern::CloneWithEmptyModels), 152},
        {"CloneWithoutModels", Slot(&IPattern::CloneWithoutModels), 153},
        {"ActivateProtectedScreens", Slot(&IPattern::ActivateProtectedScreens), 154},
        {"SetMultipleProtection", Slot(&IPattern::SetMultipleProtection), 155},
        {"SetMultipleMark", Slot(&IPattern::SetMultipleMark), 156},
        {"SetQuickMaskDisplayMode", Slot(&IPattern::SetQuickMaskDisplayMode), 157},
        {"GetQuickMaskDisplayMode", Slot(&IPattern::GetQuickMaskDisplayMode), 158},
        {"PutAlphaMasksInStructForOverlay", Slot(&IPattern::PutAlphaMasksInStructForOverlay), 159},
        {"SetWriteDirectlyIntoFile", Slot(&IPattern::SetWriteDirectlyIntoFile), 160},
        {"GetTmpArchiverLength", Slot(&IPattern::GetTmpArchiverLength), 161},
        {"GetTagArchiverLength", Slot(&IPattern::GetTagArchiverLength), 162},
    };
    // ASSERT rather than EXPECT: with a row missing or added, the conclusion that CheckTable draws
    // about gaps would no longer hold, so the test ends here.
    ASSERT_EQ(std::size(rows), 160u);
    CheckTable(rows, std::size(rows), 162);
}

// Each interface has its own vtable, so the numbers start again at 3. Related methods are not
// always neighbours: RemoveLastDone is at 7 and RemoveOldestDone at 17. Sorting the declarations
// by topic would therefore break callers that were built earlier.
TEST(DesignDocInterface, CommandListSlots)
{
    const Row rows[] = {
        {"AddCmdEntry", Slot(&IPatternCmds::AddCmdEntry), 3},
        {"TerminateLocking", Slot(&IPatternCmds::TerminateLocking), 4},
        {"SetLastDoneToUndone", Slot(&IPatternCmds::SetLastDoneToUndone), 5},
        {"SetLastUndoneToDone", Slot(&IPatternCmds::SetLastUndoneToDone), 6},
        {"RemoveLastDone", Slot(&IPatternCmds::RemoveLastDone), 7},
        {"GetNrOfDoneEntries", Slot(&IPatternCmds::GetNrOfDoneEntries), 8},
        {"GetNrOfUnDoneEntries", Slot(&IPatternCmds::GetNrOfUnDoneEntries), 9},
        {"GetNameOfDoneEntry", Slot(&IPatternCmds::GetNameOfDoneEntry), 10},
        {"GetNameOfUnDoneEntry", Slot(&IPatternCmds::GetNameOfUnDoneEntry), 11},
        {"IsLockedByCmd", Slot(&IPatternCmds::IsLockedByCmd), 12},
        {"LockByCmd", Slot(&IPatternCmds::LockByCmd), 13},
        {"GetLastDoneCmdID", Slot(&IPatternCmds::GetLastDoneCmdID), 14},
        {"GetLastUndoneCmdID", Slot(&IPatternCmds::GetLastUndoneCmdID), 15},
        {"ResetCmdEntries", Slot(&IPatternCmds::ResetCmdEntries), 16},
        {"RemoveOldestDone", Slot(&IPatternCmds::RemoveOldestDone), 17},
    };
    // 17 - 3 + 1 = 15, the count at which distinct slots from 3 to 17 leave none out. A new
    // command method changes this number and the 17 passed below.
    ASSERT_EQ(std::size(rows), 15u);
    CheckTable(rows, std::size(rows), 17);
}

// The host's plug-in manager as the command list reaches it.
TEST(DesignDocInterface, PlugInManagerSlots)
{
    // CheckTable does not fit here, since it demands a run that begins at 3. A method inserted
    // ahead of these two in IModuleMgr would shift both, while one added behind slot 14 makes no
    // difference to them.
    EXPECT_EQ(Slot(&IModuleMgr::GetCurrentModule), 13u);
    EXPECT_EQ(Slot(&IModuleMgr::GetPlugInMgr), 14u);
    // DiscardCmd has to stay the first method that IPlugInMgr adds to those of IUnknown.
    EXPECT_EQ(Slot(&IPlugInMgr::DiscardCmd), 3u);
}

}  // namespace
