// The Operational Trace document without the network: observed and derived data of a small
// package against written-out compact text, the redaction rules, the derived output summary,
// the trace id, creation time and body envelope, and what is read from the back end's reply.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "cloud/operational_trace_derived_data.h"
#include "cloud/operational_trace_document.h"
#include "cloud/operational_trace_emission.h"
#include "cloud/operational_trace_observed_data.h"
#include "cloud/password_prompt.h"
#include "cloud/sensitive_text_redaction.h"
#include "records/json/json_value_reader.h"
#include "records/json/json_value_writer.h"
#include "records/work_session_export.h"

namespace halvion {
namespace {

// The written-out sections below spell this text out again instead of using the constant, so a
// change of the replacement has to be made in both places.
constexpr char kRedacted[] = "[redacted sensitive terminal text]";

// One recording on edge-1: "su" answered by a passcode prompt (no marker word), then the
// passcode typed, then a command with no stored summary; one evidence item quoting a secret.
constexpr char kPackage[] = R"({
  "schemaVersion": 1, "exportedAt": "2026-03-01T10:00:00.000Z",
  "workSession": {"id": "ws-7", "sessionType": "Troubleshooting", "reference": "INC-7",
    "customer": "Acme", "circuitService": "", "product": "", "objective": "Restore BGP",
    "engineer": "kim", "status": "Active", "startedAt": "2026-03-01 09:00:00",
    "linkedDevices": [{"deviceId": "dev-1", "hostname": "edge-1", "managementIp": "10.0.0.1",
      "terminalSessionId": "rec-1", "linkedAt": "2026-03-01 09:01:00"}]},
  "troubleshootingContext": null, "provisioningContext": null,
  "timelineEvents": [],
  "evidence": [{"id": "ev-1", "workSessionId": "ws-7", "deviceId": null, "hostname": null,
    "managementIp": null, "terminalSessionId": null, "sessionHistoryId": null,
    "command": "show run | include SECRET", "outputExcerpt": "enable secret 5 x",
    "note": "ok", "capturedAt": "2026-03-01 09:05:00"}],
  "sessionHistory": [{"id": "rec-1", "workSessionId": "ws-7", "deviceId": "dev-1",
    "hostname": "edge-1", "managementIp": "10.0.0.1", "vendor": "Acme", "role": "edge",
    "location": "lab", "startedAt": "2026-03-01 09:02:00", "endedAt": null, "status": "closed",
    "rawTerminalStream": "$ su\nEnter passcode:\nhunter22\n# ",
    "commands": [
      {"workSessionId": "ws-7", "command": "su", "rawInput": "su\r", "submittedCommand": "su",
       "normalizedCommand": "su", "normalizationConfidence": 0.5, "parserVersion": "p1",
       "rawTerminalOutput": "Enter passcode:", "timestamp": "t1", "endedAt": "t2",
       "output": "Enter passcode: \r\n", "outputBytes": 18, "outputTruncated": false,
       "outputSummary": {"outputLines": 1, "outputBytes": 18, "hasOutput": true,
         "hasError": false, "hasWarning": false, "truncated": false}},
      {"workSessionId": "ws-7", "command": "hunter22", "rawInput": "hunter22\r",
       "submittedCommand": "hunter22", "normalizedCommand": "hunter22",
       "parserVersion": "p1", "rawTerminalOutput": "", "timestamp": "t3", "endedAt": null,
       "output": "", "outputBytes": 0, "outputTruncated": false,
       "outputSummary": {"outputLines": 0, "outputBytes": 0, "hasOutput": false,
         "hasError": false, "hasWarning": false, "truncated": false}},
      {"workSessionId": null, "command": "id", "timestamp": "t4",
       "output": "uid=0\n\nok", "outputBytes": 10, "outputTruncated": true}
    ]}]
})";

// Gives each test its own freshly parsed package, which it may change without touching the others.
// When the fixture cannot be parsed, the failure is recorded and an empty package comes back.
WorkSessionExportPackage fixture_package() {
  Result<WorkSessionExportPackage> package = parse_work_session_export_package_json(kPackage);
  // ADD_FAILURE and not ASSERT_TRUE: the fatal assertions of GoogleTest return without a value, so
  // they do not compile in a function that returns a package.
  if (!package.ok()) ADD_FAILURE() << package.error();
  return package.ok() ? std::move(package).value() : WorkSessionExportPackage{};
}

// Reads text that a test holds to be valid JSON. A failed read marks the test as failed, prints
// the text and goes on with a default value, for the same reason as in fixture_package.
JsonValue json(std::string_view text) {
  Result<JsonValue> value = parse_json_value(text);
  if (!value.ok()) ADD_FAILURE() << value.error() << " in " << text;
  return value.ok() ? std::move(value).value() : JsonValue();
}

