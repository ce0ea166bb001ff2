// The fuzz seeds of the older design file, archive and publication filters are the tests' golden
// files: each committed seed is rebuilt here from its writer and must match byte for byte. With
// TRVFLE32_WRITE_SEEDS set, the seeds are written anew first.
#include <gtest/gtest.h>

#include "PlugIns/Import/ImportKit/tests/FormatGoldens.h"
#include "PlugIns/Import/ImportKit/tests/Goldens8000.h"
#include "testing/designfiles/Seeds.h"

namespace importkit_format_seeds_test {

TEST(ImportFormatSeeds, AreRebuiltByTheirWriters)
{
    const std::filesystem::path corpus = std::filesystem::path(TARVO_IMPORTKIT_FUZZ) / "corpus";
    const struct {
        const char* target;
        std::vector<import_goldens::Seed> seeds;
    } targets[] = {{"importkit_7000", import_goldens::Seeds7000()},
                   {"importkit_archive", import_goldens::SeedsArchive()},
                   {"importkit_pub", import_goldens::SeedsPub()}};
    for (const auto& t : targets) {
        for (const auto& seed : t.seeds) {
            SCOPED_TRACE(seed.name);
            EXPECT_EQ(testing_support::CommittedSeed(corpus / t.target / seed.name, seed.bytes), seed.bytes);
        }
    }
    for (const auto& [name, bytes] : import_goldens::Seeds8000()) {
        SCOPED_TRACE(name);
        EXPECT_EQ(testing_support::CommittedSeed(corpus / "importkit_8000" / name, bytes), bytes);
    }
}

}  // namespace importkit_format_seeds_test
