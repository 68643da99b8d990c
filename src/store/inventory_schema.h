// The layout of the inventory database as data: every table and named index with the
// statement that creates it. A new file gets all of it; an older file gets what it lacks
// from the upgrade steps of ensure_inventory_schema (schema_upgrade.h). Every statement
// uses IF NOT EXISTS, so running one again changes nothing.
#pragma once

#include <span>

namespace halvion {

struct SchemaObject {
  const char* type;  // "table", "index" or "trigger", as sqlite_master names it
  const char* name;
  const char* create_sql;
};

// In creation order: the schema script is the twelve tables, the device indexes, the unique
// host-name index and the other indexes (fifteen in all).
std::span<const SchemaObject> schema_tables();
std::span<const SchemaObject> schema_device_indexes();
const SchemaObject& schema_unique_hostname_index();
std::span<const SchemaObject> schema_other_indexes();

// Created by the upgrade steps, after the columns they index exist.
std::span<const SchemaObject> schema_device_backfill_indexes();
std::span<const SchemaObject> schema_work_session_indexes();
std::span<const SchemaObject> schema_session_history_indexes();
std::span<const SchemaObject> schema_activity_instant_indexes();
// The recordings' stream parts, the command page index and the command text search.
std::span<const SchemaObject> schema_session_history_paging_objects();
// The Work Session list and the device list in the order they show.
std::span<const SchemaObject> schema_list_order_indexes();

}  // namespace halvion
