/*
 * Helpers for parameterised console page tests over a serial or Ethernet link against the reader
 * simulator. A replaceable tick source runs faster, jumps forward to stand for idle time, or
 * stops. Chosen simulator commands can answer late while the arrival of each request is recorded.
 * TearDown restores the real clock before the base class tears down.
 */
#include "pages_fixture.h"

#include <QApplication>

#include <atomic>
#include <chrono>
#include <mutex>
#include <sstream>
#include <thread>

#include "Main.h"
#include "reply/MainState.h"
#include "ZUV_ETHERNET.h"
#include "link/link.h"
#include "pages/PageState.h"
#include "platform/tick.h"

// The mutex guards times between the handlers that append and arrivalGapsMs, which reads them.
struct PagesTest::Arrivals {
  std::mutex mutex;
  std::vector<std::chrono::steady_clock::time_point> times;
};

namespace {

// The test clock is real milliseconds times clockFactor plus clockShift; for example, factor 10
// reads one real second as 10000 ticks. While clockHeldAt is 0 or more, it reads as that fixed
// value.
std::atomic<int> clockFactor{1};
std::atomic<int64_t> clockShift{0};
std::atomic<int64_t> clockHeldAt{-1};  // -1: the clock runs

int64_t runningTicks() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
  return ms * clockFactor + clockShift;
}

uint64_t fastTicks() {
  const int64_t held = clockHeldAt;
  return static_cast<uint64_t>(held >= 0 ? held : runningTicks());
}

}  // namespace

void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

void PrintTo(Link link, std::ostream* out) { *out << (link == Link::Serial ? "Serial" : "Ethernet"); }

std::string linkName(const testing::TestParamInfo<Link>& info) {
  std::ostringstream name;
  PrintTo(info.param, &name);
  return name.str();
}

void PagesTest::SetUp() {
  ConsoleTest::SetUp();
  NormChar[0] = 'B';
  BitMemoryMode = 0;
  ReadMode = 1;
  WriteMode = 1;
  BreakFlag = 0;
}

void PagesTest::TearDown() {
  platform::SetTickSource(nullptr);
  ConsoleTest::TearDown();
}

void PagesTest::openLink(Link link, bool paced) {
  readersim::Faults pacing;
  pacing.pacedAtLineSpeed = paced;
  sim.SetFaults(pacing);
  if (link == Link::Serial) {
    ASSERT_TRUE(openSerialThroughDialog(3));
    // Else the probe's reply, late on a loaded machine, is the first step's.
    ASSERT_TRUE(waitFor([] { return panelText() == "Eject Card front OK !!"; }));
  } else {
    ASSERT_TRUE(openEthernetThroughDialog());
  }
  settle();
  sim.ClearRequests();
}

// Advances the test clock by ms without real waiting; this has effect only once speedUpClock has
// installed fastTicks.
void PagesTest::sitIdle(uint64_t ms) { clockShift += static_cast<int64_t>(ms); }

void PagesTest::holdClock(bool hold) {
  // Releasing skips the held time: the shift drops by how far the running clock moved, so ticks
  // resume from the held value.
  if (hold) clockHeldAt = runningTicks(); else clockShift -= runningTicks() - clockHeldAt.exchange(-1);
}

void PagesTest::speedUpClock(int factor) {
  clockFactor = factor;
  clockShift = 0;
  clockHeldAt = -1;
  platform::SetTickSource(fastTicks);
}

std::vector<std::string> PagesTest::takeLines() {
  std::vector<std::string> lines;
  // Returns the lines the simulator logged and clears the log, so each call gives only those since
  // the last call.
  for (const readersim::Request& request : sim.Requests()) lines.push_back(request.line);
  sim.ClearRequests();
  return lines;
}

void PagesTest::settle() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

void PagesTest::answerSlowly(const std::vector<std::string>& prefixes, int delayMs) {
  arrivals_ = std::make_shared<Arrivals>();
  // The handlers capture the shared pointer, so their record outlives a later answerSlowly that
  // replaces arrivals_.
  std::shared_ptr<Arrivals> arrivals = arrivals_;
  for (const std::string& prefix : prefixes) {
    sim.SetHandler(prefix, [arrivals, delayMs](const readersim::Request& request) {
      {
        std::lock_guard<std::mutex> lock(arrivals->mutex);
        arrivals->times.push_back(std::chrono::steady_clock::now());
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
      // Echoes the request's third character, or '0' for shorter lines; for example, a line "XY5"
      // is answered "T5".
      const char echo = request.line.size() >= 3 ? request.line[2] : '0';
      return readersim::TextReply(request, 0, std::string("T") + echo);
    });
  }
}

std::vector<long> PagesTest::arrivalGapsMs() const {
  std::lock_guard<std::mutex> lock(arrivals_->mutex);
  std::vector<long> gaps;
  // Gaps between consecutive arrivals; fewer than two arrivals give an empty list.
  for (size_t i = 1; i < arrivals_->times.size(); ++i) {
    gaps.push_back(static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         arrivals_->times[i] - arrivals_->times[i - 1])
                                         .count()));
  }
  return gaps;
}
