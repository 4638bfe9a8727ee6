// Replies of the reader simulator through the real links, as the reply
// handler shows and counts them: over the pseudo-terminal (handled on the
// receive thread) and over loopback TCP (handled inside SendCommand).
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <chrono>
#include <cstring>
#include <thread>
#include <utility>

#include "Main.h"
#include "reply/MainState.h"
#include "ZUV_ETHERNET.h"
#include "console_fixture.h"
#include "link/link.h"
#include "platform/tick.h"
#include "reply/ReplyTurns.h"

namespace {

using readersim::RawReply;
using readersim::Reply;
using readersim::Request;
using readersim::TextReply;

// Which transport a parameterized test opens to the simulator.
enum class Link { Serial, Ethernet };

// Adds to the console fixture a real link to the simulator and a helper that sends one command and
// waits until its reply has been handled.
class LinkedConsoleTest : public ConsoleTest {
 protected:
  // Opens the chosen link, then registers ReceiveCallback for either one.
  void openLink(Link link) {
    if (link == Link::Serial) {
      // Port 7 is pointed at the simulator before the open, so OpenSerialPort reaches its
      // pseudo-terminal at 38400 baud.
      mapComToSimulator(7);
      ASSERT_TRUE(OpenSerialPort(7, 38400));
    } else {
      ASSERT_EQ(Connect_Ethernet("127.0.0.1", simTcpPort), 1);
      // The console is marked as on Ethernet only once the connect has returned 1.
      LinkMode = LINK_ETHERNET;
    }
    SetReceiveCallback(ReceiveCallback);
  }

  // Sends one command the way the waiting handlers do and waits until the
  // reply has been handled and its widget changes have reached the window.
  void sendAndWait(int id, int code, const std::string& data = "") {
    // Created before the send because over TCP the reply is handled inside SendCommand, and a
    // signal raised there must not be lost.
    ResponseEvent.Create();
    // The handler picks its message by CommandId, not by the code sent: id 4242 sent with
    // CMD_RESET shows "Unknown positive response".
    CommandId = id;
    SendCommand(code, reinterpret_cast<const uint8_t*>(data.data()), static_cast<int>(data.size()));
    // A missing reply fails the test here, but the event is still closed below, so the next send
    // starts fresh.
    EXPECT_TRUE(waitFor([] { return ResponseEvent.IsSignalled(); })) << "no reply handled for id " << id;
    // Widget changes made while handling on the receive thread reach the window through the event
    // loop; running it now lets panelText and memoText see them.
    QApplication::processEvents();
    ResponseEvent.Close();
  }

  // A track write as the write test sends it: the track character in
  // TxBuffer[0], then the data.
  void sendWrite(int id, int code, const char* trackAndData) {
    // Clears old bytes so TxBuffer holds only this string; it is passed on as a C string, so just
    // the characters up to its terminator are sent, e.g. four bytes for "1ABC".
    std::memset(TxBuffer, 0, sizeof TxBuffer);
    std::strcpy(TxBuffer, trackAndData);
    sendAndWait(id, code, TxBuffer);
  }
};

// Runs each test once per link, as instantiated below.
class ReplyHandling : public LinkedConsoleTest, public testing::WithParamInterface<Link> {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    // The link is opened only if the console set-up had no fatal failure.
    if (!HasFatalFailure()) openLink(GetParam());
    Form1->PageControl1->setEnabled(true);
  }
};

// Serial only: framing, Esc, unfinished replies and closing the port during a reply's handling are
// exercised on the pseudo-terminal.
class SerialReplyHandling : public LinkedConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    if (!HasFatalFailure()) openLink(Link::Serial);
  }
};

using StatusLine = ConsoleTest;

// Names the two instances Serial and Ethernet in the test output.
INSTANTIATE_TEST_SUITE_P(OverBothLinks, ReplyHandling, testing::Values(Link::Serial, Link::Ethernet),
                         [](const testing::TestParamInfo<Link>& info) {
                           return info.param == Link::Serial ? "Serial" : "Ethernet";
                         });

