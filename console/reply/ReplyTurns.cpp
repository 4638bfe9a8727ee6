#include "reply/ReplyTurns.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "gui/GuiThread.h"
#include "link/link.h"
#include "platform/tick.h"
#include "reply/MainState.h"
#include "reply/ReplyExpectations.h"

namespace {

// A command that went out and is owed one reply.
struct OwedCommand {
  uint32_t command = 0;  // its CommandsSent() count
  AnsweredCommand answers;
  char echo = 0;  // 0: it names none (a frame, or a line without a third character)
  bool awaited = false;
  bool echoNamesTrack = false;
  uint32_t replyTimeMs = 0;
  uint64_t countedAt = 0;
  uint32_t wireMs = 0;        // its last byte goes out this long after countedAt, if paced
  bool writing = false;       // its write has not ended: handedOverAt may still move
  uint64_t handedOverAt = 0;  // its last write call began: owed to no reply begun before
  uint64_t startedAt = 0;     // when the reader can have begun on it
  bool inGrace = false;       // its wait ended: a late reply is dropped unseen
  std::optional<uint64_t> deadline;  // owed only to a reply that begins before it
};

// The state of an awaited command's turn, until its handler ends the wait.
struct Turn {
  uint32_t command = 0;
  TurnOutcome outcome;
};

struct Turns {
  std::mutex lock;
  std::condition_variable idle;  // a reply's handling or a write has ended
  std::deque<OwedCommand> owed;  // oldest first
  std::vector<Turn> turns;
  bool lastLineAnsweredNothing = false;  // a network line, for the link to read on
  bool awaitNext = false;
  char nextEcho = 0;
  bool nextNamesTrack = false;
  uint32_t awaitedCommand = 0;
  int holds = 0;  // replies being handled, all on `holder`
  std::thread::id holder;
};

// The bookkeeping, held.
std::pair<Turns&, std::unique_lock<std::mutex>> locked() {
  static Turns* const instance = new Turns;  // the receive thread may use it up to the end
  return {*instance, std::unique_lock<std::mutex>(instance->lock)};
}

bool namesTrack(char echo) { return echo >= '1' && echo <= '4'; }
bool countedBy(const OwedCommand& c, uint32_t stamp) { return stamp - c.command < 0x80000000u; }

// The reader cannot answer a command before it has all of it.
bool handedOverBy(const OwedCommand& c, uint64_t beganAt) {
  return !c.writing && beganAt >= c.handedOverAt;
}

// Whether `c` was owed a reply that began at `beganAt`, when `stamp` commands
// had been counted; one begun before anything later was counted met no deadline.
bool owedWhenBegan(const OwedCommand& c, uint32_t stamp, uint64_t beganAt) {
  if (!handedOverBy(c, beganAt)) return false;
  return stamp == c.command || !c.deadline || beganAt < *c.deadline;
}

// A later command was counted, its last byte out at `laterOutAt`: `c`, unless
// awaited, is owed only for its reply time, and at least until then.
void followed(OwedCommand& c, uint64_t laterOutAt) {
  if (c.awaited || c.deadline) return;
  c.deadline = std::max(c.startedAt + c.replyTimeMs, laterOutAt);
}

// A reply to a command before `c` was taken at `now`: only then can the
// reader have begun on `c`, so its reply time counts from there.
void readerReachedBy(OwedCommand& c, uint64_t now) {
  c.startedAt = std::max(c.startedAt, now);
  if (c.deadline && !c.inGrace) c.deadline = std::max(*c.deadline, c.startedAt + c.replyTimeMs);
}

void startGrace(OwedCommand& c) {
  c.inGrace = true;
  c.deadline = platform::TickCount64() + kLateReplyGraceMs;
}

// The owed command or turn of `command` in `list`, nullptr when none.
template <typename List>
typename List::value_type* find(List& list, uint32_t command) {
  const auto it =
      std::find_if(list.begin(), list.end(), [command](auto& e) { return e.command == command; });
  return it == list.end() ? nullptr : &*it;
}

// Waits until `ready`; false when it gave up. The GUI thread waits only for
// the receive thread, which never waits for it; the receive thread gives up
// once its port is being closed, as the GUI thread may close it from inside a
// network reply's handling. A write it waits for ends within its time-out.
template <typename Ready>
bool waitUntil(Turns& t, std::unique_lock<std::mutex>& held, Ready ready) {
  const auto readyNow = [&t, &ready] { return ready(t); };
  while (!t.idle.wait_for(held, std::chrono::milliseconds(platform::kWaitSliceMs), readyNow)) {
    if (!onGuiThread() && !SerialPortAlive()) return false;
  }
  return true;
}

bool noOtherHandler(const Turns& t) {
  return t.holds == 0 || t.holder == std::this_thread::get_id();
}

// No command counted by `stamp` is still being written: its last write call is known.
bool writtenBy(const Turns& t, uint32_t stamp) {
  return std::none_of(t.owed.begin(), t.owed.end(),
                      [stamp](auto& c) { return c.writing && countedBy(c, stamp); });
}

// Forgets the commands whose deadline passed so long ago that no reply still
// being read can be theirs (a serial reply is whole WholeReplyTimeoutMs after
// its first byte, a network line is whole when it is handed over). Only from
// the front: a reply to an earlier command would restart a later one's clock.
void forgetSettled(Turns& t, uint64_t now) {
  while (!t.owed.empty() && t.owed.front().deadline.value_or(now) + WholeReplyTimeoutMs <= now) {
    t.owed.pop_front();
  }
}

bool counted(uint32_t command, const uint8_t* bytes, int length, uint32_t goesOutInMs) {
  const bool network = LinkMode.load() == LINK_ETHERNET;
  const bool paced = !network && SerialPortPaces();
  auto [t, held] = locked();
  const uint64_t now = platform::TickCount64();
  forgetSettled(t, now);
  // The network link drops what waits before it sends: nothing earlier can be answered.
  if (network) t.owed.clear();
  const bool earlierOwed = !t.owed.empty();
  for (OwedCommand& c : t.owed) followed(c, paced ? now + goesOutInMs : 0);
  t.lastLineAnsweredNothing = false;

  OwedCommand c;
  c.command = command;
  c.answers.commandId = CommandId;
  c.answers.hexDump = HexDumpFlag.exchange(0) != 0;  // asks for this command's reply only
  c.answers.txTrack = TxBuffer[0];
  c.echo = ReplyEchoOf(bytes, length);
  c.countedAt = c.handedOverAt = now;
  c.wireMs = goesOutInMs;
  c.writing = !network;  // a network send has gone out before its line is read
  c.startedAt = now + goesOutInMs;
  c.replyTimeMs = ReplyTimeMs(bytes, length);
  if (t.awaitNext) {
    t.awaitNext = false;
    t.awaitedCommand = command;
    c.awaited = true;
    c.echo = t.nextEcho;
    c.echoNamesTrack = t.nextNamesTrack;
    t.turns.push_back({command, {}});
  }
  t.owed.push_back(c);
  return earlierOwed;
}

// Right before each write call of `command`, and once its write has ended.
void handingOver(uint32_t command) {
  auto [t, held] = locked();
  if (OwedCommand* c = find(t.owed, command)) c->handedOverAt = platform::TickCount64();
}

void handedOver(uint32_t command) {
  auto [t, held] = locked();
  if (OwedCommand* c = find(t.owed, command)) c->writing = false;
  held.unlock();
  t.idle.notify_all();
}

bool waitsForTrack(const OwedCommand& c) { return c.awaited && !c.inGrace && c.echoNamesTrack; }

enum class Match { Answers, Unnamed, Dropped };

// The owed command a reply answers, at `at` (see the header). A waiting
// track step is always owed.
Match match(const Turns& t, uint32_t stamp, uint64_t beganAt, char echo, size_t& at) {
  size_t unnamedAt = t.owed.size();  // the first waiting track step
  for (at = 0; at < t.owed.size() && countedBy(t.owed[at], stamp); ++at) {
    const OwedCommand& c = t.owed[at];
    if (waitsForTrack(c) && unnamedAt == t.owed.size() && handedOverBy(c, beganAt)) unnamedAt = at;
    if (!owedWhenBegan(c, stamp, beganAt)) continue;
    if (c.echo == 0 || c.echo == echo || (echo == 0 && !waitsForTrack(c))) return Match::Answers;
  }
  at = unnamedAt;
  return at < t.owed.size() && !namesTrack(echo) ? Match::Unnamed : Match::Dropped;
}

// A network line was dropped: the command sent last still waits for its own.
bool lineAnsweredNothing() {
  auto [t, held] = locked();
  return std::exchange(t.lastLineAnsweredNothing, false);
}

}  // namespace

