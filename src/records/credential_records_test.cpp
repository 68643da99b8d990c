// The SSH login payload read back from the secret store, and the compact answers of the
// terminal, device and credential records.
#include "records/credential_records.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/device_records.h"
#include "records/engine/record.h"
#include "records/terminal_records.h"

namespace halvion {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The port stays optional so that a stored port 0 and no port at all compare as different
// outcomes.
struct SecretCase {
  std::string payload;
  std::string username;
  std::string password;
  std::optional<std::uint16_t> port;
};

TEST(StoredCredentialSecret, PayloadsThatRead) {
  // The object form accepts its keys in any order, skips an unknown key with everything nested in
  // it, and takes blanks before and after. The array form goes by position and spells out the port
  // as null. Ports 0 and 65535 are the two ends of the u16 range.
  const std::vector<SecretCase> cases = {
      {R"({"username":"admin","password":"pw","port":null})", "admin", "pw", std::nullopt},
      {R"({"username":"admin","password":"pw"})", "admin", "pw", std::nullopt},
      {R"({"username":"admin","password":"pw","port":2222})", "admin", "pw", 2222},
      {R"(["admin","pw",null])", "admin", "pw", std::nullopt},
      {R"(["admin","pw",0])", "admin", "pw", 0},
      {"{\"username\":\"admin\",\"password\":\"pw\"}\n", "admin", "pw", std::nullopt},
      {" \t\r\n{\"password\":\"p\\\"w\",\"username\":\"admin\"} \r\n", "admin", "p\"w", std::nullopt},
      {R"({"username":"admin","note":{"a":[1,{"b":null}],"c":"x"},"password":"pw","port":65535})",
       "admin", "pw", 65535},
  };
  for (const SecretCase& c : cases) {
    // Reads the whole payload as bytes, so text left over after the value would be an error; the
    // trailing line breaks in the cases pass because they are blanks.
    Result<StoredCredentialSecret> secret = parse_record_bytes<StoredCredentialSecret>(c.payload);
    ASSERT_TRUE(secret.ok()) << c.payload << ": " << secret.error();
    EXPECT_EQ(secret->username, c.username) << c.payload;
    EXPECT_EQ(secret->password.view(), c.password) << c.payload;
    EXPECT_EQ(secret->port, c.port) << c.payload;
  }
}

TEST(StoredCredentialSecret, PayloadsThatFail) {
  // The columns show when each error is found. A missing field is noticed at the closing brace:
  // column 20 is the last character of the first payload. A bad port is reported at the end of its
  // value, before the absent username and password are noticed. A duplicate is reported at the end
  // of the second key, column 41, before its value is read. The invalid byte sits at column 33,
  // but the error names column 34, the closing quote.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"username":"admin"})", "missing field `password` at line 1 column 20"},
      {R"({"password":"pw"})", "missing field `username` at line 1 column 17"},
      {R"({"port":70000})", "invalid value: integer `70000`, expected u16 at line 1 column 13"},
      {R"({"port":"22"})", "invalid type: string \"22\", expected u16 at line 1 column 12"},
      {R"({"port":-1,"username":"a","password":"b"})",
       "invalid value: integer `-1`, expected u16 at line 1 column 10"},
      {R"(["admin","pw"])",
       "invalid length 2, expected struct StoredCredentialSecret with 3 elements at line 1 column 14"},
      {R"({"username":"a","password":"b","username":"c"})",
       "duplicate field `username` at line 1 column 41"},
      {R"({"username":"admin","password":"pw"}x)", "trailing characters at line 1 column 37"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {"\xEF\xBB\xBF{\"username\":\"a\",\"password\":\"b\"}", "expected value at line 1 column 1"},
      {"5", "invalid type: integer `5`, expected struct StoredCredentialSecret at line 1 column 1"},
      {"{\"username\":\"admin\",\"password\":\"\xff\"}", "invalid unicode code point at line 1 column 34"},
  };
  for (const auto& [payload, message] : cases) {
    Result<StoredCredentialSecret> secret = parse_record_bytes<StoredCredentialSecret>(payload);
    // A payload that unexpectedly reads ends the test here, since there would be no error text to
    // compare.
    ASSERT_FALSE(secret.ok()) << payload;
    EXPECT_EQ(secret.error(), message) << payload;
  }
}

// A password stored as something other than a text is named by its kind, never quoted.
TEST(StoredCredentialSecret, AWrongPasswordIsNeverQuoted) {
  // The same mistake in both forms and for three kinds. The kind is still named, so a number with
  // a fraction or exponent is told apart from an integer, but the value between backticks that
  // other fields show is left out.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"username":"admin","password":123456})",
       "invalid type: integer, expected a string at line 1 column 37"},
      {R"({"username":"admin","password":1.5e3,"port":22})",
       "invalid type: floating point, expected a string at line 1 column 36"},
      {R"(["admin",true,null])", "invalid type: boolean, expected a string at line 1 column 13"},
  };
  for (const auto& [payload, message] : cases) {
    Result<StoredCredentialSecret> secret = parse_record_bytes<StoredCredentialSecret>(payload);
    ASSERT_FALSE(secret.ok()) << payload;
    EXPECT_EQ(secret.error(), message);
    // The payload is deliberately not printed on failure; the exact comparison above already
    // covers this, and these two checks state the rule itself.
    EXPECT_THAT(secret.error(), Not(HasSubstr("123456")));
    // 1.5e3 equals 1500, so this looks for the number as it would appear after parsing rather than
    // as it was typed.
    EXPECT_THAT(secret.error(), Not(HasSubstr("1500")));
  }
}

