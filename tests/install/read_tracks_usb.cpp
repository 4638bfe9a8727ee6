// A C++ host program of the installed encoder driver (tools/check_install.sh):
// reads the three tracks of the card over USB, the device being the one named
// by ZUV_USB_DEVICE, and prints them as examples/read_tracks.c does. It has
// functions of its own with the names the driver's internals have in source;
// the driver must not call them.
// Exits 0 when every track was read and none of them was called, else 1.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "TRKDRV32.h"

namespace {
int ownCalls = 0;
}

// A clock that stands still and sleeps that return at once: a driver that took
// them would also wait wrongly.
namespace platform {
uint32_t TickCount() {
  ++ownCalls;
  return 0;
}
uint64_t TickCount64() {
  ++ownCalls;
  return 0;
}
void SleepMs(uint32_t) { ++ownCalls; }
void PumpMessages() { ++ownCalls; }
}  // namespace platform

int main() {
  const int32_t session = MagUSBOpen(5);
  if (session == 0) {
    std::fprintf(stderr, "MagUSBOpen: no USB library or no device\n");
    return 1;
  }
  MagSetNonHalvikCard(session, 1);
  CoderRecord card;
  std::memset(&card, 0, sizeof card);
  card.size = CODER_RECORD_SIZE;
  card.len1 = card.len2 = card.len3 = 1;
  const int32_t result = MagCoder(session, READ_CARD, &card) & 0xFFFF;
  const int32_t closed = MagClose(session);
  if (result != MRW_OK || closed != MRW_OK || ownCalls != 0) {
    std::fprintf(stderr, "MagCoder %d, MagClose %d, the host's own functions called %d times\n",
                 result, closed, ownCalls);
    return 1;
  }
  std::printf("track 1: %.*s\ntrack 2: %.*s\ntrack 3: %.*s\n", card.len1, card.track1, card.len2,
              card.track2, card.len3, card.track3);
  return 0;
}
