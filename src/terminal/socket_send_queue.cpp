/*
 * Asks the Linux kernel how much written data is still unacknowledged, and sets the linger option
 * that changes a later close.
 */
#include "terminal/socket_send_queue.h"

#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

namespace halvion {

std::uint64_t unacknowledged_bytes(int fd) {
  int queued = 0;
  if (fd < 0 || ::ioctl(fd, SIOCOUTQ, &queued) != 0 || queued < 0) return 0;
  return static_cast<std::uint64_t>(queued);
}

void reset_at_close(int fd) {
  if (fd < 0) return;
  // Linger switched on with zero seconds makes close send a reset instead of a FIN.
  const struct linger at_once {1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &at_once, sizeof at_once);
}

}  // namespace halvion
