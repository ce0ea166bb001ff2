// The process-wide table of 32-bit ids for objects that the framework names by number: observer
// ids (one per observable object and per item object, for its life) and the ids handed out for
// final destroy without marshalling. Pointers are 64 bits wide here, so the numbers the interfaces
// carry come from this one table instead of from addresses.
//
// Which table: this one is for self-owning COM objects that carry their own entry and must be
// found by number from any thread without a lock. Objects that a table should own until their
// handle is closed (kernel objects, windows, registry keys, GIT cookies) go in
// win32::HandleTable (platform/win32/HandleTable.h).
//
// An id is never 0; a released or never-issued id is a miss. Ids come from one 32-bit counter
// that skips the ids still live, so a live id is unique and an id value is handed out again only
// after the counter has passed all 2^32 values: until then a stale id is a miss and never names a
// newer object; after the counter wraps, a stale id kept that long can name the object that
// received the same value again. The table does not own what its entries name: an entry lives
// inside the object it describes, and the object releases its id before it goes. The table
// lives in the Utilities library so that every module of the process shares it. All functions
// are safe from any thread and take no lock (objects are made and ended on many threads at
// once); a look-up must not race with the release of the same entry, as for the object itself.
#pragma once

#include <cstddef>

#include "platform/utilities/UtilitiesApi.h"
#include "platform/win32/WinTypes.h"

// What an id stands for; a look-up names the kind it expects, so an id of one kind is refused
// where the other is wanted.
enum EOmbraIdKind : int {
    OmbraIdKind_Observer = 1,      // `object` is the object's IObserving face
    OmbraIdKind_FinalDestroy = 2,  // `object` is the object's IFinalDestroy face
    OmbraIdKind_Polygon = 3,       // `object` is a coordinate polygon's ICoordPolygon face
};

struct OmbraIdEntry {
    EOmbraIdKind kind;
    void* object;   // what the id names; not owned
    ULONG id = 0;   // 0 while the entry holds no id
};

// Gives the entry an id (also stored in entry.id) and returns it; an entry that holds one keeps
// it. 0 when the table is full.
UTILITIES_API ULONG OmbraIdAssign(OmbraIdEntry& entry);
// The entry behind a live id of the kind, or null for 0, a stale or unknown id, or another kind.
UTILITIES_API OmbraIdEntry* OmbraIdFind(ULONG id, EOmbraIdKind kind);
// Frees the entry's id; entry.id becomes 0. Nothing for an entry without an id.
UTILITIES_API void OmbraIdRelease(OmbraIdEntry& entry);
// The live id of the kind whose entry names `object`, or 0. A search of the whole table, for test
// hosts and diagnostics that know an object only by its pointer.
UTILITIES_API ULONG OmbraIdOfObject(const void* object, EOmbraIdKind kind);
// The number of live ids (for tests and diagnostics: it counts the whole table).
UTILITIES_API size_t OmbraIdCount();
