// The table of the page's files, generated at build time from the front-end build output by
// embed_page_assets (see CMakeLists.txt).
#pragma once

#include "platform/shell_assets.h"

namespace halvion {

AssetTable page_assets();

}  // namespace halvion
