/*
 * Runs the real halvion-invoke program for tests and turns its output lines back into answers. A
 * one-shot run puts all requests in a file, lets the shell feed it to the program and collects the
 * output until the program ends. InvokeProgram instead keeps a child process open over two pipes
 * and exchanges one request at a time. Both ways give each request a numeric id and use it to find
 * the answer, so event lines and the order of answers do not matter.
 */
#include "invoke_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>

#include "records/json/json_value_reader.h"
#include "records/json/json_value_writer.h"

namespace halvion::testing {
namespace {

// Within single quotes the shell expands nothing, so only the single quote itself needs care: it
// closes the quoting, adds an escaped quote and opens the quoting again. The text it's becomes
// 'it'\''s', and empty text becomes '', still one word.
std::string quoted_for_shell(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

// One answer line: its numeric id and answer; none for event lines and lines without a
// numeric id.
std::optional<std::pair<long long, InvokeAnswer>> answer_of_line(const std::string& line) {
  Result<JsonValue> parsed = parse_json_value(line);
  // ADD_FAILURE marks the test as failed but lets it run on, so the lines after a broken one are
  // still read.
  if (!parsed.ok() || !parsed.value().is_object()) {
    ADD_FAILURE() << "halvion-invoke wrote a line that is not a JSON object: " << line;
    return std::nullopt;
  }
  const JsonObject& object = parsed.value().as_object();
  const JsonValue* id = object.find("id");
  // An answer under null or a text id is dropped here too, since it cannot belong to a call
  // numbered by this driver.
  if (id == nullptr || !id->is_number()) return std::nullopt;
  const long long key = static_cast<long long>(id->to_double());
  if (const JsonValue* ok = object.find("ok")) {
    return std::pair{key, InvokeAnswer{true, write_json_compact(*ok)}};
  }
  if (const JsonValue* err = object.find("err"); err != nullptr && err->is_string()) {
    return std::pair{key, InvokeAnswer{false, err->as_string()}};
  }
  return std::nullopt;
}

// The answer lines by id.
std::map<long long, InvokeAnswer> answers_by_id(const std::string& output) {
  std::map<long long, InvokeAnswer> answers;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    // If an id is answered twice, the later line replaces the earlier one.
    if (auto answer = answer_of_line(line)) answers[answer->first] = answer->second;
  }
  return answers;
}

// Both texts go in as they stand: cmd must need no JSON escaping, and args_json must be JSON on a
// single line, because a newline inside it would split the request in two.
std::string request_line(long long id, const std::string& cmd, const std::string& args_json) {
  return "{\"id\": " + std::to_string(id) + ", \"cmd\": \"" + cmd + "\", \"args\": " +
         args_json + "}\n";
}

}  // namespace

std::string run_halvion_invoke_on_input(const std::filesystem::path& xdg_data_home,
                                        const std::string& input) {
  std::filesystem::create_directories(xdg_data_home);
  // One file per run: a test may run several programs at once from its threads.
  static std::atomic<unsigned> runs{0};
  // The process id separates test processes and the counter separates runs within one, as in
  // invoke-requests-42-0.jsonl and then invoke-requests-42-1.jsonl.
  const std::filesystem::path input_file =
      xdg_data_home / ("invoke-requests-" + std::to_string(::getpid()) + "-" +
                       std::to_string(runs.fetch_add(1)) + ".jsonl");
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the shell opens the file.
  std::ofstream(input_file) << input;
  const std::string command = "XDG_DATA_HOME=" + quoted_for_shell(xdg_data_home.string()) + " " +
                              quoted_for_shell(HALVION_INVOKE_BINARY) + " < " +
                              quoted_for_shell(input_file.string());
  std::string output;
  // popen with "r" gives only the output side, which is why the input comes from a file. It also
  // means the test never has to write requests while the program waits for its output to be read.
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "cannot start halvion-invoke";
  } else {
    std::array<char, 4096> buffer;
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) {
      output.append(buffer.data(), n);
    }
    // pclose waits for the shell and returns its wait status, which is 0 only for a normal exit
    // with code 0. The output is returned even when this check fails.
    EXPECT_EQ(::pclose(pipe), 0) << "exit status of halvion-invoke";
  }
  std::filesystem::remove(input_file);
  return output;
}

