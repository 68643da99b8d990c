// The credential commands end to end, up to the point where a deletion would reach the
// keyring (that part runs against the real keyring in credential_delete_peer_test.cpp).
#include <gtest/gtest.h>

#include "inventory/testing/inventory_invoke_fixture.h"

namespace halvion {
namespace {

using testing::answered;
using testing::failed;
using testing::InvokeAnswer;
using CredentialCommands = testing::InventoryInvokeTest;

// The test driver hands answers back with their keys in sorted order.
std::string created(const std::string& id, const std::string& label) {
  // The secretRef is built from the id, so each expected answer checks the target too. Both values
  // are pasted in unescaped and must hold no quote or backslash.
  return R"({"authType":"stored-password","canDelete":true,"id":")" + id + R"(","label":")" +
         label + R"(","secretRef":"Ferrow/ssh/)" + id + R"(","source":"user","usedCount":0})";
}

// The label goes in as raw JSON text, so a caller can pass an escape: a backslash and a t reach
// the command as a tab.
std::string label_args(const std::string& label) { return R"({"label":")" + label + R"("})"; }

// The calls of one batch see the rows of those before them: "  Core  " is trimmed and takes
// "core", so the second "Core" gets "core-2".
TEST_F(CredentialCommands, CreateMakesIdsFromTheLabelSlugAndNeverAReservedOne) {
  const auto answers = invoke({
      {"credential_create", label_args("  Core  ")},
      {"credential_create", label_args("Core")},
      {"credential_create", label_args("#!?")},
      {"credential_create", label_args("...")},
      {"credential_create", label_args("Ask at connect")},
      {"credential_create", label_args("Lab Nokia")},
      {"credential_create", label_args(" \\t ")},
      {"credential_create", "{}"},
  });
  // "#!?" and "..." leave nothing for a slug and share the fallback "device". The two reserved
  // labels start at "-2" although no call here took the plain id. The label of spaces and a tab is
  // blank once trimmed, and the call without a label fails on its arguments.
  EXPECT_EQ(answers, (std::vector<InvokeAnswer>{
                         answered(created("core", "Core")),
                         answered(created("core-2", "Core")),
                         answered(created("device", "#!?")),
                         answered(created("device-2", "...")),
                         answered(created("ask-at-connect-2", "Ask at connect")),
                         answered(created("lab-nokia-2", "Lab Nokia")),
                         failed("Credential name is required."),
                         failed("invalid args `label` for command `credential_create`: command "
                                "credential_create missing required key label"),
                     }));
  // The command builds its answer without reading the row back, so the stored columns need a check
  // of their own.
  EXPECT_EQ(rows("SELECT id, label, auth_type, secret_ref, source FROM credentials WHERE id = 'core-2'"),
            (std::vector<std::string>{"core-2|Core|stored-password|Ferrow/ssh/core-2|user"}));
}

TEST_F(CredentialCommands, CreateGivesUpAfterTheThousandthCandidate) {
  // Fills all 1000 candidates: i = 1 gives "core", i = 2 gives "core-2", and so on to "core-1000".
  // The secret_ref can stay empty because the search looks at ids alone.
  run_sql(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
      "INSERT INTO credentials (id, label, auth_type, secret_ref, source) "
      "SELECT CASE i WHEN 1 THEN 'core' ELSE 'core-' || i END, 'Core', 'stored-password', '', "
      "'user' FROM n");
  EXPECT_EQ(invoke("credential_create", label_args("Core")),
            failed("Could not generate a unique credential id."));
  // Frees the last candidate alone, which pins the limit: a search that stopped at "core-999"
  // would still fail here.
  run_sql("DELETE FROM credentials WHERE id = 'core-1000'");
  EXPECT_EQ(invoke("credential_create", label_args("Core")),
            answered(created("core-1000", "Core")));
}

