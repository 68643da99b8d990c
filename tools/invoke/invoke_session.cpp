#include "invoke_session.h"

#include "base/secret_string.h"
#include "records/json/json_utf8.h"
#include "records/json/json_value_reader.h"
#include "records/json/json_value_writer.h"
#include "records/json/json_writer.h"

namespace halvion {
namespace {

std::string answer_line(const std::string& id_json, const CommandAnswer& answer) {
  std::string line = "{\"id\": " + id_json;
  if (answer.ok()) {
    line += ", \"ok\": " + *answer;
  } else {
    line += ", \"err\": ";
    append_json_string(line, answer.error());
  }
  line += "}";
  return line;
}

bool only_blanks(std::string_view line) {
  return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

struct ParsedRequest {
  std::string id_json;
  std::string cmd;
  JsonValue args;
};

Result<ParsedRequest> parse_request_line(std::string_view line) {
  // The whole line, so that neither a text argument nor the command name carries such bytes.
  if (!is_valid_utf8(line)) return make_error(kRequestNotUtf8Error);
  ASSIGN_OR_RETURN(JsonValue value, parse_json_value(line));
  if (!value.is_object()) return make_error("a request line must be a JSON object");
  JsonObject& object = value.as_object();
  const JsonValue* id = object.find("id");
  if (id == nullptr) return make_error("the request has no \"id\"");
  const JsonValue* cmd = object.find("cmd");
  if (cmd == nullptr || !cmd->is_string()) return make_error("the request has no \"cmd\" text");
  ParsedRequest request{write_json_compact(*id), cmd->as_string(), JsonObject()};
  if (JsonValue* args = object.find("args")) {
    if (!args->is_object()) return make_error("the request's \"args\" must be a JSON object");
    request.args = std::move(*args);
  }
  return request;
}

}  // namespace

void LineWriter::write_line(const std::string& line) {
  std::lock_guard lock(mutex_);
  out_ << line << '\n';
  out_.flush();
}

void LineEventSink::emit(std::string_view event, std::string payload_json) {
  std::string line = "{\"event\": ";
  append_json_string(line, event);
  line += ", \"payload\": " + payload_json + "}";
  writer_.write_line(line);
}

void InvokeSession::handle_line(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (only_blanks(line)) return;
  Result<ParsedRequest> request = parse_request_line(line);
  if (!request.ok()) {
    writer_.write_line(answer_line("null", make_error(request.error())));
    return;
  }
  {
    std::lock_guard lock(mutex_);
    ++outstanding_;
  }
  std::string id_json = std::move(request->id_json);
  Responder responder([this, id_json = std::move(id_json)](CommandAnswer answer) {
    writer_.write_line(answer_line(id_json, answer));
    answered();
  });
  dispatcher_.submit(
      CommandRequest{std::move(request->cmd), std::move(request->args), std::move(responder)});
}

void InvokeSession::run(std::istream& in) {
  std::string line;
  while (std::getline(in, line)) {
    handle_line(line);
    wipe_text(line);  // a request line can hold a password
  }
  wait_for_answers();
}

void InvokeSession::answered() {
  std::lock_guard lock(mutex_);
  if (--outstanding_ == 0) all_answered_.notify_all();
}

void InvokeSession::wait_for_answers() {
  std::unique_lock lock(mutex_);
  all_answered_.wait(lock, [this] { return outstanding_ == 0; });
}

}  // namespace halvion
