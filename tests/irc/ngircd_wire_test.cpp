// The cutter, parser and line builders against the real ngircd of the lobby
// (scripts/ngircd.sh on a free loopback port): lines ending in one CR are
// taken, the longest line the builders make is accepted (one byte more with
// CR LF gets a client dropped), a text cannot smuggle a second command, and what the
// server sends back parses as the fields the lobby relies on.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "irc/commands.h"
#include "irc/line_cutter.h"
#include "irc/message.h"
#include "irc/nick.h"
#include "support/files.h"

namespace {

using namespace qv::irc;
using std::chrono::steady_clock;

// Long enough for a loaded machine; only ever reached when a reply is missing.
constexpr auto ReplyWait = std::chrono::seconds(10);

int freePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), size);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(fd);
  return ntohs(address.sin_port);
}

// One raw client: writes built lines, reads lines through the cutter.
class Client {
 public:
  explicit Client(int port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~Client() { ::close(fd_); }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  bool connected() const { return connected_; }
  bool closed() const { return closed_; }

  void send(const std::string& line) { ASSERT_EQ(::write(fd_, line.data(), line.size()), static_cast<ssize_t>(line.size())); }
  void send(const std::optional<std::string>& line) {
    ASSERT_TRUE(line);
    send(*line);
  }

  // Reads until a parsed line satisfies `wanted`; every line read is kept.
  std::optional<std::string> waitFor(const std::function<bool(const Message&)>& wanted) {
    const auto deadline = steady_clock::now() + ReplyWait;
    while (true) {
      while (next_ < lines_.size()) {
        const std::string& line = lines_[next_++];
        const auto message = parseLine(line);
        EXPECT_TRUE(message) << "the server sent an unparsable line: " << line;
        if (message && wanted(*message)) return line;
      }
      if (closed_ || steady_clock::now() > deadline) return std::nullopt;
      pollfd poller{fd_, POLLIN, 0};
      if (::poll(&poller, 1, 100) <= 0) continue;
      char buffer[700];  // small reads: lines arrive split across them
      const ssize_t got = ::read(fd_, buffer, sizeof buffer);
      if (got <= 0) {
        closed_ = true;
        continue;
      }
      cutter_.feed(std::string_view(buffer, static_cast<std::size_t>(got)), lines_);
    }
  }
  std::optional<std::string> waitForNumeric(int numeric) {
    return waitFor([numeric](const Message& m) { return m.numeric() == numeric; });
  }
  std::optional<std::string> waitForCommand(const char* command) {
    return waitFor([command](const Message& m) { return m.is(command); });
  }
  // Whether the server has dropped this client (it answers ERROR, then closes).
  bool dropped() { return waitForCommand("ERROR").has_value() || closed_; }

  void registerAs(const PlayerNick& nick, const char* computer) {
    send(userLine(computer));
    send(nickLine(nick.ircNick()));
    ASSERT_TRUE(waitForNumeric(1)) << "no welcome for " << nick.ircNick();
  }

 private:
  int fd_;
  bool connected_ = false;
  bool closed_ = false;
  LineCutter cutter_;
  std::vector<std::string> lines_;
  std::size_t next_ = 0;
};

class NgircdWire : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(state_.path().empty());
    port_ = freePort();
    const std::string command = std::string("'") + QV_NGIRCD_SCRIPT + "' " + std::to_string(port_) + " '" +
                                state_.path().string() + "'";
    FILE* script = ::popen(command.c_str(), "r");
    ASSERT_NE(script, nullptr);
    char pid[32] = {};
    const bool read = std::fgets(pid, sizeof pid, script) != nullptr;
    ASSERT_EQ(::pclose(script), 0) << "ngircd did not start";
    ASSERT_TRUE(read);
    pid_ = std::stoi(pid);
  }
  void TearDown() override {
    if (pid_ > 0) ::kill(pid_, SIGTERM);
  }
  int port() const { return port_; }

 private:
  qv::test::TempDir state_{"qv-ngircd"};
  int port_ = 0;
  int pid_ = 0;
};

const PlayerNick Alice{"alice", 1500, false};
const PlayerNick Bob{"bob-b", 1480, false};

TEST_F(NgircdWire, RegistersJoinsAndLearnsItsOwnHost) {
  Client client(port());
  ASSERT_TRUE(client.connected());
  client.registerAs(Alice, "Desk-PC");
  client.send(joinLine("#qvrtpl"));
  const auto names = client.waitForNumeric(353);
  ASSERT_TRUE(names);
  const auto namesMessage = parseLine(*names);
  EXPECT_EQ(namesMessage->param(2), "#qvrtpl");
  EXPECT_EQ(namesMessage->trailing(), "@" + Alice.ircNick());
  EXPECT_EQ(parseNamesEntry(namesMessage->trailing()), Alice);
  ASSERT_TRUE(client.waitForNumeric(366));

  client.send(privmsgLine(Alice.ircNick(), "hostas?:1"));
  const auto echo = client.waitFor([](const Message& m) { return hasKeyword(m, "hostas?:"); });
  ASSERT_TRUE(echo);
  const auto message = parseLine(*echo);
  EXPECT_TRUE(isPrivmsgTo(*message, Alice.ircNick()));
  EXPECT_TRUE(isFrom(*message, Alice.ircNick()));
  EXPECT_EQ(message->userAndHost(), "~desk-pc@127.0.0.1");
  EXPECT_EQ(parseIrcNick(message->nick), Alice);
}

