/*
 * Keeps an ordered list of vector objects for one pattern and stores it as a chain of records. An
 * object put in is cloned first, and the list holds the clone. Objects whose render mode is vector
 * or annotation count as persistent: inserting or removing one through the index methods marks the
 * pattern modified, and just these are copied to another list. Create has to supply the pattern,
 * which the list observes so that it can destroy its items when the pattern goes. Loading builds
 * the new items apart from the old ones and swaps them in at the end.
 */
#include "Basic/APP/FileData/ShapeListUnit/VectorObjList.h"

#include "Basic/APP/FileData/designinfo/ItemChain.h"
#include "Basic/APP/coreio/BinFileArchiver.h"

namespace {

struct VectorTraits {
    static const IID& Iid() { return IID_IVectorObj; }
    static const GUID& Category() { return CATID_VectorObj; }
    static bool Persistent(IVectorObj* item) { return CVectorObjList::IsPersistent(item); }
    static bool NonThreadSafe(IVectorObj*) { return false; }
    static void Attach(IVectorObj* item, IPattern* pattern)
    {
        ThrowIfFailed(item->SetVectorObjDataForCloneForList(nullptr, pattern, nullptr, nullptr, nullptr), item);
    }
    static constexpr bool kStopAtMissingClass = false;
};

using Chain = designinfo::ItemChain<IVectorObj, VectorTraits>;

// The line of the count message, as the list has always logged it.
constexpr int kCountMessageLine = 128;

}  // namespace

// The macro is variadic so that commas in a body do not split it into several arguments. A body is
// a lambda, so a return in it leaves the body alone, and errors are thrown inside it while the
// method returns an HRESULT.
#define LIST_BODY(...) OmbraMethodBody(this, __FILE__, __LINE__, [&] __VA_ARGS__)

bool CVectorObjList::IsPersistent(IVectorObj* item)
{
    _EObjRenderMode mode = ObjRenderMode_Bitmap;
    ThrowIfFailed(item->GetObjRenderMode(&mode), item);
    return mode == ObjRenderMode_Vector || mode == ObjRenderMode_Annotation;
}

// A list without a pattern has nothing to mark. The list that Clone makes is in that state while
// it is filled, since Create is not called on it.
void CVectorObjList::MarkModified()
{
    if (m_pPattern)
        ThrowIfFailed(m_pPattern->SetModifiedFlag(1), m_pPattern);
}

void CVectorObjList::DestroyAllItems()
{
    for (ULONG i = 0; i < m_items.GetCount(); ++i) {
        CComPtr<IVectorObj> item = m_items.GetAt(i);
        if (!item)
            continue;
        // The local reference keeps the item alive after the list has let go of its own, so the
        // item is destroyed when the list no longer refers to it.
        m_items.ReleaseAt(i);
        DestroyAndFinalRelease(item);
    }
}

HRESULT CVectorObjList::Destroy()
{
    return LIST_BODY({
        DestroyAllItems();
        ThrowIfFailed(InformObservers(ObserverEvent_Destroy, nullptr, 0), static_cast<IObserving*>(this));
        if (m_pPattern) {
            // The observers are told while the pattern is still held; then observing ends before
            // the reference is released, as it needs the pointer.
            UnobserveObject(m_pPattern, true);
            m_pPattern.Release();
        }
    });
}

// The order is kept but indexes can shift: from a vector, a bitmap and an annotation object the
// target gets two entries. AppendObject of a list of this class clones each again.
void CVectorObjList::AppendPersistentTo(IVectorObjList* target)
{
    for (ULONG i = 0; i < m_items.GetCount(); ++i) {
        IVectorObj* item = m_items.GetAt(i);
        if (item && IsPersistent(item))
            ThrowIfFailed(target->AppendObject(item), target);
    }
}