TEST_F(CredentialCommands, RelabelKeepsTheIdAndListsByLabelInByteOrderWithUseCounts) {
  // The device names "alpha", which is what gives that credential its use count of 1 in the list
  // at the end.
  const auto answers = invoke({
      {"credential_create", label_args("alpha")},
      {"credential_create", label_args("Zeta")},
      {"inventory_save_device",
       R"({"device":{"hostname":"r1","managementIp":"10.0.0.1","vendor":"","model":"","role":"",)"
       R"("location":"","os":"","uptime":"","status":"","group":"","tags":[],"credentialId":"alpha"}})"},
      {"credential_update_label", R"({"credentialId":"alpha","label":"  beta "})"},
      {"credential_update_label", R"({"credentialId":"ask-at-connect","label":"Prompt"})"},
      {"credential_update_label", R"({"credentialId":"alpha","label":" "})"},
      {"credential_update_label", R"({"credentialId":"Alpha","label":"x"})"},
      {"inventory_list_credentials"},
  });
  // The lines below index into the answers, so a wrong count must stop the test here. The first
  // three belong to the setup calls.
  ASSERT_EQ(answers.size(), 8u);
  // A command that returns only a status answers JSON null when it succeeds.
  EXPECT_EQ(answers[3], answered("null"));
  EXPECT_EQ(answers[4], answered("null"));
  EXPECT_EQ(answers[5], failed("Credential name is required."));
  // "Alpha" differs from the existing id in case alone, and the UPDATE matches no row.
  EXPECT_EQ(answers[6], failed("Credential not found."));
  // Byte order puts capitals before small letters: "Prompt", "Zeta", "beta", where an order that
  // ignored case would begin with "beta". The renamed credential keeps its id and its secretRef.
  // It cannot be deleted because a device uses it, while ask-at-connect cannot be deleted even
  // with a count of 0.
  EXPECT_EQ(answers[7], answered(
      R"([{"authType":"transient-password","canDelete":false,"id":"ask-at-connect",)"
      R"("label":"Prompt","secretRef":"transient","source":"builtin","usedCount":0},)"
      R"({"authType":"stored-password","canDelete":true,"id":"zeta","label":"Zeta",)"
      R"("secretRef":"Ferrow/ssh/zeta","source":"user","usedCount":0},)"
      R"({"authType":"stored-password","canDelete":false,"id":"alpha","label":"beta",)"
      R"("secretRef":"Ferrow/ssh/alpha","source":"user","usedCount":1}])"));
}

TEST_F(CredentialCommands, DeleteRefusesBuiltInUnknownAndUsedCredentialsInThatOrder) {
  // The common tail of the device objects: each call puts the hostname and credentialId before it
  // and the closing braces after it.
  const std::string device =
      R"("managementIp":"10.0.0.1","vendor":"","model":"","role":"","location":"","os":"",)"
      R"("uptime":"","status":"","group":"","tags":[])";
  // No call creates "core": saving a device under that id is what brings the row into being, as
  // the last check shows.
  const auto answers = invoke({
      {"inventory_save_device", R"({"device":{"hostname":"r1","credentialId":"core",)" + device + "}}"},
      {"inventory_save_device", R"({"device":{"hostname":"r2","credentialId":"core",)" + device + "}}"},
      {"inventory_save_device", R"({"device":{"hostname":"r3","credentialId":"ask-at-connect",)" + device + "}}"},
      {"credential_delete_unused", R"({"credentialId":"lab-nokia"})"},
      {"credential_delete_unused", R"({"credentialId":"ask-at-connect"})"},
      {"credential_delete_unused", R"({"credentialId":"Core"})"},
      {"credential_delete_unused", R"({"credentialId":"core"})"},
  });
  ASSERT_EQ(answers.size(), 7u);
  // "lab-nokia" has no row and "ask-at-connect" has a device, yet both get the built-in answer, so
  // that check comes first. "Core" fails the exact lookup, and "core" gets as far as the count,
  // which is 2 for r1 and r2.
  EXPECT_EQ(std::vector<InvokeAnswer>(answers.begin() + 3, answers.end()),
            (std::vector<InvokeAnswer>{
                failed("Built-in credentials cannot be deleted."),
                failed("Built-in credentials cannot be deleted."),
                failed("Credential not found."),
                failed("Credential is assigned to 2 device(s). Clear those assignments before "
                       "deleting it."),
            }));
  // The refusals removed nothing, and "lab-nokia" is indeed reserved without a row.
  EXPECT_EQ(rows("SELECT id FROM credentials ORDER BY id"),
            (std::vector<std::string>{"ask-at-connect", "core"}));
}

}  // namespace
}  // namespace halvion
