// One row of the command table: the name, synchronous or asynchronous, the parameters in
// binding order with their kinds, the kind of reply, and the handler. Each subsystem gives
// its rows as a list; the program's table is those lists put together (program_commands.h).
//
//   sync_command("echo_from_backend", echo_from_backend, arg<std::string>("message"))
//   async_command("telnet_connect_device", telnet_connect_device, arg<std::string>("deviceId"),
//                 app_param)
//   async_command_with_completion<Status>("ssh_write", ssh_write, arg<std::string>("sessionId"),
//                                         arg<std::string>("data"), state_param)
//
// Parameters: arg<T>("key") reads the argument under its camelCase key (argument_kinds.h);
// app_param and state_param are supplied by the program and never read from the page, so a
// page value under "app" or "state" changes nothing. arg<SecretString>("password") binds a
// secret; once a synchronous command has run, the dispatcher overwrites that text in the
// request's arguments, and an asynchronous command's task does so as soon as it has bound
// them, so the handler's wiped copy is the only one it made. A synchronous handler returns a Result,
// an asynchronous one a Task of a Result, which runs as a task of its own on the runtime. An
// asynchronous handler may instead take a CommandCompletion as its last parameter, in asio's
// shape of an operation that answers when it is done: it is called on the submitting thread,
// must return without waiting, and answers through the completion, then or later, from any
// thread. The reply kind follows from the value type:
//   Status -> nothing ("null"); Result<std::uint64_t> -> count; Result<std::string> -> text
//   (one JSON string literal); Result<R> -> record (its compact form); Result<std::vector<R>>
//   -> list of records.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "app/application_handle.h"
#include "app/argument_binding.h"
#include "app/command_request.h"
#include "app/reply_forms.h"
#include "base/async_runtime.h"
#include "base/secret_string.h"

namespace halvion {

enum class CommandKind { synchronous, asynchronous };

enum class ParameterKind {
  text,
  optional_text,
  secret_text,  // a password: bound as a SecretString, wiped from the arguments after the run
  boolean,
  u16,
  u32,
  optional_u32,
  json_value,
  request_record,
  application_handle,
  application_state,
};

struct ParameterSpec {
  std::string key;
  ParameterKind kind;
  friend bool operator==(const ParameterSpec&, const ParameterSpec&) = default;
};

using SyncCommandRunner =
    std::function<CommandAnswer(const CommandArguments&, const ApplicationHandle&)>;
// Starts the command and returns at once; the responder answers when the command is done.
using AsyncCommandRunner = std::function<void(CommandArguments, ApplicationHandle, Responder)>;

struct CommandRow {
  std::string name;
  CommandKind kind = CommandKind::synchronous;
  std::vector<ParameterSpec> parameters;
  ReplyKind reply = ReplyKind::nothing;
  SyncCommandRunner run_sync;
  AsyncCommandRunner run_async;
};

using CommandRows = std::vector<CommandRow>;

// ---- Parameters ----

template <typename T>
struct Param {
  std::string_view key;
};
template <typename T>
constexpr Param<T> arg(std::string_view key) {
  return Param<T>{key};
}
struct AppParam {};
struct StateParam {};
inline constexpr AppParam app_param{};
inline constexpr StateParam state_param{};

namespace command_row_detail {

template <typename P>
struct Bound;
template <typename T>
struct Bound<Param<T>> {
  using type = T;
};
template <>
struct Bound<AppParam> {
  using type = ApplicationHandle;
};
template <>
struct Bound<StateParam> {
  using type = std::reference_wrapper<AppState>;
};
template <typename P>
using BoundType = typename Bound<P>::type;

template <typename T>
constexpr ParameterKind kind_of_argument() {
  if constexpr (std::is_same_v<T, std::string>) return ParameterKind::text;
  else if constexpr (std::is_same_v<T, std::optional<std::string>>) return ParameterKind::optional_text;
  else if constexpr (std::is_same_v<T, SecretString>) return ParameterKind::secret_text;
  else if constexpr (std::is_same_v<T, bool>) return ParameterKind::boolean;
  else if constexpr (std::is_same_v<T, std::uint16_t>) return ParameterKind::u16;
  else if constexpr (std::is_same_v<T, std::uint32_t>) return ParameterKind::u32;
  else if constexpr (std::is_same_v<T, std::optional<std::uint32_t>>) return ParameterKind::optional_u32;
  else if constexpr (std::is_same_v<T, JsonValue>) return ParameterKind::json_value;
  else return ParameterKind::request_record;
}

template <typename T>
ParameterSpec spec_of(const Param<T>& p) {
  return {std::string(p.key), kind_of_argument<T>()};
}
inline ParameterSpec spec_of(AppParam) { return {"app", ParameterKind::application_handle}; }
inline ParameterSpec spec_of(StateParam) { return {"state", ParameterKind::application_state}; }

template <typename T>
Result<T> bind_one(std::string_view command, const Param<T>& p, const CommandArguments& args,
                   const ApplicationHandle&) {
  return bind_argument<T>(command, p.key, args);
}
inline Result<ApplicationHandle> bind_one(std::string_view, AppParam, const CommandArguments&,
                                          const ApplicationHandle& app) {
  return app;
}
inline Result<std::reference_wrapper<AppState>> bind_one(std::string_view, StateParam,
                                                         const CommandArguments&,
                                                         const ApplicationHandle& app) {
  return std::ref(app.state());
}

// Binds the parameters in order; the first failure ends the binding, later keys unread.
template <typename... Params>
Result<std::tuple<BoundType<Params>...>> bind_all(std::string_view command,
                                                 const CommandArguments& args,
                                                 const ApplicationHandle& app,
                                                 const std::tuple<Params...>& params) {
  std::tuple<std::optional<BoundType<Params>>...> slots;
  std::optional<Error> failure;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (
        [&] {
          if (failure) return;
          auto bound = bind_one(command, std::get<I>(params), args, app);
          if (bound.ok()) {
            std::get<I>(slots).emplace(std::move(bound).value());
          } else {
            failure = std::move(bound).take_error();
          }
        }(),
        ...);
  }(std::index_sequence_for<Params...>{});
  if (failure) return std::move(*failure);
  return std::apply(
      [](auto&... slot) { return std::tuple<BoundType<Params>...>(std::move(*slot)...); }, slots);
}

template <typename T>
struct TaskValue;
template <typename T>
struct TaskValue<Task<T>> {
  using type = T;
};

std::string unexpected_failure(std::string_view command);

// A row's name, kind, parameters and reply; the caller adds how it runs.
template <typename Value, typename... Params>
CommandRow row_of(const std::string& name, CommandKind kind, const Params&... params) {
  CommandRow row;
  row.name = name;
  row.kind = kind;
  row.parameters = {spec_of(params)...};
  row.reply = ReplyForm<Value>::kind;
  return row;
}

// Overwrites the texts under the secret parameters' keys (see wipe_secret_arguments).
void wipe_secret_parameters(const std::vector<ParameterSpec>& parameters,
                            CommandArguments& arguments);

}  // namespace command_row_detail

