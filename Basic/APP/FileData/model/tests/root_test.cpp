// The package's root as its models see it: defaults, the forwarded reference count, the lock
// guard, the record kinds, and the Global Interface Table cookies.
#include <gtest/gtest.h>

#include "Basic/APP/FileData/model/ModelContainerRoot.h"
#include "Includes/OmbraException.h"
#include "platform/com/Apartment.h"
#include "testing/fwhost/DesignDoubles.h"

namespace {

// Checks the services a package root offers its models, one at a time and mostly on a bare root on
// the stack. CountingRoot replaces the final-release hook with a counter, so a root can be
// released down to zero and still be looked at. The GitCookie tests need a COM apartment around
// them: they register a fake header, reach it through its cookie and revoke it again. DeleteModel
// is tried on small local types, without a package.
class CountingRoot : public CModelContainerRoot {
public:
    int finalReleases = 0;

protected:
    void OnFinalRelease() override { ++finalReleases; }
};

TEST(ModelContainerRoot, StartsAsANormalPackageOfColourInfoType20)
{
    CModelContainerRoot root;
    EXPECT_EQ(root.m_usMainId, 0x41FE);
    EXPECT_FALSE(root.IsLegacyPackage());
    EXPECT_EQ(root.m_sColorInfoType, 20);
    EXPECT_EQ(root.m_uiCacheWidth, 64u);
    EXPECT_EQ(root.m_uiCreationKind, 1u);
    EXPECT_EQ(root.m_pFreeList, nullptr);
    EXPECT_EQ(root.GetFileLock(), nullptr);
    EXPECT_EQ(root.GetWaiterCount(), 0);
    EXPECT_EQ(root.GetRefCount(), 0u);
}

TEST(ModelContainerRoot, RecordKindsOtherThanPackageAndExportAreLegacy)
{
    CModelContainerRoot root;
    for (uint16_t id : {uint16_t{0x41FE}, uint16_t{500}}) {
        root.m_usMainId = id;
        EXPECT_FALSE(root.IsLegacyPackage()) << id;
    }
    // 0x41FD is the direct neighbour of the accepted 0x41FE, so a range test in place of an exact
    // comparison would show up here.
    for (uint16_t id : {uint16_t{0}, uint16_t{0x4200}, uint16_t{0x41FD}}) {
        root.m_usMainId = id;
        EXPECT_TRUE(root.IsLegacyPackage()) << id;
    }
}

TEST(ModelContainerRoot, LastReleaseEndsThePackageOnce)
{
    CountingRoot root;
    EXPECT_EQ(root.AddRefPackage(), 1u);
    EXPECT_EQ(root.AddRefPackage(), 2u);
    EXPECT_EQ(root.ReleasePackage(), 1u);
    EXPECT_EQ(root.finalReleases, 0);
    // Only the step from 1 to 0 reaches the hook; the release before it left the counter at 0.
    EXPECT_EQ(root.ReleasePackage(), 0u);
    EXPECT_EQ(root.finalReleases, 1);
}

TEST(ModelContainerRoot, AnsweresNoInterfaceOfItsOwn)
{
    CModelContainerRoot root;
    // Starts non-null so that the test can see the refused query clear it, as COM requires of a
    // failed QueryInterface.
    void* object = &root;
    EXPECT_EQ(root.QueryPackageInterface(IID_IUnknown, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(root.QueryPackageInterface(IID_IUnknown, nullptr), E_POINTER);
}

TEST(ModelContainerRoot, FileLockIsTheFreeListsOne)
{
    CModelContainerRoot root;
    CFreeListInTmpFile list;
    root.m_pFreeList = &list;
    // Compares addresses: the root hands out the list's own lock, so both sides exclude each other
    // on one object.
    EXPECT_EQ(root.GetFileLock(), &list.FileLock());
}

TEST(ModelLock, LeavesThePackageLockOnEveryWayOut)
{
    CModelContainerRoot root;
    {
        CModelLock outer(&root);
        EXPECT_EQ(root.m_csPackage.DepthOfThisThread(), 1u);
        // The throw unwinds inner alone. Its destructor must give back exactly one hold, taking
        // the depth from 2 to 1 while outer keeps its own.
        try {
            CModelLock inner(&root);
            EXPECT_EQ(root.m_csPackage.DepthOfThisThread(), 2u);
            throw 1;
        } catch (int) {
        }
        EXPECT_EQ(root.m_csPackage.DepthOfThisThread(), 1u);
        outer.Unlock();
        EXPECT_EQ(root.m_csPackage.DepthOfThisThread(), 0u);
        outer.Unlock();  // a second unlock leaves nothing
    }
    // By now the destructor of outer has run as well, after its explicit Unlock calls, and must
    // not have left the lock once more.
    EXPECT_FALSE(root.m_csPackage.HeldByThisThread());
    CModelLock none(nullptr);  // a null package locks nothing
}

class GitCookie : public testing::Test {
protected:
    // SUCCEEDED also accepts S_FALSE, which COM returns when the thread is already initialised;
    // that call needs its CoUninitialize too.
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))); }
    void TearDown() override { CoUninitialize(); }
};

