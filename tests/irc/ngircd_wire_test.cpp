// The cutter, parser and line builders against the real ngircd of the lobby
// (scripts/ngircd.sh on a free loopback port): lines ending in one CR are
// taken, the longest line the builders make is accepted (one byte more with
// CR LF gets a client dropped), a text cannot smuggle a second command, and what the
// server sends back parses as the fields the lobby relies on. Sessions driven
// by the real server's lines meet in the channel, and two lobby clients agree
// on a game while a hostile third client tries to break in.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <variant>
#include <string>
#include <vector>

#include "irc/commands.h"
#include "irc/line_cutter.h"
#include "irc/lobby_client.h"
#include "irc/message.h"
#include "irc/nick.h"
#include "irc/session.h"
#include "support/files.h"
#include "support/ngircd_server.h"

namespace {

using namespace qv::irc;
using std::chrono::steady_clock;

// Long enough for a loaded machine; only ever reached when a reply is missing.
constexpr auto ReplyWait = std::chrono::seconds(10);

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

  // Reads until a line satisfies `wanted`; every line read is kept.
  std::optional<std::string> waitForLine(const std::function<bool(const std::string&)>& wanted) {
    const auto deadline = steady_clock::now() + ReplyWait;
    while (true) {
      while (next_ < lines_.size()) {
        const std::string& line = lines_[next_++];
        if (wanted(line)) return line;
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
  // Reads until a parsed line satisfies `wanted`.
  std::optional<std::string> waitFor(const std::function<bool(const Message&)>& wanted) {
    return waitForLine([&wanted](const std::string& line) {
      const auto message = parseLine(line);
      EXPECT_TRUE(message) << "the server sent an unparsable line: " << line;
      return message && wanted(*message);
    });
  }
  // The shell's part for a session: writes its lines and keeps its effects.
  void carryOut(const Output& out, std::vector<Effect>& effects) {
    for (const std::string& line : out.lines) send(line);
    effects.insert(effects.end(), out.effects.begin(), out.effects.end());
  }
  // Feeds every line read to `session` (a Session or a LobbyClient) until one
  // of its effects satisfies `wanted`; all effects seen on the way are
  // appended to `effects`.
  template <typename Driven>
  std::optional<Effect> drive(Driven& session, const std::function<bool(const Effect&)>& wanted,
                              std::vector<Effect>& effects) {
    std::optional<Effect> found;
    waitForLine([&](const std::string& line) {
      const std::size_t before = effects.size();
      carryOut(session.handleLine(line, 0), effects);
      for (std::size_t i = before; i < effects.size() && !found; ++i)
        if (wanted(effects[i])) found = effects[i];
      return found.has_value();
    });
    return found;
  }
  template <typename E, typename Driven>
  std::optional<E> driveUntil(Driven& session, std::vector<Effect>& effects) {
    const auto found = drive(session, [](const Effect& e) { return std::holds_alternative<E>(e); }, effects);
    return found ? std::optional<E>(std::get<E>(*found)) : std::nullopt;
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
  void SetUp() override { ASSERT_TRUE(server_.running()) << "ngircd did not start"; }
  int port() const { return server_.port(); }

 private:
  qv::test::NgircdServer server_;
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
  EXPECT_EQ(namesMessage->trailing(), Alice.ircNick()) << "alone in the lobby channel but not its operator";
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

// The server's IRC operator (support/ngircd_server.h) under `nick`.
void becomeOperator(Client& client, const PlayerNick& nick) {
  client.registerAs(nick, "op");
  client.send("oper " + std::string(qv::test::NgircdServer::OperatorName) + " " +
              std::string(qv::test::NgircdServer::OperatorPassword) + "\r");
  ASSERT_TRUE(client.waitForNumeric(381)) << "not made an IRC operator";
}

// The lobby channels are the server's own: whoever joins one first is not its
// operator and can neither take the status nor kick. Only the server's IRC
// operator is made the channel's operator as it joins.
TEST_F(NgircdWire, NobodyBecomesALobbyChannelsOperatorByJoiningFirst) {
  int round = 0;
  for (const std::string channel : {"#qvrtpl", "#qvrtsn"}) {
    SCOPED_TRACE(channel);
    const std::string tag(1, static_cast<char>('a' + round++));
    const PlayerNick mallory{"mallory" + tag, 1600, false};
    const PlayerNick victim{"victim" + tag, 1500, false};
    Client first(port());
    first.registerAs(mallory, "evil");
    first.send(joinLine(channel));
    const auto names = first.waitForNumeric(353);
    ASSERT_TRUE(names);
    EXPECT_EQ(parseLine(*names)->trailing(), mallory.ircNick()) << "no \"@\" for the first to join";
    // What a lone lobby client asks for, and the status itself: both refused.
    first.send(modeLine(channel, "+s-o", mallory.ircNick()));
    EXPECT_TRUE(first.waitForNumeric(482));
    first.send(modeLine(channel, "+o", mallory.ircNick()));
    EXPECT_TRUE(first.waitForNumeric(482));

    Client player(port());
    player.registerAs(victim, "pc");
    player.send(joinLine(channel));
    ASSERT_TRUE(player.waitForNumeric(366));
    first.send("kick " + channel + " " + victim.ircNick() + " :out\r");
    EXPECT_TRUE(first.waitForNumeric(482));
    // The player is still in: it hears what comes next, and no kick came first.
    first.send(privmsgLine(channel, "kantekst:still here"));
    const auto next = player.waitFor([](const Message& m) { return m.is("KICK") || m.is("PRIVMSG"); });
    ASSERT_TRUE(next);
    EXPECT_TRUE(parseLine(*next)->is("PRIVMSG")) << *next;

    Client op(port());
    becomeOperator(op, PlayerNick{"boss" + tag, 2000, false});
    op.send(joinLine(channel));
    const auto opNames = op.waitForNumeric(353);
    ASSERT_TRUE(opNames);
    EXPECT_NE(parseLine(*opNames)->trailing().find("@boss" + tag + "^2000fdsa"), std::string_view::npos) << *opNames;
    op.send("kick " + channel + " " + victim.ircNick() + " :out\r");
    const auto kick = player.waitForCommand("KICK");
    ASSERT_TRUE(kick);
    EXPECT_EQ(parseLine(*kick)->param(1), victim.ircNick());
  }
}

// ngircd 26.1 and a client whose line holds a NUL byte with more than a
// line's worth behind it: the server stops reading that client and spins.
// Once the client has gone, every line for it is a write error, logged on
// every turn of the loop until the ping timeout. The log stays within its
// cap, and the server goes on serving all the while.
TEST(NgircdLog, AClientsNulByteCannotFillTheDisk) {
  constexpr long Cap = 256 * 1024;
  const qv::test::NgircdServer server({.logCapBytes = Cap});
  ASSERT_TRUE(server.running());
  const PlayerNick mallory{"mallory", 1600, false};
  {
    Client evil(server.port());
    evil.registerAs(mallory, "evil");
    // All the server sent is read first, so the close below is a plain one
    // and the server surely takes in the lines before it.
    evil.send(std::string("PING :x\r"));
    ASSERT_TRUE(evil.waitForCommand("PONG"));
    std::string burst = "privmsg " + mallory.ircNick() + " :a" + std::string(1, '\0') + "b\r\n";
    for (int i = 0; i < 12; ++i) burst += "privmsg " + mallory.ircNick() + " :" + std::string(60, 'x') + "\r\n";
    evil.send(burst + "quit :bye\r\n");
  }
  // Lines for the gone client: from the second on, each write fails.
  Client other(server.port());
  other.registerAs(Alice, "pc");
  const auto cut = [&] {
    return qv::test::slurp(server.logPath()).find("[ngircd.sh] the log is cut") != std::string::npos;
  };
  const auto deadline = steady_clock::now() + ReplyWait;
  while (!cut() && steady_clock::now() < deadline) {
    other.send(privmsgLine(mallory.ircNick(), "kantekstpriv:are you there"));
    ::poll(nullptr, 0, 20);
  }
  const auto size = [&] { return static_cast<long>(std::filesystem::file_size(server.logPath())); };
  ASSERT_TRUE(cut()) << "the log was never cut, at " << size() << " bytes";
  EXPECT_LE(size(), Cap + 100);
  // Neither blocked on its log nor killed by it: a newcomer is welcomed
  // while the flood goes on.
  Client newcomer(server.port());
  newcomer.registerAs(Bob, "pc");
  EXPECT_EQ(::kill(server.pid(), 0), 0);
  EXPECT_LE(size(), Cap + 100);
}

SessionSettings lobby(const PlayerNick& own) { return SessionSettings{own, "#qvrtpl", "Desk-PC", {}, 60'000}; }

template <typename E>
bool seen(const std::vector<Effect>& effects) {
  for (const Effect& e : effects)
    if (std::holds_alternative<E>(e)) return true;
  return false;
}

TEST_F(NgircdWire, SessionsMeetChangeNicksAndLeaveInTheLobby) {
  Client aliceSocket(port());
  Session alice(lobby(Alice));
  std::vector<Effect> aliceSaw;
  aliceSocket.carryOut(alice.connected(0), aliceSaw);
  const auto aliceNames = aliceSocket.driveUntil<effect::NamesComplete>(alice, aliceSaw);
  ASSERT_TRUE(aliceNames);
  EXPECT_EQ(aliceNames->players, std::vector<PlayerNick>{Alice});
  const auto host = aliceSocket.driveUntil<effect::OwnHostLearned>(alice, aliceSaw);
  ASSERT_TRUE(host);
  EXPECT_EQ(host->userAndHost, "~desk-pc@127.0.0.1");
  EXPECT_TRUE(seen<effect::Registered>(aliceSaw));
  EXPECT_TRUE(seen<effect::JoinedChannel>(aliceSaw));

  Client bobSocket(port());
  Session bob(lobby(Bob));
  std::vector<Effect> bobSaw;
  bobSocket.carryOut(bob.connected(0), bobSaw);
  const auto bobNames = bobSocket.driveUntil<effect::NamesComplete>(bob, bobSaw);
  ASSERT_TRUE(bobNames);
  EXPECT_EQ(bobNames->players.size(), 2u);
  EXPECT_NE(bob.member(Alice.ircNick()), nullptr);
  const auto joined = aliceSocket.driveUntil<effect::PlayerJoined>(alice, aliceSaw);
  ASSERT_TRUE(joined);
  EXPECT_EQ(joined->player, Bob);

  // Bob starts a game: both see the playing nick.
  const PlayerNick bobPlaying{Bob.name, Bob.rating, true};
  bobSocket.carryOut(bob.changeNick(bobPlaying), bobSaw);
  ASSERT_TRUE(bobSocket.driveUntil<effect::OwnNickChanged>(bob, bobSaw));
  EXPECT_EQ(bob.ownNick(), bobPlaying);
  const auto changed = aliceSocket.driveUntil<effect::NickChanged>(alice, aliceSaw);
  ASSERT_TRUE(changed);
  EXPECT_EQ(changed->to, bobPlaying);

  // A second client under Alice's name finds her there and quits.
  Client twinSocket(port());
  Session twin(lobby(PlayerNick{"alice", 1620, false}));
  std::vector<Effect> twinSaw;
  twinSocket.carryOut(twin.connected(0), twinSaw);
  ASSERT_TRUE(twinSocket.driveUntil<effect::NickCollision>(twin, twinSaw));
  const auto twinLeft = aliceSocket.driveUntil<effect::PlayerLeft>(alice, aliceSaw);
  ASSERT_TRUE(twinLeft);
  EXPECT_EQ(twinLeft->player, (PlayerNick{"alice", 1620, false}));
  EXPECT_EQ(twinLeft->reason, "\"nickname collision\"");

  // Bob leaves with a reason full of server words: it is his quit and nothing else.
  const std::string reason = "x KICK #qvrtpl " + Alice.ircNick() + " :Nickname already in use";
  bobSocket.carryOut(bob.quit(QuitReason::Typed, reason), bobSaw);
  const auto left = aliceSocket.driveUntil<effect::PlayerLeft>(alice, aliceSaw);
  ASSERT_TRUE(left);
  EXPECT_EQ(*left, (effect::PlayerLeft{bobPlaying, effect::Leave::Quit, "\"" + reason + "\"", ""}));
  EXPECT_FALSE(seen<effect::Kicked>(aliceSaw));
  EXPECT_FALSE(seen<effect::NickInUse>(aliceSaw));
  EXPECT_FALSE(seen<effect::CloseConnection>(aliceSaw));
  EXPECT_FALSE(seen<effect::Ignored>(aliceSaw));
  EXPECT_TRUE(alice.inChannel());
  EXPECT_EQ(alice.members(), std::vector<PlayerNick>{Alice});

  // Alice's nick taken: the server's 433 closes the newcomer's connection.
  Client copySocket(port());
  Session copy(lobby(Alice));
  std::vector<Effect> copySaw;
  copySocket.carryOut(copy.connected(0), copySaw);
  const auto inUse = copySocket.driveUntil<effect::NickInUse>(copy, copySaw);
  ASSERT_TRUE(inUse);
  EXPECT_EQ(inUse->nick, Alice.ircNick());
  EXPECT_TRUE(seen<effect::CloseConnection>(copySaw));
}

LobbyClient lobbyClient(const PlayerNick& own, const char* computer) {
  qv::irc::LobbyOptions options;
  options.language = qv::text::Language::English;
  options.eventNotices = true;
  return LobbyClient(SessionSettings{own, "#qvrtpl", computer, {}, 60'000}, options);
}

template <typename E>
std::vector<E> all(const std::vector<Effect>& effects) {
  std::vector<E> found;
  for (const Effect& e : effects)
    if (const auto* item = std::get_if<E>(&e)) found.push_back(*item);
  return found;
}

// Who may kick on the real server, and what the lobby cores make of it: the
// IRC operator whose nick the settings name makes kicks that decide games,
// the same status in anyone else's hands does not; the first member of a
// tournament channel is its operator, and a kick there ends nothing. (Five
// connections: the server's limit for one address.)
TEST_F(NgircdWire, LobbyClientsTellAConfiguredOperatorsKickFromAnyoneElses) {
  const PlayerNick boss{"boss", 2000, false};
  const PlayerNick rogue{"rogue", 2000, false};
  const PlayerNick mallory{"mallory", 1600, false};
  auto client = [](const PlayerNick& own, const char* computer) {
    LobbyOptions options;
    options.language = qv::text::Language::English;
    options.operators = {"Boss^2000fdsa"};
    return LobbyClient(SessionSettings{own, "#qvrtpl", computer, {}, 60'000}, options);
  };
  Client aliceSocket(port()), bobSocket(port());
  LobbyClient alice = client(Alice, "alice-pc"), bob = client(Bob, "bob-pc");
  std::vector<Effect> aliceSaw, bobSaw;
  aliceSocket.carryOut(alice.connected(0), aliceSaw);
  ASSERT_TRUE(aliceSocket.driveUntil<effect::OwnHostLearned>(alice, aliceSaw));
  bobSocket.carryOut(bob.connected(0), bobSaw);
  ASSERT_TRUE(bobSocket.driveUntil<effect::OwnHostLearned>(bob, bobSaw));
  Client rogueSocket(port()), bossSocket(port());
  becomeOperator(rogueSocket, rogue);
  becomeOperator(bossSocket, boss);
  for (Client* op : {&rogueSocket, &bossSocket}) {
    op->send(joinLine("#qvrtpl"));
    ASSERT_TRUE(op->waitForNumeric(366));
  }
  auto nextKick = [&] {
    std::optional<effect::PlayerLeft> left;
    while (!left || left->how != effect::Leave::Kick) {
      left = aliceSocket.driveUntil<effect::PlayerLeft>(alice, aliceSaw);
      if (!left) break;
    }
    return left;
  };

  rogueSocket.send("kick #qvrtpl " + Bob.ircNick() + " :rogue\r");
  EXPECT_EQ(bobSocket.driveUntil<effect::Kicked>(bob, bobSaw), (effect::Kicked{rogue.ircNick(), "rogue", false}));
  EXPECT_EQ(nextKick(), (effect::PlayerLeft{Bob, effect::Leave::Kick, "rogue", rogue.ircNick(), false}));

  // Mallory makes tournament 17's channel before anyone else: she is its
  // operator and kicks Alice out of it. Alice stays in the lobby, connected.
  Client mallorySocket(port());
  mallorySocket.registerAs(mallory, "evil");
  mallorySocket.send(joinLine("#qvrtpl-17"));
  const auto names = mallorySocket.waitForNumeric(353);
  ASSERT_TRUE(names);
  EXPECT_EQ(parseLine(*names)->trailing(), "@" + mallory.ircNick());
  mallorySocket.send(joinLine("#qvrtpl"));
  ASSERT_TRUE(aliceSocket.driveUntil<effect::PlayerJoined>(alice, aliceSaw));
  aliceSocket.carryOut(alice.joinTournament("17"), aliceSaw);
  ASSERT_TRUE(aliceSocket.driveUntil<effect::TournamentNames>(alice, aliceSaw));
  mallorySocket.send("kick #qvrtpl-17 " + Alice.ircNick() + " :mine\r");
  ASSERT_TRUE(mallorySocket.waitForCommand("KICK"));
  mallorySocket.send(privmsgLine(Alice.ircNick(), "kantekstpriv:after the kick"));
  ASSERT_TRUE(aliceSocket.driveUntil<effect::PrivateMessage>(alice, aliceSaw));
  EXPECT_TRUE(all<effect::Kicked>(aliceSaw).empty());
  EXPECT_TRUE(all<effect::CloseConnection>(aliceSaw).empty());
  EXPECT_TRUE(alice.session().inChannel());

  bossSocket.send("kick #qvrtpl " + mallory.ircNick() + " :boss\r");
  EXPECT_EQ(nextKick(), (effect::PlayerLeft{mallory, effect::Leave::Kick, "boss", boss.ircNick(), true}));
  bossSocket.send("kick #qvrtpl " + Alice.ircNick() + " :boss\r");
  EXPECT_EQ(aliceSocket.driveUntil<effect::Kicked>(alice, aliceSaw), (effect::Kicked{boss.ircNick(), "boss", true}));
}

TEST_F(NgircdWire, LobbyClientsAgreeOnAGameThatHostileLinesCannotStart) {
  Client aliceSocket(port());
  LobbyClient alice = lobbyClient(Alice, "alice-pc");
  std::vector<Effect> aliceSaw;
  aliceSocket.carryOut(alice.connected(0), aliceSaw);
  ASSERT_TRUE(aliceSocket.driveUntil<effect::OwnHostLearned>(alice, aliceSaw));

  Client bobSocket(port());
  LobbyClient bob = lobbyClient(Bob, "bob-pc");
  std::vector<Effect> bobSaw;
  bobSocket.carryOut(bob.connected(0), bobSaw);
  ASSERT_TRUE(bobSocket.driveUntil<effect::OwnHostLearned>(bob, bobSaw));
  ASSERT_TRUE(aliceSocket.driveUntil<effect::PlayerJoined>(alice, aliceSaw));

  // Bob offers; Alice lists him.
  bobSocket.carryOut(bob.challenge(Alice), bobSaw);
  const auto offer = aliceSocket.driveUntil<effect::ChallengeReceived>(alice, aliceSaw);
  ASSERT_TRUE(offer);
  EXPECT_EQ(offer->from, Bob);

  // A raw client on the same server tries to start a game with Alice, and to
  // speak for the operator.
  const PlayerNick mallory{"mallory", 1600, false};
  Client malloryRaw(port());
  malloryRaw.registerAs(mallory, "evil");
  malloryRaw.send(joinLine("#qvrtpl"));
  ASSERT_TRUE(malloryRaw.waitForNumeric(366));
  malloryRaw.send(privmsgLine("#qvrtpl", "kantekst:sutikimas:5"));
  malloryRaw.send(privmsgLine(Alice.ircNick(), "sutikimas:5"));
  malloryRaw.send(privmsgLine(Alice.ircNick(), "admintekst:you are banned"));
  malloryRaw.send(privmsgLine(Alice.ircNick(), "ivykis:1|mallory^1600|bob-b^1480|"));
  malloryRaw.send(privmsgLine(Alice.ircNick(), "kantekstpriv:done"));
  ASSERT_TRUE(aliceSocket.driveUntil<effect::PrivateMessage>(alice, aliceSaw));
  EXPECT_TRUE(all<effect::GameStarted>(aliceSaw).empty());
  EXPECT_TRUE(all<effect::VersionCheckRequested>(aliceSaw).empty());
  EXPECT_EQ(all<effect::Ignored>(aliceSaw).size(), 3u);
  // The unsolicited acceptance is answered as a busy player would, to the
  // playing nick an acceptor takes: the server says nobody has it.
  if (all<effect::NoSuchPlayer>(aliceSaw).empty()) {
    ASSERT_TRUE(aliceSocket.driveUntil<effect::NoSuchPlayer>(alice, aliceSaw));
  }
  EXPECT_EQ(all<effect::NoSuchPlayer>(aliceSaw)[0].nick, "mallory^1600_fdsa");

  // Alice accepts: both hold the seed and their playing nicks.
  aliceSocket.carryOut(alice.accept(Bob, 417), aliceSaw);
  const auto bobStarted = bobSocket.driveUntil<effect::GameStarted>(bob, bobSaw);
  ASSERT_TRUE(bobStarted);
  EXPECT_EQ(*bobStarted, (effect::GameStarted{417, PlayerNick{"alice", 1500, true}, true}));
  const auto aliceStarted = all<effect::GameStarted>(aliceSaw);
  ASSERT_EQ(aliceStarted.size(), 1u);
  EXPECT_EQ(aliceStarted[0], (effect::GameStarted{417, PlayerNick{"bob-b", 1480, true}, false}));
  ASSERT_TRUE(bobSocket.driveUntil<effect::OwnNickChanged>(bob, bobSaw));
  ASSERT_TRUE(aliceSocket.driveUntil<effect::OwnNickChanged>(alice, aliceSaw));
  EXPECT_TRUE(alice.session().ownNick().playing);
  EXPECT_TRUE(bob.session().ownNick().playing);

  // Mallory sees the game announced by its challenger.
  const auto event = malloryRaw.waitFor([](const Message& m) { return hasKeyword(m, "ivykis:"); });
  ASSERT_TRUE(event);
  EXPECT_EQ(keywordArgument(*parseLine(*event)), "1|bob-b^1480|alice^1500|");
  EXPECT_TRUE(isFrom(*parseLine(*event), "bob-b^1480_fdsa"));

  // A second client from Alice's own computer cannot challenge her.
  Client twinSocket(port());
  LobbyClient twin = lobbyClient(PlayerNick{"carol", 1490, false}, "alice-pc");
  std::vector<Effect> twinSaw;
  twinSocket.carryOut(twin.connected(0), twinSaw);
  ASSERT_TRUE(twinSocket.driveUntil<effect::NamesComplete>(twin, twinSaw));
  alice.gameEnded();
  alice.setTableShown(false);
  aliceSocket.carryOut(alice.changeNick(Alice), aliceSaw);
  ASSERT_TRUE(twinSocket.driveUntil<effect::NickChanged>(twin, twinSaw));
  twinSocket.carryOut(twin.challenge(Alice), twinSaw);
  const auto same = aliceSocket.driveUntil<effect::SameComputerChallenge>(alice, aliceSaw);
  ASSERT_TRUE(same);
  EXPECT_EQ(same->from.name, "carol");
  EXPECT_TRUE(alice.offersToMe().empty());
}

}  // namespace

namespace {

// Two lobby cores meet in tournament 17's channel: each sees the other join,
// chat and leave there, the lone first one makes the channel secret, and the
// lobby's own list never changes for any of it.
TEST_F(NgircdWire, LobbyClientsMeetInATournamentChannelBesideTheLobby) {
  Client aliceSocket(port());
  LobbyClient alice = lobbyClient(Alice, "alice-pc");
  std::vector<Effect> aliceSaw;
  aliceSocket.carryOut(alice.connected(0), aliceSaw);
  ASSERT_TRUE(aliceSocket.driveUntil<effect::OwnHostLearned>(alice, aliceSaw));
  Client bobSocket(port());
  LobbyClient bob = lobbyClient(Bob, "bob-pc");
  std::vector<Effect> bobSaw;
  bobSocket.carryOut(bob.connected(0), bobSaw);
  ASSERT_TRUE(bobSocket.driveUntil<effect::OwnHostLearned>(bob, bobSaw));
  ASSERT_TRUE(aliceSocket.driveUntil<effect::PlayerJoined>(alice, aliceSaw));
  const std::vector<PlayerNick> aliceLobby = alice.session().members();
  ASSERT_EQ(aliceLobby.size(), 2u);

  // Alice first, alone: her names list is herself and the channel goes secret.
  aliceSocket.carryOut(alice.joinTournament("17"), aliceSaw);
  const auto aliceNames = aliceSocket.driveUntil<effect::TournamentNames>(alice, aliceSaw);
  ASSERT_TRUE(aliceNames);
  EXPECT_EQ(*aliceNames, (effect::TournamentNames{"17", {Alice}}));
  EXPECT_EQ(alice.session().tournamentChannels(), std::set<std::string>{"17"});

  bobSocket.carryOut(bob.joinTournament("17"), bobSaw);
  const auto bobNames = bobSocket.driveUntil<effect::TournamentNames>(bob, bobSaw);
  ASSERT_TRUE(bobNames);
  EXPECT_EQ(bobNames->players.size(), 2u);
  const auto joined = aliceSocket.driveUntil<effect::TournamentJoin>(alice, aliceSaw);
  ASSERT_TRUE(joined);
  EXPECT_EQ(*joined, (effect::TournamentJoin{"17", Bob, false}));

  bobSocket.carryOut(bob.sendTournamentChat("17", "good luck", 0), bobSaw);
  const auto chat = aliceSocket.driveUntil<effect::TournamentChat>(alice, aliceSaw);
  ASSERT_TRUE(chat);
  EXPECT_EQ(*chat, (effect::TournamentChat{"17", Bob, "good luck"}));

  bobSocket.carryOut(bob.leaveTournament("17"), bobSaw);
  const auto left = aliceSocket.driveUntil<effect::TournamentPart>(alice, aliceSaw);
  ASSERT_TRUE(left);
  EXPECT_EQ(*left, (effect::TournamentPart{"17", Bob, false}));
  ASSERT_TRUE(bobSocket.driveUntil<effect::TournamentPart>(bob, bobSaw));
  EXPECT_TRUE(bob.session().tournamentChannels().empty());

  // None of it touched the lobby: no lobby joins or leaves, the same list.
  EXPECT_EQ(alice.session().members(), aliceLobby);
  EXPECT_TRUE(all<effect::PlayerLeft>(aliceSaw).empty());
  EXPECT_EQ(all<effect::PlayerJoined>(aliceSaw).size(), 1u);
  EXPECT_EQ(bob.session().members().size(), 2u);
}

}  // namespace
