// The models call the pattern with none of their locks held: the pattern's save takes the
// design's file lock and then the package locks from its own thread, so a call into the pattern
// under one of them waits for ever against a save. Every call that reaches the pattern double
// here has another thread try the file lock and every package lock.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Basic/APP/FileData/model/FreeListInTmpFile.h"
#include "Basic/APP/FileData/model/tests/HeaderTestSupport.h"

namespace modeltest {
namespace {

// Installed as the pattern's onCall: the calls during which another thread could not get the
// file lock and every package lock of the watched header within a second.
class LockProbe {
public:
    explicit LockProbe(FakePattern* pattern) : m_pattern(pattern)
    {
        pattern->onCall = [this] { Probe(); };
    }
    ~LockProbe() { m_pattern->onCall = nullptr; }

    // The packages and the file lock of the header as they are now (kept alive by the probe).
    void Watch(CImageModelContainerHeader* h)
    {
        m_packages.clear();
        void* list = nullptr;
        ASSERT_EQ(h->GetFreeListInTmpFile(&list), S_OK);
        m_fileLock = list ? &static_cast<CFreeListInTmpFile*>(list)->FileLock() : nullptr;
        USHORT n = 0;
        h->GetNrOfPackages(&n);
        for (USHORT p = 0; p < n; ++p) {
            CComPtr<IImageModelContainer> c;
            if (SUCCEEDED(h->GetImageModelContainer(p, &c)) && c) {
                m_packages.push_back(c);
            }
        }
    }
    // The log entries of the calls made under a lock since the last look; clears them.
    std::vector<std::string> Blocked(const std::string& step)
    {
        std::vector<std::string> out;
        for (size_t i : m_blocked) {
            out.push_back(step + ": " + (i < m_pattern->log.size() ? m_pattern->log[i] : "call " + std::to_string(i)));
        }
        m_blocked.clear();
        return out;
    }
    size_t Probes() const { return m_probes; }

private:
    void Probe()
    {
        const size_t index = m_pattern->log.size();
        ++m_probes;
        std::vector<CRecursiveLock*> locks;
        if (m_fileLock) {
            locks.push_back(m_fileLock);
        }
        for (const CComPtr<IImageModelContainer>& c : m_packages) {
            locks.push_back(&CImageModelContainer::FromInterface(c)->m_csPackage);
        }
        bool took = false;
        std::thread other([&] {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
            while (!took && std::chrono::steady_clock::now() < until) {
                size_t got = 0;
                while (got < locks.size() && locks[got]->TryLock()) {
                    ++got;
                }
                took = got == locks.size();
                while (got > 0) {
                    locks[--got]->Unlock();
                }
                if (!took) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            }
        });
        other.join();
        if (!took) {
            m_blocked.push_back(index);
        }
    }

    FakePattern* m_pattern;
    CRecursiveLock* m_fileLock = nullptr;
    std::vector<CComPtr<IImageModelContainer>> m_packages;
    std::vector<size_t> m_blocked;
    size_t m_probes = 0;
};

class HeaderLocks : public HeaderTest {
protected:
    // Runs one step of the test with the probe watching the header as it is before the step.
    template <class Run>
    void Probed(CImageModelContainerHeader* h, LockProbe& probe, const char* name, Run&& run)
    {
        probe.Watch(h);
        run();
        for (std::string& b : probe.Blocked(name)) {
            blocked.push_back(std::move(b));
        }
    }
    std::vector<std::string> blocked;
};

TEST_F(HeaderLocks, NoCallIntoThePatternHoldsTheFileLockOrAPackageLock)
{
    memMgr->grantAll = true;
    CImageModelContainerHeader* h = Make(LoadModelMode_MatchToMemory);
    LockProbe probe(pattern);
    const auto step = [&](const char* name, auto&& run) { Probed(h, probe, name, run); };
    step("add packages", [&] {
        AddPicture(h, "Two", 100, 50, 300, 200);
        AddPicture(h, "Three");
    });
    CComPtr<IImageModel> model;
    ASSERT_EQ(Package(h, 1)->GetImageModel(&model, 0), S_OK);
    step("write lines", [&] {
        for (int x = 0; x < 800; x += 50) {
            PutPixel<uint32_t>(model, x, 2, 0x5000u + x);
        }
    });
    // Dirty lines are stored by the reallocation, which then has the tags saved.
    const size_t saves = pattern->savedVariableTags.size();
    step("reallocate", [&] { ASSERT_EQ(h->ReallocAllModels(100), S_OK) << Error(h); });
    EXPECT_GT(pattern->savedVariableTags.size(), saves) << "the stored lines' tags are saved after the locks";
    step("opacity", [&] { ASSERT_EQ(model->SetModelOpacity(40), S_OK); });
    USHORT index = 0;
    step("add and remove a mask", [&] {
        ASSERT_EQ(Package(h, 2)->AddModel(PixmapType_L08Compressed, ModelType_Mask, 0, &index), S_OK);
        ASSERT_EQ(Package(h, 2)->RemoveModel(index), S_OK);
        ASSERT_EQ(Package(h, 2)->RemoveAllTemporaryModels(), S_OK);
    });
    step("fill and picture name", [&] {
        ASSERT_EQ(Package(h, 1)->FillModel(0, 0x123456, 1), S_OK);
        CComBSTR name("Renamed");
        ASSERT_EQ(Package(h, 1)->SetPictureName(name), S_OK);
    });
    step("package order and name", [&] {
        ASSERT_EQ(h->SetPackagePosition(2, 1), S_OK) << Error(h);
        CComBSTR name("Other");
        ASSERT_EQ(h->SetPackageName(1, name), S_OK) << Error(h);
    });
    step("save models", [&] {
        PutPixel<uint32_t>(model, 3, 3, 7);
        ASSERT_EQ(Package(h, 1)->SaveAllModels(), S_OK);
    });
    step("write and reallocate again", [&] {
        PutPixel<uint32_t>(model, 4, 4, 9);
        ASSERT_EQ(h->ReallocAllModels(300), S_OK) << Error(h);
    });
    model.Release();
    step("remove a package", [&] { ASSERT_EQ(h->RemoveImageModelContainer(2), S_OK) << Error(h); });
    EXPECT_GT(probe.Probes(), 0u);
    EXPECT_TRUE(blocked.empty()) << ::testing::PrintToString(blocked);
}

TEST_F(HeaderLocks, TheUndoAndRedoOfAnAddCallThePatternWithNoLockHeld)
{
    memMgr->grantAll = true;
    CImageModelContainerHeader* h = Make(LoadModelMode_MatchToMemory);
    LockProbe probe(pattern);
    const auto step = [&](const char* name, auto&& run) { Probed(h, probe, name, run); };
    step("undo and redo an add", [&] {
        const uint64_t before = SaveUndoRecord(h);
        AddPicture(h, "Two", 10, 10, 200, 100);
        CComPtr<IImageModel> added;
        ASSERT_EQ(Package(h, 1)->GetImageModel(&added, 0), S_OK);
        PutPixel<uint32_t>(added, 20, 20, 5);
        added.Release();
        const uint64_t after = SaveUndoRecord(h);
        Step(h, XXdoFlag_Undo, before);
        Step(h, XXdoFlag_Redo, after);
    });
    EXPECT_GT(probe.Probes(), 0u);
    EXPECT_TRUE(blocked.empty()) << ::testing::PrintToString(blocked);
}

}  // namespace
}  // namespace modeltest
