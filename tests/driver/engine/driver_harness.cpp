/*
 * Runs a driver session against the reader simulator over a pseudo-terminal or loopback TCP, and
 * helps tests inspect what was sent and build their inputs. The constructor starts the simulator's
 * endpoint, Open connects the driver to it, and the destructor closes any handle Open left. The
 * request lines the simulator received are read back as plain strings, card records and ISO track
 * bits are built and read here, and the tick and sleep functions can be sped up by a factor and
 * later put back. Babbler floods the link with a raw chunk on its own thread until it is
 * destroyed.
 */
#include "driver_harness.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <stdexcept>

#include "iso_track_coding.h"
#include "platform/tick.h"
#include "pseudo_terminal.h"

namespace {

constexpr int kComNumber = 1;  // serial sessions open port 0, COM1

// Any track other than 1 or 2 selects track3.
char* areaOf(CoderRecord& record, int track) {
  return track == 1 ? record.track1 : track == 2 ? record.track2 : record.track3;
}

const char* areaOf(const CoderRecord& record, int track) {
  return track == 1 ? record.track1 : track == 2 ? record.track2 : record.track3;
}

std::atomic<uint32_t> tickFactor{1};

// Milliseconds since the first call, times the factor: at factor 10, one real second reads as
// 10000 ticks.
uint64_t fastTicks() {
  using namespace std::chrono;
  static const steady_clock::time_point start = steady_clock::now();
  const auto elapsed = duration_cast<milliseconds>(steady_clock::now() - start).count();
  return static_cast<uint64_t>(elapsed) * tickFactor.load();
}

}  // namespace

std::string LinkName(Link link) { return link == Link::Pty ? "Pty" : "Tcp"; }

DriverHarness::DriverHarness(Link link) : link_(link) {
  if (link == Link::Pty) {
    ptyPath_ = sim.StartPty();
    if (ptyPath_.empty()) throw std::runtime_error("no pseudo-terminal");
    MapComPort(kComNumber, ptyPath_);
  } else {
    tcpPort_ = sim.StartTcp();
    if (tcpPort_ == 0) throw std::runtime_error("no loopback port");
  }
}

DriverHarness::~DriverHarness() {
  // Only a non-zero handle is closed.
  if (handle_ != 0) MagClose(handle_);
}

int32_t DriverHarness::Open(int timeoutSeconds) {
  // Port index 0 is COM1 (kComNumber - 1); the handle is stored whatever its value, so the
  // destructor sees it.
  handle_ = link_ == Link::Pty ? MagOpen(kComNumber - 1, 9600, 'N', 8, 1, 0, timeoutSeconds)
                               : MagTcpIpOpen("127.0.0.1", tcpPort_, 0, timeoutSeconds);
  return handle_;
}

std::vector<std::string> DriverHarness::Lines() const { return LinesAfter(0); }

std::vector<std::string> DriverHarness::LinesOnceReceived(size_t count) const {
  // The wait's outcome is ignored: after at most 5 s, whatever lines have arrived are returned.
  sim.WaitForRequests(count, 5000);
  return Lines();
}

std::vector<std::string> DriverHarness::LinesAfter(size_t skip) const {
  std::vector<std::string> lines;
  const std::vector<readersim::Request> requests = sim.Requests();
  for (size_t i = skip; i < requests.size(); ++i) lines.push_back(requests[i].line);
  return lines;
}

std::string DriverHarness::IsoBits(int track, const std::string& text) {
  const int length = static_cast<int>(text.size());
  // Room for 7 bits per character plus three more characters, then cut down to the count the
  // encoder returns.
  std::string bits(static_cast<size_t>(7 * (length + 3)), '\0');
  const int n = track == 1 ? EncodeTrack1(&bits[0], text.data(), length)
                           : EncodeTrack23(&bits[0], text.data(), length);
  bits.resize(static_cast<size_t>(n));
  return bits;
}

void DriverHarness::LayIsoTrack(int track, const std::string& text) {
  lines.StoreBits(track, IsoBits(track, text));
}

CoderRecord EmptyRecord() {
  CoderRecord record;
  std::memset(&record, 0, sizeof record);
  record.size = CODER_RECORD_SIZE;
  return record;
}

void SetTrackText(CoderRecord& record, int track, const std::string& text) {
  char* area = areaOf(record, track);
  // The whole 128-byte area is cleared, so no earlier text follows the new one.
  std::memset(area, 0, 128);
  std::memcpy(area, text.data(), std::min<size_t>(text.size(), 128));
  SetTrackLength(record, track, static_cast<uint8_t>(text.size()));
}

std::string TrackText(const CoderRecord& record, int track) {
  return std::string(areaOf(record, track), TrackLengthOf(record, track));
}

uint8_t TrackLengthOf(const CoderRecord& record, int track) {
  return track == 1 ? record.len1 : track == 2 ? record.len2 : record.len3;
}

void SetTrackLength(CoderRecord& record, int track, uint8_t length) {
  (track == 1 ? record.len1 : track == 2 ? record.len2 : record.len3) = length;
}

void SpeedUpTicks(uint32_t factor) {
  tickFactor.store(factor);
  platform::SetTickSource(fastTicks);
}

void SpeedUpTime(uint32_t factor) {
  SpeedUpTicks(factor);
  platform::SetSleepFunction([](uint32_t ms) {
    // Sleeps shrink by the same factor: 1000 ms at factor 10 becomes 100000 µs.
    std::this_thread::sleep_for(std::chrono::microseconds(1000ull * ms / tickFactor.load()));
  });
}

void RestoreTicks() {
  platform::SetTickSource(nullptr);
  platform::SetSleepFunction(nullptr);
}

Babbler::Babbler(readersim::ReaderSim& sim, const std::string& chunk)
    : thread_([this, &sim, chunk] {
        // The flag is checked once per 10 ms round; the destructor clears it and then joins, and
        // sim, held by reference, must outlive the thread.
        while (babbling_) {
          sim.SendRaw(chunk);
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
      }) {}

Babbler::~Babbler() {
  babbling_ = false;
  thread_.join();
}
