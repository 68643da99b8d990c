// The TCP connect that SSH and Telnet sessions start with: the device's address resolved, then
// each address tried in turn until one accepts, within one time limit for all the attempts.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include <asio/any_io_executor.hpp>
#include <asio/ip/tcp.hpp>

#include "base/async_runtime.h"
#include "base/result.h"

namespace halvion {

// The connected socket, or the reason alone (callers put their own prefix before it): the
// resolver's text, "could not resolve to any address", the last attempt's failure, or "TCP
// connect timed out after {n} s" once `limit` has passed since the first attempt began.
Task<Result<asio::ip::tcp::socket>> connect_tcp_within(const asio::any_io_executor& executor,
                                                       const std::string& host, std::uint16_t port,
                                                       std::chrono::seconds limit);

}  // namespace halvion
