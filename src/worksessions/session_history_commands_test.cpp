// The session history commands end to end: the real program over a real database file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/testing/inventory_database_test_fixture.h"
#include "store/testing/sql_probe.h"
#include "worksessions/activity_lists.h"
#include "worksessions/testing/work_session_invoke_fixture.h"

namespace halvion {
namespace {

using testing::answered;
using testing::failed;
using testing::InvokeAnswer;
// Drives the commands through invoke() and reads the tables behind them with rows(), so a test can
// check both what the page is answered and what was stored.
class SessionHistoryCommands : public testing::WorkSessionInvokeTest {
 protected:
  // What recording `id` reads back as: its stream, then each stored command's number, text and
  // raw output.
  std::vector<std::string> stored_recording(const std::string& id) {
    const InvokeAnswer got = invoke("session_history_get", R"({"sessionHistoryId":")" + id + "\"}");
    std::vector<std::string> found =
        rows("SELECT command_index, command, raw_terminal_output FROM session_history_commands "
             "WHERE session_id = '" + id + "' ORDER BY command_index");
    // The searched key with its colon and opening quote is 21 characters long, so from + 21 is the
    // first character of the stream and the next quote ends it. The result stops before that
    // closing quote, as in "rawTerminalStream":"a , which is how the expected values below are
    // written. Streams used with this helper must hold no quote. When the key is missing, the
    // whole answer goes in first, so a failed comparison shows the error text.
    const std::size_t from = got.text.find(R"("rawTerminalStream":")");
    found.insert(found.begin(),
                 from == std::string::npos
                     ? got.text
                     : got.text.substr(from, got.text.find('"', from + 21) - from));
    return found;
  }
};

// One command typed at `timestamp`; `more` adds keys (",\"workSessionId\":\"ws\"").
std::string command_json(const std::string& command, const std::string& more = "",
                         const std::string& timestamp = "2024-05-01T10:00:01.000Z") {
  // The texts are pasted into the JSON unescaped, so a caller writes a tab as the two characters
  // \t. The default timestamp is one second after the default start of a Recording, and "ok"
  // matches its outputBytes of 2.
  return R"({"command":")" + command + R"(","timestamp":")" + timestamp +
         R"(","output":"ok","outputBytes":2,"outputTruncated":false)" + more + "}";
}

// The parts of a session that the tests vary. The defaults make a recording that saves
// successfully, with no Work Session, no stream and no commands, so a test names only the fields
// it is about. The entries of commands are finished JSON objects from command_json or
// command_with_raw.
struct Recording {
  std::string id = "rec-1";
  std::string hostname = "core-r1";
  std::string started_at = "2024-05-01T10:00:00.000Z";
  std::string more = "";  // further keys, each with its leading comma
  std::vector<std::string> commands = {};
};

// `more_args`: further arguments beside the session, each with its leading comma.
std::string save_args(const Recording& recording, const std::string& more_args = "") {
  std::string commands;
  // The comma goes in front of each entry once some text has been gathered, so an empty list gives
  // "commands":[] and the last entry has no trailing comma.
  for (const std::string& command : recording.commands) {
    commands += (commands.empty() ? "" : ",") + command;
  }
  // recording.more lands inside the session object, just before its commands, while more_args
  // lands after that object closes. A key put in the wrong one would be sent at the wrong level of
  // the request.
  return R"({"session":{"id":")" + recording.id + R"(","deviceId":"r1","hostname":")" +
         recording.hostname +
         R"(","managementIp":"10.0.0.1","vendor":"Nokia","role":"pe","location":"Lab",)"
         R"("startedAt":")" + recording.started_at + R"(","status":"connected")" +
         recording.more + R"(,"commands":[)" + commands + "]}" + more_args + "}";
}

