// Variables the program adds to its own environment only for the web processes it starts
// (engine options; they read them from the environment they inherit). Programs the program
// opens for the user, such as the browser, get the environment the user started it with:
// the opener takes these back out of what it hands on.
#pragma once

#include <string>
#include <vector>

namespace halvion {

// Sets `name` to `value` unless the user set it already, and remembers it when this call set
// it. Call at start, before any thread.
void set_for_web_processes(const char* name, const char* value);

// The names that set_for_web_processes set, in the order set.
const std::vector<std::string>& variables_set_for_web_processes();

}  // namespace halvion