TEST_P(ReplyHandling, EveryErrorStatusShowsItsMessage) {
  // Messages are compared exactly, trailing blanks included, as for statuses 6 and 10.
  const std::pair<int, const char*> table[] = {
      {3, "Time out while receiving data !!"},
      {4, "Transmission error on receiving data !!"},
      {5, "Command unidentified !!"},
      {6, "Amount of data > 1024  "},
      {7, "Track information error !!"},
      {8, "Card handing error !!"},
      {10, "Card jam !!            "},
      {11, "LRC error !!"},
      {12, "Check error !!"},
      {14, "Parity error !!"},
      {17, "Bit memory overflow !!"},
      {18, "No end sentinel !!"},
      {19, "Card not encoded !!"},
      {20, "Wrong start sentinel !!"},
      {21, "Unexpected end of card !!"},
      {30, "IC Card Block wait time Error !!"},
      {31, "IC Card Parity Error !!"},
      {32, "IC Card Character wait time Error !!"},
      {35, "IC Card PTS confirm Error !!"},
      {36, "Time out !!(Between IC Card and VXP-3100)"},
      {37, "ATR Length over Error !!"},
      {40, "ATR Format Error !!"},
      {41, "IC Card not found !!"},
      {42, "IC Card Power on Error !!"},
      {43, "Data pollution Error !!"},
      {45, "VXP-3100 can't receive ATR !!"},
      {46, "Communication Error with EMV Module(VXP-3100)"},
      {50, "Card not supported, ATMEL IC Card"},
      {51, "ATMEL Card Read/Write Error"},
  };
  for (const auto& [status, message] : table) {
    // The simulator answers each reset with this status; ResponseFlag is cleared first, so its
    // staying 0 shows that a listed error leaves it unraised.
    sim.SetStatusFor("010", status);
    ResponseFlag = 0;
    sendAndWait(1, CMD_RESET);
    EXPECT_EQ(panelText(), message) << "status " << status;
    EXPECT_EQ(ResponseFlag.load(), 0) << "status " << status;
  }
}

TEST_P(ReplyHandling, UnlistedStatusShowsUnknownErrorAndRaisesTheFlag) {
  // Gaps between the listed statuses, and values above them, all fall back to the same text.
  for (int status : {1, 2, 9, 13, 15, 16, 22, 29, 33, 34, 38, 39, 44, 47, 49, 52, 99}) {
    sim.SetStatusFor("010", status);
    ResponseFlag = 0;
    sendAndWait(1, CMD_RESET);
    EXPECT_EQ(panelText(), "Unknown Error !!") << "status " << status;
    EXPECT_EQ(ResponseFlag.load(), 1) << "status " << status;
  }
  // Overrides are dropped so that the raw handler below answers; a negative status also ends as
  // Unknown Error with the flag raised.
  sim.ClearStatusOverrides();
  sim.SetHandler("010", [](const Request&) { return RawReply("-10\n"); });
  ResponseFlag = 0;
  sendAndWait(1, CMD_RESET);
  EXPECT_EQ(panelText(), "Unknown Error !!");
  EXPECT_EQ(ResponseFlag.load(), 1);
}

TEST_P(ReplyHandling, ReadErrorsAreRemappedShownInTheTrackMemoAndCounted) {
  // Read replies are translated before the lookup: status 32, which the table gives as an IC card
  // error, shows here as "Wrong start sentinel !!".
  const std::pair<int, const char*> remap[] = {{32, "Wrong start sentinel !!"},
                                               {24, "No end sentinel !!"},
                                               {20, "Parity error !!"},
                                               {17, "LRC error !!"},
                                               {25, "Card not encoded !!"}};
  int expectedCount = 0;
  for (const auto& [status, message] : remap) {
    // Track "1" in the data sends each error to Memo1 and ErrorCount1, which grows by one per
    // round.
    sim.SetStatusFor("20", status);
    ResponseFlag = 0;
    sendAndWait(20, CMD_READ_INSIDE_MOVE_BACK, "1");
    ++expectedCount;
    EXPECT_EQ(memoText("Memo1"), message) << "status " << status;
    EXPECT_EQ(ErrorCount1.load(), expectedCount);
    EXPECT_EQ(ResponseFlag.load(), 1);
  }
  // Read errors leave the status line alone and count on no other track.
  EXPECT_EQ(panelText(), "Welcome !!");
  EXPECT_EQ(ErrorCount2.load(), 0);
}

TEST_P(ReplyHandling, ReadModeFourErrorIsRemappedLikeTheOtherReads) {
  // Track "2" sends the same remap to Memo2 and ErrorCount2.
  sim.SetStatusFor("18", 32);
  sendAndWait(18, CMD_READ_INSERT_MOVE_BACK, "2");
  EXPECT_EQ(memoText("Memo2"), "Wrong start sentinel !!");
  EXPECT_EQ(ErrorCount2.load(), 1);
  EXPECT_EQ(ResponseFlag.load(), 1);
}

