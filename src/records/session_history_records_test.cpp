// Session history records: their written forms, the text readers of the export import, the
// value readers of session_history_save and the output summary column of timeline events.
#include "records/engine/record.h"
#include "records/session_history_records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "records/json/json_value_writer.h"
#include "records/records_test_support.h"

namespace halvion {
namespace {

using testing_support::json;
using testing_support::keys_of;
using testing_support::read_whole_text;

// Positional, in declaration order: 3 lines, 120 bytes, then output, error, warning, truncated.
// The four flags alternate true and false, so a writer or reader that swaps two neighbours gives a
// different result. Several tests below spell these values out and must change along with them.
SessionCommandOutputSummary sample_summary() { return {3, 120, true, false, true, false}; }

// Gives each of the fourteen fields a value other than its default, so a field lost between a
// writer and a reader makes the round trip comparison fail.
SessionHistoryCommandRecord full_command() {
  SessionHistoryCommandRecord command;
  command.work_session_id = "ws-incident";
  command.command = "show version";
  // The tab and carriage return must be escaped in JSON text, as must the escape bytes, line ends
  // and quotes further down.
  command.raw_input = "show ver\t\r";
  command.submitted_command = "show version";
  command.normalized_command = "show version";
  command.normalization_confidence = 0.65;
  command.parser_version = "capture-2";
  // A hex escape takes in every hex digit that follows it; here the bracket ends it after 1b. Text
  // starting with a digit or a letter from a to f would need a literal of its own.
  command.raw_terminal_output = "\x1b[1mCisco\x1b[0m\r\n";
  command.timestamp = "2026-03-01T10:00:00.000Z";
  command.ended_at = "2026-03-01T10:00:01.250Z";
  command.output = "Cisco IOS \"XE\"\n";
  // Set by hand to match the output above: 14 characters, counting spaces and quotes, plus the
  // line feed make 15.
  command.output_bytes = 15;
  command.output_truncated = true;
  command.output_summary = sample_summary();
  return command;
}

// One session with every field set and two commands: the full one at index 0 and, at index 1, one
// that keeps its defaults apart from command and timestamp. The value tree test relies on that
// order.
SessionHistoryRecord full_history() {
  SessionHistoryRecord history;
  history.id = "history-1";
  history.work_session_id = "ws-incident";
  history.device_id = "r1";
  history.hostname = "r1.lab";
  history.management_ip = "10.0.0.1";
  history.vendor = "Cisco";
  history.role = "core";
  history.location = "Lisbon";
  history.started_at = "2026-03-01T09:59:00.000Z";
  history.ended_at = "2026-03-01T10:05:00.000Z";
  history.status = "ended";
  // A line of JSON held as plain text: its quotes and line feed have to come back unchanged, not
  // as a nested object.
  history.raw_terminal_stream = "{\"timestamp\":\"t\",\"direction\":\"input\",\"data\":\"a\"}\n";
  SessionHistoryCommandRecord bare;
  bare.command = "exit";
  bare.timestamp = "2026-03-01T10:04:00.000Z";
  history.commands = {full_command(), bare};
  return history;
}

// Compares whole texts, so the key order, which is that of the field table and not alphabetical,
// is part of the check. Absent optional fields are written as null and empty texts as "", rather
// than left out.
TEST(SessionHistoryWriters, CompactTextsOfTheParts) {
  std::string summary;
  serialize_session_command_output_summary(sample_summary(), summary);
  EXPECT_EQ(summary,
            R"({"outputLines":3,"outputBytes":120,"hasOutput":true,"hasError":false,)"
            R"("hasWarning":true,"truncated":false})");

  SessionHistoryCommandRecord command;
  command.command = "ping";
  command.timestamp = "t0";
  command.output = "";
  // The byte count is signed, and the writer puts out -1 as it stands.
  command.output_bytes = -1;
  std::string out;
  append_record_compact(out, command);
  EXPECT_EQ(out,
            R"({"workSessionId":null,"command":"ping","rawInput":"","submittedCommand":"",)"
            R"("normalizedCommand":"","normalizationConfidence":null,"parserVersion":"",)"
            R"("rawTerminalOutput":"","timestamp":"t0","endedAt":null,"output":"",)"
            R"("outputBytes":-1,"outputTruncated":false,"outputSummary":null})");

  // A finite confidence keeps its decimal point even when whole, so 1.0 is not written as 1. JSON
  // has no number for infinity or NaN, and both become null. Each expected piece includes the
  // comma after the value: without it, 0.65 would also be found in 0.651.
  const std::vector<std::pair<double, std::string>> confidences = {
      {1.0, R"("normalizationConfidence":1.0,)"},
      {0.65, R"("normalizationConfidence":0.65,)"},
      {std::numeric_limits<double>::infinity(), R"("normalizationConfidence":null,)"},
      {std::nan(""), R"("normalizationConfidence":null,)"},
  };
  for (const auto& [confidence, expected] : confidences) {
    command.normalization_confidence = confidence;
    // The buffer is reused; clearing it keeps the text of an earlier confidence from satisfying
    // the search for this one.
    out.clear();
    append_record_compact(out, command);
    EXPECT_NE(out.find(expected), std::string::npos) << out;
  }

  EXPECT_EQ(record_to_compact_json(std::vector<SessionHistoryRecord>{}), "[]");
}

// The pretty form indents by two spaces, keeps an empty list on its line as [] and puts no line
// end after the closing brace. A reset optional shows as null, while a cleared text shows as "".
TEST(SessionHistoryWriters, PrettyHistoryWithoutCommands) {
  SessionHistoryRecord history = full_history();
  history.work_session_id.reset();
  history.ended_at.reset();
  history.raw_terminal_stream.clear();
  history.commands.clear();
  std::string out;
  append_record_pretty(out, history);
  EXPECT_EQ(out,
            "{\n"
            "  \"id\": \"history-1\",\n"
            "  \"workSessionId\": null,\n"
            "  \"deviceId\": \"r1\",\n"
            "  \"hostname\": \"r1.lab\",\n"
            "  \"managementIp\": \"10.0.0.1\",\n"
            "  \"vendor\": \"Cisco\",\n"
            "  \"role\": \"core\",\n"
            "  \"location\": \"Lisbon\",\n"
            "  \"startedAt\": \"2026-03-01T09:59:00.000Z\",\n"
            "  \"endedAt\": null,\n"
            "  \"status\": \"ended\",\n"
            "  \"rawTerminalStream\": \"\",\n"
            "  \"commands\": []\n"
            "}");
}

// A value tree orders members by the bytes of their keys, unlike the text writers, which follow
// the field table. So outputBytes comes before outputLines here, though the compact text has them
// the other way round, and normalizationConfidence comes before normalizedCommand because a sorts
// before e where they first differ.
TEST(SessionHistoryWriters, ValueTreesKeepTheirKeysInByteOrder) {
  using Keys = std::vector<std::string>;
  EXPECT_EQ(keys_of(record_to_value(sample_summary())),
            (Keys{"hasError", "hasOutput", "hasWarning", "outputBytes", "outputLines", "truncated"}));
  EXPECT_EQ(keys_of(record_to_value(full_command())),
            (Keys{"command", "endedAt", "normalizationConfidence", "normalizedCommand", "output",
                  "outputBytes", "outputSummary", "outputTruncated", "parserVersion", "rawInput",
                  "rawTerminalOutput", "submittedCommand", "timestamp", "workSessionId"}));
  const JsonValue history = record_to_value(full_history());
  EXPECT_EQ(keys_of(history),
            (Keys{"commands", "deviceId", "endedAt", "hostname", "id", "location", "managementIp",
                  "rawTerminalStream", "role", "startedAt", "status", "vendor", "workSessionId"}));
  // Nested records are value trees too, and an absent value is null.
  const JsonValue& bare = history.as_object().find("commands")->as_array()[1];
  EXPECT_EQ(write_json_compact(*bare.as_object().find("outputSummary")), "null");
  // Index 0 is the full command. Its summary carries the values of sample_summary, in sorted order
  // at this nested level too.
  EXPECT_EQ(write_json_compact(*history.as_object().find("commands")->as_array()[0]
                                    .as_object().find("outputSummary")),
            R"({"hasError":false,"hasOutput":true,"hasWarning":true,"outputBytes":120,)"
            R"("outputLines":3,"truncated":false})");
}

// Sends the full session through three roads and compares whole records each time. The defaulted
// operator== goes down into the commands and their summaries, so one wrong field at any depth
// fails the test. The confidence 0.65 is compared exactly, so its written digits must read back to
// the same double.
TEST(SessionHistoryRoundTrip, WrittenThenReadBackEqual) {
  const SessionHistoryRecord history = full_history();
  std::string compact;
  append_record_compact(compact, history);
  Result<SessionHistoryRecord> from_compact =
      read_whole_text(compact, read_record_from_text<SessionHistoryRecord>);
  // Stops the test before the result is dereferenced, since a failed read has no record to
  // compare. The error is streamed only when the check fails.
  ASSERT_TRUE(from_compact.ok()) << from_compact.error();
  EXPECT_EQ(*from_compact, history);

  std::string pretty;
  append_record_pretty(pretty, history);
  Result<SessionHistoryRecord> from_pretty =
      read_whole_text(pretty, read_record_from_text<SessionHistoryRecord>);
  ASSERT_TRUE(from_pretty.ok()) << from_pretty.error();
  EXPECT_EQ(*from_pretty, history);

  // The save command's road: the same text as a value tree, both forms.
  Result<SessionHistoryRecord> from_value =
      read_record_from_json_value<SessionHistoryRecord>(json(compact));
  ASSERT_TRUE(from_value.ok()) << from_value.error();
  EXPECT_EQ(*from_value, history);

  // A confidence that is not finite is written as null and comes back absent.
  SessionHistoryCommandRecord command = full_command();
  command.normalization_confidence = std::numeric_limits<double>::infinity();
  std::string text;
  append_record_compact(text, command);
  Result<SessionHistoryCommandRecord> back =
      read_whole_text(text, read_record_from_text<SessionHistoryCommandRecord>);
  ASSERT_TRUE(back.ok()) << back.error();
  // Comparing whole records would fail here, as the original still holds infinity.
  EXPECT_FALSE(back->normalization_confidence.has_value());
}

// Reads the smallest accepted object, then one with explicit nulls and the key work_session_id.
// Both must give the same record: null for an optional field equals leaving it out, and the snake
// case spelling matches no field, so ws-1 is skipped. The last two literals join into one text, so
// the loop runs twice.
TEST(SessionHistoryFromText, AMinimalCommandTakesItsDefaults) {
  for (const std::string& text : std::vector<std::string>{
        R"({"command":"c","timestamp":"t","output":"o","outputBytes":-1,"outputTruncated":true})",
        R"({"command":"c","timestamp":"t","output":"o","outputBytes":-1,"outputTruncated":true,)"
        R"("normalizationConfidence":null,"outputSummary":null,"work_session_id":"ws-1"})"}) {
    Result<SessionHistoryCommandRecord> command =
        read_whole_text(text, read_record_from_text<SessionHistoryCommandRecord>);
    ASSERT_TRUE(command.ok()) << command.error();
    SessionHistoryCommandRecord expected;
    expected.command = "c";
    expected.timestamp = "t";
    expected.output = "o";
    expected.output_bytes = -1;
    expected.output_truncated = true;
    EXPECT_EQ(*command, expected) << text;
  }
  // The whole number 1 is accepted as a confidence and becomes 1.0, and a summary inside an object
  // may itself be an array in field order. Comparing the optional with a plain value also fails if
  // the optional is empty.
  Result<SessionHistoryCommandRecord> whole = read_whole_text(
      R"({"command":"c","timestamp":"t","output":"o","outputBytes":0,"outputTruncated":false,)"
      R"("normalizationConfidence":1,"outputSummary":[1,2,false,false,false,true]})",
      read_record_from_text<SessionHistoryCommandRecord>);
  ASSERT_TRUE(whole.ok()) << whole.error();
  EXPECT_EQ(whole->normalization_confidence, 1.0);
  EXPECT_EQ(whole->output_summary, (SessionCommandOutputSummary{1, 2, false, false, false, true}));
}

// Messages of the text readers end with a position. A missing field is known only at the closing
// brace, once all keys have been seen: in the first text that is column 68, its full length. When
// several are missing, the first in field table order is named, so the second text, lacking both
// command and timestamp, reports command.
TEST(SessionHistoryFromText, FaultsAndTheirPositions) {
  // A defaulted text may be left out but not be null; column 99 is the end of that null. The
  // second endedAt is refused at its key, column 108, before its value is read and although the
  // first was null. A fifteenth array element counts as trailing characters at its own column, 57,
  // where the value reader reports a length instead.
  const std::vector<std::pair<std::string, std::string>> commands = {
      {R"({"command":"c","output":"o","outputBytes":2,"outputTruncated":false})",
       "missing field `timestamp` at line 1 column 68"},
      {R"({"output":"o","outputBytes":2,"outputTruncated":false})",
       "missing field `command` at line 1 column 54"},
      {R"({"command":"c","timestamp":"t","output":"o","outputBytes":2,"outputTruncated":false,"rawInput":null})",
       "invalid type: null, expected a string at line 1 column 99"},
      {R"({"command":"c","timestamp":"t","endedAt":null,"output":"o","outputBytes":2,"outputTruncated":false,"endedAt":"x"})",
       "duplicate field `endedAt` at line 1 column 108"},
      {R"([null,"c","","","",null,"","","t",null,"o",2,false])",
       "invalid length 13, expected struct SessionHistoryCommandRecord with 14 elements at line 1 column 51"},
      {R"([null,"c","a","b","n"])",
       "invalid length 8, expected struct SessionHistoryCommandRecord with 14 elements at line 1 column 22"},
      {R"([null,"c","","","",null,"","","t",null,"o",2,false,null,1])",
       "trailing characters at line 1 column 57"},
  };
  for (const auto& [text, message] : commands) {
    Result<SessionHistoryCommandRecord> command =
        read_whole_text(text, read_record_from_text<SessionHistoryCommandRecord>);
    // Leaves the whole test at the first text that is wrongly accepted, as there is no error to
    // compare. A wrong message only marks a failure and the loop goes on; the streamed text tells
    // which case it was.
    ASSERT_FALSE(command.ok()) << text;
    EXPECT_EQ(command.error(), message) << text;
  }

  // Left without a closing brace so that each case can add its own commands member. Its 141
  // characters explain the columns below: a brace added directly lands on 142, and a null for
  // commands ends at 157.
  const std::string head =
      R"({"id":"h1","deviceId":"d1","hostname":"r1","managementIp":"10.0.0.1","vendor":"v",)"
      R"("role":"r","location":"l","startedAt":"s","status":"active")";
  // Both arrays report length 12, though one has 12 elements and the other 11: rawTerminalStream
  // at index 11 may be left off, so the first field really lacking is commands at index 12.
  // Columns 65 and 56 are their closing brackets. The command without a timestamp is reported at
  // its own closing brace, 169, not at that of the session.
  const std::vector<std::pair<std::string, std::string>> histories = {
      {head + "}", "missing field `commands` at line 1 column 142"},
      {head + R"(,"commands":null})",
       "invalid type: null, expected a sequence at line 1 column 157"},
      {head + R"(,"commands":[{"command":"c"}]})", "missing field `timestamp` at line 1 column 169"},
      {R"(["h1",null,"d1","r1","ip","v","r","l","s",null,"active","stream"])",
       "invalid length 12, expected struct SessionHistoryRecord with 13 elements at line 1 column 65"},
      {R"(["h1",null,"d1","r1","ip","v","r","l","s",null,"active"])",
       "invalid length 12, expected struct SessionHistoryRecord with 13 elements at line 1 column 56"},
      {R"("h1")", "invalid type: string \"h1\", expected struct SessionHistoryRecord at line 1 column 4"},
  };
  for (const auto& [text, message] : histories) {
    Result<SessionHistoryRecord> history =
        read_whole_text(text, read_record_from_text<SessionHistoryRecord>);
    ASSERT_FALSE(history.ok()) << text;
    EXPECT_EQ(history.error(), message) << text;
  }

  // The session id stays absent although the text has work_session_id, because an unmatched key is
  // skipped, not refused.
  Result<SessionHistoryRecord> minimal = read_whole_text(
      head + R"(,"work_session_id":"ws-1","commands":[]})", read_record_from_text<SessionHistoryRecord>);
  ASSERT_TRUE(minimal.ok()) << minimal.error();
  EXPECT_EQ(minimal->raw_terminal_stream, "");
  EXPECT_FALSE(minimal->work_session_id.has_value());
  EXPECT_TRUE(minimal->commands.empty());
}

// One bad element turns the whole list into an error, so the good command before the null is not
// handed out. The fault is placed at the end of that null, column 89. An object in place of a list
// is refused before its brace is consumed, hence column 0.
TEST(SessionHistoryFromText, ListsFailWhole) {
  JsonTextInput empty("[]");
  Result<std::vector<SessionHistoryRecord>> none = read_kind_from_text<std::vector<SessionHistoryRecord>>(empty);
  ASSERT_TRUE(none.ok()) << none.error();
  EXPECT_TRUE(none->empty());

  JsonTextInput bad(R"([{"command":"c","timestamp":"t","output":"","outputBytes":0,"outputTruncated":false},null])");
  Result<std::vector<SessionHistoryCommandRecord>> commands =
      read_kind_from_text<std::vector<SessionHistoryCommandRecord>>(bad);
  ASSERT_FALSE(commands.ok());
  EXPECT_EQ(commands.error(),
            "invalid type: null, expected struct SessionHistoryCommandRecord at line 1 column 89");

  JsonTextInput not_a_list("{}");
  Result<std::vector<SessionHistoryRecord>> histories =
      read_kind_from_text<std::vector<SessionHistoryRecord>>(not_a_list);
  ASSERT_FALSE(histories.ok());
  EXPECT_EQ(histories.error(), "invalid type: map, expected a sequence at line 1 column 0");
}

// Text that starts with n is read as null, so nul and nil fail as broken literals, while true and
// the short array get the messages of the record reader. Empty input is a fault, not an absent
// value.
TEST(SessionHistoryFromText, OptionalSummary) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"null", ""},
      {"nul", "EOF while parsing a value at line 1 column 3"},
      {"nil", "expected ident at line 1 column 2"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {"true", "invalid type: boolean `true`, expected struct SessionCommandOutputSummary at line 1 column 4"},
      {"[3,120,true]",
       "invalid length 3, expected struct SessionCommandOutputSummary with 6 elements at line 1 column 12"},
  };
  for (const auto& [text, message] : cases) {
    JsonTextInput in(text);
    Result<std::optional<SessionCommandOutputSummary>> summary =
        read_kind_from_text<std::optional<SessionCommandOutputSummary>>(in);
    // An empty message marks the one text that has to succeed: null gives neither a summary nor an
    // error.
    if (message.empty()) {
      ASSERT_TRUE(summary.ok()) << text << ": " << summary.error();
      EXPECT_FALSE(summary->has_value());
    } else {
      ASSERT_FALSE(summary.ok()) << text;
      EXPECT_EQ(summary.error(), message) << text;
    }
  }
}

