// The vtable slots of the interface methods the helpers call, as the modules that implement them
// place them: a method declared at the wrong place would call another method of the real object.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Includes/ImageModelItf.h"
#include "Includes/PatternItf.h"
#include "Includes/QuickMaskMgrItf.h"

namespace {

// The slot of a virtual method in the Itanium C++ ABI that g++ and clang use here: a pointer to
// a virtual member holds 1 + the byte offset of its vtable entry.
template <class T, class M>
size_t Slot(M T::*method)
{
    struct {
        uintptr_t pointer;
        ptrdiff_t adjustment;
    } raw;
    static_assert(sizeof raw == sizeof method);
    std::memcpy(&raw, &method, sizeof raw);
    return (raw.pointer - 1) / sizeof(void*);
}

TEST(PatternKitSlots, PatternMethods)
{
    EXPECT_EQ(Slot(&IPattern::GetImageModelContainer), 55u);
    EXPECT_EQ(Slot(&IPattern::GetScreenInfo), 59u);
    EXPECT_EQ(Slot(&IPattern::GetColorwayColor), 63u);
    EXPECT_EQ(Slot(&IPattern::GetQuickMaskMgr), 69u);
    EXPECT_EQ(Slot(&IPattern::SetModifiedFlag), 73u);
    EXPECT_EQ(Slot(&IPattern::GetBlendOpacity), 74u);
    EXPECT_EQ(Slot(&IPattern::SetAlternativeBlendOpacity), 77u);
    EXPECT_EQ(Slot(&IPattern::GetDisplayMode), 78u);
    EXPECT_EQ(Slot(&IPattern::SetAlternativeDisplayMode), 81u);
    EXPECT_EQ(Slot(&IPattern::GetNrOfPackages), 91u);
    EXPECT_EQ(Slot(&IPattern::GetCurrentPackage), 93u);
    EXPECT_EQ(Slot(&IPattern::SelectScreen), 96u);
    EXPECT_EQ(Slot(&IPattern::SelectMask), 97u);
    EXPECT_EQ(Slot(&IPattern::IsModelSelected), 98u);
    EXPECT_EQ(Slot(&IPattern::GetOverlayCalcMethod), 128u);
    EXPECT_EQ(Slot(&IPattern::GetOverlayStructForCurrentColorway), 132u);
    EXPECT_EQ(Slot(&IPattern::UpdateStructForOverlayCalc), 141u);
}

TEST(PatternKitSlots, ContainerAndQuickMaskManager)
{
    EXPECT_EQ(Slot(&IImageModelContainer::GetImageModel), 37u);
    EXPECT_EQ(Slot(&IImageModelContainer::GetQuickMask), 39u);
    EXPECT_EQ(Slot(&IImageModelContainer::GetPicturePosition), 55u);
    EXPECT_EQ(Slot(&IImageModel::GetModelOpacity), 11u);
    EXPECT_EQ(Slot(&IImageModel::SetModelOpacity), 12u);
    EXPECT_EQ(Slot(&IImageModel::GetPixmapType), 16u);
    EXPECT_EQ(Slot(&IImageModel::GetModelType), 17u);
    EXPECT_EQ(Slot(&IQuickMaskMgr::GetUpdateRect), 3u);
}

}  // namespace