template <typename Handler, typename... Params>
CommandRow sync_command(std::string name, Handler handler, Params... params) {
  using namespace command_row_detail;
  using Value = std::invoke_result_t<Handler, BoundType<Params>&&...>;
  CommandRow row = row_of<Value>(name, CommandKind::synchronous, params...);
  row.run_sync = [name, handler = std::move(handler), params = std::make_tuple(params...)](
                     const CommandArguments& args, const ApplicationHandle& app) -> CommandAnswer {
    try {
      auto bound = bind_all(name, args, app, params);
      if (!bound.ok()) return std::move(bound).take_error();
      return ReplyForm<Value>::write(std::apply(handler, std::move(bound).value()));
    } catch (...) {
      return make_error(unexpected_failure(name));
    }
  };
  return row;
}

template <typename Handler, typename... Params>
CommandRow async_command(std::string name, Handler handler, Params... params) {
  using namespace command_row_detail;
  using Value = typename TaskValue<std::invoke_result_t<Handler, BoundType<Params>&&...>>::type;
  CommandRow row = row_of<Value>(name, CommandKind::asynchronous, params...);
  // The task owns copies of everything it uses: it runs after the dispatcher has returned.
  row.run_async = [name, handler = std::move(handler), params = std::make_tuple(params...),
                   specs = row.parameters](CommandArguments args, ApplicationHandle app,
                                           Responder responder) {
    auto task = [](std::string name, Handler handler, std::tuple<Params...> params,
                   std::vector<ParameterSpec> specs, CommandArguments args, ApplicationHandle app,
                   Responder responder) -> Task<void> {
      CommandAnswer answer = make_error(unexpected_failure(name));
      try {
        auto bound = bind_all(name, args, app, params);
        // The task runs on past this point: a password lives on only in the bound value,
        // which the handler wipes once it is used.
        wipe_secret_parameters(specs, args);
        if (!bound.ok()) {
          answer = std::move(bound).take_error();
        } else {
          Value value = co_await std::apply(handler, std::move(bound).value());
          answer = ReplyForm<Value>::write(std::move(value));
        }
      } catch (...) {
        answer = make_error(unexpected_failure(name));
      }
      responder.answer(std::move(answer));
    };
    app.runtime().spawn(task(name, handler, params, specs, std::move(args), app,
                             std::move(responder)));
  };
  return row;
}

// The answer of an asynchronous command whose handler answers when it is done: called once,
// from any thread, with the handler's value. Copies share the one answer.
template <typename Value>
class CommandCompletion {
 public:
  explicit CommandCompletion(Responder responder)
      : responder_(std::make_shared<Responder>(std::move(responder))) {}
  void operator()(Value value) const {
    responder_->answer(ReplyForm<Value>::write(std::move(value)));
  }

 private:
  std::shared_ptr<Responder> responder_;
};

template <typename Value, typename Handler, typename... Params>
CommandRow async_command_with_completion(std::string name, Handler handler, Params... params) {
  using namespace command_row_detail;
  CommandRow row = row_of<Value>(name, CommandKind::asynchronous, params...);
  row.run_async = [name, handler = std::move(handler), params = std::make_tuple(params...),
                   specs = row.parameters](CommandArguments args, ApplicationHandle app,
                                           Responder responder) {
    CommandCompletion<Value> done(std::move(responder));
    try {
      auto bound = bind_all(name, args, app, params);
      wipe_secret_parameters(specs, args);
      if (!bound.ok()) return done(std::move(bound).take_error());
      std::apply(
          [&](auto&&... values) { handler(std::forward<decltype(values)>(values)..., done); },
          std::move(bound).value());
    } catch (...) {
      done(make_error(unexpected_failure(name)));
    }
  };
  return row;
}

}  // namespace halvion
