// The raw terminal stream judged by its joined lines: a line typed (and echoed) one character a
// chunk, pieces of several lines in one chunk, backspaces, lines that are not chunks; and the
// trace itself, in which neither a typed marker line nor a secret typed at a prompt survives.
#include "cloud/raw_stream_redaction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cloud/operational_trace_observed_data.h"
#include "records/json/json_value.h"
#include "records/json/json_value_reader.h"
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

std::vector<std::string> data_of(std::string_view stream, std::string_view direction) {
  std::vector<std::string> data;
  std::size_t start = 0;
  while (start < stream.size()) {
    std::size_t end = stream.find('\n', start);
    if (end == std::string_view::npos) end = stream.size();
    Result<JsonValue> line = parse_json_value(stream.substr(start, end - start));
    if (line.ok() && line->is_object() &&
        line->as_object().find("direction")->as_string() == direction) {
      data.push_back(line->as_object().find("data")->as_string());
    }
    start = end + 1;
  }
  return data;
}

std::string joined(const std::vector<std::string>& pieces) {
  std::string text;
  for (const std::string& piece : pieces) text += piece;
  return text;
}

TEST(RawStreamRedaction, ALineTypedAndEchoedACharacterAtATimeIsReplacedInEveryChunk) {
  const std::string stream = chunk("output", "edge-1(config)#") +
                             typed_and_echoed("username admin password Pl4nted9") +
                             chunk("output", "edge-1(config)#") + typed_and_echoed("end");
  const std::optional<std::string> redacted =
      redact_raw_terminal_stream(stream, SensitiveTextRedactor());
  ASSERT_TRUE(redacted.has_value());
  const std::vector<std::string> input = data_of(*redacted, "input");
  const std::vector<std::string> output = data_of(*redacted, "output");
  // 32 characters, then CR; then "end" and CR, untouched.
  ASSERT_EQ(input.size(), 37u);
  for (std::size_t i = 0; i < 32; ++i) EXPECT_EQ(input[i], kRedacted) << i;
  EXPECT_EQ(input[32], "\r");
  EXPECT_EQ(joined({input.begin() + 33, input.end()}), "end\r");
  // The prompt that began the line is part of it; the line end and the next line stay.
  EXPECT_EQ(output.front(), kRedacted);
  EXPECT_EQ(output[33], "\r\n");
  EXPECT_EQ(joined({output.begin() + 34, output.end()}), "edge-1(config)#end\r\n");
  EXPECT_EQ(redacted->find("Pl4nted9"), std::string::npos);
  // Every stream line is still a chunk of the page's form, and the stream still ends in LF.
  EXPECT_EQ(redacted->back(), '\n');
  EXPECT_EQ(data_of(*redacted, "input").size() + data_of(*redacted, "output").size(),
            static_cast<std::size_t>(std::count(redacted->begin(), redacted->end(), '\n')));
}

TEST(RawStreamRedaction, LinesAreJudgedAsTypedAndWithBackspacesApplied) {
  const SensitiveTextRedactor redactor({"hunter22"});
  struct {
    const char* what;
    std::string stream;
    bool redacted;
  } cases[] = {
      {"a typed secret", one_by_one("input", "hunter22\r"), true},
      {"a marker put together by a backspace", one_by_one("input", "passw\x7fword\r"), true},
      {"a marker typed and then taken back", one_by_one("input", "secret\x15ls\r"), true},
      {"a marker split by an arrow key", chunk("input", "tok") + chunk("input", "\x1b[D") +
                                             chunk("input", "en\r"),
       true},
      {"escape sequences of the echo", chunk("output", "\x1b[32mcred") +
                                           chunk("output", "\x1b]0;title\aential\x1b[0m"),
       true},
      {"an innocent line", one_by_one("input", "show ip route\r"), false},
      {"the two directions are separate lines", chunk("input", "pass") + chunk("output", "word"),
       false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(redact_raw_terminal_stream(c.stream, redactor).has_value(), c.redacted) << c.what;
  }
}

TEST(RawStreamRedaction, OnlyThePiecesOfTheSensitiveLineInAChunkAreReplaced) {
  const std::string stream = chunk("output", "line one\r\nenable secret 5 x\r\nline three");
  const std::optional<std::string> redacted =
      redact_raw_terminal_stream(stream, SensitiveTextRedactor());
  ASSERT_TRUE(redacted.has_value());
  EXPECT_EQ(data_of(*redacted, "output"),
            std::vector<std::string>{std::string("line one\r\n") + kRedacted + "\r\nline three"});
}

TEST(RawStreamRedaction, AStreamWithoutSensitiveLinesOrNotOfChunksIsJudgedByLine) {
  EXPECT_FALSE(redact_raw_terminal_stream("", SensitiveTextRedactor()).has_value());
  EXPECT_FALSE(redact_raw_terminal_stream(typed_and_echoed("show version"), SensitiveTextRedactor())
                   .has_value());
  EXPECT_EQ(redact_raw_terminal_stream("$ su\nEnter passcode:\nhunter22\n# ",
                                       SensitiveTextRedactor({"hunter22"})),
            std::string("$ su\nEnter passcode:\n") + kRedacted + "\n# ");
  // A line of another form (a fourth member) is not read as a chunk.
  EXPECT_EQ(redact_raw_terminal_stream(
                R"({"timestamp":"t","direction":"input","data":"secret","x":1})" "\n",
                SensitiveTextRedactor()),
            std::string(kRedacted) + "\n");
}

// The whole section: a marker line typed one character at a time and a password typed at a
// "Password:" prompt leave no trace of themselves, neither whole nor put together.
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
  package.session_history = {recording};

  std::string text;
  append_operational_trace_observed_data(text, package);
  for (std::string_view planted : {"Pl4nted9", "Hunt3rK2x"}) {
    EXPECT_EQ(text.find(planted), std::string::npos) << planted;
  }
  // Put together: the data of every chunk of every stream in the section, in order.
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
  EXPECT_EQ(stream, snapshot);
  for (std::string_view direction : {"input", "output"}) {
    const std::string together = joined(data_of(stream, direction));
    EXPECT_EQ(together.find("Pl4nted9"), std::string::npos) << direction;
    EXPECT_EQ(together.find("Hunt3rK2x"), std::string::npos) << direction;
    EXPECT_EQ(together.find("password"), std::string::npos) << direction;
  }
  EXPECT_NE(joined(data_of(stream, "input")).find("enable\r"), std::string::npos);
}

}  // namespace
}  // namespace halvion
