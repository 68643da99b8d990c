// The typed secrets kept between forwarded events, on a real database file: kept while nothing
// writes the file, and read again once this program or another program wrote it.
#include "cloud/forwarded_event_secrets_memo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "records/json/json_value_reader.h"
#include "records/json/json_value_writer.h"
#include "store/testing/child_processes.h"
#include "store/testing/inventory_database_test_fixture.h"
#include "store/testing/sql_probe.h"

namespace halvion {
namespace {

// A recording of ws-1 where `secret` is typed at the enable prompt.
std::string recording_sql(const std::string& id, const std::string& secret) {
  // Two commands make the prompt: 'enable', whose output ends in "Password: ", then the secret as
  // the next command by index. Both parameters are spliced into the SQL as they are, so neither
  // may hold a single quote.
  return "INSERT INTO session_history_sessions (id, work_session_id, device_id, hostname, "
         "management_ip, vendor, role, location, started_at, status) VALUES ('" +
         id + "', 'ws-1', 'r1', 'r1', '10.0.0.1', 'Vendor', 'core', 'Lab', "
              "'2024-05-01T10:00:00.000Z', 'closed');"
              "INSERT INTO session_history_commands (session_id, command_index, work_session_id, "
              "command, timestamp, output, output_bytes, output_lines, has_output) VALUES "
              "('" + id + "', 0, 'ws-1', 'enable', '2024-05-01T10:00:01.000Z', 'Password: ', 10, "
              "1, 1), ('" + id + "', 1, 'ws-1', '" + secret + "', '2024-05-01T10:00:02.000Z', "
              "'core#', 5, 1, 1);";
}

class ForwardedEventSecretsMemo : public testing::InventoryDatabaseTest {
 protected:
  // The base fixture is set up first, since db() is used right after it.
  void SetUp() override {
    InventoryDatabaseTest::SetUp();
    // Each test starts with one recording, so "FirstS3cret" can be found from the start and
    // "SecondS3cret" only once a test has added rec-2.
    testing::run(db(),
                 "INSERT INTO work_sessions (id, session_type, reference, status) VALUES "
                 "('ws-1', 'Troubleshooting', 'INC-1', 'Active');" +
                     recording_sql("rec-1", "FirstS3cret"));
  }

  // The payload as the event would send it, redacted with the secrets known now.
  std::string redacted() {
    // Asks the memo anew on each call, so the text returned shows whether it handed out present or
    // outdated secrets. A failed read comes back as "error: ...", which equals no expected payload
    // and so shows up in the failed comparison.
    auto secrets = work_session_forwarded_event_secrets(db(), "ws-1");
    if (!secrets.ok()) return "error: " + secrets.error();
    return write_json_compact(redact_forwarded_event_payload(
        *parse_json_value(R"(["a FirstS3cret b","a SecondS3cret b"," SecondS3cret "])"),
        **secrets));
  }
};

// While rec-2 is absent, the two texts with "SecondS3cret" pass unchanged, outer blanks included.
constexpr char kFirstRedacted[] =
    R"(["[redacted sensitive terminal text]","a SecondS3cret b"," SecondS3cret "])";
// With rec-2 present, the second text goes because it holds the secret, the third because it is
// the secret once trimmed.
constexpr char kBothRedacted[] =
    R"(["[redacted sensitive terminal text]","[redacted sensitive terminal text]",)"
    R"("[redacted sensitive terminal text]"])";

TEST_F(ForwardedEventSecretsMemo, KeptWhileTheFileIsUnwrittenAndReadAgainAfterAnyWrite) {
  struct Case {
    const char* writer;
    // Gives "written", or the text of the failure to open the file.
    std::function<std::string(const std::filesystem::path&)> add_recording;
  } cases[] = {
      {"this program, on a connection of its own",
       [](const std::filesystem::path& file) {
         auto connection = SqliteConnection::open(file.string(), SQLITE_OPEN_READWRITE);
         if (!connection.ok()) return "open: " + connection.error();
         testing::run(*connection, recording_sql("rec-2", "SecondS3cret"));
         return std::string("written");
       }},
      {"another program",
       [](const std::filesystem::path& file) {
         // The connection is opened inside the child's function, so the write does not go through
         // the fixture's connection. One child is run, and [0] is its answer.
         return testing::run_in_child_processes(1, testing::ChildUser::same, [&] {
           auto other = SqliteConnection::open(file.string(), SQLITE_OPEN_READWRITE);
           if (!other.ok()) return "open: " + other.error();
           testing::run(*other, recording_sql("rec-2", "SecondS3cret"));
           return std::string("written");
         })[0];
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.writer);
    // The cases share one database, so rec-2 of the case before is removed. In the second round
    // this delete is itself a write, and the expectation after it also shows that a secret no
    // longer recorded is forgotten.
    testing::run(db(), "DELETE FROM session_history_commands WHERE session_id = 'rec-2';"
                       "DELETE FROM session_history_sessions WHERE id = 'rec-2'");
    EXPECT_EQ(redacted(), kFirstRedacted);
    // Unwritten, the file gives the secrets already found, not a new read.
    auto first = work_session_forwarded_event_secrets(db(), "ws-1");
    auto again = work_session_forwarded_event_secrets(db(), "ws-1");
    ASSERT_TRUE(first.ok() && again.ok());
    // The pointers are compared, not the contents, as a second read would give equal contents too.
    // `first` keeps its object alive, so a new one could not have the same address by chance.
    EXPECT_EQ(first->get(), again->get());

    // Stops here if the recording was not added; the next expectation would otherwise fail and
    // blame the memo.
    ASSERT_EQ(c.add_recording(dir().database_file()), "written");
    EXPECT_EQ(redacted(), kBothRedacted);
  }
}

// Another Work Session in the same file has secrets of its own, kept apart.
TEST_F(ForwardedEventSecretsMemo, EachWorkSessionHasItsOwn) {
  // ws-2 has no recordings, hence no typed secrets. The insert is also a write, so both Work
  // Sessions are then read at the same state of the file.
  testing::run(db(), "INSERT INTO work_sessions (id, session_type, reference, status) VALUES "
                     "('ws-2', 'Audit', 'INC-2', 'Paused')");
  EXPECT_EQ(redacted(), kFirstRedacted);
  auto other = work_session_forwarded_event_secrets(db(), "ws-2");
  ASSERT_TRUE(other.ok()) << other.error();
  EXPECT_EQ(write_json_compact(redact_forwarded_event_payload(
                *parse_json_value(R"(["a FirstS3cret b"])"), **other)),
            R"(["a FirstS3cret b"])");
  // ws-1 is asked for again after ws-2: an entry kept by file alone would now give the empty
  // secrets of ws-2 and leave "FirstS3cret" in the payload.
  EXPECT_EQ(redacted(), kFirstRedacted);
}

}  // namespace
}  // namespace halvion
