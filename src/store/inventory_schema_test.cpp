// The rules the schema itself enforces, on a connection as every command gets it.
#include "store/inventory_schema.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/testing/sql_probe.h"
#include "store/testing/inventory_database_test_fixture.h"

namespace halvion {
namespace {

using testing::rows;
using testing::run;
using testing::value;

// Each test works on the fixture's database through `db()`, so the constraints are exercised by
// real statements and not by reading the schema text.
class InventorySchema : public testing::InventoryDatabaseTest {
 protected:
  // Hands back the status so that a test can compare the exact SQLite message of a statement it
  // expects to be refused.
  Status execute(const char* sql) { return db().execute_batch(sql); }
};

// Stops after VALUES so that each test appends its own row. The columns with defaults are left out
// on purpose, which lets the first test read those defaults back.
constexpr char kInsertDevice[] =
    "INSERT INTO devices (id, hostname, management_ip, vendor, model, role, location, os, uptime, "
    "status, device_group, credential_id) VALUES ";

TEST_F(InventorySchema, DevicesTakeTheirDefaultsAndUniqueHostNames) {
  run(db(), std::string(kInsertDevice) + "('d1', 'R1', '10.0.0.1', 'v', 'm', 'r', 'l', 'o', 'u', 's', 'g', NULL)");
  // Joining with || also proves that no column is NULL, since a single NULL would turn the whole
  // result into NULL. The brackets make the empty `tags` visible.
  EXPECT_EQ(value(db(), "SELECT connection_protocol || ',' || connection_port || ',' || favorite || ',' || "
                        "recent || ',[' || tags || '],' || bgp_value || ',' || bgp_status || ',' || isis_value || "
                        "',' || isis_status || ',' || cpu || ',' || memory FROM devices"),
            "ssh,22,0,0,[],-,not connected,-,not connected,-,-");
  // The id is new, so only the repeated host name can cause the refusal.
  EXPECT_EQ(execute((std::string(kInsertDevice) +
                     "('d2', 'R1', '10.0.0.2', 'v', 'm', 'r', 'l', 'o', 'u', 's', 'g', NULL)").c_str())
                .error(),
            "UNIQUE constraint failed: devices.hostname");
  // Differs from 'R1' only in case, which the index's binary comparison treats as another name.
  EXPECT_TRUE(execute((std::string(kInsertDevice) +
                       "('d3', 'r1', '10.0.0.3', 'v', 'm', 'r', 'l', 'o', 'u', 's', 'g', NULL)").c_str())
                  .ok());
}

TEST_F(InventorySchema, ForeignKeysAreEnforcedOnEveryConnection) {
  run(db(), "INSERT INTO credentials (id, label, auth_type, secret_ref, source) VALUES "
            "('lab', 'Lab', 'password', 'vault', 'user')");
  // SQLite enforces foreign keys only on connections that switch them on, so this refusal shows
  // that the fixture's connection has done so.
  EXPECT_EQ(execute((std::string(kInsertDevice) +
                     "('d1', 'a', '10.0.0.1', 'v', 'm', 'r', 'l', 'o', 'u', 's', 'g', 'missing')").c_str())
                .error(),
            "FOREIGN KEY constraint failed");
  run(db(), std::string(kInsertDevice) + "('d1', 'a', '10.0.0.1', 'v', 'm', 'r', 'l', 'o', 'u', 's', 'g', 'lab')");
  // The device's reference has no ON DELETE action, so a credential in use cannot be deleted.
  EXPECT_EQ(execute("DELETE FROM credentials WHERE id = 'lab'").error(), "FOREIGN KEY constraint failed");

  // One row in each table that names the Work Session, directly or through its recording. Values
  // such as 't' pass because the columns are plain TEXT without checks.
  run(db(), R"sql(
    INSERT INTO work_sessions (id, session_type, reference, status) VALUES ('ws', 'Change', 'C-1', 'Active');
    INSERT INTO work_session_links (work_session_id, device_id, hostname, management_ip) VALUES ('ws', 'd1', 'a', 'ip');
    INSERT INTO troubleshooting_contexts (work_session_id) VALUES ('ws');
    INSERT INTO provisioning_contexts (work_session_id) VALUES ('ws');
    INSERT INTO operational_evidence (id, work_session_id, output_excerpt, captured_at) VALUES ('ev', 'ws', 'x', 't');
    INSERT INTO operational_timeline_events (id, work_session_id, event_type, occurred_at) VALUES ('tl', 'ws', 'note', 't');
    INSERT INTO session_history_sessions (id, work_session_id, device_id, hostname, management_ip, vendor, role,
                                          location, started_at, status)
      VALUES ('h', 'ws', 'd1', 'a', 'ip', 'v', 'r', 'l', 't', 'ended');
    INSERT INTO session_history_commands (session_id, command_index, command, timestamp) VALUES ('h', 0, 'show', 't');
  )sql");
  EXPECT_EQ(value(db(), "SELECT investigation_status || '/' || (SELECT provisioning_status FROM provisioning_contexts) "
                        "FROM troubleshooting_contexts"),
            "Open/Planned");

  // A single delete exercises both rules: links, contexts and evidence cascade, while the timeline
  // event stays and loses only its reference.
  run(db(), "DELETE FROM work_sessions WHERE id = 'ws'");
  EXPECT_EQ(rows(db(), "SELECT (SELECT COUNT(*) FROM work_session_links), (SELECT COUNT(*) FROM troubleshooting_contexts), "
                       "(SELECT COUNT(*) FROM provisioning_contexts), (SELECT COUNT(*) FROM operational_evidence)"),
            (std::vector<std::string>{"0|0|0|0"}));
  EXPECT_EQ(rows(db(), "SELECT id, work_session_id FROM operational_timeline_events"),
            (std::vector<std::string>{"tl|NULL"}));
  // History rows name their Work Session without a foreign key.
  EXPECT_EQ(value(db(), "SELECT work_session_id FROM session_history_sessions"), "ws");

  // Commands belong to their recording, not to the Work Session, so they go only now.
  run(db(), "DELETE FROM session_history_sessions WHERE id = 'h'");
  EXPECT_EQ(value(db(), "SELECT COUNT(*) FROM session_history_commands"), "0");
}

}  // namespace
}  // namespace halvion
