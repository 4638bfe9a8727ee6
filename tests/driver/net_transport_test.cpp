// The TCP/IP transport against the reader simulator and loopback sockets.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "TRKDRV32.h"
#include "loopback_listener.h"
#include "net_transport.h"
#include "platform/message_pump.h"
#include "platform/tick.h"
#include "reader_sim.h"
#include "session.h"

namespace {

// This bounds every wait on the simulator or on a socket, so a peer that hangs fails a test after
// 5 s instead of blocking it.
constexpr int kWaitMs = 5000;

int64_t msSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

// This handles command "080". The reply carries echo '0', so the received line starts "000":
// status 00, then the echo.
readersim::Reply plainReply(const readersim::Request&) {
  readersim::Reply reply;
  reply.echo = '0';
  return reply;
}

class NetTransportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim_.SetHandler("080", plainReply);
    port_ = sim_.StartTcp();
    // A port of 0 means the simulator did not start.
    ASSERT_NE(port_, 0);
    // A sock of -1 marks the session as unconnected; TearDown checks it before calling NetClose.
    session_->sock = -1;
  }
  void TearDown() override {
    if (session_->sock >= 0) NetClose(session_.get());
    // Some tests swap the tick source, so it is reset after each one.
    platform::SetTickSource(nullptr);
  }
  // Receives until `wanted` is in the reply or the wait is over.
  std::string receiveUntil(char wanted) {
    std::string reply;
    const auto start = std::chrono::steady_clock::now();
    while (reply.find(wanted) == std::string::npos && msSince(start) < kWaitMs) {
      char buffer[64];
      const int count = NetReceive(session_.get(), buffer, sizeof buffer);
      // A negative count means the connection is lost, and waiting on would only burn the time
      // limit.
      if (count < 0) break;
      reply.append(buffer, static_cast<size_t>(count));
      // A count of 0 means nothing was waiting, since NetReceive returns at once. The 2 ms sleep
      // keeps the loop from spinning.
      if (count == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return reply;
  }

  readersim::ReaderSim sim_;
  uint16_t port_ = 0;
  std::unique_ptr<SessionRecord> session_ = NewSessionRecord();
};

TEST_F(NetTransportTest, ALineAndItsReplyOverADottedAddress) {
  // NetOpenConn and NetSend return 1 on success and 0 on failure. The last argument, 10, is the
  // connect time-out in seconds; AConnectNobodyAnswersFailsAfterTheTimeOut sees at least 10000
  // ticks pass for it.
  ASSERT_EQ(NetOpenConn(session_.get(), "127.0.0.1", port_, 10), 1);
  EXPECT_GE(session_->sock, 0);
  ASSERT_EQ(NetSend(session_.get(), "080B\r\n", 6), 1);
  ASSERT_TRUE(sim_.WaitForRequests(1, kWaitMs));
  EXPECT_EQ(sim_.Requests().at(0).line, "080B");
  EXPECT_EQ(receiveUntil('\n').substr(0, 3), "000");
  EXPECT_EQ(NetCheckAborted(session_.get()), 0);
}

// The loopback network holds every 127.x.y.z, so listeners there show which
// address a host text was read as.
TEST_F(NetTransportTest, MissingFieldsOfADottedAddressAreZero) {
  LoopbackListener network("127.0.0.0");
  ASSERT_EQ(NetOpenConn(session_.get(), "127.0.0", network.Port(), 10), 1);
  EXPECT_GE(network.Accept(kWaitMs), 0);
}

TEST_F(NetTransportTest, AddressFieldsAreTakenModulo256) {
  LoopbackListener listener("127.0.0.44");
  ASSERT_EQ(NetOpenConn(session_.get(), "127.0.0.300", listener.Port(), 10), 1);
  EXPECT_GE(listener.Accept(kWaitMs), 0);
}

// An empty text or "0" reads as 0.0.0.0, which names no reader; it must not
// reach a listener on this machine (a connect to it would land on 127.0.0.1).
TEST_F(NetTransportTest, TheAnyAddressIsRefused) {
  LoopbackListener listener;
  for (const char* host : {"", "0", "0.0.0.0"}) {
    EXPECT_EQ(NetOpenConn(session_.get(), host, listener.Port(), 10), 0) << '"' << host << '"';
    EXPECT_EQ(session_->sock, -1);
  }
  // A wait of 0 returns -1 when no connection is pending, which shows that none of the three
  // attempts got through.
  EXPECT_EQ(listener.Accept(0), -1);
}

TEST_F(NetTransportTest, NothingWaitingIsZeroNotFailure) {
  ASSERT_EQ(NetOpenConn(session_.get(), "127.0.0.1", port_, 10), 1);
  char buffer[16];
  // A connected socket with nothing buffered reads 0, as does a zero-length buffer; -1 is kept for
  // a lost connection.
  EXPECT_EQ(NetReceive(session_.get(), buffer, sizeof buffer), 0);
  EXPECT_EQ(NetReceive(session_.get(), buffer, 0), 0);
}

TEST_F(NetTransportTest, HostNamesAreLookedUp) {
  ASSERT_EQ(NetOpenConn(session_.get(), "localhost", port_, 10), 1);
  ASSERT_EQ(NetSend(session_.get(), "080B\r\n", 6), 1);
  EXPECT_TRUE(sim_.WaitForRequests(1, kWaitMs));
}

TEST_F(NetTransportTest, AConnectRefusedFails) {
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(NetOpenConn(session_.get(), "127.0.0.1", UnusedLoopbackPort(), 10), 0);
  EXPECT_EQ(session_->sock, -1);
  // The connect is refused outright, so it must end long before the 10 s time-out would.
  EXPECT_LT(msSince(start), 9000) << "the refusal is known at once";
}

uint64_t fastTicks() {
  using namespace std::chrono;
  // The tick clock runs 50 times faster than real time, so 10000 ticks pass in 200 ms.
  return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() * 50);
}