// Covers three kinds of command at once. "su" stays readable, because its output asks for a
// passcode, which is no marker word. "hunter22" follows that prompt, so its terminal texts are
// replaced, the empty ones and the parser version included. "id" has no stored summary and gets a
// derived one.
TEST(OperationalTraceObservedData, FixtureGivesTheWrittenSection) {
  // For "id" the derived summary has 3 lines for "uid=0\n\nok", the blank one counted. Its
  // outputBytes of 10 is the record's own count, not the length of the text, which is 9, and
  // truncated follows outputTruncated. The snapshot keeps the record as stored, with outputSummary
  // null. Fields that the fixture leaves out appear with their defaults, such as
  // activeDurationSeconds 0.
  const std::string expected =
      R"({"commands":[{"command":"su","derivation_use":["handoff","audit","compliance","topology",)"
      R"("documentation","troubleshooting_plan","analysis","hld","lld"],"device":"edge-1",)"
      R"("device_id":"dev-1","ended_at":"t2","hostname":"edge-1","input":"su","location":"lab",)"
      R"("management_ip":"10.0.0.1","normalization_confidence":0.5,"normalized_command":"su",)"
      R"("occurred_at":"t1","output":"Enter passcode: \r\n","output_bytes":18,"output_summary":{"hasError":false,)"
      R"("hasOutput":true,"hasWarning":false,"outputBytes":18,"outputLines":1,"truncated":false},)"
      R"("output_truncated":false,"parser_version":"p1","raw_terminal_output":"Enter passcode:",)"
      R"("role":"edge","terminal_session_id":"rec-1","timestamp":"t1","type":"command_observation",)"
      R"("vendor":"Acme","work_session_id":"ws-7"},{"command":"[redacted sensitive terminal text]",)"
      R"("derivation_use":["handoff","audit","compliance","topology","documentation","troubleshooting_plan",)"
      R"("analysis","hld","lld"],"device":"edge-1","device_id":"dev-1","ended_at":null,"hostname":"edge-1",)"
      R"("input":"[redacted sensitive terminal text]","location":"lab","management_ip":"10.0.0.1",)"
      R"("normalization_confidence":null,"normalized_command":"[redacted sensitive terminal text]",)"
      R"("occurred_at":"t3","output":"[redacted sensitive terminal text]",)"
      R"("output_bytes":0,"output_summary":{"hasError":false,"hasOutput":false,"hasWarning":false,)"
      R"("outputBytes":0,"outputLines":0,"truncated":false},"output_truncated":false,"parser_version":"[redacted sensitive terminal text]",)"
      R"("raw_terminal_output":"[redacted sensitive terminal text]","role":"edge","terminal_session_id":"rec-1",)"
      R"("timestamp":"t3","type":"command_observation","vendor":"Acme",)"
      R"("work_session_id":"ws-7"},{"command":"id","derivation_use":["handoff",)"
      R"("audit","compliance","topology","documentation","troubleshooting_plan","analysis",)"
      R"("hld","lld"],"device":"edge-1","device_id":"dev-1","ended_at":null,"hostname":"edge-1",)"
      R"("input":"","location":"lab","management_ip":"10.0.0.1","normalization_confidence":null,)"
      R"("normalized_command":"","occurred_at":"t4","output":"uid=0\n\nok","output_bytes":10,)"
      R"("output_summary":{"hasError":false,"hasOutput":true,"hasWarning":false,"outputBytes":10,)"
      R"("outputLines":3,"truncated":true},"output_truncated":true,"parser_version":"","raw_terminal_output":"",)"
      R"("role":"edge","terminal_session_id":"rec-1","timestamp":"t4","type":"command_observation",)"
      R"("vendor":"Acme","work_session_id":null}],"contexts":{"provisioning":null,"troubleshooting":null},)"
      R"("desktop_export_snapshot":{"evidence":[{"capturedAt":"2026-03-01 09:05:00","command":"[redacted sensitive terminal text]",)"
      R"("deviceId":null,"hostname":null,"id":"ev-1","managementIp":null,"note":"ok","outputExcerpt":"[redacted sensitive terminal text]",)"
      R"("sessionHistoryId":null,"terminalSessionId":null,"workSessionId":"ws-7"}],"exported_at":"2026-03-01T10:00:00.000Z",)"
      R"("provisioning_context":null,"schema_version":1,"session_history":[{"commands":[{"command":"su",)"
      R"("endedAt":"t2","normalizationConfidence":0.5,"normalizedCommand":"su","output":"Enter passcode: \r\n",)"
      R"("outputBytes":18,"outputSummary":{"hasError":false,"hasOutput":true,"hasWarning":false,)"
      R"("outputBytes":18,"outputLines":1,"truncated":false},"outputTruncated":false,"parserVersion":"p1",)"
      R"("rawInput":"su\r","rawTerminalOutput":"Enter passcode:","submittedCommand":"su",)"
      R"("timestamp":"t1","workSessionId":"ws-7"},{"command":"[redacted sensitive terminal text]",)"
      R"("endedAt":null,"normalizationConfidence":null,"normalizedCommand":"[redacted sensitive terminal text]",)"
      R"("output":"[redacted sensitive terminal text]","outputBytes":0,"outputSummary":{"hasError":false,)"
      R"("hasOutput":false,"hasWarning":false,"outputBytes":0,"outputLines":0,"truncated":false},)"
      R"("outputTruncated":false,"parserVersion":"[redacted sensitive terminal text]","rawInput":"[redacted sensitive terminal text]",)"
      R"("rawTerminalOutput":"[redacted sensitive terminal text]","submittedCommand":"[redacted sensitive terminal text]",)"
      R"("timestamp":"t3","workSessionId":"ws-7"},)"
      R"({"command":"id","endedAt":null,"normalizationConfidence":null,"normalizedCommand":"",)"
      R"("output":"uid=0\n\nok","outputBytes":10,"outputSummary":null,"outputTruncated":true,)"
      R"("parserVersion":"","rawInput":"","rawTerminalOutput":"","submittedCommand":"","timestamp":"t4",)"
      R"("workSessionId":null}],"deviceId":"dev-1","endedAt":null,"hostname":"edge-1","id":"rec-1",)"
      R"("location":"lab","managementIp":"10.0.0.1",)"
      R"("rawTerminalStream":"[redacted sensitive terminal text]",)"
      R"("role":"edge","startedAt":"2026-03-01 09:02:00","status":"closed","vendor":"Acme",)"
      R"("workSessionId":"ws-7"}],"timeline_events":[],"troubleshooting_context":null,"work_session":{"activeDurationSeconds":0,)"
      R"("archivedAt":null,"backendWorkSessionId":null,"circuitService":"","cloudSyncStatus":"",)"
      R"("cloudWorkspaceId":null,"cloudWorkspaceName":null,"createdAt":"","customer":"Acme",)"
      R"("endedAt":null,"engineer":"kim","id":"ws-7","lastCloudTraceEmittedAt":null,"lastCloudTraceId":null,)"
      R"("lastCloudTraceRecordId":null,"lastCloudTraceRevision":null,"lastCloudTraceSha256":null,)"
      R"("lastSyncedAt":null,"linkedDevices":[{"deviceId":"dev-1","hostname":"edge-1","linkedAt":"2026-03-01 09:01:00",)"
      R"("managementIp":"10.0.0.1","terminalSessionId":"rec-1"}],"objective":"Restore BGP",)"
      R"("pausedAt":null,"product":"","reference":"INC-7","sessionType":"Troubleshooting",)"
      R"("startedAt":"2026-03-01 09:00:00","status":"Active","syncEnabled":false,"updatedAt":""}},)"
      R"("devices":[{"deviceId":"dev-1","hostname":"edge-1","linkedAt":"2026-03-01 09:01:00",)"
      R"("managementIp":"10.0.0.1","terminalSessionId":"rec-1"}],"evidence":[{"capturedAt":"2026-03-01 09:05:00",)"
      R"("command":"[redacted sensitive terminal text]","deviceId":null,"hostname":null,"id":"ev-1",)"
      R"("managementIp":null,"note":"ok","outputExcerpt":"[redacted sensitive terminal text]",)"
      R"("sessionHistoryId":null,"terminalSessionId":null,"workSessionId":"ws-7"}],"scope":"single_work_session",)"
      R"("terminal_sessions":[{"command_count":3,"device_id":"dev-1","ended_at":null,"hostname":"edge-1",)"
      R"("id":"rec-1","location":"lab","management_ip":"10.0.0.1",)"
      R"("raw_terminal_stream":"[redacted sensitive terminal text]",)"
      R"("role":"edge","started_at":"2026-03-01 09:02:00","status":"closed","vendor":"Acme",)"
      R"("work_session_id":"ws-7"}],"timeline_events":[],"work_session":{"activeDurationSeconds":0,)"
      R"("archivedAt":null,"backendWorkSessionId":null,"circuitService":"","cloudSyncStatus":"",)"
      R"("cloudWorkspaceId":null,"cloudWorkspaceName":null,"createdAt":"","customer":"Acme",)"
      R"("endedAt":null,"engineer":"kim","id":"ws-7","lastCloudTraceEmittedAt":null,"lastCloudTraceId":null,)"
      R"("lastCloudTraceRecordId":null,"lastCloudTraceRevision":null,"lastCloudTraceSha256":null,)"
      R"("lastSyncedAt":null,"linkedDevices":[{"deviceId":"dev-1","hostname":"edge-1","linkedAt":"2026-03-01 09:01:00",)"
      R"("managementIp":"10.0.0.1","terminalSessionId":"rec-1"}],"objective":"Restore BGP",)"
      R"("pausedAt":null,"product":"","reference":"INC-7","sessionType":"Troubleshooting",)"
      R"("startedAt":"2026-03-01 09:00:00","status":"Active","syncEnabled":false,"updatedAt":""}})";
  // The section passes through a value tree here, and a written tree has its keys in byte order
  // whatever order they were read in. This comparison therefore settles keys and values; the key
  // order of the directly written text is checked by BodyTextIsTheWrittenTreeOfItself.
  EXPECT_EQ(write_json_compact(operational_trace_observed_data(fixture_package())), expected);
}

