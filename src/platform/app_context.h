// The program's application context: who it is, its window, the page's security policy, the
// window icon and the embedded page.
#pragma once

#include "platform/shell_app_context.h"

namespace halvion {

// Reads only constants built into the program; cannot fail.
ApplicationContext generate_app_context();

}  // namespace halvion
