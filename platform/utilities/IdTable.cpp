#include "utilities/IdTable.h"

#include <memory>

#include "win32/HandleTable.h"

namespace {

// The one table of the process. It is never destroyed, so that objects that outlive static
// destruction can still release their ids.
win32::HandleTable<OmbraIdEntry>& Table()
{
    static auto* table = new win32::HandleTable<OmbraIdEntry>;
    return *table;
}

// A pointer to the entry that owns nothing (the aliasing form with an empty owner): the entry
// lives in its object, which releases the id before it goes, so the table needs no count and no
// allocation per id.
std::shared_ptr<OmbraIdEntry> Unowned(OmbraIdEntry& entry)
{
    return std::shared_ptr<OmbraIdEntry>(std::shared_ptr<void>(), &entry);
}

}  // namespace

ULONG OmbraIdAssign(OmbraIdEntry& entry)
{
    if (entry.id == 0)
        entry.id = Table().Add(Unowned(entry));
    return entry.id;
}

OmbraIdEntry* OmbraIdFind(ULONG id, EOmbraIdKind kind)
{
    if (id == 0)
        return nullptr;
    OmbraIdEntry* entry = Table().Find(id).get();
    if (!entry || entry->kind != kind || entry->id != id)
        return nullptr;
    return entry;
}

void OmbraIdRelease(OmbraIdEntry& entry)
{
    if (entry.id == 0)
        return;
    // A non-zero entry.id always names this entry: ids are freed only here, and the entry
    // forgets its id at once.
    Table().Remove(entry.id);
    entry.id = 0;
}

size_t OmbraIdCount()
{
    return Table().Size();
}
