// What a command's bytes, as they go out, tell of its reply.
#pragma once
#include <cstdint>

// The character a reply to `bytes` repeats third: the line's third, 0 for a
// frame or a line that ends before it (it names none: order alone decides).
char ReplyEchoOf(const uint8_t* bytes, int length);

// The longest wait the pages give the reply to a line nobody waits for (see
// ReplyTurns.h); the track and ATMEL read and write lines are always awaited.
uint32_t ReplyTimeMs(const uint8_t* bytes, int length);
