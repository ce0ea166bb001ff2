// The COM face of internal item objects.
#include <gtest/gtest.h>

#include "testing/fwhost/FakeTagFileObject.h"
#include "testing/fwhost/FwHost.h"
#include "Includes/ItemObject.h"

namespace {

class Item : public FakeTagFileObject, public COmbraItemObject<Item> {
public:
    void SaveAsTagObj(CBinFileArchiver*) override {}
    void LoadAsTagObj(CBinFileArchiver*) override {}
    ULONGLONG GetSavedBytes() override { return 0; }
    // The item face does nothing with events; this one remembers the source.
    HRESULT STDMETHODCALLTYPE InformedAction(ULONG source, _EObserverEvent, void*, int) override
    {
        lastSource = source;
        return S_OK;
    }
    ULONG lastSource = 0;
};

TEST(FrameworkKitItemObject, AnswersOnlyItsErrorFaceAndCountsNothing)
{
    FwHostScope host;
    {
        Item item;
        Item other;
        IUnknown* unknown = static_cast<IObserving*>(&item);
        void* face = nullptr;
        EXPECT_EQ(unknown->QueryInterface(IID_ITDError, &face), S_OK);
        EXPECT_EQ(face, static_cast<ITDError*>(&item));
        for (const IID* iid : {&IID_IUnknown, &IID_IObserving, &IID_IObserverSink, &IID_ITagObject}) {
            face = &item;
            EXPECT_EQ(unknown->QueryInterface(*iid, &face), E_NOINTERFACE);
            EXPECT_EQ(face, nullptr);
        }
        EXPECT_EQ(unknown->QueryInterface(IID_ITDError, nullptr), E_POINTER);
        EXPECT_EQ(unknown->AddRef(), 2u);
        EXPECT_EQ(unknown->Release(), 2u);
        EXPECT_EQ(item.COmbraItemObject<Item>::InformedAction(1, ObserverEvent_Destroy, nullptr, 0), S_OK);

        // Items take their observer ids from the same table as every other object.
        ULONG a = 0, b = 0;
        EXPECT_EQ(item.GetObserverID(&a), S_OK);
        EXPECT_EQ(other.GetObserverID(&b), S_OK);
        EXPECT_NE(a, 0u);
        EXPECT_NE(a, b);
        EXPECT_EQ(OmbraIdFind(a, OmbraIdKind_Observer)->object, static_cast<IObserving*>(&item));

        // The error face works as on any object.
        item.SetError(6, 1, "ScreenInfo.cpp");
        int error = 0;
        EXPECT_EQ(static_cast<ITDError*>(&item)->GetError(&error), S_OK);
        EXPECT_EQ(error, 6);

        // Their events reach their observers like any object's, with the item's id as source.
        EXPECT_EQ(item.AddObserver(static_cast<IObserverSink*>(&other)), S_OK);
        EXPECT_EQ(item.InformObservers(ObserverEvent_ScreenNameChanged, nullptr, 0), S_OK);
        EXPECT_EQ(host.observer->CountOf(FakeObserver::Op::Inform, static_cast<IObserving*>(&item)), 1);
        EXPECT_EQ(other.lastSource, a);
        // Items count no references: a sink item leaves the observer before it is deleted.
        EXPECT_EQ(item.RemoveObserver(static_cast<IObserverSink*>(&other)), S_OK);
    }
    EXPECT_EQ(host.observer->CountOf(FakeObserver::Op::RemoveAll), 2);
}

}  // namespace
