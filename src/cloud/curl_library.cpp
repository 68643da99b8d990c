#include "cloud/curl_library.h"

#include <dlfcn.h>

#include <cstdio>
#include <string>

namespace halvion {
namespace {

// The name of libcurl's binary interface, unchanged since 2006 (curl 7.16).
constexpr char kCurlSoname[] = "libcurl.so.4";

template <typename Function>
bool bind(void* library, const char* name, Function& function, std::string& missing) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  if (function == nullptr && missing.empty()) missing = name;
  return function != nullptr;
}

Result<const CurlLibrary*> load() {
  // Never closed: transfers may run on any thread until the program ends.
  void* library = dlopen(kCurlSoname, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* reason = dlerror();
    return make_error(std::string("The HTTP library could not be loaded: ") +
                      (reason != nullptr ? reason : kCurlSoname));
  }
  static CurlLibrary curl{};
  decltype(&curl_global_init) global_init = nullptr;
  std::string missing;
  const bool bound = bind(library, "curl_global_init", global_init, missing) &
                     bind(library, "curl_easy_init", curl.easy_init, missing) &
                     bind(library, "curl_easy_setopt", curl.easy_setopt, missing) &
                     bind(library, "curl_easy_perform", curl.easy_perform, missing) &
                     bind(library, "curl_easy_getinfo", curl.easy_getinfo, missing) &
                     bind(library, "curl_easy_cleanup", curl.easy_cleanup, missing) &
                     bind(library, "curl_slist_append", curl.slist_append, missing) &
                     bind(library, "curl_slist_free_all", curl.slist_free_all, missing) &
                     bind(library, "curl_url", curl.url, missing) &
                     bind(library, "curl_url_set", curl.url_set, missing) &
                     bind(library, "curl_url_get", curl.url_get, missing) &
                     bind(library, "curl_url_cleanup", curl.url_cleanup, missing) &
                     bind(library, "curl_free", curl.free, missing);
  if (!bound) {
    return make_error(std::string("The HTTP library could not be loaded: ") + kCurlSoname +
                      " lacks " + missing);
  }
  if (const CURLcode code = global_init(CURL_GLOBAL_DEFAULT); code != CURLE_OK) {
    return make_error("The HTTP library could not be loaded: initialisation failed (code " +
                      std::to_string(static_cast<int>(code)) + ")");
  }
  return &curl;
}

}  // namespace

Result<const CurlLibrary*> curl_library() {
  // A function-local static: loaded once, on whichever thread asks first. The requests that
  // fail for it say only that they could not be sent, so the reason is written here, once.
  static const Result<const CurlLibrary*> loaded = [] {
    Result<const CurlLibrary*> result = load();
    if (!result.ok()) std::fprintf(stderr, "halvion: %s\n", result.error().c_str());
    return result;
  }();
  return loaded;
}

}  // namespace halvion
