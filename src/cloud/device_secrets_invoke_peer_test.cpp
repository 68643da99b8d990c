// A network device's configuration through the real program (halvion-invoke): a Work Session
// imported from an export whose recordings hold the secrets of Cisco IOS, NX-OS, Junos and
// Arista EOS configurations, an enable password and a short secret typed at their prompts and
// a raw stream whose chunks cut a community line in two, published as an Operational Trace and
// forwarded as an event with the stand-in as back end. Neither body holds a planted value (each
// holds "Pl4nted"), and the texts without one go out as they were.
#include <gtest/gtest.h>

#include <string>

#include "cloud/testing/cloud_invoke_fixture.h"
#include "records/json/json_value.h"
#include "records/json/json_value_reader.h"
#include "records/json/json_writer.h"

namespace halvion {
namespace {

using testing::answered;
using testing::logged_text;

// The result includes the surrounding quotes, so callers splice it in bare. Text put into the JSON
// without this call, such as ids and host names, must need no escaping.
std::string json_text(std::string_view text) {
  std::string out;
  append_json_string(out, text);
  return out;
}

// One command of a recording: what was typed and what came back.
std::string command(std::string_view typed, std::string_view output) {
  // The typed text fills three fields, and the raw input also gets the carriage return of the
  // Enter key. The output stands only in `output`; `outputBytes` is a fixed 1 whatever its length.
  return R"({"workSessionId":"ws-cfg","command":)" + json_text(typed) +
         R"(,"rawInput":)" + json_text(std::string(typed) + "\r") +
         R"(,"submittedCommand":)" + json_text(typed) + R"(,"normalizedCommand":)" +
         json_text(typed) + R"(,"rawTerminalOutput":"","timestamp":"2026-03-01T09:10:00.000Z",)"
         R"("output":)" +
         json_text(output) + R"(,"outputBytes":1,"outputTruncated":false})";
}

// One line of the raw stream: a JSON object closed by a newline, so chunks can simply be
// concatenated. `recording` then escapes the joined stream once more, as a single JSON string.
std::string chunk(std::string_view direction, std::string_view data) {
  return R"({"timestamp":"2026-03-01T09:10:00.000Z","direction":")" + std::string(direction) +
         R"(","data":)" + json_text(data) + "}\n";
}

// Takes commands that are already JSON objects. The vendor stays empty for every recording, so the
// fixture names no platform there, and the host name doubles as the device id.
std::string recording(std::string_view id, std::string_view hostname, std::string_view stream,
                      const std::vector<std::string>& commands) {
  std::string list;
  for (const std::string& c : commands) list += (list.empty() ? "" : ",") + c;
  return R"({"id":")" + std::string(id) + R"(","workSessionId":"ws-cfg","deviceId":")" +
         std::string(hostname) + R"(","hostname":")" + std::string(hostname) +
         R"(","managementIp":"192.0.2.1",)"
         R"("vendor":"","role":"","location":"","startedAt":"2026-03-01T09:00:00.000Z",)"
         R"("endedAt":null,"status":"closed","rawTerminalStream":)" + json_text(stream) +
         R"(,"commands":[)" + list + "]}";
}

// Two of these lines hold a secret: a value follows "snmp-server community" and "snmp-server
// host". The location and the prompt hold none, yet the tests expect one marker in place of the
// whole output.
constexpr char kSnmpOutput[] =
    "snmp-server community Pl4ntedRO RO\r\nsnmp-server host 192.0.2.10 version 2c "
    "Pl4ntedTrap\r\nsnmp-server location DC1\r\nedge-1#";
// Has none of the marker words, so it must come through byte for byte.
constexpr char kRouteOutput[] = "O 10.0.0.0/8 [110/2] via 10.0.0.2\r\nedge-1#";