// The column must hold exactly one summary; whitespace around it is accepted, and so is the array
// form with all six elements. Null is a fault here, though the optional reader above takes it,
// because the column is read as a plain summary. Cutting the valid text at 40 characters ends
// inside the key hasOutput, and a repeated outputLines fails even with the same value.
TEST(TimelineOutputSummaryColumn, AnyFaultGivesNoSummary) {
  const std::string valid =
      R"({"outputLines":3,"outputBytes":120,"hasOutput":true,"hasError":false,"hasWarning":true,"truncated":false})";
  for (const std::string& text :
       std::vector<std::string>{valid, " \r\n" + valid + " \t\n", "\n[3,120,true,false,true,false]\n"}) {
    EXPECT_EQ(parse_timeline_output_summary_column(text), sample_summary()) << text;
  }
  const std::string without_warning =
      R"({"outputLines":3,"outputBytes":120,"hasOutput":true,"hasError":false,"truncated":false})";
  for (const std::string& text :
       std::vector<std::string>{"", "  \n", "null", valid.substr(0, 40), without_warning, valid + "x",
                                valid + valid, R"({"outputLines":3,"outputLines":3})"}) {
    EXPECT_EQ(parse_timeline_output_summary_column(text), std::nullopt) << text;
  }
  // The whole-text reader itself reports why.
  Result<SessionCommandOutputSummary> trailing = parse_record_text<SessionCommandOutputSummary>(valid + " x");
  ASSERT_FALSE(trailing.ok());
  // The valid text is 105 characters long, so the space is column 106 and the x is 107: whitespace
  // is skipped before the fault is placed.
  EXPECT_EQ(trailing.error(), "trailing characters at line 1 column 107");
}