HRESULT CVectorObjList::Clone(IVectorObjList** u_ppIClone)
{
    if (!u_ppIClone)
        return E_POINTER;
    *u_ppIClone = nullptr;
    return LIST_BODY({
        CComPtr<IVectorObjList> clone;
        ThrowIfFailedChecked(CoCreateInstance(CLSID_VectorObjList, nullptr, CLSCTX_INPROC_SERVER, IID_IVectorObjList,
                                              reinterpret_cast<void**>(&clone)),
                             nullptr);
        try {
            AppendPersistentTo(clone);
        } catch (...) {
            try {
                DestroyAndFinalRelease(clone);
            } catch (COmbraException* e) {
                // A second failure while the half-filled clone is destroyed is swallowed here, so
                // the rethrow below passes on the first error, the one that explains why cloning
                // failed.
                e->Delete();
            }
            throw;
        }
        *u_ppIClone = clone.Detach();
    });
}

HRESULT CVectorObjList::CopyTo(IVectorObjList* u_pITarget)
{
    return LIST_BODY({
        if (!u_pITarget)
            designinfo::Raise(OMBRA_E_NULLPOINTER, __FILE__, __LINE__);
        ThrowIfFailed(u_pITarget->RemoveAllObjects(), u_pITarget);
        AppendPersistentTo(u_pITarget);
    });
}

HRESULT CVectorObjList::AppendObject(IVectorObj* u_pIObject)
{
    // An index equal to the count is valid for InsertObject and means the end.
    return InsertObject(u_pIObject, m_items.GetCount());
}

HRESULT CVectorObjList::GetNrOfObjects(unsigned int* u_puiCount)
{
    if (!u_puiCount)
        return E_POINTER;
    *u_puiCount = m_items.GetCount();
    return S_OK;
}

HRESULT CVectorObjList::GetObject(unsigned int u_uiIndex, IVectorObj** u_ppIObject)
{
    if (!u_ppIObject)
        return E_POINTER;
    *u_ppIObject = nullptr;
    return LIST_BODY({
        if (u_uiIndex >= m_items.GetCount())
            designinfo::Raise(OMBRA_E_INDEX, __FILE__, __LINE__);
        m_items.GetAt(u_uiIndex, u_ppIObject);
    });
}

// An index past the end is accepted silently, whereas DestroyObject raises an error for it. The
// pattern is marked before the entry goes, so a failing mark leaves the list unchanged. The object
// is released, not destroyed.
HRESULT CVectorObjList::RemoveObject(unsigned int u_uiIndex)
{
    return LIST_BODY({
        // The index is checked before the entry is read; an empty entry is not persistent.
        if (u_uiIndex >= m_items.GetCount())
            return;
        IVectorObj* item = m_items.GetAt(u_uiIndex);
        if (item && IsPersistent(item))
            MarkModified();
        m_items.RemoveAt(u_uiIndex);
    });
}

HRESULT CVectorObjList::RemoveAllObjects()
{
    return LIST_BODY({ DestroyAllItems(); });
}

// The render mode is asked while the object is still intact, and the local reference carries the
// object past its removal to the final destruction.
HRESULT CVectorObjList::DestroyObject(unsigned int u_uiIndex)
{
    return LIST_BODY({
        if (u_uiIndex >= m_items.GetCount())
            designinfo::Raise(OMBRA_E_INDEX, __FILE__, __LINE__);
        CComPtr<IVectorObj> item = m_items.GetAt(u_uiIndex);
        const bool persistent = item && IsPersistent(item);
        m_items.RemoveAt(u_uiIndex);
        if (persistent)
            MarkModified();
        if (item)
            DestroyAndFinalRelease(item);
    });
}