TEST_F(NgircdWire, TheLongestBuiltLineIsAcceptedOneByteMoreIsNot) {
  Client client(port());
  client.registerAs(Alice, "pc");
  // A text far over the limit is cut to 510 bytes, and the server relays it.
  client.send(privmsgLine(Alice.ircNick(), "kantekstpriv:" + std::string(900, 'x')));
  const auto relayed = client.waitFor([](const Message& m) { return hasKeyword(m, "kantekstpriv:"); });
  ASSERT_TRUE(relayed);
  EXPECT_GT(keywordArgument(*parseLine(*relayed)).size(), 400u);
  client.send(namesLine("#qvrtpl"));
  EXPECT_TRUE(client.waitForNumeric(366)) << "still connected";

  // The bound is the server's own for a line ended by CR LF: 510 bytes pass,
  // one more and the server drops the client.
  Client other(port());
  other.registerAs(Bob, "pc");
  const std::string line = *privmsgLine(Bob.ircNick(), std::string(600, 'y'));
  other.send(line + "\n");
  ASSERT_TRUE(other.waitFor([](const Message& m) { return m.is("PRIVMSG"); })) << "510 bytes and CR LF relayed";
  other.send(line.substr(0, line.size() - 1) + "y\r\n");
  EXPECT_TRUE(other.dropped());
}

TEST_F(NgircdWire, ATextCannotSmuggleASecondCommand) {
  Client alice(port());
  alice.registerAs(Alice, "pc");
  Client bob(port());
  bob.registerAs(Bob, "pc");
  alice.send(joinLine("#qvrtpl"));
  ASSERT_TRUE(alice.waitForNumeric(366));
  bob.send(joinLine("#qvrtpl"));
  ASSERT_TRUE(bob.waitForNumeric(366));
  ASSERT_TRUE(alice.waitForCommand("JOIN"));

  // Were CR LF passed through, "quit" would end Bob's connection.
  bob.send(privmsgLine("#qvrtpl", "kantekst:hi\r\nquit :gone\r\nprivmsg #qvrtpl :second"));
  const auto chat = alice.waitForCommand("PRIVMSG");
  ASSERT_TRUE(chat);
  EXPECT_EQ(parseLine(*chat)->trailing(), "kantekst:hi  quit :gone  privmsg #qvrtpl :second");
  bob.send(namesLine("#qvrtpl"));
  EXPECT_TRUE(bob.waitForNumeric(366)) << "Bob is still connected";
}

TEST_F(NgircdWire, AHostileQuitReasonIsAQuitAndNothingElse) {
  Client alice(port());
  alice.registerAs(Alice, "pc");
  Client bob(port());
  bob.registerAs(Bob, "pc");
  alice.send(joinLine("#qvrtpl"));
  ASSERT_TRUE(alice.waitForNumeric(366));
  bob.send(joinLine("#qvrtpl"));
  ASSERT_TRUE(alice.waitForCommand("JOIN"));

  const std::string reason = "x KICK #qvrtpl " + Alice.ircNick() + " :Nickname is already in use";
  bob.send(quitLine(reason));
  const auto quit = alice.waitFor([](const Message& m) { return !m.fromServer() && !m.is("PRIVMSG"); });
  ASSERT_TRUE(quit);
  const auto message = parseLine(*quit);
  EXPECT_TRUE(message->is("QUIT"));
  EXPECT_TRUE(isFrom(*message, Bob.ircNick()));
  EXPECT_EQ(message->trailing(), "\"" + reason + "\"");
  EXPECT_EQ(message->numeric(), -1);
}

TEST_F(NgircdWire, ATakenNickIsNumeric433) {
  Client alice(port());
  alice.registerAs(Alice, "pc");
  Client twin(port());
  twin.send(userLine("pc"));
  twin.send(nickLine(Alice.ircNick()));
  const auto taken = twin.waitForNumeric(433);
  ASSERT_TRUE(taken);
  EXPECT_EQ(parseLine(*taken)->param(1), Alice.ircNick());
}

TEST_F(NgircdWire, PingIsAnsweredWithItsToken) {
  Client client(port());
  client.registerAs(Alice, "pc");
  // The server answers our own PING with PONG; our PONG builder is the reply
  // it expects to its PINGs, and it keeps the client connected.
  client.send(std::string("PING :token-17\r"));
  const auto pong = client.waitForCommand("PONG");
  ASSERT_TRUE(pong);
  EXPECT_EQ(parseLine(*pong)->trailing(), "token-17");
  client.send(pongLine("irc.quorvanta.local"));
  client.send(namesLine("#qvrtpl"));
  EXPECT_TRUE(client.waitForNumeric(366));
}

}  // namespace
