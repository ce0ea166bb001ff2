/*
 * Keeps an ordered array of plug-in objects that share one pattern, and ends them when the list or
 * that pattern is destroyed. Create observes and holds the pattern; each object inserted later is
 * attached to it, and inserting or removing one entry sets the pattern's modified flag. Entries
 * can be empty, so the loops test each pointer before they use it. Copying writes an object's
 * record to a memory file and reads it back into a new object of the same class. Saving and
 * loading go through Chain, which supplies the scratch items that LoadAsTagObj then swaps in.
 */
#include "Basic/APP/FileData/designinfo/EmbeddedObjList.h"

#include "Basic/APP/FileData/designinfo/ItemChain.h"
#include "Basic/APP/coreio/BinFileArchiver.h"
#include "Basic/APP/coreio/FileArchiver.h"

namespace {

// The answers ItemChain asks for at compile time. Since Persistent is true for all items, a save
// leaves out just the empty entries and those without ITagObject.
struct EmbeddedTraits {
    static const IID& Iid() { return IID_ILyrEmbeddedObject; }
    static const GUID& Category() { return CATID_LyrEmbeddedObject; }
    static bool Persistent(ILyrEmbeddedObject*) { return true; }
    // Asked anew for each item, because the item itself decides which of the two save or load
    // calls the chain makes on it.
    static bool NonThreadSafe(ILyrEmbeddedObject* item)
    {
        char nonThreadSafe = 0;
        ThrowIfFailed(item->UseNonThreadSafeArchiver(&nonThreadSafe), item);
        return nonThreadSafe != 0;
    }
    static void Attach(ILyrEmbeddedObject* item, IPattern* pattern) { ThrowIfFailed(item->SetPattern(pattern), item); }
    // A plug-in that is not installed ends the chain at its item: the items before it are kept and
    // the load still succeeds.
    static constexpr bool kStopAtMissingClass = true;
};

using Chain = designinfo::ItemChain<ILyrEmbeddedObject, EmbeddedTraits>;

// The line of the count message, as the list has always logged it.
constexpr int kCountMessageLine = 153;

}  // namespace

// Variadic because the preprocessor splits a body at its top-level commas. The body becomes a
// lambda, so a return inside it leaves only the lambda, and errors raised in it reach the caller
// through OmbraMethodBody's result.
#define LIST_BODY(...) OmbraMethodBody(this, __FILE__, __LINE__, [&] __VA_ARGS__)

// Without a pattern, before Create or after Destroy, there is nothing to mark and the call
// succeeds.
void CLyrEmbeddedObjList::MarkModified()
{
    if (m_pPattern)
        ThrowIfFailed(m_pPattern->SetModifiedFlag(1), m_pPattern);
}

void CLyrEmbeddedObjList::DestroyAllItems()
{
    for (ULONG i = 0; i < m_items.GetCount(); ++i) {
        CComPtr<ILyrEmbeddedObject> item = m_items.GetAt(i);
        if (!item)
            continue;
        // The local pointer keeps the object alive while the array lets go of it, so a destroy
        // that throws leaves no half-ended item in the list.
        m_items.ReleaseAt(i);
        DestroyAndFinalRelease(item);
    }
}

// The items go while the pattern is still held, then the observers are told, and the pattern is
// let go last.
HRESULT CLyrEmbeddedObjList::Destroy()
{
    return LIST_BODY({
        DestroyAllItems();
        ThrowIfFailed(InformObservers(ObserverEvent_Destroy, nullptr, 0), static_cast<IObserving*>(this));
        if (m_pPattern) {
            // Unobserving needs the pointer, so it comes before the release.
            UnobserveObject(m_pPattern, true);
            m_pPattern.Release();
        }
    });
}

