#include "cloud_stand_in.h"

#include <curl/curl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

#include "records/json/json_value_reader.h"

namespace halvion::testing {
namespace {

// Must return the full byte count: libcurl takes a different one as an error and aborts the
// transfer.
size_t collect(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

// Reads byte by byte up to the newline, which is dropped. At end of file or on an error it returns
// what came so far, possibly nothing.
std::string read_line(int fd) {
  std::string line;
  char c = 0;
  while (read(fd, &c, 1) == 1) {
    if (c == '\n') return line;
    line.push_back(c);
  }
  return line;
}

}  // namespace

CloudStandIn::CloudStandIn(const CloudStandInOptions& options) : ca_file_(options.tls_cert) {
  int to_child[2];
  int from_child[2];
  if (pipe(to_child) != 0 || pipe(from_child) != 0) throw std::runtime_error("pipe failed");
  std::vector<std::string> args = {HALVION_PYTHON3, HALVION_CLOUD_STAND_IN, "serve",
                                    "--port", "0", "--db", ":memory:", "--test-control",
                                    "--stop-on-stdin-eof"};
  if (!options.tls_cert.empty()) {
    args.insert(args.end(), {"--tls-cert", options.tls_cert, "--tls-key", options.tls_key});
  }
  if (!options.config_file.empty()) args.insert(args.end(), {"--config", options.config_file});
  if (!options.host.empty()) args.insert(args.end(), {"--host", options.host});
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    dup2(to_child[0], STDIN_FILENO);
    dup2(from_child[1], STDOUT_FILENO);
    // The duplicates on standard input and output remain. A write end of its own input pipe left
    // open here would keep the child from ever seeing end of file.
    close(to_child[0]);
    close(to_child[1]);
    close(from_child[0]);
    close(from_child[1]);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  // The parent drops the child's ends too; with from_child[1] still open, read_line would hang
  // instead of returning if the child died before printing.
  close(to_child[0]);
  close(from_child[1]);
  stdin_fd_ = to_child[1];
  const std::string line = read_line(from_child[0]);
  close(from_child[0]);
  const std::string prefix = "listening on ";
  if (line.rfind(prefix, 0) != 0) throw std::runtime_error("stand-in did not start: " + line);
  url_ = line.substr(prefix.size());
}

CloudStandIn::~CloudStandIn() {
  if (stdin_fd_ >= 0) close(stdin_fd_);
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

std::string CloudStandIn::call(const char* method, const std::string& name,
                               const std::string& body) {
  std::unique_ptr<CURL, void (*)(CURL*)> handle(curl_easy_init(), curl_easy_cleanup);
  const std::string url = url_ + "/_stand-in/" + name;
  std::string answer;
  curl_easy_setopt(handle.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle.get(), CURLOPT_CUSTOMREQUEST, method);
  curl_easy_setopt(handle.get(), CURLOPT_NOSIGNAL, 1L);
  // The certificate is self-signed, so it serves as its own authority for verification.
  if (!ca_file_.empty()) curl_easy_setopt(handle.get(), CURLOPT_CAINFO, ca_file_.c_str());
  if (std::string(method) != "GET") {
    // libcurl keeps only the pointer, so body must live until the transfer ends.
    // CURLOPT_CUSTOMREQUEST still decides the method sent.
    curl_easy_setopt(handle.get(), CURLOPT_POSTFIELDS, body.c_str());
  }
  curl_easy_setopt(handle.get(), CURLOPT_WRITEFUNCTION, &collect);
  curl_easy_setopt(handle.get(), CURLOPT_WRITEDATA, &answer);
  const CURLcode code = curl_easy_perform(handle.get());
  // Stays 0 when no response arrived.
  long status = 0;
  curl_easy_getinfo(handle.get(), CURLINFO_RESPONSE_CODE, &status);
  if (code != CURLE_OK || status != 200) {
    throw std::runtime_error("stand-in control " + name + " failed: " + answer);
  }
  return answer;
}

void CloudStandIn::script(const std::string& spec_json) { call("POST", "script", spec_json); }

JsonValue CloudStandIn::requests() {
  Result<JsonValue> log = parse_json_value(call("GET", "requests", ""));
  if (!log.ok()) throw std::runtime_error("stand-in log unreadable: " + log.error());
  return std::move(log).value();
}

void CloudStandIn::reset() { call("POST", "reset", "{}"); }

JsonValue CloudStandIn::control(const std::string& name, const std::string& body_json) {
  Result<JsonValue> answer = parse_json_value(call("POST", name, body_json));
  if (!answer.ok()) throw std::runtime_error("stand-in answer unreadable: " + answer.error());
  return std::move(answer).value();
}

// A missing key, a value of another type and a non-object all give the same "" as an empty text.
std::string logged_text(const JsonValue& object, const char* key) {
  const JsonValue* value = object.is_object() ? object.as_object().find(key) : nullptr;
  return value != nullptr && value->is_string() ? value->as_string() : "";
}

void make_stand_in_tls(const std::string& folder) {
  const std::string command = std::string(HALVION_PYTHON3) + " " + HALVION_CLOUD_STAND_IN +
                              " make-tls '" + folder + "' > /dev/null";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("make-tls failed");
}

}  // namespace halvion::testing
