// The device save request: the defaulted protocol and the lengths it gives the array form,
// the port's range and kind checks, the tags list, and kinds only (no trimming).
#include "records/engine/record.h"
#include "requests/device_save_request.h"

#include <gtest/gtest.h>

#include "requests/requests_test_support.h"

namespace halvion {
namespace {

using requests_testing::edited;
using requests_testing::expect_reads;
using requests_testing::json;
using requests_testing::read_or_fail;

// What the page's device editor sends for a new device.
constexpr const char* kDevice =
    R"({"id":null,"hostname":"edge-1","managementIp":"10.0.0.1","connectionProtocol":"ssh",)"
    R"("connectionPort":22,"vendor":"V","model":"M","role":"edge","location":"DC1","os":"OS 9",)"
    R"("uptime":"3d","status":"up","group":"core","credentialId":"lab","tags":["a"," b "]})";

// The eleven keys that must be present, out of fifteen. Left out are id, connectionProtocol,
// connectionPort and credentialId, which the table declares as optional or defaulted.
constexpr const char* kEleven =
    R"({"hostname":"h","managementIp":"i","vendor":"v","model":"m","role":"r","location":"l",)"
    R"("os":"o","uptime":"u","status":"s","group":"g","tags":[]})";

// The object and the array spell the same device, so both must give an equal record. That ties the
// array positions to the declaration order of the struct.
TEST(InventoryDeviceSaveRequest, ReadsEachFieldFromBothForms) {
  // The tag " b " keeps its spaces through both forms.
  const InventoryDeviceSaveRequest expected{std::nullopt, "edge-1", "10.0.0.1",  "ssh",  22,   "V",
                                            "M",          "edge",   "DC1",       "OS 9", "3d", "up",
                                            "core",       "lab",    {"a", " b "}};
  EXPECT_EQ(read_or_fail(read_record_from_json_value<InventoryDeviceSaveRequest>(json(kDevice))),
            expected);
  EXPECT_EQ(read_or_fail(read_record_from_json_value<InventoryDeviceSaveRequest>(json(R"([null,"edge-1","10.0.0.1","ssh",22,"V","M","edge","DC1","OS 9","3d",)"
                     R"("up","core","lab",["a"," b "]])"))),
            expected);
}

// Covers the difference between a key that is absent and one that holds an empty text or a zero.
TEST(InventoryDeviceSaveRequest, LeftOutFieldsAndEmptyTexts) {
  const InventoryDeviceSaveRequest bare =
      read_or_fail(read_record_from_json_value<InventoryDeviceSaveRequest>(json(kEleven)));
  EXPECT_EQ(bare.id, std::nullopt);
  // The protocol is a plain text, not an optional one, so once read, a left-out key and a sent ""
  // look the same.
  EXPECT_EQ(bare.connection_protocol, "");
  EXPECT_EQ(bare.connection_port, std::nullopt);
  EXPECT_EQ(bare.credential_id, std::nullopt);
  // The tags key itself is required, but its list may be empty.
  EXPECT_TRUE(bare.tags.empty());

  // An empty id or credential is a text, not none; the port's ends are taken as they are.
  const InventoryDeviceSaveRequest empty =
      read_or_fail(read_record_from_json_value<InventoryDeviceSaveRequest>(edited(kDevice, R"({"id":"","credentialId":"","hostname":"","connectionPort":0})")));
  // Compared with an optional that holds "", because an empty optional would be a different
  // result: the reader does not turn an empty text into none.
  EXPECT_EQ(empty.id, std::optional<std::string>(""));
  EXPECT_EQ(empty.credential_id, std::optional<std::string>(""));
  EXPECT_EQ(empty.hostname, "");
  // Port 0 must stay apart from no port, so code using the field has to test for presence, not for
  // zero.
  EXPECT_EQ(empty.connection_port, std::optional<std::uint16_t>(0));
  // 65535 is 2^16 - 1, the highest value the field can hold; 65536 is refused in the object cases
  // below.
  EXPECT_EQ(read_or_fail(read_record_from_json_value<InventoryDeviceSaveRequest>(edited(kDevice, R"({"connectionPort":65535})")))
                .connection_port,
            std::optional<std::uint16_t>(65535));
}

// Each pair holds an input and the error it must give; "" means the read succeeds. An empty object
// names hostname, not id, because id may be absent. With hostname and managementIp present, the
// next name is vendor, since the protocol and the port between them may be left out too. The port
// is judged by the kind of number before its size: 2e1 equals 20 but is refused as floating point,
// while -1 and 65536 are integers and fail on range.
TEST(InventoryDeviceSaveRequest, ObjectCases) {
  expect_reads<InventoryDeviceSaveRequest>(
      {
          {json("{}"), "missing field `hostname`"},
          {json(R"({"hostname":"h","managementIp":"i"})"), "missing field `vendor`"},
          {edited(kDevice, "{}", {"tags"}), "missing field `tags`"},
          {edited(kDevice, R"({"connectionProtocol":null})"),
           "invalid type: null, expected a string"},
          {edited(kDevice, R"({"connectionPort":null})"), ""},
          {edited(kDevice, R"({"connectionPort":65536})"),
           "invalid value: integer `65536`, expected u16"},
          {edited(kDevice, R"({"connectionPort":70000})"),
           "invalid value: integer `70000`, expected u16"},
          {edited(kDevice, R"({"connectionPort":-1})"),
           "invalid value: integer `-1`, expected u16"},
          {edited(kDevice, R"({"connectionPort":22.5})"),
           "invalid type: floating point `22.5`, expected u16"},
          {edited(kDevice, R"({"connectionPort":2e1})"),
           "invalid type: floating point `20.0`, expected u16"},
          {edited(kDevice, R"({"connectionPort":true})"),
           "invalid type: boolean `true`, expected u16"},
          {edited(kDevice, R"({"connectionPort":"22"})"),
           R"(invalid type: string "22", expected u16)"},
          {edited(kDevice, R"({"tags":null})"), "invalid type: null, expected a sequence"},
          {edited(kDevice, R"({"tags":"a,b"})"),
           R"(invalid type: string "a,b", expected a sequence)"},
          {edited(kDevice, R"({"tags":["a",7]})"), "invalid type: integer `7`, expected a string"},
          {edited(kDevice, R"({"tags":[null]})"), "invalid type: null, expected a string"},
          {edited(kDevice, R"({"hostname":null})"), "invalid type: null, expected a string"},
          // Keys the request does not have, a differently cased one included, are passed over.
          {edited(kDevice, R"({"favorite":true,"recent":[1],"health":{"ok":1},"Hostname":5})"), ""},
          {edited(kDevice, R"({"HostName":"h"})", {"hostname"}), "missing field `hostname`"},
          // `connectionPort` sorts before `hostname`, so its fault is the one reported.
          {edited(kDevice, R"({"hostname":5,"connectionPort":true})"),
           "invalid type: boolean `true`, expected u16"},
          {json("null"), "invalid type: null, expected struct InventoryDeviceSaveRequest"},
          {json("5"), "invalid type: integer `5`, expected struct InventoryDeviceSaveRequest"},
      },
      &read_record_from_json_value<InventoryDeviceSaveRequest>);
}

// Leaving out an optional field works by key only. In an array each position up to the end must be
// filled, with null standing for none, which is why an empty array already fails at length 0
// although id is optional.
TEST(InventoryDeviceSaveRequest, ArrayCases) {
  // The 4 is the zero-based position of connectionPort, where reading stops, and not always the
  // number of elements sent. For [null,"h","i"], positions 0 to 2 are read, position 3 takes the
  // default protocol, and position 4 finds nothing. The 15 is the full number of fields, so adding
  // a field to the request changes this text and the other lengths below.
  constexpr const char* kExpected15 =
      "invalid length 4, expected struct InventoryDeviceSaveRequest with 15 elements";
  // The 14-element case ends just before tags, at position 14, and shows that the last field is
  // required as well. In the case with "ssh" at position 4, the empty protocol before it is
  // accepted and the text is then refused as a port. The last case has both a null hostname and a
  // sixteenth element; the hostname is reported because elements are read from left to right and
  // the surplus is noticed only at the end.
  expect_reads<InventoryDeviceSaveRequest>(
      {
          {json("[]"),
           "invalid length 0, expected struct InventoryDeviceSaveRequest with 15 elements"},
          {json(R"([null,"h"])"),
           "invalid length 2, expected struct InventoryDeviceSaveRequest with 15 elements"},
          // The protocol takes its default when the array ends before it, but the port after
          // it has none: 3 and 4 elements both stop at position 4.
          {json(R"([null,"h","i"])"), kExpected15},
          {json(R"([null,"h","i","ssh"])"), kExpected15},
          {json(R"([null,"h","i","ssh",null,"v","m","r","l","o","u","s","g",null])"),
           "invalid length 14, expected struct InventoryDeviceSaveRequest with 15 elements"},
          {json(R"([null,"h","i","","ssh","v","m","r","l","o","u","s","g",null,[]])"),
           R"(invalid type: string "ssh", expected u16)"},
          {json(R"([null,"h","i","ssh",null,"v","m","r","l","o","u","s","g",null,[],"x"])"),
           "invalid length 16, expected fewer elements in array"},
          // The elements are checked before the length.
          {json(R"([null,null,"i","ssh",null,"v","m","r","l","o","u","s","g",null,[],"x"])"),
           "invalid type: null, expected a string"},
      },
      &read_record_from_json_value<InventoryDeviceSaveRequest>);
}

}  // namespace
}  // namespace halvion
