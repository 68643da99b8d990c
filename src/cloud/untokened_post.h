// The requests that carry no token (the Terminal CLI authorization and the pairing): one POST
// with a JSON body through the same client as every cloud request, the reply handed back
// whatever its status, for the command to judge by its own rules.
#pragma once

#include <string>

#include "base/result.h"
#include "records/json/json_value.h"

namespace halvion {

struct UntokenedReply {
  long status = 0;
  std::string url;    // the URL that answered
  std::string bytes;  // the body as received
  std::string text;   // the body decoded by its charset
};

// Fails with "Cloud sync error: {description}" when nothing came back or the body could not
// be read. Blocking: run it on the cloud link's HTTP threads.
Result<UntokenedReply> post_untokened_blocking(std::string url, const JsonValue& body);

}  // namespace halvion
