// Test support for the Work Session commands: the inventory's fixture (a fresh data folder,
// the real halvion-invoke over it) with short ways to put Work Session rows in place by SQL
// and to read back what the commands answered.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "inventory/testing/inventory_invoke_fixture.h"

namespace halvion::testing {

class WorkSessionInvokeTest : public InventoryInvokeTest {
 protected:
  // The answer exactly as the program wrote it, in the record's own key order (invoke()
  // hands back a re-written value), or the error text as a JSON string.
  std::string raw_answer(const std::string& cmd, const std::string& args_json = "{}") {
    const std::string output = run_halvion_invoke_on_input(
        invoke_data_home(dir()),
        "{\"id\": 0, \"cmd\": \"" + cmd + "\", \"args\": " + args_json + "}\n");
    for (const std::string prefix : {"{\"id\": 0, \"ok\": ", "{\"id\": 0, \"err\": "}) {
      if (output.rfind(prefix, 0) == 0 && output.size() >= prefix.size() + 2 &&
          output.compare(output.size() - 2, 2, "}\n") == 0) {
        return output.substr(prefix.size(), output.size() - prefix.size() - 2);
      }
    }
    return "unexpected output: " + output;
  }

  // One Work Session row with the reference "REF {id}"; `columns` and `values` add further
  // columns, each with a leading ", " (values are SQL: quoted texts, NULL, expressions).
  void insert_work_session(const std::string& id, const std::string& status,
                           const std::string& columns = "", const std::string& values = "") {
    run_sql("INSERT INTO work_sessions (id, session_type, reference, status" + columns +
            ") VALUES ('" + id + "', 'Troubleshooting', 'REF " + id + "', '" + status + "'" +
            values + ")");
  }
};

// The ids of the records in a list answer as the program wrote it, in answer order.
inline std::vector<std::string> ids_in(const std::string& raw_list) {
  static const std::string kRecordStart = "{\"id\":\"";
  std::vector<std::string> ids;
  for (std::size_t at = raw_list.find(kRecordStart); at != std::string::npos;
       at = raw_list.find(kRecordStart, at + 1)) {
    const std::size_t start = at + kRecordStart.size();
    ids.push_back(raw_list.substr(start, raw_list.find('"', start) - start));
  }
  return ids;
}

// The answer with every database clock time ("2024-05-01 12:00:00") written as "NOW", so a
// whole record can be compared as text.
inline std::string with_times_as_now(const std::string& answer) {
  static constexpr std::string_view kShape = "dddd-dd-dd dd:dd:dd";
  const auto time_at = [&](std::size_t at) {
    if (at + kShape.size() > answer.size()) return false;
    for (std::size_t i = 0; i < kShape.size(); ++i) {
      const char c = answer[at + i];
      if (kShape[i] == 'd' ? (c < '0' || c > '9') : c != kShape[i]) return false;
    }
    return true;
  };
  std::string out;
  for (std::size_t at = 0; at < answer.size();) {
    if (time_at(at)) {
      out += "NOW";
      at += kShape.size();
    } else {
      out += answer[at++];
    }
  }
  return out;
}

// Whole seconds since it was made, rounded up: the slack a duration check must allow for the
// commands themselves, which on a loaded machine (sanitizers, parallel tests) take seconds.
class SecondsSince {
 public:
  std::int64_t elapsed() const {
    const auto passed = std::chrono::steady_clock::now() - start_;
    return std::chrono::ceil<std::chrono::seconds>(passed).count();
  }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace halvion::testing
