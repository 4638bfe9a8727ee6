// Which command a reply answers, on every page and both links. This is the
// whole rule; the README gives the technician's short version.
//
// Time is the platform's tick count in 64 bits: nothing kept here wraps in a
// console's life.
//
// Owed commands. Every command is noted as owed a reply when it counts as
// sent, which is before its bytes are written, with what its reply needs
// (CommandId, HexDumpFlag, TxBuffer[0]). Its handing-over time is when its
// last write call began: the reader cannot answer a command it has not got
// whole. Until its write has ended it is handed over to no reply, and a
// serial reply is sorted only once every command counted before it began has
// been written (a write ends within its time-out; a closing port ends the
// wait), so a reply that began between two write calls is never the
// command's.
//
// Which command a reply answers. A reply carries its stamp (the commands
// counted when it began), when it began (its first byte read; over the
// network, its line handed over) and its echo (its third character; none for
// a binary reply frame or a reply too short for one). It answers the oldest
// owed command that
//  - was counted before it began, and handed over by then;
//  - was owed then: it had no deadline, or the reply began before it, or it
//    is the last command counted before the reply began;
//  - fits its echo: the same echo, or the command names none (a frame, a line
//    without a third character), or the reply carries none and the command
//    is no waiting track step (one awaited, its wait not ended, its echo a
//    track character).
// The owed commands before the one it answers have lost their replies and
// are forgotten; the later ones' reader start (below) moves to now, when the
// reply is handled. A reply taken for a command whose wait already ended is
// dropped unseen, but it still does both. A reply that answers nothing goes,
// if its echo is no track character, to the first waiting track step handed
// over by then as naming no track: shown, it answers nothing, and the page
// counts it as the step's error only if the step's own reply never comes.
// Any other is dropped unseen.
//
// Ports. A UART, or a USB adapter driving one, hands the reader each byte at
// the port's speed: a reply cannot begin before its command's last byte has
// gone out (bytes x 10 bits / baud, behind what is queued). A USB CDC reader
// or a pseudo-terminal has the bytes at once, whatever the baud rate says.
// Each open port is taken as not pacing until its replies tell (link.h,
// SerialPortPaces), so that where it cannot tell a lost reply costs only its
// own command. Only a reply that can answer no command but the one it is
// taken for tells: that is the oldest owed, and nothing later was counted
// when the reply began. Begun two ticks or more sooner after its command
// was counted than the command's bytes (with those queued ahead) take at the
// port's speed, it proves the port does not pace; begun after that but
// within half as long again, when that time is 10 ms or more, it shows the
// port paces, until a reply proves otherwise.
//
// Deadlines. A command has none while nothing later has been counted, or
// while a handler waits for it; then:
//  - awaited: once the wait ends, kLateReplyGraceMs on. Until every such
//    grace has passed, nothing is sent (a closed link ends the hold). A link
//    that went (closed, connection broken or closed by the peer, device gone)
//    forgets the command and leaves no grace;
//  - not awaited, on a serial link: once a later command is counted, its
//    reply time after its reader start, and on a port known to pace no sooner
//    than that later command's last byte goes out at the port's speed. The
//    reader start is when its own last byte goes out at the port's speed, or
//    when a reply to an earlier command was last handled, whichever is later;
//    a command never answered moves no one's. The reply time is the longest
//    wait the pages give it (ReplyExpectations.h): 5000 ms for No Operation,
//    a frame, the IC commands and the ATMEL power commands, 2500 ms for the
//    jump into the boot loader, kCardMoveReplyMs for one that moves a card or
//    waits for one, ReceiveTimeoutMs for any other (track and ATMEL read and
//    write commands are always awaited);
//  - over the network: every send forgets all that is owed (the link drops
//    what waits before it sends). The last command sent, if no handler waits
//    for it, gets kLateReplyGraceMs from when the link's bound for its line
//    passed; a line wait that ended sooner (the peer closed the connection)
//    forgets it instead.
// An owed command is forgotten once its deadline lies WholeReplyTimeoutMs
// behind (no reply still being read can have begun before it), checked
// whenever a command is counted, a reply is sorted or the grace is asked;
// only from the front, as a reply to an earlier command would still move the
// reader start of a later one. Closing the link and a download's end forget
// every owed command.
//
// What it costs. A lost reply costs its own command; a later command with the
// same echo, counted before the lost one's deadline, loses its reply to it
// as well. A late reply is dropped unseen within its command's grace; past a
// deadline, a later owed command with the same echo that was handed over by
// then takes it. An extra reply is dropped unseen, unless such a command
// takes it or a waiting track step is shown it as naming no track.
//
// Threads. Only a network line, read on the GUI thread, tells the link to
// read on after it. A serial reply waits for the writes above; one to handle
// then waits until no other thread handles one; the serial receive thread
// gives up, dropping the reply, once its port is being closed, so a close
// from inside a network reply's handling ends. While the reply handler
// handles a reply it holds the turn; ending a wait waits for that, so the
// handler's writes (ReplyBuffer, ReplyStatus, the counts) are whole before
// the waiting handler reads them. Any thread may call these unless said
// otherwise.
#pragma once
#include <cstdint>
#include <functional>

