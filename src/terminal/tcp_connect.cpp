/*
 * Resolves the host and tries the endpoints one after another, each on a new socket. Every connect
 * races the same timer, so a slow address uses up time that later ones would have had. Asio's
 * errors arrive as tuple values, not exceptions, and leave as error results.
 */
#include "terminal/tcp_connect.h"

#include <asio/experimental/as_tuple.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>

#include <utility>
#include <variant>

#include "terminal/connect_time_limits.h"
#include "terminal/resolver_host.h"

namespace halvion {
namespace {

using asio::ip::tcp;
using namespace asio::experimental::awaitable_operators;
constexpr auto kNoThrow = asio::experimental::as_tuple(asio::use_awaitable);

}  // namespace

Task<Result<tcp::socket>> connect_tcp_within(const asio::any_io_executor& executor,
                                             const std::string& host,
                                             std::uint16_t port, std::chrono::seconds limit) {
  tcp::resolver resolver(executor);
  const std::string name = resolver_host(host);
  const std::string service = std::to_string(port);
  auto [resolve_error, endpoints] = co_await resolver.async_resolve(name, service, kNoThrow);
  if (resolve_error) co_return make_error(resolve_error.message());
  // One limit for all the attempts: the timer keeps its expiry from one wait to the next.
  asio::steady_timer limit_timer(executor, limit);
  // Stays clear when the endpoint list is empty, which is how the check after the loop tells that
  // case from failed attempts.
  asio::error_code last_error;
  for (const auto& entry : endpoints) {
    tcp::socket socket(executor);
    // Whichever ends first cancels the other.
    auto attempt = socket.async_connect(entry.endpoint(), kNoThrow);
    auto expiry = limit_timer.async_wait(kNoThrow);
    auto first = co_await (std::move(attempt) || std::move(expiry));
    // Index 1 is the timer's side of the race. A refused connect also ends the wait, but with
    // index 0, because its error is a value here and not an exception.
    if (first.index() == 1) co_return make_error(timed_out_text("TCP connect", limit));
    const asio::error_code error = std::get<0>(std::get<0>(first));
    if (!error) co_return std::move(socket);
    last_error = error;
  }
  if (!last_error) co_return make_error("could not resolve to any address");
  co_return make_error(last_error.message());
}

}  // namespace halvion
