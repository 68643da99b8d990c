// Each Work Session command file (queries, lifecycle, history, timeline, evidence, contexts,
// links, export ...) declares its own rows function and adds it to the list below; the
// program's table takes this one list.
#include "worksessions/work_session_command_table.h"

#include <initializer_list>
#include <iterator>

#include "worksessions/context_commands.h"
#include "worksessions/device_link_commands.h"
#include "worksessions/evidence_commands.h"
#include "worksessions/session_history_commands.h"
#include "worksessions/timeline_commands.h"
#include "worksessions/work_session_deletion_commands.h"
#include "worksessions/work_session_export_commands.h"
#include "worksessions/work_session_import_commands.h"
#include "worksessions/work_session_lifecycle_commands.h"
#include "worksessions/work_session_query_commands.h"

namespace halvion {

CommandRows work_session_command_rows() {
  CommandRows table;
  for (CommandRows (*rows_of)() : {
           work_session_query_command_rows,
           work_session_lifecycle_command_rows,
           session_history_command_rows,
           timeline_command_rows,
           evidence_command_rows,
           context_command_rows,
           device_link_command_rows,
           work_session_export_command_rows,
           work_session_import_command_rows,
           work_session_deletion_command_rows,
       }) {
    CommandRows rows = rows_of();
    table.insert(table.end(), std::make_move_iterator(rows.begin()),
                 std::make_move_iterator(rows.end()));
  }
  return table;
}

}  // namespace halvion
