#include "invoke_session.h"

#include <variant>

#include "app/command_request.h"
#include "base/secret_string.h"
#include "base/utf8.h"
#include "records/json/json_text_input.h"
#include "records/json/json_utf8.h"
#include "records/json/json_value_reader.h"
#include "records/json/json_value_writer.h"
#include "records/json/json_writer.h"

namespace halvion {
namespace {

// The answer's line as its head, the answer itself and its tail: an answer of hundreds of
// megabytes (an export) is written where it stands, not copied into a line first.
void write_answer_line(LineWriter& writer, const std::string& id_json,
                       const CommandAnswer& answer) {
  std::string head = "{\"id\": " + id_json;
  if (answer.ok()) {
    head += ", \"ok\": ";
    writer.write_line({head, *answer, "}"});
    return;
  }
  head += ", \"err\": ";
  append_json_string(head, answer.error());
  head += "}";
  writer.write_line({head});
}

bool only_blanks(std::string_view line) {
  return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

struct ParsedRequest {
  std::string id_json;
  std::string cmd;
  JsonValue args;
};

// Why a line is not a request, and the id to answer it under: the line's own id wherever
// it holds one, so that a client waiting on that id hears back; else null.
struct RefusedLine {
  std::string id_json = "null";
  std::string why;
};

// U+FFFD, which a line that is not UTF-8 reads with in place of its bad bytes.
constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// The id of a line that is no request as a whole (a lone surrogate escape in a text argument,
// a line cut short): the "id" member of the object the line opens, read as far as the line
// holds JSON, so that a client waiting on that id hears back. null when no id comes before
// the line goes wrong.
std::string id_before_the_fault(std::string_view line) {
  JsonTextInput in(line);
  if (in.peek() != '{' || !in.enter_nested().ok()) return "null";
  in.advance();
  std::string id_json = "null";
  for (bool first = true;; first = false) {
    Result<bool> more = in.next_object_key(first);
    if (!more.ok() || !*more) break;
    Result<std::string_view> key = in.read_string();
    if (!key.ok()) break;
    const bool is_id = *key == "id";
    if (!in.read_colon().ok()) break;
    if (!is_id) {
      if (!in.skip_value().ok()) break;
      continue;
    }
    Result<JsonValue> id = read_json_value(in);
    if (!id.ok()) break;
    id_json = write_json_compact(*id);  // a repeated key counts with its later value
  }
  return id_json;
}

// The id of a line whose bytes are not all UTF-8, read with the bad bytes replaced. An id that
// took a replacement in is not the one the client sent, so such a line answers under null.
std::string id_of_line_that_is_not_utf8(std::string_view line) {
  std::string id_json = id_before_the_fault(utf8_lossy(line));
  return id_json.find(kReplacementCharacter) == std::string::npos ? id_json : "null";
}

// An id is echoed in every answer; one longer than this is not a client's tag but a fault,
// answered under null with its start.
constexpr std::size_t kLongestAnsweredId = 1024;
constexpr std::size_t kEchoedIdLimit = 64;

RefusedLine refused_long_id(std::string_view id_json) {
  return RefusedLine{"null", "the request's \"id\" is longer than " +
                                 std::to_string(kLongestAnsweredId) +
                                 " characters: " + echoed_prefix(id_json, kEchoedIdLimit)};
}

// The id a refused line answers under: its own where it holds one that is not too long.
RefusedLine refused_under_own_id(std::string id_json, std::string why) {
  if (id_json.size() > kLongestAnsweredId) return refused_long_id(id_json);
  return RefusedLine{std::move(id_json), std::move(why)};
}

std::variant<ParsedRequest, RefusedLine> parse_request_line(std::string_view line) {
  // The whole line, so that neither a text argument nor the command name carries such bytes.
  if (!is_valid_utf8(line)) {
    return refused_under_own_id(id_of_line_that_is_not_utf8(line), kRequestNotUtf8Error);
  }
  Result<JsonValue> value = parse_json_value(line);
  if (!value.ok()) return refused_under_own_id(id_before_the_fault(line), value.error());
  if (!value->is_object()) return RefusedLine{.why = "a request line must be a JSON object"};
  JsonObject& object = value->as_object();
  const JsonValue* id = object.find("id");
  if (id == nullptr) return RefusedLine{.why = "the request has no \"id\""};
  std::string id_json = write_json_compact(*id);
  if (id_json.size() > kLongestAnsweredId) return refused_long_id(id_json);
  const JsonValue* cmd = object.find("cmd");
  if (cmd == nullptr || !cmd->is_string()) {
    return RefusedLine{std::move(id_json), "the request has no \"cmd\" text"};
  }
  ParsedRequest request{std::move(id_json), cmd->as_string(), JsonObject()};
  if (JsonValue* args = object.find("args")) {
    if (!args->is_object()) {
      return RefusedLine{std::move(request.id_json),
                         "the request's \"args\" must be a JSON object"};
    }
    request.args = std::move(*args);
  }
  return request;
}

}  // namespace

void LineWriter::write_line(const std::string& line) { write_line({std::string_view(line)}); }

void LineWriter::write_line(std::initializer_list<std::string_view> pieces) {
  std::lock_guard lock(mutex_);
  for (const std::string_view piece : pieces) {
    out_.write(piece.data(), static_cast<std::streamsize>(piece.size()));
  }
  out_ << '\n';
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
  std::variant<ParsedRequest, RefusedLine> parsed = parse_request_line(line);
  if (const RefusedLine* refused = std::get_if<RefusedLine>(&parsed)) {
    write_answer_line(writer_, refused->id_json, make_error(refused->why));
    return;
  }
  ParsedRequest* request = &std::get<ParsedRequest>(parsed);
  {
    std::lock_guard lock(mutex_);
    ++outstanding_;
  }
  std::string id_json = std::move(request->id_json);
  Responder responder([this, id_json = std::move(id_json)](CommandAnswer answer) {
    write_answer_line(writer_, id_json, answer);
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
