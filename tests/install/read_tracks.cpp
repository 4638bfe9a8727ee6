// examples/read_tracks.c built as a C++ host (tools/check_install.sh), with
// functions of its own named as the driver's internals are in source. The
// driver must never call them: each ends the program.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
[[noreturn]] void calledByTheDriver() {
  std::fputs("the driver called one of the host's own functions\n", stderr);
  std::abort();
}
}  // namespace

namespace platform {
uint32_t TickCount() { calledByTheDriver(); }
uint64_t TickCount64() { calledByTheDriver(); }
void SleepMs(uint32_t) { calledByTheDriver(); }
void PumpMessages() { calledByTheDriver(); }
}  // namespace platform

#include "../../examples/read_tracks.c"
