// Memory exhaustion at every allocation the codec makes: the call raises 1 and the caller keeps
// its buffer pointer, used length, capacity and content. This executable replaces the global
// allocator with one that can fail the n-th allocation from now.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>
#include <vector>

#include "Basic/APP/Modifier/linekit/tests/LineTestSupport.h"

namespace {
std::atomic<int> g_failIn{-1};
}  // namespace

void* operator new(size_t bytes)
{
    int k = g_failIn.load();
    while (k >= 0) {
        if (g_failIn.compare_exchange_weak(k, k - 1)) {
            if (k == 0)
                throw std::bad_alloc();
            break;
        }
    }
    if (void* p = std::malloc(bytes ? bytes : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, size_t) noexcept
{
    std::free(p);
}

using lines::LineErrorOf;
using lines::OwnedLine;

namespace {

// Runs `call` on fresh state from `make`, failing the first, second, ... allocation until the
// call gets through; every failure must raise 1 and leave the line as `make` built it.
template <class T>
void FailEachAllocation(const std::function<void(OwnedLine<T>&)>& make,
                        const std::function<void(OwnedLine<T>&)>& call)
{
    for (int k = 0;; ++k) {
        ASSERT_LT(k, 20) << "the call never got through";
        OwnedLine<T> line;
        make(line);
        const T* units = line.units;
        const uint32_t used = line.used;
        const uint32_t capacity = line.capacity;
        const std::vector<T> content = line.Units();
        const std::function<void()> bound = [&] { call(line); };
        g_failIn = k;
        const int32_t error = LineErrorOf(bound);
        const bool failed = g_failIn.load() < 0;
        g_failIn = -1;
        if (!failed) {
            EXPECT_EQ(error, 0);
            return;
        }
        SCOPED_TRACE(::testing::Message() << "allocation " << k);
        EXPECT_EQ(error, 1);
        EXPECT_EQ(line.units, units);
        EXPECT_EQ(line.used, used);
        EXPECT_EQ(line.capacity, capacity);
        EXPECT_EQ(line.Units(), content);
    }
}

const std::vector<uint8_t> kDesign = lines::MakeLineContent<uint8_t>(lines::LineContent::DesignLike, 3000, 9);
const std::vector<uint8_t> kRaw = lines::MakeLineContent<uint8_t>(lines::LineContent::Raw, 300, 9);

void Nothing(OwnedLine<uint8_t>&) {}
void SmallBuffer(OwnedLine<uint8_t>& l)
{
    l.Assign({0x01, 4});
}

TEST(LineKitExhaustion, CompressingKeepsTheCallersBuffer)
{
    const uint8_t one = 9;
    const std::vector<uint8_t> uniform(500, 3);
    auto compress = [](const std::vector<uint8_t>& px) {
        return [&px](OwnedLine<uint8_t>& l) {
            CompressLine(px.data(), uint32_t(px.size()), &l.units, &l.used, &l.capacity);
        };
    };
    FailEachAllocation<uint8_t>(Nothing, [&](OwnedLine<uint8_t>& l) {
        CompressLine(&one, 1, &l.units, &l.used, &l.capacity);
    });
    FailEachAllocation<uint8_t>(SmallBuffer, compress(uniform));
    FailEachAllocation<uint8_t>(SmallBuffer, compress(kRaw));
    FailEachAllocation<uint8_t>(Nothing, compress(kDesign));
    FailEachAllocation<uint8_t>(SmallBuffer, compress(kDesign));
    FailEachAllocation<uint8_t>(SmallBuffer, [](OwnedLine<uint8_t>& l) {
        CompressRLE(kDesign.data(), uint32_t(kDesign.size()), &l.units, &l.used, &l.capacity);
    });
}

TEST(LineKitExhaustion, EditsKeepTheLine)
{
    OwnedLine<uint8_t> source;
    linetest::CompressInto(source, kDesign);
    auto design = [](OwnedLine<uint8_t>& l) {
        linetest::CompressInto(l, kDesign);
        l.Assign(l.Units());  // capacity = used: any growth reallocates
    };
    const uint8_t pixel[] = {0x01, 200};
    FailEachAllocation<uint8_t>(SmallBuffer, [&](OwnedLine<uint8_t>& l) {
        GetCompressedPart(source.units, 3000, source.used, 100, 900, &l.units, &l.used, &l.capacity);
    });
    for (const _EOptimizeMode mode : {OptimizeMode_None, OptimizeMode_Joinings, OptimizeMode_Complete}) {
        FailEachAllocation<uint8_t>(design, [&](OwnedLine<uint8_t>& l) {
            PutCompressedPart(pixel, 2, &l.units, 3000, &l.used, &l.capacity, 1234, 1, mode);
        });
    }
    FailEachAllocation<uint8_t>([](OwnedLine<uint8_t>& l) { l.Assign({0x00, 7}); },
                                [&](OwnedLine<uint8_t>& l) {
                                    PutCompressedPart(pixel, 2, &l.units, 3000, &l.used, &l.capacity, 1234, 1,
                                                      OptimizeMode_Joinings);
                                });
    // A literal group in front of a full run grows the line by one unit.
    FailEachAllocation<uint8_t>([](OwnedLine<uint8_t>& l) { l.Assign({0x82, 1, 5, 0x7F, 5, 0x02, 6}); },
                                [](OwnedLine<uint8_t>& l) {
                                    OptimizeCompressedLine(&l.units, l.units, l.units + l.used, 131, &l.used,
                                                           &l.capacity);
                                });
    // A raw line with equal neighbours is recompressed into a new buffer.
    FailEachAllocation<uint8_t>([](OwnedLine<uint8_t>& l) { l.Assign({0x80, 1, 2, 2, 2, 3}); },
                                [](OwnedLine<uint8_t>& l) {
                                    OptimizeCompressionSegments(&l.units, l.units, l.units + l.used, 5, &l.used,
                                                                &l.capacity);
                                });
}

TEST(LineKitExhaustion, ScratchBeyondWhatAThreadKeeps)
{
    // 2.2 million 32-bit pixels need more scratch than a thread keeps: allocated per call.
    const auto pixels = lines::MakeLineContent<uint32_t>(lines::LineContent::DesignLike, 2200000, 4);
    FailEachAllocation<uint32_t>([](OwnedLine<uint32_t>&) {}, [&](OwnedLine<uint32_t>& l) {
        CompressPart(pixels.data(), uint32_t(pixels.size()), &l.units, &l.used, &l.capacity);
    });
}

}  // namespace
