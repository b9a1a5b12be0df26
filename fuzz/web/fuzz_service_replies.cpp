// Whatever the service (or something in its place) answers, the client reads
// it or refuses it; a record it accepts formats back to the same text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "web/player_info.h"
#include "web/player_record.h"
#include "web/reply_text.h"
#include "web/result_report.h"
#include "web/server_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view reply(reinterpret_cast<const char*>(data), size);
  const auto record = qv::web::parsePlayerRecord(reply);
  if (record.record && qv::web::formatPlayerRecord(*record.record) != reply) __builtin_trap();
  if (record.record) {
    // Any record the service hands over can be shown and updated.
    (void)qv::web::playerInfoView(*record.record);
    (void)qv::web::planTournamentBonus(*record.record, 1000);
    qv::web::FinishedGame game;
    game.shotsWithPower = 10;
    game.ownBallsPotted = 7;
    game.ownShots = 30;
    game.balanceChange = -7;
    game.tournamentPairing = true;
    for (const auto kind : {qv::web::ResultKind::Won, qv::web::ResultKind::Lost}) {
      game.kind = kind;
      (void)qv::web::planResult(*record.record, game);
    }
  }
  (void)qv::web::parseServerSettings(reply);
  (void)qv::web::parseAlternativeServer(reply);
  for (int k = 0; k < 30; ++k) {
    (void)qv::web::fieldOf(reply, '`', k);
    (void)qv::web::tokenOf(reply, '*', k);
  }
  return 0;
}
