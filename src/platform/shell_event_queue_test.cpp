/*
 * Drives the queue directly, without a window or page, and compares the batch text it hands out.
 * Besides order and size limits, the tests follow output charges, which are returned when the
 * batch or queue holding them is destroyed. Most queues get a null wake function, which the queue
 * skips.
 */
#include "platform/shell_event_queue.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace halvion {
namespace {

TEST(EventQueue, BatchesWholeEventsInEmissionOrder) {
  int wakes = 0;
  EventQueue queue([&wakes] { ++wakes; });
  EXPECT_FALSE(queue.take_batch(1 << 20).has_value());
  queue.emit("ssh-output", R"({"sessionId":"session-1","data":"a"})");
  queue.emit("ssh-status", R"({"sessionId":"session-1","message":"SSH disconnected"})");
  queue.emit("ssh-error", R"("plain text")");
  EXPECT_EQ(wakes, 1);  // only the first event into an empty queue wakes the window

  auto batch = queue.take_batch(1 << 20);
  ASSERT_TRUE(batch.has_value());
  EXPECT_EQ(batch->text,
            R"([["ssh-output",{"sessionId":"session-1","data":"a"}],)"
            R"(["ssh-status",{"sessionId":"session-1","message":"SSH disconnected"}],)"
            R"(["ssh-error","plain text"]])");
  EXPECT_TRUE(queue.empty());
  queue.emit("ssh-output", "1");
  EXPECT_EQ(wakes, 2);
}

TEST(EventQueue, BatchTextIsAllAscii) {
  EventQueue queue(nullptr);
  // The first three bytes are valid UTF-8 for U+2500 and become its escape; the lone 0xFF is not
  // valid UTF-8 and becomes the replacement character U+FFFD.
  queue.emit("ssh-output", "{\"sessionId\":\"s\",\"data\":\"\xE2\x94\x80 \xFF\"}");
  EXPECT_EQ(queue.take_batch(1 << 20)->text,
            R"([["ssh-output",{"sessionId":"s","data":"\u2500 \ufffd"}]])");
}

TEST(EventQueue, BatchStopsBeforeTheLimitButAlwaysTakesOneEvent) {
  EventQueue queue(nullptr);
  const std::string big(100, 'x');
  queue.emit("e", "\"" + big + "\"");  // one event is 110 bytes of batch text
  queue.emit("e", "1");
  queue.emit("e", "2");
  auto first = queue.take_batch(50);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->text, "[[\"e\",\"" + big + "\"]]");
  // One small event makes 9 bytes of batch text and both would make 17, so a limit of 12 takes
  // just one and leaves the other queued.
  auto second = queue.take_batch(12);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->text, R"([["e",1]])");
  EXPECT_EQ(queue.take_batch(1 << 20)->text, R"([["e",2]])");
}

TEST(EventQueue, OutputCountsAgainstItsSessionUntilItsBatchGoes) {
  EventQueue queue(nullptr);
  auto allowance = std::make_shared<OutputAllowance>(10);
  queue.emit_output("ssh-output", "\"abcdef\"", OutputCharge(allowance, 6));
  queue.emit("ssh-status", "1");
  queue.emit_output("ssh-output", "\"ghijk\"", OutputCharge(allowance, 5));
  // Charging past the limit of 10 is not refused: 6 + 5 gives 11, and only has_room reports the
  // excess.
  EXPECT_EQ(allowance->out(), 11u);
  EXPECT_FALSE(allowance->has_room());
  {
    // The output and the status together make 42 bytes; adding the second output would make 65, so
    // it stays queued with its charge of 5.
    auto first = queue.take_batch(48);  // the first output and the status
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->text, R"([["ssh-output","abcdef"],["ssh-status",1]])");
    EXPECT_EQ(allowance->out(), 11u) << "taken into a batch is not drawn yet";
  }
  EXPECT_EQ(allowance->out(), 5u);
  EXPECT_TRUE(allowance->has_room());
  {
    EventQueue dropped(nullptr);
    dropped.emit_output("ssh-output", "\"x\"", OutputCharge(allowance, 7));
    EXPECT_EQ(allowance->out(), 12u);
  }
  EXPECT_EQ(allowance->out(), 5u) << "what a queue drops unsent goes back too";
}

TEST(EventQueue, EventNamesAreQuotedAsJsonStrings) {
  EventQueue queue(nullptr);
  queue.emit("we\"ird\\\n", "null");
  EXPECT_EQ(queue.take_batch(1 << 20)->text, R"([["we\"ird\\\n",null]])");
}

TEST(EventQueue, EachThreadsEventsKeepTheirOrder) {
  EventQueue queue(nullptr);
  constexpr int kThreads = 4;
  constexpr int kEach = 2000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&queue, t] {
      for (int i = 0; i < kEach; ++i) queue.emit("e" + std::to_string(t), std::to_string(i));
    });
  }
  for (auto& thread : threads) thread.join();
  std::string all;
  while (auto batch = queue.take_batch(4096)) all += batch->text;
  std::vector<int> next(kThreads, 0);
  // Each match starts an event such as ["e2",17], so the thread digit is at offset 3 and the
  // number at offset 6, where stoi stops at the bracket. One digit is enough for four threads.
  for (std::size_t at = all.find("[\"e"); at != std::string::npos; at = all.find("[\"e", at + 1)) {
    const int thread = all[at + 3] - '0';
    const int value = std::stoi(all.substr(at + 6));
    ASSERT_EQ(value, next[thread]) << "thread " << thread;
    ++next[thread];
  }
  // The loop above catches gaps, repeats and reordering; this catches events missing from the end.
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(next[t], kEach);
}

}  // namespace
}  // namespace halvion
