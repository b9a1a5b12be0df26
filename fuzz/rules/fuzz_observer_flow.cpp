// Arbitrary lines into the observer's flow: positions payloads built from a
// real table and then mutated, or raw bytes; shots and checks with random
// numbers from the watched players, the asked player or a stranger; leaves,
// nick changes and the clock. Shots the flow asks for are run at once.
// Checked after every step: one shot at a time, every written line fits the
// server's limit, the table's observing mark follows the flow, and a
// positions payload that parses holds 16 finite balls, a group 0 ... 2 and a
// turn code 1 ... 4.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "fuzz_input.h"
#include "irc/commands.h"
#include "rules/observer_flow.h"
#include "sim/rack.h"

namespace {

using namespace qv;

using fuzz::check;
using fuzz::Input;

struct Harness {
  sim::TableState state;
  match::ObserverFlow flow{state, text::Language::English};
  int running = 0;
  std::int64_t now = 0;

  void carry(match::Output out) {
    for (const std::string& line : out.lines) {
      check(line.size() <= irc::MaxLineBytes + irc::LineEnd.size());
      check(line.ends_with(irc::LineEnd));
    }
    for (const match::Effect& e : out.effects) {
      if (const auto* run = std::get_if<match::effect::RunShot>(&e)) {
        check(running == 0);
        check(flow.observing());
        ++running;
        const rules::ShotOutcome outcome = rules::playShot(state, run->origin, run->params, {});
        --running;
        carry(flow.shotFinished(outcome.summary.params, outcome, now));
      }
    }
    check(state.observing == flow.observing());
  }
};

std::string positions(Input& in) {
  sim::TableState s;
  sim::newRack(s, sim::GameKind::EightBall, 1 + in.number(1000));
  std::string p = match::formatPositionsPayload(s, "alice^1500_fdsa", in.number(4), in.number(6),
                                                in.byte() % 2 ? ',' : '.');
  // A few bytes changed, cut or doubled.
  const int edits = in.byte() % 4;
  for (int i = 0; i < edits && !p.empty(); ++i) {
    const std::size_t at = static_cast<std::size_t>(in.number(static_cast<int>(p.size())));
    switch (in.byte() % 3) {
      case 0: p[at] = static_cast<char>(in.byte()); break;
      case 1: p.erase(at, static_cast<std::size_t>(in.byte() % 8)); break;
      default: p.insert(at, p.substr(at, static_cast<std::size_t>(in.byte() % 8))); break;
    }
  }
  return p;
}

constexpr std::string_view Keywords[] = {"koordinates:", "smugis:", "patikra:", "isejau:", "pabegau:",
                                         "spirtistebetojus:", "patvirtinimas:", "persiunciau:"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in{data, size};
  {
    const std::string payload = in.byte() % 2 ? positions(in) : in.text(300);
    if (const auto p = match::parsePositionsPayload(payload, sim::makeTableGeometry(sim::GameKind::EightBall))) {
      check(p->balls.size() == 16);
      for (const sim::Point& b : p->balls) check(std::isfinite(b.x) && std::isfinite(b.y));
      check(p->group >= 0 && p->group <= 2 && p->turn >= 1 && p->turn <= 4);
    }
  }
  Harness h;
  const irc::PlayerNick own{"carol", 1500, false};
  const irc::PlayerNick asked{"alice", 1500, true};
  const irc::PlayerNick other{"bob", 1480, true};
  h.carry(h.flow.ask(asked, own, h.now));
  for (int steps = 0; steps < 64 && !in.empty(); ++steps) {
    h.now += in.number(40'000);
    switch (in.byte() % 6) {
      case 0:
      case 1:
      case 2: {
        const std::string_view keyword = Keywords[static_cast<std::size_t>(in.byte()) % std::size(Keywords)];
        const int who = in.byte() % 4;
        const irc::PlayerNick from = who == 0 ? irc::PlayerNick{"eve", 1500, true} : who == 1 ? asked : other;
        std::string payload = in.text(40);
        if (keyword == "koordinates:") payload = positions(in);
        if (keyword == "smugis:" && in.byte() % 2)
          payload = std::to_string(in.number(900)) + "." + std::to_string(in.number(500)) + "." +
                    std::to_string(in.number(100)) + "." + std::to_string(470 + in.number(40)) + "." +
                    std::to_string(465 + in.number(40)) + ".";
        if (keyword == "patikra:" && in.byte() % 2) payload = std::to_string(in.number(40)) + "|" + in.text(10);
        if (keyword == "persiunciau:" && in.byte() % 2) payload = in.byte() % 2 ? "bob^1480_fdsa" : "eve^1500_fdsa";
        const irc::effect::PeerLine line{from, std::string(keyword), payload, in.byte() % 16 == 0};
        if (h.flow.concerns(line)) h.carry(h.flow.peerLine(line, in.byte() % 16 == 0, h.now));
        break;
      }
      case 3:
        h.carry(h.flow.tick(h.now));
        break;
      case 4:
        if (in.byte() % 2) h.carry(h.flow.playerLeft({in.byte() % 2 ? other : asked, irc::effect::Leave::Quit, "", ""}));
        else h.carry(h.flow.nickChanged(other, irc::PlayerNick{"bob", 1000 + in.number(2000), in.byte() % 2 == 1}));
        break;
      default:
        if (in.byte() % 4 == 0) h.carry(h.flow.leave());
        else h.carry(h.flow.ask(asked, own, h.now));
        break;
    }
  }
  return 0;
}
