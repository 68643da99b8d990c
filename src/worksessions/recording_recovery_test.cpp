// Recordings left active by a program that did not end: the window's start ends them, and
// leaves alone those a running program holds.
#include "worksessions/recording_recovery.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "worksessions/recording_holds.h"
#include "worksessions/testing/work_session_invoke_fixture.h"

namespace halvion {
namespace {

using RecordingRecovery = testing::WorkSessionInvokeTest;

std::string recording_args(const std::string& id, const std::string& status) {
  return R"({"session":{"id":")" + id +
         R"(","deviceId":"r1","hostname":"r1","managementIp":"10.0.0.1","vendor":"v",)"
         R"("role":"pe","location":"Lab","startedAt":"2024-05-01T10:00:00.000Z","status":")" +
         status + R"(","commands":[]}})";
}

// Another program that is still recording `id`: its lock, taken on a file of its own.
class LiveHolder {
 public:
  explicit LiveHolder(const std::filesystem::path& file)
      : fd_(::open(file.c_str(), O_RDWR | O_CLOEXEC)) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (fd_ < 0 || ::fcntl(fd_, F_OFD_SETLK, &lock) != 0) ADD_FAILURE() << "no lock on " << file;
  }
  ~LiveHolder() {
    if (fd_ >= 0) ::close(fd_);
  }

 private:
  int fd_;
};

TEST_F(RecordingRecovery, EndsRecordingsNoRunningProgramHoldsAtTheTimeOfTheirLastSave) {
  const auto answers = invoke({
      {"session_history_save", recording_args("rec-left", "active")},
      {"session_history_save", recording_args("rec-held", "active")},
      {"session_history_save", recording_args("rec-ended", "active")},
      {"session_history_save", recording_args("rec-ended", "ended")},
  });
  for (const auto& answer : answers) ASSERT_TRUE(answer.ok) << answer;
  run_sql("UPDATE session_history_sessions SET updated_at = '2024-05-01 10:05:00'");
  // A recording of an older release, which held no lock: nobody holds it either.
  run_sql("INSERT INTO session_history_sessions (id, device_id, hostname, management_ip, vendor, "
          "role, location, started_at, status, updated_at) VALUES ('rec-older', 'r1', 'r1', "
          "'10.0.0.1', 'v', 'pe', 'Lab', '2024-05-01T09:00:00.000Z', 'active', "
          "'2024-05-01 09:30:00')");

  const std::filesystem::path data_dir = dir().data_dir();
  // The program that saved them has ended: its locks are gone, their files stay.
  EXPECT_TRUE(std::filesystem::exists(recording_lock_file(data_dir, "rec-left")));
  EXPECT_FALSE(std::filesystem::exists(recording_lock_file(data_dir, "rec-ended")));
  {
    LiveHolder other_program(recording_lock_file(data_dir, "rec-held"));
    Result<std::uint64_t> ended = end_recordings_left_active(dir());
    ASSERT_TRUE(ended.ok()) << ended.error();
    EXPECT_EQ(*ended, 2u);
  }
  EXPECT_EQ(rows("SELECT id, status, ended_at, updated_at FROM session_history_sessions ORDER BY id"),
            (std::vector<std::string>{
                "rec-ended|ended|NULL|2024-05-01 10:05:00",
                "rec-held|active|NULL|2024-05-01 10:05:00",
                "rec-left|ended|2024-05-01T10:05:00.000Z|2024-05-01 10:05:00",
                "rec-older|ended|2024-05-01T09:30:00.000Z|2024-05-01 09:30:00",
            }));
  EXPECT_FALSE(std::filesystem::exists(recording_lock_file(data_dir, "rec-left")));

  // Once its program has let go, the next start ends it too.
  Result<std::uint64_t> again = end_recordings_left_active(dir());
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_EQ(*again, 1u);
  EXPECT_EQ(rows("SELECT status FROM session_history_sessions WHERE id = 'rec-held'"),
            std::vector<std::string>{"ended"});
}

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct Span {
  Clock::time_point from;
  Clock::time_point to;
};