// Objects are matched by observer ID, not by pointer. Without a match the call fails with the
// index left at kNotFound.
HRESULT CVectorObjList::GetIndexOfObject(IVectorObj* u_pIObject, unsigned int* u_puiIndex)
{
    if (!u_puiIndex)
        return E_POINTER;
    *u_puiIndex = kNotFound;
    return LIST_BODY({
        if (!u_pIObject)
            designinfo::Raise(OMBRA_E_NULLPOINTER, __FILE__, __LINE__);
        CComPtr<IObserverSink> sink;
        ThrowIfFailed(u_pIObject->QueryInterface(IID_IObserverSink, reinterpret_cast<void**>(&sink)), u_pIObject);
        ULONG id = 0;
        ThrowIfFailed(sink->GetObserverID(&id), sink);
        for (ULONG i = 0; i < m_items.GetCount(); ++i) {
            if (HasObserverID(id, m_items.GetAt(i))) {
                *u_puiIndex = i;
                return;
            }
        }
        designinfo::Raise(OMBRA_E_INVALIDVALUE, __FILE__, __LINE__);
    });
}

// The clone is complete before the list is touched, so a failing or empty clone leaves the list as
// it was.
HRESULT CVectorObjList::InsertObject(IVectorObj* u_pIObject, unsigned int u_uiIndex)
{
    return LIST_BODY({
        if (!u_pIObject)
            designinfo::Raise(OMBRA_E_NULLPOINTER, __FILE__, __LINE__);
        if (u_uiIndex > m_items.GetCount())
            designinfo::Raise(OMBRA_E_INDEX, __FILE__, __LINE__);
        const bool persistent = IsPersistent(u_pIObject);
        CComPtr<IVectorObj> clone;
        ThrowIfFailed(u_pIObject->CloneForList(persistent ? 1 : 0, &clone), u_pIObject);
        if (!clone)
            designinfo::Raise(OMBRA_E_NULLPOINTER, __FILE__, __LINE__);
        m_items.InsertAt(clone, u_uiIndex);
        // A failing flag leaves the clone in the list.
        if (persistent)
            MarkModified();
    });
}

HRESULT CVectorObjList::Create(BYTE* u_pbyCreateInfo, unsigned int uiBytes)
{
    return LIST_BODY({
        IPattern* pattern = designinfo::CreatedPattern<VectorObjListCreateInfo>(u_pbyCreateInfo, uiBytes);
        ObserveObject(pattern);
        m_pPattern = pattern;
    });
}

HRESULT CVectorObjList::InformedAction(ULONG u_ulInfoSource, _EObserverEvent u_eReason, void*, int)
{
    if (inInformedAction)
        return S_OK;
    InformedActionScope busy(*this);
    if (u_eReason != ObserverEvent_Destroy)
        return S_OK;
    bool found = false;
    // This drops the pattern if the message came from it; found stays false for another source,
    // and the items are then kept.
    if (!ReleaseObservedByID(u_ulInfoSource, m_pPattern, true, &found))
        return E_FAIL;
    if (!found)
        return S_OK;
    return LIST_BODY({ DestroyAllItems(); });
}

// ---- the record --------------------------------------------------------------------------------

uint64_t CVectorObjList::GetSavedBytes()
{
    // Asking for the size also sets the record's length. The size is a constant because the items
    // are counted by GetDeepSavedBytes.
    SetLength(Chain::kListBytes);
    return Chain::kListBytes;
}

uint64_t CVectorObjList::GetDeepSavedBytes()
{
    return Chain::DeepBytes(m_items, GetTagLength());
}

void CVectorObjList::SaveAsTagObj(CBinFileArchiver* archive)
{
    Chain::Save(archive, m_items, GetTagLength(), m_ui64FirstOffset);
}

// An error while the chain is read leaves the old items and offset in place. A stored count that
// differs from the number of items read is merely logged, and the items read are kept.
void CVectorObjList::LoadAsTagObj(CBinFileArchiver* archive)
{
    uint64_t first = 0;
    uint32_t loaded = 0;
    Chain::Items items = Chain::Load(*this, archive, m_pPattern, first, loaded);
    // The whole chain is read: the old items go and the new ones take their places.
    Chain::TakeLoaded(m_items, items, [this] { DestroyAllItems(); });
    m_ui64FirstOffset = first;
    SetVersion(kVersion);
    if (loaded != items.size())
        DllLogMsg(4096, __FILE__, kCountMessageLine,
                  "Error: stored number of vector objects differ from real number of vector objects in file !\n");
}
