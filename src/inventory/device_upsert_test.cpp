/*
 * Drives the upsert against a real database seeded with two devices and reads the tables back with
 * SQL. The tests cover matching, id generation, the two refusals, credential placeholders and
 * reuse of one prepared upsert. Most go through inventory_import_device_row, which prepares its
 * statements for each call; the last holds a DeviceUpsert across several rows.
 */
#include "inventory/device_upsert.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/testing/inventory_database_test_fixture.h"
#include "store/testing/sql_probe.h"
#include "inventory/testing/device_row_with_defaults.h"

namespace halvion {
namespace {

using testing::rows;
using testing::run;
using testing::value;

// Every row shares one address and the default fields, so a test states just the id and host name
// that decide the match.
PreparedDeviceRow device(std::optional<std::string> id, std::string hostname) {
  PreparedDeviceRow row = testing::device_row_with_defaults(std::move(hostname), "10.0.0.1", "Manual");
  row.id = std::move(id);
  return row;
}

class DeviceUpsertTest : public testing::InventoryDatabaseTest {
 protected:
  // The base fixture goes first because seed needs its open database.
  void SetUp() override {
    testing::InventoryDatabaseTest::SetUp();
    seed();
  }

  // Deleting first lets a test seed again between cases without the fixed ids colliding.
  void seed() {
    run(db(), "DELETE FROM devices");
    // Two devices with a state no save may touch: favorite, recent, health and timestamps.
    run(db(),
        "INSERT INTO devices (id, hostname, management_ip, vendor, model, role, location, os, "
        "uptime, status, device_group, favorite, recent, cpu, created_at) VALUES "
        "('a', 'edge-a', '10.1.1.1', 'V', 'M', 'R', 'L', 'O', 'U', 'S', 'G', 1, 1, '17%', '2020-01-01'), "
        "('r1', 'core-r1', '10.1.1.2', 'V', 'M', 'R', 'L', 'O', 'U', 'S', 'G', 0, 0, '-', '2020-01-01')");
  }

