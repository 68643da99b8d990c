// Test support: runs the real halvion-invoke program over a list of commands, in a data folder
// the test chooses, and hands back each command's answer. Tests of the program's commands use
// it to drive them end to end, as the page would, and then look at the database file or the
// keyring the commands left behind.
//
// The program inherits the test's environment (the private D-Bus session and keyring of
// scripts/with-test-env included) with XDG_DATA_HOME set to the given folder.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace halvion::testing {

struct InvokeCall {
  std::string cmd;
  std::string args_json = "{}";  // the "args" object as JSON text
};

struct InvokeAnswer {
  bool ok = false;
  // For an answer: its JSON value in compact form ("null" for no value). For a failure: the
  // error text itself, unquoted.
  std::string text;

  bool operator==(const InvokeAnswer&) const = default;
};

// One run of the program with `input` on its standard input: everything it wrote to its
// standard output. An exit status other than 0 fails the running test.
std::string run_halvion_invoke_on_input(const std::filesystem::path& xdg_data_home,
                                        const std::string& input);

// One run of the program over `calls`, answers in the order of the calls. A call the program
// did not answer, or an exit status other than 0, fails the running test and answers
// {false, "no answer"}.
std::vector<InvokeAnswer> run_halvion_invoke(const std::filesystem::path& xdg_data_home,
                                             const std::vector<InvokeCall>& calls);

// One call on its own run.
InvokeAnswer invoke_once(const std::filesystem::path& xdg_data_home, const std::string& cmd,
                         const std::string& args_json = "{}");

// The real program kept running, called one line at a time: a test that races programs, or
// looks at one while it runs, drives it through this. `before` runs in the program's shell
// first (a ulimit); its standard error goes to `error_log` when one is given.
class InvokeProgram {
 public:
  explicit InvokeProgram(const std::filesystem::path& xdg_data_home, const std::string& before = "",
                         const std::filesystem::path& error_log = {});
  // Ends its input and waits for it; an exit status other than 0 fails the running test.
  ~InvokeProgram();
  InvokeProgram(const InvokeProgram&) = delete;
  InvokeProgram& operator=(const InvokeProgram&) = delete;

  // Sends one request and waits for its answer; the lines before it (events) are passed over.
  // {false, "no answer"} when the program ended first.
  InvokeAnswer call(const std::string& cmd, const std::string& args_json = "{}");
  int pid() const { return pid_; }

 private:
  int pid_ = -1;
  int to_program_ = -1;
  FILE* from_program_ = nullptr;
  long long next_id_ = 0;
};

// Shorthands for expectations: an answer with this JSON value, a failure with this text.
inline InvokeAnswer answered(std::string json) { return {true, std::move(json)}; }
inline InvokeAnswer failed(std::string text) { return {false, std::move(text)}; }

std::ostream& operator<<(std::ostream& out, const InvokeAnswer& answer);

}  // namespace halvion::testing
