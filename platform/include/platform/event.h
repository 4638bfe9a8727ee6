// Manual-reset event: once set it stays set, releasing every waiter, until
// Reset. Any thread may call any member; Wait blocks on a condition variable.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace platform {
inline namespace cardbench __attribute__((visibility("default"))) {

class ManualResetEvent {
 public:
  explicit ManualResetEvent(bool initiallySet = false) : set_(initiallySet) {}
  ManualResetEvent(const ManualResetEvent&) = delete;
  ManualResetEvent& operator=(const ManualResetEvent&) = delete;

  void Set();
  void Reset();
  bool IsSet() const;
  // True when the event is (or becomes) set within timeoutMs of real time.
  bool Wait(uint32_t timeoutMs) const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool set_;
};

}  // namespace cardbench
}  // namespace platform