// Several cases break more than one rule at once, so the error that comes back shows which check
// runs first.
TEST_F(SessionHistoryCommands, SaveChecksEverythingInOrderBeforeWritingAnything) {
  // The last two arguments add a column and its value to the insert: this Work Session ended at
  // 12:00:00, and `late` is five minutes after that.
  insert_work_session("done", "Completed", ", ended_at", ", '2024-05-01 12:00:00'");
  const std::string late = "2024-05-01T12:05:00.000Z";
  struct Case {
    Recording recording;
    std::string error;
  };
  // The first case has a blank id and a blank hostname and is answered for the id. The second uses
  // a no-break space, which counts as blank because trimming follows Unicode. In the third, the
  // command is typed too late for 'done' while the recording names a Work Session that does not
  // exist, and the answer is about the latter.
  const Case cases[] = {
      {{.id = "  ", .hostname = " "}, "Session history id is required."},
      {{.hostname = "\u00a0"}, "Session history hostname is required."},
      // The recording's own Work Session is judged before any command's.
      {{.more = R"(,"workSessionId":" ghost ")",
        .commands = {command_json("show clock", R"(,"workSessionId":"done")", late)}},
       "Work Session not found."},
      {{.started_at = late, .more = R"(,"workSessionId":"done")"},
       "Completed Work Sessions cannot receive new session history."},
      // Started before the end, one command typed after it: a blank command is judged too.
      {{.more = R"(,"workSessionId":"done")",
        .commands = {command_json("show clock", R"(,"workSessionId":"done")"),
                     command_json("  ", R"(,"workSessionId":" done ")", late)}},
       "Completed Work Sessions cannot receive new commands."},
      {{.commands = {command_json("show clock", R"(,"workSessionId":"ghost")")}},
       "Work Session not found."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(invoke("session_history_save", save_args(c.recording)), failed(c.error)) << c.error;
  }
  // Checked before the successful save below, which would add a row: six refused saves must have
  // left the table empty.
  EXPECT_EQ(rows("SELECT count(*) FROM session_history_sessions"), std::vector<std::string>{"0"});
  // At the end exactly, and with no Work Session at all, a save goes through.
  EXPECT_EQ(invoke("session_history_save",
                   save_args({.more = R"(,"workSessionId":"done")",
                              .commands = {command_json("show clock", R"(,"workSessionId":"done")",
                                                        "2024-05-01T12:00:00.000Z")}})),
            answered("null"));
}

// Finish writes ended_at to the whole second; the recording's last save, whose last command
// was typed in that second a moment after Finish, still lands.
TEST_F(SessionHistoryCommands, ACommandTypedInTheSecondOfFinishLandsWithItsRecording) {
  // No end time is given here; the status command that follows sets it.
  insert_work_session("ws", "Active");
  // Finish goes through the real command, not SQL, so that ended_at has exactly the form and
  // precision the program writes.
  ASSERT_TRUE(
      invoke("work_session_set_status", R"({"workSessionId":"ws","status":"Completed"})").ok);
  // ended_at comes from the running clock, so the test derives its times from the stored value.
  // The format is the page's, with milliseconds: for an end at 12:00:00, "+0.999 seconds" gives
  // 12:00:00.999Z and "+1 seconds" gives 12:00:01.000Z. The table holds one Work Session, so the
  // first row is the right one.
  const auto page_time = [&](const std::string& modifier) {
    return rows("SELECT strftime('%Y-%m-%dT%H:%M:%f', ended_at, '" + modifier +
                "') || 'Z' FROM work_sessions")
        .at(0);
  };
  const std::string in_that_second = page_time("+0.999 seconds");
  const std::string next_second = page_time("+1 seconds");
  const std::string in_ws = R"(,"workSessionId":"ws")";
  // The start and the first command keep their 2024 default times, well before the Finish made
  // just now, so only the last command tests the limit.
  EXPECT_EQ(invoke("session_history_save",
                   save_args({.more = in_ws,
                              .commands = {command_json("show clock", in_ws),
                                           command_json("exit", in_ws, in_that_second)}})),
            answered("null"))
      << in_that_second;
  // One millisecond later than the accepted time and already refused: the allowance ends with the
  // second in ended_at. The recording itself started in time, so the error is the one about
  // commands.
  EXPECT_EQ(invoke("session_history_save",
                   save_args({.id = "rec-2",
                              .more = in_ws,
                              .commands = {command_json("exit", in_ws, next_second)}})),
            failed("Completed Work Sessions cannot receive new commands."))
      << next_second;
  // Only the first recording's commands are there; the refused rec-2 left none behind.
  EXPECT_EQ(rows("SELECT command FROM session_history_commands ORDER BY command_index"),
            (std::vector<std::string>{"show clock", "exit"}));
}

TEST_F(SessionHistoryCommands, SaveTrimsIdentityTextsKeepsTerminalTextsAndNumbersAroundBlanks) {
  insert_work_session("ws-a", "Active");
  insert_work_session("ws-b", "Paused");
  // Blanks around each text tell the trimmed fields from the kept ones. The Work Session id,
  // command, submitted and normalized command, parser version and timestamp are stored trimmed;
  // the raw input, raw output, end time and output keep their blanks. Trimming touches the ends
  // only: "show  ip route" keeps its two inner spaces.
  const std::string first =
      R"({"workSessionId":" ws-b ","command":" show  ip route ","rawInput":" sh ip ro\t",)"
      R"("submittedCommand":" show ip route ","normalizedCommand":" show ip route ",)"
      R"("normalizationConfidence":0.75,"parserVersion":" p1 ","rawTerminalOutput":"\r\n raw ",)"
      R"("timestamp":" 2024-05-01T10:00:01.000Z ","endedAt":" 2024-05-01T10:00:02.000Z ",)"
      R"("output":" a \n","outputBytes":4,"outputTruncated":false})";
  // The second command decodes to blanks and a tab, so it is not stored, yet it uses up its
  // number: "exit" is third in the list and is stored with command_index 2, leaving a gap at 1.
  // The index is therefore the position in the list sent, not a count of stored rows.
  Recording recording{.id = " rec-1 ",
                      .hostname = " core-r1 ",
                      .started_at = " 2024-05-01T10:00:00.000Z ",
                      .more = R"(,"workSessionId":" ws-a ","endedAt":" later ",)"
                              R"("rawTerminalStream":" \u001b[0m stream ")",
                      .commands = {first, command_json(" \\t "), command_json("exit")}};
  ASSERT_EQ(invoke("session_history_save", save_args(recording)), answered("null"));

  // The id, Work Session id, hostname and start are trimmed, while the recording's end time and
  // raw stream are stored exactly as sent, blanks and escape sequence included.
  EXPECT_EQ(rows("SELECT id, work_session_id, hostname, started_at, ended_at, "
                 "raw_terminal_stream FROM session_history_sessions"),
            (std::vector<std::string>{
                "rec-1|ws-a|core-r1|2024-05-01T10:00:00.000Z| later | \x1b[0m stream "}));
  // The recording's Work Session is not copied down to commands without one of their own.
  EXPECT_EQ(rows("SELECT command_index, work_session_id, command, raw_input, submitted_command, "
                 "normalized_command, normalization_confidence, parser_version, "
                 "raw_terminal_output, timestamp, ended_at, output "
                 "FROM session_history_commands ORDER BY command_index"),
            (std::vector<std::string>{
                "0|ws-b|show  ip route| sh ip ro\t|show ip route|show ip route|0.75|p1|\r\n raw |"
                "2024-05-01T10:00:01.000Z| 2024-05-01T10:00:02.000Z | a \n",
                "2|NULL|exit||||NULL|||2024-05-01T10:00:01.000Z|NULL|ok"}));
}

// Without storedStreamBytes a save is a whole one: it replaces what is stored under the same id.
TEST_F(SessionHistoryCommands, SavingAgainReplacesTheCommandsAndKeepsWhenTheRecordingWasMade) {
  // Paused, not Active: a Work Session in this state still takes recordings.
  insert_work_session("ws", "Paused");
  ASSERT_EQ(invoke("session_history_save",
                   save_args({.more = R"(,"workSessionId":"ws")",
                              .commands = {command_json("one"), command_json("two"),
                                           command_json("three")}})),
            answered("null"));
  // Both stamps are set far into the past so that the second save's effect on each can be seen at
  // once, without waiting for the clock to move on.
  run_sql("UPDATE session_history_sessions SET created_at = '2000-01-01 00:00:00', "
          "updated_at = '2000-01-01 00:00:00'");
  // A blank Work Session id is none: stored NULL, and no Work Session is looked for.
  ASSERT_EQ(invoke("session_history_save",
                   save_args({.hostname = "renamed",
                              .more = R"(,"workSessionId":" \t")",
                              .commands = {command_json("four")}})),
            answered("null"));
  // created_at keeps the planted value while updated_at moves past it, so the existing row was
  // updated and not made anew. The two times can be compared as text because their format sorts by
  // time.
  EXPECT_EQ(rows("SELECT hostname, work_session_id, created_at, "
                 "updated_at > '2000-01-01 00:00:00' FROM session_history_sessions"),
            (std::vector<std::string>{"renamed|NULL|2000-01-01 00:00:00|1"}));
  // Three stored commands give way to the one sent, which is numbered from 0 again.
  EXPECT_EQ(rows("SELECT command_index, command FROM session_history_commands"),
            (std::vector<std::string>{"0|four"}));
}

TEST_F(SessionHistoryCommands, AGivenSummaryWinsAndOtherwiseOneIsMadeFromTheOutput) {
  // The summary contradicts the command on purpose: one byte of output against 900 bytes and 7
  // lines, and not truncated against truncated. The stored values then show which of the two was
  // used.
  const std::string given =
      R"({"command":"show log","timestamp":"t","output":"x","outputBytes":1,)"
      R"("outputTruncated":false,"outputSummary":{"outputLines":7,"outputBytes":900,)"
      R"("hasOutput":true,"hasError":true,"hasWarning":true,"truncated":true}})";
  // Two of the four lines are blank, so output_lines is 2. The text is 7 bytes long but is
  // reported as 11, and 11 is what gets stored: the byte count is taken from the command, not
  // measured, which matters when the output was truncated.
  const std::string made =
      R"({"command":"show ver","timestamp":"t","output":"a\n\n  \nb","outputBytes":11,)"
      R"("outputTruncated":true})";
  // A space, a newline and a no-break space are bytes but not output: the reported count of 4 is
  // stored, with 0 lines and has_output 0.
  const std::string blank_output =
      R"({"command":"clear","timestamp":"t","output":" \n\u00a0","outputBytes":4,)"
      R"("outputTruncated":false})";
  ASSERT_EQ(invoke("session_history_save", save_args({.commands = {given, made, blank_output}})),
            answered("null"));
  // One row per command in the order given, made, blank_output; the columns follow the SELECT, so
  // "2|11|1|0|0|1" is 2 lines, 11 bytes, output present, no error, no warning, truncated.
  EXPECT_EQ(rows("SELECT output_lines, output_bytes, has_output, has_error, has_warning, "
                 "output_truncated FROM session_history_commands ORDER BY command_index"),
            (std::vector<std::string>{"7|900|1|1|1|1", "2|11|1|0|0|1", "0|4|0|0|0|0"}));
  // Read back, the command's own byte count and flag are the summary's.
  const InvokeAnswer listed = invoke("session_history_list");
  ASSERT_TRUE(listed.ok) << listed.text;
  // The command was sent with outputBytes 1 and outputTruncated false. The text looked for runs
  // through neighbouring keys in sorted order, so a single match covers the command's own fields
  // and its summary.
  EXPECT_NE(listed.text.find(
                R"("output":"x","outputBytes":900,"outputSummary":{"hasError":true,)"
                R"("hasOutput":true,"hasWarning":true,"outputBytes":900,"outputLines":7,)"
                R"("truncated":true},"outputTruncated":true)"),
            std::string::npos)
      << listed.text;
}

// A command with its raw terminal output.
std::string command_with_raw(const std::string& command, const std::string& raw) {
  // An empty `raw` still sends the key. In a save that continues a stored one, this means there is
  // nothing to add to that command's stored raw output.
  return command_json(command, R"(,"rawTerminalOutput":")" + raw + "\"");
}

// A save with storedStreamBytes continues the stored recording: the number says how many stream
// bytes the page believes are stored, and the stream and raw outputs it sends are only what came
// since.
TEST_F(SessionHistoryCommands, ASaveThatContinuesTheStoredOneAppendsItsStreamAndRawOutput) {
  // "\u00e9" is two bytes: the stored length is counted in bytes.
  ASSERT_EQ(invoke("session_history_save",
                   save_args({.more = R"(,"rawTerminalStream":"one \u00e9\n")",
                              .commands = {command_with_raw("first", "f1 "),
                                           command_with_raw("second", "s1 "),
                                           command_with_raw("third", "t1 ")}})),
            answered("null"));
  // Planted so that the check below can tell an updated row from one made anew.
  run_sql("UPDATE session_history_sessions SET created_at = '2000-01-01 00:00:00'");
  const std::string ended = R"(,"status":"ended","endedAt":"2024-05-01T10:00:09.000Z")";
  // The stored stream "one é\n" is 3 + 1 + 2 + 1 = 7 bytes, so the request continues from 7.
  // Commands are matched by position and not by text: "second!" is number 1 and takes over the row
  // of "second", keeping its raw output "s1 " and adding "s2".
  ASSERT_EQ(invoke("session_history_save",
                   save_args({.hostname = "renamed",
                              .more = ended + R"(,"rawTerminalStream":"two\n")",
                              .commands = {command_with_raw("first", ""),
                                           command_with_raw("second!", "s2")}},
                             R"(,"storedStreamBytes":7)")),
            answered("null"));
  // The new bytes are written as a part of their own, after the row's stream moved to the
  // first; the stored recording reads whole.
  EXPECT_EQ(rows("SELECT hostname, status, ended_at, created_at, raw_terminal_stream "
                 "FROM session_history_sessions"),
            (std::vector<std::string>{
                "renamed|ended|2024-05-01T10:00:09.000Z|2000-01-01 00:00:00|"}));
  // stream_bytes is the running total up to the end of a part, not the part's own length: 7 for
  // the first, then 7 + 4 = 11 after "two\n". The last total is the number the next continuing
  // save has to give.
  EXPECT_EQ(rows("SELECT part_index, stream_bytes, data FROM session_history_stream_parts"),
            (std::vector<std::string>{"0|7|one \u00e9\n", "1|11|two\n"}));
  // The row's own stream is empty by now, so this text can only come from joining the parts in
  // order.
  EXPECT_NE(invoke("session_history_get", R"({"sessionHistoryId":"rec-1"})")
                .text.find(R"("rawTerminalStream":"one é\ntwo\n")"),
            std::string::npos);
  // The fields of each command are the new ones; the third, no longer listed, is gone.
  EXPECT_EQ(rows("SELECT command_index, command, raw_terminal_output "
                 "FROM session_history_commands ORDER BY command_index"),
            (std::vector<std::string>{"0|first|f1 ", "1|second!|s1 s2"}));
  // A new command of a continued save is stored whole.
  ASSERT_EQ(invoke("session_history_save",
                   save_args({.commands = {command_with_raw("first", ""),
                                           command_with_raw("second!", ""),
                                           command_with_raw("fourth", "n1")}},
                             R"(,"storedStreamBytes":11)")),
            answered("null"));
  // That save went on from 11 bytes and sent no stream. Number 2 had been freed when "third" was
  // dropped, so "fourth" starts with its own "n1" and takes over nothing from the old "t1 ". The
  // two empty raw outputs left the stored ones as they were.
  EXPECT_EQ(rows("SELECT command_index, raw_terminal_output FROM session_history_commands "
                 "ORDER BY command_index"),
            (std::vector<std::string>{"0|f1 ", "1|s1 s2", "2|n1"}));
}

// commandsFrom gives the number of the first command sent, so a long recording can be continued
// without sending its unchanged commands again.
TEST_F(SessionHistoryCommands, ASaveFromACommandNumberWritesOnlyThoseOnAndKeepsTheRest) {
  ASSERT_EQ(invoke("session_history_save",
                   save_args({.more = R"(,"rawTerminalStream":"s0 ")",
                              .commands = {command_with_raw("zero", "z"),
                                           command_with_raw("one", "o"),
                                           command_with_raw("two", "t"),
                                           command_with_raw("three", "h")}})),
            answered("null"));
  // A marker in each of the four rows: a save that writes a row replaces its updated_at, so the
  // rows still marked at the end are the ones no save wrote.
  run_sql("UPDATE session_history_commands SET updated_at = 'kept'");
  // `expected` has the form stored_recording returns: the stream first, then one line for each
  // stored command.
  struct Case {
    std::string what;
    std::string stream;
    std::vector<std::string> commands;
    std::string more_args;
    std::vector<std::string> expected;
  };
  // The cases run in order on the same recording, each starting from what the one before left.
  // Each of "s0 ", "s1 " and "s2 " is 3 bytes, hence the stored lengths 3, 6 and 9. With
  // commandsFrom 2, "two!" is number 2 and its raw output grows from "t" to "tt2". In the second
  // case 5 is one past the last stored number, so an empty list neither writes nor removes a
  // command. In the third, the list ends at number 1, so 2, 3 and 4 are removed.
  const std::vector<Case> cases = {
      {"the last two change and one is typed after them",
       "s1 ",
       {command_with_raw("two!", "t2"), command_with_raw("three", ""),
        command_with_raw("four", "f")},
       R"(,"storedStreamBytes":3,"commandsFrom":2)",
       {R"("rawTerminalStream":"s0 s1 )", "0|zero|z", "1|one|o", "2|two!|tt2", "3|three|h",
        "4|four|f"}},
      {"nothing changed: only the stream grows",
       "s2 ",
       {},
       R"(,"storedStreamBytes":6,"commandsFrom":5)",
       {R"("rawTerminalStream":"s0 s1 s2 )", "0|zero|z", "1|one|o", "2|two!|tt2", "3|three|h",
        "4|four|f"}},
      {"the list ends earlier: the stored ones past it go",
       "",
       {command_with_raw("one", "")},
       R"(,"storedStreamBytes":9,"commandsFrom":1)",
       {R"("rawTerminalStream":"s0 s1 s2 )", "0|zero|z", "1|one|o"}},
  };
  // ASSERT on the save, because a refused one would put the later cases out of step with their
  // stored lengths.
  for (const Case& c : cases) {
    ASSERT_EQ(invoke("session_history_save",
                     save_args({.more = R"(,"rawTerminalStream":")" + c.stream + "\"",
                                .commands = c.commands},
                               c.more_args)),
              answered("null"))
        << c.what;
    // The full recording is compared, so commands below commandsFrom are checked to be intact as
    // well as those that were sent.
    EXPECT_EQ(stored_recording("rec-1"), c.expected) << c.what;
  }
  // The saves started at 2, 5 and 1, so number 0 is the only one below all three.
  EXPECT_EQ(rows("SELECT command_index FROM session_history_commands WHERE updated_at = 'kept'"),
            (std::vector<std::string>{"0"}))
      << "the commands below the number are not written";
  // A number only continues a stored recording.
  EXPECT_EQ(invoke("session_history_save", save_args({.commands = {}}, R"(,"commandsFrom":0)")),
            failed("Session history save does not continue the stored recording."));
}

