#include "terminal/session_task.h"

#include <utility>

#include "base/freed_memory.h"
#include "terminal/session_loop.h"

namespace halvion {
namespace {

Task<void> session_task(ApplicationHandle app, std::string session_id,
                        std::shared_ptr<TerminalSession> session,
                        std::unique_ptr<SessionTransport> transport) {
  try {
    co_await run_session_loop(app, session_id, *session, *transport);
  } catch (...) {
    // Whatever went wrong, the slot must go: below.
  }
  app.state().terminal_sessions.remove(session_id);
  session->close();
  transport.reset();
  // A session that flooded leaves its output's buffers free in the arenas of the threads that
  // carried it.
  give_back_freed_memory();
}

}  // namespace

void start_terminal_session_task(const ApplicationHandle& app, std::string session_id,
                                 std::shared_ptr<TerminalSession> session,
                                 std::unique_ptr<SessionTransport> transport,
                                 const asio::any_io_executor& executor) {
  // No strand: the task has one wait outstanding at a time, so one thread at a time runs it.
  app.runtime().spawn(executor, session_task(app, std::move(session_id), std::move(session),
                                             std::move(transport)));
}

Task<Result<std::string>> open_terminal_session(ApplicationHandle app,
                                                const OpenSessionTransport& open) {
  TerminalSessionRegistry& registry = app.state().terminal_sessions;
  const std::string session_id = registry.allocate_id();
  Status added = registry.add(session_id);
  if (!added.ok()) co_return std::move(added).take_error();
  // The connection waits on the worker of its session id, where its task runs.
  const asio::any_io_executor executor = app.runtime().executor_for(session_id);
  Result<std::unique_ptr<SessionTransport>> opened = co_await open(executor);
  if (!opened.ok()) {
    registry.remove(session_id);
    co_return std::move(opened).take_error();
  }
  auto session = std::make_shared<TerminalSession>();
  Status marked = registry.mark_connected(session_id, session);
  if (!marked.ok()) {
    session->close();
    co_return std::move(marked).take_error();  // the connection closes here
  }
  start_terminal_session_task(app, session_id, std::move(session), std::move(opened).value(),
                              executor);
  co_return session_id;
}

}  // namespace halvion
