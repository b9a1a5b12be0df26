// IrcSocket over real sockets: a loopback peer that sends chosen bytes in
// chosen pieces, and the real ngircd of the lobby.
#include <gtest/gtest.h>

#include <QHostAddress>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "irc/commands.h"
#include "irc/message.h"
#include "irc/net/irc_socket.h"
#include "support/ngircd_server.h"
#include "irc/nick.h"

namespace {

using namespace qv::irc;

constexpr int Wait = 10000;  // ms; only reached when something is missing

// The socket under test with everything it reported.
struct Recorder {
  IrcSocket socket;
  std::vector<std::string> lines;
  int connects = 0, disconnects = 0;
  std::vector<QString> errors;

  Recorder() {
    QObject::connect(&socket, &IrcSocket::lineReceived, [this](const std::string& l) { lines.push_back(l); });
    QObject::connect(&socket, &IrcSocket::connected, [this] { ++connects; });
    QObject::connect(&socket, &IrcSocket::disconnected, [this] { ++disconnects; });
    QObject::connect(&socket, &IrcSocket::error, [this](const QString& e) { errors.push_back(e); });
  }
  // Waits for a received line that parses and satisfies `wanted`.
  const std::string* waitFor(const std::function<bool(const Message&)>& wanted) {
    std::size_t next = 0;
    const std::string* found = nullptr;
    (void)QTest::qWaitFor(
        [&] {
          for (; next < lines.size() && !found; ++next) {
            const auto m = parseLine(lines[next]);
            if (m && wanted(*m)) found = &lines[next];
          }
          return found != nullptr;
        },
        Wait);
    return found;
  }
  const std::string* waitForNumeric(int numeric) {
    return waitFor([numeric](const Message& m) { return m.numeric() == numeric; });
  }
};

// A loopback peer standing in for the server, to send exact bytes.
class Peer {
 public:
  Peer() { server_.listen(QHostAddress::LocalHost, 0); }
  std::uint16_t port() const { return server_.serverPort(); }
  bool accept() {
    if (!server_.hasPendingConnections() && !server_.waitForNewConnection(Wait)) return false;
    client_.reset(server_.nextPendingConnection());
    return client_ != nullptr;
  }
  void send(const QByteArray& bytes) {
    client_->write(bytes);
    client_->flush();
  }
  QByteArray received() {
    client_->waitForReadyRead(200);
    received_ += client_->readAll();
    return received_;
  }
  void close() { client_->disconnectFromHost(); }

 private:
  QTcpServer server_;
  std::unique_ptr<QTcpSocket> client_;
  QByteArray received_;
};

TEST(IrcSocketPeer, HandsOutEveryCompleteLineAtOnceWhateverTheReadsAre) {
  Peer peer;
  Recorder r;
  r.socket.connectTo("127.0.0.1", peer.port());
  ASSERT_TRUE(peer.accept());
  ASSERT_TRUE(QTest::qWaitFor([&] { return r.connects == 1; }, Wait));

  // A PING split over two reads is one line, handed out with the second.
  peer.send("PING :ab");
  QTest::qWait(100);
  EXPECT_TRUE(r.lines.empty());
  // The rest, a line ended by LF alone and the start of a third in one read:
  // both complete lines come out now, not when a read happens to end in LF.
  peer.send("c\r\n:bob^1480fdsa!~pc@127.0.0.3 PRIVMSG #qvrtpl :kantekst:hi\n:irc 366 x #qvrtpl :E");
  ASSERT_TRUE(QTest::qWaitFor([&] { return r.lines.size() == 2; }, Wait));
  EXPECT_EQ(r.lines[0], "PING :abc");
  EXPECT_EQ(r.lines[1], ":bob^1480fdsa!~pc@127.0.0.3 PRIVMSG #qvrtpl :kantekst:hi");
  peer.send("nd\r");
  peer.send("\n");
  ASSERT_TRUE(QTest::qWaitFor([&] { return r.lines.size() == 3; }, Wait));
  EXPECT_EQ(r.lines[2], ":irc 366 x #qvrtpl :End");

  // Only the incomplete tail is bounded: a runaway line is dropped whole and
  // the lines after it still arrive.
  peer.send(QByteArray(20000, 'x'));
  peer.send("\r\nPING :after\r\n");
  ASSERT_TRUE(QTest::qWaitFor([&] { return r.lines.size() == 4; }, Wait));
  EXPECT_EQ(r.lines[3], "PING :after");
  EXPECT_EQ(r.socket.droppedLongLines(), 1u);

  peer.close();
  ASSERT_TRUE(QTest::qWaitFor([&] { return r.disconnects == 1; }, Wait));
  EXPECT_TRUE(r.errors.empty()) << "a closed connection is not an error";
  EXPECT_FALSE(r.socket.send(*namesLine("#qvrtpl"))) << "nothing is sent when closed";
}

TEST(IrcSocketPeer, SendsOneLineWithItsCrAndRefusesWhatTheServerWouldNotTake) {
  Peer peer;
  Recorder r;
  EXPECT_FALSE(r.socket.send("nick early\r")) << "not connected yet";
  r.socket.connectTo("127.0.0.1", peer.port());
  ASSERT_TRUE(peer.accept());
  ASSERT_TRUE(QTest::qWaitFor([&] { return r.connects == 1; }, Wait));

  const std::string longest = "privmsg x :" + std::string(MaxLineBytes - 11, 'y');
  struct Case {
    std::string line;
    bool sent;
  };
  const std::vector<Case> cases = {
      {"nick alice^1500fdsa\r", true},
      {"join #qvrtpl", true},  // the CR is added
      {longest + "\r", true},
      {longest + "y\r", false},  // 511 bytes before the CR
      {std::string(5000, 'z'), false},
      {"privmsg x :a\nquit :b\r", false},  // would smuggle a second command
      {std::string("privmsg x :a\0b\r", 15), false},
      {"\r", false},
  };
  for (const Case& c : cases) EXPECT_EQ(r.socket.send(c.line), c.sent) << c.line.substr(0, 40);
  EXPECT_EQ(r.socket.refusedLines(), 6u);  // with the one before connecting

  const QByteArray expected = QByteArray("nick alice^1500fdsa\rjoin #qvrtpl\r") + QByteArray::fromStdString(longest) + "\r";
  ASSERT_TRUE(QTest::qWaitFor([&] { return peer.received().size() >= expected.size(); }, Wait));
  EXPECT_EQ(peer.received(), expected);
}

TEST(IrcSocketPeer, AFailedConnectOrABadBindAddressIsOneError) {
  Recorder refused;
  QTcpServer closed;
  closed.listen(QHostAddress::LocalHost, 0);
  const std::uint16_t port = closed.serverPort();
  closed.close();
  refused.socket.connectTo("127.0.0.1", port);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !refused.errors.empty(); }, Wait));
  QTest::qWait(50);
  EXPECT_EQ(refused.errors.size(), 1u);
  EXPECT_EQ(refused.connects, 0);
  EXPECT_EQ(refused.disconnects, 0);

  for (const QString& bind : {QString("not-an-address"), QString("192.0.2.77")}) {
    Peer peer;
    Recorder r;
    r.socket.connectTo("127.0.0.1", peer.port(), bind);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !r.errors.empty(); }, Wait)) << bind.toStdString();
    EXPECT_TRUE(r.errors[0].contains(bind)) << r.errors[0].toStdString();
    EXPECT_EQ(r.connects, 0);
  }
}

