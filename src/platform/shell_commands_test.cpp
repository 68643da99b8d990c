/*
 * Records what replies deliver to check how many answers come and in which order. The worker tests
 * use promises to hold threads at known points. They read their results after the worker's block
 * closes, because leaving that block is what stops the worker.
 */
#include "platform/shell_commands.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>
#include <vector>

namespace halvion {
namespace {

// Each reply's callback captures this object's address, so it must outlive the replies and stay
// where it is.
struct Answers {
  std::vector<std::pair<bool, std::string>> seen;
  CommandReply reply() {
    return CommandReply([this](bool ok, std::string text) { seen.emplace_back(ok, std::move(text)); });
  }
};

TEST(CommandReply, AnswersExactlyOnceAndADroppedReplyStillAnswers) {
  Answers answers;
  {
    CommandReply reply = answers.reply();
    reply.succeed("{\"a\":1}");
    reply.fail("too late");
  }
  {
    CommandReply dropped = answers.reply();
  }
  {
    CommandReply first = answers.reply();
    CommandReply moved = std::move(first);  // the moved-from reply answers nothing
    moved.fail("Command x not found");
  }
  {
    CommandReply target = answers.reply();
    target = answers.reply();  // the replaced, unanswered reply answers as dropped
    target.succeed("null");
  }
  // Five replies were created and five answers are expected: the late fail and the moved-from
  // reply add none.
  const std::vector<std::pair<bool, std::string>> expected{
      {true, "{\"a\":1}"},
      {false, "The command ended without an answer."},
      {false, "Command x not found"},
      {false, "The command ended without an answer."},
      {true, "null"},
  };
  EXPECT_EQ(answers.seen, expected);
}

TEST(CommandWorker, RunsJobsInPostingOrderOffTheCallersThread) {
  std::vector<int> order;
  std::promise<std::thread::id> worker_thread;
  std::promise<void> done;
  {
    CommandWorker worker;
    worker.post([&] { worker_thread.set_value(std::this_thread::get_id()); });
    for (int i = 0; i < 100; ++i) worker.post([&order, i] { order.push_back(i); });
    worker.post([] { throw std::runtime_error("surprise"); });  // the thread survives it
    worker.post([&] { done.set_value(); });
    // Jobs still queued when the worker stops are dropped, so the block stays open until the last
    // one has run.
    done.get_future().wait();
  }
  EXPECT_NE(worker_thread.get_future().get(), std::this_thread::get_id());
  ASSERT_EQ(order.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
}

TEST(CommandWorker, JobsLeftWhenItStopsAnswerTheirReplies) {
  Answers answers;
  std::promise<void> release;
  auto gate = release.get_future().share();
  {
    CommandWorker worker;
    std::promise<void> started;
    worker.post([&started, gate] {
      started.set_value();
      gate.wait();
    });
    // With the first job known to be running, the next one posted has to wait behind it.
    started.get_future().wait();
    // After the reset below, the queued job is the reply's only owner, so discarding the job
    // destroys the reply and produces the dropped answer.
    auto reply = std::make_shared<CommandReply>(answers.reply());
    worker.post([reply] { reply->succeed("never"); });
    reply.reset();
    // Stop while the first job still runs: the queued job is dropped, not run.
    std::thread releaser([&release] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      release.set_value();
    });
    releaser.detach();
  }
  ASSERT_EQ(answers.seen.size(), 1u);
  EXPECT_FALSE(answers.seen[0].first);
  EXPECT_EQ(answers.seen[0].second, "The command ended without an answer.");
}

}  // namespace
}  // namespace halvion
