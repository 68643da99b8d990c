/*
 * Checks the line protocol of halvion-invoke from outside and from within. Raw request lines go to
 * the real program, and its answers are compared as sorted lines, because a slow command may be
 * answered after a later, quicker one. One test goes through the driver that numbers the calls and
 * puts their answers back in order. The last test builds an Application and an InvokeSession in
 * this process over string streams, so that it can add a slow command of its own and check the
 * exact order of the output.
 */
#include "invoke_session.h"

#include <gtest/gtest.h>

#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/application.h"
#include "app/echo_command.h"
#include "invoke_process.h"

namespace halvion {
namespace {

using namespace std::chrono_literals;

// Makes a comparison independent of the order of answers while still counting them: a line written
// twice stays twice in the result. The newline after the last line adds no empty entry, but a
// blank line elsewhere would show up as one.
std::vector<std::string> sorted_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  return lines;
}

// The real program, fed the text on standard input, in a data folder of its own.
std::string run_invoke_binary(const std::string& input) {
  // The process id keeps test processes running side by side apart. Tests within one process share
  // the name, so the folder has to be gone before the next run starts.
  const auto dir = std::filesystem::temp_directory_path() /
                   ("halvion-invoke-test-" + std::to_string(::getpid()));
  std::string output = testing::run_halvion_invoke_on_input(dir / "data", input);
  // The call above returns only after the program has ended, so nothing still writes here.
  // Removing the folder gives the next test an empty data folder.
  std::filesystem::remove_all(dir);
  return output;
}

// Twelve lines go in and eleven answers are expected: the blank line gets none. The line ending in
// a carriage return and the last line, which has no newline, are answered like the others.
TEST(HalvionInvoke, AnswersEveryLineOfTheRealProgram) {
  const std::string input =
      "{\"id\": 1, \"cmd\": \"echo_from_backend\", \"args\": {\"message\": \"show version\"}}\n"
      "{\"id\": 2, \"cmd\": \"Echo_from_backend\", \"args\": {}}\n"
      "this is not json\n"
      "\n"
      "[1, 2]\r\n"
      "{\"cmd\": \"echo_from_backend\"}\n"
      "{\"id\": 3, \"cmd\": \"echo_from_backend\"}\n"
      "{\"id\": \"x\", \"cmd\": \"echo_from_backend\", \"args\": {\"message\": 5}}\n"
      "{\"id\": 4, \"cmd\": \"echo_from_backend\", \"args\": {\"message\": \"\\\"q\\\"\"}}\n"
      "{\"id\": 5, \"cmd\": \"echo_from_backend\", \"args\": [\"show version\"]}\n"
      "{\"id\": {\"n\": 6}, \"cmd\": \"echo_from_backend\", \"args\": null}\n"
      "{\"id\": 7, \"cmd\": 7}";
  // Lines without a usable id are answered under null. An id need not be a number: "x" comes back
  // as text, and the object {"n": 6} comes back in compact form as {"n":6}. Column 2 in the first
  // parse error is the "h" of "this", where the literal "true" would have to go on.
  const std::vector<std::string> expected = sorted_lines(
      "{\"id\": 1, \"ok\": \"Servidor leu: show version\"}\n"
      "{\"id\": 2, \"err\": \"Command Echo_from_backend not found\"}\n"
      "{\"id\": null, \"err\": \"expected ident at line 1 column 2\"}\n"
      "{\"id\": null, \"err\": \"a request line must be a JSON object\"}\n"
      "{\"id\": null, \"err\": \"the request has no \\\"id\\\"\"}\n"
      "{\"id\": 3, \"err\": \"invalid args `message` for command `echo_from_backend`: command "
      "echo_from_backend missing required key message\"}\n"
      "{\"id\": \"x\", \"err\": \"invalid args `message` for command `echo_from_backend`: "
      "invalid type: integer `5`, expected a string\"}\n"
      "{\"id\": 4, \"ok\": \"Servidor leu: \\\"q\\\"\"}\n"
      "{\"id\": 5, \"err\": \"the request's \\\"args\\\" must be a JSON object\"}\n"
      "{\"id\": {\"n\":6}, \"err\": \"the request's \\\"args\\\" must be a JSON object\"}\n"
      "{\"id\": 7, \"err\": \"the request has no \\\"cmd\\\" text\"}\n");
  EXPECT_EQ(sorted_lines(run_invoke_binary(input)), expected);
}

TEST(HalvionInvoke, ALineHoldingTextThatIsNotUtf8IsRefusedUnderItsIdAndWritesNothing) {
  const std::string refused =
      "\"err\": \"The request holds text that is not valid UTF-8; nothing was run.\"}";
  // The literal is split after \xff because a hex escape takes every hex digit that follows, so
  // the "1" would otherwise become part of it. The bytes \xed\xa0\x80 are the surrogate U+D800 in
  // three-byte form, which UTF-8 does not allow.
  const std::string input =
      // A stray byte in a device id, a cut sequence in an import, and in a command name.
      "{\"id\": 1, \"cmd\": \"inventory_save_device\", \"args\": {\"device\": {\"id\": "
      "\"r\xff" "1\", \"hostname\": \"r1\", \"managementIp\": \"192.0.2.1\", \"vendor\": \"\", "
      "\"model\": \"\", \"role\": \"\", \"location\": \"\", \"os\": \"\", \"uptime\": \"\", "
      "\"status\": \"\", \"group\": \"\", \"tags\": []}}}\n"
      "{\"id\": \"two\", \"cmd\": \"work_session_import\", \"args\": {\"packageJson\": "
      "\"{\\\"title\\\": \\\"\xc3(\\\"}\"}}\n"
      "{\"id\": 3, \"cmd\": \"inventory_list_devices\xed\xa0\x80\"}\n"
      // The bad byte in the id itself: no id to answer; in a line that is no JSON either, after
      // its id.
      "{\"id\": \"4\xff\", \"cmd\": \"inventory_list_devices\"}\n"
      "{\"id\": 5, \"cmd\": \xff}\n"
      "{\"id\": 6, \"cmd\": \"inventory_list_devices\"}\n"
      "{\"id\": 7, \"cmd\": \"work_session_list\"}\n";
  // Requests 6 and 7 prove the "nothing was run" part: the lists of devices and work sessions are
  // still empty after the save in request 1 and the import in request 2.
  const std::vector<std::string> expected = sorted_lines(
      "{\"id\": 1, " + refused + "\n" +
      "{\"id\": \"two\", " + refused + "\n" +
      "{\"id\": 3, " + refused + "\n" +
      "{\"id\": null, " + refused + "\n" +
      "{\"id\": 5, " + refused + "\n" +
      "{\"id\": 6, \"ok\": []}\n"
      "{\"id\": 7, \"ok\": []}\n");
  EXPECT_EQ(sorted_lines(run_invoke_binary(input)), expected);
}

// A line that is no request as a whole is still answered under the id it holds; an id too
// long to echo is answered under null, and long texts from outside show only their start.
TEST(HalvionInvoke, ABrokenLineIsAnsweredUnderItsIdAndLongEchoesAreCut) {
  // The lengths lie well past the limits seen in the expected answers: 2000 against 1024 for an
  // id, and 300 against 128 for an echoed name or value.
  const std::string long_id(2000, 'a');
  const std::string long_name(300, 'c');
  const std::string long_text(300, 'y');
  const std::string input =
      // A lone surrogate escape in a text argument, also one before the id; a line cut short.
      "{\"id\": 5, \"cmd\": \"echo_from_backend\", \"args\": {\"message\": \"\\ud800x\"}}\n"
      "{\"id\": 6, \"cmd\": \"echo_from_backend\", \"args\": {\"message\": \"cut\n"
      "{\"cmd\": \"echo\\ud800\", \"id\": 7}\n"
      // The id counts with its later value, as in a request that reads whole.
      "{\"id\": 1, \"id\": \"late\", \"cmd\": \"echo_from_backend\", \"args\": {\"message\": \"\\udc00\"}}\n"
      "{\"id\": \"" + long_id + "\", \"cmd\": \"echo_from_backend\"}\n"
      "{\"id\": 8, \"cmd\": \"" + long_name + "\"}\n"
      "{\"id\": 9, \"cmd\": \"ssh_resize\", \"args\": {\"sessionId\": \"s\", \"cols\": \"" +
      long_text + "\", \"rows\": 1}}\n";
  // The columns count from 1 within the request line. In request 5 the escape fills columns 60 to
  // 65, and column 66 is the "x" where its second half would have to begin. Request 6 ends at
  // column 62, the "t" of "cut". The echoed id is cut to 64 characters including its opening
  // quote, hence 63 letters, while the text for cols keeps 128 letters besides its quotes.
  const std::vector<std::string> expected = sorted_lines(
      "{\"id\": 5, \"err\": \"unexpected end of hex escape at line 1 column 66\"}\n"
      "{\"id\": 6, \"err\": \"EOF while parsing a string at line 1 column 62\"}\n"
      "{\"id\": 7, \"err\": \"unexpected end of hex escape at line 1 column 20\"}\n"
      "{\"id\": \"late\", \"err\": \"lone leading surrogate in hex escape at line 1 column 79\"}\n"
      "{\"id\": null, \"err\": \"the request's \\\"id\\\" is longer than 1024 characters: \\\"" +
      std::string(63, 'a') + "...\"}\n"
      "{\"id\": 8, \"err\": \"Command " + std::string(128, 'c') + "... not found\"}\n"
      "{\"id\": 9, \"err\": \"invalid args `cols` for command `ssh_resize`: invalid type: string "
      "\\\"" + std::string(128, 'y') + "...\\\", expected u32\"}\n");
  EXPECT_EQ(sorted_lines(run_invoke_binary(input)), expected);
}

// The failing call stands in the middle, so an answer that was dropped or moved would shift the
// ones around it. The single quotes in the first message check that request text reaches the
// program without the shell reading it.
TEST(HalvionInvoke, TheTestDriverHandsBackAnswersInCallOrder) {
  const auto home = std::filesystem::temp_directory_path() /
                    ("halvion-invoke-driver-" + std::to_string(::getpid()));
  const std::vector<testing::InvokeAnswer> answers = testing::run_halvion_invoke(
      home, {{"echo_from_backend", R"({"message": "a 'quoted' word"})"},
             {"no_such_command"},
             {"echo_from_backend", R"({"message": "b"})"}});
  std::filesystem::remove_all(home);
  EXPECT_EQ(answers, (std::vector<testing::InvokeAnswer>{
                         testing::answered(R"("Servidor leu: a 'quoted' word")"),
                         testing::failed("Command no_such_command not found"),
                         testing::answered(R"("Servidor leu: b")")}));
}

// A command that finishes late without blocking its thread: the coroutine is suspended while the
// timer runs. Both parameters are taken by value, so they live in the coroutine frame and remain
// valid after the wait. The event goes out before the return, which puts its line ahead of the
// command's own answer.
Task<Result<std::string>> slow_answer(std::string message, ApplicationHandle app) {
  asio::steady_timer timer(app.runtime().executor(), 300ms);
  co_await timer.async_wait(asio::use_awaitable);
  app.events().emit("ssh-output", R"({"sessionId":"session-1","data":")" + message + R"("})");
  co_return "late " + message;
}

class NoEvents final : public EventSink {
 public:
  void emit(std::string_view, std::string) override {}
};

TEST(InvokeSession, EndOfInputWaitsForTheSlowAnswerAndEventsAreLines) {
  std::ostringstream out;
  // The order of these declarations matters: locals are destroyed in reverse, so the session goes
  // before the application, and the writer and its stream outlive both.
  LineWriter writer(out);
  LineEventSink events(writer);
  CommandRows rows = echo_command_rows();
  rows.push_back(async_command("slow_answer", slow_answer, arg<std::string>("message"), app_param));
  Application application(std::move(rows), std::make_unique<XdgAppPathResolver>(), events);
  InvokeSession session(application.dispatcher(), writer);

  std::istringstream in(
      "{\"id\": 7, \"cmd\": \"slow_answer\", \"args\": {\"message\": \"m\"}}\n"
      "{\"id\": 8, \"cmd\": \"echo_from_backend\", \"args\": {\"message\": \"quick\"}}\n");
  const auto start = std::chrono::steady_clock::now();
  // Input ends at once after two lines, long before the timer fires. A run that returned at the
  // end of input would fail the time check below and leave the late answer out of the text.
  session.run(in);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
  // Here the order is part of the expectation, so nothing is sorted: request 8 overtakes request
  // 7, and the event comes before the answer of the command that emitted it.
  EXPECT_EQ(out.str(),
            "{\"id\": 8, \"ok\": \"Servidor leu: quick\"}\n"
            "{\"event\": \"ssh-output\", \"payload\": {\"sessionId\":\"session-1\",\"data\":\"m\"}}\n"
            "{\"id\": 7, \"ok\": \"late m\"}\n");
}

}  // namespace
}  // namespace halvion
