/*
 * Opens what a Work Session command needs before it can send anything, and passes on the reply of
 * a finished request. The opening steps run as one blocking job, and the first that fails decides
 * the answer.
 */
#include "cloud/work_session_command_start.h"

#include <utility>

#include "base/secret_string.h"
#include "worksessions/work_session_store.h"

namespace halvion {
namespace {

Result<WorkSessionCommandStart> open_and_load(const ApplicationHandle& app, const std::string& id,
                                              std::string_view missing_secret) {
  ASSIGN_OR_RETURN(TokenedCommandStart tokened, open_secret_and_backend_url(app, missing_secret));
  Result<WorkSessionRecord> record = work_session_load(tokened.connection, id);
  if (!record.ok()) {
    // The token has already been read when the load fails, so it is wiped here instead of being
    // left behind in freed memory.
    wipe_text(tokened.secret.access_token);
    return std::move(record).take_error();
  }
  return WorkSessionCommandStart{std::move(tokened), std::move(record).value()};
}

}  // namespace

Task<Result<WorkSessionCommandStart>> start_work_session_command(const ApplicationHandle& app,
                                                                 const std::string& id,
                                                                 std::string_view missing_secret) {
  // The captures are references; they hold because the coroutine stays suspended until the job is
  // done, but the caller's app, id and text must outlive the task.
  auto open = [&] { return open_and_load(app, id, missing_secret); };
  co_return co_await app.runtime().run_blocking(open);
}

Task<Result<JsonValue>> reply_or_discard(const ApplicationHandle& app, CloudJsonResult sent,
                                         const std::string& token) {
  if (sent.ok()) co_return std::move(sent.value());
  co_return co_await discard_if_rejected(app, sent.error(), token);
}

}  // namespace halvion
