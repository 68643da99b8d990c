#include "terminal/waiter_deadline.h"

namespace halvion {

WaiterDeadline::WaiterDeadline(DescriptorWaiter& waiter, std::chrono::seconds limit)
    : waiter_(waiter), limit_(limit) {
  timer_.start(limit);
  waiter_.watch(timer_.fd());
}

WaiterDeadline::~WaiterDeadline() {
  // Forgotten before it closes: the waiter would otherwise keep the number, which a later
  // descriptor of the session may get.
  waiter_.forget(timer_.fd());
}

}  // namespace halvion
