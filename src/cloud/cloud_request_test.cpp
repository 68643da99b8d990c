// The tokened requests against the cloud back-end stand-in: what goes out (headers per method,
// the body's key order, redirects, the proxy), and how every kind of reply the stand-in is
// scripted to give comes back (values, the three failure texts, the rejected token).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <future>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/async_runtime.h"
#include "cloud/backend_url.h"
#include "cloud/cloud_request.h"
#include "cloud_stand_in.h"
#include "records/json/json_value_writer.h"
#include "store/testing/temp_app_dir.h"

namespace halvion {
namespace {

using testing::CloudStandIn;

constexpr char kPath[] = "/api/v1/installation/workspaces";

// Folds a result into one string, so that a single comparison checks both the text and the
// rejected mark. A 403 that quotes the rejection sentence still starts with "failed", and only a
// marked error starts with "rejected".
std::string outcome(CloudJsonResult result) {
  if (result.ok()) return "value " + write_json_compact(result.value());
  return std::string(result.error().token_rejected ? "rejected " : "failed ") +
         result.error().text;
}

// The headers of a logged request as "name: value" lines, names lower-cased, sorted.
std::vector<std::string> header_lines(const JsonValue& request) {
  std::vector<std::string> lines;
  for (const JsonValue& pair : request.as_object().find("headers")->as_array()) {
    std::string name = pair.as_array()[0].as_string();
    // The cast to unsigned char is needed because `std::tolower` is undefined for negative values,
    // which a plain char may hold.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    lines.push_back(name + ": " + pair.as_array()[1].as_string());
  }
  // Sorting makes the comparison independent of the order in which headers were sent. The whole
  // list is compared, so an extra, missing or repeated header fails a test.
  std::sort(lines.begin(), lines.end());
  return lines;
}

// Coroutines take what they use as parameters: a lambda's captures would not outlive its call.
Task<void> get_into(std::string base, std::promise<std::string>* answer) {
  // `answer` is a bare pointer, so the promise must live until this task has set it.
  answer->set_value(outcome(co_await cloud_get_json(std::move(base), kPath, "tok")));
}

Task<void> mark_done(std::promise<bool>* done) {
  done->set_value(true);
  co_return;
}

// A field of a logged request as text. The key must be present, since the result of `find` is used
// unchecked; a value that is not a string gives "null".
std::string logged(const JsonValue& request, const char* key) {
  const JsonValue* value = request.as_object().find(key);
  return value->is_string() ? value->as_string() : "null";
}

class CloudRequest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { cloud_ = new CloudStandIn(); }
  static void TearDownTestSuite() {
    delete cloud_;
    cloud_ = nullptr;
  }
  void SetUp() override { cloud_->reset(); }

  std::string url(const std::string& path = kPath) const { return cloud_->url() + path; }
  // Removes the scheme and keeps host and port, which is the form a Host header has.
  std::string host() const { return cloud_->url().substr(std::string("http://").size()); }

  // Performs a GET on the calling thread, without the coroutine layer, so that a test can pass its
  // own client options.
  CloudJsonResult get(const std::string& target, std::string_view token = "tok-1",
                      HttpClientOptions options = {}) {
    return cloud_request_json_blocking(HttpMethod::get, target, token, std::nullopt, options);
  }

