// Whatever a tournament list or details reply holds, the client reads it,
// derives every view from it and lays the scheme out without crashing or
// looping; what it reads formats back to a text it reads the same way.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tournaments/bracket_layout.h"
#include "tournaments/bracket_text.h"
#include "tournaments/tournament_forms.h"
#include "tournaments/tournament_record.h"
#include "tournaments/tournament_requests.h"

namespace {

using namespace qv::trn;

const TextWidth FixedWidth = [](std::string_view text, bool bold) {
  return static_cast<int>(text.size()) * (bold ? 8 : 7);
};

void check(const ListEntry& entry) {
  const Bracket bracket = parseBracket(entry.bracket);
  const std::string text = formatBracket(bracket);
  if (formatBracket(parseBracket(text)) != text) __builtin_trap();
  const std::string record = entry.record.text();
  if (TournamentRecord::parse(record).text() != record) __builtin_trap();
  if (TournamentRecord::parse(record).size() != entry.record.size()) __builtin_trap();

  (void)listColumns(entry);
  (void)informationValues(entry.id, bracket, entry.record);
  (void)participantLines(bracket, entry.record);
  (void)registeredCompleteTeams(bracket, entry.record);
  (void)winnerText(bracket);
  (void)withoutBracketedParts(entry.bracket);
  (void)tournamentChecksum(entry.bracket);
  (void)displayDate(entry.record.field(field::StartTime));
  (void)rebuildForEdit(entry.record, dialogValuesOf(entry.record));
  for (const Slot& slot : bracket.slots) {
    (void)teamTally(slot, entry.record.winsNeeded(), entry.record.pairing());
    for (const PlayerEntry& player : slot.players) {
      for (const bool all : {false, true}) {
        for (const std::string& opponent : roundOpponents(bracket, entry.record, player.nick, all)) {
          if (opponentPosition(bracket, opponent) == 0) __builtin_trap();  // listed, so it is in the bracket
        }
      }
      (void)findPlayer(bracket, player.name());
      (void)checkOwnDeletion(bracket, player.name(), true);
    }
  }

  BracketInput input;
  input.teams = entry.record.teams();
  input.pairing = entry.record.pairing();
  input.winsNeeded = entry.record.winsNeeded();
  input.round = entry.record.round();
  const BracketLayout layout = layoutBracket(bracket, input, FixedWidth, 17);
  for (const LayoutBox& box : layout.boxes) {
    if (box.right > layout.right || box.bottom + 1 > layout.bottom) __builtin_trap();  // the extent holds it all
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view reply(reinterpret_cast<const char*>(data), size);
  for (const ListEntry& entry : parseListReply(reply)) check(entry);
  // A details reply: bracket "|" record.
  const std::size_t bar = reply.find('|');
  if (bar != std::string_view::npos) {
    check({"1", std::string(reply.substr(0, bar)), TournamentRecord::parse(reply.substr(bar + 1))});
  }
  (void)interpretReply(Operation::JoinTeam, reply);
  return 0;
}
