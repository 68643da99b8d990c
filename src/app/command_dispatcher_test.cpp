/*
 * Runs the dispatcher against a table of small probe commands and compares each answer, turned
 * into one line of text by `shown`, with the expected one. The fixture builds a new `Application`
 * for each test; `call` goes through `dispatch_command`, while other tests use `submit` to cover
 * text input and the worker. An `AnswerBox` carries an answer from whichever thread gives it back
 * to the test's thread, so it must outlive the responder made from it. The last two tests check
 * the responder and the wiping of secrets without sending a request through a dispatcher.
 */
#include "app/command_dispatcher.h"

#include <gtest/gtest.h>

#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/application.h"
#include "app/echo_command.h"
#include "records/json/json_value_reader.h"
#include "records/json/json_value_writer.h"

namespace halvion {
namespace {

using namespace std::chrono_literals;

// Events are dropped, since these tests look only at answers.
class NoEvents final : public EventSink {
 public:
  void emit(std::string_view, std::string) override {}
};

// One answer, waited for from the test's thread.
struct AnswerBox {
  std::promise<CommandAnswer> promise;
  // Initialized from `promise`, which must therefore stay declared before it.
  std::future<CommandAnswer> future = promise.get_future();
  Responder responder() {
    // The callback keeps `this`, so the box must neither move nor go away before the answer. A
    // second answer would make `set_value` throw, so the box also relies on the responder
    // answering once.
    return Responder([this](CommandAnswer a) { promise.set_value(std::move(a)); });
  }
  CommandAnswer get() {
    // An answer that takes more than ten seconds fails the test. The future can be read only once,
    // so a box serves a single `get`.
    EXPECT_EQ(future.wait_for(10s), std::future_status::ready);
    return future.get();
  }
};

// For test input that must be valid JSON; text meant to be malformed goes to `submit` as it is.
JsonValue json(std::string_view text) {
  auto value = parse_json_value(text);
  EXPECT_TRUE(value.ok()) << value.error();
  return std::move(value).value();
}

// A successful answer is already JSON text, so a string shows with its quotes, as in `ok "now"`,
// while an error shows as plain text.
std::string shown(const CommandAnswer& answer) {
  return answer.ok() ? "ok " + *answer : "err " + answer.error();
}

// Counts the runs of `probe_kinds` across the whole test program, so tests compare it with a value
// taken beforehand rather than with zero. It is atomic because `submit` runs the handler on a
// worker thread.
std::atomic<int> probe_runs{0};

// Takes every parameter kind, in this binding order.
Result<std::string> probe_kinds(std::string label, std::optional<std::string> note, bool favorite,
                                std::uint16_t port, std::uint32_t cols, JsonValue payload,
                                ApplicationHandle, AppState&) {
  ++probe_runs;
  return label + "|" + (note ? *note : "<none>") + "|" + (favorite ? "true" : "false") + "|" +
         std::to_string(port) + "|" + std::to_string(cols) + "|" +
         (payload.is_null() ? "null" : "value");
}

Status reply_nothing() { return ok_status(); }
Result<std::uint64_t> reply_count_zero() { return std::uint64_t{0}; }
// The quote, the newline and the escape byte 0x1b each need escaping in JSON, so this reply shows
// whether the writer does it.
Result<std::string> reply_text() { return std::string("a \"quoted\"\nline\x1b"); }
Status reply_failure() { return make_error("Session History not found."); }

Task<Result<std::string>> next_session_id(AppState& state) {
  co_return state.terminal_sessions.allocate_id();
}

// Both parameters are taken by value: the coroutine's frame keeps them across the wait, when the
// caller's objects may be gone. The 300 ms wait is what lets a test see that the command returned
// before it was done.
Task<Status> slow_async(std::string, ApplicationHandle app) {
  asio::steady_timer timer(app.runtime().executor(), 300ms);
  co_await timer.async_wait(asio::use_awaitable);
  co_return ok_status();
}

// Answers on the calling thread for "now", otherwise later from a thread of its own.
std::atomic<std::thread::id> completion_started_on;
void reply_when_done(std::string data, CommandCompletion<Result<std::string>> done) {
  // Recorded before the branch, so it names the thread that started the handler, not the one that
  // answers.
  completion_started_on = std::this_thread::get_id();
  if (data == "now") return done(std::string("now"));
  // The thread outlives this call, so it holds its own copies of `done` and `data`.
  std::thread([done, data] {
    std::this_thread::sleep_for(20ms);
    done(data);
  }).detach();
}

// A request record of the shape the page sends whole.
struct ProbeSaveRequest {
  std::string work_session_id;
  std::optional<std::string> trace_id;
  std::string output;
  std::optional<std::uint16_t> port;
};

// The order of the fields here is also their order in the array form. A missing `workSessionId` is
// an error, a missing `traceId` or `port` is none, and a missing `output` is the empty text,
// although a null `output` is refused.
constexpr auto describe_record(const ProbeSaveRequest*) {
  using R = ProbeSaveRequest;
  return record_table<R>("ProbeSaveRequest", required_field("workSessionId", &R::work_session_id),
                         optional_field("traceId", &R::trace_id),
                         defaulted_field("output", &R::output), optional_field("port", &R::port));
}

// Hands the record straight back, so the answer shows what the binding read, defaults included.
Result<ProbeSaveRequest> probe_request(ProbeSaveRequest request) { return request; }

Result<std::vector<ProbeSaveRequest>> probe_list(std::uint32_t count) {
  std::vector<ProbeSaveRequest> list;
  for (std::uint32_t i = 0; i < count; ++i) list.push_back({"ws-" + std::to_string(i), "t", "", 22});
  return list;
}

CommandRows test_rows() {
  CommandRows rows = echo_command_rows();
  // The parameter descriptions follow the handler's parameter order, which is also the order of
  // binding and so decides which error is reported first. `app_param` and `state_param` take
  // nothing from the page's arguments.
  rows.push_back(sync_command("probe_kinds", probe_kinds, arg<std::string>("label"),
                              arg<std::optional<std::string>>("note"), arg<bool>("favorite"),
                              arg<std::uint16_t>("port"), arg<std::uint32_t>("cols"),
                              arg<JsonValue>("payload"), app_param, state_param));
  rows.push_back(sync_command("probe_request", probe_request, arg<ProbeSaveRequest>("request")));
  rows.push_back(sync_command("probe_list", probe_list, arg<std::uint32_t>("count")));
  rows.push_back(sync_command("reply_nothing", reply_nothing));
  rows.push_back(sync_command("reply_count", reply_count_zero));
  rows.push_back(sync_command("reply_text", reply_text));
  rows.push_back(sync_command("reply_failure", reply_failure));
  rows.push_back(async_command("next_session_id", next_session_id, state_param));
  rows.push_back(async_command("slow_async", slow_async, arg<std::string>("sessionId"), app_param));
  // The handler itself returns void, so the reply type is named as a template argument.
  rows.push_back(async_command_with_completion<Result<std::string>>(
      "reply_when_done", reply_when_done, arg<std::string>("data")));
  return rows;
}

class DispatcherTest : public ::testing::Test {
 protected:
  // For names that are in the table only. It waits for the answer before returning because the
  // responder points at the local `box`.
  CommandAnswer call(std::string name, std::string_view args) {
    AnswerBox box;
    CommandRequest request{std::move(name), json(args), box.responder()};
    EXPECT_TRUE(app_.dispatcher().dispatch_command(std::move(request)));
    return box.get();
  }