// Nearly every planted value has its own suffix after "Pl4nted", so a leak in the body that a
// failed check prints points to the form that was missed.
std::string export_package() {
  // The stream splits "community" into "comm" and "unity", so neither chunk matches a rule alone;
  // only the joined output shows the secret. "Pl4ntedEnable" and "x9!" contain no marker word
  // either: what gives them away is the "Password: " output just before them. In the
  // configurations, " key 7 Pl4ntedTacBlock" matches as one digit followed by a value, while " key
  // 1" alone and "key chain OSPF-KEYS" only name things and match nothing.
  const std::string ios = recording(
      "rec-ios", "edge-1",
      chunk("output", "edge-1>") + chunk("input", "enable\r") + chunk("output", "Password: ") +
          chunk("input", "Pl4ntedEnable\r") + chunk("output", "\r\nedge-1#") +
          chunk("output", "snmp-server comm") + chunk("output", "unity Pl4ntedStream RO\r\n"),
      {command("enable", "\r\nPassword: "), command("Pl4ntedEnable", "\r\nedge-1#"),
       command("show run | include snmp", kSnmpOutput),
       command("show running-config | section tacacs",
               "tacacs-server host 192.0.2.20 key Pl4ntedTac\r\ntacacs server TAC2\r\n address "
               "ipv4 192.0.2.21\r\n key 7 Pl4ntedTacBlock\r\ncrypto isakmp key Pl4ntedIke "
               "address 203.0.113.1\r\nedge-1#"),
       command("show running-config | section key chain|interface",
               "key chain OSPF-KEYS\r\n key 1\r\n  key-string 7 Pl4ntedKeyString\r\ninterface "
               "Vlan10\r\n standby 1 authentication md5 key-string Pl4ntedHsrp\r\n ip ospf "
               "message-digest-key 1 md5 Pl4ntedMd5\r\n ip ospf authentication-key "
               "Pl4ntedOspf\r\nntp authentication-key 1 md5 Pl4ntedNtp 7\r\nedge-1#"),
       command("show ip route", kRouteOutput),
       // The enable password again, typed at the shell by mistake.
       command("Pl4ntedEnable", "% Unknown command\r\nedge-1#"), command("su -", "Password: "),
       command("x9!", "\r\nedge-1#")});
  // Here the key is quoted after its type: in `key 7 "Pl4ntedNxTac"` the single digit 7 followed
  // by another value is enough to match.
  const std::string nxos = recording(
      "rec-nxos", "nx-1", chunk("output", "nx-1#"),
      {command("show running-config | include community|key",
               "snmp-server community Pl4ntedNx group network-operator\r\ntacacs-server host "
               "192.0.2.20 key 7 \"Pl4ntedNxTac\"\r\n  ip ospf message-digest-key 1 md5 3 "
               "Pl4ntedNxMd5\r\nnx-1#")});
  // The `set` lines reach different rules: "snmp community", "authentication-key", "shared-key"
  // inside "pre-shared-key", and "key" before a quoted value. The block form has no "snmp" on its
  // line, so it is recognised by "community" starting the line and the "{" after the value.
  const std::string junos = recording(
      "rec-junos", "mx-1", chunk("output", "ops@mx-1> "),
      {command("show configuration | display set | match snmp|bgp|ike|ospf",
               "set snmp community Pl4ntedJn authorization read-only\r\nset protocols bgp group "
               "EXT authentication-key \"$9$Pl4ntedBgp\"\r\nset security ike policy IKE-POL "
               "pre-shared-key ascii-text \"$9$Pl4ntedIkeJn\"\r\nset protocols ospf area 0.0.0.0 "
               "interface ge-0/0/0.0 authentication md5 1 key \"$9$Pl4ntedOspfJn\"\r\n"),
       command("show configuration snmp",
               "community Pl4ntedJnBlock {\r\n    authorization read-only;\r\n}\r\n")});
  const std::string eos = recording(
      "rec-eos", "eos-1", chunk("output", "eos-1#"),
      {command("show running-config section tacacs|snmp",
               "snmp-server community Pl4ntedEos ro\r\ntacacs-server host 192.0.2.20 vrf MGMT "
               "key 7 Pl4ntedEosTac\r\neos-1#")});
  // Secrets also sit outside the recordings, in the timeline event's output and the evidence
  // excerpt, so a redaction limited to the session history would not be enough.
  return R"({"schemaVersion":1,"exportedAt":"2026-03-01T10:00:00.000Z",)"
         R"("workSession":{"id":"ws-cfg","sessionType":"Troubleshooting","reference":"CHG-54",)"
         R"("customer":"Acme","circuitService":"","product":"","objective":"Audit",)"
         R"("engineer":"kim","status":"Completed","startedAt":"2026-03-01 09:00:00",)"
         R"("linkedDevices":[]},"troubleshootingContext":null,"provisioningContext":null,)"
         R"("timelineEvents":[{"id":"tl-1","workSessionId":"ws-cfg","eventType":"output_received",)"
         R"("summary":"Output from show run | include snmp","output":)" +
         json_text(kSnmpOutput) +
         R"(,"rawTerminalOutput":"","occurredAt":"2026-03-01 09:10:00"}],)"
         R"("evidence":[{"id":"ev-1","workSessionId":"ws-cfg","command":"show run | include snmp",)"
         R"("outputExcerpt":"snmp-server community Pl4ntedEvidence RO","note":"",)"
         R"("capturedAt":"2026-03-01 09:11:00"}],)"
         R"("sessionHistory":[)" +
         ios + "," + nxos + "," + junos + "," + eos + "]}";
}

