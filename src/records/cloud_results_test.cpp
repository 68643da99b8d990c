// The cloud commands' answers to the page: every field written, in declaration order, absent
// values as null.
#include "records/cloud_results.h"

#include <gtest/gtest.h>

namespace halvion {
namespace {

TEST(CloudResults, CompactAnswers) {
  EXPECT_EQ(encode_cloud_work_session_event_result_json(CloudWorkSessionEventResult{}),
            R"({"ok":true})");

  CloudInstallationStatus disconnected;
  disconnected.backend_url = "https://cloud.example/";
  disconnected.state = "disconnected";
  EXPECT_EQ(encode_cloud_installation_status_json(disconnected),
            R"({"backendUrl":"https://cloud.example/","paired":false,"installation":null,)"
            R"("user":null,"state":"disconnected"})");

  CloudInstallationStatus paired = disconnected;
  paired.paired = true;
  paired.state = "paired";
  paired.installation = CloudInstallationRecord{"i", {}, "Lab", "Desk", "linux", "1.0", {}, {}};
  paired.user = CloudUserRecord{"u", "e@example.org", ""};
  EXPECT_EQ(encode_cloud_installation_status_json(paired),
            R"({"backendUrl":"https://cloud.example/","paired":true,"installation":{"id":"i",)"
            R"("defaultWorkspaceId":null,"defaultWorkspaceName":"Lab","installationLabel":"Desk",)"
            R"("platform":"linux","appVersion":"1.0","revokedAt":null,"lastSeenAt":null},)"
            R"("user":{"id":"u","email":"e@example.org","displayName":""},"state":"paired"})");

  EXPECT_EQ(encode_cloud_authorization_start_result_json(CloudAuthorizationStartResult{
                "r-1", "https://cloud.example/verify?c=\"x\"", 5, "authorization_pending", false}),
            R"({"requestId":"r-1","verificationUrl":"https://cloud.example/verify?c=\"x\"",)"
            R"("intervalSeconds":5,"state":"authorization_pending","browserOpened":false})");
}

}  // namespace
}  // namespace halvion
