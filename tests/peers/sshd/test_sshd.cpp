/*
 * Hands the work of starting and stopping an SSH server to an external script, run as a child
 * process with its errors caught in a file. Starting makes a fresh folder in /tmp, runs the
 * script, then reads the port and login from the file it left there. The outcome is running,
 * skipped or failed, told apart by two texts. The running flag and the folder path decide what the
 * destructor undoes, so only one object may hold them.
 */
#include "test_sshd.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace halvion::testing {
namespace {

// Runs the script with the arguments, its standard error into `error_file`; its exit status.
int run_script(const std::vector<std::string>& arguments, const std::filesystem::path& error_file) {
  const pid_t child = fork();
  // -1 means the script could not be forked or waited for, or did not exit normally; real exit
  // statuses are never negative.
  if (child < 0) return -1;
  if (child == 0) {
    std::vector<char*> argv;
    std::string script = HALVION_TEST_SSHD_SCRIPT;
    argv.push_back(script.data());
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);
    // 126 and 127 mark a failed redirection or exec. _exit skips the exit handlers and stdio
    // buffers inherited from the test process.
    if (FILE* err = std::freopen(error_file.c_str(), "w", stderr); err == nullptr) _exit(126);
    execv(script.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  if (waitpid(child, &status, 0) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::map<std::string, std::string> read_env_file(const std::filesystem::path& path) {
  std::map<std::string, std::string> values;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    // Splits at the first '=', so A=b=c gives A the value b=c; a repeated key keeps its last
    // value.
    const std::size_t equals = line.find('=');
    if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return values;
}

}  // namespace

TestSshd TestSshd::start(const std::vector<std::string>& config_lines) {
  TestSshd server;
  char pattern[] = "/tmp/halvion-sshd-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    server.failure_ = "could not make a folder for the test sshd";
    return server;
  }
  server.dir_ = pattern;
  // The test user's home lies below: the user must be able to pass through.
  std::filesystem::permissions(server.dir_, std::filesystem::perms::owner_all |
                                                std::filesystem::perms::group_exec |
                                                std::filesystem::perms::others_exec);
  const std::filesystem::path error_file = server.dir_ / "start-errors.txt";
  std::vector<std::string> arguments = {"start", (server.dir_ / "server").string()};
  arguments.insert(arguments.end(), config_lines.begin(), config_lines.end());
  const int status = run_script(arguments, error_file);
  if (status == 77) {
    server.skip_reason_ = read_file(error_file);
    return server;
  }
  if (status != 0) {
    server.failure_ = "test-sshd start failed (" + std::to_string(status) + "): " +
                      read_file(error_file);
    return server;
  }
  // Set before parsing: std::stoi throws when PORT is missing, and the destructor then still stops
  // the server.
  server.running_ = true;
  auto values = read_env_file(server.dir_ / "server" / "server.env");
  server.port_ = static_cast<std::uint16_t>(std::stoi(values["PORT"]));
  server.user_ = values["USER"];
  server.password_ = values["PASSWORD"];
  server.fingerprint_ = values["FINGERPRINT"];
  return server;
}

TestSshd::TestSshd(TestSshd&& other) noexcept
    : dir_(std::move(other.dir_)), skip_reason_(std::move(other.skip_reason_)),
      failure_(std::move(other.failure_)), port_(other.port_), user_(std::move(other.user_)),
      password_(std::move(other.password_)), fingerprint_(std::move(other.fingerprint_)),
      running_(other.running_) {
  // The source must no longer stop the server or delete the folder, which now belong to the new
  // object.
  other.running_ = false;
  other.dir_.clear();
}

std::string TestSshd::log() const { return read_file(dir_ / "server" / "sshd.log"); }

void TestSshd::stop() {
  if (!running_) return;
  running_ = false;
  (void)run_script({"stop", (dir_ / "server").string()}, dir_ / "stop-errors.txt");
}

TestSshd::~TestSshd() {
  // Stopping comes first because the script works on files in the folder.
  stop();
  if (!dir_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
}

}  // namespace halvion::testing