  NoEvents events_;
  // Keeps a reference to `events_`, which is declared first so that it is destroyed last.
  Application app_{test_rows(), std::make_unique<XdgAppPathResolver>(), events_};
};

TEST_F(DispatcherTest, BindsEveryParameterKindInTableOrder) {
  // Every key that `probe_kinds` requires, without the outer braces, so that a case can add
  // members after them.
  const std::string all =
      R"("label":"r1","favorite":true,"port":22,"cols":80,"payload":{"a":1})";
  struct Case {
    std::string args;
    std::string answer;
  };
  const std::string prefix = "err invalid args ";
  // Binding stops at the first failure, so a case may leave out the keys after the one it tests:
  // `{"label":5}` never gets as far as the missing `favorite`. The number cases sit on both sides
  // of the limits: 65535 binds as u16 and 65536 does not, 4294967295 binds as u32 and 4294967296
  // does not.
  const std::vector<Case> cases = {
      {"{" + all + "}", R"(ok "r1|<none>|true|22|80|value")"},
      {"{}", prefix + "`label` for command `probe_kinds`: command probe_kinds missing required key label"},
      {R"({"label":null})", prefix + "`label` for command `probe_kinds`: invalid type: null, expected a string"},
      {R"({"label":5})", prefix + "`label` for command `probe_kinds`: invalid type: integer `5`, expected a string"},
      // Texts pass untrimmed; optional texts are none when null or left out.
      {R"({"label":"  r1 ","note":null,"favorite":false,"port":0,"cols":0,"payload":null})",
       R"(ok "  r1 |<none>|false|0|0|null")"},
      {R"({"label":"r1","note":"n","favorite":true,"port":65535,"cols":4294967295,"payload":[]})",
       R"(ok "r1|n|true|65535|4294967295|value")"},
      {R"({"label":"r1","note":7})", prefix + "`note` for command `probe_kinds`: invalid type: integer `7`, expected a string"},
      {R"({"label":"r1","favorite":1})", prefix + "`favorite` for command `probe_kinds`: invalid type: integer `1`, expected a boolean"},
      {R"({"label":"r1","favorite":true,"port":65536})", prefix + "`port` for command `probe_kinds`: invalid value: integer `65536`, expected u16"},
      {R"({"label":"r1","favorite":true,"port":-1})", prefix + "`port` for command `probe_kinds`: invalid value: integer `-1`, expected u16"},
      {R"({"label":"r1","favorite":true,"port":22.5})", prefix + "`port` for command `probe_kinds`: invalid type: floating point `22.5`, expected u16"},
      {R"({"label":"r1","favorite":true,"port":"22"})", prefix + "`port` for command `probe_kinds`: invalid type: string \"22\", expected u16"},
      {R"({"label":"r1","favorite":true,"port":1,"cols":4294967296})", prefix + "`cols` for command `probe_kinds`: invalid value: integer `4294967296`, expected u32"},
      {R"({"label":"r1","favorite":true,"port":1,"cols":1})", prefix + "`payload` for command `probe_kinds`: command probe_kinds missing required key payload"},
      // Two bad arguments: only the first in binding order is reported.
      {R"({"port":-1,"label":5})", prefix + "`label` for command `probe_kinds`: invalid type: integer `5`, expected a string"},
      // Page values under the injected keys, and keys no parameter names, change nothing.
      {"{" + all + R"(,"app":5,"state":"x","Label":"other","extra":[1]})", R"(ok "r1|<none>|true|22|80|value")"},
  };
  for (const auto& c : cases) EXPECT_EQ(shown(call("probe_kinds", c.args)), c.answer) << c.args;
}

TEST_F(DispatcherTest, RowsDescribeTheirParametersAndReply) {
  const CommandRow* row = app_.dispatcher().find("probe_kinds");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->kind, CommandKind::synchronous);
  EXPECT_EQ(row->reply, ReplyKind::text);
  const std::vector<ParameterSpec> expected = {
      {"label", ParameterKind::text},          {"note", ParameterKind::optional_text},
      {"favorite", ParameterKind::boolean},    {"port", ParameterKind::u16},
      {"cols", ParameterKind::u32},            {"payload", ParameterKind::json_value},
      {"app", ParameterKind::application_handle}, {"state", ParameterKind::application_state}};
  // The injected handle and state are listed among the parameters too, under their own kinds,
  // after the ones the page supplies.
  EXPECT_EQ(row->parameters, expected);
  EXPECT_EQ(app_.dispatcher().find("probe_request")->parameters,
            (std::vector<ParameterSpec>{{"request", ParameterKind::request_record}}));
  EXPECT_EQ(app_.dispatcher().find("probe_list")->reply, ReplyKind::list);
  EXPECT_EQ(app_.dispatcher().find("reply_when_done")->kind, CommandKind::asynchronous);
  EXPECT_EQ(app_.dispatcher().find("reply_when_done")->reply, ReplyKind::text);
}

// The port 70000 is above 65535, so binding fails at the fourth argument, after `label` and
// `favorite` were accepted. The unchanged counter shows that a partly bound command does not
// start.
TEST_F(DispatcherTest, ABindingFailureNeverRunsTheHandler) {
  const int before = probe_runs.load();
  EXPECT_FALSE(call("probe_kinds", R"({"label":"r1","favorite":true,"port":70000,"cols":1,"payload":1})").ok());
  EXPECT_EQ(probe_runs.load(), before);
}

TEST_F(DispatcherTest, BytesPayloadFailsAtTheFirstArgument) {
  AnswerBox box;
  // The bytes spell `{}`, yet they are not read as JSON: the answer is the bytes-payload reason,
  // not the one for a missing key. It names `label` because that argument binds first.
  CommandRequest request{"probe_kinds", RawBytesPayload{{'{', '}'}}, box.responder()};
  ASSERT_TRUE(app_.dispatcher().dispatch_command(std::move(request)));
  EXPECT_EQ(shown(box.get()),
            "err invalid args `label` for command `probe_kinds`: command probe_kinds expected a "
            "value for key label but the IPC call used a bytes payload");
}

TEST_F(DispatcherTest, NamesMatchExactly) {
  // The variants differ from the real name by letter case, a space at either end or a missing last
  // letter; the empty name is tried as well.
  for (std::string name : {"Echo_from_backend", "echo_from_backend ", " echo_from_backend",
                           "echo_from_backen", "ECHO_FROM_BACKEND", ""}) {
    AnswerBox box;
    // Declared after `box` and so destroyed before it: a responder dropped without an answer sends
    // one then, and the box must still be there to take it.
    CommandRequest request{name, json("{}"), box.responder()};
    EXPECT_FALSE(app_.dispatcher().dispatch_command(std::move(request))) << name;
    // Reading `request` after `std::move` is sound here because `dispatch_command` moves from it
    // only when the name is found.
    EXPECT_FALSE(request.responder.answered()) << "an unknown name must be left to the shell";

    // `submit` has no return value to report the unknown name with, so it must answer the request
    // itself.
    AnswerBox submitted;
    app_.dispatcher().submit(name, R"({"message":"x"})", submitted.responder());
    EXPECT_EQ(shown(submitted.get()), "err Command " + name + " not found");
  }
}

TEST_F(DispatcherTest, SubmitRefusesTextThatIsNotUtf8BeforeAnyHandlerRuns) {
  const int before = probe_runs.load();
  // `label` comes last so that each case can append its bytes and close the text and the object.
  // In the first case the literal is split after `\xff`, because the digit 1 that follows would
  // otherwise be read as part of the hex escape.
  const std::string args_head = R"({"favorite":true,"port":1,"cols":1,"payload":null,"label":")";
  struct Case {
    std::string name, args;
  } cases[] = {
      {"probe_kinds", args_head + "r\xff" "1\"}"},         // a byte that starts nothing
      {"probe_kinds", args_head + "\xc3(\"}"},             // a sequence cut short
      {"probe_kinds", args_head + "\xc0\xaf\"}"},         // an overlong form
      {"probe_kinds", args_head + "\xed\xa0\x80\"}"},     // an encoded surrogate
      {"probe_kinds", args_head + "\xf4\x90\x80\x80\"}"},  // above U+10FFFF
      {"probe_kinds\xff", args_head + "r1\"}"},
  };
  for (const Case& c : cases) {
    AnswerBox box;
    app_.dispatcher().submit(c.name, c.args, box.responder());
    EXPECT_EQ(shown(box.get()),
              "err The request holds text that is not valid UTF-8; nothing was run.")
        << c.args;
  }
  // Compared before the valid request below, which does run the handler and raises the counter.
  EXPECT_EQ(probe_runs.load(), before);
  AnswerBox valid;
  // The bytes c3 a9 are a complete two-byte sequence, so this shows that text beyond ASCII still
  // passes the check.
  app_.dispatcher().submit("probe_kinds", args_head + "r\xc3\xa9\"}", valid.responder());
  EXPECT_EQ(shown(valid.get()), "ok \"r\xc3\xa9|<none>|true|1|1|null\"");
}