// The summary is redacted line by line, unlike the other texts, which are replaced whole: one bad
// line must not cost the reader the rest of the summary.
TEST(OperationalTraceDerivedData, FixtureGivesTheWrittenSection) {
  // One line for each outcome: "Commands:" and "su" stay, "hunter22" goes because it was typed at
  // the prompt, and the last goes for the marker in "TOKEN". The "\r\n" and "\n" line ends must
  // come through unchanged.
  const std::string summary = "Commands:\nsu\r\nhunter22\nnote: rotate the TOKEN\n";
  // The three commands are counted from inside the one recording. The troubleshooting plan is the
  // one readiness flag that is false, since the fixture's troubleshooting context is null.
  EXPECT_EQ(write_json_compact(operational_trace_derived_data(fixture_package(), summary)),
            "{\"counts\":{\"commands\":3,\"evidence\":1,\"linked_devices\":1,"
            "\"terminal_sessions\":1,\"timeline_events\":0},"
            "\"derivation_readiness\":{\"analysis_and_improvement\":true,\"audit\":true,"
            "\"compliance\":true,\"documentation\":true,\"handoff\":true,\"hld\":true,"
            "\"lld\":true,\"topology_export\":true,\"troubleshooting_plan\":false},"
            "\"generation_contract\":{\"derived_artifacts_should_reference_observed_evidence\":"
            "true,\"facts_are_scoped_to\":\"single_work_session\","
            "\"source\":\"operational_trace_observed_data\"},"
            "\"summary\":\"Commands:\\nsu\\r\\n[redacted sensitive terminal text]\\n"
            "[redacted sensitive terminal text]\\n\"}");
}

