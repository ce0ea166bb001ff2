// The schema of the info-management database and its creation or upgrade to version 20001.
//
// Versions: the highest versions.version_id; a database without rows counts as 10000. The work
// is one transaction: the version is read first outside it (an up-to-date database runs that
// one SELECT and nothing else, so a read-only one opens); when an upgrade is due the version is
// read again inside BEGIN IMMEDIATE, the missing steps run, and COMMIT ends it. Any failure
// rolls back, so a database is never left half upgraded.
#pragma once

#include "platform/ado/AdoPtr.h"

namespace ombraglobals::detail {

inline constexpr int kSchemaConverted = 20000;  // 0x4E20: the tables of version 2.00
inline constexpr int kSchemaKeywords = 20001;   // 0x4E21: the keywords table
inline constexpr int kSchemaEmpty = 10000;      // a database without version rows

// Creates or upgrades the schema on an open connection. Throws ado::DbError (SQL, an unreadable
// version) and COmbraException (creating the recordset).
void CreateOrUpgradeSchema(_ConnectionPtr& connection);

}  // namespace ombraglobals::detail