void AwaitNextCommand(char echo, bool echoNamesTrack) {
  auto [t, held] = locked();
  t.awaitNext = true;
  t.nextEcho = echo;
  t.nextNamesTrack = echoNamesTrack;
  t.awaitedCommand = 0;
}

uint32_t AwaitedCommand() {
  auto [t, held] = locked();
  t.awaitNext = false;  // nothing went out to take it
  return t.awaitedCommand;
}

TurnOutcome EndReplyTurn(uint32_t command, bool replyMayStillCome) {
  auto [t, held] = locked();
  waitUntil(t, held, noOtherHandler);
  TurnOutcome outcome;
  if (Turn* turn = find(t.turns, command)) {
    outcome = turn->outcome;
    t.turns.erase(t.turns.begin() + (turn - t.turns.data()));
  }
  OwedCommand* const c = find(t.owed, command);
  if (c && replyMayStillCome) startGrace(*c);
  if (c && !replyMayStillCome) t.owed.erase(t.owed.begin() + (c - &t.owed.front()));
  return outcome;
}

void EndNetworkLineWait() {
  auto [t, held] = locked();
  if (t.owed.empty() || t.owed.back().awaited) return;
  OwedCommand& c = t.owed.back();
  if (platform::TickCount64() - c.countedAt >= NetworkReplyTimeoutMs) return startGrace(c);
  t.owed.pop_back();  // sooner only a closed connection ends the wait: the link went
}

