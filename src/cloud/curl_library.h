// libcurl, loaded when the cloud first needs it rather than with the program: its
// dependencies (two TLS stacks, LDAP, SASL, RTMP) cost the window about 20 ms of symbol
// binding before it can start, on every start, even one that never talks to the back end.
// Loaded with its own symbols kept local, so the web view's libraries never search them.
#pragma once

#include <curl/curl.h>

#include <memory>

#include "base/result.h"

namespace halvion {

// The functions of libcurl the cloud client calls.
struct CurlLibrary {
  decltype(&curl_easy_init) easy_init;
  decltype(&curl_easy_setopt) easy_setopt;
  decltype(&curl_easy_perform) easy_perform;
  decltype(&curl_easy_getinfo) easy_getinfo;
  decltype(&curl_easy_cleanup) easy_cleanup;
  decltype(&curl_slist_append) slist_append;
  decltype(&curl_slist_free_all) slist_free_all;
  decltype(&curl_url) url;
  decltype(&curl_url_set) url_set;
  decltype(&curl_url_get) url_get;
  decltype(&curl_url_cleanup) url_cleanup;
  decltype(&curl_free) free;
};

// A URL handle of the library's, freed by it.
struct CurlUrlDeleter {
  decltype(&curl_url_cleanup) cleanup;
  void operator()(CURLU* url) const { cleanup(url); }
};
using CurlUrl = std::unique_ptr<CURLU, CurlUrlDeleter>;

inline CurlUrl new_curl_url(const CurlLibrary& curl) {
  return CurlUrl(curl.url(), CurlUrlDeleter{curl.url_cleanup});
}

// The library, loaded and initialised (curl_global_init) by the first call; thread-safe. Every
// later call gives the same result, a failure included: "The HTTP library could not be
// loaded: {reason}".
Result<const CurlLibrary*> curl_library();

}  // namespace halvion