std::vector<InvokeAnswer> run_halvion_invoke(const std::filesystem::path& xdg_data_home,
                                             const std::vector<InvokeCall>& calls) {
  std::string input;
  // The position in calls serves as the id, which lets the loop below restore the order of the
  // calls.
  for (std::size_t i = 0; i < calls.size(); ++i) {
    input += request_line(static_cast<long long>(i), calls[i].cmd, calls[i].args_json);
  }
  const std::string output = run_halvion_invoke_on_input(xdg_data_home, input);

  std::map<long long, InvokeAnswer> by_id = answers_by_id(output);
  std::vector<InvokeAnswer> answers;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    auto found = by_id.find(static_cast<long long>(i));
    if (found == by_id.end()) {
      ADD_FAILURE() << "halvion-invoke did not answer " << calls[i].cmd;
      // The placeholder keeps one answer for each call, so later answers stay at their own index
      // and invoke_once can take front().
      answers.push_back({false, "no answer"});
    } else {
      answers.push_back(found->second);
    }
  }
  return answers;
}

InvokeAnswer invoke_once(const std::filesystem::path& xdg_data_home, const std::string& cmd,
                         const std::string& args_json) {
  return run_halvion_invoke(xdg_data_home, {{cmd, args_json}}).front();
}

InvokeProgram::InvokeProgram(const std::filesystem::path& xdg_data_home, const std::string& before,
                             const std::filesystem::path& error_log) {
  std::filesystem::create_directories(xdg_data_home);
  // The text in before is shell code, not quoted, and a command in it must bring its own
  // separator, as in "ulimit -n 64;". exec replaces the shell with the program, so pid_ is the
  // program's own process id.
  std::string script = before + " exec " + quoted_for_shell(HALVION_INVOKE_BINARY);
  if (!error_log.empty()) script += " 2>" + quoted_for_shell(error_log.string());
  const std::string data_home = xdg_data_home.string();
  int input[2];
  int output[2];
  // Close-on-exec keeps these ends out of programs that other threads start meanwhile. A stray
  // copy of the writing end would keep this program's input open after the destructor closes it.
  // The copies dup2 makes in the child do not carry the flag.
  if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "no pipes for halvion-invoke";
    return;
  }
  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(input[0], STDIN_FILENO);
    ::dup2(output[1], STDOUT_FILENO);
    ::setenv("XDG_DATA_HOME", data_home.c_str(), 1);
    ::execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(input[0]);
  ::close(output[1]);
  // The parent has just closed the child's two ends. Had it kept the writing end of the output,
  // reading would never reach the end after the program exits.
  to_program_ = input[1];
  from_program_ = ::fdopen(output[0], "r");
  if (pid_ < 0) ADD_FAILURE() << "cannot start halvion-invoke";
}

// The order prevents a hang: closing the input tells the program to finish, draining the output
// keeps it from blocking on a full pipe, and only then is it waited for.
InvokeProgram::~InvokeProgram() {
  if (to_program_ >= 0) ::close(to_program_);
  if (from_program_ != nullptr) {
    std::array<char, 4096> rest;
    while (std::fread(rest.data(), 1, rest.size(), from_program_) > 0) {
    }
    std::fclose(from_program_);
  }
  if (pid_ > 0) {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "exit status of halvion-invoke";
  }
}

// Calls on one object must not overlap: they share the id counter and the output stream, and each
// one discards answers that are not its own.
InvokeAnswer InvokeProgram::call(const std::string& cmd, const std::string& args_json) {
  const long long id = next_id_++;
  const std::string line = request_line(id, cmd, args_json);
  // A pipe may accept only part of the line. If 60 of 100 bytes are taken, the next round sends
  // the remaining 40.
  for (std::size_t sent = 0; sent < line.size();) {
    const ssize_t n = ::write(to_program_, line.data() + sent, line.size() - sent);
    if (n <= 0) return {false, "no answer"};
    sent += static_cast<std::size_t>(n);
  }
  // getline allocates this buffer and enlarges it as needed across rounds, so the loop leaves by
  // break and the buffer is freed once after it.
  char* text = nullptr;
  std::size_t room = 0;
  InvokeAnswer answer{false, "no answer"};
  while (::getline(&text, &room, from_program_) > 0) {
    std::string read(text);
    if (!read.empty() && read.back() == '\n') read.pop_back();
    auto found = answer_of_line(read);
    if (found && found->first == id) {
      answer = found->second;
      break;
    }
  }
  std::free(text);
  return answer;
}

// GoogleTest prints answers through this operator when an expectation fails, for example as "err
// no answer".
std::ostream& operator<<(std::ostream& out, const InvokeAnswer& answer) {
  return out << (answer.ok ? "ok " : "err ") << answer.text;
}

}  // namespace halvion::testing