// A `Status` that is ok has no value and answers `null`, while a count of zero answers `0`. An
// error goes out as its bare text, without JSON quotes.
TEST_F(DispatcherTest, ReplyForms) {
  EXPECT_EQ(shown(call("reply_nothing", "{}")), "ok null");
  EXPECT_EQ(shown(call("reply_count", "{}")), "ok 0");
  EXPECT_EQ(shown(call("reply_text", "{}")), R"(ok "a \"quoted\"\nline\u001b")");
  EXPECT_EQ(shown(call("reply_failure", "{}")), "err Session History not found.");
}

TEST_F(DispatcherTest, RequestRecordsReadInObjectOrArrayForm) {
  const std::string prefix = "err invalid args `request` for command `probe_request`: ";
  struct Case {
    std::string args;
    std::string answer;
  };
  // The first two cases give the same kind of record in both forms: missing members are filled in
  // by the field table, and in the array each value goes to the field at its position, so 22 in
  // fourth place is the port. Five elements are one more than the table has and are refused.
  const std::vector<Case> cases = {
      {R"({"request":{"workSessionId":"ws-1"}})",
       R"(ok {"workSessionId":"ws-1","traceId":null,"output":"","port":null})"},
      {R"({"request":["ws-1","t"," o ",22]})",
       R"(ok {"workSessionId":"ws-1","traceId":"t","output":" o ","port":22})"},
      {"{}", prefix + "command probe_request missing required key request"},
      {R"({"request":null})", prefix + "invalid type: null, expected struct ProbeSaveRequest"},
      {R"({"request":"x"})", prefix + "invalid type: string \"x\", expected struct ProbeSaveRequest"},
      {R"({"request":[]})", prefix + "invalid length 0, expected struct ProbeSaveRequest with 4 elements"},
      {R"({"request":["ws-1",null,"",null,5]})", prefix + "invalid length 5, expected fewer elements in array"},
      {R"({"request":{"traceId":"t"}})", prefix + "missing field `workSessionId`"},
      {R"({"request":{"workSessionId":"w","output":null}})", prefix + "invalid type: null, expected a string"},
      // Members are taken in byte order of their keys: "port" comes before "workSessionId".
      {R"({"request":{"workSessionId":1,"port":70000}})", prefix + "invalid value: integer `70000`, expected u16"},
  };
  for (const auto& c : cases) EXPECT_EQ(shown(call("probe_request", c.args)), c.answer) << c.args;
}

