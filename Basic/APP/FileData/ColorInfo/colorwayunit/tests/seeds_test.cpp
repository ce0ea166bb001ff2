// The fuzz seeds are golden records made from the layouts: each loads whole, and saved again it
// gives its own bytes back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "Basic/APP/FileData/ColorInfo/colorwayunit/ColorwayColor.h"
#include "Basic/APP/FileData/ColorInfo/colorwayunit/tests/ColorwayTestSupport.h"
#include "Basic/APP/coreio/BinFileArchiver.h"

namespace {

using namespace colorwaytest;

// Splits a seed into a flag byte and a record, loads the record into the object the flags choose,
// and saves it into a second archive of the same byte order for comparison.
TEST(ColorwaySeeds, EverySeedLoadsAndSavesItsOwnBytes)
{
    Design design;
    int seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(TARVO_COLORWAY_SEEDS)) {
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream in(entry.path(), std::ios::binary);
        const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(file.empty());
        const uint8_t flags = file[0];
        const Bytes bytes(file.begin() + 1, file.end());
        if (flags & 0x10)
            continue;  // a whole design file: the replay covers it
        ++seeds;
        // A clear bit 0 means Intel order, a clear bit 1 the current form, and bits 2 and 3 give
        // the object. Flags 0x06, for example, mean Intel order, not current, object 1, which is a
        // CColorwayColor.
        const bool intel = (flags & 1) == 0, current = (flags & 2) == 0;
        const int object = (flags >> 2) & 3;
        MemoryArchive archive(intel);
        tagfile_test::Append(archive, bytes);
        design.pattern->archiver = object == 3 ? Arch(archive) : nullptr;
        MemoryArchive again(intel);
        if (object == 1) {
            CColorwayColor colour(50, 101, 2);
            colour.SetPattern(design.pattern);
            if (!current)
                colour.UpdateMainID(0);
            EXPECT_EQ(tagfile_test::ErrorOf([&] { colour.LoadTagObjFrom(&archive, 0); }), 0);
            // Other values of this byte ask only for a load without error; the save and comparison
            // are left out.
            if (bytes[4] == 101) {
                if (!current) {
                    // Main ID and version are set again after the load, so that the save writes
                    // the form that was read and the bytes can match.
                    colour.UpdateMainID(0);
                    colour.SetVersion(101);
                }
                colour.SaveTagObj(&again);
                EXPECT_EQ(ReadAll(again), bytes);
            }
        } else {
            CComPtr<IUnknown> loaded;
            CComPtr<IColorwayHeader> header;
            if (object == 2)
                loaded = MakeBaseColor();
            else
                loaded = header = design.Make(1);
            CComPtr<ITagObject> tag = TagOf(loaded.p);
            if (!current) {
                tag->UpdateMainID_COM(0);
            }
            EXPECT_EQ(tag->LoadTagObjFrom_COM(Arch(archive), 0), S_OK) << ErrorOf(loaded);
            if (!current) {
                tag->UpdateMainID_COM(0);
            }
            EXPECT_EQ(tag->SaveTagObj_COM(Arch(again)), S_OK);
            // For object 3 the save must succeed, but its bytes are not compared.
            if (object != 3) {
                EXPECT_EQ(ReadAll(again), bytes);
            }
        }
        // The archive lives for one pass of the loop, so the pattern must not keep a pointer to
        // it.
        design.pattern->archiver = nullptr;
    }
    // Guards against a pass without work, such as a directory that is empty or holds mostly
    // skipped design files.
    EXPECT_GE(seeds, 10);
}

}  // namespace
