// The line protocol of halvion-invoke: commands from a stream of lines, answers and events to
// another, through the real dispatcher.
//
//   in:  {"id": N, "cmd": "name", "args": {...}}        ("args" may be left out: {})
//   out: {"id": N, "ok": <the answer's JSON text>}  or  {"id": N, "err": "<the error text>"}
//        {"event": "ssh-output", "payload": {...}}
//        {"id": N, "err": "<why>"}                       for a line that is not such a request,
//                                                         under its id wherever it holds one
//                                                         before what is wrong in it (null
//                                                         where it holds none, and for an id
//                                                         longer than 1024 characters)
//
// Commands run as the window runs them: synchronous ones one at a time in arrival order,
// asynchronous ones concurrently. Output lines are written whole, in the order they happen.
// Lines made only of blanks are passed over. At the end of the input the session waits until
// every command has been answered.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <initializer_list>
#include <istream>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>

#include "app/command_dispatcher.h"
#include "base/event_sink.h"

namespace halvion {

// Writes whole lines to one stream from any thread.
class LineWriter {
 public:
  explicit LineWriter(std::ostream& out) : out_(out) {}
  void write_line(const std::string& line);
  // One line of the pieces one after the other.
  void write_line(std::initializer_list<std::string_view> pieces);

 private:
  std::mutex mutex_;
  std::ostream& out_;
};

// Events as output lines.
class LineEventSink final : public EventSink {
 public:
  explicit LineEventSink(LineWriter& writer) : writer_(writer) {}
  void emit(std::string_view event, std::string payload_json) override;

 private:
  LineWriter& writer_;
};

class InvokeSession {
 public:
  InvokeSession(CommandDispatcher& dispatcher, LineWriter& writer)
      : dispatcher_(dispatcher), writer_(writer) {}

  // Handles one input line.
  void handle_line(std::string_view line);
  // Reads lines to the end of `in`, then waits for every answer.
  void run(std::istream& in);
  void wait_for_answers();

 private:
  void answered();

  CommandDispatcher& dispatcher_;
  LineWriter& writer_;
  std::mutex mutex_;
  std::condition_variable all_answered_;
  std::size_t outstanding_ = 0;
};

}  // namespace halvion
