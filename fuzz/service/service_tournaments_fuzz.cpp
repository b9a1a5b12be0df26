// Feeds sequences of trn.php requests to ServiceCore over in-memory ports,
// signed as one of a few registered players so the operations get past the
// password check. Each input line is one request: the first byte picks the
// acting player (low 2 bits) and moves the clock on (the other bits, in
// 16-second steps), the rest is the query without user, pw and crc. Whatever
// comes in, the core must answer, and every tournament it shows must stay
// well-formed: a bracket text it reads back as written, a 20-field record.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/player_record.h"
#include "core/query.h"
#include "core/service_core.h"
#include "memory_ports.h"
#include "tournaments/bracket_text.h"
#include "tournaments/tournament_record.h"
#include "web/percent_codec.h"
#include "web/request_check.h"

using namespace qv::service;

namespace {

constexpr const char* Players[] = {"Rengejas", "Jonas", "Petras", "Ona"};

void addPlayer(testing::MemoryPlayerStore& store, const char* name, int rating) {
  auto fields = *splitRecord(playerRecordTemplate());
  fields[0] = std::to_string(rating);
  fields[1] = "40-2";
  store.createPlayer(Game::pool, nameKey(name), StoredPlayer{name, "plain$pw", joinRecord(fields)}, "1.1.1.1", 100);
}

void checkShown(std::string_view bracket, std::string_view record) {
  if (qv::trn::formatBracket(qv::trn::parseBracket(bracket)) != bracket) __builtin_trap();
  const auto parsed = qv::trn::TournamentRecord::parse(record);
  if (parsed.size() != 20) __builtin_trap();
  const int status = parsed.status();
  if (status < 1 || status > 3) __builtin_trap();
  if (parsed.field(5) != "a" && parsed.field(5) != "#") __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ServiceConfig config;
  testing::MemoryPlayerStore players;
  testing::MemoryFileStore files;
  testing::PlainPasswordVault passwords;
  testing::FixedClock clock;
  testing::MemoryTournamentStore tournaments;
  testing::QueuedRandom random;
  random.queued = {3, 1, 4, 1, 5, 9, 2, 6};
  const ServiceCore core(config, ServicePorts{players, files, passwords, clock, tournaments, random, {}});
  for (int i = 0; i < 4; ++i) addPlayer(players, Players[i], 1400 + 100 * i);

  std::string_view input(reinterpret_cast<const char*>(data), size);
  int requests = 0;
  while (!input.empty() && requests++ < 64) {
    const std::size_t end = input.find('\n');
    std::string_view line = input.substr(0, end);
    input = end == std::string_view::npos ? std::string_view{} : input.substr(end + 1);
    if (line.empty()) continue;
    const auto control = static_cast<unsigned char>(line.front());
    line.remove_prefix(1);
    clock.local += (control >> 2) * 16;
    const std::string user = Players[control & 3];
    std::string query(line);
    // The check covers the record of a whole-record write, as the client's does.
    std::string record;
    if (const auto parsed = parseQuery(query); parsed && parsed->find("i") && parsed->find("a") &&
                                               *parsed->find("a") == "w") {
      record = *parsed->find("i");
    }
    query += "&user=" + user + "&pw=pw&crc=" + qv::web::requestCheckText(qv::web::requestCheck(user, "pw", record));
    const HttpReply reply = core.handle({"GET", "/php-pool/php/trn.php?" + query, {}, {}, "1.2.3.4"});
    if (reply.status < 200 || reply.status > 599) __builtin_trap();
  }
  // Every tournament, as the list shows it.
  const HttpReply list = core.handle({"GET", "/php-pool/php/trn.php?a=pateikti&nr=100", {}, {}, "1.2.3.4"});
  if (list.status != 200) __builtin_trap();
  for (const auto& entry : qv::trn::parseListReply(list.body)) {
    const HttpReply details = core.handle({"GET", "/php-pool/php/trn.php?a=rd&l=" + entry.id, {}, {}, "1.2.3.4"});
    const auto bar = details.body.find('|');
    if (bar == std::string::npos) __builtin_trap();
    checkShown(std::string_view(details.body).substr(0, bar), std::string_view(details.body).substr(bar + 1));
  }
  return 0;
}
