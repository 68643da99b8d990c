// The program's command table: every subsystem's rows, put together in this one place. A
// subsystem that builds commands adds its list here.
#pragma once

#include "app/command_row.h"

namespace halvion {

CommandRows program_command_table();

}  // namespace halvion
