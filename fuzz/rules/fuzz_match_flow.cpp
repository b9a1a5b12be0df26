// Arbitrary events into the match flow of a started, ready eight-ball or
// snooker game: peer lines of every keyword with random payloads from the
// opponent or a stranger, the local player's moves and answers, nick
// changes, leaves and the clock. Shots the flow asks for are run at once, as
// the bot does. Checked after every step: the result is reported at most
// once, no shot is asked for while another runs, every written line fits the
// server's limit and ends once, and nothing moves after the game ended.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "fuzz_input.h"
#include "irc/commands.h"
#include "rules/match_flow.h"

namespace {

using namespace qv;

using fuzz::check;
using fuzz::Input;

// Ties the match flow to the simulation without a window or network. Each event's output goes
// through carry, which checks the lines, runs requested shots on the same table state the flow
// refers to, and feeds each outcome back into the flow. The counters last for one input, so the
// checks span its whole event sequence. State must stay declared before flow, which is constructed
// from it.
struct Harness {
  sim::TableState state;
  match::MatchFlow flow{state, text::Language::English};
  int reports = 0;
  int running = 0;
  std::int64_t now = 0;

  // Recursive: finishing a shot yields another output, which is checked in full before the
  // remaining effects of this one.
  void carry(match::Output out) {
    for (const std::string& line : out.lines) {
      check(line.size() <= irc::MaxLineBytes + irc::LineEnd.size());
      check(line.ends_with(irc::LineEnd));
      // The first CR or LF must be where the ending starts, so a break inside the text traps even
      // when the line also ends properly.
      check(line.find_first_of("\r\n") == line.size() - irc::LineEnd.size());
    }
    for (const match::Effect& e : out.effects) {
      if (std::holds_alternative<match::effect::ReportResult>(e)) {
        ++reports;
        check(reports == 1);
        check(!state.onlineGame);
      }
      if (const auto* run = std::get_if<match::effect::RunShot>(&e)) {
        // Running is nonzero only during playShot. It drops before shotFinished is carried, so a
        // finished shot may ask for the next one without tripping this.
        check(running == 0);
        check(run->params.power >= 0 && run->params.power <= 95);
        ++running;
        const rules::ShotOutcome outcome = rules::playShot(state, run->origin, run->params, flow.shotEndHooks());
        --running;
        carry(flow.shotFinished(run->origin, outcome.summary.params, outcome, now));
      }
    }
    if (reports > 0) check(!flow.mayShoot());
  }
};

constexpr std::string_view Keywords[] = {"smugis:", "patvirtinimas:", "patikra:", "tavoejimas:", "manoejimas:",
                                         "naujas:", "siulaulygiasias:", "Sutinkulygiosiom:", "nesutinkulygiosiom:",
                                         "tupralaimejai?:", "pabegau:", "isejau:", "tekstas:", "koordinates:",
                                         "koordinates?:", "siuskkoordinates1:", "stebetojonickas:",
                                         "isejauisstebejimo:", "spirtistebetojus:"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in{data, size};
  Harness h;
  const irc::PlayerNick own{"alice", 1500, false};
  const irc::PlayerNick opponent{"bob", 1480, true};
  const irc::PlayerNick opponentLobby{"bob", 1480, false};
  match::GameStart start;
  // These reads fix the input layout: one byte for the kind, two for the seed, one for who breaks.
  start.kind = in.byte() % 2 ? sim::GameKind::Snooker : sim::GameKind::EightBall;
  // The remainder is 0 to 999, so the seed is 1 to 1000.
  start.seed = 1 + in.number(1000);
  start.own = own;
  start.opponent = opponent;
  start.ownBreaks = in.byte() % 2 == 1;
  h.carry(h.flow.start(start));
  h.carry(h.flow.nickChanged(opponentLobby, opponent, h.now));
  for (int steps = 0; steps < 64 && !in.empty(); ++steps) {
    // Two bytes give at most 65535, so the clock advances by 0 to 65535 per step and never runs
    // backwards.
    h.now += in.number(200'000);
    switch (in.byte() % 12) {
      // Three of the twelve values lead here, so about a quarter of the steps are peer lines.
      case 0:
      case 1:
      case 2: {
        const std::string_view keyword = Keywords[static_cast<std::size_t>(in.byte()) % std::size(Keywords)];
        // Values 3 to 7 all pick the opponent, so most lines come from the player the game is
        // against.
        const int who = in.byte() % 8;
        // The opponent, a stranger, or one of two would-be observers.
        const irc::PlayerNick from = who == 0   ? irc::PlayerNick{"eve", 1500, true}
                                     : who == 1 ? irc::PlayerNick{"carol", 1500, false}
                                     : who == 2 ? irc::PlayerNick{"dave", 1500, false}
                                                : opponent;
        std::string payload = in.text(40);
        // Random text would hardly ever spell a full nick, so half the time the payload names one
        // of the would-be observers above. The extra bytes are read only for this keyword.
        if (keyword == "siuskkoordinates1:" && in.byte() % 2) payload = in.byte() % 2 ? "carol^1500fdsa" : "dave^1500fdsa";
        if (keyword == "stebetojonickas:" && in.byte() % 2) payload = from.text();
        // Half the shot lines get five well-formed numbers, such as "651.232.95.490.485.", to get
        // past parsing. Power reaches 99 here, while carry accepts at most 95 in a shot the flow
        // asks to run.
        if (keyword == "smugis:" && in.byte() % 2) {
          payload = std::to_string(in.number(900)) + "." + std::to_string(in.number(500)) + "." +
                    std::to_string(in.number(100)) + "." + std::to_string(470 + in.number(40)) + "." +
                    std::to_string(465 + in.number(40)) + ".";
        }
        h.carry(h.flow.peerLine({from, std::string(keyword), payload, in.byte() % 16 == 0}, h.now));
        break;
      }
      case 3:
        // Braces evaluate left to right, so the input bytes map to the five values in this order.
        h.carry(h.flow.shoot({in.number(900), in.number(500), in.number(100), 470 + in.number(40), 465 + in.number(40)},
                             h.now));
        break;
      case 4:
        h.carry(h.flow.placeCueBall(in.number(900), in.number(500), h.now));
        break;
      case 5:
        h.carry(h.flow.offerDraw());
        break;
      case 6:
        h.carry(h.flow.answerDrawOffer(in.byte() % 2 == 1));
        break;
      case 7:
        h.carry(h.flow.answerIdleClaim(in.byte() % 2 == 1, h.now));
        break;
      case 8:
        h.carry(h.flow.answerFoulChoice(in.byte() % 2 ? rules::FoulAnswer::GiveTurn : rules::FoulAnswer::TakeTurn, h.now));
        break;
      case 9:
        if (in.byte() % 4 == 0) h.carry(h.flow.kickObservers(h.now));
        else h.carry(h.flow.tick(h.now));
        // Checked after both branches, so the limit must hold whether observers were just removed
        // or only the clock ran.
        check(h.flow.observerCount() <= 3);
        break;
      case 10:
        h.carry(h.flow.playerLeft({in.byte() % 2 ? opponent : irc::PlayerNick{"eve", 1500, false},
                                   in.byte() % 2 ? irc::effect::Leave::Quit : irc::effect::Leave::Kick, in.text(20), ""}));
        break;
      default:
        // Leaving takes only a quarter of these steps, so that many inputs play on; the rest vary
        // the opponent's rating from 1000 to 2999 and the playing flag.
        if (in.byte() % 4 == 0) h.carry(h.flow.leave());
        else h.carry(h.flow.nickChanged(opponent, irc::PlayerNick{"bob", 1000 + in.number(2000), in.byte() % 2 == 1}, h.now));
        break;
    }
  }
  return 0;
}