// These messages carry no position, as the reader starts from a tree and not from text. Members
// that are present are checked before missing ones are looked for: an object holding only
// outputBytes 1.5 complains about the type, not about outputLines. The empty object names
// outputLines, the first in the field table.
TEST(SessionHistoryFromValue, SummaryFaults) {
  // The large integer is one above the signed 64-bit maximum, 9223372036854775807. A floating
  // point number is refused even when whole, so 1.0 fails as 1.5 does. In an array, an element's
  // own fault comes before the length: the text "3" is reported although four elements are missing
  // too.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"outputLines":3,"outputBytes":120,"hasOutput":true,"hasError":false,"truncated":false})",
       "missing field `hasWarning`"},
      {"{}", "missing field `outputLines`"},
      {R"({"outputBytes":9223372036854775808})", "invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"outputBytes":1.0})", "invalid type: floating point `1.0`, expected i64"},
      {R"({"outputBytes":1.5})", "invalid type: floating point `1.5`, expected i64"},
      {R"({"outputBytes":"120"})", "invalid type: string \"120\", expected i64"},
      {R"({"hasError":1})", "invalid type: integer `1`, expected a boolean"},
      {R"({"truncated":null})", "invalid type: null, expected a boolean"},
      // Members are visited in byte order of their keys: hasError before outputBytes.
      {R"({"outputBytes":"x","hasError":"y"})", "invalid type: string \"y\", expected a boolean"},
      {"[3,120,true]", "invalid length 3, expected struct SessionCommandOutputSummary with 6 elements"},
      {"[3,120,true,false,true,false,1]", "invalid length 7, expected fewer elements in array"},
      {R"(["3",120])", "invalid type: string \"3\", expected i64"},
  };
  for (const auto& [text, message] : cases) {
    const JsonValue value = json(text);
    // Every text in the table is an object or an array, so whatever is not an object can be taken
    // as an array.
    Result<SessionCommandOutputSummary> summary =
        value.is_object() ? read_record_from_object<SessionCommandOutputSummary>(value.as_object())
                          : read_record_from_array<SessionCommandOutputSummary>(value.as_array());
    ASSERT_FALSE(summary.ok()) << text;
    EXPECT_EQ(summary.error(), message) << text;
  }
  // The temporary tree lives until the end of this full expression, long enough for the read, and
  // the summary holds only numbers and flags, so nothing in it can point into the tree. A negative
  // byte count is accepted.
  Result<SessionCommandOutputSummary> negative = read_record_from_object<SessionCommandOutputSummary>(json(R"({"outputLines":0,"outputBytes":-1,"hasOutput":false,"hasError":false,"hasWarning":false,"truncated":false})")
          .as_object());
  ASSERT_TRUE(negative.ok()) << negative.error();
  EXPECT_EQ(negative->output_bytes, -1);
}

