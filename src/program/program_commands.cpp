/*
 * Joins the command lists of the subsystems into one table, in the order of the calls below.
 * Nothing here looks for duplicates or checks a row; the table's test does that, and a new list
 * has to meet its rules: unique names of 9 to 39 characters, and a synchronous or asynchronous
 * function that matches the row's kind.
 */
#include "program/program_commands.h"

#include <iterator>

#include "app/echo_command.h"
#include "cloud/authorization_commands.h"
#include "cloud/installation_commands.h"
#include "cloud/operational_trace_commands.h"
#include "cloud/pairing_commands.h"
#include "cloud/work_session_cloud_commands.h"
#include "inventory/credential_commands.h"
#include "inventory/device_commands.h"
#include "inventory/credential_secret_commands.h"
#include "inventory/device_csv_commands.h"
#include "terminal/session_commands.h"
#include "terminal/ssh_connect_commands.h"
#include "terminal/ssh_host_key_commands.h"
#include "terminal/telnet_connect.h"
#include "worksessions/work_session_command_table.h"

namespace halvion {
namespace {

// `rows` is this function's own copy or a temporary, so its elements can be moved out without
// harming the caller; they keep their order behind those already there.
void append_rows(CommandRows& table, CommandRows rows) {
  table.insert(table.end(), std::make_move_iterator(rows.begin()),
               std::make_move_iterator(rows.end()));
}

}  // namespace

// Builds a fresh table at each call, which the caller then owns.
CommandRows program_command_table() {
  CommandRows table;
  append_rows(table, echo_command_rows());
  append_rows(table, device_command_rows());
  append_rows(table, credential_command_rows());
  append_rows(table, credential_secret_command_rows());
  append_rows(table, device_csv_command_rows());
  append_rows(table, terminal_session_command_rows());
  append_rows(table, ssh_host_key_command_rows());
  append_rows(table, ssh_connect_command_rows());
  append_rows(table, telnet_command_rows());
  append_rows(table, work_session_command_rows());
  append_rows(table, cloud_installation_command_rows());
  append_rows(table, cloud_authorization_command_rows());
  append_rows(table, cloud_pairing_command_rows());
  append_rows(table, cloud_work_session_command_rows());
  append_rows(table, cloud_operational_trace_command_rows());
  return table;
}

}  // namespace halvion
