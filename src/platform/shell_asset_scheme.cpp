/*
 * Answers WebKit's requests for the page's scheme out of the asset table. install registers
 * on_request with the server itself as user data, and on_request passes the request on to serve.
 * serve turns the URI into a table key, looks it up, decodes the entry and finishes the request
 * through respond, with status 200, 404 or 500. The error answers carry the same policy and
 * headers as the files.
 */
#include "platform/shell_asset_scheme.h"

#include <libsoup/soup.h>

#include "platform/glib_handles.h"

namespace halvion {
namespace {

void respond(WebKitURISchemeRequest* request, int status, std::string_view content_type,
             std::string body, const std::string& policy) {
  // The body moves to the heap because GBytes refers to its memory without copying it, and WebKit
  // may read the stream after this function has returned. The callback deletes the string when the
  // last reference to the bytes goes.
  auto* text = new std::string(std::move(body));
  GBytes* bytes = g_bytes_new_with_free_func(
      text->data(), text->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, text);
  UniqueGObject<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
  // The size is taken before this function gives up its reference; the stream holds one of its
  // own.
  const auto length = static_cast<gint64>(g_bytes_get_size(bytes));
  g_bytes_unref(bytes);

  UniqueGObject<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), length));
  webkit_uri_scheme_response_set_status(response.get(), status, nullptr);
  // Once headers are set, the response's own content type is ignored: it goes in the headers.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_set_content_type(headers, std::string(content_type).c_str(), nullptr);
  soup_message_headers_append(headers, "Content-Security-Policy", policy.c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

void AssetSchemeServer::install(WebKitWebContext* context) {
  const std::string scheme(kPageScheme);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), &AssetSchemeServer::on_request,
                                         this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
}

void AssetSchemeServer::on_request(WebKitURISchemeRequest* request, gpointer self) {
  static_cast<const AssetSchemeServer*>(self)->serve(request);
}

void AssetSchemeServer::serve(WebKitURISchemeRequest* request) const {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  // A null URI becomes an empty one, which lacks the page origin and so ends as a 404.
  const auto path = asset_path_of_uri(uri ? uri : "");
  const EmbeddedAsset* asset = path ? find_asset(assets_, *path) : nullptr;
  if (!asset) {
    respond(request, 404, "text/plain", "Not found", policy_);
    return;
  }
  auto bytes = decode_asset(*asset);
  if (!bytes.ok()) {
    respond(request, 500, "text/plain", bytes.error(), policy_);
    return;
  }
  respond(request, 200, asset_content_type(asset->path), std::move(bytes).value(), policy_);
}

}  // namespace halvion
