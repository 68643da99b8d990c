/*
 * Checks that the credential lookup compares ids byte for byte and that a failed query is told
 * apart from a missing row.
 */
#include "inventory/credential_existence.h"

#include <gtest/gtest.h>

#include "store/testing/inventory_database_test_fixture.h"
#include "store/testing/sql_probe.h"

namespace halvion {
namespace {

using CredentialExistence = testing::InventoryDatabaseTest;

TEST_F(CredentialExistence, MatchesTheIdExactly) {
  testing::run(db(),
               "INSERT INTO credentials (id, label, auth_type, secret_ref, source) "
               "VALUES ('core', 'Core', 'stored-password', 'Ferrow/ssh/core', 'user')");
  EXPECT_TRUE(credential_ensure_exists(db(), "core").ok());
  EXPECT_TRUE(credential_ensure_exists(db(), "ask-at-connect").ok());  // seeded on open
  // Each is one step away from a match: another case, a space on either side, nothing at all, and
  // a reserved id that has no row.
  for (const char* id : {"Core", " core", "core ", "", "lab-nokia"}) {
    Status status = credential_ensure_exists(db(), id);
    ASSERT_FALSE(status.ok()) << id;
    EXPECT_EQ(status.error(), "Credential not found.") << id;
  }
}

TEST_F(CredentialExistence, ReportsADatabaseFailureWithThePrefix) {
  // Without the table SQLite already fails to prepare the query, so this covers the first error
  // branch of credential_exists.
  testing::run(db(), "DROP TABLE devices; DROP TABLE credentials");
  Status status = credential_ensure_exists(db(), "core");
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error(), "Inventory database error: no such table: credentials");
}

}  // namespace
}  // namespace halvion
