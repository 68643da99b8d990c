// A payload record with the shape of the stored SSH login, declared for the record engine,
// for the tests of the SSH secret operations.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "records/engine/record.h"

namespace halvion::testing_records {

struct StoredLogin {
  std::string username;
  std::string password;
  std::optional<std::uint16_t> port;
};

constexpr auto describe_record(const StoredLogin*) {
  using R = StoredLogin;
  return record_table<R>("StoredCredentialSecret",
                         required_field("username", &R::username),
                         required_field("password", &R::password),
                         optional_field("port", &R::port));
}

}  // namespace halvion::testing_records