TEST(StoredCredentialSecret, WrittenPayloadReadsBack) {
  StoredCredentialSecret with_port{"admin", SecretString(std::string_view("p\"w\\\x01")), 2222};
  std::string payload = record_to_compact_json(with_port);
  EXPECT_EQ(payload, R"({"username":"admin","password":"p\"w\\\u0001","port":2222})");
  Result<StoredCredentialSecret> back = parse_record_bytes<StoredCredentialSecret>(payload);
  ASSERT_TRUE(back.ok()) << back.error();
  // Compares the whole record, so the escapes must be undone exactly and the port must survive as
  // well.
  EXPECT_EQ(*back, with_port);

  StoredCredentialSecret without_port{"ops", SecretString(std::string(300, '\x1f')), std::nullopt};
  payload = record_to_compact_json(without_port);
  // An absent port is written as null rather than left out, and the read below turns that null
  // back into no port.
  EXPECT_THAT(payload, HasSubstr(R"(,"port":null})"));
  back = parse_record_bytes<StoredCredentialSecret>(payload);
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(*back, without_port);
}

// The reader of a secret nested in a larger text stops right behind the value.
TEST(StoredCredentialSecret, InPlaceReaderLeavesTheRestUnread) {
  const std::string bytes = R"(["u","p",22] trailing)";
  JsonTextInput in(bytes, JsonInputForm::bytes);
  // Unlike parse_record_bytes, this call does not require the end of the input, so the text after
  // the array is no error.
  Result<StoredCredentialSecret> secret = read_record_from_text<StoredCredentialSecret>(in);
  ASSERT_TRUE(secret.ok()) << secret.error();
  // The array takes 12 bytes: the bracket, "u", a comma, "p", a comma, 22 and the closing bracket.
  // The blank behind it is not consumed either.
  EXPECT_EQ(in.position(), 12u);
}