#include "link/link.h"

constexpr uint32_t kLateReplyGraceMs = 1000;
// How long the pages wait for a reply: a track step (but on the TimeLox
// track), and as long an IC or ATMEL command, No Operation and a frame.
constexpr uint32_t kTrackReplyMs = 5000;
// A card moved, or put in by hand, may take as long as the network link
// waits for a line.
constexpr uint32_t kCardMoveReplyMs = NetworkReplyTimeoutMs;

// The next command that goes out is awaited: its reply must echo `echo`;
// `echoNamesTrack`: the echo is a track character ('1'-'4'). GUI thread,
// right before the send.
void AwaitNextCommand(char echo, bool echoNamesTrack);
// The awaited command of the last AwaitNextCommand, 0 when none went out.
uint32_t AwaitedCommand();

// What an awaited command's turn came to.
struct TurnOutcome {
  bool answered = false;     // its reply was taken and handled
  bool unnamedSeen = false;  // a reply naming no track came meanwhile
};

// The handler has stopped waiting for `command`'s reply. `replyMayStillCome`
// false: the link went, so no late reply is to be waited out.
TurnOutcome EndReplyTurn(uint32_t command, bool replyMayStillCome);
// True once `command`'s reply has been handled.
bool ReplyTurnAnswered(uint32_t command);

// Over the network, the line of the command just sent did not come within
// the link's bound: unless a handler waits for it (and ends that wait
// itself), its late reply is waited out like that of an ended wait.
void EndNetworkLineWait();

// How long the next command must still hold back for a late reply (0: it may
// go out).
uint32_t LateReplyGraceLeftMs();
// Waits until no command must hold back any more, or `linkGone` says so
// (asked before each slice of platform::kWaitSliceMs); `keepAlive` runs after
// each slice. GUI thread.
void WaitOutLateReply(const std::function<bool()>& linkGone,
                      const std::function<void()>& keepAlive);

// Nothing sent so far is owed a reply any more: the link was closed, or a
// download ended (whatever its frames were owed, the next command's reply is
// its own).
void ForgetOwedReplies();

// Installs the bookkeeping in the link layer: commands are noted as they
// count as sent, and every send first waits out the grace. Once, at start.
void InstallReplyTurns();

// What a reply needs of the command it answers.
struct AnsweredCommand {
  int commandId = 0;
  bool hexDump = false;
  char txTrack = 0;  // TxBuffer[0] when it went out
};

enum class ReplyFit {
  Taken,    // the reply of an owed command: handled as that command's
  Unnamed,  // names no track while the awaited command wants one: handled,
            // answers nothing
  Dropped,  // late, extra, or owed to nobody: dropped unseen
};

// The reply handler's hold on one reply: sorts it on construction (`stamp`:
// ReplyStamp(); `beganAt`: ReplyBeganAt(); `echo`: its third character, 0
// for a binary reply frame or a reply too short to carry one) and, unless it
// is dropped, holds the turn until destroyed.
class ReplyHandling {
 public:
  ReplyHandling(uint32_t stamp, uint64_t beganAt, char echo);
  ~ReplyHandling();
  ReplyHandling(const ReplyHandling&) = delete;
  ReplyHandling& operator=(const ReplyHandling&) = delete;

  ReplyFit fit() const { return fit_; }
  const AnsweredCommand& command() const { return command_; }

 private:
  ReplyFit fit_;
  uint32_t seq_ = 0;
  AnsweredCommand command_;
};
