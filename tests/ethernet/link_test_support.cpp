/*
 * Helpers for the Ethernet link tests. They record message-box texts through a hook into a
 * mutex-guarded list, swap in a tick source that jumps 5000 on each read, and wrap EthernetReceive
 * and EthernetCommandSend around strings. Call RecordBoxes before the code under test and
 * StopRecordingBoxes after it; RestoreTicks undoes RaceTicks.
 */
#include "link_test_support.h"

#include "platform/message_box.h"
#include "platform/tick.h"

namespace linktest {
namespace {

std::mutex boxMutex;
std::vector<std::string> boxes;

void recordBox(const char* text) {
  std::lock_guard<std::mutex> lock(boxMutex);
  boxes.push_back(text);
}

std::atomic<uint32_t> racingTicks{0};
// Each read returns 5000 more than the last (5000, 10000, and so on), so TicksRead gives 5000
// times the number of reads since RaceTicks.
uint64_t racingTickSource() { return racingTicks.fetch_add(5000) + 5000; }

}  // namespace

void RecordBoxes() {
  {
    std::lock_guard<std::mutex> lock(boxMutex);
    boxes.clear();
  }
  platform::SetMessageBoxHook(recordBox);
}

void StopRecordingBoxes() { platform::SetMessageBoxHook(nullptr); }

std::vector<std::string> ShownBoxes() {
  std::lock_guard<std::mutex> lock(boxMutex);
  return boxes;
}

void RaceTicks() {
  racingTicks = 0;
  platform::SetTickSource(racingTickSource);
}

uint32_t TicksRead() { return racingTicks.load(); }

void RestoreTicks() { platform::SetTickSource(nullptr); }

Received Receive() {
  uint8_t buffer[1024];
  // The 0xEE fill and the -7 length let a failed receive be checked for leaving both untouched.
  std::memset(buffer, 0xEE, sizeof buffer);
  int32_t length = -7;
  int32_t result = EthernetReceive(buffer, &length);
  if (result != 1) {
    // Nothing is written on failure.
    EXPECT_EQ(length, -7);
    EXPECT_EQ(buffer[0], 0xEE);
    return {result, ""};
  }
  EXPECT_GE(length, 1);
  EXPECT_LE(length, 1024);
  return {result, std::string(reinterpret_cast<char*>(buffer), static_cast<size_t>(length))};
}

int32_t Send(const std::string& text) {
  return EthernetCommandSend(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int32_t>(text.size()));
}

}  // namespace linktest