TEST(CompactAnswers, KeysInDeclarationOrderAndNullForAbsent) {
  // Model, role, location and most health texts are left unset on purpose: they must appear as ""
  // in the answer, not as null.
  InventoryDeviceRecord device;
  device.id = "r1";
  device.hostname = "r1.lab";
  device.management_ip = "10.0.0.1";
  device.connection_protocol = "ssh";
  device.connection_port = 22;
  device.vendor = "Acme";
  device.group = "core";
  device.health.cpu = "12%";
  // Copied before the credential is named, so device keeps a null credentialId and an empty tag
  // list while tagged covers the filled forms.
  InventoryDeviceRecord tagged = device;
  tagged.credential_id = "lab";
  tagged.favorite = true;
  tagged.tags = {"edge", "p\"e"};

  InventoryCredentialRecord credential{"ask-at-connect", "Ask at connect", "prompt", "", "builtin", 2,
                                       false};
  // The three empty braces are the fingerprint and the two times; without a trusted key they are
  // written as null, not as "".
  SshDeviceHostKeyStatus untrusted{"r1", "r1.lab", "10.0.0.1", 22, false, {}, {}, {}};
  SshDeviceHostKeyStatus trusted{"r1", "r1.lab", "10.0.0.1", 2222, true, "SHA256:abc",
                                 "2026-01-01 10:00:00", "2026-01-02 10:00:00"};

  const std::vector<std::pair<std::string, std::string>> cases = {
      {record_to_compact_json(TerminalOutputEvent{"session-1", "a\x1b[0m\r\n"}),
       R"({"sessionId":"session-1","data":"a\u001b[0m\r\n"})"},
      {record_to_compact_json(TerminalMessageEvent{"session-2", "Connected."}),
       R"({"sessionId":"session-2","message":"Connected."})"},
      {record_to_compact_json(device),
       R"({"id":"r1","hostname":"r1.lab","managementIp":"10.0.0.1","connectionProtocol":"ssh",)"
       R"("connectionPort":22,"vendor":"Acme","model":"","role":"","location":"","os":"",)"
       R"("uptime":"","status":"","group":"core","credentialId":null,"favorite":false,)"
       R"("recent":false,"tags":[],"health":{"bgpValue":"","bgpStatus":"","isisValue":"",)"
       R"("isisStatus":"","cpu":"12%","memory":""}})"},
      {record_to_compact_json(std::vector<InventoryDeviceRecord>{}), "[]"},
      {record_to_compact_json(credential),
       R"({"id":"ask-at-connect","label":"Ask at connect","authType":"prompt","secretRef":"",)"
       R"("source":"builtin","usedCount":2,"canDelete":false})"},
      {record_to_compact_json(std::vector<InventoryCredentialRecord>{}), "[]"},
      {record_to_compact_json(
           CredentialSecretStatus{"lab", "Ferrow/ssh/lab", true, "windows-credential-manager"}),
       R"({"credentialId":"lab","target":"Ferrow/ssh/lab","available":true,)"
       R"("source":"windows-credential-manager"})"},
      {record_to_compact_json(untrusted),
       R"({"deviceId":"r1","hostname":"r1.lab","host":"10.0.0.1","port":22,"trusted":false,)"
       R"("fingerprint":null,"createdAt":null,"updatedAt":null})"},
      {record_to_compact_json(trusted),
       R"({"deviceId":"r1","hostname":"r1.lab","host":"10.0.0.1","port":2222,"trusted":true,)"
       R"("fingerprint":"SHA256:abc","createdAt":"2026-01-01 10:00:00",)"
       R"("updatedAt":"2026-01-02 10:00:00"})"},
      {record_to_compact_json(InventoryCsvImportResult{3, 1, 2, {"Row 2 skipped: x", "Row 5 skipped: y"}}),
       R"({"inserted":3,"updated":1,"skipped":2,"errors":["Row 2 skipped: x","Row 5 skipped: y"]})"},
  };
  for (const auto& [written, expected] : cases) EXPECT_EQ(written, expected);

  // Two equal devices are enough to show how list elements are joined.
  const std::string list = record_to_compact_json(std::vector<InventoryDeviceRecord>{tagged, tagged});
  EXPECT_THAT(list, HasSubstr(R"("credentialId":"lab","favorite":true,"recent":false,)"
                              R"("tags":["edge","p\"e"],)"));
  // The first brace closes health, the second closes the device, and a bare comma leads to the
  // next one.
  EXPECT_THAT(list, HasSubstr(R"("memory":""}},{"id":"r1")"));
}

}  // namespace
}  // namespace halvion
