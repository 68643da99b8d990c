// Result<T> is header-only; this file gives the base library an object to build.
#include "base/result.h"