class IrcSocketNgircd : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server_.running()) << "ngircd did not start"; }
  std::uint16_t port() const { return server_.port(); }

  // Registers `nick` and waits for the welcome.
  void registerAs(Recorder& r, const PlayerNick& nick) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return r.connects == 1; }, Wait));
    ASSERT_TRUE(r.socket.send(userLine("Desk-PC")));
    ASSERT_TRUE(r.socket.send(*nickLine(nick.ircNick())));
    ASSERT_TRUE(r.waitForNumeric(1)) << "no welcome for " << nick.ircNick();
  }

 private:
  qv::test::NgircdServer server_;
};

TEST_F(IrcSocketNgircd, ABindAddressIsTheHostTheServerShows) {
  const PlayerNick alice{"alice", 1500, false};
  Recorder r;
  r.socket.connectTo("127.0.0.1", port(), "127.0.0.2");
  registerAs(r, alice);
  ASSERT_TRUE(r.socket.send(*privmsgLine(alice.ircNick(), "hostas?:1")));
  const std::string* echo = r.waitFor([](const Message& m) { return hasKeyword(m, "hostas?:"); });
  ASSERT_TRUE(echo);
  EXPECT_EQ(parseLine(*echo)->userAndHost(), "~desk-pc@127.0.0.2");
}

TEST_F(IrcSocketNgircd, ALineTooLongIsNeverSentAndTheConnectionStays) {
  const PlayerNick alice{"alice", 1500, false};
  const PlayerNick bob{"bob-b", 1480, false};
  Recorder watcher;
  watcher.socket.connectTo("127.0.0.1", port());
  registerAs(watcher, alice);
  ASSERT_TRUE(watcher.socket.send(*joinLine("#qvrtpl")));
  ASSERT_TRUE(watcher.waitForNumeric(366));

  Recorder r;
  r.socket.connectTo("localhost", port());
  registerAs(r, bob);
  ASSERT_TRUE(r.socket.send(*joinLine("#qvrtpl")));
  ASSERT_TRUE(r.waitForNumeric(366));
  // The server would drop a client for it.
  EXPECT_FALSE(r.socket.send("privmsg #qvrtpl :" + std::string(600, 'y') + "\r"));
  ASSERT_TRUE(r.socket.send(*namesLine("#qvrtpl")));
  EXPECT_TRUE(r.waitFor([](const Message& m) { return m.numeric() == 366; }));
  EXPECT_EQ(r.disconnects, 0) << "still connected";

  // A quit written just before a graceful close reaches the server.
  ASSERT_TRUE(r.socket.send(quitLine("bye")));
  r.socket.disconnectGracefully();
  ASSERT_TRUE(QTest::qWaitFor([&] { return r.disconnects == 1; }, Wait));
  const std::string* quit = watcher.waitFor([](const Message& m) { return m.is("QUIT"); });
  ASSERT_TRUE(quit);
  EXPECT_EQ(parseLine(*quit)->nick, bob.ircNick());
  EXPECT_EQ(parseLine(*quit)->trailing(), "\"bye\"");
}

}  // namespace
