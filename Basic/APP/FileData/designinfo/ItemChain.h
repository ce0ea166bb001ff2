// The record of an item list (the embedded object list, the vector object list): a 12-byte body
// of its own, followed outside its length by one tagged record per item, chained by absolute
// offsets that the items keep:
//
//   list body   uint32 count of item records written, uint64 absolute position of the first
//   item        an ordinary tagged record of the item; its body starts with the item's CLSID
//               (RecordSupport.h's GUID layout), read at the list's own header length
//
// The file names the classes to create, so only classes registered with the list's category are
// made. Loads build the items in a scratch array, which the list takes over only when the whole
// chain is read; counts and positions are checked against the archive first. Traits supplies:
//   Iid(), Category(), Persistent(item), NonThreadSafe(item), Attach(item, pattern), and
//   kStopAtMissingClass (true: a class that is missing or lacks its interface ends the chain
//   without an error; false: it fails the load).
// Header-only; used on the list's apartment thread.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "Basic/APP/FileData/designinfo/RecordSupport.h"
#include "Defines/AtlExt.h"
#include "Defines/FinalDestroy.h"
#include "Defines/ObserverItf.h"
#include "Includes/OmbraItf.h"
#include "Includes/PatternItf.h"
#include "platform/com/Activation.h"
#include "platform/com/Categories.h"

namespace designinfo {

template <class Item, class Traits>
class ItemChain {
public:
    using Items = std::vector<CComPtr<Item>>;

    static constexpr uint64_t kListBytes = 12;
    static constexpr uint64_t kClsidBytes = 16;

    // The entries a save writes: non-empty, persistent, answering ITagObject.
    static std::vector<Item*> Written(const CComPtrArray<Item>& entries)
    {
        std::vector<Item*> written;
        for (ULONG i = 0; i < entries.GetCount(); ++i) {
            Item* item = entries.GetAt(i);
            if (item && Traits::Persistent(item) && Tag(item))
                written.push_back(item);
        }
        return written;
    }

    // 12 + the header and deep size of every record written.
    static uint64_t DeepBytes(const CComPtrArray<Item>& entries, uint32_t headerLength)
    {
        uint64_t bytes = kListBytes;
        for (Item* item : Written(entries))
            bytes += headerLength + ItemBytes(item);
        return bytes;
    }

    // Writes the list body and the chain; `first` gets the first item's position. The count is
    // the number of records written and the last one written gets next 0, so that a reload reads
    // exactly what was written.
    static void Save(CBinFileArchiver* archive, const CComPtrArray<Item>& entries, uint32_t headerLength,
                     uint64_t& first)
    {
        const std::vector<Item*> written = Written(entries);
        first = archive->GetPosition() + kListBytes;
        archive->SaveValue(static_cast<uint32_t>(written.size()));
        archive->SaveValue(first);
        for (size_t k = 0; k < written.size(); ++k) {
            Item* item = written[k];
            CComPtr<ITagObject> tag = Tag(item);
            const uint64_t size = ItemBytes(item);
            const uint64_t next = k + 1 == written.size() ? 0 : archive->GetPosition() + headerLength + size;
            item->SetOffsetToNext(next);
            const HRESULT hr = Traits::NonThreadSafe(item) ? tag->SaveTagObj_COM_NonThreadSafe(archive)
                                                           : tag->SaveTagObj_COM(archive);
            ThrowIfFailed(hr, tag);
        }
    }

    // Reads the list body and its chain into new items (count entries, those not loaded empty),
    // each given `pattern`. `loaded` counts the items whose records were read.
    static Items Load(const CTagFileObject& list, CBinFileArchiver* archive, IPattern* pattern, uint64_t& first,
                      uint32_t& loaded)
    {
        RequireRoom(BodyRoom(list, archive), kListBytes, __FILE__, __LINE__);
        uint32_t count = 0;
        archive->LoadValue(count);
        archive->LoadValue(first);
        const uint64_t headerLength = list.GetTagLength();
        const uint64_t end = archive->GetLength();
        // Every item needs at least a header and a CLSID behind the first position: a count
        // that cannot fit is refused before the array is made.
        if (count && (first > end || uint64_t{count} * (headerLength + kClsidBytes) > end - first))
            Raise(COREIO_E_ENDOFFILE, __FILE__, __LINE__);
        Items items(count);
        loaded = 0;
        // The category of each class is looked up once per load, not once per item.
        std::vector<std::pair<GUID, bool>> allowed;
        try {
            uint64_t pos = first;
            for (uint32_t j = 0; j < count && pos; ++j) {
                if (pos > end || end - pos < headerLength + kClsidBytes)
                    Raise(COREIO_E_ENDOFFILE, __FILE__, __LINE__);
                archive->Seek(static_cast<LONGLONG>(pos + headerLength), 0, false);
                const GUID clsid = LoadGuid(archive);
                archive->Seek(static_cast<LONGLONG>(pos), 0, false);
                try {
                    pos = LoadItem(archive, clsid, pattern, items[j], loaded, allowed);
                } catch (COmbraException* e) {
                    const int error = e->GetError();
                    if (!Traits::kStopAtMissingClass ||
                        (error != OMBRA_E_NOINTERFACE && error != OMBRA_E_CLASSNOTREG && error != OMBRA_E_IIDNOTREG))
                        throw;
                    e->Delete();
                    DestroyOne(items[j]);
                    break;
                }
            }
        } catch (...) {
            DestroyAll(items);
            throw;
        }
        return items;
    }

