/*
 * Turns the comma-separated bracket text into slots of players and back, and answers questions
 * about rounds, opponents, tallies and winners from the parsed form. Parsing descends from
 * parseBracket through parseSlot to parsePlayer, and a failure below makes the whole slot unknown
 * while it keeps its place in the list. Slot, round and player positions are 1-based in the
 * interfaces; slotAt and resultAt convert them to vector indexes with a bounds check. The round
 * questions rest on the ranges from roundSlots, and roundOpponents combines them with the pairing,
 * round and wins needed of the record. Nothing is kept between calls.
 */
#include "tournaments/bracket_text.h"

#include <algorithm>
#include <charconv>

#include "tournaments/tournament_record.h"

namespace qv::trn {

namespace {

constexpr std::string_view UnknownSlot = "???";

bool isMark(char c) { return c == '@' || c == '$' || c == '!'; }

// One "`"-introduced player entry: [mark] nick "(" activity ")" {";" result}.
bool parsePlayer(std::string_view text, PlayerEntry& player) {
  // One mark at most is taken off: "@$ann^5(3)" gives the mark '@' and the nick "$ann^5".
  if (!text.empty() && isMark(text.front())) {
    player.mark = text.front();
    text.remove_prefix(1);
  }
  std::size_t open = text.find('(');
  // An opening bracket at position 0 would mean an empty nick. The first "(" ends the nick, so a
  // nick cannot contain one.
  if (open == std::string_view::npos || open == 0) return false;
  std::size_t close = text.find(')', open + 1);
  if (close == std::string_view::npos) return false;
  player.nick = std::string(text.substr(0, open));
  std::string_view activity = text.substr(open + 1, close - open - 1);
  const char* end = activity.data() + activity.size();
  auto [ptr, ec] = std::from_chars(activity.data(), end, player.activity);
  // The number must fill the brackets entirely: "12x" stops before the end, and a value too large
  // for int sets ec. "-1000" is read and equals AbsentActivity.
  if (activity.empty() || ec != std::errc() || ptr != end) return false;
  std::string_view rest = text.substr(close + 1);
  if (rest.empty()) return true;
  if (rest.front() != ';') return false;
  rest.remove_prefix(1);
  // "2-1;0-2" gives two results. A trailing ";" gives a last empty result, so formatSlot writes
  // the same text again.
  while (true) {
    std::size_t cut = rest.find(';');
    player.results.emplace_back(rest.substr(0, cut));
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }
  return true;
}

// A team: name "(" id "):" {"`" player}. Anything else reads as unknown.
Slot parseSlot(std::string_view text) {
  Slot slot;
  std::size_t firstPlayer = text.find('`');
  std::string_view header = text.substr(0, firstPlayer);
  std::size_t open = header.find('(');
  // The shortest header after the name is "():", hence the 3. For "A(7):" open is 1 and the size
  // 5, so the id below has 5 - 1 - 3 = 1 character.
  if (open == std::string_view::npos || header.size() < open + 3 || !header.ends_with("):")) return {};
  slot.teamName = std::string(header.substr(0, open));
  slot.teamId = std::string(header.substr(open + 1, header.size() - open - 3));
  if (slot.teamId.find(')') != std::string::npos) return {};
  while (firstPlayer != std::string_view::npos) {
    std::size_t next = text.find('`', firstPlayer + 1);
    std::string_view entry =
        text.substr(firstPlayer + 1, next == std::string_view::npos ? next : next - firstPlayer - 1);
    PlayerEntry player;
    // One unreadable player discards the whole slot, including the players already read, so a
    // known slot has only complete entries.
    if (!parsePlayer(entry, player)) return {};
    slot.players.push_back(std::move(player));
    firstPlayer = next;
  }
  slot.known = true;
  return slot;
}

const Slot* slotAt(const Bracket& bracket, int k) {
  // The bracket may hold fewer slots than the team count implies, so callers must expect nullptr.
  // Testing k < 1 first keeps a negative number out of the unsigned cast.
  if (k < 1 || static_cast<std::size_t>(k) > bracket.slots.size()) return nullptr;
  return &bracket.slots[static_cast<std::size_t>(k) - 1];
}

// The 1-based position of the last entry whose nick is `nick`; 0 when none.
int lastEntryOf(const Slot& slot, std::string_view nick) {
  int found = 0;
  for (std::size_t i = 0; i < slot.players.size(); ++i) {
    if (slot.players[i].nick == nick) found = static_cast<int>(i) + 1;
  }
  return found;
}

const std::string* resultAt(const PlayerEntry& player, int l) {
  if (l < 1 || static_cast<std::size_t>(l) > player.results.size()) return nullptr;
  return &player.results[static_cast<std::size_t>(l) - 1];
}

// The two digits of a "w-l" result (0 where missing).
char firstDigit(std::string_view result) { return result.empty() ? 0 : result.front(); }
// Only the character after the dash counts: "2-1" gives '1', while "2-" and a text without a dash
// give 0.
char secondDigit(std::string_view result) {
  std::size_t dash = result.find('-');
  return dash == std::string_view::npos || dash + 1 >= result.size() ? 0 : result[dash + 1];
}

// A pairing's game is still to be decided while neither side has reached the
// wins needed. A result not written yet is open as well.
bool isOpen(const std::string* result, char winsNeeded) {
  // Without a usable wins-needed digit nothing can be called decided. With '2' needed, "1-1" is
  // open and "1-2" is decided.
  if (result == nullptr || winsNeeded == 0) return true;
  return firstDigit(*result) != winsNeeded && secondDigit(*result) != winsNeeded;
}

}  // namespace

std::string PlayerEntry::name() const { return nick.substr(0, nick.find('^')); }

Bracket parseBracket(std::string_view text) {
  Bracket bracket;
  std::size_t comma = text.find(',');
  while (comma != std::string_view::npos) {
    std::size_t next = text.find(',', comma + 1);
    std::string_view slotText = text.substr(comma + 1, next == std::string_view::npos ? next : next - comma - 1);
    // An unreadable slot is stored as unknown and not skipped, because a slot's position decides
    // its round and its partner.
    bracket.slots.push_back(parseSlot(slotText));
    comma = next;
  }
  return bracket;
}

std::string formatSlot(const Slot& slot) {
  if (!slot.known) return std::string(UnknownSlot);
  std::string out = slot.teamName + "(" + slot.teamId + "):";
  for (const PlayerEntry& player : slot.players) {
    out += '`';
    if (player.mark != 0) out += player.mark;
    out += player.nick;
    out += '(';
    out += std::to_string(player.activity);
    out += ')';
    for (const std::string& result : player.results) {
      out += ';';
      out += result;
    }
  }
  return out;
}

std::string formatBracket(const Bracket& bracket) {
  std::string out;
  for (const Slot& slot : bracket.slots) {
    out += ',';
    out += formatSlot(slot);
  }
  return out;
}

int roundCount(int teams) {
  int rounds = 3;  // 4 teams: columns of 4, 2 and 1 slots
  // The count grows by one with each doubling: 4 gives 3, 8 gives 4, 16 gives 5 and 32 gives 6.
  for (int n = 4; n <= 32; n *= 2, ++rounds) {
    if (n == teams) return rounds;
  }
  return 0;
}

SlotRange roundSlots(int teams, int round) {
  // roundCount is 0 for an unsupported team count, so this test then rejects every round.
  if (round < 1 || round > roundCount(teams)) return {};
  int first = 1;
  int size = teams;
  // Each earlier round moves the start by its size and halves the next. For 8 teams and round 3,
  // first goes 1, 9, 13 and size 8, 4, 2, giving slots 13 to 14.
  for (int r = 1; r < round; ++r) {
    first += size;
    size /= 2;
  }
  return {first, first + size - 1};
}

// No range is checked here. The winner's slot 2n-1 is odd and yields 2n, which lies outside the
// bracket, so callers must test the result.
int partnerSlot(int slot) { return slot % 2 == 1 ? slot + 1 : slot - 1; }

int nextRoundSlot(int teams, int slot) {
  const int rounds = roundCount(teams);
  for (int r = 1; r < rounds; ++r) {
    SlotRange range = roundSlots(teams, r);
    // Both slots of a pair share one target because the halving rounds down. With 8 teams, slots 5
    // and 6 both give 9 + 2 = 11.
    if (slot >= range.first && slot <= range.last) return roundSlots(teams, r + 1).first + (slot - range.first) / 2;
  }
  return 0;
}

int registeredCompleteTeams(const Bracket& bracket, const TournamentRecord& record) {
  std::size_t limit = bracket.slots.size();
  // Once registration is over, only the first-round slots count; a team that has advanced also
  // stands in later rounds and would be counted again.
  if (record.status() != static_cast<int>(Status::Registration) && record.teams() >= 0) {
    limit = std::min(limit, static_cast<std::size_t>(record.teams()));
  }
  const int perTeam = record.playersPerTeam();
  int complete = 0;
  for (std::size_t i = 0; i < limit; ++i) {
    const Slot& slot = bracket.slots[i];
    if (slot.known && static_cast<int>(slot.players.size()) == perTeam) ++complete;
  }
  return complete;
}

std::string winnerText(const Bracket& bracket) {
  if (bracket.slots.empty()) return {};
  const Slot& last = bracket.slots.back();
  if (!last.known || last.players.empty()) return {};
  // A single player is given as the bare name without the team, the form ownNameInWinner compares
  // as a whole for individual tournaments.
  if (last.players.size() == 1) return last.players.front().name();
  std::string out = last.teamName + "(";
  for (std::size_t i = 0; i < last.players.size(); ++i) {
    if (i > 0) out += ", ";
    out += last.players[i].name();
  }
  out += ')';
  return out;
}

const PlayerEntry* findPlayer(const Bracket& bracket, std::string_view name) {
  if (name.empty()) return nullptr;
  // Going backwards returns the entry of the furthest round reached. The pointer refers into the
  // bracket and is valid only while its slots stay unchanged.
  for (auto slot = bracket.slots.rbegin(); slot != bracket.slots.rend(); ++slot) {
    for (auto player = slot->players.rbegin(); player != slot->players.rend(); ++player) {
      if (player->name() == name) return &*player;
    }
  }
  return nullptr;
}

int slotOfPlayerInRound(const Bracket& bracket, int teams, int round, std::string_view nick) {
  SlotRange range = roundSlots(teams, round);
  for (int k = range.last; k >= range.first; --k) {
    const Slot* slot = slotAt(bracket, k);
    if (slot != nullptr && lastEntryOf(*slot, nick) > 0) return k;
  }
  return 0;
}

std::string teamTally(const Slot& slot, int winsNeeded, int pairing) {
  // Results are compared as characters, so a number outside 0 to 9 becomes 0 and switches the
  // counting of results off.
  const char wins = winsNeeded >= 0 && winsNeeded <= 9 ? static_cast<char>('0' + winsNeeded) : 0;
  int won = 0;
  int lost = 0;
  for (const PlayerEntry& player : slot.players) {
    for (const std::string& result : player.results) {
      if (wins != 0 && firstDigit(result) == wins) ++won;
      if (wins != 0 && secondDigit(result) == wins) ++lost;
    }
    if (pairing == 1 && player.activity == AbsentActivity) ++lost;
  }
  std::string tally = std::to_string(won) + "-" + std::to_string(lost);
  return tally.substr(0, 3);
}

std::vector<std::string> roundOpponents(const Bracket& bracket, const TournamentRecord& record, std::string_view nick,
                                        bool all) {
  std::vector<std::string> opponents;
  const int teams = record.teams();
  const int round = record.round();
  const int own = slotOfPlayerInRound(bracket, teams, round, nick);
  if (own == 0) return opponents;
  const SlotRange range = roundSlots(teams, round);
  const int partner = partnerSlot(own);
  // The partner must lie in the same round. In the winner's column it does not, so a player there
  // has no opponents.
  const Slot* partnerSlotPtr = partner >= range.first && partner <= range.last ? slotAt(bracket, partner) : nullptr;
  if (partnerSlotPtr == nullptr || !partnerSlotPtr->known) return opponents;
  const Slot& ownSlot = *slotAt(bracket, own);
  const Slot& other = *partnerSlotPtr;

  // The player's position in the team also selects results: the l-th result of an opponent's entry
  // is the one against this player.
  const int l = lastEntryOf(ownSlot, nick);
  const PlayerEntry& self = ownSlot.players[static_cast<std::size_t>(l) - 1];
  const std::string& winsField = record.field(field::WinsNeeded);
  const char wins = winsField.empty() ? 0 : winsField.front();
  const bool selfDecides = self.mark == '@';

  auto markedNick = [](const PlayerEntry& p) { return p.mark != 0 ? std::string(1, p.mark) + p.nick : p.nick; };
  auto withoutAt = [](const PlayerEntry& p) {
    return p.mark != 0 && p.mark != '@' ? std::string(1, p.mark) + p.nick : p.nick;
  };

  switch (record.pairing()) {
    case 1: {
      // In this pairing players meet by equal position, so the second of one team plays the second
      // of the other. The size test covers a shorter opposing team.
      if ((all || isOpen(resultAt(self, l), wins)) && static_cast<std::size_t>(l) <= other.players.size()) {
        opponents.push_back(markedNick(other.players[static_cast<std::size_t>(l) - 1]));
      }
      // A player marked '@' also meets the other team's '@' player. That nick is added without its
      // mark, and the last marked entry is taken.
      if (!all && selfDecides) {
        const PlayerEntry* decider = nullptr;
        for (const PlayerEntry& p : other.players) {
          if (p.mark == '@') decider = &p;
        }
        if (decider != nullptr) opponents.push_back(decider->nick);
      }
      break;
    }
    case 2:
      for (const PlayerEntry& p : other.players) {
        // Here each player meets the whole other team, so openness is read from the opponent's
        // result for this player. An '@' pair stays listed even when its own result is decided.
        if (all || isOpen(resultAt(p, l), wins) || (selfDecides && p.mark == '@')) opponents.push_back(withoutAt(p));
      }
      break;
    default:
      break;
  }
  return opponents;
}

}  // namespace qv::trn