  static CloudStandIn* cloud_;
};

CloudStandIn* CloudRequest::cloud_ = nullptr;

TEST_F(CloudRequest, SendsExactlyTheHeadersOfEachMethod) {
  // The entry names no method, so the same one answers the GET, the POST and the PATCH below.
  cloud_->script(R"({"path":"/api/v1/echo","status":200,"body":"{}","times":4})");
  JsonObject body;
  body.set("title", "t");
  // The blanks around and inside the token must arrive untouched: the one after "Bearer" and the
  // token's leading two make three in the expected header.
  ASSERT_TRUE(get(url("/api/v1/echo"), "  tok 1  ").ok());
  ASSERT_TRUE(cloud_request_json_blocking(HttpMethod::post, url("/api/v1/echo"), "tok-2",
                                          JsonValue(body), {})
                  .ok());
  ASSERT_TRUE(cloud_request_json_blocking(HttpMethod::patch, url("/api/v1/echo"), "tok-3",
                                          JsonValue(body), {})
                  .ok());
  const JsonArray log = cloud_->requests().as_array();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(logged(log[0], "method"), "GET");
  EXPECT_EQ(header_lines(log[0]), (std::vector<std::string>{
                                      "accept: */*", "authorization: Bearer   tok 1  ",
                                      "host: " + host()}));
  // Entry 1 is the POST with tok-2 and entry 2 the PATCH with tok-3, hence `i + 1`. The body
  // {"title":"t"} is 13 bytes long, which is the expected content-length.
  for (std::size_t i : {1u, 2u}) {
    EXPECT_EQ(logged(log[i], "method"), i == 1 ? "POST" : "PATCH");
    EXPECT_EQ(header_lines(log[i]),
              (std::vector<std::string>{"accept: */*",
                                        "authorization: Bearer tok-" + std::to_string(i + 1),
                                        "content-length: 13", "content-type: application/json",
                                        "host: " + host()}));
    EXPECT_EQ(logged(log[i], "body"), R"({"title":"t"})");
  }
}

// libcurl by default adds an "Expect: 100-continue" header to large uploads and then waits for the
// server. Comparing the complete header list proves that it is absent.
TEST_F(CloudRequest, SendsALargeBodyWithoutWaitingForContinue) {
  cloud_->script(R"({"path":"/api/v1/operational-traces","status":201,"body":"{}"})");
  JsonObject body;
  // 2 * 1024 * 1024 is 2097152 characters, and {"blob":""} around them adds 11, which gives the
  // content-length 2097163 below.
  body.set("blob", std::string(2 * 1024 * 1024, 'x'));
  ASSERT_TRUE(cloud_request_json_blocking(HttpMethod::post, url("/api/v1/operational-traces"),
                                          "tok", JsonValue(body), {})
                  .ok());
  EXPECT_EQ(header_lines(cloud_->requests().as_array().at(0)),
            (std::vector<std::string>{"accept: */*", "authorization: Bearer tok",
                                      "content-length: 2097163", "content-type: application/json",
                                      "host: " + host()}));
}

TEST_F(CloudRequest, WritesBodiesCompactWithKeysInByteOrderAtEveryDepth) {
  cloud_->script(R"({"path":"/api/v1/echo","status":201,"body":"{\"ok\":true}"})");
  JsonObject inner;
  // The keys are set out of order on purpose, here y before b and further down title before
  // status. In byte order the capital Z precedes every lower-case letter, and "status" precedes
  // "summary" because t comes before u.
  inner.set("y", 2);
  inner.set("b", JsonArray{JsonValue("x"), JsonValue(nullptr)});
  JsonObject body;
  body.set("title", "T\u00e9");
  body.set("status", "active");
  body.set("summary", inner);
  body.set("Z", true);
  EXPECT_EQ(outcome(cloud_request_json_blocking(HttpMethod::post, url("/api/v1/echo"), "t",
                                                JsonValue(body), {})),
            R"(value {"ok":true})");
  EXPECT_EQ(logged(cloud_->requests().as_array().at(0), "body"),
            "{\"Z\":true,\"status\":\"active\",\"summary\":{\"b\":[\"x\",null],\"y\":2},"
            "\"title\":\"T\u00e9\"}");
}

// One scripted reply and the `outcome` text it must lead to; `name` is printed when the comparison
// fails.
struct ReplyCase {
  const char* name;
  std::string script;  // the scripted reply for GET kPath
  std::string expected;
};

TEST_F(CloudRequest, TurnsEachReplyIntoAValueOrItsFailureText) {
  // The failure text shared by the 2xx cases whose body is not exactly one JSON value. It names
  // the URL but not what was wrong with the body.
  const std::string decoding =
      "failed Cloud sync error: error decoding response body for url (" + url() + ")";
  // The cases follow the branches of `read_tokened_reply`. A 2xx needs exactly one JSON value:
  // `null` passes, while an empty body or a second value does not. Two of the failed statuses
  // carry the same base64 body: with the Latin-1 charset it ends in an accented letter, without a
  // charset it is read as UTF-8 and ends in U+FFFD.
  const std::vector<ReplyCase> cases = {
      {"object with blanks after it", R"("status":200,"body":"{\"ok\":true} \r\n")",
       R"(value {"ok":true})"},
      {"array", R"("status":200,"body":"[1,\"a\"]")", R"(value [1,"a"])"},
      {"202 is a 2xx", R"("status":202,"body":"null")", "value null"},
      {"trailing text", R"("status":200,"body":"{\"ok\":true} x")", decoding},
      {"two values", R"("status":200,"body":"{} {}")", decoding},
      {"empty 204", R"("status":204)", decoding},
      {"empty 200", R"("status":200)", decoding},
      {"not UTF-8", R"("status":200,"body_base64":"IukiCg==")", decoding},
      {"401 whatever its body", R"("status":401,"body":"{\"error\":\"revoked\"}")",
       "rejected Installation authorization was rejected. Pair this Desktop again in Cloud "
       "settings."},
      {"403 with a JSON body",
       R"("status":403,"headers":[["Content-Type","application/json"]],)"
       R"("body":"{\"error\": \"forbidden\"}")",
       R"(failed Cloud request failed with 403 Forbidden: {"error": "forbidden"})"},
      {"403 quoting the rejected sentence",
       R"("status":403,"body":"Installation authorization was rejected")",
       "failed Cloud request failed with 403 Forbidden: Installation authorization was "
       "rejected"},
      {"500 with HTML", R"("status":500,"headers":[["Content-Type","text/html"]],)"
                        R"("body":"<html><body>Oops</body></html>\n")",
       "failed Cloud request failed with 500 Internal Server Error: "
       "<html><body>Oops</body></html>\n"},
      {"599", R"("status":599,"body":"x")",
       "failed Cloud request failed with 599 <unknown status code>: x"},
      {"418", R"("status":418)", "failed Cloud request failed with 418 <unknown status code>: "},
      {"Latin-1 body",
       R"("status":404,"headers":[["Content-Type","text/plain; charset=ISO-8859-1"]],)"
       R"("body_base64":"Y2Fm6Q==")",
       "failed Cloud request failed with 404 Not Found: caf\u00e9"},
      {"undecodable UTF-8 body", R"("status":502,"body_base64":"Y2Fm6Q==")",
       "failed Cloud request failed with 502 Bad Gateway: caf\uFFFD"},
      {"a redirect that is not followed", R"("status":304)",
       "failed Cloud request failed with 304 Not Modified: "},
  };
  for (const ReplyCase& c : cases) {
    // The case's fragment completes the object begun here; for the empty 204 the script becomes
    // {"method":"GET","path":"/api/v1/installation/workspaces","status":204}.
    cloud_->script(R"({"method":"GET","path":")" + std::string(kPath) + "\"," + c.script + "}");
    EXPECT_EQ(outcome(get(url())), c.expected) << c.name;
  }
}

TEST_F(CloudRequest, ReportsTransfersThatFailWithTheClientsDescriptionOnly) {
  HttpClientOptions quick;
  // One second without progress ends a transfer, well before the four-second stalls scripted below
  // are over.
  quick.low_speed_seconds = 1;
  // The stall comes before any header, so there is no status to judge and the failure counts as
  // one of sending.
  cloud_->script(std::string(R"({"path":")") + kPath + R"(","stall_seconds":4})");
  EXPECT_EQ(outcome(get(url(), "t", quick)),
            "failed Cloud sync error: error sending request for url (" + url() + ")");
  // Here the status and headers do arrive, but only one of the 100 announced bytes follows. The
  // 2xx reply is therefore incomplete and fails as a body error, not as a decoding error.
  cloud_->script(std::string(R"({"path":")") + kPath +
                 R"(","status":200,"headers":[["Content-Length","100"]],"body":"{",)"
                 R"("stall_seconds":4,"stall_after_headers":true})");
  EXPECT_EQ(outcome(get(url(), "t", quick)),
            "failed Cloud sync error: request or response body error for url (" + url() + ")");
  // A failed status whose body cannot be read quotes nothing after the colon.
  cloud_->script(std::string(R"({"path":")") + kPath +
                 R"(","status":500,"headers":[["Content-Length","100"]],"body":"partial",)"
                 R"("stall_seconds":4,"stall_after_headers":true})");
  EXPECT_EQ(outcome(get(url(), "t", quick)),
            "failed Cloud request failed with 500 Internal Server Error: ");

  // The bracket of the IPv6 host is never closed, and the next URL has a scheme that is not http
  // or https. Both fail before anything is sent, and their text carries no URL.
  EXPECT_EQ(outcome(get("http://[::1")), "failed Cloud sync error: builder error");
  EXPECT_EQ(outcome(get("gopher://127.0.0.1/x")), "failed Cloud sync error: builder error");
  // A port nobody listens on: the stand-in's own, once it is gone.
  std::string closed;
  {
    CloudStandIn gone;
    closed = gone.url() + kPath;
  }
  EXPECT_EQ(outcome(get(closed)),
            "failed Cloud sync error: error sending request for url (" + closed + ")");
}

// A back end that trickles its reply a byte a second never trips the low-speed cut; the
// whole request's limit ends it, with the texts of a request not sent or a body not read.
TEST_F(CloudRequest, TheWholeRequestHasATimeLimitThatGrowsWithItsBody) {
  // The limit is two seconds plus one for every ten bytes of request body. A GET has no body and
  // gets just the two.
  HttpClientOptions two_seconds;
  two_seconds.total_timeout_seconds = 2;
  two_seconds.body_bytes_per_extra_second = 10;
  const auto timed = [&](auto send) {
    const auto start = std::chrono::steady_clock::now();
    const std::string answer = outcome(send());
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::seconds(5)) << answer;
    return answer;
  };
  // {"ok":true} has 11 bytes, so at one byte a second the reply needs far longer than two seconds.
  // The headers are in by then, which makes it a body error.
  cloud_->script(std::string(R"({"path":")") + kPath +
                 R"(","status":200,"body":"{\"ok\":true}","trickle_seconds":1})");
  EXPECT_EQ(timed([&] { return get(url(), "t", two_seconds); }),
            "failed Cloud sync error: request or response body error for url (" + url() + ")");
  // The three-second stall outlasts the two-second limit before any header arrives, so this one is
  // an error of sending.
  cloud_->script(std::string(R"({"path":")") + kPath + R"(","stall_seconds":3,"body":"1"})");
  EXPECT_EQ(timed([&] { return get(url(), "t", two_seconds); }),
            "failed Cloud sync error: error sending request for url (" + url() + ")");
  // 30 bytes of body give it 3 seconds more.
  cloud_->script(std::string(R"({"path":")") + kPath + R"(","stall_seconds":3,"body":"1"})");
  // The limit is now 2 + 3 = 5 seconds and outlasts the three-second stall, so the script that
  // failed for the GET answers the POST.
  EXPECT_EQ(timed([&] {
              return cloud_request_text_blocking(HttpMethod::post, url(), "t",
                                                 std::string(R"({"note":")") +
                                                     std::string(20, 'x') + "\"}",
                                                 two_seconds);
            }),
            "value 1");
}

TEST_F(CloudRequest, FollowsRedirectsAndKeepsTheTokenToTheSameOrigin) {
  // 302 to the same origin: followed with the token.
  cloud_->script(R"({"path":"/a","status":302,"headers":[["Location","/b"]]})");
  cloud_->script(R"({"path":"/b","status":200,"body":"1"})");
  EXPECT_EQ(outcome(get(url("/a"))), "value 1");
  // To another host name of this machine: followed, without the token.
  const std::string port = cloud_->url().substr(cloud_->url().rfind(':'));
  cloud_->script(R"({"path":"/c","status":307,"headers":[["Location","http://localhost)" +
                 port + R"(/d"]]})");
  cloud_->script(R"({"path":"/d","status":200,"body":"2"})");
  EXPECT_EQ(outcome(get(url("/c"))), "value 2");
  const JsonArray log = cloud_->requests().as_array();
  // Each redirect logs two requests: /a and /b are entries 0 and 1, /c and /d are entries 2 and 3.
  // The second of each pair shows what the hop carried.
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(header_lines(log[1]), (std::vector<std::string>{"accept: */*",
                                                            "authorization: Bearer tok-1",
                                                            "host: " + host()}));
  // The port and the machine are the same, but localhost is a different host name and thus another
  // origin, so the authorization header must be gone.
  EXPECT_EQ(header_lines(log[3]),
            (std::vector<std::string>{"accept: */*", "host: localhost" + port}));
}