TEST_F(NetTransportTest, AConnectNobodyAnswersFailsAfterTheTimeOut) {
  // A listener whose backlog is full drops further connection requests.
  int full = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(bind(full, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(getsockname(full, reinterpret_cast<sockaddr*>(&address), &length), 0);
  // With a backlog of 0, the filler's connection fills the queue. The driver's SYN then goes
  // unanswered, and only the time-out can end its connect.
  ASSERT_EQ(listen(full, 0), 0);
  int filler = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_EQ(connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  platform::SetTickSource(fastTicks);  // ten seconds pass in 200 ms
  const uint32_t startTick = platform::TickCount();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(NetOpenConn(session_.get(), "127.0.0.1", ntohs(address.sin_port), 10), 0);
  // At least 10000 ticks passed in under 5000 real milliseconds, so the wait was counted on
  // platform::TickCount, not on the wall clock.
  EXPECT_GE(platform::TickCount() - startTick, 10000u);
  EXPECT_LT(msSince(start), 5000);
  EXPECT_EQ(session_->sock, -1);
  close(filler);
  close(full);
}

// The counter is a global because the pump hook is a plain function with no captured state.
int pumps = 0;
void countPump() { ++pumps; }

TEST_F(NetTransportTest, ASendTheSocketCannotTakeAtOnceWaitsAndPumps) {
  LoopbackListener listener;
  ASSERT_EQ(NetOpenConn(session_.get(), "127.0.0.1", listener.Port(), 10), 1);
  const int peer = listener.Accept(kWaitMs);
  ASSERT_GE(peer, 0);
  // 8 MiB is more than the socket buffers take at once, so NetSend must wait while the reader
  // thread drains the data, pumping messages in the meantime.
  const std::string data(8 << 20, 'd');
  std::string received;
  std::thread reader([&] {
    char buffer[65536];
    while (received.size() < data.size()) {
      ssize_t n = recv(peer, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      received.append(buffer, static_cast<size_t>(n));
    }
  });
  platform::SetMessagePumpHook(countPump);
  pumps = 0;
  EXPECT_EQ(NetSend(session_.get(), data.data(), static_cast<int>(data.size())), 1);
  // The hook is removed before the join, so nothing after the send is counted.
  platform::SetMessagePumpHook(nullptr);
  reader.join();
  EXPECT_GT(pumps, 0);
  EXPECT_EQ(received.size(), data.size());
  close(peer);
}

TEST_F(NetTransportTest, ASessionWithoutASocketCannotSend) {
  EXPECT_EQ(NetSend(session_.get(), "080B\r\n", 6), 0);
  // A session without a socket reports 1 from NetCheckAborted.
  EXPECT_EQ(NetCheckAborted(session_.get()), 1);
}

TEST_F(NetTransportTest, AClosedConnectionIsReportedLost) {
  LoopbackListener listener;
  ASSERT_EQ(NetOpenConn(session_.get(), "127.0.0.1", listener.Port(), 10), 1);
  const int peer = listener.Accept(kWaitMs);
  ASSERT_GE(peer, 0);
  close(peer);
  EXPECT_EQ(receiveUntil('\n'), "");
  char buffer[8];
  // Once the empty read has drained the stream, the peer's close shows up as -1.
  EXPECT_EQ(NetReceive(session_.get(), buffer, sizeof buffer), -1) << "the reader closed the connection";
  // Bytes sent to a closed peer are answered with a reset.
  NetSend(session_.get(), "000\r\n", 5);
  const auto start = std::chrono::steady_clock::now();
  // The reset arrives later, so NetCheckAborted is polled for up to kWaitMs.
  while (NetCheckAborted(session_.get()) == 0 && msSince(start) < kWaitMs) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(NetCheckAborted(session_.get()), 1);
}

TEST_F(NetTransportTest, TcpSessionOpenAndClose) {
  // The session keeps isTcp 1, the port, the time-out in milliseconds (4 s becomes 4000) and port
  // index 0. FindSession maps the handle back to that session.
  const int32_t handle = MagTcpIpOpen("127.0.0.1", port_, 0, 4);
  ASSERT_GT(handle, 0);
  SessionRecord* session = FindSession(handle);
  EXPECT_EQ(session->isTcp, 1);
  EXPECT_EQ(session->tcpPort, port_);
  EXPECT_EQ(session->timeoutMs, 4000);
  EXPECT_EQ(session->portIndex, 0);
  EXPECT_EQ(NetSend(session, "080B\r\n", 6), 1);
  EXPECT_TRUE(sim_.WaitForRequests(1, kWaitMs));
  EXPECT_EQ(MagClose(handle), MRW_OK);
  // A refused connect makes the open return 0 instead of a handle.
  EXPECT_EQ(MagTcpIpOpen("127.0.0.1", UnusedLoopbackPort(), 0, 4), 0);
}

}  // namespace