TEST_P(ReplyHandling, WriteErrorIsNotRemappedAndBecomesTheWriteErrorText) {
  // On a write, status 32 skips the read remap and keeps its table text; the status line stays as
  // it was.
  sim.SetStatusFor("21", 32);
  sendWrite(21, CMD_WRITE_INSIDE_MOVE_BACK, "1ABC");
  EXPECT_EQ(WriteErrorText.Get(), "IC Card Character wait time Error !!");
  EXPECT_EQ(WriteErrorFlag.load(), 1);
  EXPECT_EQ(ErrorCount1.load(), 1);
  EXPECT_EQ(ResponseFlag.load(), 1);
  EXPECT_EQ(panelText(), "Welcome !!");
}

TEST_P(ReplyHandling, TimeLoxErrorsCountOnTheTimeLoxTrack) {
  // Track "4" counts on ErrorCountTimeLox and shows in Memo8; status 18 is not one the read remap
  // changes.
  sim.SetStatusFor("26", 18);
  sendAndWait(26, CMD_READ_INSIDE_EJECT_BACK, "4");
  EXPECT_EQ(ErrorCountTimeLox.load(), 1);
  EXPECT_EQ(memoText("Memo8"), "No end sentinel !!");

  // A write on the same track adds to the same count and fills WriteErrorText instead of a memo.
  sim.SetStatusFor("25", 7);
  sendWrite(25, CMD_WRITE_INSERT_EJECT_BACK, "4;1234?");
  EXPECT_EQ(ErrorCountTimeLox.load(), 2);
  EXPECT_EQ(WriteErrorFlag.load(), 1);
  EXPECT_EQ(WriteErrorText.Get(), "Track information error !!");
}

TEST_P(ReplyHandling, PositiveReadShowsTheWholeReplyInItsTrackMemo) {
  // The memo gets the whole reply line: "00", the echoed track character '2' and the data, newline
  // included.
  sim.SetHandler("22", [](const Request& request) { return TextReply(request, 0, ";1234567890?"); });
  sendAndWait(22, CMD_READ_INSERT_EJECT_FRONT, "2");
  EXPECT_EQ(memoText("Memo2"), "002;1234567890?\n");
  EXPECT_EQ(ResponseFlag.load(), 1);
  EXPECT_EQ(ErrorCount2.load(), 0);
}

TEST_P(ReplyHandling, PositiveReadEchoingAnotherCharacterShowsNothingButSignals) {
  // Track character '5' names no memo: every memo stays empty and ResponseFlag stays 0, yet the
  // reply is still signalled.
  sim.SetHandler("28", [](const Request& request) { return TextReply(request, 0, "DATA"); });
  ResponseFlag = 0;
  sendAndWait(28, CMD_READ_INSIDE_MOVE_FRONT, "5");
  EXPECT_EQ(ResponseFlag.load(), 0);
  for (const char* memo : {"Memo1", "Memo2", "Memo3", "Memo8"}) EXPECT_EQ(memoText(memo), "") << memo;
}

TEST_P(ReplyHandling, PositiveWriteRaisesTheFlag) {
  // Track '3' written without error raises ResponseFlag and counts nothing.
  sendWrite(19, CMD_WRITE_INSIDE_EJECT_FRONT, "3123");
  EXPECT_EQ(ResponseFlag.load(), 1);
  EXPECT_EQ(WriteErrorFlag.load(), 0);
  EXPECT_EQ(ErrorCount3.load(), 0);
}

TEST_P(ReplyHandling, HexDumpShowsEachCharacterAsAPairAndABlank) {
  // The raw reply "0003B\n" is six bytes, so the dump is six pairs, each followed by a blank, 18
  // characters; Memo9 shows the reply from its fourth character.
  sim.SetHandler("51", [](const Request&) { return RawReply("0003B\n"); });
  HexDumpFlag = 1;
  sendAndWait(51, CMD_IC_POWER_ON, "0");
  EXPECT_EQ(memoText("Memo10"), "30 30 30 33 42 0A ");
  EXPECT_EQ(memoText("Memo9"), "3B\n");
  // HexDumpFlag lasts for one reply: handling it clears the flag.
  EXPECT_EQ(HexDumpFlag.load(), 0);
  EXPECT_EQ(panelText(), "IC Card Power ON OK!!");
}

