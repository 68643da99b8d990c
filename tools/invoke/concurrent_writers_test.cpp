// Several programs writing into one database file at once, each through the real program:
// every write waits for the others' locks and lands, and ids chosen at the same moment by
// different programs stay distinct.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "invoke_process.h"
#include "store/testing/sql_probe.h"
#include "store/testing/temp_app_dir.h"
#include "store/inventory_database.h"

namespace halvion {
namespace {

using testing::InvokeAnswer;
using testing::InvokeCall;

// Each table entry runs 4 * 8 = 32 times in all, and the CSV import therefore stores 32 * 25 = 800
// devices.
constexpr int kProcesses = 4;
constexpr int kCallsPerCommand = 8;
constexpr int kCsvRows = 25;

// One kind of write: args builds the JSON for a given program and call, and count_sql must
// afterwards yield the number of calls times rows_per_call.
struct WritingCommand {
  const char* cmd;
  std::function<std::string(int process, int call)> args;
  const char* count_sql;  // what the calls of all programs stored
  int rows_per_call;
};

// Distinct for each pair, so no two calls share a name: program 1, call 3 gives "p1-3".
std::string tag(int process, int call) {
  return "p" + std::to_string(process) + "-" + std::to_string(call);
}

// The host name goes into the JSON unescaped, so it must hold no quotes, backslashes or control
// characters.
std::string device_args(const std::string& hostname) {
  return R"({"device":{"hostname":")" + hostname +
         R"(","managementIp":"10.0.0.1","vendor":"Nokia","model":"7750","role":"pe",)"
         R"("location":"Lab","os":"SR OS","uptime":"1d","status":"online","group":"Core","tags":[]}})";
}

std::string csv_args(int process, int call) {
  std::string csv = "hostname,managementIp";
  for (int row = 0; row < kCsvRows; ++row) {
    // The doubled backslash puts the two characters \n into the JSON text, where a raw line break
    // would be invalid; the JSON reader turns them into the row's line end.
    csv += "\\n" "csv-" + tag(process, call) + "-" + std::to_string(row) + ",10.1.0.1";
  }
  return R"({"csvContent":")" + csv + R"(\n"})";
}

// Three entries write to the devices table, so their queries select by the prefixes dev-, sw-1 and
// csv- to keep the counts apart.
const WritingCommand kWritingCommands[] = {
    {"inventory_save_device",
     [](int p, int c) { return device_args("dev-" + tag(p, c)); },
     "SELECT COUNT(*) FROM devices WHERE hostname LIKE 'dev-%'", 1},
    // Host names that differ only in punctuation give one slug: each program's device takes
    // the next free suffix.
    {"inventory_save_device",
     [](int p, int c) {
       // Program 1, call 2 gives "sw..___1". The 32 names all differ, yet compete for the same
       // slug, so a suffix handed out twice would lower the count of distinct ids.
       return device_args("sw" + std::string(p + 1, '.') + std::string(c + 1, '_') + "1");
     },
     "SELECT COUNT(DISTINCT id) FROM devices WHERE id = 'sw-1' OR id LIKE 'sw-1-%'", 1},
    {"inventory_import_devices_csv", csv_args,
     "SELECT COUNT(*) FROM devices WHERE hostname LIKE 'csv-%'", kCsvRows},
    // The same label in every program: each gets an id of its own.
    {"credential_create", [](int, int) { return std::string(R"({"label":"Shared login"})"); },
     "SELECT COUNT(DISTINCT id) FROM credentials WHERE label = 'Shared login'", 1},
    {"session_history_save",
     [](int p, int c) {
       // Each session carries one command, and the query counts the command rows, so a session
       // stored without its command also shows up as a loss.
       return R"({"session":{"id":"rec-)" + tag(p, c) +
              R"(","deviceId":"r1","hostname":"r1","managementIp":"10.0.0.1","vendor":"v",)"
              R"("role":"pe","location":"Lab","startedAt":"2024-05-01T10:00:00.000Z",)"
              R"("status":"connected","commands":[{"command":"show clock",)"
              R"("timestamp":"2024-05-01T10:00:01.000Z","output":"ok","outputBytes":2,)"
              R"("outputTruncated":false}]}})";
     },
     "SELECT COUNT(*) FROM session_history_commands WHERE session_id LIKE 'rec-%'", 1},
    {"operational_timeline_record",
     [](int p, int c) {
       return R"({"event":{"workSessionId":"ws-inc-1","eventType":"command_executed",)"
              R"("summary":")" + tag(p, c) + R"(","command":"show clock"}})";
     },
     "SELECT COUNT(*) FROM operational_timeline_events WHERE work_session_id = 'ws-inc-1' "
     "AND event_type = 'command_executed'", 1},
};

// Each program runs every command of the table in turn, so that different writes meet.
std::vector<InvokeCall> calls_of(int process) {
  // The table is the inner loop: a program makes 8 rounds of 6 different writes, 48 calls, instead
  // of finishing one kind before the next.
  std::vector<InvokeCall> calls;
  for (int call = 0; call < kCallsPerCommand; ++call) {
    for (const WritingCommand& command : kWritingCommands) {
      calls.push_back({command.cmd, command.args(process, call)});
    }
  }
  return calls;
}

TEST(ConcurrentWriters, ProgramsWritingAtOnceLoseNothing) {
  testing::TempAppDir dir;
  const auto data_home = dir.root() / "share";
  // Done by one program before the others start, as the timeline events need a work session to
  // refer to.
  ASSERT_TRUE(testing::invoke_once(data_home, "work_session_create",
                                   R"({"request":{"sessionType":"troubleshooting",)"
                                   R"("reference":"INC-1","customer":"Acme","circuitService":"C",)"
                                   R"("product":"IP","objective":"Fix","engineer":"Eve"}})")
                  .ok);

  // Sized up front so that each thread fills its own element without a lock; growing the vector
  // while they run would move the elements.
  std::vector<std::vector<InvokeAnswer>> answers(kProcesses);
  std::vector<std::thread> programs;
  for (int process = 0; process < kProcesses; ++process) {
    // process is captured by value because the loop variable changes while the thread runs.
    programs.emplace_back([&, process] {
      answers[process] = testing::run_halvion_invoke(data_home, calls_of(process));
    });
  }
  for (std::thread& program : programs) program.join();

  for (int process = 0; process < kProcesses; ++process) {
    // calls_of builds the same list again, so answer i can be matched with the command that caused
    // it. The size check must come before the indexing.
    const std::vector<InvokeCall> calls = calls_of(process);
    ASSERT_EQ(answers[process].size(), calls.size());
    for (std::size_t i = 0; i < calls.size(); ++i) {
      EXPECT_TRUE(answers[process][i].ok) << calls[i].cmd << ": " << answers[process][i];
    }
  }
  auto connection = open_inventory_database(dir);
  ASSERT_TRUE(connection.ok()) << connection.error();
  for (const WritingCommand& command : kWritingCommands) {
    // Equality catches lost rows as well as doubled ones: 32 for the single-row commands, 800 for
    // the import.
    EXPECT_EQ(testing::value(*connection, command.count_sql),
              std::to_string(kProcesses * kCallsPerCommand * command.rows_per_call))
        << command.cmd << ": " << command.count_sql;
  }
}

}  // namespace
}  // namespace halvion
