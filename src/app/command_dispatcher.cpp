/*
 * Finds a request's row by name and runs it: a synchronous row through `run_sync_row`, which
 * binds, runs and then wipes secrets, an asynchronous one by handing arguments and responder over
 * to the row. The JSON text form of `submit` checks and parses its input, then joins the other
 * `submit`.
 */
#include "app/command_dispatcher.h"

#include <asio/post.hpp>

#include <memory>
#include <utility>

#include "base/utf8.h"
#include "records/json/json_utf8.h"
#include "records/json/json_value_reader.h"

namespace halvion {
namespace {

// Far longer than any name of the table.
constexpr std::size_t kEchoedCommandNameLimit = 128;

}  // namespace

std::string command_not_found_error(std::string_view name) {
  std::string text = "Command ";
  // The name comes from outside: a long one is quoted by its start.
  text.append(echoed_prefix(name, kEchoedCommandNameLimit)).append(" not found");
  return text;
}

namespace command_row_detail {

std::string unexpected_failure(std::string_view command) {
  std::string text = "Command ";
  text.append(command).append(" failed unexpectedly.");
  return text;
}

}  // namespace command_row_detail

void wipe_secret_arguments(const CommandRow& row, CommandArguments& arguments) {
  command_row_detail::wipe_secret_parameters(row.parameters, arguments);
}

void command_row_detail::wipe_secret_parameters(const std::vector<ParameterSpec>& parameters,
                                                CommandArguments& arguments) {
  // A bytes payload holds no `JsonValue`, so there is nothing to look up or wipe.
  JsonValue* object = std::get_if<JsonValue>(&arguments);
  if (object == nullptr || !object->is_object()) return;
  for (const ParameterSpec& parameter : parameters) {
    if (parameter.kind != ParameterKind::secret_text) continue;
    JsonValue* value = object->as_object().find(parameter.key);
    // A secret sent as a number, for instance, is no text and is left as it is.
    if (value != nullptr && value->is_string()) wipe_text(value->as_string());
  }
}

namespace {

CommandAnswer run_sync_row(const CommandRow& row, CommandArguments& arguments,
                           const ApplicationHandle& app) {
  CommandAnswer answer = row.run_sync(arguments, app);
  // The handler reads its arguments from here, so the wipe has to follow the run; it also happens
  // when binding failed.
  wipe_secret_arguments(row, arguments);
  return answer;
}

}  // namespace

CommandDispatcher::CommandDispatcher(CommandRows rows, ApplicationHandle app)
    : rows_(std::move(rows)), app_(app),
      sync_worker_(asio::make_strand(app.runtime().blocking_pool().get_executor())) {
  // The map points into `rows_`, so `rows_` must not change after this constructor.
  by_name_.reserve(rows_.size());
  // The first row of a name wins; the program table's test keeps names unique.
  for (const CommandRow& row : rows_) by_name_.try_emplace(row.name, &row);
}

const CommandRow* CommandDispatcher::find(std::string_view name) const {
  auto it = by_name_.find(name);
  return it == by_name_.end() ? nullptr : it->second;
}

bool CommandDispatcher::dispatch_command(CommandRequest&& request) {
  const CommandRow* row = find(request.name);
  if (row == nullptr) return false;
  if (row->kind == CommandKind::asynchronous) {
    start_async(*row, std::move(request));
    return true;
  }
  // The request is taken over only once its row is known: on `false` the caller still holds a
  // usable responder.
  CommandRequest owned = std::move(request);
  owned.responder.answer(run_sync_row(*row, owned.arguments, app_));
  return true;
}

void CommandDispatcher::submit(CommandRequest request) {
  const CommandRow* row = find(request.name);
  if (row == nullptr) {
    request.responder.answer(make_error(command_not_found_error(request.name)));
    return;
  }
  if (row->kind == CommandKind::asynchronous) {
    start_async(*row, std::move(request));
    return;
  }
  // A lambda's captures are const here; going through a shared pointer lets the job still change
  // the arguments and answer.
  auto owned = std::make_shared<CommandRequest>(std::move(request));
  // The job uses `this` and a pointer into `rows_`, so the dispatcher must still exist when it
  // runs.
  asio::post(sync_worker_, [this, row, owned] {
    owned->responder.answer(run_sync_row(*row, owned->arguments, app_));
  });
}

void CommandDispatcher::submit(std::string name, std::string_view arguments_json,
                               Responder responder) {
  if (!is_valid_utf8(name) || !is_valid_utf8(arguments_json)) {
    responder.answer(make_error(kRequestNotUtf8Error));
    return;
  }
  Result<JsonValue> arguments = parse_json_value(arguments_json);
  if (!arguments.ok()) {
    // The name is judged before the arguments: an unknown command with broken JSON answers "not
    // found", not the reader's error.
    if (find(name) == nullptr) {
      responder.answer(make_error(command_not_found_error(name)));
    } else {
      responder.answer(std::move(arguments).take_error());
    }
    return;
  }
  submit(CommandRequest{std::move(name), std::move(arguments).value(), std::move(responder)});
}

void CommandDispatcher::start_async(const CommandRow& row, CommandRequest request) {
  row.run_async(std::move(request.arguments), app_, std::move(request.responder));
}

}  // namespace halvion