TEST_P(ReplyHandling, HexDumpOfALongReplyIsCutToItsBuffer) {
  // The reply is "000", 400 'Z' and a newline, 404 bytes; the dump keeps only 341 bytes, 1023
  // characters, so it ends among the Z's while Memo9 still gets all 400.
  const std::string payload(400, 'Z');
  sim.SetHandler("530", [payload](const Request& request) { return TextReply(request, 0, payload); });
  HexDumpFlag = 1;
  sendAndWait(53, CMD_IC_DIRECT, "00A4");
  const QString dump = memoText("Memo10");
  EXPECT_EQ(dump.size(), 341 * 3);
  EXPECT_TRUE(dump.startsWith("30 30 30 5A ")) << dump.left(24).toStdString();
  EXPECT_TRUE(dump.endsWith("5A ")) << dump.right(12).toStdString();
  EXPECT_EQ(memoText("Memo9"), QString(400, 'Z') + "\n");
  EXPECT_EQ(panelText(), "IC Card Direct Command OK!!");
}

TEST_P(ReplyHandling, VersionShowsTheReplyFromItsFifthCharacter) {
  // 'x' is the reply's fourth character, so the panel starts at the fifth, 'Q', and keeps the
  // newline.
  sim.SetHandler("990", [](const Request& request) { return TextReply(request, 0, "xQMR V1.23"); });
  sendAndWait(99, CMD_VERSION);
  EXPECT_EQ(panelText(), "QMR V1.23\n");
}

TEST_P(ReplyHandling, PositiveRepliesShowTheMessageOfTheirCommand) {
  // Each row sets both the id the handler reads and the code actually sent; the last row's unknown
  // id shows the fallback text.
  struct Row {
    int id;
    int code;
    const char* data;
    const char* message;
  };
  const Row rows[] = {
      {0, CMD_NO_OPERATION, "", "No Operation OK !!"},
      {1, CMD_RESET, "", "Reset OK !!"},
      {4, CMD_START_SENTINEL, "1%", "Start sentinel setting OK !!"},
      {5, CMD_END_SENTINEL, "1?", "End sentinel setting OK !!"},
      {6, CMD_PARITY_BIT, "11", "Set bit sign, including parity OK !!"},
      {7, CMD_REPEAT_COUNT, "1", "Repeat count setting OK !!"},
      {8, CMD_SET_NORM, "I", "Set norm OK !!"},
      {12, CMD_CARD_IN, "", "Card in MSRW OK !!"},
      {13, CMD_LO_CO, "", "LO Co Select OK !!"},
      {14, CMD_HI_CO, "", "HI Co Select OK !!"},
      {15, CMD_EJECT_BACK, "", "Eject Card back OK !!(Please Remove the Card )"},
      {16, CMD_ENTRY_FRONT, "", "Entry Card OK !!"},
      {17, CMD_EJECT_FRONT, "", "Eject Card front OK !!"},
      {41, CMD_WAIT_TIME, "00", "Waiting time setting OK!!"},
      {50, CMD_IC_ENTRY, "", "IC Card Entry OK!!"},
      {51, CMD_IC_POWER_ON, "0", "IC Card Power ON OK!!"},
      {52, CMD_IC_POWER_OFF, "", "IC Card Power OFF OK!!"},
      {53, CMD_IC_DIRECT, "00", "IC Card Direct Command OK!!"},
      {70, CMD_MOVE_BACK, "", "Move Card back OK !!"},
      {71, CMD_MOVE_FRONT, "", "Move Card front OK !!"},
      {80, CMD_ATMEL_READ, "00000010", "ATMEL Card Read OK!!"},
      {81, CMD_ATMEL_POWER_ON, "0", "ATMEL Card Power ON OK!!"},
      {82, CMD_ATMEL_POWER_OFF, "", "ATMEL Card Power OFF OK!!"},
      {88, CMD_ATMEL_WRITE, "0000000100", "ATMEL Card Write OK!!"},
      {3030, CMD_NET_WRITE, "00", "Ethernet Write ok !!"},
      {4242, CMD_RESET, "", "Unknown positive response"},
  };
  for (const Row& row : rows) {
    sendAndWait(row.id, row.code, row.data);
    EXPECT_EQ(panelText(), row.message) << "id " << row.id;
  }
}

