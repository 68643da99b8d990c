// Every Work Session command of the page, as one list for the program's table.
#pragma once

#include "app/command_row.h"

namespace halvion {

CommandRows work_session_command_rows();

}  // namespace halvion
