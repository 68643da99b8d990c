#include "invoke_process.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>

#include "records/json/json_value_reader.h"
#include "records/json/json_value_writer.h"

namespace halvion::testing {
namespace {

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

// The answer lines by id; event lines and lines without a numeric id are passed over.
std::map<long long, InvokeAnswer> answers_by_id(const std::string& output) {
  std::map<long long, InvokeAnswer> answers;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    Result<JsonValue> parsed = parse_json_value(line);
    if (!parsed.ok() || !parsed.value().is_object()) {
      ADD_FAILURE() << "halvion-invoke wrote a line that is not a JSON object: " << line;
      continue;
    }
    const JsonObject& object = parsed.value().as_object();
    const JsonValue* id = object.find("id");
    if (id == nullptr || !id->is_number()) continue;
    const long long key = static_cast<long long>(id->to_double());
    if (const JsonValue* ok = object.find("ok")) {
      answers[key] = {true, write_json_compact(*ok)};
    } else if (const JsonValue* err = object.find("err"); err != nullptr && err->is_string()) {
      answers[key] = {false, err->as_string()};
    }
  }
  return answers;
}

}  // namespace

std::string run_halvion_invoke_on_input(const std::filesystem::path& xdg_data_home,
                                        const std::string& input) {
  std::filesystem::create_directories(xdg_data_home);
  // One file per run: a test may run several programs at once from its threads.
  static std::atomic<unsigned> runs{0};
  const std::filesystem::path input_file =
      xdg_data_home / ("invoke-requests-" + std::to_string(::getpid()) + "-" +
                       std::to_string(runs.fetch_add(1)) + ".jsonl");
  std::ofstream(input_file) << input;
  const std::string command = "XDG_DATA_HOME=" + quoted_for_shell(xdg_data_home.string()) + " " +
                              quoted_for_shell(HALVION_INVOKE_BINARY) + " < " +
                              quoted_for_shell(input_file.string());
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "cannot start halvion-invoke";
  } else {
    std::array<char, 4096> buffer;
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) {
      output.append(buffer.data(), n);
    }
    EXPECT_EQ(::pclose(pipe), 0) << "exit status of halvion-invoke";
  }
  std::filesystem::remove(input_file);
  return output;
}

std::vector<InvokeAnswer> run_halvion_invoke(const std::filesystem::path& xdg_data_home,
                                             const std::vector<InvokeCall>& calls) {
  std::ostringstream input;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    input << "{\"id\": " << i << ", \"cmd\": \"" << calls[i].cmd
          << "\", \"args\": " << calls[i].args_json << "}\n";
  }
  const std::string output = run_halvion_invoke_on_input(xdg_data_home, input.str());

  std::map<long long, InvokeAnswer> by_id = answers_by_id(output);
  std::vector<InvokeAnswer> answers;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    auto found = by_id.find(static_cast<long long>(i));
    if (found == by_id.end()) {
      ADD_FAILURE() << "halvion-invoke did not answer " << calls[i].cmd;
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

std::ostream& operator<<(std::ostream& out, const InvokeAnswer& answer) {
  return out << (answer.ok ? "ok " : "err ") << answer.text;
}

}  // namespace halvion::testing
