// The dispatcher: matches a command name exactly (bytes, letter case, no trimming) against
// the command table and runs the command by its row.
//
// Two entry points:
// - dispatch_command(request): a synchronous command is bound, run and answered on the
//   calling thread before it returns; an asynchronous one becomes a task on the runtime and
//   the call returns at once. Returns false, without answering, for a name outside the table.
// - submit(name, arguments, responder): for a shell, callable from any thread and never
//   blocking. Synchronous commands run one at a time, in arrival order, on a worker of the
//   blocking pool; asynchronous ones start as tasks at once; a name outside the table is
//   answered "Command {name} not found"; a name or arguments that are not UTF-8 are refused
//   before either is read.
// An asynchronous command is started by its row on the calling thread and answers when it is
// done (command_row.h); the dispatcher imposes no order among asynchronous commands.
#pragma once

#include <asio/strand.hpp>
#include <asio/thread_pool.hpp>

#include <string>
#include <string_view>
#include <unordered_map>

#include "app/application_handle.h"
#include "app/command_request.h"
#include "app/command_row.h"

namespace halvion {

std::string command_not_found_error(std::string_view name);

// Overwrites the texts of the row's secret parameters (arg<SecretString>) in the arguments a
// command was given, which would otherwise go back to the heap with the password in them. The
// dispatcher calls it once a synchronous command has run.
void wipe_secret_arguments(const CommandRow& row, CommandArguments& arguments);

class CommandDispatcher {
 public:
  CommandDispatcher(CommandRows rows, ApplicationHandle app);
  CommandDispatcher(const CommandDispatcher&) = delete;
  CommandDispatcher& operator=(const CommandDispatcher&) = delete;

  // Moves from `request` only when the name is a command.
  bool dispatch_command(CommandRequest&& request);

  void submit(CommandRequest request);
  // The arguments as JSON text; text that does not read as JSON answers the reader's error.
  void submit(std::string name, std::string_view arguments_json, Responder responder);

  const CommandRow* find(std::string_view name) const;
  const CommandRows& rows() const { return rows_; }

 private:
  void start_async(const CommandRow& row, CommandRequest request);

  CommandRows rows_;
  std::unordered_map<std::string_view, const CommandRow*> by_name_;
  ApplicationHandle app_;
  asio::strand<asio::thread_pool::executor_type> sync_worker_;
};

}  // namespace halvion