TEST_P(ReplyHandling, BitMemoryRepliesFillTheBitMemo) {
  // The id picks the bit window named on the status line.
  const std::pair<int, const char*> windows[] = {{30, "Bits 001-200, Memory of last read..."},
                                                 {31, "Bits 201-400, Memory of last read..."},
                                                 {32, "Bits 401-600, Memory of last read..."},
                                                 {33, "Bits 601-800, Memory of last read..."},
                                                 {34, "Bits 001-800, Memory of last read..."}};
  const int codes[] = {CMD_BITS_001_200, CMD_BITS_201_400, CMD_BITS_401_600, CMD_BITS_601_800,
                       CMD_BITS_001_800};
  for (int i = 0; i < 5; ++i) {
    // 41 characters whose middle digit changes each round, so text left over from an earlier round
    // cannot match.
    const std::string bits = std::string(20, '0') + std::to_string(i) + std::string(20, '1');
    // CommandPrefix gives the simulator's key for each code.
    sim.SetHandler(CommandPrefix(codes[i]), [bits](const Request& request) { return TextReply(request, 0, bits); });
    sendAndWait(windows[i].first, codes[i]);
    EXPECT_EQ(panelText(), windows[i].second);
    // Memo4 gets the whole reply, with "000" before the bits.
    EXPECT_EQ(memoText("Memo4").toStdString(), "000" + bits + "\n");
  }
}

TEST_P(ReplyHandling, BootJumpEntersDownloadModeButtonsAndBinaryFraming) {
  // Download mode swaps the buttons (boot off; file, app and boot version on) and sets BootMode
  // and FramingMode to 1.
  sendAndWait(2, CMD_BOOT_JUMP);
  EXPECT_EQ(panelText(), "F/W Down Load mode Ok");
  EXPECT_FALSE(Form1->btnBoot->isEnabled());
  EXPECT_TRUE(Form1->btnFile->isEnabled());
  EXPECT_TRUE(Form1->btnApp->isEnabled());
  EXPECT_TRUE(Form1->btnBootVer->isEnabled());
  EXPECT_EQ(BootMode.load(), 1);
  EXPECT_EQ(FramingMode.load(), 1);
}

TEST_P(ReplyHandling, NetworkSettingsReadBackFillsTheEdits) {
  // Fields in order: six MAC bytes, then IP, gateway, subnet and DNS as eight hex digits each,
  // then a four-digit port.
  sim.SetHandler("031", [](const Request& request) {
    return TextReply(request, 0, "0011223344aa" "c0A80001" "0A010201" "FFFFFF00" "0A010202" "0BB9");
  });
  sendAndWait(3031, CMD_NET_READ, "3F");
  EXPECT_EQ(panelText(), "Ethernet Read ok !!");
  const char* expected[][2] = {
      {"eMac1", "00"},     {"eMac2", "11"},     {"eMac3", "22"},    {"eMac4", "33"},
      {"eMac5", "44"},     {"eMac6", "aa"},     {"eIP1", "192"},    {"eIP2", "168"},
      {"eIP3", "0"},       {"eIP4", "1"},       {"eGate1", "10"},   {"eGate2", "1"},
      {"eGate3", "2"},     {"eGate4", "1"},     {"eSubnet1", "255"}, {"eSubnet2", "255"},
      {"eSubnet3", "255"}, {"eSubnet4", "0"},   {"eDns1", "10"},    {"eDns2", "1"},
      {"eDns3", "2"},      {"eDns4", "2"},      {"eEPort", "3001"},
  };
  for (const auto& [name, text] : expected) {
    EXPECT_EQ(Form1->findChild<QLineEdit*>(name)->text(), text) << name;
  }
}

// Closing the link while a read or write test command is pending is no card
// error: the text goes to the status line and nothing is counted.
TEST_F(StatusLine, LinkClosedDuringAPendingReadIsShownNotCounted) {
  // No link is open: CommandId 22 with '2' at ReplyBuffer[2] stands for a pending track 2 read
  // when the click closes a port.
  CommandId = 22;
  ReplyBuffer[2] = '2';
  Form1->BitBtn8->click();
  EXPECT_EQ(ErrorCount2.load(), 0);
  EXPECT_EQ(memoText("Memo2"), "");
  EXPECT_EQ(panelText(), "Ethernet port Closed...");
}

TEST_F(StatusLine, LinkClosedDuringAPendingWriteIsNoWriteError) {
  // CommandId 23 with '3' in TxBuffer[0] stands for a pending track 3 write.
  CommandId = 23;
  std::memset(TxBuffer, 0, sizeof TxBuffer);
  TxBuffer[0] = '3';
  WriteErrorFlag = 0;
  Form1->BitBtn2->click();
  EXPECT_EQ(ErrorCount3.load(), 0);
  EXPECT_EQ(WriteErrorFlag.load(), 0);
  EXPECT_EQ(panelText(), "Com port Closed...");
}

