#include "platform/web_process_environment.h"

#include <cstdlib>

namespace halvion {
namespace {

std::vector<std::string>& set_names() {
  static std::vector<std::string> names;
  return names;
}

}  // namespace

void set_for_web_processes(const char* name, const char* value) {
  if (std::getenv(name) != nullptr) return;  // the user's own choice stays, and goes on
  if (setenv(name, value, 0) == 0) set_names().emplace_back(name);
}

const std::vector<std::string>& variables_set_for_web_processes() { return set_names(); }

}  // namespace halvion
