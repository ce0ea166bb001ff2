// Fetches from the Global Interface Table in the object's own apartment: the answer for every
// interface, revocations and new registrations from other threads while the home thread fetches,
// and a cookie whose apartment has ended.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/com/tests/ComTestSupport.h"
#include "platform/com/tests/SampleInterfaces.h"
#include "platform/com/AtlCom.h"
#include "platform/com/Marshal.h"
#include "testing/com/StaThread.h"

namespace {

using testing_support::StaThread;

IGlobalInterfaceTable* Git()
{
    return com::GlobalInterfaceTable();
}

class ComGitOwnApartment : public testing::Test {
protected:
    void SetUp() override { comtest::RegisterSampleServer(); }
};

TEST_F(ComGitOwnApartment, EveryInterfaceIsTheObjectsOwnAnswer)
{
    StaThread owner;
    owner.Run([] {
        CComPtr<ISampleObject> object;
        ASSERT_EQ(object.CoCreateInstance(CLSID_SampleObject), S_OK);
        DWORD cookie = 0;
        ASSERT_EQ(Git()->RegisterInterfaceInGlobal(object, IID_ISampleObject, &cookie), S_OK);
        struct Case {
            const IID* iid;
            HRESULT result;
        } cases[] = {
            {&IID_ISampleObject, S_OK},                // the registered interface
            {&IID_ISampleInfo, S_OK},                  // another one of the object
            {&IID_IUnknown, S_OK},                     // its identity
            {&IID_IGlobalInterfaceTable, E_NOINTERFACE},  // one it does not have
        };
        ISampleObject* raw = object;
        auto references = [raw] {
            raw->AddRef();
            return raw->Release();
        };
        ULONG before = references();
        for (const Case& c : cases) {
            void* expected = nullptr;
            HRESULT asked = object->QueryInterface(*c.iid, &expected);
            void* fetched = reinterpret_cast<void*>(1);
            EXPECT_EQ(Git()->GetInterfaceFromGlobal(cookie, *c.iid, &fetched), c.result);
            EXPECT_EQ(asked, c.result);
            EXPECT_EQ(fetched, expected);
            if (fetched)
                static_cast<IUnknown*>(fetched)->Release();
            if (expected)
                static_cast<IUnknown*>(expected)->Release();
        }
        // Each fetch handed out exactly the reference that its Release gave back.
        EXPECT_EQ(references(), before);
        EXPECT_EQ(Git()->RevokeInterfaceFromGlobal(cookie), S_OK);
        void* after = reinterpret_cast<void*>(1);
        EXPECT_EQ(Git()->GetInterfaceFromGlobal(cookie, IID_ISampleObject, &after), E_INVALIDARG);
        EXPECT_EQ(after, nullptr);
    });
}

// The home thread fetches while another thread revokes the cookies one by one: each fetch gives
// the object or, once its cookie is revoked, E_INVALIDARG for good. New registrations made by a
// second apartment meanwhile reuse the freed slots and never answer for the old cookies.
TEST_F(ComGitOwnApartment, RevocationsAndNewRegistrationsElsewhereNeverMislead)
{
    constexpr int kCookies = 64;
    StaThread owner;
    StaThread other;
    ISampleObject* raw = nullptr;
    std::vector<DWORD> cookies = owner.Run([&] {
        CComPtr<ISampleObject> object;
        EXPECT_EQ(object.CoCreateInstance(CLSID_SampleObject), S_OK);
        raw = object;
        std::vector<DWORD> made(kCookies);
        for (DWORD& cookie : made)
            EXPECT_EQ(Git()->RegisterInterfaceInGlobal(object, IID_ISampleObject, &cookie), S_OK);
        return made;
    });

    std::atomic<bool> fetching{false};
    std::atomic<bool> done{false};
    std::vector<DWORD> later;
    std::thread revoker([&] {
        while (!fetching)
            std::this_thread::yield();
        for (DWORD cookie : cookies) {
            EXPECT_EQ(Git()->RevokeInterfaceFromGlobal(cookie), S_OK);
            std::this_thread::yield();
        }
        later = other.Run([] {
            CComPtr<ISampleObject> object;
            EXPECT_EQ(object.CoCreateInstance(CLSID_SampleObject), S_OK);
            std::vector<DWORD> made(kCookies);
            for (DWORD& cookie : made)
                EXPECT_EQ(Git()->RegisterInterfaceInGlobal(object, IID_ISampleObject, &cookie), S_OK);
            return made;
        });
        done = true;
    });

    owner.Run([&] {
        std::vector<bool> revoked(kCookies, false);
        fetching = true;
        bool last = false;
        while (!last) {
            last = done;
            for (int i = 0; i < kCookies; ++i) {
                ISampleObject* fetched = nullptr;
                HRESULT hr = Git()->GetInterfaceFromGlobal(cookies[i], IID_ISampleObject,
                                                           reinterpret_cast<void**>(&fetched));
                if (hr == S_OK) {
                    EXPECT_EQ(fetched, raw) << i;
                    EXPECT_FALSE(revoked[i]) << "cookie " << i << " answered after its revocation";
                    fetched->Release();
                } else {
                    EXPECT_EQ(hr, E_INVALIDARG) << i;
                    EXPECT_EQ(fetched, nullptr) << i;
                    revoked[i] = true;
                }
            }
        }
        for (int i = 0; i < kCookies; ++i)
            EXPECT_TRUE(revoked[i]) << i;
    });
    revoker.join();
    for (DWORD cookie : later) {
        for (DWORD old : cookies)
            EXPECT_NE(cookie, old);
        EXPECT_EQ(Git()->RevokeInterfaceFromGlobal(cookie), S_OK);
    }
}

// A registration outlives its apartment: the thread that made it enters a new apartment and
// gets RPC_E_DISCONNECTED, never the released object.
TEST_F(ComGitOwnApartment, AFetchAfterTheApartmentEndedIsDisconnected)
{
    DWORD cookie = 0;
    std::thread owner([&] {
        {
            comtest::ApartmentScope first;
            CComPtr<ISampleObject> object;
            ASSERT_EQ(object.CoCreateInstance(CLSID_SampleObject), S_OK);
            ASSERT_EQ(Git()->RegisterInterfaceInGlobal(object, IID_ISampleObject, &cookie), S_OK);
        }
        comtest::ApartmentScope second;
        void* fetched = reinterpret_cast<void*>(1);
        EXPECT_EQ(Git()->GetInterfaceFromGlobal(cookie, IID_ISampleObject, &fetched), RPC_E_DISCONNECTED);
        EXPECT_EQ(fetched, nullptr);
    });
    owner.join();
    EXPECT_EQ(Git()->RevokeInterfaceFromGlobal(cookie), S_OK);
}

}  // namespace
