// The back-end URL a user enters: normalised, checked (plain http only to this machine) and
// stored in a real database file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cloud/backend_url.h"
#include "store/settings.h"
#include "store/testing/inventory_database_test_fixture.h"

namespace halvion {
namespace {

struct UrlCase {
  std::string input;
  std::string expected;  // the stored URL, or the refusal
};

TEST(BackendUrl, NormalisesAndChecksEnteredUrls) {
  const std::string required = "Backend URL is required.";
  const std::string scheme = "Backend URL must start with http:// or https://.";
  const std::string plain =
      "Backend URL must start with https:// unless its host is localhost, 127.0.0.1 or [::1].";
  const std::string credentials = "Backend URL must not contain a user name or password.";
  const std::string backslash = "Backend URL must not contain a backslash before its path.";
  const std::vector<UrlCase> cases = {
      {"  https://cloud.example.com/  ", "https://cloud.example.com"},
      {"https://cloud.example.com///", "https://cloud.example.com"},
      {"\xC2\xA0\thttps://cloud.example.com\xE3\x80\x80", "https://cloud.example.com"},
      {"https://cloud.example.com/tenant/a/", "https://cloud.example.com/tenant/a"},
      {"", required},
      {" \t\n", required},
      {"/", required},
      {"///", required},
      {"HTTPS://cloud.example.com", scheme},
      {"ftp://cloud.example.com", scheme},
      {"cloud.example.com", scheme},
      {"http://", scheme},  // loses its slashes first: "http:"
      // Zero-width space is not white space: it stays and spoils the scheme.
      {"\xE2\x80\x8Bhttps://cloud.example.com", scheme},
      // Plain http only to this machine, host compared without ASCII case and port, as libcurl
      // reads the host it connects to.
      {"http://localhost:8787/", "http://localhost:8787"},
      {"http://LocalHost", "http://LocalHost"},
      {"http://127.0.0.1:9/base", "http://127.0.0.1:9/base"},
      {"http://[::1]:8787", "http://[::1]:8787"},
      {"http://cloud.example.com", plain},
      {"http://localhost.example.com", plain},
      // A user name or password in the URL would go out as a Basic header; a backslash before
      // the path names one host to a parser that ends the authority there, another to libcurl.
      {"http://user:pw@localhost:1", credentials},
      {"https://user@cloud.example.com", credentials},
      {"https://:pw@cloud.example.com", credentials},
      {"http://127.0.0.1@cloud.example.com", credentials},
      {"http://127.0.0.1:1@127.0.0.2", credentials},
      {"http://cloud.example.com\\@localhost", backslash},
      {"http://127.0.0.1\\@127.0.0.2:26104", backslash},
      {"https://cloud.example.com\\x", backslash},
      {"https://cloud.example.com/a\\b", "https://cloud.example.com/a\\b"},
      {"http://127.0.0.2", plain},
      {"http://[::2]", plain},
  };
  for (const UrlCase& c : cases) {
    Result<std::string> normalised = normalize_cloud_backend_url(c.input);
    EXPECT_EQ(normalised.ok() ? *normalised : normalised.error(), c.expected) << c.input;
  }
}

class StoredBackendUrl : public testing::InventoryDatabaseTest {};

TEST_F(StoredBackendUrl, StoresTheNormalisedUrlAndNothingOnARefusal) {
  EXPECT_EQ(*read_cloud_backend_url(db()), std::string(kDefaultCloudBackendUrl));
  ASSERT_TRUE(store_cloud_backend_url(db(), " https://a.example.net/ ").ok());
  EXPECT_EQ(*read_cloud_backend_url(db()), "https://a.example.net");
  for (const char* refused : {"   ", "ftp://b.example.net", "http://b.example.net"}) {
    EXPECT_FALSE(store_cloud_backend_url(db(), refused).ok()) << refused;
    EXPECT_EQ(*read_cloud_backend_url(db()), "https://a.example.net") << refused;
  }
  ASSERT_TRUE(store_cloud_backend_url(db(), "http://127.0.0.1:8787/").ok());
  EXPECT_EQ(*read_cloud_backend_url(db()), "http://127.0.0.1:8787");
}

}  // namespace
}  // namespace halvion
