// The bracket text of a tournament: its teams and players, their marks,
// activity numbers and results, slot by slot and round by round. The client
// reads it; the service writes it (formatBracket) from its own state.
// Pure: no Qt, no I/O.
//
// Text: "," before every slot. A slot is "???" (not yet known) or
//   team name "(" team id "):" then, per player, "`" [mark] nick "(" activity ")"
//   followed by one ";w-l" per opponent of the pairing.
// With n teams, slots 1..n are round 1, the next n/2 round 2, ..., slot 2n-1
// the winner.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv::trn {

inline constexpr int AbsentActivity = -1000;

struct PlayerEntry {
  char mark = 0;         // 0, '@' (plays the deciding game), '$' or '!'
  std::string nick;      // name "^" rating
  int activity = 0;
  std::vector<std::string> results;  // "w-l", one per opponent of the pairing

  std::string name() const;          // the nick before "^"
};

struct Slot {
  bool known = false;    // false: "???"
  std::string teamName;
  std::string teamId;
  std::vector<PlayerEntry> players;
};

struct Bracket {
  std::vector<Slot> slots;  // slot k (1-based) is slots[k - 1]
};

// Lenient: anything that cannot be read as a team (a header without "(id):",
// a player entry without a nick or a whole "(activity)" number, text after
// it that is not ";"-results) is an unknown slot. Text before the first
// "," is no slot. formatBracket(parseBracket(x)) == x for every well-formed x.
Bracket parseBracket(std::string_view text);
std::string formatBracket(const Bracket& bracket);
// One slot's text as it stands between two commas (the raw text is what
// several rules search).
std::string formatSlot(const Slot& slot);

// Rounds of a bracket of n teams (n a power of two, 4..32; other values give
// no rounds): round r spans slots first..last (1-based).
struct SlotRange {
  int first = 0;
  int last = -1;
};
int roundCount(int teams);                  // log2(n) + 1, the winner's column included
SlotRange roundSlots(int teams, int round);  // empty range for a round out of bounds
int partnerSlot(int slot);                  // k+1 for odd k, k-1 for even
int nextRoundSlot(int teams, int slot);     // where the pairing's winner goes; 0 for the winner slot

// ---- derived values (names compare as whole nicks or names, never as
// substrings of a slot's text) ----

class TournamentRecord;

// Slots among the first n (all slots while the status is 1) whose player
// count equals the players per team.
int registeredCompleteTeams(const Bracket& bracket, const TournamentRecord& record);
// The last slot: one player's name, or the team name followed by "(name, name, ...)"
// (no blank between); empty when unknown or without players.
std::string winnerText(const Bracket& bracket);
// The player entry whose name (before "^") is `name` as a whole, searching
// all slots from the last; nullptr when absent. Its nick is the player's
// tournament nick.
const PlayerEntry* findPlayer(const Bracket& bracket, std::string_view name);
// The slot (1-based) in `round` holding player `nick` (name^rating); 0 when none.
int slotOfPlayerInRound(const Bracket& bracket, int teams, int round, std::string_view nick);
// A team's tally in its round: "won-lost" pairings counted from the
// results, cut to 3 characters (the bracket's header text).
std::string teamTally(const Slot& slot, int winsNeeded, int pairing);
// `roundOpponents` of player `nick` in the record's current round, each as
// listed (nick, a "@" mark kept where the rules keep it); `all` lists
// decided pairings too (the score dialog). A slot holds the player when one
// of its entries' nick equals `nick` as a whole. A result not yet written
// counts as open.
std::vector<std::string> roundOpponents(const Bracket& bracket, const TournamentRecord& record,
                                        std::string_view nick, bool all);

}  // namespace qv::trn