// Plays a page that keeps collecting after a failed save and sends the lot again from the last
// point that was answered.
TEST_F(SessionHistoryCommands, AFailedContinuingSaveIsResentWholeFromTheLastAnsweredOne) {
  ASSERT_EQ(invoke("session_history_save",
                   save_args({.more = R"(,"rawTerminalStream":"a ")",
                              .commands = {command_with_raw("one", "1")}})),
            answered("null"));
  // The disk refuses the next stream part: nothing of that save is stored.
  run_sql("CREATE TRIGGER refuse_part BEFORE INSERT ON session_history_stream_parts "
          "BEGIN SELECT RAISE(ABORT, 'disk trouble'); END");
  // The state after the last answered save: "a " is 2 bytes, and the commands are sent from number
  // 0. Both the failing save and the one after it use this same point, which holds only if the
  // failure stored nothing.
  const std::string from_last = R"(,"storedStreamBytes":2,"commandsFrom":0)";
  // The trigger hits the stream part alone, but the command changes of the same save have to be
  // undone with it.
  EXPECT_EQ(invoke("session_history_save",
                   save_args({.more = R"(,"rawTerminalStream":"b ")",
                              .commands = {command_with_raw("one", "2"),
                                           command_with_raw("two", "x")}},
                             from_last)),
            failed("Inventory database error: disk trouble"));
  // The raw output of "one" is still "1" and "two" does not exist, so neither the append nor the
  // new command survived.
  EXPECT_EQ(stored_recording("rec-1"),
            (std::vector<std::string>{R"("rawTerminalStream":"a )", "0|one|1"}));
  // Without the trigger the same stored length must be accepted again.
  run_sql("DROP TRIGGER refuse_part");
  // The next save (each invoke is a new program: this is also a save after a restart)
  // carries what the failed one did and what came since, from the same point.
  ASSERT_EQ(invoke("session_history_save",
                   save_args({.more = R"(,"rawTerminalStream":"b c ")",
                              .commands = {command_with_raw("one", "23"),
                                           command_with_raw("two", "xy")}},
                             from_last)),
            answered("null"));
  // "1" with "23" appended gives "123". Had the "2" of the failed save stayed behind, this would
  // read "1223", and a stored "b " would have made the length of 2 wrong.
  EXPECT_EQ(stored_recording("rec-1"),
            (std::vector<std::string>{R"("rawTerminalStream":"a b c )", "0|one|123", "1|two|xy"}));
  // A whole save replaces the parts as well.
  ASSERT_EQ(invoke("session_history_save",
                   save_args({.more = R"(,"rawTerminalStream":"whole")",
                              .commands = {command_with_raw("one", "w")}})),
            answered("null"));
  // The new stream and raw output stand alone here: with no stored length given, nothing is
  // appended to the old texts.
  EXPECT_EQ(stored_recording("rec-1"),
            (std::vector<std::string>{R"("rawTerminalStream":"whole)", "0|one|w"}));
  // A whole save puts its stream in the session row, so parts left over from earlier saves would
  // be joined to a stream they do not belong to.
  EXPECT_EQ(rows("SELECT data FROM session_history_stream_parts"), std::vector<std::string>{});
}

// The stored length is the check that page and database agree on where the recording stands; on a
// mismatch, appending would repeat or lose part of the stream.
TEST_F(SessionHistoryCommands, ASaveOutOfStepWithTheStoredRecordingWritesNothing) {
  ASSERT_EQ(invoke("session_history_save",
                   save_args({.more = R"(,"rawTerminalStream":"abc")",
                              .commands = {command_with_raw("first", "raw")}})),
            answered("null"));
  // SELECT * takes in every column, so the comparison at the end also notices a changed hostname,
  // status or stamp.
  const std::vector<std::string> before_sessions = rows("SELECT * FROM session_history_sessions");
  const std::vector<std::string> before_commands = rows("SELECT * FROM session_history_commands");
  // The stored stream "abc" is 3 bytes long, so 2 and 4 miss it by one on either side.
  struct Case {
    std::string id;
    std::string stored_bytes;
  };
  // Too short, too long, and a recording that is not stored at all (Clear took it).
  for (const Case& c : {Case{"rec-1", "2"}, Case{"rec-1", "4"}, Case{"rec-gone", "0"}}) {
    // The three mismatches share one error. A stored length of 0 for an unknown id is refused too:
    // a continuing save does not create a recording, so one that was cleared does not come back
    // with only its tail.
    EXPECT_EQ(invoke("session_history_save",
                     save_args({.id = c.id,
                                .hostname = "renamed",
                                .more = R"(,"rawTerminalStream":"def")",
                                .commands = {command_with_raw("first", "more")}},
                               R"(,"storedStreamBytes":)" + c.stored_bytes)),
              failed("Session history save does not continue the stored recording."))
        << c.id << " " << c.stored_bytes;
  }
  // The refused saves carried a new hostname, more stream and more raw output, none of which may
  // show.
  EXPECT_EQ(rows("SELECT * FROM session_history_sessions"), before_sessions);
  EXPECT_EQ(rows("SELECT * FROM session_history_commands"), before_commands);
}

// A whole save removes the old commands before the new ones can stand in their place, so a failure
// in between must bring the old ones back.
TEST_F(SessionHistoryCommands, ASaveFailingHalfwayLeavesTheEarlierRecordingAsItWas) {
  ASSERT_EQ(invoke("session_history_save",
                   save_args({.commands = {command_json("one"), command_json("two")}})),
            answered("null"));
  const std::vector<std::string> before_sessions = rows("SELECT * FROM session_history_sessions");
  const std::vector<std::string> before_commands = rows("SELECT * FROM session_history_commands");
  // Numbers 0 and 1 pass the trigger and number 2 is aborted, so the failure comes while the save
  // is partly done, not at its first command.
  run_sql("CREATE TRIGGER refuse_third BEFORE INSERT ON session_history_commands "
          "WHEN NEW.command_index = 2 BEGIN SELECT RAISE(ABORT, 'disk trouble'); END");
  // Three commands are needed to reach number 2. The trigger's own message comes back behind the
  // database error prefix.
  EXPECT_EQ(invoke("session_history_save",
                   save_args({.hostname = "renamed",
                              .commands = {command_json("a"), command_json("b"),
                                           command_json("c")}})),
            failed("Inventory database error: disk trouble"));
  // The old hostname is back, not "renamed".
  EXPECT_EQ(rows("SELECT * FROM session_history_sessions"), before_sessions);
  // "one" and "two" are back in place of "a" and "b", which had already passed the trigger.
  EXPECT_EQ(rows("SELECT * FROM session_history_commands"), before_commands);
}

// The limit is 20, so 21 recordings are saved and exactly one has to drop out.
TEST_F(SessionHistoryCommands, ListShowsTheTwentyLatestWithTheirCommandsInOrder) {
  std::vector<testing::InvokeCall> saves;
  // The number serves as id and as start second, so rec-10 is the oldest and rec-30 the latest.
  // Starting at 10 keeps every number at two digits, which a timestamp's seconds need and which
  // keeps text order and time order the same.
  for (int i = 10; i <= 30; ++i) {
    Recording recording{.id = "rec-" + std::to_string(i),
                        .started_at = "2024-05-01T10:00:" + std::to_string(i) + ".000Z"};
    // Only the latest recording gets commands, so a search for "first" or "third" in the answer
    // can match there alone. The empty one in the middle is not stored.
    if (i == 30) recording.commands = {command_json("first"), command_json(""),
                                       command_json("third")};
    saves.push_back({"session_history_save", save_args(recording)});
  }
  // The answers come back one per save; a refused save would make the count of 20 meaningless, so
  // the test stops at the first.
  for (const InvokeAnswer& answer : invoke(saves)) ASSERT_EQ(answer, answered("null"));
  const InvokeAnswer listed = invoke("session_history_list");
  ASSERT_TRUE(listed.ok) << listed.text;
  // Order is judged by where each id stands in the answer text: the later start has to come first.
  const std::size_t newest = listed.text.find(R"("id":"rec-30")");
  const std::size_t next = listed.text.find(R"("id":"rec-29")");
  EXPECT_LT(newest, next);
  EXPECT_EQ(listed.text.find(R"("id":"rec-10")"), std::string::npos) << "the 21st is left out";
  // rec-11 is the 20th from the latest, the last one inside the limit; with rec-10 absent, this
  // pins the limit from both sides.
  EXPECT_NE(listed.text.find(R"("id":"rec-11")"), std::string::npos);
  const std::size_t first = listed.text.find(R"("command":"first")");
  const std::size_t third = listed.text.find(R"("command":"third")");
  // Keys come sorted from the test driver: a recording's commands stand before its id.
  EXPECT_TRUE(first < third && third < newest && newest < next) << listed.text;
}

// The same 21 recordings as for the list, but here the one that drops out of it is the one read.
TEST_F(SessionHistoryCommands, GetReadsOneRecordingWhateverItsAgeWithItsRawTexts) {
  std::vector<testing::InvokeCall> saves;
  for (int i = 10; i <= 30; ++i) {
    // Each stream names its own number, so text from another recording in the answer would be
    // recognised.
    Recording recording{.id = "rec-" + std::to_string(i),
                        .started_at = "2024-05-01T10:00:" + std::to_string(i) + ".000Z",
                        .more = R"(,"rawTerminalStream":"stream of )" + std::to_string(i) + "\""};
    // The commands go to the oldest recording, the one past the list's limit, with raw output on
    // the first.
    if (i == 10) {
      recording.commands = {command_json("first", R"(,"rawTerminalOutput":"raw first")"),
                            command_json(""), command_json("third")};
    }
    saves.push_back({"session_history_save", save_args(recording)});
  }
  for (const InvokeAnswer& answer : invoke(saves)) ASSERT_EQ(answer, answered("null"));
  ASSERT_EQ(invoke("session_history_list").text.find(R"("id":"rec-10")"), std::string::npos)
      << "the oldest is past the list";

  // The id is sent with blanks around it and still finds rec-10, since the command trims it before
  // the lookup.
  const InvokeAnswer got = invoke("session_history_get", R"({"sessionHistoryId":" rec-10 "})");
  ASSERT_TRUE(got.ok) << got.text;
  EXPECT_NE(got.text.find(R"("id":"rec-10")"), std::string::npos) << got.text;
  EXPECT_NE(got.text.find(R"("rawTerminalStream":"stream of 10")"), std::string::npos) << got.text;
  EXPECT_NE(got.text.find(R"("rawTerminalOutput":"raw first")"), std::string::npos) << got.text;
  // Positions in the answer text stand for the order of the commands.
  const std::size_t first = got.text.find(R"("command":"first")");
  const std::size_t third = got.text.find(R"("command":"third")");
  // npos is the largest value of its type, so first < third would also hold with "third" missing;
  // that is why both are compared with npos as well.
  EXPECT_TRUE(first != std::string::npos && first < third && third != std::string::npos)
      << "the blank is not stored, the others keep their order: " << got.text;
  EXPECT_EQ(got.text.find("stream of 11"), std::string::npos) << "only that recording";

  // rec-9 was never saved, since the numbers start at 10.
  EXPECT_EQ(invoke("session_history_get", R"({"sessionHistoryId":"rec-9"})"),
            failed("Session History not found."));
  // Blanks trim to an empty id, which matches no row. Unlike the save, the read has no separate
  // message for a missing id.
  EXPECT_EQ(invoke("session_history_get", R"({"sessionHistoryId":"  "})"),
            failed("Session History not found."));
}

TEST_F(SessionHistoryCommands, DeleteTakesOneRecordingWithItsCommandsAndClearCountsThemAll) {
  // Clearing an empty table is a success that answers 0, where deleting an unknown id is an error.
  EXPECT_EQ(invoke("session_history_clear"), answered("0"));
  // The calls run in order. The first delete finds "a" in spite of the blanks, the second shows
  // that it is really gone, and Clear then has "b" and "c" left to count, so it answers 2.
  const auto answers = invoke({
      {"session_history_save", save_args({.id = "a", .commands = {command_json("one")}})},
      {"session_history_save", save_args({.id = "b"})},
      {"session_history_save", save_args({.id = "c"})},
      {"session_history_delete", R"({"sessionHistoryId":" a "})"},
      {"session_history_delete", R"({"sessionHistoryId":"a"})"},
      {"session_history_clear"},
  });
  EXPECT_EQ(answers, (std::vector<InvokeAnswer>{
                         answered("null"), answered("null"), answered("null"), answered("null"),
                         failed("Session History not found."), answered("2")}));
  // The only command belonged to "a", so no command outlives its recording.
  EXPECT_EQ(rows("SELECT count(*) FROM session_history_commands"), std::vector<std::string>{"0"});
}

// The selection for one Work Session, on a fixture of recordings made by SQL.
using SessionHistoryOfWorkSession = testing::InventoryDatabaseTest;

// Recordings of 'ws', of 'other' and of none, each with a raw stream, and commands naming one,
// the other or neither, two of them with raw output.
void insert_recordings_of_two_work_sessions(SqliteConnection& db) {
  // The start dates run from 'unrelated' (May 4) through 'foreign', 'legacy' and 'mixed' to
  // 'quiet' (April 30), which fixes the order expected later. 'legacy' has one command with an
  // empty Work Session id and one with NULL, and both count as naming none. Its number 1 is
  // inserted before its number 0, so reading them in order has to come from command_index and not
  // from the order of insertion. 'mixed' has an empty stream, so that case is covered beside the
  // filled ones.
  testing::run(db,
               "INSERT INTO work_sessions (id, session_type, reference, status) VALUES "
               "('ws', 'Troubleshooting', 'INC-1', 'Paused'), "
               "('other', 'Troubleshooting', 'INC-2', 'Paused');"
               "INSERT INTO session_history_sessions (id, work_session_id, device_id, hostname, "
               "management_ip, vendor, role, location, started_at, ended_at, status, "
               "raw_terminal_stream) VALUES "
               "('foreign', 'other', 'r1', 'R1', '10.0.0.1', 'v', 'r', 'l', '2024-05-03', NULL, "
               "'s', 'stream of foreign'),"
               "('legacy', 'ws', 'r2', 'R2', '10.0.0.2', 'v2', 'r2', 'l2', '2024-05-02', "
               "'2024-05-02T01', 'closed', 'stream of legacy'),"
               "('mixed', 'ws', 'r1', 'R1', '10.0.0.1', 'v', 'r', 'l', '2024-05-01', NULL, 's', "
               "''),"
               "('quiet', 'ws', 'r3', 'R3', '10.0.0.3', 'v', 'r', 'l', '2024-04-30', NULL, 's', "
               "'stream of quiet'),"
               "('unrelated', NULL, 'r1', 'R1', '10.0.0.1', 'v', 'r', 'l', '2024-05-04', NULL, "
               "'s', 'stream of unrelated');"
               "INSERT INTO session_history_commands (session_id, command_index, "
               "work_session_id, command, timestamp) VALUES "
               "('foreign', 0, 'other', 'f0', 't'), ('foreign', 2, NULL, 'f2', 't'),"
               "('legacy', 1, '', 'l1', 't'),"
               "('mixed', 0, NULL, 'm0', 't'), ('mixed', 1, 'other', 'm1', 't'),"
               "('unrelated', 0, NULL, 'u0', 't');"
               "INSERT INTO session_history_commands (session_id, command_index, "
               "work_session_id, command, raw_input, submitted_command, normalized_command, "
               "normalization_confidence, parser_version, raw_terminal_output, timestamp, "
               "ended_at, output, output_bytes, output_truncated, output_lines, has_output, "
               "has_error, has_warning) VALUES "
               "('foreign', 1, 'ws', 'f1', 'f1\r', 'f1 ', 'show f1', 0.5, 'p1', "
               "'raw output of f1', 't1', 't2', 'out f1', 6, 1, 1, 1, 1, 0),"
               "('legacy', 0, NULL, 'l0', 'l0\r', '', '', NULL, '', 'raw output of l0', 't', "
               "NULL, 'Password:', 9, 0, 1, 1, 0, 1),"
               "('mixed', 2, 'ws', 'm2', '', 'm2', 'm2', 1.0, 'p2', '', 't3', NULL, 'out m2', 6, "
               "0, 1, 1, 0, 0)");
}

// The line of each recording: its id and its commands.
std::vector<std::string> recordings_shown(const std::vector<SessionHistoryRecord>& sessions) {
  // A recording without commands still gives a line, such as "quiet:", so it can be told from one
  // that was not selected.
  std::vector<std::string> shown;
  for (const SessionHistoryRecord& session : sessions) {
    std::string line = session.id + ":";
    // Commands are added in the order the record holds them, so comparing the lines checks their
    // order too.
    for (const SessionHistoryCommandRecord& command : session.commands) line += " " + command.command;
    shown.push_back(line);
  }
  return shown;
}

TEST_F(SessionHistoryOfWorkSession, SelectsRecordingsAndCommandsByWhoseWorkTheyWere) {
  insert_recordings_of_two_work_sessions(db());
  // Which recordings and commands are selected must not depend on whether raw texts are wanted, so
  // both modes are held to the same expectation.
  for (const RawTerminalText raw : {RawTerminalText::included, RawTerminalText::left_out}) {
    auto sessions = session_history_list_for_work_session(db(), "ws", raw);
    ASSERT_TRUE(sessions.ok()) << sessions.error();
    // The latest start comes first. 'unrelated' is the latest of all but is missing, since neither
    // it nor its command names this Work Session.
    EXPECT_EQ(recordings_shown(*sessions),
              (std::vector<std::string>{
                  // Another Work Session's recording: only the command that names this one.
                  "foreign: f1",
                  // This one's, with no command naming any Work Session: all of them.
                  "legacy: l0 l1",
                  // This one's, with commands naming Work Sessions: only those naming it.
                  "mixed: m2",
                  // This one's, with no command at all.
                  "quiet:"}));
    // The id is compared as given, without trimming: " ws" matches nothing, and that is an empty
    // list, not an error.
    auto none = session_history_list_for_work_session(db(), " ws", raw);
    ASSERT_TRUE(none.ok()) << none.error();
    EXPECT_TRUE(none->empty());
  }
}

// Leaving the raw texts out changes nothing else: the same recordings and commands in the same
// order, every other field as the whole read gives it, and no raw stream or raw output.
TEST_F(SessionHistoryOfWorkSession, LeavingTheRawTextsOutKeepsAllElse) {
  insert_recordings_of_two_work_sessions(db());
  // Both reads are of the same unchanged database, so a difference between them comes from the
  // mode alone.
  auto whole = session_history_list_for_work_session(db(), "ws", RawTerminalText::included);
  auto light = session_history_list_for_work_session(db(), "ws", RawTerminalText::left_out);
  ASSERT_TRUE(whole.ok()) << whole.error();
  ASSERT_TRUE(light.ok()) << light.error();

  // Gathers the raw texts of the whole read as they are blanked. Without this, a whole read that
  // had lost them would still equal the light one and the test would pass.
  std::vector<std::string> raw_texts;
  // A copy of the whole read that the loop turns into what the light read should give.
  std::vector<SessionHistoryRecord> expected = *whole;
  for (SessionHistoryRecord& session : expected) {
    // Empty texts are not gathered, which is why 'mixed', with no stream, adds nothing to the
    // list.
    if (!session.raw_terminal_stream.empty()) raw_texts.push_back(session.raw_terminal_stream);
    session.raw_terminal_stream.clear();
    for (SessionHistoryCommandRecord& command : session.commands) {
      if (!command.raw_terminal_output.empty()) raw_texts.push_back(command.raw_terminal_output);
      // Only the raw output is cleared. The raw input, such as "f1\r", stays in the expectation,
      // so the light read must still bring it.
      command.raw_terminal_output.clear();
    }
  }
  // The whole read brings every raw text the selected rows hold.
  EXPECT_EQ(raw_texts,
            (std::vector<std::string>{"stream of foreign", "raw output of f1", "stream of legacy",
                                      "raw output of l0", "stream of quiet"}));
  // Compares complete records in order, so a field changed by the light read or a different order
  // of rows fails here.
  EXPECT_EQ(*light, expected);
}

}  // namespace
}  // namespace halvion