// A count of zero must give an empty list, not null; the record fields are written in table order.
TEST_F(DispatcherTest, ListsOfRecords) {
  EXPECT_EQ(shown(call("probe_list", R"({"count":0})")), "ok []");
  EXPECT_EQ(shown(call("probe_list", R"({"count":2})")),
            R"(ok [{"workSessionId":"ws-0","traceId":"t","output":"","port":22},)"
            R"({"workSessionId":"ws-1","traceId":"t","output":"","port":22}])");
}

TEST_F(DispatcherTest, EchoAnswersThePrefixAndTheMessageUnchanged) {
  // The 14 characters include the space after the colon. That is why a message starting with two
  // spaces shows three in the answer below, and why an empty message still leaves one.
  EXPECT_EQ(std::string_view(kEchoPrefix).size(), 14u);
  EXPECT_EQ(shown(call("echo_from_backend", R"({"message":"  show ip route "})")),
            R"(ok "Servidor leu:   show ip route ")");
  EXPECT_EQ(shown(call("echo_from_backend", R"({"message":""})")), R"(ok "Servidor leu: ")");
  EXPECT_EQ(shown(call("echo_from_backend", R"({"message":"olá \"x\""})")),
            R"(ok "Servidor leu: olá \"x\"")");
  EXPECT_EQ(shown(call("echo_from_backend", R"({"message":5})")),
            "err invalid args `message` for command `echo_from_backend`: invalid type: integer "
            "`5`, expected a string");
}

