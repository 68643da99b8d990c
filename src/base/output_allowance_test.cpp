#include "base/output_allowance.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <deque>

namespace halvion {
namespace {

using namespace std::chrono_literals;
using Clock = OutputAllowance::Clock;

constexpr OutputAllowanceSizing kSizing{
    .least = 64u << 10, .most = 4u << 20, .first = 256u << 10, .ahead = 200ms};

bool fd_ready(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) == 1;
}

// A device that sends `chunk` bytes whenever there is room (or only `device_rate` bytes a
// second), and a screen that draws `screen_rate` bytes a second and gives each chunk back once
// drawn, replayed on a clock of its own for `length`.
struct Replay {
  std::size_t chunk = 32u << 10;
  double screen_rate = 0;
  double device_rate = 0;  // 0: as fast as the allowance lets it
  Clock::duration length = 3s;

  void run(OutputAllowance& allowance, Clock::time_point& now) const {
    std::deque<std::size_t> undrawn;
    const Clock::time_point end = now + length;
    const auto drawing = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(static_cast<double>(chunk) / screen_rate));
    const auto sending = device_rate > 0
                             ? std::chrono::duration_cast<Clock::duration>(
                                   std::chrono::duration<double>(chunk / device_rate))
                             : Clock::duration{};
    Clock::time_point drawn_at = now + drawing;
    Clock::time_point sent_at = now;
    while (now < end) {
      if (allowance.has_room() && sent_at <= now) {
        allowance.take(chunk, now);
        undrawn.push_back(chunk);
        sent_at = now + sending;
        continue;
      }
      // The next moment anything happens: the screen finishes a chunk, or the device sends.
      const bool draws = !undrawn.empty() && (drawn_at <= sent_at || !allowance.has_room());
      if (draws) {
        now = std::max(now, drawn_at);
        allowance.give_back(undrawn.front(), now);
        undrawn.pop_front();
        drawn_at = now + drawing;
      } else {
        now = std::max(now, sent_at);
        if (undrawn.empty()) drawn_at = now + drawing;
      }
    }
    for (std::size_t bytes : undrawn) allowance.give_back(bytes, now);
  }
};

TEST(OutputAllowance, AFixedAllowanceHasRoomUntilItsLimitAndShowsItOnItsDescriptor) {
  OutputAllowance allowance(100);
  EXPECT_TRUE(fd_ready(allowance.room_fd()));
  allowance.take(60);
  EXPECT_TRUE(allowance.has_room());
  allowance.take(60);  // one take may go past the limit
  EXPECT_EQ(allowance.out(), 120u);
  EXPECT_FALSE(allowance.has_room());
  EXPECT_FALSE(fd_ready(allowance.room_fd()));
  allowance.give_back(20);
  EXPECT_FALSE(allowance.has_room());
  allowance.give_back(30);
  EXPECT_TRUE(allowance.has_room());
  EXPECT_TRUE(fd_ready(allowance.room_fd()));
  allowance.give_back(500);  // more than is out: nothing below zero
  EXPECT_EQ(allowance.out(), 0u);
  EXPECT_EQ(allowance.limit(), 100u);
}

TEST(OutputAllowance, UnderAFloodItHoldsWhatTheScreenDrawsAheadBetweenItsBounds) {
  struct Case {
    double screen_rate;
    std::size_t limit;
  } cases[] = {
      {2e6, 400'000},         // 2 MB/s: 200 ms of it
      {10e6, 2'000'000},      // 10 MB/s
      {100e3, 64u << 10},     // a crawling screen: never below the least
      {100e6, 4u << 20},      // a racing one: never above the most
  };
  for (const Case& c : cases) {
    OutputAllowance allowance(kSizing);
    Clock::time_point now{};
    Replay{.screen_rate = c.screen_rate}.run(allowance, now);
    // Within a chunk of it: the screen gives output back a chunk at a time.
    EXPECT_NEAR(static_cast<double>(allowance.limit()), static_cast<double>(c.limit),
                static_cast<double>(Replay{}.chunk))
        << c.screen_rate;
  }
}

TEST(OutputAllowance, ADeviceSlowerThanTheScreenOrAPauseLeavesTheSizeAsItWas) {
  OutputAllowance allowance(kSizing);
  Clock::time_point now{};
  // The device sends 100 kB/s to a screen that draws 10 MB/s: never held back.
  Replay{.screen_rate = 10e6, .device_rate = 100e3}.run(allowance, now);
  EXPECT_EQ(allowance.limit(), kSizing.first);

  // A flood sizes it; a minute with nothing to draw does not count as a slow screen.
  Replay{.screen_rate = 2e6}.run(allowance, now);
  const std::size_t sized = allowance.limit();
  EXPECT_NEAR(static_cast<double>(sized), 400'000, 32u << 10);
  now += 60s;
  allowance.take(100, now);
  allowance.give_back(100, now + 1ms);
  Replay{.screen_rate = 2e6, .length = 1s}.run(allowance, now);
  EXPECT_NEAR(static_cast<double>(allowance.limit()), static_cast<double>(sized), 32u << 10);
}

TEST(OutputAllowance, ASmallerSizeTakesTheRoomAwayAndALargerGivesItBack) {
  OutputAllowance allowance(kSizing);
  Clock::time_point now{};
  // 200 kB out of 256 KiB: room. The screen then proves slow: 150 kB back in 2 s.
  allowance.take(200'000, now);
  allowance.take(100'000, now);
  ASSERT_FALSE(allowance.has_room());
  allowance.give_back(150'000, now + 2s);
  EXPECT_EQ(allowance.limit(), kSizing.least);
  EXPECT_EQ(allowance.out(), 150'000u);
  EXPECT_FALSE(fd_ready(allowance.room_fd())) << "150 kB out is past the new size";
  allowance.give_back(100'000, now + 2s + 50ms);
  EXPECT_TRUE(fd_ready(allowance.room_fd())) << "50 kB out";
  // A fast screen then sizes it up again: 1.1 MB drawn in the 250 ms since, held back.
  allowance.take(950'000, now + 2s + 50ms);
  allowance.give_back(1'000'000, now + 2s + 250ms);
  EXPECT_EQ(allowance.limit(), 880'000u);
}

}  // namespace
}  // namespace halvion