// Six programs take turns on one recording (saved active, 5 ms, saved ended) while a window's
// start looks at it again and again. A program holds it from before its active save answers
// until its ended save: no two of those spans meet, and the look never finds the recording
// free inside one.
TEST_F(RecordingRecovery, ProgramsTakingTurnsOnOneRecordingHoldItOneAtATime) {
  constexpr int kPrograms = 6;
  const std::string refused = "Session history rec-shared is being recorded by another Halvion.";
  std::vector<std::vector<Span>> held(kPrograms);
  std::atomic<bool> stop{false};
  std::vector<std::thread> programs;
  for (int k = 0; k < kPrograms; ++k) {
    programs.emplace_back([&, k] {
      testing::InvokeProgram program(testing::invoke_data_home(dir()));
      while (!stop) {
        const testing::InvokeAnswer active =
            program.call("session_history_save", recording_args("rec-shared", "active"));
        if (!active.ok) {
          EXPECT_EQ(active.text, refused);
          continue;
        }
        const Clock::time_point from = Clock::now();
        std::this_thread::sleep_for(5ms);
        held[k].push_back({from, Clock::now()});
        const testing::InvokeAnswer ended =
            program.call("session_history_save", recording_args("rec-shared", "ended"));
        EXPECT_TRUE(ended.ok) << ended;
      }
    });
  }
  const std::filesystem::path data_dir = dir().data_dir();
  std::vector<Span> seen_free;
  for (const Clock::time_point end = Clock::now() + 8s; Clock::now() < end;) {
    const Clock::time_point before = Clock::now();
    if (!recording_is_held(data_dir, "rec-shared")) seen_free.push_back({before, Clock::now()});
    std::this_thread::sleep_for(1ms);
  }
  stop = true;
  for (std::thread& program : programs) program.join();

  std::vector<std::pair<Span, int>> all;
  for (int k = 0; k < kPrograms; ++k) {
    for (const Span& span : held[k]) all.push_back({span, k});
  }
  std::sort(all.begin(), all.end(),
            [](const auto& a, const auto& b) { return a.first.from < b.first.from; });
  for (std::size_t i = 1; i < all.size(); ++i) {
    EXPECT_GE(all[i].first.from, all[i - 1].first.to)
        << "programs " << all[i - 1].second << " and " << all[i].second << " held it together";
  }
  for (const Span& free : seen_free) {
    for (const auto& [span, k] : all) {
      EXPECT_FALSE(span.from <= free.from && free.to <= span.to)
          << "seen free while program " << k << " held it";
    }
  }
  EXPECT_GT(std::count_if(held.begin(), held.end(), [](const auto& spans) { return !spans.empty(); }),
            1)
      << "the programs never took turns";
}

std::string text_of_file(const std::filesystem::path& file) {
  std::ostringstream text;
  text << std::ifstream(file).rdbuf();
  return text.str();
}

// A recording no hold can be taken for (a file stands where the folder of the holds goes) is
// stored all the same, and the program's log says why, once.
TEST_F(RecordingRecovery, ARecordingWithoutItsHoldIsStoredAndTheLogSaysWhyOnce) {
  const std::filesystem::path data_dir = dir().data_dir();
  std::filesystem::create_directories(data_dir);
  std::ofstream(data_dir / kRecordingLocksFolder) << "not a folder";
  const std::filesystem::path log = dir().root() / "invoke.log";
  {
    testing::InvokeProgram program(testing::invoke_data_home(dir()), "", log);
    EXPECT_TRUE(program.call("session_history_save", recording_args("rec-unheld", "active")).ok);
    EXPECT_TRUE(program.call("session_history_save", recording_args("rec-other", "active")).ok);
  }
  EXPECT_EQ(rows("SELECT id, status FROM session_history_sessions ORDER BY id"),
            (std::vector<std::string>{"rec-other|active", "rec-unheld|active"}));
  EXPECT_EQ(text_of_file(log),
            "halvion-invoke: session history recordings are stored without their hold, so that "
            "a window started meanwhile may end one still under way: Inventory database error: "
            "could not open recordings/828143c7e2209680.lock: Not a directory\n");
}

// The program raises its own limit of open files to the hard limit, and holds never take the
// descriptors the rest of it needs: under a hard limit of 64, forty recordings under way are
// all stored and every later command still answers.
TEST_F(RecordingRecovery, HoldsLeaveTheProgramTheDescriptorsItNeeds) {
  {
    testing::InvokeProgram raised(testing::invoke_data_home(dir()), "ulimit -Sn 64; ulimit -Hn 4096;");
    ASSERT_TRUE(raised.call("session_history_list").ok);
    const std::string limits = text_of_file("/proc/" + std::to_string(raised.pid()) + "/limits");
    EXPECT_NE(limits.find("Max open files            4096                 4096"), std::string::npos)
        << limits;
  }
  testing::InvokeProgram program(testing::invoke_data_home(dir()), "ulimit -n 64;",
                                 dir().root() / "invoke.log");
  for (int i = 0; i < 40; ++i) {
    const std::string id = "rec-" + std::to_string(i);
    ASSERT_TRUE(program.call("session_history_save", recording_args(id, "active")).ok) << id;
  }
  EXPECT_EQ(program.call("session_history_clear"), testing::answered("40"));
}

// The lock files are named after a digest of the id, which comes from the page: no id reaches
// a path of its own.
TEST(RecordingHolds, LockFilesStayInTheirFolderWhateverTheId) {
  const std::filesystem::path data_dir = "/data";
  for (const char* id : {"history-1", "../../etc/passwd", "a/b", "", "x\ny"}) {
    const std::filesystem::path file = recording_lock_file(data_dir, id);
    EXPECT_EQ(file.parent_path(), data_dir / kRecordingLocksFolder) << id;
    EXPECT_EQ(file.filename().string().size(), 21u) << id;  // 16 hex digits and ".lock"
  }
  EXPECT_NE(recording_lock_file(data_dir, "history-1"), recording_lock_file(data_dir, "history-2"));
}

}  // namespace
}  // namespace halvion
