// Arbitrary lines into a lobby client with a tournament participation
// attached (tournament 17 running, the channel joined, one organiser tab):
// every effect of every line goes to the participation, and now and then the
// participation acts (chat input, a tick with chosen facts, a refresh reply
// or the server time made of the line, offers, tabs). Checked after every
// step: each written line fits the server's limit and holds no early line
// end, the player lists hold valid players without duplicates, at most 20
// tabs are open, a refresh is never asked for while one is pending (unless
// it timed out), the win bonus comes at most once, and activity is never
// negative nor more than a minute and the events can earn.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "irc/commands.h"
#include "irc/line_cutter.h"
#include "irc/lobby_client.h"
#include "tournaments/participation.h"

namespace {

using namespace qv;
using irc::PlayerNick;

void check(bool condition) {
  if (!condition) __builtin_trap();
}

void checkLines(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    check(line.size() <= irc::MaxLineBytes + irc::LineEnd.size());
    check(line.ends_with(irc::LineEnd));
    const std::string_view body(line.data(), line.size() - irc::LineEnd.size());
    check(body.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos);
  }
}

void checkList(const std::vector<PlayerNick>& list) {
  check(list.size() <= trn::Participation::MaxPlayers);
  for (std::size_t i = 0; i < list.size(); ++i) {
    check(irc::parseIrcNick(list[i].ircNick()) == list[i]);
    for (std::size_t j = i + 1; j < list.size(); ++j) check(!irc::sameNick(list[i].ircNick(), list[j].ircNick()));
  }
}

const std::string Bracket =
    ",kmdalice(1):`alice^1500(0);0-0,kmdbob(2):`bob-b^1480(0);0-0,kmdcarol(3):`carol^1490(0);0-0"
    ",kmddave(4):`dave^1300(0);0-0,???,???,???";
const std::string Record =
    "Cup`-`4`1`a`2`1`2026-12-17-20-0-0`1`2`1000-3000`2`1`4`1`720`3`zed^1500`2026-12-17-20-0-0`2026.12.17; 19:00:00";

struct Checker {
  explicit Checker(const trn::Participation& participation) : trn(participation) {}
  const trn::Participation& trn;
  bool pending = false;
  std::int64_t askedAt = 0;
  std::set<std::string> paid;
  int eventBudget = 0;  // what the event calls since the last report may have earned

