// Serves the page from the asset table under app://localhost/, with the content-security
// policy, the content type and nosniff as response headers. Anything not in the table is
// answered 404.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "platform/shell_assets.h"

namespace halvion {

class AssetSchemeServer {
 public:
  AssetSchemeServer(AssetTable assets, std::string content_security_policy)
      : assets_(assets), policy_(std::move(content_security_policy)) {}

  // Registers the scheme on `context` and marks it secure (so the page is a secure context:
  // clipboard and crypto.randomUUID need that). The server must outlive the context.
  void install(WebKitWebContext* context);

 private:
  static void on_request(WebKitURISchemeRequest* request, gpointer self);
  void serve(WebKitURISchemeRequest* request) const;

  AssetTable assets_;
  std::string policy_;
};

}  // namespace halvion
