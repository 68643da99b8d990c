// The `derived_data` section of an Operational Trace: the publication's summary text, which
// derived artifacts the trace is ready for, counts of the observed material and the contract
// that binds derived artifacts to it. Pure: reads the package only, cannot fail.
#pragma once

#include <string_view>

#include "records/json/json_value.h"
#include "records/work_session_export.h"

namespace halvion {

// The summary is the page's own text, which quotes commands and notes verbatim: a line that
// holds a marker word or a secret typed at a password prompt of the package is replaced, so
// the trace never sends in clear what its observed data withholds.
JsonValue operational_trace_derived_data(const WorkSessionExportPackage& package,
                                         std::string_view summary);

}  // namespace halvion
