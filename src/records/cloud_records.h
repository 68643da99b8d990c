// What the cloud back end says of this installation, its user and its workspaces, and the
// installation token as the secret store keeps it. The three shared records accept the
// snake_case form of some keys on input (the back end may send either); output always uses
// the camelCase key. The stored token payload has no alias: it is only ever written by us.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "records/engine/record_table.h"
#include "records/json/json_text_input.h"
#include "records/json/json_value.h"

namespace halvion {

// Required: id, installationLabel, platform; the five optional texts may be left out (also
// at the end of the array form, so five elements suffice).
struct CloudInstallationRecord {
  std::string id;
  std::optional<std::string> default_workspace_id;    // defaultWorkspaceId
  std::optional<std::string> default_workspace_name;  // defaultWorkspaceName
  std::string installation_label;                     // installationLabel
  std::string platform;
  std::optional<std::string> app_version;             // appVersion
  std::optional<std::string> revoked_at;              // revokedAt
  std::optional<std::string> last_seen_at;            // lastSeenAt

  bool operator==(const CloudInstallationRecord&) const = default;
};

constexpr auto describe_record(const CloudInstallationRecord*) {
  using R = CloudInstallationRecord;
  return record_table<R>(
      "CloudInstallationRecord",
      required_field("id", &R::id),
      defaulted_field("defaultWorkspaceId", &R::default_workspace_id)
          .with_alias("default_workspace_id"),
      defaulted_field("defaultWorkspaceName", &R::default_workspace_name)
          .with_alias("default_workspace_name"),
      required_field("installationLabel", &R::installation_label).with_alias("installation_label"),
      required_field("platform", &R::platform),
      defaulted_field("appVersion", &R::app_version).with_alias("app_version"),
      defaulted_field("revokedAt", &R::revoked_at).with_alias("revoked_at"),
      defaulted_field("lastSeenAt", &R::last_seen_at).with_alias("last_seen_at"));
}

// Required: id, email; displayName defaults to the empty text (null is refused).
struct CloudUserRecord {
  std::string id;
  std::string email;
  std::string display_name;  // displayName

  bool operator==(const CloudUserRecord&) const = default;
};

constexpr auto describe_record(const CloudUserRecord*) {
  using R = CloudUserRecord;
  return record_table<R>(
      "CloudUserRecord",
      required_field("id", &R::id),
      required_field("email", &R::email),
      defaulted_field("displayName", &R::display_name).with_alias("display_name"));
}

// Required: id, name; type and accessRole default to the empty text and mean nothing here.
struct CloudWorkspaceRecord {
  std::string id;
  std::string name;
  std::string type;
  std::string access_role;  // accessRole

  bool operator==(const CloudWorkspaceRecord&) const = default;
};

constexpr auto describe_record(const CloudWorkspaceRecord*) {
  using R = CloudWorkspaceRecord;
  return record_table<R>(
      "CloudWorkspaceRecord",
      required_field("id", &R::id),
      required_field("name", &R::name),
      defaulted_field("type", &R::type),
      defaulted_field("accessRole", &R::access_role).with_alias("access_role"));
}

// Refuses an installation token that holds a control character (U+0000 to U+001F, U+007F,
// U+0080 to U+009F): the token goes out in an HTTP header, where a carriage return or a line
// feed would end the header and let the back end's text add headers of its own. The message
// never quotes the token.
Status check_installation_token(const std::string& token);

// The same test for the token a back end offers in its reply, except that a token made only of
// white space (tabs and line feeds included) passes: the command then refuses it as unusable
// with its own text, as it does an empty one, and such a token never reaches a header.
Status check_offered_installation_token(const std::string& token);

// The payload of the secret-store entry "Ferrow/cloud/installation": compact JSON in UTF-8.
// Required: accessToken (no snake_case alias here), installation; user may be null, left out
// or left off the end of the array form.
struct CloudInstallationSecret {
  std::string access_token;  // accessToken: the bearer token the back end issued
  CloudInstallationRecord installation;
  std::optional<CloudUserRecord> user;

  bool operator==(const CloudInstallationSecret&) const = default;
};

constexpr auto describe_record(const CloudInstallationSecret*) {
  using R = CloudInstallationSecret;
  return record_table<R>(
      "CloudInstallationSecret",
      required_field("accessToken", &R::access_token).with_check(&check_installation_token),
      required_field("installation", &R::installation),
      defaulted_field("user", &R::user));
}

}  // namespace halvion
