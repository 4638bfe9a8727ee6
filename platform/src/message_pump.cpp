/*
 * The pump hook sits in an atomic; PumpMessages loads it once and calls it only when set, so
 * without a hook it returns at once.
 */
#include "platform/message_pump.h"

#include <atomic>

namespace platform {
inline namespace cardbench __attribute__((visibility("default"))) {
namespace {
std::atomic<MessagePumpHook> currentHook{nullptr};
}

void SetMessagePumpHook(MessagePumpHook hook) { currentHook.store(hook); }

void PumpMessages() {
  if (MessagePumpHook hook = currentHook.load()) hook();
}

}  // namespace cardbench
}  // namespace platform