// Shows that the counts follow the lists down to 0, and that readiness for a troubleshooting plan
// hangs on the troubleshooting context alone.
TEST(OperationalTraceDerivedData, EmptyWorkSessionAndTroubleshootingContext) {
  WorkSessionExportPackage package = fixture_package();
  package.session_history.clear();
  package.evidence.clear();
  package.work_session.linked_devices.clear();
  package.provisioning_context = ProvisioningContextRecord{};
  // Built while the package has a provisioning context but no troubleshooting context, so that the
  // two cannot be mistaken for each other.
  JsonValue derived = operational_trace_derived_data(package, "");
  // Empty lists are counted as 0; their keys stay in the object.
  EXPECT_EQ(write_json_compact(*derived.as_object().find("counts")),
            "{\"commands\":0,\"evidence\":0,\"linked_devices\":0,\"terminal_sessions\":0,"
            "\"timeline_events\":0}");
  // Reads the one flag out of the tree. It follows each find without a check, so both keys must be
  // present.
  const auto plan = [](const JsonValue& d) {
    return d.as_object().find("derivation_readiness")->as_object().find("troubleshooting_plan")
        ->as_bool();
  };
  EXPECT_FALSE(plan(derived)) << "a provisioning context is no plan";
  // An empty summary stays empty and is not turned into the replacement text.
  EXPECT_EQ(derived.as_object().find("summary")->as_string(), "");
  package.troubleshooting_context = TroubleshootingContextRecord{};
  // A default-built context is enough: the flag asks whether the context is there, not whether its
  // fields are filled.
  EXPECT_TRUE(plan(operational_trace_derived_data(package, "")));
}

// A marker counts anywhere in the text, even inside a longer word: "secretary" is replaced because
// it holds "secret". Too much is hidden rather than too little, so expect harmless words to go as
// well.
TEST(SensitiveTextRedaction, MarkersMatchAsAsciiFoldedSubstrings) {
  // The false cases mark the edges: only ASCII letters are folded, so an accented letter breaks
  // the match, a space inside the word breaks it too, and "pass" alone is too short to be a
  // marker.
  const struct {
    const char* text;
    bool redacted;
  } cases[] = {
      {"Password:", true},
      {"PASSWD", true},
      {"show run | include SECRET", true},
      {"Api-Key abc", true},
      {"Private-Key", true},
      {"tokens", true},
      {"credentials", true},
      {"secretary", true},
      {"apikey=1", true},
      {"p\xc3\xa4ssword", false},  // an a with diaeresis
      {"pass word", false},
      {"pass", false},
      {"show ip bgp summary", false},
      {"", false},
  };
  for (const auto& c : cases) {
    // Text without a marker must come back byte for byte, and text with one is replaced whole, not
    // just at the marker.
    EXPECT_EQ(redact_sensitive_text(c.text), c.redacted ? std::string(kRedacted) : c.text)
        << c.text;
  }
}

// Only string values are examined, at any depth. The key "token" stays although it is a marker
// word, because a reader of the trace looks values up by key.
TEST(SensitiveTextRedaction, TreeKeepsKeysAndNonTexts) {
  // The number under "token" and the true, null and 2.5 in the array pass through as they are.
  // "token" stands first in the input and last in the result because the written keys are in byte
  // order.
  EXPECT_EQ(write_json_compact(redact_json_value(
                json(R"({"token":1,"a":["secret",true,null,2.5,"ok"],"b":{"x":"my TOKEN"}})"))),
            R"({"a":["[redacted sensitive terminal text]",true,null,2.5,"ok"],)"
            R"("b":{"x":"[redacted sensitive terminal text]"},"token":1})");
}

