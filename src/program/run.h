// The program's start-up: the window's shell, the application (runtime, AppState, dispatcher),
// the generated context built on a thread of its own, then the event loop until the window
// closes.
#pragma once

#include <string>

namespace halvion {

struct RunOptions {
  // Lets WebKitWebDriver drive the window; only the end-to-end tests pass it.
  bool allow_automation = false;
};

// Reads the command line: "--automation" and nothing else. Fails with the text to show.
bool parse_run_options(int argc, char** argv, RunOptions& options, std::string& error);

// Returns when the event loop has ended, with the process's exit status: 0, or 101 after a
// fatal start-up failure (written to the standard error stream).
int run(const RunOptions& options);

}  // namespace halvion
