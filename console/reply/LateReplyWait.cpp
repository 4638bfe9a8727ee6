// The wait for a late reply's grace, on the sending thread; how long it still
// runs is the reply bookkeeping's to say.
#include <algorithm>

#include "platform/tick.h"
#include "reply/ReplyTurns.h"

void WaitOutLateReply(const std::function<bool()>& linkGone,
                      const std::function<void()>& keepAlive) {
  for (uint32_t left = LateReplyGraceLeftMs(); left > 0; left = LateReplyGraceLeftMs()) {
    if (linkGone()) return;
    platform::SleepMs(std::min<uint32_t>(left, platform::kWaitSliceMs));
    keepAlive();
  }
}
