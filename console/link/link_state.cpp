/*
 * Holds the link's shared state: the link and framing modes, the registered reply callback, the
 * commands-sent count and the send observer's hooks. Each lives in an atomic, so the GUI and
 * receive threads read them without a lock. The wrappers call a hook only when one is set.
 * ReplyStamp and ReplyBeganAt read the calling thread's receive fields.
 */
#include "command_count.h"
#include "link.h"
#include "receive_buffer.h"
#include "registered_callback.h"

// The console starts pointed at the network; the link dialogs move it.
std::atomic<int> LinkMode{LINK_ETHERNET};
std::atomic<int> FramingMode{0};

std::atomic<ReceiveCallbackType> RegisteredCallback{nullptr};

int SetReceiveCallback(ReceiveCallbackType callback) {
  RegisteredCallback.store(callback);
  return 1;
}

void CallRegisteredCallback() {
  // The callback's result carries nothing the link needs.
  if (ReceiveCallbackType callback = RegisteredCallback.load()) callback(0, 1);
}

namespace {
std::atomic<uint32_t> sentCount{0};
std::atomic<void (*)()> beforeSendHook{nullptr};
std::atomic<bool (*)(uint32_t, const uint8_t*, int, uint32_t)> countedHook{nullptr};
std::atomic<void (*)(uint32_t)> handingOverHook{nullptr};
std::atomic<void (*)(uint32_t)> handedOverHook{nullptr};
std::atomic<bool (*)()> answeredNothingHook{nullptr};
}  // namespace

// Fields left null clear their hook, so a new observer replaces the old one wholly.
void SetSendObserver(const SendObserver& observer) {
  beforeSendHook.store(observer.beforeSend);
  countedHook.store(observer.counted);
  handingOverHook.store(observer.handingOver);
  handedOverHook.store(observer.handedOver);
  answeredNothingHook.store(observer.lineAnsweredNothing);
}

void NoteHandingOver(uint32_t command) {
  if (void (*hook)(uint32_t) = handingOverHook.load()) hook(command);
}

void NoteHandedOver(uint32_t command) {
  if (void (*hook)(uint32_t) = handedOverHook.load()) hook(command);
}

bool LineAnsweredNothing() {
  bool (*hook)() = answeredNothingHook.load();
  return hook && hook();
}

void WaitBeforeSend() {
  if (void (*hook)() = beforeSendHook.load()) hook();
}

bool CountCommandSent(const uint8_t* bytes, int length, uint32_t goesOutInMs) {
  // fetch_add returns the old value, so the first command counts as 1; the count wraps at 2^32.
  const uint32_t command = sentCount.fetch_add(1) + 1;
  auto hook = countedHook.load();
  // Without a hook the answer is false: the caller treats waiting input as owed to no earlier
  // command.
  return hook && hook(command, bytes, length, goesOutInMs);
}

uint32_t CommandsSent() { return sentCount.load(); }

uint32_t ReplyStamp() { return ReceiveStamp; }

uint64_t ReplyBeganAt() { return ReceiveBeganAt; }