TEST_F(DispatcherTest, AsynchronousCommandsReturnAtOnceAndAnswerFromTheirTask) {
  AnswerBox box;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(app_.dispatcher().dispatch_command(
      CommandRequest{"slow_async", json(R"({"sessionId":"s"})"), box.responder()}));
  // The handler waits 300 ms, so returning in under 200 ms means that the call did not wait for
  // it. The next check, with no waiting time, confirms that no answer has come yet.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 200ms);
  EXPECT_EQ(box.future.wait_for(0ms), std::future_status::timeout);
  EXPECT_EQ(shown(box.get()), "ok null");
  // Binding happens inside the task, with the same texts.
  EXPECT_EQ(shown(call("slow_async", "{}")),
            "err invalid args `sessionId` for command `slow_async`: command slow_async missing "
            "required key sessionId");
}

// The second number follows the first, so both calls reached the same state object. The `state`
// member sent by the page in the second call does not replace it: the answer is `session-2`, not
// something counted from 9.
TEST_F(DispatcherTest, StateIsTheOneRegisteredAppState) {
  EXPECT_EQ(shown(call("next_session_id", "{}")), R"(ok "session-1")");
  EXPECT_EQ(shown(call("next_session_id", R"({"state":{"next":9}})")), R"(ok "session-2")");
}

