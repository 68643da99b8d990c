// Recordings left active by a program that did not end: the window's start ends them, and
// leaves alone those a running program holds.
#include "worksessions/recording_recovery.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <string>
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
    if (fd_ < 0 || ::flock(fd_, LOCK_EX | LOCK_NB) != 0) ADD_FAILURE() << "no lock on " << file;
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
