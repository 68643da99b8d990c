// The layout of the inventory database: twelve tables and nineteen named indexes. A new
// file gets all of it from the schema script; an older file gets what it lacks from the
// upgrade steps of ensure_inventory_schema (schema_upgrade.h).
#pragma once

namespace halvion {

// Foreign keys on, the twelve tables, and the indexes of `devices` that come before the
// unique host-name index.
extern const char kSchemaScriptHead[];

// The unique host-name index, created only while no two devices share a host name.
extern const char kUniqueHostnameIndexName[];
extern const char kCreateUniqueHostnameIndex[];

// The indexes of the other tables that the script creates after the unique one.
extern const char kSchemaScriptTail[];

// The indexes created by the upgrade steps, after the columns they need exist.
extern const char kWorkSessionIndexes[];
extern const char kSessionHistoryIndexes[];

}  // namespace halvion