// A 303 turns the POST into a GET without a body, while a 308 repeats the method and the body
// unchanged.
TEST_F(CloudRequest, ChangesAPostToAGetOnlyWhereTheStatusSays) {
  JsonObject body;
  body.set("k", 1);
  cloud_->script(R"({"path":"/p303","status":303,"headers":[["Location","/get"]]})");
  cloud_->script(R"({"path":"/p308","status":308,"headers":[["Location","/post"]]})");
  cloud_->script(R"({"path":"/get","status":200,"body":"{}"})");
  cloud_->script(R"({"path":"/post","status":200,"body":"{}"})");
  ASSERT_TRUE(cloud_request_json_blocking(HttpMethod::post, url("/p303"), "t", JsonValue(body),
                                          {}).ok());
  ASSERT_TRUE(cloud_request_json_blocking(HttpMethod::post, url("/p308"), "t", JsonValue(body),
                                          {}).ok());
  const JsonArray log = cloud_->requests().as_array();
  ASSERT_EQ(log.size(), 4u);
  // The redirected request is entry 1, after /p303 itself. Its body is logged as an empty string,
  // which leaves the blank at the end of "GET ".
  EXPECT_EQ(logged(log[1], "method") + " " + logged(log[1], "body"), "GET ");
  EXPECT_EQ(logged(log[3], "method") + " " + logged(log[3], "body"), R"(POST {"k":1})");
}

