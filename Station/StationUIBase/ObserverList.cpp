// The observer table.
#include "Station/StationUIBase/ObserverList.h"

#include <cstring>

void CObserverList::Register(CControllerCmd* observer)
{
    if (!observer)
        return;
    for (CControllerCmd*& slot : m_slots) {
        if (!slot) {
            slot = observer;
            return;
        }
    }
}

void CObserverList::Unregister(CControllerCmd* observer)
{
    if (!observer)
        return;
    for (CControllerCmd*& slot : m_slots) {
        if (slot == observer) {
            slot = nullptr;
            return;
        }
    }
}

int CObserverList::FindKey(const BYTE* table, DWORD key)
{
    if (!table || key == 0)
        return -1;
    const size_t size = table[0];
    // An entry smaller than 8 bytes cannot hold its key at offset 4; walking it would re-read
    // the first entry for ever (size 0) or read keys across entries, so such a table is empty.
    if (size < 8)
        return -1;
    for (int index = 0;; ++index) {
        DWORD entryKey;
        std::memcpy(&entryKey, table + static_cast<size_t>(index) * size + 4, sizeof entryKey);
        if (entryKey == 0)
            return -1;
        if (entryKey == key)
            return index;
    }
}

int CObserverList::Broadcast(DWORD key, void* data)
{
    for (CControllerCmd* observer : m_slots) {
        if (!observer)
            continue;
        const int index = FindKey(observer->GetCommandTable(), key);
        if (index >= 0)
            observer->Dispatch(index, data);
    }
    return 0;
}
