// Test support for the commands that record activity into Work Sessions: the real program
// over a fresh database file, with Work Sessions put in place by SQL in any lifecycle state.
#pragma once

#include <regex>
#include <string>
#include <vector>

#include "inventory/testing/inventory_invoke_fixture.h"

namespace halvion::testing {

// The ids of the records in a list answer, in order.
inline std::vector<std::string> listed_ids(const std::string& answer_text) {
  static const std::regex id(R"re("id":"([^"]+)")re");
  std::vector<std::string> ids;
  for (auto it = std::sregex_iterator(answer_text.begin(), answer_text.end(), id);
       it != std::sregex_iterator(); ++it) {
    ids.push_back((*it)[1]);
  }
  return ids;
}

class ActivityInvokeTest : public InventoryInvokeTest {
 protected:
  // A Work Session `id` with `status`; `ended_at` and `archived_at` as SQL values ("NULL" or
  // a quoted time).
  void add_work_session(const std::string& id, const std::string& status,
                        const std::string& ended_at = "NULL",
                        const std::string& archived_at = "NULL") {
    run_sql("INSERT INTO work_sessions (id, session_type, reference, status, ended_at, "
            "archived_at) VALUES ('" + id + "', 'Troubleshooting', 'INC-1', '" + status + "', " +
            ended_at + ", " + archived_at + ")");
  }
};

}  // namespace halvion::testing