TEST_F(CloudRequest, RefusesRedirectsToPlainHttpElsewhereAndEndlessChains) {
  // The target is plain http on a host that is not this machine, so the hop is refused. The
  // failure names the URL that answered with the redirect, not the refused target.
  cloud_->script(
      R"({"path":"/out","status":302,"headers":[["Location","http://cloud.example.com/x"]]})");
  EXPECT_EQ(outcome(get(url("/out"))),
            "failed Cloud sync error: error following redirect for url (" + url("/out") + ")");
  EXPECT_EQ(cloud_->requests().as_array().size(), 1u);

  // Twenty scripted replies are more than the client follows, so it is the client's own limit that
  // ends the chain.
  cloud_->script(R"({"path":"/loop","status":302,"headers":[["Location","/loop"]],"times":20})");
  EXPECT_EQ(outcome(get(url("/loop"))),
            "failed Cloud sync error: error following redirect for url (" + url("/loop") + ")");
  // The log still holds the one request to /out. The loop adds the first request and ten followed
  // hops, and the redirect in the eleventh reply is refused.
  EXPECT_EQ(cloud_->requests().as_array().size(), 1u + 11u);
}

// A second back end on another loopback address, which the plain-http rule does not count as
// this machine: a URL that another parser reads as 127.0.0.1 but libcurl connects to
// 127.0.0.2 with must reach it neither as the setting nor as a redirect hop.
TEST_F(CloudRequest, NeverSendsToAHostTheLoopbackRuleDidNotCheck) {
  testing::CloudStandInOptions elsewhere_options;
  elsewhere_options.host = "127.0.0.2";
  CloudStandIn elsewhere(elsewhere_options);
  const std::string other = elsewhere.url().substr(std::string("http://").size());
  struct Form {
    std::string url;
    std::string refusal;
  };
  const std::vector<Form> forms = {
      {"http://127.0.0.1\\@" + other, "Backend URL must not contain a backslash before its path."},
      {"http://localhost\\@" + other, "Backend URL must not contain a backslash before its path."},
      {"http://127.0.0.1@" + other, "Backend URL must not contain a user name or password."},
      {"http://127.0.0.1:x@" + other, "Backend URL must not contain a user name or password."},
      {"http://" + other, "Backend URL must start with https:// unless its host is localhost, "
                          "127.0.0.1 or [::1]."},
  };
  for (const Form& form : forms) {
    Result<std::string> stored = normalize_cloud_backend_url(form.url);
    // Were a URL accepted, the comparison would show the normalized URL in place of the refusal.
    EXPECT_EQ(stored.ok() ? *stored : stored.error(), form.refusal) << form.url;
    // A request to such a URL is not even made (plain http alone is the setting's rule).
    if (form.url.find('@') != std::string::npos) {
      EXPECT_EQ(outcome(get(form.url + kPath)), "failed Cloud sync error: builder error") << form.url;
    }
    // A redirect hop is held to the same rule.
    cloud_->script(R"({"path":"/hop","status":307,"headers":[["Location",)" +
                   write_json_compact(JsonValue(form.url + "/api/v1/work-sessions")) + "]]}");
    EXPECT_EQ(outcome(get(url("/hop"))),
              "failed Cloud sync error: error following redirect for url (" + url("/hop") + ")")
        << form.url;
  }
  EXPECT_EQ(write_json_compact(elsewhere.requests()), "[]");
  // The same back end by its loopback name is reached, and a hop to it too.
  cloud_->script(R"({"path":"/hop","status":302,"headers":[["Location","http://localhost)" +
                 cloud_->url().substr(cloud_->url().rfind(':')) + R"(/x"]]})");
  cloud_->script(R"({"path":"/x","status":200,"body":"3"})");
  EXPECT_EQ(outcome(get(url("/hop"))), "value 3");
}

