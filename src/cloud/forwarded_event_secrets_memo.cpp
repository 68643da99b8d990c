#include "cloud/forwarded_event_secrets_memo.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "store/sound_file_memo.h"
#include "worksessions/activity_lists.h"

namespace halvion {
namespace {

using SharedSecrets = std::shared_ptr<const ForwardedEventSecrets>;

// What is known of one file at one change counter; a write to the file forgets all of it, so
// the memo holds only the Work Sessions whose events were sent since the file's last write.
struct FileSecrets {
  std::uint32_t counter = 0;
  std::map<std::string, SharedSecrets, std::less<>> by_work_session;
};

struct Memo {
  std::mutex mutex;
  std::map<std::string, FileSecrets, std::less<>> files;  // by file name
};

Memo& memo() {
  static Memo instance;
  return instance;
}

SharedSecrets known(const std::string& file, std::uint32_t counter,
                    const std::string& work_session_id) {
  Memo& all = memo();
  std::lock_guard lock(all.mutex);
  const auto found_file = all.files.find(file);
  if (found_file == all.files.end() || found_file->second.counter != counter) return nullptr;
  const auto found = found_file->second.by_work_session.find(work_session_id);
  return found != found_file->second.by_work_session.end() ? found->second : nullptr;
}

void remember(const std::string& file, std::uint32_t counter, const std::string& work_session_id,
              SharedSecrets secrets) {
  Memo& all = memo();
  std::lock_guard lock(all.mutex);
  FileSecrets& of_file = all.files[file];
  if (of_file.counter != counter) of_file = FileSecrets{counter, {}};
  of_file.by_work_session.insert_or_assign(work_session_id, std::move(secrets));
}

}  // namespace

Result<std::shared_ptr<const ForwardedEventSecrets>> work_session_forwarded_event_secrets(
    SqliteConnection& connection, const std::string& work_session_id) {
  const std::string file = database_file_name(connection);
  const std::optional<std::uint32_t> before =
      file.empty() ? std::nullopt : read_file_change_counter(connection);
  if (before) {
    if (SharedSecrets secrets = known(file, *before, work_session_id)) return secrets;
  }
  // Only what was typed and the cleaned output are looked at: the raw streams and raw outputs,
  // megabytes each, stay in the database.
  ASSIGN_OR_RETURN(std::vector<SessionHistoryRecord> recordings,
                   session_history_list_for_work_session(connection, work_session_id,
                                                         RawTerminalText::left_out));
  auto secrets = std::make_shared<const ForwardedEventSecrets>(
      forwarded_event_secrets(work_session_id, std::move(recordings)));
  // Kept only when nothing wrote the file during the read, so that what is kept is what the
  // counter names.
  if (before && read_file_change_counter(connection) == before) {
    remember(file, *before, work_session_id, secrets);
  }
  return SharedSecrets(std::move(secrets));
}

}  // namespace halvion
