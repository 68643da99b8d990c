// Builds a LocalEnvironment for a test the way the program does: process entries first, then
// the lines of one ".env.local" text.
#pragma once

#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

#include "inventory/local_environment.h"

namespace halvion {

inline LocalEnvironment environment_of(std::initializer_list<const char*> process_entries,
                                       std::string_view env_local_text = "") {
  std::vector<const char*> entries(process_entries);
  entries.push_back(nullptr);
  LocalEnvironment environment = load_local_environment_from(entries.data(), std::nullopt);
  add_local_environment_text(environment, env_local_text);
  return environment;
}

}  // namespace halvion