TEST_F(CloudRequest, TakesAnUpperCaseHttpProxyFromTheEnvironment) {
  // A lower-case variable that is already set could supply the proxy itself, and the test would
  // then prove nothing. libcurl on its own reads only the lower-case name for http URLs.
  ASSERT_EQ(std::getenv("http_proxy"), nullptr);
  // The environment belongs to the whole process, so the variable is removed right after the
  // request; otherwise later tests would go through the proxy too.
  ASSERT_EQ(::setenv("HTTP_PROXY", cloud_->url().c_str(), 1), 0);
  cloud_->script(std::string(R"({"path":")") + kPath + R"(","status":200,"body":"3"})");
  const std::string far = std::string("http://cloud.example.com") + kPath;
  EXPECT_EQ(outcome(get(far)), "value 3");
  ::unsetenv("HTTP_PROXY");
  EXPECT_EQ(logged(cloud_->requests().as_array().at(0), "path"), far);
}

TEST_F(CloudRequest, RunsOnItsOwnThreadsAndAnswersTheAwaitingTask) {
  // One runtime worker: a stalled request must not hold it.
  AsyncRuntime runtime(AsyncRuntime::Options{1, 1});
  // The reply is held back for one second, long enough to see whether the worker stays free in the
  // meantime.
  cloud_->script(std::string(R"({"path":")") + kPath + R"(","status":200,"body":"[]",)"
                 R"("stall_seconds":1})");
  // The tasks hold plain pointers to these promises, so the test waits for the stalled answer
  // before it leaves this scope.
  std::promise<std::string> stalled;
  std::promise<bool> worker_free;
  runtime.spawn(get_into(cloud_->url(), &stalled));
  runtime.spawn(mark_done(&worker_free));
  // The wait is half the length of the stall. If the request occupied the only worker, the second
  // task could not have run by then.
  EXPECT_EQ(worker_free.get_future().wait_for(std::chrono::milliseconds(500)),
            std::future_status::ready);
  EXPECT_EQ(stalled.get_future().get(), "value []");
  runtime.shutdown();
}

TEST_F(CloudRequest, VerifiesTlsAgainstTheCaItIsGiven) {
  testing::TempAppDir dir;
  const std::string folder = (dir.root() / "tls").string();
  testing::make_stand_in_tls(folder);
  testing::CloudStandInOptions tls;
  tls.tls_cert = folder + "/cert.pem";
  tls.tls_key = folder + "/key.pem";
  CloudStandIn secure(tls);
  // `rfind` with position 0 matches only at the start, so this checks the prefix and makes sure
  // that the requests below really use TLS.
  ASSERT_EQ(secure.url().rfind("https://127.0.0.1:", 0), 0u) << secure.url();
  secure.script(std::string(R"({"path":")") + kPath + R"(","status":200,"body":"4"})");
  HttpClientOptions trusting;
  trusting.ca_file = tls.tls_cert;
  EXPECT_EQ(outcome(get(secure.url() + kPath, "t", trusting)), "value 4");
  // With the default options the certificate is unknown and the handshake fails. The text is that
  // of any request that could not be sent and does not mention the certificate.
  EXPECT_EQ(outcome(get(secure.url() + kPath)),
            "failed Cloud sync error: error sending request for url (" + secure.url() + kPath +
                ")");
}

}  // namespace
}  // namespace halvion
