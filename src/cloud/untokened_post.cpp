/*
 * Sends the JSON body as one blocking POST and turns the outcome into a reply or an error text;
 * the status is passed on unjudged, so a 404 answer is still a success here.
 */
#include "cloud/untokened_post.h"

#include <utility>
#include <variant>

#include "cloud/body_text.h"
#include "cloud/cloud_request.h"
#include "cloud/http_transfer.h"
#include "records/json/json_value_writer.h"

namespace halvion {

Result<UntokenedReply> post_untokened_blocking(std::string url, const JsonValue& body) {
  HttpRequest request;
  request.method = HttpMethod::post;
  request.url = std::move(url);
  request.json_body = write_json_compact(body);
  HttpOutcome outcome = perform_http_request(request, HttpClientOptions{});
  if (auto* failure = std::get_if<HttpTransferFailure>(&outcome)) {
    return make_error(cloud_sync_error_text(*failure));
  }
  HttpReply& reply = std::get<HttpReply>(outcome);
  // A body that broke off fails the call even though a status had arrived.
  if (!reply.body_complete) {
    return make_error(cloud_sync_error_text({HttpFailureKind::body, reply.url}));
  }
  UntokenedReply answer;
  answer.status = reply.status;
  answer.url = std::move(reply.url);
  // Decoding reads the raw body, so it has to come before the move below.
  answer.text = decode_body_text(reply.body, reply.content_type);
  answer.bytes = std::move(reply.body);
  return answer;
}

}  // namespace halvion
