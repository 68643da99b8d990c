// Test support: one cloud back-end stand-in (tools/cloud-stand-in/serve) for the running
// test, on a free loopback port, with its state in memory and its test switch on. It stops
// when the object goes away, and by itself should the test process die (its standard input
// closes).
//
//   CloudStandIn cloud;
//   cloud.script(R"({"method":"GET","path":"/api/v1/installation/workspaces","status":500})");
//   ... requests to cloud.url() ...
//   JsonValue log = cloud.requests();   // [{method, path, headers, body, body_base64}, ...]
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "records/json/json_value.h"

namespace halvion::testing {

struct CloudStandInOptions {
  // Serve https with this certificate and key (see `serve make-tls`).
  std::string tls_cert;
  std::string tls_key;
  // A JSON configuration file (user, workspaces, ...).
  std::string config_file;
  // The loopback address to listen on; 127.0.0.1 when empty.
  std::string host;
};

class CloudStandIn {
 public:
  explicit CloudStandIn(const CloudStandInOptions& options = {});
  ~CloudStandIn();
  CloudStandIn(const CloudStandIn&) = delete;
  CloudStandIn& operator=(const CloudStandIn&) = delete;

  // "http://127.0.0.1:PORT" (https with TLS; the host given in the options), no trailing "/".
  const std::string& url() const { return url_; }

  // Scripts the next matching request's reply: a JSON object (or an array of them) with
  // method, path, status, headers ([[name, value], ...]), body or body_base64, times,
  // stall_seconds, stall_after_headers.
  void script(const std::string& spec_json);

  // Every request received since the start or the last reset, oldest first.
  JsonValue requests();

  // Drops the scripted replies and the request log.
  void reset();

  // A test-switch call (POST /_stand-in/{name}) with a JSON body; its parsed answer.
  JsonValue control(const std::string& name, const std::string& body_json = "{}");

 private:
  std::string call(const char* method, const std::string& name, const std::string& body);

  pid_t pid_ = -1;
  int stdin_fd_ = -1;
  std::string url_;
  std::string ca_file_;
};

// The text member `key` of a logged request (or of any object); "" when it is not a text.
std::string logged_text(const JsonValue& object, const char* key);

// Writes a self-signed certificate for 127.0.0.1 and localhost (cert.pem, key.pem) into
// `folder` with the stand-in's make-tls.
void make_stand_in_tls(const std::string& folder);

}  // namespace halvion::testing
