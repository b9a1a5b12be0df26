// Speed of the IRC line handling: a batch shaped like a busy lobby (chat,
// private messages, challenges, game shots, joins, quits, nick changes,
// names lists, pings) read in socket-sized chunks, cut into lines and parsed,
// and the same kind of traffic through the whole lobby client.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>
#include <vector>

#include "irc/line_cutter.h"
#include "irc/lobby_client.h"
#include "irc/message.h"
#include "irc/nick.h"

namespace {

// 40 players on loopback addresses; every line as the server relays it.
std::string lobbyTraffic(int lines) {
  // With i = 0 the nick is "player0^1200_fdsa", with i = 1 "player1^1237fdsa": every fifth player
  // carries the underscore after the rating, so both nick forms pass through the parser.
  std::vector<std::string> nicks;
  for (int i = 0; i < 40; ++i)
    nicks.push_back("player" + std::to_string(i) + "^" + std::to_string(1200 + i * 37) + (i % 5 == 0 ? "_" : "") +
                    "fdsa");
  const std::string own = "abc^1500fdsa";
  auto source = [&](int i) {
    const std::size_t k = static_cast<std::size_t>(i) % nicks.size();
    return ":" + nicks[k] + "!~pc" + std::to_string(k) + "@127.0.0." + std::to_string(k + 2);
  };
  std::string batch;
  for (int i = 0; i < lines; ++i) {
    // Sixteen line kinds against 40 nicks: the pairing of kind and sender repeats every 80 lines.
    // Cases 0 to 3 make a quarter of all lines channel chat.
    switch (i % 16) {
      case 0: case 1: case 2: case 3:
        batch += source(i) + " PRIVMSG #qvrtpl :kantekst:labas visiems, kas nori sužaisti? http://quorvanta.example/x";
        break;
      case 4: batch += source(i) + " PRIVMSG " + own + " :kantekstpriv:gal partiją?"; break;
      case 5: batch += source(i) + " PRIVMSG " + own + " :pasiulymas:1"; break;
      case 6: case 7: batch += source(i) + " PRIVMSG " + nicks[3] + " :smugis:512.208.57.490.485."; break;
      case 8: batch += source(i) + " PRIVMSG " + nicks[3] + " :patvirtinimas:1"; break;
      case 9: batch += source(i) + " PRIVMSG #qvrtpl :ivykis:1player3^1311 player7^1459"; break;
      case 10: batch += source(i) + " JOIN :#qvrtpl"; break;
      case 11: batch += source(i) + " QUIT :\"ate\""; break;
      case 12: batch += source(i) + " NICK :player" + std::to_string(i % 40) + "^1515_fdsa"; break;
      case 13: {
        batch += ":irc.quorvanta.local 353 " + own + " = #qvrtpl :@" + own;
        for (int k = 0; k < 12; ++k) batch += " " + nicks[static_cast<std::size_t>(k)];
        break;
      }
      case 14: batch += ":irc.quorvanta.local 366 " + own + " #qvrtpl :End of NAMES list"; break;
      default: batch += "PING :irc.quorvanta.local"; break;
    }
    // Every case leaves its line open; the CR LF that ends an IRC line is added here once for all
    // of them.
    batch += "\r\n";
  }
  return batch;
}

// 4096 is 256 rounds of the 16 cases, so each kind gets its exact share in both traffic makers. A
// size that is not a multiple of 16 would shift the mix.
constexpr int BatchLines = 4096;
constexpr std::size_t ReadSize = 1460;

void BM_CutAndParseLobbyTraffic(benchmark::State& state) {
  const std::string batch = lobbyTraffic(BatchLines);
  std::vector<std::string> lines;
  lines.reserve(BatchLines);
  std::size_t players = 0;
  for (auto _ : state) {
    // A new cutter per pass, so no partial line is carried over from the pass before. The vector
    // is only cleared: it keeps its capacity, and growing it is not part of the measured time.
    qv::irc::LineCutter cutter;
    lines.clear();
    // Chunks end wherever the byte count falls, so a line may begin in one feed and end in the
    // next. The last chunk is shorter, because substr stops at the end of the batch.
    for (std::size_t pos = 0; pos < batch.size(); pos += ReadSize)
      cutter.feed(std::string_view(batch).substr(pos, ReadSize), lines);
    for (const std::string& line : lines) {
      const auto message = qv::irc::parseLine(line);
      if (message && qv::irc::isPrivmsgTo(*message, "abc^1500fdsa")) benchmark::DoNotOptimize(qv::irc::keywordOf(*message));
      if (message && qv::irc::parseIrcNick(message->nick)) ++players;
    }
  }
  // The count is used here so that the nick parsing cannot be optimised away.
  benchmark::DoNotOptimize(players);
  state.SetItemsProcessed(state.iterations() * BatchLines);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(batch.size()));
}
BENCHMARK(BM_CutAndParseLobbyTraffic);

