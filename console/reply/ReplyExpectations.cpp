/*
 * Reads a command's outgoing bytes for what its reply should look like: the echo the reply repeats
 * as its third character, and how long the pages wait for it, chosen by frame start or the line's
 * two leading digits.
 */
#include "reply/ReplyExpectations.h"

#include "link/link.h"
#include "reply/ReplyTurns.h"

namespace {

constexpr uint8_t kFrameStart = 0x60;
// The download's pause between the jump into the boot loader and its frames.
constexpr uint32_t kBootJumpWaitMs = 2500;

bool isDigit(uint8_t c) { return c >= '0' && c <= '9'; }
bool isFrame(const uint8_t* bytes, int length) { return length > 0 && bytes[0] == kFrameStart; }

}  // namespace

char ReplyEchoOf(const uint8_t* bytes, int length) {
  if (isFrame(bytes, length) || length < 3 || bytes[2] == '\r' || bytes[2] == '\n') return 0;
  return static_cast<char>(bytes[2]);
}

uint32_t ReplyTimeMs(const uint8_t* bytes, int length) {
  if (isFrame(bytes, length)) return kTrackReplyMs;
  if (length < 2 || !isDigit(bytes[0]) || !isDigit(bytes[1])) return ReceiveTimeoutMs;
  // The two leading digits form the command number: "02" gives 0*10+2 = 2, the boot jump's 2500
  // ms; a number not listed gets ReceiveTimeoutMs.
  switch ((bytes[0] - '0') * 10 + (bytes[1] - '0')) {
    case 12: case 15: case 16: case 17: case 50: case 70: case 71: return kCardMoveReplyMs;
    case 0: case 51: case 52: case 53: case 60: case 61: return kTrackReplyMs;
    case 2: return kBootJumpWaitMs;
    default: return ReceiveTimeoutMs;
  }
}
