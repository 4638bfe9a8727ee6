// examples/read_tracks.c built as a C++ host (tools/check_install.sh), with
// functions of its own named as the driver's internals are in source: a clock
// that stands still and sleeps that return at once. Should the driver call
// one, the program exits with 1 whatever it read.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
int ownCalls = 0;
struct CheckedAtExit {
  ~CheckedAtExit() {
    if (ownCalls == 0) return;
    std::fprintf(stderr, "the driver called the host's own functions %d times\n", ownCalls);
    std::_Exit(1);
  }
} checkedAtExit;
}  // namespace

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

#include "../../examples/read_tracks.c"
