// Builds the objects of a trace with their member values moved in. A braced list of members
// would copy every value (an initializer list's elements are const), and the trace nests
// megabytes of output several levels deep.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "records/json/json_value.h"

namespace halvion {

class TraceObject {
 public:
  TraceObject& add(std::string key, JsonValue value) {
    members_.push_back(JsonMember{std::move(key), std::move(value)});
    return *this;
  }
  // The object, its keys in byte order.
  JsonValue done() { return JsonValue(JsonObject::from_members(std::move(members_))); }

 private:
  std::vector<JsonMember> members_;
};

}  // namespace halvion