bool ReplyTurnAnswered(uint32_t command) {
  auto [t, held] = locked();
  const Turn* turn = find(t.turns, command);
  return turn && turn->outcome.answered;
}

uint32_t LateReplyGraceLeftMs() {
  auto [t, held] = locked();
  const uint64_t now = platform::TickCount64();
  forgetSettled(t, now);
  uint64_t left = 0;
  for (const OwedCommand& c : t.owed) {
    if (c.inGrace && now < *c.deadline) left = std::max(left, *c.deadline - now);
  }
  return static_cast<uint32_t>(left);  // at most kLateReplyGraceMs
}

void ForgetOwedReplies() {
  auto [t, held] = locked();
  t.owed.clear();
}

void InstallReplyTurns() {
  SendObserver observer;
  // Every send's hold: the window stays painted, and a closed link ends it.
  observer.beforeSend = [] {
    WaitOutLateReply([] { return LinkMode.load() == LINK_CLOSED; }, ProcessNonInputEvents);
  };
  observer.counted = counted;
  observer.handingOver = handingOver;
  observer.handedOver = handedOver;
  observer.lineAnsweredNothing = lineAnsweredNothing;
  SetSendObserver(observer);
}

ReplyHandling::ReplyHandling(uint32_t stamp, uint64_t beganAt, char echo)
    : fit_(ReplyFit::Dropped) {
  // Serial replies are read on the receive thread, network lines on the GUI thread.
  const bool serial = !onGuiThread();
  auto [t, held] = locked();
  if (serial) waitUntil(t, held, [stamp](const Turns& all) { return writtenBy(all, stamp); });
  const uint64_t now = platform::TickCount64();
  forgetSettled(t, now);
  size_t at = 0;
  const Match found = match(t, stamp, beganAt, echo, at);
  if (found == Match::Unnamed) {
    if (Turn* turn = find(t.turns, t.owed[at].command)) turn->outcome.unnamedSeen = true;
    fit_ = ReplyFit::Unnamed;
    command_ = t.owed[at].answers;
  } else if (found == Match::Answers) {
    // The commands before it have lost their replies: the reader answers in order.
    const OwedCommand answered = t.owed[at];
    const bool alone = at == 0 && (t.owed.size() == 1 || !countedBy(t.owed[1], stamp));
    if (serial && alone) NoteOwnReplyTiming(beganAt - answered.countedAt, answered.wireMs);
    t.owed.erase(t.owed.begin(), t.owed.begin() + static_cast<long>(at) + 1);
    for (OwedCommand& c : t.owed) readerReachedBy(c, now);
    fit_ = answered.inGrace ? ReplyFit::Dropped : ReplyFit::Taken;  // in grace: unseen
    seq_ = answered.command;
    command_ = answered.answers;
  }
  // Over the network every line read is before the reply of the command sent
  // last, until one is taken: the link reads on after one that is dropped.
  const bool dropped = fit_ == ReplyFit::Dropped;
  if (!serial && LinkMode.load() == LINK_ETHERNET) t.lastLineAnsweredNothing = dropped;
  if (dropped) return;
  // A reply that is dropped waits for no one; one to handle waits its turn.
  if (!waitUntil(t, held, noOtherHandler)) {
    fit_ = ReplyFit::Dropped;
    return;
  }
  ++t.holds;
  t.holder = std::this_thread::get_id();
}

ReplyHandling::~ReplyHandling() {
  if (fit_ == ReplyFit::Dropped) return;
  auto [t, held] = locked();
  Turn* const turn = fit_ == ReplyFit::Taken ? find(t.turns, seq_) : nullptr;
  if (turn) turn->outcome.answered = true;
  --t.holds;
  held.unlock();
  t.idle.notify_all();
}