// Array elements go to fields by index, and the reported length is the index of the first field
// that could not be filled, not the number of elements. Indices 2 to 7 are defaulted fields, so 2,
// 5 and 8 elements all get as far as timestamp and report 8. Optional fields may be null but not
// left off: 0 elements stop at workSessionId, 9 at endedAt, 13 at outputSummary.
TEST(SessionHistoryFromValue, CommandArrayLengths) {
  // Fifteen elements, one more than the record has fields; the last serves as the surplus one. A
  // count in the table must not exceed fifteen, since the loop indexes without a bounds check.
  const std::vector<std::string> elements = {
      "null", R"("c")", R"("ri")", R"("sc")", R"("nc")", "0.65", R"("pv")", R"("rto")", R"("t")",
      "null", R"("o")", "2", "false", "null", "null"};
  const std::vector<std::pair<std::size_t, std::string>> cases = {
      {0, "invalid length 0, expected struct SessionHistoryCommandRecord with 14 elements"},
      {1, "invalid length 1, expected struct SessionHistoryCommandRecord with 14 elements"},
      {2, "invalid length 8, expected struct SessionHistoryCommandRecord with 14 elements"},
      {5, "invalid length 8, expected struct SessionHistoryCommandRecord with 14 elements"},
      {8, "invalid length 8, expected struct SessionHistoryCommandRecord with 14 elements"},
      {9, "invalid length 9, expected struct SessionHistoryCommandRecord with 14 elements"},
      {13, "invalid length 13, expected struct SessionHistoryCommandRecord with 14 elements"},
      {14, ""},
      {15, "invalid length 15, expected fewer elements in array"},
  };
  for (const auto& [count, message] : cases) {
    std::string text = "[";
    // The comma goes before each element but the first, so count 2 gives [null,"c"] and count 0
    // gives [].
    for (std::size_t i = 0; i < count; ++i) text += (i ? "," : "") + elements[i];
    text += "]";
    Result<SessionHistoryCommandRecord> command =
        read_record_from_array<SessionHistoryCommandRecord>(json(text).as_array());
    if (message.empty()) {
      ASSERT_TRUE(command.ok()) << text << ": " << command.error();
      EXPECT_EQ(command->normalization_confidence, 0.65);
      EXPECT_EQ(command->parser_version, "pv");
    } else {
      ASSERT_FALSE(command.ok()) << text;
      EXPECT_EQ(command.error(), message) << text;
    }
  }
  // An element present before the end fails first.
  Result<SessionHistoryCommandRecord> early = read_record_from_array<SessionHistoryCommandRecord>(json("[5,\"c\"]").as_array());
  ASSERT_FALSE(early.ok());
  // By length alone these two elements would have reported 8, as in the table above.
  EXPECT_EQ(early.error(), "invalid type: integer `5`, expected a string");
}