  void operator()(const trn::Output& out, std::int64_t now) {
    checkLines(out.irc.lines);
    if (out.refresh != trn::Refresh::None) {
      check(!pending || now - askedAt >= trn::Participation::RefreshTimeoutMs);
      pending = true;
      askedAt = now;
    }
    if (out.bonus != 0) {
      check(out.bonus > 0);
      check(paid.insert(trn.id()).second);
    }
    if (out.activity) {
      check(out.activity->points >= 0);
      check(out.activity->points <= 60 * trn::Participation::PointsPerSecondMax + eventBudget);
      eventBudget = 0;
    }
    check(trn.activityPoints() >= 0);
    checkList(trn.players());
    check(trn.tabs().size() <= trn::Participation::MaxTabs);
    for (const trn::OrganiserTab& tab : trn.tabs()) checkList(tab.players);
  }
  void replied() { pending = false; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t choice = data[0];
  irc::LobbyOptions options;
  options.language = choice & 1 ? text::Language::English : text::Language::Lithuanian;
  options.refuseAll = choice & 2;
  options.tournamentNotices = choice & 4;

  const PlayerNick own{"alice", 1500, false};
  irc::LobbyClient lobby(irc::SessionSettings{own, "#qvrtpl", "pc", {}, 60'000}, options);
  trn::ParticipationSettings settings;
  settings.language = options.language;
  settings.ownName = "alice";
  settings.refreshSeconds = choice & 8 ? 30 : 0;
  trn::Participation trn(settings);
  Checker checkOut(trn);

  lobby.connected(0);
  for (const char* line : {":irc.quorvanta.local 001 alice^1500fdsa :Welcome",
                           ":alice^1500fdsa!~pc@127.0.0.2 JOIN :#qvrtpl",
                           ":irc.quorvanta.local 353 alice^1500fdsa = #qvrtpl :@bob-b^1480fdsa carol^1490fdsa "
                           "alice^1500fdsa zed^1500fdsa",
                           ":irc.quorvanta.local 366 alice^1500fdsa #qvrtpl :End",
                           ":alice^1500fdsa!~pc@127.0.0.2 JOIN :#qvrtpl-17",
                           ":irc.quorvanta.local 353 alice^1500fdsa = #qvrtpl-17 :alice^1500fdsa bob-b^1480fdsa",
                           ":irc.quorvanta.local 366 alice^1500fdsa #qvrtpl-17 :End"}) {
    const irc::Output out = lobby.handleLine(line, 0);
    for (const irc::Effect& e : out.effects) trn.handle(lobby, e, 0);
  }
  checkOut(trn.open(lobby, "17", Bracket, Record, 0), 0);
  checkOut(trn.refreshed(lobby, Bracket + "|" + Record, true, 0), 0);
  checkOut.replied();
  trn.serverTime("2026-12-17-20-6-58", 0);
  checkOut(trn.openTab(lobby, "18"), 0);

  irc::LineCutter cutter(600);
  const std::vector<std::string> lines =
      cutter.feed(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  std::int64_t now = 0;
  std::size_t step = 0;
  for (const std::string& line : lines) {
    now += static_cast<std::int64_t>(line.size() % 7) * 300;
    const irc::Output out = lobby.handleLine(line, now);
    checkLines(out.lines);
    for (const irc::Effect& e : out.effects) {
      if (std::holds_alternative<irc::effect::ChallengeWithdrawn>(e) ||
          std::holds_alternative<irc::effect::ChallengeRefused>(e))
        checkOut.eventBudget += trn::Participation::RefusalPoints;
      checkOut(trn.handle(lobby, e, now), now);
    }
    const std::size_t pick = line.size() % 5;
    switch (++step % 9) {
      case 1: {
        trn::TickFacts facts;
        facts.connected = pick & 1;
        facts.gameInProgress = pick & 2;
        facts.peersReady = true;
        facts.firstOwnOffer = pick == 4 ? "bob-b" : line.substr(0, 20);
        facts.gameOpponent = "bob-b";
        checkOut(trn.tick(now, facts), now);
        break;
      }
      case 2: checkOut(trn.chatInput(lobby, line, now, pick == 0 ? "18" : ""), now); break;
      case 3:
        checkOut(trn.refreshed(lobby, line, pick & 1, now), now);
        checkOut.replied();
        break;
      case 4: trn.serverTime(line, now); break;
      case 5:
        checkOut.eventBudget += trn::Participation::OfferPoints + trn::Participation::RefusalPoints +
                                trn::Participation::TakeBackPoints;
        checkOut(trn.offer(lobby, PlayerNick{"bob-b", 1480, false}), now);
        trn.offerRefusedBy(line.substr(0, 10));
        trn.offerWithdrawnBy("bob-b");
        break;
      case 6:
        checkOut.eventBudget += trn::Participation::AcceptPoints;
        if (!lobby.offersToMe().empty())
          checkOut(trn.accept(lobby, lobby.offersToMe().front(), static_cast<int>(line.size() % 1000) + 1), now);
        break;
      case 7: checkOut(pick & 1 ? trn.openTab(lobby, line.substr(0, 12)) : trn.closeTab(lobby, line.substr(0, 12)), now);
        break;
      case 8:
        if (pick == 0) {
          checkOut(trn.refreshFailed(), now);
          checkOut.replied();
        }
        trn.gameReported(now);
        break;
      default: {
        const std::string before = trn.id();
        const trn::Output opened = trn.open(lobby, line.substr(0, 12), line, line, now);
        if (trn.id() != before) checkOut.replied();  // another tournament: nothing of the old is pending
        checkOut(opened, now);
        break;
      }
    }
  }
  const irc::Output out = lobby.disconnected();
  for (const irc::Effect& e : out.effects) checkOut(trn.handle(lobby, e, now), now);
  return 0;
}