// Empty entries and items without a record are skipped, so positions can shift: a new list filled
// from A, empty, B holds A at 0 and B at 1.
void CLyrEmbeddedObjList::CopyItemsInto(ILyrEmbeddedObjList* target)
{
    for (ULONG i = 0; i < m_items.GetCount(); ++i) {
        ILyrEmbeddedObject* item = m_items.GetAt(i);
        if (!item)
            continue;
        // Sharing an item would hand it the other list's pattern and let either list destroy the
        // other's item: each copy is made anew from the item's own record.
        CComPtr<ITagObject> tag = Chain::Tag(item);
        if (!tag) {
            DllLogMsg(4096, __FILE__, __LINE__, "Warning: an embedded object without a record is not copied");
            continue;
        }
        // A memory file carries the record from the item to its copy; nothing is written to disk.
        CBinFileArchiver record;
        record.Open("", FileService_MemFile, 0);
        ThrowIfFailed(tag->SaveTagObj_COM(&record), tag);
        CLSID clsid{};
        ThrowIfFailed(item->GetCLSID(&clsid), item);
        // The same category test as in a file load: a class outside the category is not created,
        // and here that fails the copy instead of ending it quietly.
        if (!com::ClassImplementsCategory(clsid, CATID_LyrEmbeddedObject))
            designinfo::Raise(OMBRA_E_CLASSNOTREG, __FILE__, __LINE__);
        CComPtr<ILyrEmbeddedObject> copy;
        ThrowIfFailedChecked(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_ILyrEmbeddedObject,
                                              reinterpret_cast<void**>(&copy)),
                             nullptr);
        try {
            CComPtr<ITagObject> copyTag = Chain::Tag(copy);
            if (!copyTag)
                designinfo::Raise(OMBRA_E_NOINTERFACE, __FILE__, __LINE__);
            // Saving left the position behind the record, so it goes back to the start before the
            // copy reads.
            record.Seek(0, 0, false);
            ThrowIfFailed(copyTag->LoadTagObj_COM(&record), copyTag);
            ThrowIfFailed(target->AppendObject(copy), target);
        } catch (...) {
            // A copy whose load failed is in no list, so it has to be ended here.
            Chain::DestroyOne(copy);
            throw;
        }
    }
}

// The out pointer is set only once every item is copied; on failure it stays null and the partly
// filled clone is destroyed.
HRESULT CLyrEmbeddedObjList::Clone(ILyrEmbeddedObjList** u_ppIClone)
{
    if (!u_ppIClone)
        return E_POINTER;
    *u_ppIClone = nullptr;
    return LIST_BODY({
        CComPtr<ILyrEmbeddedObjList> clone;
        ThrowIfFailedChecked(CoCreateInstance(CLSID_LyrEmbeddedObjList, nullptr, CLSCTX_INPROC_SERVER,
                                              IID_ILyrEmbeddedObjList, reinterpret_cast<void**>(&clone)),
                             nullptr);
        try {
            CopyItemsInto(clone);
        } catch (...) {
            // An error while ending the clone is dropped, so that the throw below passes on the
            // one that stopped the copying.
            try {
                DestroyAndFinalRelease(clone);
            } catch (COmbraException* e) {
                e->Delete();
            }
            throw;
        }
        *u_ppIClone = clone.Detach();
    });
}

// The target loses its items before the copying starts, so a failure part way leaves it with only
// the copies made so far.
HRESULT CLyrEmbeddedObjList::CopyTo(ILyrEmbeddedObjList* u_pITarget)
{
    return LIST_BODY({
        if (!u_pITarget)
            designinfo::Raise(OMBRA_E_NULLPOINTER, __FILE__, __LINE__);
        ThrowIfFailed(u_pITarget->RemoveAllObjects(), u_pITarget);
        CopyItemsInto(u_pITarget);
    });
}

HRESULT CLyrEmbeddedObjList::AppendObject(ILyrEmbeddedObject* u_pIObject)
{
    return InsertObject(u_pIObject, m_items.GetCount());
}

// Counts empty entries too, so the result bounds the valid indexes but not the number of objects.
HRESULT CLyrEmbeddedObjList::GetNrOfObjects(unsigned int* u_puiCount)
{
    if (!u_puiCount)
        return E_POINTER;
    *u_puiCount = m_items.GetCount();
    return S_OK;
}

HRESULT CLyrEmbeddedObjList::GetObject(unsigned int u_uiIndex, ILyrEmbeddedObject** u_ppIObject)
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

// The flag is set first, so if that fails the entry stays. The object is only let go, not
// destroyed; DestroyObject does both.
HRESULT CLyrEmbeddedObjList::RemoveObject(unsigned int u_uiIndex)
{
    return LIST_BODY({
        MarkModified();
        m_items.RemoveAt(u_uiIndex);
    });
}

HRESULT CLyrEmbeddedObjList::RemoveAllObjects()
{
    return LIST_BODY({ DestroyAllItems(); });
}

// The entry is taken out before the object is destroyed, so the list no longer refers to it if the
// destroy fails.
HRESULT CLyrEmbeddedObjList::DestroyObject(unsigned int u_uiIndex)
{
    return LIST_BODY({
        if (u_uiIndex >= m_items.GetCount())
            designinfo::Raise(OMBRA_E_INDEX, __FILE__, __LINE__);
        CComPtr<ILyrEmbeddedObject> item = m_items.GetAt(u_uiIndex);
        m_items.RemoveAt(u_uiIndex);
        MarkModified();
        if (item)
            DestroyAndFinalRelease(item);
    });
}

