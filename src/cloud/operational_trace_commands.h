// The publication of a Work Session as an Operational Trace (asynchronous): the whole document
// built afresh from the export package and posted to the back end with the installation
// token, then the reply's record, digest and revision stored in the Work Session's row.
#pragma once

#include <cstddef>
#include <string>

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

// The largest request body the back end takes: it answers a larger one with 413 after the
// whole body was uploaded, and it takes a trace only whole, in one request.
inline constexpr std::size_t kLargestTraceBodyBytes = std::size_t{64} << 20;

// The failure of a trace whose body passes that size, told before anything is sent.
std::string trace_too_large_text(std::size_t body_bytes);

// Nothing is written before the back end has answered (nor sent when the body is too large); a failed store after that leaves the
// back end holding the trace and is answered with its text.
Task<Result<CloudTraceEmitResult>> cloud_operational_trace_emit(CloudEmitTraceRequest request,
                                                                ApplicationHandle app);

CommandRows cloud_operational_trace_command_rows();

}  // namespace halvion
