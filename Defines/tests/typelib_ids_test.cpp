// The interface id and module library tables: every id is distinct, and an interface declared
// with its table text gets that id.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <unordered_map>

#include "Defines/TypeLibIids.h"
#include "Defines/TypeLibModules.h"
#include "platform/com/Unknown.h"

// Declared here the way a module declares an interface of the table.
struct IArea : public IUnknown {};
// The id text comes from the table, so com::IidOf for IArea can be compared with IID_IArea in the
// last test.
DEFINE_INTERFACE_IID(IArea, IIDTEXT_IArea)

namespace {

TEST(TypeLibIds, EveryInterfaceIdAndLibraryIdIsDistinct)
{
    // Interface ids and library ids share one map, so a clash between the two tables shows up as
    // well as one inside a table.
    std::unordered_map<GUID, std::string> owners;
    auto claim = [&](const GUID& guid, const std::string& owner) {
        EXPECT_NE(guid, GUID_NULL) << owner;
        // On a duplicate, emplace keeps the first owner and returns its position, so the message
        // can name both holders of the id.
        auto [at, inserted] = owners.emplace(guid, owner);
        EXPECT_TRUE(inserted) << owner << " has the id of " << at->second << ": " << com::GuidToString(guid);
    };
    for (const OmbraInterfaceIid& entry : kOmbraInterfaceIids)
        claim(entry.iid, entry.name);
    for (const OmbraTypeLib& lib : kOmbraTypeLibs)
        claim(*lib.libid, lib.name);
    // Each duplicate would leave the map one entry short of the two table sizes together.
    EXPECT_EQ(owners.size(), std::size(kOmbraInterfaceIids) + std::size(kOmbraTypeLibs));
}

TEST(TypeLibIds, NamesAreUniqueInEachTable)
{
    std::set<std::string> interfaces;
    for (const OmbraInterfaceIid& entry : kOmbraInterfaceIids)
        EXPECT_TRUE(interfaces.insert(entry.name).second) << entry.name;
    std::set<std::string> modules;
    std::set<std::string> libraries;
    for (const OmbraTypeLib& lib : kOmbraTypeLibs) {
        EXPECT_TRUE(modules.insert(lib.module).second) << lib.module;
        EXPECT_TRUE(libraries.insert(lib.name).second) << lib.name;
        // The description is built from the module name: ScreenInfoUnit must give "ScreenInfoUnit
        // 1.0 Type Library".
        EXPECT_EQ(std::string(lib.description), std::string(lib.module) + " 1.0 Type Library");
    }
}

TEST(TypeLibIds, DeclaredInterfaceTakesItsTableId)
{
    static_assert(com::IidOf<IArea>() == IID_IArea);
    EXPECT_EQ(com::GuidToString(IID_IArea), "{A44DFCF2-8094-4EAE-9668-E2DCC586D023}");
    EXPECT_EQ(com::GuidToString(LIBID_SCREENINFOUNITLib), "{09A73EAF-86C2-42CC-9B4F-9688F35D6D40}");
    // Compares addresses, so the entry must point at the LIBID object itself and not at an equal
    // copy.
    EXPECT_EQ(TypeLib_ScreenInfoUnit.libid, &LIBID_SCREENINFOUNITLib);
    EXPECT_STREQ(TypeLib_ScreenInfoUnit.name, "SCREENINFOUNITLib");
}

}  // namespace
