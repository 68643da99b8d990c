// The publication of a Work Session as an Operational Trace (asynchronous): the whole document
// built afresh from the export package and posted to the back end with the installation
// token, then the reply's record, digest and revision stored in the Work Session's row.
#pragma once

#include "app/application_handle.h"
#include "app/command_row.h"
#include "base/async_runtime.h"
#include "base/result.h"
#include "records/cloud_requests.h"
#include "records/cloud_results.h"

namespace halvion {

inline constexpr char kPairBeforeTraces[] =
    "Pair this Desktop before emitting Operational Traces.";
inline constexpr char kSyncBeforeTraces[] =
    "Sync this Work Session before emitting Operational Traces.";
inline constexpr char kOperationalTracesPath[] = "/api/v1/operational-traces";

// Nothing is written before the back end has answered; a failed store after that leaves the
// back end holding the trace and is answered with its text.
Task<Result<CloudTraceEmitResult>> cloud_operational_trace_emit(CloudEmitTraceRequest request,
                                                                ApplicationHandle app);

CommandRows cloud_operational_trace_command_rows();

}  // namespace halvion