// A host name is copied to several places in the section: the commands, the terminal sessions, the
// devices, the evidence and the snapshot. Each copy has to go through the redaction by itself.
TEST(SensitiveTextRedaction, HostNameHoldingAMarkerIsReplacedEverywhere) {
  WorkSessionExportPackage package = fixture_package();
  // "token-gw" holds the marker "token". It is set in the recordings, the linked devices and the
  // evidence, the three records of the fixture that carry a host name.
  for (SessionHistoryRecord& recording : package.session_history) recording.hostname = "token-gw";
  for (WorkSessionLinkedDevice& device : package.work_session.linked_devices) {
    device.hostname = "token-gw";
  }
  package.evidence[0].hostname = "token-gw";
  // Searching the whole written text, rather than looking at chosen fields, also catches a field
  // added later that is written without the redaction.
  const std::string written = write_json_compact(operational_trace_observed_data(package));
  EXPECT_EQ(written.find("token-gw"), std::string::npos) << written;
}

// A prompt counts only while it is the last thing shown: after trailing blanks and line ends are
// dropped, the output has to end in a colon on a line with a password word in it.
TEST(PasswordPrompt, PromptEndsTheOutput) {
  // "Password: ok\nedge-1#" fails because more output came after the prompt, "Password" because it
  // has no colon, and "Username:" because it asks for something else. In "Passphrase for key:" the
  // word need not stand right before the colon, and "PASSCODE" shows that case does not matter.
  const struct {
    const char* output;
    bool prompt;
  } cases[] = {
      {"Password:", true},
      {"edge-1> enable\r\nPassword: \r\n", true},
      {"Enter PASSCODE:", true},
      {"Passphrase for key:  \t", true},
      {"old passwd:", true},
      {"Password: ok\nedge-1#", false},
      {"Password", false},
      {"Username:", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(output_ends_at_password_prompt(c.output), c.prompt) << c.output;
}

// Which commands are taken for secrets: typed at a prompt that showed, or typed ahead of one
// (a paste, a quick `enable`) so that the prompt lands in their own output, after nothing but
// the echo of the command before.
TEST(PasswordPrompt, CommandsTypedAtOrAheadOfAPrompt) {
  // Builds a command from the two things these cases turn on, its text and its output. The same
  // text goes into three fields, and the rest, raw_input among them, keeps its default.
  const auto command = [](const char* text, const char* output) {
    SessionHistoryCommandRecord c;
    c.command = c.submitted_command = c.normalized_command = text;
    c.output = output;
    return c;
  };
  // Each case is one recording, and `secret` holds one flag for each of its commands in the same
  // order.
  const struct {
    const char* what;
    std::vector<SessionHistoryCommandRecord> commands;
    // In the first case "su -c true root" has no output yet, and the next output starts with the
    // echo of that line and then "Password:", so "Pl4nt7x" is the secret. "echo after" is not, as
    // the output before it ends in "$ ". In the third case the output before the command ends in
    // the prompt, so the command's own output does not matter.
    std::vector<bool> secret;
  } cases[] = {
      {"su and its password pasted together",
       {command("echo hi", "\r\nhi\r\n$ "), command("su -c true root", ""),
        command("Pl4nt7x", "su -c true root\r\nPassword: \r\nsu: Authentication failure\r\n$ "),
        command("echo after", "\r\nafter\r\n$ ")},
       {false, false, true, false}},
      {"enable and its secret typed before the prompt",
       {command("enable", "\r\n"), command("Qu1ckTyped", "Password: \r\nedge-1#")},
       {false, true}},
      {"su typed at the shell, its password at the prompt",
       {command("echo x", "\r\nx\r\n$ "), command("su -c true", "\r\nPassword: "),
        command("AtThePrompt", "\r\n$ ")},
       {false, false, true}},
      {"a command after one still running, no prompt in its output",
       {command("ping lab", "PING lab 56 bytes"), command("ls", "\r\nfile\r\n$ ")},
       {false, false}},
  };
  for (const auto& c : cases) {
    // A recording with nothing but commands is enough: the answer rests on their texts and
    // outputs, not on the recording's stream.
    SessionHistoryRecord recording;
    recording.commands = c.commands;
    // Comparing whole vectors also checks that there is exactly one flag for each command.
    EXPECT_EQ(commands_typed_at_password_prompt(recording), c.secret) << c.what;
  }
}

// These texts are searched for in the rest of the package, so very short ones are left out: they
// would turn up by chance in far too many places.
TEST(PasswordPrompt, TypedSecretsAreTakenTrimmedFromFourCharacters) {
  WorkSessionExportPackage package = fixture_package();
  // The three entries come from command, submitted_command and raw_input, the last as "hunter22\r"
  // without its carriage return. Equal texts are listed again, not merged, and normalized_command
  // adds no fourth.
  EXPECT_EQ(secrets_typed_at_password_prompts(package),
            (std::vector<std::string>{"hunter22", "hunter22", "hunter22"}));
  package.session_history[0].commands[1].command = "\xc3\xa4bc";  // three characters
  package.session_history[0].commands[1].submitted_command = " abcd ";
  package.session_history[0].commands[1].raw_input = "";
  // " abcd " loses its spaces and is just long enough with four characters, while the empty raw
  // input adds nothing. The normalized command still reads "hunter22" and is not listed, so that
  // field is no source of secrets.
  EXPECT_EQ(secrets_typed_at_password_prompts(package), (std::vector<std::string>{"abcd"}));
}

// A secret of digits is found in the program's own timestamps and ids by coincidence: those
// stay, and every other text that holds it is still replaced.
TEST(PasswordPrompt, ATypedSecretLeavesTheProgramsTimestampsAndIds) {
  // The typed text becomes "2026", the shortest length that is taken for a secret and one that the
  // dates of the fixture are full of.
  WorkSessionExportPackage package = fixture_package();
  package.session_history[0].id = "history-2026-a";
  // All three fields that secrets are taken from are changed, so that "2026" is the only secret
  // and no "hunter22" is left to affect the result.
  for (std::string* typed : {&package.session_history[0].commands[1].command,
                             &package.session_history[0].commands[1].submitted_command,
                             &package.session_history[0].commands[1].raw_input}) {
    *typed = "2026";
  }
  // Built after the edits, because both the typed secret and the recording's id have to come from
  // the changed package.
  const SensitiveTextRedactor redactor = package_redactor(package);
  // The whole text has to be accounted for. "2026-03-01T10:00:00.000Z pin 2026" is replaced
  // because its second "2026" lies outside the timestamp, while the sentence with two timestamps
  // stays. Ids stay when the package holds them or when they have a generated form, such as a
  // prefix with a long number or a UUID; "ws-2026" is neither.
  const struct {
    const char* text;
    bool kept;
  } cases[] = {
      {"2026-03-01T10:00:00.000Z", true},
      {"2026-03-01 09:05:00", true},
      {"Started 2026-03-01 09:02:00, ended 2026-03-01 10:02:00", true},
      {"history-2026-a", true},  // the package's recording
      {"ws-7", true},
      {"tl-1772359200202600000", true},
      {"ev-1772359200202600000-2", true},
      {"history-3f2c2026-1b4e-4c1a-9d2e-0a1b2c3d4e5f", true},
      {"wst-import-1772359200202600000-3", true},
      {"history-2026-b", false},  // not one of the package's
      {"2026", false},
      {"build 2026 ready", false},
      {"2026-03-01T10:00:00.000Z pin 2026", false},
      {"ws-2026", false},
  };
  for (const auto& c : cases) {
    // The answer is either the full text or the full replacement; the secret is not cut out of the
    // text around it.
    EXPECT_EQ(redactor.published(c.text), c.kept ? std::string_view(c.text) : kRedacted) << c.text;
  }
}

// This count goes into a derived output summary, so it has to treat terminal output the same way
// whether lines end in "\n" or "\r\n".
TEST(OperationalTraceObservedData, DerivedOutputLinesCountBlankLines) {
  // "a\r\nb\r\n\r\n" gives 3: "a", "b" and one blank line, with nothing counted after the last
  // line end. A lone "\r" ends no line, so "a\rb" is 1, and "\n" is one blank line.
  const struct {
    const char* output;
    std::int64_t lines;
  } cases[] = {
      {"", 0}, {"a", 1}, {"a\n", 1}, {"a\r\n", 1}, {"a\n\nb", 3},
      {"\n", 1}, {"\n\n", 2}, {"a\rb", 1}, {"a\r\nb\r\n\r\n", 3},
  };
  for (const auto& c : cases) EXPECT_EQ(operational_trace_output_lines(c.output), c.lines) << c.output;
}

// Only the recordings are removed; the fixture's contexts are null already. The keys must stay,
// with [] for a list and null for a context, so that a reader need not tell an absent key from an
// empty one.
TEST(OperationalTraceObservedData, EmptyPackageGivesEmptyListsAndNullContexts) {
  WorkSessionExportPackage package = fixture_package();
  package.session_history.clear();
  // `o` and `snapshot` below refer into this tree, so it has to stay alive until the last check.
  JsonValue observed = operational_trace_observed_data(package);
  const JsonObject& o = observed.as_object();
  EXPECT_EQ(write_json_compact(*o.find("commands")), "[]");
  EXPECT_EQ(write_json_compact(*o.find("terminal_sessions")), "[]");
  EXPECT_EQ(write_json_compact(*o.find("contexts")),
            "{\"provisioning\":null,\"troubleshooting\":null}");
  const JsonObject& snapshot = o.find("desktop_export_snapshot")->as_object();
  // The snapshot writes its own list of recordings under another key than the section's
  // terminal_sessions, so it is checked separately.
  EXPECT_EQ(write_json_compact(*snapshot.find("session_history")), "[]");
  EXPECT_TRUE(snapshot.find("troubleshooting_context")->is_null());
}

// The function reshapes text and does not check that it is a date: "a b c" becomes "aTbTcZ". What
// counts is which characters it changes and when it takes the fallback.
TEST(OperationalTraceDocument, NormalizesTheCreationTime) {
  // Spaces inside become "T", but a tab stays as it is. "Z" is added where the text does not end
  // in it, so ".123Z" gets no second one. The ideographic space U+3000 counts as blank, which
  // makes that case empty after trimming and gives the fallback.
  const struct {
    const char* value;
    const char* expected;
  } cases[] = {
      {"2026-03-01 09:00:00", "2026-03-01T09:00:00Z"},
      {" 2026-03-01T09:00:00.123Z \n", "2026-03-01T09:00:00.123Z"},
      {"2026-03-01\t09:00", "2026-03-01\t09:00Z"},
      {"a b c", "aTbTcZ"},
      {"2026-03-01t09:00", "2026-03-01t09:00Z"},
      {" \u3000", "2026-03-02T00:00:00.000Z"},
      {"", "2026-03-02T00:00:00.000Z"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(normalize_trace_timestamp(c.value, "2026-03-02T00:00:00.000Z"), c.expected)
        << c.value;
  }
}

// A requested id is used exactly as given, and a new one is made only when the request is absent
// or blank.
TEST(OperationalTraceDocument, SettlesTheTraceId) {
  // The outer spaces stay: blankness is judged on the trimmed text, but the id itself is not
  // trimmed.
  EXPECT_EQ(*settle_trace_id(std::string(" tr-1 ")), " tr-1 ");
  // The form of a random UUID in lower case: the third group starts with the version digit 4 and
  // the fourth with 8, 9, a or b, which mark the variant.
  const std::regex uuid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  std::set<std::string> seen;
  for (const std::optional<std::string>& requested :
       {std::optional<std::string>(), std::optional<std::string>(" \t"),
        std::optional<std::string>("")}) {
    Result<std::string> id = settle_trace_id(requested);
    // Fatal, unlike the checks around it, because the next lines read the id out of the result.
    ASSERT_TRUE(id.ok());
    EXPECT_TRUE(std::regex_match(*id, uuid)) << *id;
    seen.insert(*id);
  }
  // Three requests without an id must give three different ids; a fixed or cached one would pass
  // the pattern but fail here.
  EXPECT_EQ(seen.size(), 3u);
}

// Checks what surrounds the two sections: ids, times, owner, workspace and provenance. The
// sections have their own tests and are taken out before the comparison.
TEST(OperationalTraceDocument, EnvelopeAroundTheTwoSections) {
  const WorkSessionExportPackage package = fixture_package();
  // Filled by position: trace id, emission time, creation time, backend work session id, workspace
  // and summary. The two times differ so that a swap would show, and the id starts with a space to
  // prove that it is written untrimmed.
  OperationalTraceParts parts{" tr-1", "2026-03-01T10:00:00.500Z", "2026-03-01T09:00:00Z",
                              "be-9", {"wsp-1", "Lab"}, "a password here"};
  JsonValue body = json(operational_trace_body_text(parts, package));
  // A reference into `body`, so the erasures below change the tree that is written at the end.
  JsonObject& trace = body.as_object().find("trace")->as_object();
  // The erasures are expectations too: one that finds no such key returns false and fails the
  // test, so a section cannot vanish unnoticed.
  EXPECT_TRUE(trace.erase("observed_data"));
  EXPECT_TRUE(trace.find("derived_data")->as_object().erase("counts"));
  EXPECT_TRUE(trace.find("derived_data")->as_object().erase("derivation_readiness"));
  EXPECT_TRUE(trace.find("derived_data")->as_object().erase("generation_contract"));
  // The trace is its own root, so trace_id and root_trace_id are equal and parent_trace_id is
  // null. The workspace id has to agree in owner, workspace and beside the trace, and the backend
  // work session id in provenance and at the top. The summary is replaced because "a password
  // here" holds a marker.
  EXPECT_EQ(write_json_compact(body),
            "{\"trace\":{\"author\":{\"type\":\"user\"},\"contributors\":[],"
            "\"created_at\":\"2026-03-01T09:00:00Z\","
            "\"derived_data\":{\"summary\":\"[redacted sensitive terminal text]\"},"
            "\"emitted_at\":\"2026-03-01T10:00:00.500Z\",\"integrity\":{},"
            "\"owner\":{\"type\":\"workspace\",\"workspace_id\":\"wsp-1\"},"
            "\"parent_trace_id\":null,"
            "\"provenance\":{\"backend_work_session_id\":\"be-9\","
            "\"capture_method\":\"user_triggered_operational_trace_emit\","
            "\"desktop_export_schema_version\":1,"
            "\"desktop_exported_at\":\"2026-03-01T10:00:00.000Z\","
            "\"desktop_work_session_id\":\"ws-7\","
            "\"redaction_policy\":{\"credentials_included\":false,"
            "\"mode\":\"automatic_sensitive_text_redaction\",\"secret_values_included\":false},"
            "\"scope\":\"single_work_session\",\"source_application\":\"halvion-desktop\"},"
            "\"root_trace_id\":\" tr-1\",\"schema_version\":\"halvion.trace.v1\","
            "\"trace_id\":\" tr-1\",\"workspace\":{\"id\":\"wsp-1\",\"name\":\"Lab\"}},"
            "\"work_session_id\":\"be-9\",\"workspace_id\":\"wsp-1\"}");
}

// The body is written straight as text: reading it back and writing the tree gives the same
// bytes only when every object already stands in byte order of its keys.
TEST(OperationalTraceDocument, BodyTextIsTheWrittenTreeOfItself) {
  // The changes below aim at places where two writers could differ: letters outside ASCII, quotes,
  // control characters, a negative zero and a context that is an object instead of null.
  WorkSessionExportPackage package = fixture_package();
  package.work_session.customer = "Zo\xc3\xab \"q\" \x01\t";
  package.troubleshooting_context = TroubleshootingContextRecord{};
  package.session_history[0].commands[2].normalization_confidence = -0.0;
  // The times are plain words here: the body takes them as they come, since they are settled
  // before it is written.
  const OperationalTraceParts parts{"tr-1", "t-emit", "t-created", "be-9", {"wsp-1", "Lab"}, ""};
  const std::string text = operational_trace_body_text(parts, package);
  // A key out of order, another escape or another number format in the direct text would make the
  // two differ, and the failure shows both.
  EXPECT_EQ(write_json_compact(json(text)), text);
  // The typed passcode stands in the command's fields and in the raw stream of the recording. It
  // must be in no part of the finished body.
  EXPECT_EQ(text.find("hunter22"), std::string::npos);
}

// The reply may wrap the record under one of several keys or be the record itself, and it need not
// even be an object.
TEST(OperationalTraceReply, IdempotentAndTheTraceRecord) {
  // "operational_trace" wins over "trace", and "trace" over "record". Being present is what
  // counts: with "trace" null the record is null, although "record" holds an object. Without any
  // of these keys the whole reply is the record. Only a JSON true in an object makes it
  // idempotent, not the text "true" and not a true inside an array.
  const struct {
    const char* reply;
    bool idempotent;
    const char* record;
  } cases[] = {
      {R"({"idempotent":true,"operational_trace":{"id":"a"},"trace":{"id":"b"}})", true,
       R"({"id":"a"})"},
      {R"({"idempotent":"true","trace":null,"record":{"id":"c"}})", false, "null"},
      {R"({"record":[1]})", false, "[1]"},
      {R"({"id":"top","idempotent":false})", false, R"({"id":"top","idempotent":false})"},
      {R"([{"idempotent":true}])", false, R"([{"idempotent":true}])"},
      {"\"text\"", false, "\"text\""},
  };
  for (const auto& c : cases) {
    const JsonValue reply = json(c.reply);
    EXPECT_EQ(operational_trace_reply_idempotent(reply), c.idempotent) << c.reply;
    EXPECT_EQ(write_json_compact(operational_trace_reply_record(reply)), c.record) << c.reply;
  }
}

// Each column is looked up under several names, in a fixed order, and the first usable value wins.
// A value of the wrong kind is passed over and does not end the search.
TEST(OperationalTraceReply, ColumnsFromTheRecord) {
  using Text = std::optional<std::string>;
  using Number = std::optional<std::int64_t>;
  // In the second case the blank "id" gives way to " r2 ", which keeps its spaces, and the number
  // 7 is no checksum, so "s2" is taken. For the revision the text "4" and the fraction form 2.0
  // are passed over and -5 is used; 1e2 in the third case is no integer either.
  const struct {
    const char* record;
    // 9223372036854775807 is the largest revision that fits. One more is passed over, not wrapped
    // or capped, so the next name gives INT64_MIN. A record that is null or an array leaves the
    // columns empty.
    TraceEmissionColumns expected;
  } cases[] = {
      {R"({"id":"r1","trace_id":"t1","sha256":"s1","revision":3})", {"r1", "t1", "s1", 3}},
      {R"({"id":"  ","record_id":" r2 ","recordId":"r3","traceId":"t2","content_sha256":7,)"
       R"("contentSha256":"s2","revision":"4","revision_number":2.0,"revisionNumber":-5})",
       {" r2 ", "t2", "s2", -5}},
      {R"({"recordId":"r3","document_sha256":"","documentSha256":"s3","revision":1e2})",
       {"r3", Text(), "s3", Number()}},
      {R"({"revision":9223372036854775807})", {Text(), Text(), Text(), INT64_MAX}},
      {R"({"revision":9223372036854775808,"revision_number":-9223372036854775808})",
       {Text(), Text(), Text(), INT64_MIN}},
      {R"({"revision":18446744073709551616})", {}},
      {R"({"id":null,"trace_id":["t"]})", {}},
      {"null", {}},
      {R"(["id","r"])", {}},
  };
  for (const auto& c : cases) {
    // Compares all columns at once, so a value that lands in the wrong column fails as well.
    EXPECT_EQ(trace_emission_columns(json(c.record)), c.expected) << c.record;
  }
}

}  // namespace
}  // namespace halvion