// A handler that answers through its completion runs on the submitting thread and answers
// then or later; its arguments bind by the same rule and texts.
TEST_F(DispatcherTest, ACommandWithACompletionStartsOnTheCallingThreadAndAnswersWhenDone) {
  AnswerBox now;
  app_.dispatcher().submit("reply_when_done", R"({"data":"now"})", now.responder());
  // No waiting time is allowed: for "now" the handler answers inside `submit`, so the answer must
  // be there when `submit` returns.
  EXPECT_EQ(now.future.wait_for(0ms), std::future_status::ready);
  EXPECT_EQ(completion_started_on.load(), std::this_thread::get_id());
  EXPECT_EQ(shown(now.get()), R"(ok "now")");
  // Here the answer comes about 20 ms later from the handler's own thread, and `call` waits for
  // it.
  EXPECT_EQ(shown(call("reply_when_done", R"({"data":"later"})")), R"(ok "later")");
  EXPECT_EQ(shown(call("reply_when_done", "{}")),
            "err invalid args `data` for command `reply_when_done`: command reply_when_done "
            "missing required key data");
}

TEST_F(DispatcherTest, SubmitRunsSynchronousCommandsOffTheCallingThreadInOrder) {
  std::vector<std::unique_ptr<AnswerBox>> boxes;
  for (int i = 0; i < 20; ++i) {
    // Each box is allocated on its own because its responder keeps its address; growing the vector
    // then moves only the pointers.
    boxes.push_back(std::make_unique<AnswerBox>());
    app_.dispatcher().submit("echo_from_backend", R"({"message":")" + std::to_string(i) + R"("})",
                             boxes.back()->responder());
  }
  for (int i = 0; i < 20; ++i) {
    // Each box must hold the number sent with it, so an answer delivered to another request's
    // responder would show up here.
    EXPECT_EQ(shown(boxes[i]->get()), "ok \"Servidor leu: " + std::to_string(i) + "\"");
  }
  AnswerBox malformed;
  // The text ends before the value, so parsing fails; the command name is known, so the answer is
  // the reader's error.
  app_.dispatcher().submit("echo_from_backend", R"({"message":)", malformed.responder());
  EXPECT_FALSE(malformed.get().ok());
}

TEST(Responder, AnswersExactlyOnce) {
  std::vector<std::string> answers;
  {
    Responder responder([&](CommandAnswer a) { answers.push_back(shown(a)); });
    responder.answer(std::string("1"));
    responder.answer(std::string("2"));
  }
  { Responder dropped([&](CommandAnswer a) { answers.push_back(shown(a)); }); }
  // The answer "2" is missing because the responder had already answered. The second entry comes
  // from `dropped`, which was destroyed without an answer and then sent the error itself, so a
  // caller is not left waiting.
  EXPECT_EQ(answers, (std::vector<std::string>{"ok 1", std::string("err ") + kUnansweredCommandError}));
}

TEST(SecretArguments, ReachTheHandlerAndAreWipedFromTheArgumentsAfterwards) {
  std::string seen;
  CommandRow row = sync_command(
      "probe_secret",
      [&seen](std::string user, SecretString password) -> Status {
        // Copies the text while the handler runs, so that the check below does not depend on the
        // arguments, which are wiped later.
        seen = user + "|" + std::string(password.view());
        return {};
      },
      arg<std::string>("user"), arg<SecretString>("password"));
  EXPECT_EQ(row.parameters, (std::vector<ParameterSpec>{{"user", ParameterKind::text},
                                                        {"password", ParameterKind::secret_text}}));
  CommandArguments args = parse_json_value(R"({"user":"u","password":" hunter2","note":"n"})").value();
  NoEvents events;
  // Needed only for its handle, so its table is empty. The row is run directly, not by a
  // dispatcher, which is why the test calls the wipe itself.
  Application app(CommandRows{}, std::make_unique<XdgAppPathResolver>(), events);
  ASSERT_TRUE(row.run_sync(args, app.handle()).ok());
  EXPECT_EQ(seen, "u| hunter2");

  wipe_secret_arguments(row, args);
  // Only the secret parameter is emptied: its key stays, and so do `user` and `note`, though
  // `note` belongs to no parameter. The keys come out in byte order, not in the order they were
  // sent.
  EXPECT_EQ(write_json_compact(std::get<JsonValue>(args)), R"({"note":"n","password":"","user":"u"})");
}

}  // namespace
}  // namespace halvion