// A reply that begins but never ends is no reply: the status line says so
// instead of reporting the command as done, and the waiting handler is still
// released.
TEST_F(SerialReplyHandling, UnfinishedReplyIsShownAsNoReplyAndStillSignals) {
  // "00" with no newline never completes a reply.
  sim.SetHandler("010", [](const Request&) { return RawReply("00"); });
  sendAndWait(1, CMD_RESET);
  EXPECT_EQ(panelText(), "No reply from the reader !!");
  EXPECT_EQ(ResponseFlag.load(), 0);
}

// Esc pressed while the link waits for a reply's first byte abandons the
// wait; that too is said on the status line, and the handler is released.
// In frame mode the bytes before a frame's start are noise, so the wait for
// the first byte goes on after them and sees the key.
TEST_F(SerialReplyHandling, EscBeforeTheFirstByteIsShownAsAbandoned) {
  // No command is sent: CommandId and the event are set by hand, and the link is left waiting for
  // a first byte.
  FramingMode = 1;
  ResponseEvent.Create();
  CommandId = 1;
  QTest::keyClick(Form1, Qt::Key_Escape);
  // These bytes start no frame; they are sent after the key, so the wait has to see the key past
  // them.
  sim.SendRaw("??");
  ASSERT_TRUE(waitFor([] { return ResponseEvent.IsSignalled(); }));
  QApplication::processEvents();
  ResponseEvent.Close();
  EXPECT_EQ(panelText(), "Reply abandoned (Esc) !!");
  EXPECT_EQ(ResponseFlag.load(), 0);
}

TEST_F(SerialReplyHandling, BootVersionFrameShowsTheReplyFromItsSecondByte) {
  // The frame's first byte 'V' is dropped; endsWith allows for any text the panel puts before the
  // rest.
  sim.SetFrameHandler([](const Request&) { return readersim::FrameReply("VBOOT 2.05"); });
  FramingMode = 1;
  const uint8_t version = 'V';
  ResponseEvent.Create();
  CommandId = 100;
  SendCommand(CMD_RAW_FRAME, &version, 1);
  ASSERT_TRUE(waitFor([] { return ResponseEvent.IsSignalled(); }));
  QApplication::processEvents();
  ResponseEvent.Close();
  EXPECT_TRUE(panelText().endsWith("BOOT 2.05")) << panelText().toStdString();
}

TEST_F(SerialReplyHandling, EjectBackRegistersTheCallbackAgainAndRepliesKeepComing) {
  // After an eject back the receive callback is registered again, and the reset that follows must
  // still be handled.
  sendAndWait(15, CMD_EJECT_BACK);
  EXPECT_EQ(panelText(), "Eject Card back OK !!(Please Remove the Card )");
  sendAndWait(1, CMD_RESET);
  EXPECT_EQ(panelText(), "Reset OK !!");
}

// The port closed from inside a reply's handling on the GUI thread (as a click
// in a network reply's may) while the receive thread waits its turn: it ends.
// Against a reader that answers at once, then one behind a paced line.
TEST_F(SerialReplyHandling, CloseFromInsideAHandlingWhileTheReceiveThreadWaitsItsTurnEnds) {
  for (const bool paced : {false, true}) {
    SCOPED_TRACE(paced ? "paced" : "at once");
    readersim::Faults pacing;
    pacing.pacedAtLineSpeed = paced;
    sim.SetFaults(pacing);
    sim.ClearRequests();
    if (paced) openLink(Link::Serial);  // the first round closed it
    // Makes the simulator answer the version request late.
    sim.AddReplyFault(readersim::LateReply("990", 1, 300));
    SendCommand(CMD_VERSION, nullptr, 0);
    SendCommand(CMD_RESET, nullptr, 0);
    // The :: picks the global ReplyHandling type, not this file's fixture of the same name; held
    // for the rest of the round, it keeps the receive thread waiting its turn.
    const ::ReplyHandling held(CommandsSent(), platform::TickCount64(), '0');  // Version's turn
    ASSERT_EQ(held.fit(), ReplyFit::Taken);
    ASSERT_TRUE(sim.WaitForRequests(2, 5000));
    std::this_thread::sleep_for(std::chrono::milliseconds(600));  // Version's reply came, as Reset's
    const auto start = std::chrono::steady_clock::now();
    // The close has to return within two seconds while the turn is still held.
    CloseSerialPort();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  }
}

}  // namespace
