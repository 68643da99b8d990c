// The raw terminal stream judged by its text and by its joined lines: a line typed (and echoed)
// one character a chunk, a word cut across chunks, backspaces, lines that are not chunks; and
// the trace itself, in which neither a typed marker line nor a secret typed at a prompt
// survives.
#include "cloud/raw_stream_redaction.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cloud/operational_trace_observed_data.h"
#include "records/json/json_value.h"
#include "records/json/json_writer.h"
#include "records/work_session_export.h"

namespace halvion {
namespace {

constexpr char kRedacted[] = "[redacted sensitive terminal text]";

std::string chunk(std::string_view direction, std::string_view data) {
  std::string line = R"({"timestamp":"2026-03-01T10:00:00.000Z","direction":")";
  line += direction;
  line += R"(","data":)";
  append_json_string(line, data);
  line += "}\n";
  return line;
}

// Each character of `text` a chunk of its own in `direction`.
std::string one_by_one(std::string_view direction, std::string_view text) {
  std::string stream;
  for (char c : text) stream += chunk(direction, std::string(1, c));
  return stream;
}

// A typed line and its echo, a character at a time, as the page writes a shell session.
std::string typed_and_echoed(std::string_view line) {
  std::string stream;
  for (char c : line) {
    stream += chunk("input", std::string(1, c));
    stream += chunk("output", std::string(1, c));
  }
  return stream + chunk("input", "\r") + chunk("output", "\r\n");
}

TEST(RawStreamRedaction, LinesAreJudgedAsTypedAndWithBackspacesApplied) {
  const SensitiveTextRedactor redactor({"hunter22"});
  struct {
    const char* what;
    std::string stream;
    bool sensitive;
  } cases[] = {
      {"a marker typed and echoed a character at a time",
       chunk("output", "edge-1(config)#") + typed_and_echoed("username admin password Pl4nted9"),
       true},
      {"a device's secret typed and echoed a character at a time",
       typed_and_echoed("snmp-server community Pl4ntedRO RO"), true},
      {"a key word cut across two chunks", chunk("output", " pre-sha") +
                                              chunk("output", "red-key ascii-text \"$9$x\";\r\n"),
       true},
      {"a typed secret", one_by_one("input", "hunter22\r"), true},
      {"a marker put together by a backspace", one_by_one("input", "passw\x7fword\r"), true},
      {"a marker typed and then taken back", one_by_one("input", "secret\x15ls\r"), true},
      {"a marker split by an arrow key", chunk("input", "tok") + chunk("input", "\x1b[D") +
                                             chunk("input", "en\r"),
       true},
      {"escape sequences of the echo", chunk("output", "\x1b[32mcred") +
                                           chunk("output", "\x1b]0;title\aential\x1b[0m"),
       true},
      {"a line that is not a chunk", "$ su\nEnter passcode:\nhunter22\n# ", true},
      {"an innocent session", chunk("output", "edge-1#") + typed_and_echoed("show ip route") +
                                  chunk("output", "O 10.0.0.0/8 [110/2] via 10.0.0.2\r\n"),
       false},
      {"the two directions are separate lines", chunk("input", "pass") + chunk("output", "word"),
       false},
      {"one line per line end, not one text", chunk("output", "key\r\n7 x\r\n"), false},
      {"empty", "", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(raw_terminal_stream_is_sensitive(c.stream, redactor), c.sensitive) << c.what;
  }
}

// The whole section: a marker line typed one character at a time and a password typed at a
// "Password:" prompt leave no trace of themselves; a stream without either goes as it was.
TEST(RawStreamRedaction, TheObservedDataHoldsNoTypedOrEchoedSecret) {
  WorkSessionExportPackage package;
  package.work_session.id = "ws-1";
  SessionHistoryRecord recording;
  recording.id = "rec-1";
  recording.raw_terminal_stream = typed_and_echoed("username admin password Pl4nted9") +
                                  typed_and_echoed("enable") + chunk("output", "Password: ") +
                                  one_by_one("input", "Hunt3rK2x\r") + chunk("output", "\r\n#");
  SessionHistoryCommandRecord first;
  first.command = first.submitted_command = first.normalized_command = "enable";
  first.output = "\r\nPassword: ";
  SessionHistoryCommandRecord second;
  second.command = second.submitted_command = second.normalized_command = "Hunt3rK2x";
  second.raw_input = "Hunt3rK2x\r";
  recording.commands = {first, second};
  SessionHistoryRecord innocent;
  innocent.id = "rec-2";
  innocent.raw_terminal_stream = typed_and_echoed("show ip route");
  package.session_history = {recording, innocent};

  std::string text;
  append_operational_trace_observed_data(text, package);
  for (std::string_view planted : {"Pl4nted9", "Hunt3rK2x"}) {
    EXPECT_EQ(text.find(planted), std::string::npos) << planted;
  }
  const JsonValue section = operational_trace_observed_data(package);
  const std::string& stream = section.as_object()
                                  .find("terminal_sessions")
                                  ->as_array()[0]
                                  .as_object()
                                  .find("raw_terminal_stream")
                                  ->as_string();
  const std::string& snapshot = section.as_object()
                                    .find("desktop_export_snapshot")
                                    ->as_object()
                                    .find("session_history")
                                    ->as_array()[0]
                                    .as_object()
                                    .find("rawTerminalStream")
                                    ->as_string();
  // The stream is replaced whole, in the terminal session and in the snapshot alike.
  EXPECT_EQ(stream, kRedacted);
  EXPECT_EQ(snapshot, kRedacted);
  EXPECT_EQ(section.as_object()
                .find("terminal_sessions")
                ->as_array()[1]
                .as_object()
                .find("raw_terminal_stream")
                ->as_string(),
            innocent.raw_terminal_stream);
}

// A command masked for a secret goes masked in every text that carries its line, however the
// line was made: mended with the cursor keys, completed by the device, in a short form.
TEST(RawStreamRedaction, AMaskedCommandLeavesItsLineInNoOtherField) {
  struct {
    const char* command;
    const char* raw_input;
    const char* planted;
  } cases[] = {
      {"enable secret Cf34Edit!",
       "enable scret Cf34Edit!\x1b[D\x1b[D\x1b[D\x1b[D\x1b[D\x1b[D\x1b[D\x1b[D\x1b[D\x1b[D\x1b[D"
       "\x1b[D\x1b[D\x1b[De\x1b[F\r",
       "Cf34Edit"},
      {"ip nhrp authentication Pl4ntedNh", "ip nhrp au\tPl4ntedNh\r", "Pl4ntedNh"},
      {"snmp-server comm Pl4ntedCo RO", "snmp-server comm Pl4ntedCo RO\r", "Pl4ntedCo"},
  };
  for (const auto& c : cases) {
    WorkSessionExportPackage package;
    package.work_session.id = "ws-1";
    SessionHistoryRecord recording;
    recording.id = "rec-1";
    SessionHistoryCommandRecord command;
    command.command = command.submitted_command = command.normalized_command = c.command;
    command.raw_input = c.raw_input;
    recording.commands = {command};
    package.session_history = {recording};
    std::string text;
    append_operational_trace_observed_data(text, package);
    EXPECT_EQ(text.find(c.planted), std::string::npos) << c.command;
  }
}

}  // namespace
}  // namespace halvion