  std::vector<std::string> devices() {
    return rows(db(),
                "SELECT id || ' ' || hostname || ' ' || management_ip || ' ' || favorite || "
                "recent || ' ' || cpu || ' ' || created_at FROM devices ORDER BY id");
  }
};

TEST_F(DeviceUpsertTest, MatchesByIdThenByHostnameAndKeepsWhatASaveNeverWrites) {
  struct Case {
    const char* what;
    std::optional<std::string> id;
    std::string hostname;
    bool inserted;
    std::vector<std::string> after;
  } cases[] = {
      {"no id, a known host name updates that device", std::nullopt, "edge-a", false,
       {"a edge-a 10.0.0.9 11 17% 2020-01-01", "r1 core-r1 10.1.1.2 00 - 2020-01-01"}},
      {"a known id renames the device", "a", "edge-b", false,
       {"a edge-b 10.0.0.9 11 17% 2020-01-01", "r1 core-r1 10.1.1.2 00 - 2020-01-01"}},
      {"an unknown id with a known host name updates the owner, keeping its id", "zz",
       "core-r1", false,
       {"a edge-a 10.1.1.1 11 17% 2020-01-01", "r1 core-r1 10.0.0.9 00 - 2020-01-01"}},
  };
  for (const Case& c : cases) {
    // Each case expects the original two devices, so the previous case's rename or address must be
    // undone.
    seed();
    PreparedDeviceRow row = device(c.id, c.hostname);
    row.management_ip = "10.0.0.9";
    Result<bool> outcome = inventory_import_device_row(db(), row);
    ASSERT_TRUE(outcome.ok()) << c.what << ": " << outcome.error();
    EXPECT_EQ(*outcome, c.inserted) << c.what;
    EXPECT_EQ(devices(), c.after) << c.what;
  }
}

// No reseeding is needed between these cases, since each host name is new and so leads to an
// insert. A host name with nothing usable for a slug, such as ###, falls back to device.
TEST_F(DeviceUpsertTest, ANewDeviceTakesTheGivenIdOrTheSlugOfItsHostname) {
  struct Case {
    std::optional<std::string> id;
    std::string hostname;
    std::string stored_id;
  } cases[] = {
      {"given-id", "new-1", "given-id"},
      {std::nullopt, "Core Router #1", "core-router-1"},
      {std::nullopt, "###", "device"},
  };
  for (const Case& c : cases) {
    Result<bool> outcome = inventory_import_device_row(db(), device(c.id, c.hostname));
    ASSERT_TRUE(outcome.ok()) << outcome.error();
    EXPECT_TRUE(*outcome);
    // The insert does not name cpu or bgp_status, so the values expected for them are the table's
    // defaults.
    EXPECT_EQ(value(db(), "SELECT id || ' ' || favorite || recent || ' ' || cpu || ' ' || "
                          "bgp_status FROM devices WHERE hostname = '" + c.hostname + "'"),
              c.stored_id + " 00 - not connected");
  }
}

// Id a matches edge-a, but core-r1 belongs to r1, so the rename must be refused.
TEST_F(DeviceUpsertTest, AHostnameHeldByAnotherDeviceIsRefusedAndChangesNothing) {
  const std::vector<std::string> before = devices();
  Result<bool> hostname_taken = inventory_import_device_row(db(), device("a", "core-r1"));
  EXPECT_EQ(hostname_taken.error(), "Device hostname core-r1 is already used by another device.");
  EXPECT_EQ(devices(), before);
}

TEST_F(DeviceUpsertTest, ASlugAnotherDeviceHoldsTakesTheNextFreeSuffix) {
  // With sw1-dc1-2 already held, the search has to step over a gap: sw1.dc1 takes sw1-dc1, the
  // next host name skips to sw1-dc1-3 and the third gets sw1-dc1-4.
  run(db(), "INSERT INTO devices (id, hostname, management_ip, vendor, model, role, location, "
            "os, uptime, status, device_group) VALUES "
            "('sw1-dc1-2', 'old', '10.1.1.3', 'V', 'M', 'R', 'L', 'O', 'U', 'S', 'G')");
  // These host names differ as exact text, so none matches an earlier device even though three
  // share a slug. R1 gives the slug r1, which a seeded device holds, and becomes r1-2.
  for (const char* hostname : {"sw1.dc1", "sw1-dc1", "SW1 DC1", "R1"}) {
    Result<bool> inserted = inventory_import_device_row(db(), device(std::nullopt, hostname));
    ASSERT_TRUE(inserted.ok()) << hostname << ": " << inserted.error();
  }
  // Ordering by rowid lists the devices as they were inserted, which ties each suffix to its turn.
  EXPECT_EQ(rows(db(), "SELECT hostname || ' ' || id FROM devices WHERE hostname <> 'old' "
                       "AND id NOT IN ('a') ORDER BY rowid"),
            (std::vector<std::string>{"core-r1 r1", "sw1.dc1 sw1-dc1", "sw1-dc1 sw1-dc1-3",
                                      "SW1 DC1 sw1-dc1-4", "R1 r1-2"}));
}

TEST_F(DeviceUpsertTest, ASlugWithEveryIdTakenFailsWithItsOwnText) {
  // Generates the ids x, x-2 and so on up to x-1000, which is every candidate for the slug of X.
  // The host names taken-1 to taken-1000 keep the new row from matching by name instead.
  run(db(), "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
            "INSERT INTO devices (id, hostname, management_ip, vendor, model, role, location, "
            "os, uptime, status, device_group) "
            "SELECT CASE i WHEN 1 THEN 'x' ELSE 'x-' || i END, 'taken-' || i, '10.0.0.1', "
            "'V', 'M', 'R', 'L', 'O', 'U', 'S', 'G' FROM n");
  EXPECT_EQ(inventory_import_device_row(db(), device(std::nullopt, "X")).error(),
            "Could not generate a unique device id.");
}

TEST_F(DeviceUpsertTest, ANamedCredentialIsCreatedAsAPlaceholderOnlyWhenMissing) {
  // This credential differs from a placeholder in every column but the id, so overwriting it would
  // show.
  run(db(), "INSERT INTO credentials (id, label, auth_type, secret_ref, source) "
            "VALUES ('core', 'Core', 'stored-password', 'Ferrow/ssh/core', 'user')");
  PreparedDeviceRow with_new = device(std::nullopt, "n1");
  with_new.credential_id = "from-csv";
  PreparedDeviceRow with_known = device(std::nullopt, "n2");
  with_known.credential_id = "core";
  ASSERT_TRUE(inventory_import_device_row(db(), with_new).ok());
  ASSERT_TRUE(inventory_import_device_row(db(), with_known).ok());
  // core must come back unchanged, while from-csv has its id repeated as label and secret_ref.
  EXPECT_EQ(rows(db(), "SELECT id || ' ' || label || ' ' || auth_type || ' ' || secret_ref || ' ' "
                       "|| source FROM credentials WHERE id <> 'ask-at-connect' ORDER BY id"),
            (std::vector<std::string>{"core Core stored-password Ferrow/ssh/core user",
                                      "from-csv from-csv unknown from-csv import"}));
  EXPECT_EQ(rows(db(), "SELECT hostname || ' ' || credential_id FROM devices "
                       "WHERE credential_id IS NOT NULL ORDER BY hostname"),
            (std::vector<std::string>{"n1 from-csv", "n2 core"}));

  // An update without a credential clears the device's link.
  ASSERT_TRUE(inventory_import_device_row(db(), device(std::nullopt, "n1")).ok());
  EXPECT_EQ(value(db(), "SELECT COUNT(*) FROM devices WHERE credential_id IS NULL AND hostname = 'n1'"), "1");
}

// Statements must be reusable after each run: the second x1 finds the row the first one inserted
// and updates it, so it returns false.
TEST_F(DeviceUpsertTest, OnePreparedUpsertServesManyRows) {
  Result<DeviceUpsert> upsert = DeviceUpsert::prepare(db());
  ASSERT_TRUE(upsert.ok()) << upsert.error();
  EXPECT_TRUE(upsert->import_row(device(std::nullopt, "x1")).value());
  EXPECT_FALSE(upsert->import_row(device(std::nullopt, "x1")).value());
  EXPECT_TRUE(upsert->import_row(device(std::nullopt, "x2")).value());
  // The first lookup matches by id although the host name is unknown, the second falls back to the
  // host name, and the third matches neither, which is none and not an error.
  EXPECT_EQ(upsert->find_device_id(device("x2", "other")).value(), "x2");
  EXPECT_EQ(upsert->find_device_id(device("nope", "x1")).value(), "x1");
  EXPECT_EQ(upsert->find_device_id(device("nope", "nothing")).value(), std::nullopt);
}

}  // namespace
}  // namespace halvion
