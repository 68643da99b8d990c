// What a terminal session promises its commands and its task, against a scripted task: the
// test submits and takes, step by step, and looks at every answer and every command the task
// gets.
#include "terminal/terminal_session.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "terminal/testing/terminal_test_support.h"

namespace halvion {
namespace {

using testing::describe;
using testing::drain_commands;

// A timeout of zero makes poll report the state of this moment without waiting.
bool ready(int fd) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 0) == 1;
}

// One row of the table: the steps run in order on a fresh session, and everything observed goes
// into a single list, so the order between answers and taken commands is tested as well.
struct SessionCase {
  const char* name;
  // "write X", "resize", "disconnect", "fill" (writes until 100 wait), "take", "close" (the
  // task ended).
  std::vector<std::string> steps;
  // Answers as they came ("X null", "X err: text"; "fill" answers are left out), commands the
  // task took ("took write:X"), and what the step "ready?" saw of the descriptors.
  std::vector<std::string> seen;
  // What the task would still get after the last step, with a run of "write:f" summed up as
  // "write:f x97".
  std::vector<std::string> left_queued;
};

class TerminalSessionTable : public ::testing::TestWithParam<SessionCase> {};

TEST_P(TerminalSessionTable, AnswersOrdersAndHandsOver) {
  const SessionCase& c = GetParam();
  TerminalSession session;
  std::vector<std::string> seen;
  // The label is copied into the completion because a held command's answer comes during a later
  // step, when this call's argument is long gone.
  auto answer_to = [&seen](std::string label) {
    return [&seen, label](Status status) {
      if (label == "fill") return;
      seen.push_back(label + (status.ok() ? " null" : " err: " + status.error()));
    };
  };
  for (const std::string& step : c.steps) {
    std::istringstream words(step);
    std::string verb, word;
    // A step without a second word leaves it empty: "write" alone submits an empty write, whose
    // answer is then recorded as " null" with nothing before the space.
    words >> verb >> word;
    if (verb == "write") {
      session.submit(TerminalWrite{word}, answer_to(word));
    } else if (verb == "resize") {
      session.submit(TerminalResize{80, 24}, answer_to("resize"));
    } else if (verb == "disconnect") {
      // Held commands are refused inside this call, so their errors are recorded before
      // "disconnect null".
      Status queued = session.submit_disconnect();
      seen.push_back(queued.ok() ? "disconnect null" : "disconnect err: " + queued.error());
    } else if (verb == "fill") {
      // 100 is the session's default capacity, so from an empty queue this fills it exactly and
      // the next write is held.
      for (int i = 0; i < 100; ++i) session.submit(TerminalWrite{"f"}, answer_to("fill"));
    } else if (verb == "take") {
      // take() answers the commands it lets in before it returns, which is why "late null" stands
      // before "took write:f" in the expected list.
      std::optional<TerminalCommand> command = session.take();
      seen.push_back(command ? "took " + describe(*command) : "took nothing");
    } else if (verb == "close") {
      session.close();
    } else if (verb == "ready?") {
      seen.push_back(std::string("ready ") + (ready(session.ready_fd()) ? "yes" : "no") +
                     ", stop " + (ready(session.stop_fd()) ? "yes" : "no"));
    }
  }
  // Compared before the queue is drained, because taking commands could let held ones in and add
  // their answers to the list.
  EXPECT_EQ(seen, c.seen);
  std::vector<std::string> left = drain_commands(session);
  // A full queue's fill is summed up: its writes are all alike.
  std::vector<std::string> summed;
  for (const std::string& command : left) {
    if (command == "write:f" && !summed.empty() && summed.back().rfind("write:f", 0) == 0) {
      // A bare "write:f" is 7 characters long and counts as 1, so the second one makes it "write:f
      // x2". From then on the number starts at index 9, after the space and the x, and the third
      // makes it "write:f x3".
      summed.back() = "write:f x" + std::to_string(std::stoi(summed.back().size() > 7
                                                                  ? summed.back().substr(9)
                                                                  : "1") + 1);
    } else {
      summed.push_back(command);
    }
  }
  EXPECT_EQ(summed, c.left_queued);
}

// In the full-queue case 100 fills are queued and two writes held. The first take frees a place
// for "late", the second one for "later", and the third finds nobody held. That leaves 97 fills
// with the two writes behind them. In the disconnect case nothing is taken, so all 100 fills stay
// ahead of the disconnect, and the held write is refused and not queued. After a close nothing is
// left, since the queue is dropped.
INSTANTIATE_TEST_SUITE_P(
    Session, TerminalSessionTable,
    ::testing::Values(
        SessionCase{"CommandsReachTheTaskInTheOrderSubmitted",
                    {"ready?", "write a", "resize", "write b", "ready?", "take", "take", "take",
                     "take", "ready?"},
                    {"ready no, stop no", "a null", "resize null", "b null", "ready yes, stop no",
                     "took write:a", "took resize:80x24", "took write:b", "took nothing",
                     "ready no, stop no"},
                    {}},
        SessionCase{"AFullQueueHoldsTheNextUntilThereIsRoomAndKeepsTheOrder",
                    {"fill", "write late", "write later", "take", "take", "take"},
                    {"late null", "took write:f", "later null", "took write:f", "took write:f"},
                    {"write:f x97", "write:late", "write:later"}},
        SessionCase{"ADisconnectGoesPastAFullQueueAndStopsTheSession",
                    {"fill", "write held", "disconnect", "write after", "ready?"},
                    {"held err: SSH channel ended.", "disconnect null",
                     "after err: SSH session is not connected.", "ready yes, stop yes"},
                    {"write:f x100", "disconnect"}},
        SessionCase{"ADisconnectingSessionTakesNothingMore",
                    {"write a", "disconnect", "write b", "resize", "disconnect"},
                    {"a null", "disconnect null", "b err: SSH session is not connected.",
                     "resize err: SSH session is not connected.", "disconnect null"},
                    {"write:a", "disconnect"}},
        SessionCase{"ASessionThatEndedRefusesEveryCommand",
                    {"fill", "write held", "close", "write after", "resize", "disconnect"},
                    {"held err: SSH channel ended.", "after err: SSH channel ended.",
                     "resize err: SSH channel ended.",
                     "disconnect err: SSH disconnect channel error: channel closed"},
                    {}},
        SessionCase{"AnEmptyWriteIsQueuedAsAnyOther",
                    {"write"},
                    {" null"},
                    {"write:"}}),
    [](const ::testing::TestParamInfo<SessionCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace halvion