TEST_F(GitCookie, ARevokedCookieGivesAnException)
{
    CComPtr<FakeImageModelContainerHeader> header = FakeImageModelContainerHeader::Make();
    CGITCookie cookie{header->RegisterInGit()};
    // Shows that the cookie works first, so the exception below can only come from the revocation.
    EXPECT_TRUE(cookie.GetInterface<IImageModelContainerHeader>());
    header->RevokeFromGit();
    try {
        cookie.GetInterface<IImageModelContainerHeader>();
        ADD_FAILURE() << "a revoked cookie gave an interface";
    } catch (COmbraException* e) {
        EXPECT_NE(e->GetError(), 0);
        // The exception is thrown as a pointer, so the handler has to dispose of the object
        // itself.
        e->Delete();
    }
}

TEST_F(GitCookie, ReachesTheRegisteredHeaderAndItsLoadProgress)
{
    CComPtr<FakeImageModelContainerHeader> header = FakeImageModelContainerHeader::Make();
    header->saveBitmap = 1;
    header->progressShown = 1;
    CGITCookie cookie{header->RegisterInGit()};
    {
        CComPtr<IImageModelContainerHeader> fetched = cookie.GetInterface<IImageModelContainerHeader>();
        LONG flag = 0;
        EXPECT_EQ(fetched->GetSaveBitmapFlag(&flag), S_OK);
        EXPECT_EQ(flag, 1);
        EXPECT_EQ(fetched->SetModifiedExceptBitmap(1), S_OK);
        // The progress interface belongs to the same header object and is reached by
        // QueryInterface from the fetched pointer.
        CComQIPtr<IModelLoadProgress> progress(fetched.p);
        ASSERT_TRUE(progress);
        char shown = 0;
        EXPECT_EQ(progress->IsProgressShown(&shown), S_OK);
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(progress->StepProgress(12), S_OK);
        EXPECT_EQ(progress->StepProgress(25), S_OK);
    }
    header->RevokeFromGit();
    EXPECT_EQ(header->gitCookie, 0u);
    // The calls made through the fetched pointers arrived at the registered object itself, with
    // the steps in call order.
    EXPECT_EQ(header->modifiedExceptBitmap, std::vector<char>{1});
    EXPECT_EQ(header->progressSteps, (std::vector<int>{12, 25}));
}

TEST(DeleteModel, DeletesThroughTheVirtualDestructorAndClearsTheField)
{
    struct Base {
        virtual ~Base() = default;
    };
    struct Counted : Base {
        explicit Counted(int* n) : count(n) {}
        ~Counted() override { ++*count; }
        int* count;
    };
    int deleted = 0;
    // Held as a Base pointer, so the count rises only if the virtual destructor reaches Counted.
    Base* model = new Counted(&deleted);
    DeleteModel(model);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(model, nullptr);
    // The field is null after the first call, so this one deletes nothing and the count stays at
    // 1.
    DeleteModel(model);
    EXPECT_EQ(deleted, 1);
}

}  // namespace