    // Puts the loaded items in place of the entries once destroyOld has ended the old ones; if
    // that throws, the loaded items are ended too.
    template <class DestroyOld>
    static void TakeLoaded(CComPtrArray<Item>& entries, Items& items, DestroyOld&& destroyOld)
    {
        try {
            destroyOld();
        } catch (...) {
            DestroyAll(items);
            throw;
        }
        entries.SetSize(static_cast<ULONG>(items.size()), false, true);
        for (size_t i = 0; i < items.size(); ++i)
            entries.SetAt(static_cast<ULONG>(i), items[i]);
    }

    // Ends every item of the scratch array as its owner does; failures are dropped.
    static void DestroyAll(Items& items) noexcept
    {
        for (CComPtr<Item>& item : items)
            DestroyOne(item);
    }

    static void DestroyOne(CComPtr<Item>& item) noexcept
    {
        if (!item)
            return;
        try {
            DestroyAndFinalRelease(item);
        } catch (COmbraException* e) {
            e->Delete();
        } catch (...) {
        }
        item.Release();
    }

    static CComPtr<ITagObject> Tag(Item* item)
    {
        CComPtr<ITagObject> tag;
        if (FAILED(item->QueryInterface(IID_ITagObject, reinterpret_cast<void**>(&tag))))
            tag.Release();
        return tag;
    }

private:
    static uint64_t ItemBytes(Item* item)
    {
        CComPtr<ITagObject> tag = Tag(item);
        ULONGLONG size = 0;
        ThrowIfFailed(tag->GetDeepSavedBytes_COM(&size), tag);
        return size;
    }

    // Creates the allow-listed class into `out`, reads its record and returns its next offset.
    static uint64_t LoadItem(CBinFileArchiver* archive, const GUID& clsid, IPattern* pattern, CComPtr<Item>& out,
                             uint32_t& loaded, std::vector<std::pair<GUID, bool>>& allowed)
    {
        auto known = std::find_if(allowed.begin(), allowed.end(), [&](const auto& entry) { return entry.first == clsid; });
        if (known == allowed.end())
            known = allowed.insert(allowed.end(), {clsid, com::ClassImplementsCategory(clsid, Traits::Category())});
        if (!known->second)
            Raise(OMBRA_E_CLASSNOTREG, __FILE__, __LINE__);
        ThrowIfFailedChecked(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, Traits::Iid(),
                                              reinterpret_cast<void**>(&out)),
                             nullptr);
        Traits::Attach(out, pattern);
        if (CComPtr<ITagObject> tag = Tag(out)) {
            const HRESULT hr = Traits::NonThreadSafe(out) ? tag->LoadTagObj_COM_NonThreadSafe(archive)
                                                          : tag->LoadTagObj_COM(archive);
            ThrowIfFailed(hr, tag);
            ++loaded;
        }
        ULONGLONG next = 0;
        ThrowIfFailed(out->GetOffsetToNext(&next), out);
        return next;
    }
};

// The pattern named by a list's create block Info (`bytes` long): 6 for a wrong size, 7 for a
// null block or pattern, 17 when the pattern cannot be observed.
template <class Info>
IPattern* CreatedPattern(BYTE* info, unsigned int bytes)
{
    if (bytes != sizeof(Info))
        Raise(OMBRA_E_INVALIDVALUE, __FILE__, __LINE__);
    if (!info)
        Raise(OMBRA_E_NULLPOINTER, __FILE__, __LINE__);
    IPattern* pattern = reinterpret_cast<Info*>(info)->pattern;
    if (!pattern)
        Raise(OMBRA_E_NULLPOINTER, __FILE__, __LINE__);
    CComPtr<IObserving> observing;
    if (FAILED(pattern->QueryInterface(IID_IObserving, reinterpret_cast<void**>(&observing))))
        Raise(OMBRA_E_NOINTERFACE, __FILE__, __LINE__);
    return pattern;
}

}  // namespace designinfo
