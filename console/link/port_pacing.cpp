// What the replies on the open serial port tell of how it hands the reader
// its bytes. On a paced port a reply cannot begin before its command's last
// byte has gone out at the port's speed; on a port without a wire the reader
// has the command at once and may answer within a millisecond. A reply begun
// sooner than the wire time allows (counted from when the command was
// counted, two ticks' granularity spared) therefore proves the port does not
// pace, for as long as it is open. A reply begun just after the wire time of
// a line long enough to tell suggests it does, until a reply proves otherwise:
// a reader that answers at once would have answered well before.
#include "link.h"
#include "serial_session.h"

namespace {

enum Pacing { kUnknown = 0, kPaced, kInstant };

// Two ticks: the count read late in one millisecond, the reply's first byte
// early in another.
constexpr uint64_t kTickSpareMs = 2;
// Shorter lines go out too fast for a reply at once to be told from one that
// waited for the wire.
constexpr uint32_t kTellingWireMs = 10;

}  // namespace

bool SerialPortPaces() {
  const std::shared_ptr<SerialSession> session = CurrentSerialSession();
  return session && session->pacing.load() == kPaced;
}

void NoteOwnReplyTiming(uint64_t sinceCountedMs, uint32_t goesOutInMs) {
  const std::shared_ptr<SerialSession> session = CurrentSerialSession();
  if (!session) return;
  if (sinceCountedMs + kTickSpareMs <= goesOutInMs) {
    session->pacing.store(kInstant);
  } else if (goesOutInMs >= kTellingWireMs && sinceCountedMs < goesOutInMs + goesOutInMs / 2) {
    int unknown = kUnknown;
    session->pacing.compare_exchange_strong(unknown, kPaced);
  }
}
