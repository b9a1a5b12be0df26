// Arbitrary lines into a lobby client that is registered and in the channel
// with a few players, its own host known, one offer out and one game event
// switch on. The first byte picks the options; every line is followed, now
// and then, by one of the lobby's own actions. Checked after every step:
// each written line fits the server's limit and holds no early line end, the
// offer lists hold valid players without duplicates, a game starts only with
// a seed of 1 ... 1000, and the flood credit stays in 0 ... 10.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "irc/commands.h"
#include "irc/line_cutter.h"
#include "irc/lobby_client.h"

namespace {

using namespace qv::irc;

void check(bool condition) {
  if (!condition) __builtin_trap();
}

void checkList(const std::vector<PlayerNick>& list) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    check(parseIrcNick(list[i].ircNick()) == list[i]);
    for (std::size_t j = i + 1; j < list.size(); ++j) check(!sameNick(list[i].ircNick(), list[j].ircNick()));
  }
}

void checkOutput(const Output& out, const LobbyClient& client) {
  for (const std::string& line : out.lines) {
    check(line.size() <= MaxLineBytes + LineEnd.size());
    check(line.ends_with(LineEnd));
    const std::string_view body(line.data(), line.size() - LineEnd.size());
    check(body.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos);
  }
  for (const Effect& e : out.effects) {
    if (const auto* started = std::get_if<effect::GameStarted>(&e)) {
      check(started->seed >= LobbyClient::MinSeed && started->seed <= LobbyClient::MaxSeed);
      check(started->opponent.playing);
    }
  }
  checkList(client.offersToMe());
  checkList(client.myOffers());
  check(client.floodCredit() >= 0 && client.floodCredit() <= LobbyClient::MaxFloodCredit);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t choice = data[0];
  LobbyOptions options;
  options.language = choice & 1 ? qv::text::Language::English : qv::text::Language::Lithuanian;
  options.eventNotices = choice & 2;
  options.refuseAll = choice & 4;
  options.ratingFilter = choice & 8;
  options.ratingFrom = 1400;
  options.ratingTo = 1600;
  options.ignoring = choice & 16;
  options.ignored = {"carol"};
  options.operators = {"boss"};

  const PlayerNick own{"alice", 1500, false};
  LobbyClient client(SessionSettings{own, "#qvrtpl", "pc", {}, 60'000}, options);
  client.connected(0);
  for (const char* line : {":irc.quorvanta.local 001 alice^1500fdsa :Welcome",
                           ":alice^1500fdsa!~pc@127.0.0.2 JOIN :#qvrtpl",
                           ":irc.quorvanta.local 353 alice^1500fdsa = #qvrtpl :@bob-b^1480fdsa carol^1490fdsa "
                           "alice^1500fdsa dave^1700_fdsa",
                           ":irc.quorvanta.local 366 alice^1500fdsa #qvrtpl :End",
                           ":alice^1500fdsa!~pc@127.0.0.2 PRIVMSG alice^1500fdsa :hostas?:1"})
    client.handleLine(line, 0);
  client.challenge(PlayerNick{"bob-b", 1480, false});

  LineCutter cutter(600);
  const std::vector<std::string> lines =
      cutter.feed(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  std::int64_t now = 0;
  std::size_t step = 0;
  for (const std::string& line : lines) {
    now += 700;
    checkOutput(client.handleLine(line, now), client);
    switch (++step % 8) {
      case 1: checkOutput(client.tick(now), client); break;
      case 2: checkOutput(client.sendLobbyChat(line, now), client); break;
      case 3:
        if (!client.offersToMe().empty())
          checkOutput(client.accept(client.offersToMe().front(), static_cast<int>(line.size() % 1200)), client);
        break;
      case 4: checkOutput(client.sendGameChat(line), client); break;
      case 5:
        if (!client.session().members().empty()) {
          const PlayerNick& player = client.session().members()[line.size() % client.session().members().size()];
          checkOutput(client.challenge(player), client);
          checkOutput(client.sendPrivateChat(player, line), client);
        }
        break;
      case 6: checkOutput(client.answerCodeRequest(line, line), client); break;
      case 7: checkOutput(client.gameEnded(), client); break;
      default:
        if (!client.myOffers().empty()) checkOutput(client.takeBack(client.myOffers().front()), client);
        break;
    }
  }
  checkOutput(client.disconnected(), client);
  return 0;
}
