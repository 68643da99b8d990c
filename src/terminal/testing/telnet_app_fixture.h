// Test support: the program's terminal commands (sessions and Telnet) over a real dispatcher,
// AppState and inventory database in a temporary data folder, with the events recorded.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/application.h"
#include "records/json/json_value_reader.h"
#include "store/inventory_database.h"
#include "store/testing/sql_probe.h"
#include "store/testing/temp_app_dir.h"
#include "terminal/session_commands.h"
#include "terminal/telnet_connect.h"
#include "terminal/testing/terminal_test_support.h"

namespace halvion::testing {

// The Telnet rows are moved in behind the session rows, so one dispatcher serves both the connect
// and the write command that the fixture submits.
inline CommandRows telnet_test_rows() {
  CommandRows rows = terminal_session_command_rows();
  for (CommandRow& row : telnet_command_rows()) rows.push_back(std::move(row));
  return rows;
}

// Bytes from their values: b({255, 251, 1}).
inline std::string b(std::initializer_list<int> values) {
  std::string out;
  // The cast keeps the low eight bits, so 255 becomes the byte FF, and a 0 is stored like any
  // other byte because nothing here goes through a C string.
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

class TelnetAppTest : public ::testing::Test {
 protected:
  TelnetAppTest() {
    auto dir = std::make_unique<TempAppDir>();
    // Kept before ownership moves into the application: dir_ is a plain pointer that stays valid
    // only as long as app_ holds the folder.
    dir_ = dir.get();
    app_.emplace(telnet_test_rows(), std::move(dir), events_);
  }

  // The host name is the id unless given: host names are unique.
  void add_device(const std::string& id, const std::string& protocol, long port,
                  std::string hostname = "", const std::string& address = "127.0.0.1") {
    if (hostname.empty()) hostname = id;
    auto opened = open_inventory_database(*dir_);
    // A failed ASSERT ends this helper only; the calling test runs on without the device.
    ASSERT_TRUE(opened.ok()) << opened.error();
    run(*opened,
                 "INSERT INTO devices (id, hostname, management_ip, connection_protocol, "
                 "connection_port, vendor, model, role, location, os, uptime, status, "
                 "device_group) VALUES ('" + id + "', '" + hostname + "', '" + address + "', '" +
                     protocol + "', " + std::to_string(port) +
                     ", 'V', 'M', 'R', 'L', 'O', '-', 'online', 'Lab')");
  }
  std::string call(const std::string& name, const std::string& args_json,
                   std::chrono::milliseconds limit = 10s) {
    // The running number keeps labels distinct: the first two calls of ssh_write wait under
    // "ssh_write1" and "ssh_write2", so neither picks up the other's answer.
    const std::string label = name + std::to_string(++calls_);
    answers_.submit(app_->dispatcher(), label, name, args_json);
    return answers_.answer(label, limit);
  }
  std::string connect(const std::string& device_id) {
    return call("telnet_connect_device", R"({"deviceId":")" + device_id + R"("})");
  }
  // `json_text` is pasted in as the JSON value itself, so a string must come with its quotes and
  // escapes. The session is fixed to "session-1".
  std::string write(const std::string& json_text) {
    return call("ssh_write", R"({"sessionId":"session-1","data":)" + json_text + "}");
  }
  std::vector<std::string> events() { return events_.events(); }
  // The data of every ssh-output event so far, joined.
  std::string output_text() {
    std::string text;
    for (const std::string& event : events()) {
      const std::string prefix = "ssh-output ";
      if (event.rfind(prefix, 0) != 0) continue;
      // Events whose payload does not parse, or whose data is not a string, add nothing. Payloads
      // with data "ab" and then "cd" give "abcd".
      auto payload = parse_json_value(std::string_view(event).substr(prefix.size()));
      if (!payload.ok()) continue;
      const JsonValue* data = payload.value().as_object().find("data");
      if (data != nullptr && data->is_string()) text += data->as_string();
    }
    return text;
  }

  // Declared before app_, which is given this sink, so that it is destroyed after the application
  // and can still take events during shutdown.
  RecordingEvents events_;
  TempAppDir* dir_ = nullptr;
  std::optional<Application> app_;
  AnswerLog answers_;
  int calls_ = 0;
};

}  // namespace halvion::testing