class DeviceSecretsInvoke : public testing::CloudInvokeTest {
 protected:
  void SetUp() override {
    CloudInvokeTest::SetUp();
    ASSERT_TRUE(pair_with_stand_in().ok);
    const testing::InvokeAnswer imported =
        invoke("work_session_import", R"({"packageJson":)" + json_text(export_package()) + "}");
    ASSERT_TRUE(imported.ok) << imported.text;
    Result<JsonValue> answer = parse_json_value(imported.text);
    ASSERT_TRUE(answer.ok());
    // Taken from the import's answer rather than assumed to be the package's "ws-cfg", so the
    // later calls name the session as it was stored.
    id_ = answer->as_object().find("workSession")->as_object().find("id")->as_string();
    ASSERT_TRUE(invoke("cloud_work_session_sync", R"({"workSessionId":")" + id_ + R"("})").ok);
    // Drops what the setup sent; `sent_body` expects exactly one request in the log.
    cloud_.reset();
  }

  // The one request's body, as sent.
  std::string sent_body() {
    const JsonValue log = cloud_.requests();
    // An EXPECT because the ASSERT macros cannot be used in a function that returns a value. With
    // an empty log the function returns "", in which a search for leaks would find nothing, but
    // the test has already failed here.
    EXPECT_EQ(log.as_array().size(), 1u);
    return log.as_array().empty() ? "" : logged_text(log.as_array()[0], "body");
  }

  std::string id_;
};

TEST_F(DeviceSecretsInvoke, TheTraceHoldsNoPlantedValueAndKeepsTheInnocentTexts) {
  // The `\n` in these raw literals reaches the program as a JSON escape, so the summary has three
  // lines and only the middle one holds a secret.
  ASSERT_TRUE(invoke("cloud_operational_trace_emit",
                     R"({"request":{"workSessionId":")" + id_ +
                         R"(","summary":"show run | include snmp\nsnmp-server community )"
                         R"(Pl4ntedSummary RO\nshow ip route"}})")
                  .ok);
  const std::string body = sent_body();
  EXPECT_EQ(body.find("Pl4nted"), std::string::npos) << body;
  // Searched for separately because this short secret lacks the common "Pl4nted" prefix.
  EXPECT_EQ(body.find("x9!"), std::string::npos) << body;

  Result<JsonValue> sent = parse_json_value(body);
  ASSERT_TRUE(sent.ok());
  const JsonObject& trace = sent->as_object().find("trace")->as_object();
  // What holds no secret goes as it was: the commands that only filter for one, and the route.
  int innocent = 0;
  for (const JsonValue& observed :
       trace.find("observed_data")->as_object().find("commands")->as_array()) {
    const std::string& typed = observed.as_object().find("command")->as_string();
    const std::string& output = observed.as_object().find("output")->as_string();
    if (typed == "show ip route") {
      EXPECT_EQ(output, kRouteOutput);
      ++innocent;
    } else if (typed == "show run | include snmp") {
      EXPECT_EQ(output, "[redacted sensitive terminal text]");
      ++innocent;
    }
  }
  // Guards the loop above: if either command were dropped or its text redacted, no branch would
  // match it and its checks would be skipped silently.
  EXPECT_EQ(innocent, 2);
  // The summary is expected to lose only its secret line, unlike the command output, which is
  // replaced whole. Its first line stays because nothing follows "snmp" there.
  EXPECT_EQ(trace.find("derived_data")->as_object().find("summary")->as_string(),
            "show run | include snmp\n[redacted sensitive terminal text]\nshow ip route");
}

// The page's event of that output, as a stale or careless page might send it: the output, the
// enable password and the short secret typed at a prompt are replaced, the command stays.
TEST_F(DeviceSecretsInvoke, AForwardedEventOfTheSameOutputHoldsNoPlantedValue) {
  // "Pl4ntedEnable" and "x9!" can be recognised only through the session's recordings. The padded
  // " x9! " checks that surrounding blanks do not hide a typed secret, and the array checks that
  // nested texts are reached.
  EXPECT_EQ(invoke("cloud_work_session_event",
                   R"({"workSessionId":")" + id_ +
                       R"(","eventType":"terminal.output","payload":{"command":)"
                       R"("show run | include snmp","output":)" +
                       json_text(kSnmpOutput) +
                       R"(,"summary":"Pl4ntedEnable","nested":["x9!"," x9! ","show ip route"]}})"),
            answered(R"({"ok":true})"));
  // Compares the whole body as text, so key order counts: "nested" was sent last but is expected
  // between "command" and "output".
  EXPECT_EQ(sent_body(),
            R"({"event_type":"terminal.output","payload":{"command":"show run | include snmp",)"
            R"("nested":["[redacted sensitive terminal text]","[redacted sensitive terminal text]",)"
            R"("show ip route"],"output":"[redacted sensitive terminal text]",)"
            R"("summary":"[redacted sensitive terminal text]"}})");
}

}  // namespace
}  // namespace halvion
