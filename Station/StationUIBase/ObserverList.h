// CObserverList: a fixed table of 100 observers to which a view broadcasts numbered events, and
// CControllerCmd, the base of the observers (views with key tables).
//
// An observer's key table is a run of equal-sized entries; the first byte of the table is the
// entry size, the 32-bit key sits at offset 4 of each entry, and an entry with key 0 ends the
// table. Broadcast walks the occupied slots in slot order, looks the key up in each observer's
// table (the first matching entry counts) and calls Dispatch with the entry's 0-based index.
//
// CControllerCmd::Entry<T> is the typed entry: {size, command at offset 4, member function}.
// Its size is its sizeof; a table is an array of them ending with a zero command:
//     static const CControllerCmd::Entry<CMyView> kTable[] = {
//         {sizeof(CControllerCmd::Entry<CMyView>), 7, &CMyView::OnSeven}, {0, 0, nullptr}};
//
// Part of StationUIBase; no locks: the table and its observers belong to one thread.
#pragma once

#include <cstddef>

#include "Station/StationUIBase/StationUIBaseExport.h"
#include "platform/win32/WinTypes.h"

class STATIONUIBASE_LOCAL CControllerCmd {
public:
    template <class T>
    struct Entry {
        BYTE size;
        DWORD command;
        void (T::*handler)(void* data);
    };

    virtual ~CControllerCmd() = default;
    // The observer's key table; null for none.
    virtual const BYTE* GetCommandTable() const = 0;
    // Handles the entry with that 0-based index of the key table.
    virtual void Dispatch(int entry, void* data) = 0;

protected:
    // Calls the handler of entry `index` of a typed table; nothing for a null handler.
    template <class T>
    static void DispatchEntry(T* self, const Entry<T>* table, int index, void* data)
    {
        if (table && table[index].handler)
            (self->*table[index].handler)(data);
    }
};

class STATIONUIBASE_LOCAL CObserverList {
public:
    static constexpr int kSlots = 100;

    CObserverList() = default;
    CObserverList(const CObserverList&) = delete;
    CObserverList& operator=(const CObserverList&) = delete;

    // Puts the observer into the first free slot; nothing when all are used or it is null.
    // An observer registered twice holds two slots and is called twice.
    void Register(CControllerCmd* observer);
    // Clears the first slot that holds the observer; nothing when none does.
    void Unregister(CControllerCmd* observer);
    // Calls every registered observer whose key table holds `key`; returns 0.
    int Broadcast(DWORD key, void* data);

    // The index of the first entry of `table` with `key`; -1 when none (key 0 never matches).
    static int FindKey(const BYTE* table, DWORD key);

private:
    CControllerCmd* m_slots[kSlots] = {};
};