// Same batch and same chunks as the benchmark above but no parsing, so the difference between the
// two times is what parsing costs.
void BM_CutLobbyTraffic(benchmark::State& state) {
  const std::string batch = lobbyTraffic(BatchLines);
  std::vector<std::string> lines;
  lines.reserve(BatchLines);
  for (auto _ : state) {
    qv::irc::LineCutter cutter;
    lines.clear();
    for (std::size_t pos = 0; pos < batch.size(); pos += ReadSize)
      cutter.feed(std::string_view(batch).substr(pos, ReadSize), lines);
    benchmark::DoNotOptimize(lines.data());
  }
  state.SetItemsProcessed(state.iterations() * BatchLines);
}
BENCHMARK(BM_CutLobbyTraffic);


// Lobby traffic as the client under test ("abc") receives it, every keyword
// in its real form, so that each line takes its full path: names batches,
// joins, quits, nick changes, channel and private chat, challenges and their
// take-backs, game events, version queries, peer lines, pings.
std::vector<std::string> lobbyClientTraffic(int lines) {
  // Kept without the "fdsa" ending, since the event text needs the bare name; source() and the
  // names list add the ending themselves.
  std::vector<std::string> names;
  for (int i = 0; i < 40; ++i) names.push_back("player" + std::to_string(i) + "^" + std::to_string(1200 + i * 37));
  auto source = [&](int i) {
    const std::size_t k = static_cast<std::size_t>(i) % names.size();
    return ":" + names[k] + "fdsa!~pc" + std::to_string(k) + "@127.0.1." + std::to_string(k + 2);
  };
  const std::string own = "abc^1500fdsa";
  std::vector<std::string> batch;
  for (int i = 0; i < lines; ++i) {
    const std::string& name = names[static_cast<std::size_t>(i) % names.size()];
    switch (i % 16) {
      case 0: case 1: case 2: case 3:
        // The literal is split after \xFE because a hex escape takes in every hex digit that
        // follows: joined, the "a" of the next word would become part of the escape.
        batch.push_back(source(i) + " PRIVMSG #qvrtpl :kantekst:labas visiems, kas nori su\xFE"
                                    "aisti? http://quorvanta.example/x");
        break;
      case 4: batch.push_back(source(i) + " PRIVMSG " + own + " :kantekstpriv:gal partij\xE0?"); break;
      case 5: batch.push_back(source(i) + " PRIVMSG " + own + " :pasiulymas:1"); break;
      case 6: batch.push_back(source(i) + " PRIVMSG " + own + " :atsiimti:1"); break;
      case 7: batch.push_back(source(i) + " PRIVMSG " + own + " :smugis:512.208.57.490.485."); break;
      case 8: batch.push_back(source(i) + " PRIVMSG #qvrtpl :ivykis:1|" + name + "|player7^1459|"); break;
      case 9: batch.push_back(source(i) + " JOIN :#qvrtpl"); break;
      case 10: batch.push_back(source(i) + " QUIT :\"ate\""); break;
      case 11: batch.push_back(source(i) + " NICK :" + name + "_fdsa"); break;
      case 12: {
        std::string line = ":irc.quorvanta.local 353 " + own + " = #qvrtpl :@" + own;
        // All 40 players in one names line, where the batch of lobbyTraffic lists 12.
        for (const std::string& n : names) line += " " + n + "fdsa";
        batch.push_back(line);
        break;
      }
      case 13: batch.push_back(":irc.quorvanta.local 366 " + own + " #qvrtpl :End of NAMES list"); break;
      case 14: batch.push_back(source(i) + " PRIVMSG #qvrtpl :komanda:/versija"); break;
      default: batch.push_back("PING :irc.quorvanta.local"); break;
    }
  }
  return batch;
}

// Takes a client through connecting, the server's welcome and its own join, in that order and all
// at time 0. What the client wants sent in reply is dropped.
qv::irc::LobbyClient joinedClient() {
  qv::irc::LobbyOptions options;
  options.eventNotices = true;
  qv::irc::LobbyClient client(qv::irc::SessionSettings{{"abc", 1500, false}, "#qvrtpl", "bench", {}, 60'000}, options);
  client.connected(0);
  client.handleLine(":irc.quorvanta.local 001 abc^1500fdsa :Welcome", 0);
  client.handleLine(":abc^1500fdsa!~pc@127.0.0.2 JOIN :#qvrtpl", 0);
  return client;
}

void BM_LobbyClientDispatch(benchmark::State& state) {
  const std::vector<std::string> batch = lobbyClientTraffic(BatchLines);
  // One client serves all passes, so its lobby state carries over from one batch to the next.
  qv::irc::LobbyClient client = joinedClient();
  std::int64_t now = 0;
  std::size_t written = 0;
  for (auto _ : state) {
    for (const std::string& line : batch) {
      // The clock moves on by 3 before each call and does not go back between batches: one batch
      // of 4096 lines advances it by 12,288.
      const qv::irc::Output out = client.handleLine(line, now += 3);
      written += out.lines.size() + out.effects.size();
    }
  }
  benchmark::DoNotOptimize(written);
  state.SetItemsProcessed(state.iterations() * BatchLines);
}
BENCHMARK(BM_LobbyClientDispatch);

}  // namespace

BENCHMARK_MAIN();
