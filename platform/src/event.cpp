/*
 * One mutex guards the flag, and Set wakes every waiter on the condition variable; Wait rechecks
 * the flag under the lock, so spurious wakeups do no harm.
 */
#include "platform/event.h"

#include <chrono>

namespace platform {
inline namespace cardbench __attribute__((visibility("default"))) {

void ManualResetEvent::Set() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    set_ = true;
  }
  // Notifying after the lock is released lets woken waiters take the mutex at once.
  changed_.notify_all();
}

void ManualResetEvent::Reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  set_ = false;
}

bool ManualResetEvent::IsSet() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return set_;
}

bool ManualResetEvent::Wait(uint32_t timeoutMs) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return set_; });
}

}  // namespace cardbench
}  // namespace platform