// Uses the entry that takes a value of any shape, so a bare text is refused by its type. A fault
// in one command fails the whole session: two good commands do not save it from the third, and the
// message does not say which command was at fault.
TEST(SessionHistoryFromValue, SessionFaults) {
  // Unlike the head in the text test, this one has no opening brace, so a case can also reuse just
  // a part of it.
  const std::string head =
      R"("id":"h1","deviceId":"d1","hostname":"r1","managementIp":"ip","vendor":"v",)"
      R"("role":"r","location":"l","startedAt":"s","status":"active")";
  const std::string good_command =
      R"({"command":"c","timestamp":"t","output":"","outputBytes":0,"outputTruncated":false})";
  // The Hostname case takes the head from managementIp on, which drops id, deviceId and hostname,
  // then puts the first two back. Only hostname is lacking, and the capitalised key does not stand
  // in for it. The array of 10 stops at status, index 10; those of 11 and 12 both stop at
  // commands, index 12.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"{" + head + "}", "missing field `commands`"},
      {"{" + head + R"(,"commands":null})", "invalid type: null, expected a sequence"},
      {"{" + head + R"(,"commands":{}})", "invalid type: map, expected a sequence"},
      {"{" + head + R"(,"commands":[)" + good_command + "," + good_command +
           R"(,{"command":"c","output":"","outputBytes":0,"outputTruncated":false}]})",
       "missing field `timestamp`"},
      {"{" + head + R"(,"commands":[null]})",
       "invalid type: null, expected struct SessionHistoryCommandRecord"},
      // commands sorts before id, so its fault comes first.
      {R"({"id":5,"commands":[{}]})", "missing field `command`"},
      {R"({"Hostname":"r1",)" + head.substr(head.find(R"("managementIp")")) + R"(,"id":"h1","deviceId":"d1","commands":[]})",
       "missing field `hostname`"},
      {R"(["h1",null,"d1","r1","ip","v","r","l","s",null])",
       "invalid length 10, expected struct SessionHistoryRecord with 13 elements"},
      {R"(["h1",null,"d1","r1","ip","v","r","l","s",null,"active"])",
       "invalid length 12, expected struct SessionHistoryRecord with 13 elements"},
      {R"(["h1",null,"d1","r1","ip","v","r","l","s",null,"active","stream"])",
       "invalid length 12, expected struct SessionHistoryRecord with 13 elements"},
      {R"(["h1",null,"d1","r1","ip","v","r","l","s",null,"active","stream",[],1])",
       "invalid length 14, expected fewer elements in array"},
      {R"("h1")", "invalid type: string \"h1\", expected struct SessionHistoryRecord"},
  };
  for (const auto& [text, message] : cases) {
    Result<SessionHistoryRecord> history = read_record_from_json_value<SessionHistoryRecord>(json(text));
    ASSERT_FALSE(history.ok()) << text;
    EXPECT_EQ(history.error(), message) << text;
  }

  // An unknown member is skipped at whatever depth it nests; the null inside it does no harm.
  Result<SessionHistoryRecord> minimal = read_record_from_json_value<SessionHistoryRecord>(json("{" + head + R"(,"commands":[],"extra":{"deep":[1,2,{"x":null}]}})"));
  ASSERT_TRUE(minimal.ok()) << minimal.error();
  EXPECT_EQ(minimal->raw_terminal_stream, "");
  EXPECT_FALSE(minimal->work_session_id.has_value());
  EXPECT_FALSE(minimal->ended_at.has_value());

  // Elements of one list may differ in form: the first is an object, the second an array with all
  // fourteen elements.
  Result<std::vector<SessionHistoryCommandRecord>> list =
      read_kind_from_json_value<std::vector<SessionHistoryCommandRecord>>(json(
          "[" + good_command + ",[null,\"c2\",\"\",\"\",\"\",null,\"\",\"\",\"t\",null,\"\",0,false,null]]"));
  ASSERT_TRUE(list.ok()) << list.error();
  // Must stop the test on a wrong size, since index 1 is read next without a check.
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[1].command, "c2");
}

// The matcher gives a key's zero-based place in the field table, or -1 when none fits; case and
// underscores count. These numbers pin the table's order: inserting or moving a field in
// describe_record shifts them, and with them which array element goes to which field.
TEST(SessionHistoryKeys, MatchersAreExact) {
  EXPECT_EQ(match_field(kRecordTable<SessionHistoryRecord>, "id"), 0);
  EXPECT_EQ(match_field(kRecordTable<SessionHistoryRecord>, "commands"), 12);
  EXPECT_EQ(match_field(kRecordTable<SessionHistoryRecord>, "work_session_id"), -1);
  EXPECT_EQ(match_field(kRecordTable<SessionHistoryCommandRecord>, "outputSummary"), 13);
  EXPECT_EQ(match_field(kRecordTable<SessionHistoryCommandRecord>, "OutputSummary"), -1);
}

}  // namespace
}  // namespace halvion