// Compares observer IDs, not pointers, so the same object is found through a different interface
// pointer. An object not in the list is an error, and the index stays kNotFound.
HRESULT CLyrEmbeddedObjList::GetIndexOfObject(ILyrEmbeddedObject* u_pIObject, unsigned int* u_puiIndex)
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

// The pattern is attached before the insertion, so an object that refuses it never enters the
// list.
HRESULT CLyrEmbeddedObjList::InsertObject(ILyrEmbeddedObject* u_pIObject, unsigned int u_uiIndex)
{
    return LIST_BODY({
        if (!u_pIObject)
            designinfo::Raise(OMBRA_E_NULLPOINTER, __FILE__, __LINE__);
        ThrowIfFailed(u_pIObject->SetPattern(m_pPattern), u_pIObject);
        m_items.InsertAt(u_pIObject, u_uiIndex);
        // A failing flag leaves the item in the list.
        MarkModified();
    });
}

// Searches from u_uiStart for the first item of the class. Finding none is a success with a null
// object and kNotFound; to go on after a hit at 2, the caller starts at 3.
HRESULT CLyrEmbeddedObjList::FindObject(unsigned int u_uiStart, CLSID u_clsidWanted, ILyrEmbeddedObject** u_ppIObject,
                                        unsigned int* u_puiFound)
{
    if (!u_ppIObject || !u_puiFound)
        return E_POINTER;
    *u_puiFound = kNotFound;
    *u_ppIObject = nullptr;
    return LIST_BODY({
        for (ULONG i = u_uiStart; i < m_items.GetCount(); ++i) {
            ILyrEmbeddedObject* item = m_items.GetAt(i);
            if (!item)
                continue;
            CLSID clsid{};
            ThrowIfFailed(item->GetCLSID(&clsid), item);
            if (clsid == u_clsidWanted) {
                // GetAt gave a borrowed pointer here; the caller receives a reference of its own.
                item->AddRef();
                *u_ppIObject = item;
                *u_puiFound = i;
                return;
            }
        }
    });
}

// Observing comes before holding, so a pattern that cannot be observed is not kept.
HRESULT CLyrEmbeddedObjList::Create(BYTE* u_pbyCreateInfo, unsigned int uiBytes)
{
    return LIST_BODY({
        IPattern* pattern = designinfo::CreatedPattern<LyrEmbeddedObjListCreateInfo>(u_pbyCreateInfo, uiBytes);
        ObserveObject(pattern);
        m_pPattern = pattern;
    });
}

HRESULT CLyrEmbeddedObjList::InformedAction(ULONG u_ulInfoSource, _EObserverEvent u_eReason, void*, int)
{
    // Destroying items can cause further notices; one that arrives while another is being handled
    // is ignored.
    if (inInformedAction)
        return S_OK;
    InformedActionScope busy(*this);
    if (u_eReason != ObserverEvent_Destroy)
        return S_OK;
    bool found = false;
    if (!ReleaseObservedByID(u_ulInfoSource, m_pPattern, true, &found))
        return E_FAIL;
    // The notice did not come from the held pattern, so the items stay.
    if (!found)
        return S_OK;
    return LIST_BODY({ DestroyAllItems(); });
}

// ---- the record --------------------------------------------------------------------------------

uint64_t CLyrEmbeddedObjList::GetSavedBytes()
{
    // The tag's length covers only the list's own 12 bytes; the item records follow outside it.
    SetLength(Chain::kListBytes);
    return Chain::kListBytes;
}

uint64_t CLyrEmbeddedObjList::GetDeepSavedBytes()
{
    // Two items of 40 and 60 deep bytes give 12 + 100 plus two headers.
    return Chain::DeepBytes(m_items, GetTagLength());
}

void CLyrEmbeddedObjList::SaveAsTagObj(CBinFileArchiver* archive)
{
    Chain::Save(archive, m_items, GetTagLength(), m_ui64FirstOffset);
}

void CLyrEmbeddedObjList::LoadAsTagObj(CBinFileArchiver* archive)
{
    uint64_t first = 0;
    uint32_t loaded = 0;
    // A load that throws leaves the old items and offset untouched, as the results are still in
    // locals. If 5 items are announced and the chain ends after 3, the array still has 5 entries,
    // the last two empty, and loaded is 3: that is logged, not failed.
    Chain::Items items = Chain::Load(*this, archive, m_pPattern, first, loaded);
    // The whole chain is read: the old items go and the new ones take their places.
    Chain::TakeLoaded(m_items, items, [this] { DestroyAllItems(); });
    m_ui64FirstOffset = first;
    SetVersion(kVersion);
    if (loaded != items.size())
        DllLogMsg(4096, __FILE__, kCountMessageLine,
                  "Error: stored number of LyrEmbedded objects differ from real number of LyrEmbedded objects in file !\n");
}
