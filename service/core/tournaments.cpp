/*
 * Runs a knockout tournament from registration to its winner, as changes to a Tournament value in
 * memory. loadTournament builds that value from stored texts, an operation or advance changes it,
 * and storeTournament turns it back into texts for the caller to save. In status 1 the bracket is
 * just a growing list of teams; begin replaces it with 2n - 1 slots and sets status 2, and
 * Rounds::settleAll sets status 3 after the last round. Score operations write a result and then
 * call settleAll, which moves winners forward and opens rounds. No timer runs here: a due start or
 * an expired round takes effect only when advance is called with the current time.
 */
#include "core/tournaments.h"

#include <algorithm>
#include <charconv>
#include <numeric>
#include <sstream>

#include "core/player_record.h"

namespace qv::service::tournaments {
namespace field = trn::field;
namespace {

// ---- small helpers ----

std::optional<int> parseInt(std::string_view text, int low, int high) {
  int value = 0;
  // Nine characters at most keep the value inside an int. The whole text must be a number, so
  // "12x", " 12" and "+12" are refused, while leading zeros pass. Both limits are inclusive.
  if (text.empty() || text.size() > 9) return std::nullopt;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size() || value < low || value > high) return std::nullopt;
  return value;
}

// Cuts a nick at its first "^": "ann^1500" gives "ann". Without a caret find returns npos and the
// whole text is kept, so a bare name passes through unchanged.
std::string nameOf(std::string_view nick) { return std::string(nick.substr(0, nick.find('^'))); }

// Either side may be a nick or a bare name. The rating is cut off before comparing, so a player
// whose rating has changed since registering is still recognised.
bool sameName(std::string_view a, std::string_view b) { return nameKey(nameOf(a)) == nameKey(nameOf(b)); }

// Days from 1970-01-01 in the Gregorian calendar. Years are counted from March, which puts the
// leap day last, and 400-year eras have a fixed 146097 days. For 1970-01-01: y becomes 1969, era
// 4, yoe 369, doy 306, doe 135080, and 4 * 146097 + 135080 - 719468 is 0.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2 ? 1 : 0;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  // March counts as month 0 and February as 11; adding -3 wraps in unsigned arithmetic and still
  // comes out right. The 153/5 term gives the days before the month, for April (153 + 2) / 5 = 31.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct Civil {
  int year, month, day, hour, minute, second;
};

// The inverse of localSecondsOf: splits off the time of day, then undoes daysFromCivil step by
// step with the same March-based years.
Civil civilOf(std::int64_t seconds) {
  std::int64_t days = seconds / 86400;
  std::int64_t rest = seconds % 86400;
  // The remainder takes the sign of the dividend, so times before 1970 need a correction: -1 gives
  // day 0 and rest -1, which becomes day -1 and rest 86399, that is 23:59:59 on the day before.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto doe = static_cast<unsigned>(days - era * 146097);
  // Takes the leap days out before dividing by 365, so the last day of a leap year is not pushed
  // into the next year. For the last day of an era, 146096 - 100 + 4 - 1 = 145999 gives year 399,
  // not 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  // January and February were counted with the March-based year before, so they get one year added
  // back.
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2 ? 1 : 0);
  return {static_cast<int>(y), static_cast<int>(m), static_cast<int>(d), static_cast<int>(rest / 3600),
          static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60)};
}

// The month must already be 1 to 12, since it indexes the table. parseDashedTime checks the month
// before it calls this, and its "||" chain depends on that order.
int daysInMonth(int year, int month) {
  static constexpr int Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : Days[month - 1];
}

// "w-l" of one series, each a digit.
struct Score {
  int won = 0;
  int lost = 0;
};

// Text not of the form "w-l" counts as 0-0, as does the empty one, and a side that is no digit
// counts as 0. "2-1" gives won 2 and lost 1.
Score scoreOf(std::string_view result) {
  if (result.size() != 3 || result[1] != '-') return {};
  const auto digit = [](char c) { return c >= '0' && c <= '9' ? c - '0' : 0; };
  return {digit(result[0]), digit(result[2])};
}

// Writes one character per side, so both numbers must lie between 0 and 9. The limit of 9 on the
// wins needed in recordProblem keeps scores within that.
std::string resultText(Score score) {
  return std::string{static_cast<char>('0' + score.won), '-', static_cast<char>('0' + score.lost)};
}

int teamsOf(const Tournament& t) { return t.record.teams(); }

bool inRange(int value, int low, int high) { return value >= low && value <= high; }

// ---- the bracket of a running tournament ----

class Rounds {
 public:
  // Works directly on the caller's tournament through references, so t and random must outlive
  // this object. The time is fixed for the whole operation: a round opened during it starts at
  // that moment.
  Rounds(Tournament& t, std::int64_t now, RandomSource& random) : t_(t), now_(now), random_(random) {}

  int n() const { return teamsOf(t_); }
  int wins() const { return t_.record.winsNeeded(); }
  // Pairing 2 lets each player meet the whole opposing team; with other values player k meets only
  // player k.
  bool parallel() const { return t_.record.pairing() != 2; }
  // Slots are numbered from 1 here but stored from 0. A pairing is an odd slot and the even one
  // after it, and methods taking "first" expect the odd number.
  trn::Slot& slot(int k) { return t_.bracket.slots[static_cast<std::size_t>(k - 1)]; }
  // Pairing rounds run from 1 to lastRound(); the column after it is the winner's.
  int lastRound() const { return trn::roundCount(n()) - 1; }

  // The regular games of a pairing as (player of the odd slot, player of the even slot).
  std::vector<std::pair<int, int>> games(int first) {
    // Teams of three give the three games (0,0), (1,1), (2,2) with parallel pairing and nine games
    // otherwise. With unequal sizes, parallel pairing leaves the surplus players without a game.
    const int a = static_cast<int>(slot(first).players.size());
    const int b = static_cast<int>(slot(first + 1).players.size());
    std::vector<std::pair<int, int>> list;
    if (parallel()) {
      for (int k = 0; k < std::min(a, b); ++k) list.emplace_back(k, k);
    } else {
      for (int i = 0; i < a; ++i)
        for (int j = 0; j < b; ++j) list.emplace_back(i, j);
    }
    return list;
  }

  // Reads the score from the odd player's side. A result not there yet reads as 0-0 instead of
  // failing.
  Score cell(int first, int i, int j) {
    const auto& results = slot(first).players[static_cast<std::size_t>(i)].results;
    return j < static_cast<int>(results.size()) ? scoreOf(results[static_cast<std::size_t>(j)]) : Score{};
  }
  // Stores the score twice, once for each player and mirrored: 2-1 for the odd player is "1-2" for
  // the even one. Both texts must change together, since the tallies of a team read only its own
  // slot. beginRound must have sized the results, because the indexes are not checked here.
  void setCell(int first, int i, int j, Score score) {
    slot(first).players[static_cast<std::size_t>(i)].results[static_cast<std::size_t>(j)] = resultText(score);
    slot(first + 1).players[static_cast<std::size_t>(j)].results[static_cast<std::size_t>(i)] =
        resultText({score.lost, score.won});
  }
  // A series is over as soon as one side has the wins needed.
  bool open(Score s) const { return s.won < wins() && s.lost < wins(); }

  // A pairing without teams counts as decided, so an empty part of the bracket does not hold up
  // the round. Otherwise the sign of a decision is that the winner's slot in the next round is
  // filled.
  bool decided(int first) {
    const bool bothUnknown = !slot(first).known && !slot(first + 1).known;
    const int next = trn::nextRoundSlot(n(), first);
    return bothUnknown || (next > 0 && slot(next).known);
  }
  // Waits for the whole list of games even when one team can no longer be caught. An empty list
  // counts as done.
  bool regularDone(int first) {
    for (const auto& [i, j] : games(first))
      if (open(cell(first, i, j))) return false;
    return true;
  }
  // Player index (in the slot) carrying the decider mark, or -1.
  int deciderOf(int k) {
    // "@" means the deciding series is still open. closeDecider replaces it, after which this
    // finds nothing.
    const auto& players = slot(k).players;
    for (std::size_t i = 0; i < players.size(); ++i)
      if (players[i].mark == '@') return static_cast<int>(i);
    return -1;
  }
  bool deciderPending(int first) { return deciderOf(first) >= 0 && deciderOf(first + 1) >= 0; }
  // True when the two players are the ones of the pairing's deciding series.
  bool isDeciderPair(int first, int oddPlayer, int evenPlayer) {
    return deciderPending(first) && deciderOf(first) == oddPlayer && deciderOf(first + 1) == evenPlayer;
  }

  // A team's tally as a balance: series won minus series lost, an absent
  // player counting as one more lost with parallel pairing.
  int tallyBalance(int k) {
    int balance = 0;
    for (const auto& player : slot(k).players) {
      for (const auto& result : player.results) {
        const Score s = scoreOf(result);
        // An unfinished series adds nothing. With two wins needed, the results "2-0", "1-2" and
        // "1-0" give +1, -1 and 0, a balance of 0.
        balance += (s.won == wins() ? 1 : 0) - (s.lost == wins() ? 1 : 0);
      }
      if (parallel() && player.activity == trn::AbsentActivity) --balance;
    }
    return balance;
  }
  // Counts finished series only, unlike gamesWon, which also counts the single games of unfinished
  // ones.
  int seriesWon(int k) {
    int won = 0;
    for (const auto& player : slot(k).players)
      for (const auto& result : player.results) won += scoreOf(result).won == wins() ? 1 : 0;
    return won;
  }
  int gamesWon(int k) {
    int won = 0;
    for (const auto& player : slot(k).players)
      for (const auto& result : player.results) won += scoreOf(result).won;
    return won;
  }
  // Sums the raw values, so a player marked absent contributes AbsentActivity itself.
  int totalActivity(int k) {
    int sum = 0;
    for (const auto& player : slot(k).players) sum += player.activity;
    return sum;
  }
  // Seed 0 means no seed was given. The 1000 ranks such a team behind the real seeds, which begin
  // hands out from 1 up to the number of teams.
  int seedOf(int k) {
    const auto found = t_.teams.find(slot(k).teamId);
    return found == t_.teams.end() || found->second.seed == 0 ? 1000 : found->second.seed;
  }

  // Marks one player per side for an extra series after a tie in series won. Setting 2 draws each
  // side's player at random, 4 takes the one with the most games won, and other values take the
  // first of the team.
  void chooseDecider(int first) {
    for (const int k : {first, first + 1}) {
      auto& players = slot(k).players;
      if (players.empty()) continue;
      std::size_t chosen = 0;
      switch (t_.record.number(field::Decider, 1)) {
        case 2:
          chosen = random_.below(static_cast<std::uint32_t>(players.size()));
          break;
        case 4: {
          // Starting at -1 lets a player without a single win be chosen, and the strict ">" keeps
          // the earlier player on equal counts: 3, 5, 5 picks the second.
          int best = -1;
          for (std::size_t i = 0; i < players.size(); ++i) {
            int won = 0;
            for (const auto& result : players[i].results) won += scoreOf(result).won;
            if (won > best) {
              best = won;
              chosen = i;
            }
          }
          break;
        }
        default:
          break;
      }
      players[chosen].mark = '@';
    }
    // Keyed by the odd slot, with the odd side's wins first. Writing 0-0 here starts the series
    // from nothing.
    t_.deciders[first] = {0, 0};
  }

  // Sets the deciding players' marks to "$" (won) and "!" (lost).
  void closeDecider(int first, bool oddWon) {
    // Does nothing where no "@" is set, so callers need not ask whether there was a decider.
    // advanceWinner has to follow: with the marks gone, settle would give a tied pairing without a
    // winner a new decider.
    for (const int k : {first, first + 1}) {
      const int index = deciderOf(k);
      if (index >= 0) slot(k).players[static_cast<std::size_t>(index)].mark = (k == first) == oddWon ? '$' : '!';
    }
  }

  // Decides the pairing when its games say so; true when it is decided now.
  bool settle(int first) {
    // May be called again at no cost: a pairing already decided is left as it is, which settleAll
    // and timeOut rely on.
    if (decided(first)) return true;
    // Exactly one side is missing here, since decided has already taken the case of two. The team
    // that is there goes on without a game.
    if (!slot(first).known || !slot(first + 1).known) {
      advanceWinner(first, slot(first).known);
      return true;
    }
    if (!regularDone(first)) return false;
    const int a = seriesWon(first);
    const int b = seriesWon(first + 1);
    if (a != b) {
      advanceWinner(first, a > b);
      return true;
    }
    // The first time a tie is seen, only the deciding players are picked. The pairing stays open
    // until their score arrives through writeScore or reportWin, or until the round times out.
    if (!deciderPending(first)) {
      chooseDecider(first);
      return false;
    }
    // The deciding series ends like a regular one, when one side has the wins needed; until then
    // the pairing waits.
    const auto [oddWins, evenWins] = t_.deciders[first];
    if (oddWins < wins() && evenWins < wins()) return false;
    closeDecider(first, oddWins >= wins());
    advanceWinner(first, oddWins >= wins());
    return true;
  }

  // Fills the next round's slot, and that filled slot is what decided looks for, so this call is
  // what makes a result final.
  void advanceWinner(int first, bool oddWon) {
    const trn::Slot& winner = slot(oddWon ? first : first + 1);
    const int next = trn::nextRoundSlot(n(), first);
    if (next <= 0) return;
    trn::Slot moved;
    moved.known = winner.known;
    moved.teamName = winner.teamName;
    moved.teamId = winner.teamId;
    // Only the nicks go along. Marks, activity and results start afresh in the new slot, while the
    // old slot keeps its own as the record of the round.
    for (const auto& player : winner.players) {
      trn::PlayerEntry entry;
      entry.nick = player.nick;
      moved.players.push_back(entry);
    }
    slot(next) = moved;
    t_.deciders.erase(first);
  }

  // Readies the pairings of the current round; byes go on at once.
  void beginRound(int round) {
    t_.record.setField(field::Round, std::to_string(round));
    // The round's time runs from this call, not from the planned end of the round before, so a
    // late call to advance does not shorten the next round.
    t_.record.setField(field::RoundStart, dashedTime(now_));
    const auto range = trn::roundSlots(n(), round);
    for (int first = range.first; first < range.last; first += 2) {
      trn::Slot& a = slot(first);
      trn::Slot& b = slot(first + 1);
      // A pairing lacking a team gets no results; settle passes its team on.
      if (!a.known || !b.known) continue;
      // Gives each player one result per opponent, so that results[j] belongs to the player at
      // index j of the other team. cell and setCell index by this layout.
      for (auto& p : a.players) p.results.assign(b.players.size(), "0-0");
      for (auto& p : b.players) p.results.assign(a.players.size(), "0-0");
    }
  }

  // Settles what can be settled, and moves on to the next round (or the
  // end) once every pairing of the current one is decided.
  void settleAll() {
    // One pass handles one round and goes on only if all its pairings are decided. The guard
    // bounds the loop; the largest field of 32 teams has five pairing rounds, well under 8.
    for (int guard = 0; guard < 8 && t_.record.status() == 2; ++guard) {
      const int round = t_.record.round();
      const auto range = trn::roundSlots(n(), round);
      // Stops on a stored round number that does not fit the bracket, before it is used to index
      // slots.
      if (round < 1 || round > lastRound() || range.last < range.first) return;
      bool all = true;
      // settle stands before "&& all" on purpose. The other way round, the first open pairing
      // would stop the later ones from being settled in this pass.
      for (int first = range.first; first < range.last; first += 2) all = settle(first) && all;
      if (!all) return;
      // The winner already stands in the last slot, as settle has moved it there, so only the
      // status is left to change.
      if (round == lastRound()) {
        t_.record.setField(field::Status, "3");
        return;
      }
      beginRound(round + 1);
    }
  }

  // The round's time is up: every undecided pairing is decided now.
  void timeOut() {
    const int round = t_.record.round();
    const auto range = trn::roundSlots(n(), round);
    for (int first = range.first; first < range.last; first += 2) {
      // Pairings that their games can decide go the normal way. For a tie this may pick deciders
      // just now, and the keys below then decide at once with a deciding score of 0-0.
      if (settle(first)) continue;
      for (const int k : {first, first + 1}) {
        for (auto& player : slot(k).players) {
          // A player is absent only with no game recorded and no activity reported. This must come
          // before the keys are built, since tallyBalance counts absences.
          const bool played = std::any_of(player.results.begin(), player.results.end(), [](const std::string& r) {
            const Score s = scoreOf(r);
            return s.won + s.lost > 0;
          });
          if (!played && player.activity == 0) player.activity = trn::AbsentActivity;
        }
      }
      const auto [oddDecider, evenDecider] = t_.deciders.count(first) ? t_.deciders[first] : std::pair{0, 0};
      // Compared from top to bottom, the larger number winning and later rows counting only on
      // equality. Balances of 0 and 0 with games won 3 and 4 send the even team on, whatever the
      // activity. Seeds are negated so that the smaller one wins: -2 beats -5. If all four are
      // equal, the odd team goes on.
      const int keys[][2] = {{tallyBalance(first), tallyBalance(first + 1)},
                             {gamesWon(first) + oddDecider, gamesWon(first + 1) + evenDecider},
                             {totalActivity(first), totalActivity(first + 1)},
                             {-seedOf(first), -seedOf(first + 1)}};
      bool oddWon = true;
      for (const auto& key : keys) {
        if (key[0] != key[1]) {
          oddWon = key[0] > key[1];
          break;
        }
      }
      closeDecider(first, oddWon);
      advanceWinner(first, oddWon);
    }
    // All pairings are decided by now, so this opens the next round or ends the tournament.
    settleAll();
  }

 private:
  Tournament& t_;
  std::int64_t now_;
  RandomSource& random_;
};

// Seed numbers of the first-round slots: seeds 1 and 2 meet only in the
// final, and seed s meets seed n + 1 - s in the first round.
std::vector<int> seedOrder(int n) {
  // Doubles the list until it has n entries, putting beside each seed s its opponent size + 1 - s:
  // 1, then 1 2, then 1 4 2 3, then 1 8 4 5 2 7 3 6. n must be a power of two; another number
  // would be rounded up to the next one.
  std::vector<int> order{1};
  while (static_cast<int>(order.size()) < n) {
    const int size = static_cast<int>(order.size()) * 2;
    std::vector<int> next;
    for (const int s : order) {
      next.push_back(s);
      next.push_back(size + 1 - s);
    }
    order = std::move(next);
  }
  return order;
}

int meanRating(const trn::Slot& slot) {
  // Avoids dividing by zero for a team without players.
  if (slot.players.empty()) return 0;
  long sum = 0;
  for (const auto& player : slot.players) {
    const std::string_view nick = player.nick;
    const auto caret = nick.find('^');
    // A nick without a readable rating counts as 0 but still counts as a player, so 2000 and an
    // unreadable one average 1000.
    sum += caret == std::string_view::npos ? 0 : parseInt(nick.substr(caret + 1), 0, 99999).value_or(0);
  }
  return static_cast<int>(sum / static_cast<long>(slot.players.size()));
}

// Turns the list of registrations into the playing bracket. It checks neither the status nor the
// number of teams; advance and startTournament do that before calling it.
void begin(Tournament& t, std::int64_t now, RandomSource& random) {
  const int n = teamsOf(t);
  const int perTeam = t.record.playersPerTeam();
  std::vector<trn::Slot> complete;
  for (const auto& slot : t.bracket.slots) {
    // Teams short of players are left out here, and their entries in t.teams go with them when the
    // map is replaced below.
    if (slot.known && static_cast<int>(slot.players.size()) == perTeam) complete.push_back(slot);
  }
  // Seeding order over the candidates, best first; stable so equal ratings
  // keep their registration order.
  const auto seedSort = [&](std::vector<trn::Slot>& teams) {
    // Setting 1 sorts by mean rating, 3 keeps the order of registration, and other values shuffle.
    switch (t.record.number(field::Seeding, 2)) {
      case 1:
        std::stable_sort(teams.begin(), teams.end(),
                         [](const trn::Slot& a, const trn::Slot& b) { return meanRating(a) > meanRating(b); });
        break;
      case 3:
        break;
      default:
        // Swaps the last open place with a random one among the first i, itself included, and then
        // shortens the range by one, so a placed team is not moved again.
        for (std::size_t i = teams.size(); i > 1; --i) {
          std::swap(teams[i - 1], teams[random.below(static_cast<std::uint32_t>(i))]);
        }
        break;
    }
  };
  // The order of seeding and cutting decides who plays. With 4 places, 6 complete teams and
  // seeding by rating, selection 2 keeps the four best; otherwise the first four registered play
  // and are only then ranked.
  if (t.record.number(field::Selection, 1) == 2) {
    seedSort(complete);
    if (static_cast<int>(complete.size()) > n) complete.resize(static_cast<std::size_t>(n));
  } else {
    if (static_cast<int>(complete.size()) > n) complete.resize(static_cast<std::size_t>(n));
    seedSort(complete);
  }
  std::map<std::string, TeamFacts> chosen;
  for (std::size_t i = 0; i < complete.size(); ++i) {
    // Copies the facts so that the team's password hash is kept while its seed is set. Seeds start
    // at 1 because 0 means none.
    TeamFacts facts = t.teams[complete[i].teamId];
    facts.seed = static_cast<int>(i) + 1;
    chosen[complete[i].teamId] = facts;
  }
  t.teams = std::move(chosen);
  trn::Bracket bracket;
  // Holds all rounds in one list: for 8 teams 8 + 4 + 2 + 1 = 15 slots, the last one for the
  // winner. Those after the first n wait for advanceWinner.
  bracket.slots.resize(static_cast<std::size_t>(2 * n - 1));
  const auto order = seedOrder(n);
  for (int k = 0; k < n; ++k) {
    const int seed = order[static_cast<std::size_t>(k)];
    // A seed without a team leaves its slot unknown, which gives the opponent a bye. With 6 teams
    // for 8 places seeds 7 and 8 are missing, so seeds 1 and 2 go straight on.
    if (seed <= static_cast<int>(complete.size())) {
      trn::Slot slot = complete[static_cast<std::size_t>(seed - 1)];
      for (auto& player : slot.players) player = trn::PlayerEntry{0, player.nick, 0, {}};
      bracket.slots[static_cast<std::size_t>(k)] = std::move(slot);
    }
  }
  t.bracket = std::move(bracket);
  t.deciders.clear();
  // The status must be 2 before settleAll, whose loop does nothing otherwise. beginRound comes
  // before it as well, since settling reads the results it lays out, and settleAll then passes the
  // byes on.
  t.record.setField(field::Status, "2");
  Rounds rounds(t, now, random);
  rounds.beginRound(1);
  rounds.settleAll();
}

// Team slot index (0-based) of a registered team by id, or -1.
int teamIndexById(const Tournament& t, std::string_view id) {
  // Slots without a team are skipped, so their id is never compared. The first match is returned.
  for (std::size_t i = 0; i < t.bracket.slots.size(); ++i) {
    if (t.bracket.slots[i].known && t.bracket.slots[i].teamId == id) return static_cast<int>(i);
  }
  return -1;
}

int teamIndexByName(const Tournament& t, std::string_view name) {
  for (std::size_t i = 0; i < t.bracket.slots.size(); ++i) {
    if (t.bracket.slots[i].known && nameKey(t.bracket.slots[i].teamName) == nameKey(name)) return static_cast<int>(i);
  }
  return -1;
}

// Searches all teams, so a player can be in only one of them; registerTeam and joinTeam both ask
// this first.
bool isRegistered(const Tournament& t, std::string_view name) {
  for (const auto& slot : t.bracket.slots)
    for (const auto& player : slot.players)
      if (sameName(player.nick, name)) return true;
  return false;
}

// Counts incomplete teams too, unlike trn::registeredCompleteTeams as advance uses it to see
// whether play can start.
int registeredTeams(const Tournament& t) {
  return static_cast<int>(
      std::count_if(t.bracket.slots.begin(), t.bracket.slots.end(), [](const trn::Slot& s) { return s.known; }));
}

// The current round's slot (1-based) and player index of a player, or {0, -1}.
std::pair<int, int> findInRound(Tournament& t, std::string_view name) {
  // Looks only at the current round, so a player already knocked out is not found, and one who has
  // won earlier rounds is found in the present slot rather than an old one.
  const auto range = trn::roundSlots(teamsOf(t), t.record.round());
  for (int k = range.first; k <= range.last; ++k) {
    const auto& slot = t.bracket.slots[static_cast<std::size_t>(k - 1)];
    for (std::size_t i = 0; i < slot.players.size(); ++i)
      if (slot.known && sameName(slot.players[i].nick, name)) return {k, static_cast<int>(i)};
  }
  return {0, -1};
}

bool isTimeText(std::string_view text) { return parseDashedTime(text).has_value(); }

// Both ends must be multiples of 20 between 1000 and 3000, in rising order: "1400-1800" passes,
// "1410-1800" and "1800-1400" do not.
bool isRatingFilter(std::string_view text) {
  const auto dash = text.find('-');
  if (dash == std::string_view::npos) return false;
  const auto low = parseInt(text.substr(0, dash), 1000, 3000);
  const auto high = parseInt(text.substr(dash + 1), 1000, 3000);
  return low && high && *low % 20 == 0 && *high % 20 == 0 && *low <= *high;
}

// Writes the state that goes into StoredTournament's extra text, one line per entry with its kind
// as the first word. deserialise must be changed along with it.
std::string serialise(const Tournament& t) {
  std::ostringstream out;
  out << "next " << t.nextTeamId << '\n';
  for (const auto& [first, score] : t.deciders) {
    out << "decider " << first << ' ' << score.first << ' ' << score.second << '\n';
  }
  for (const auto& [key, at] : t.activityReported) out << "activity " << key << ' ' << at << '\n';
  // The hash goes last: it runs to the end of the line.
  for (const auto& [id, facts] : t.teams) {
    out << "team " << id << ' ' << facts.seed << ' ' << facts.passwordHash << '\n';
  }
  return out.str();
}

void deserialise(Tournament& t, std::string_view text) {
  // Takes one line per turn; a last line without a newline is read as well. Lines of an unknown
  // kind are passed over, and decider, activity or team lines with unreadable numbers are dropped.
  while (!text.empty()) {
    const auto end = text.find('\n');
    const std::string line(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    std::istringstream in(line);
    std::string kind;
    in >> kind;
    if (kind == "next") {
      in >> t.nextTeamId;
    } else if (kind == "decider") {
      int first = 0, a = 0, b = 0;
      if (in >> first >> a >> b) t.deciders[first] = {a, b};
    } else if (kind == "activity") {
      std::string key;
      std::int64_t at = 0;
      if (in >> key >> at) t.activityReported[key] = at;
    } else if (kind == "team") {
      std::string id;
      TeamFacts facts;
      if (!(in >> id >> facts.seed)) continue;
      std::string hash;
      std::getline(in, hash);
      // Removes just the one space that serialise puts before the hash. "team 3 0 " thus gives an
      // empty hash, meaning no password.
      if (!hash.empty() && hash.front() == ' ') hash.erase(0, 1);
      facts.passwordHash = hash;
      t.teams[id] = facts;
    }
  }
}

}  // namespace

// ---- times ----

std::int64_t localSecondsOf(int year, int month, int day, int hour, int minute, int second) {
  // Plain calendar arithmetic with 86400 seconds a day and no time zone applied. The parts are not
  // checked here; parseDashedTime does so before it calls this.
  return daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 + hour * 3600 +
         minute * 60 + second;
}

std::optional<std::int64_t> parseDashedTime(std::string_view text) {
  int parts[6] = {};
  for (int i = 0; i < 6; ++i) {
    const auto dash = text.find('-');
    // The first five parts must be followed by a dash and the sixth must not, so exactly six parts
    // are accepted.
    if ((dash == std::string_view::npos) != (i == 5)) return std::nullopt;
    const auto value = parseInt(text.substr(0, dash), 0, 9999);
    // Refuses more than four characters even if the value is small, such as "00012".
    if (!value || text.substr(0, dash).size() > 4) return std::nullopt;
    parts[i] = *value;
    text = i == 5 ? std::string_view{} : text.substr(dash + 1);
  }
  // The month is tested before the day, because daysInMonth needs a valid one. "2024-2-29-0-0-0"
  // passes, "2023-2-29-0-0-0" does not.
  if (!inRange(parts[0], 1970, 9999) || !inRange(parts[1], 1, 12) || !inRange(parts[3], 0, 23) ||
      !inRange(parts[4], 0, 59) || !inRange(parts[5], 0, 59) ||
      !inRange(parts[2], 1, daysInMonth(parts[0], parts[1]))) {
    return std::nullopt;
  }
  return localSecondsOf(parts[0], parts[1], parts[2], parts[3], parts[4], parts[5]);
}

// Writes the parts without leading zeros, as in "2024-3-5-9-0-0". parseDashedTime reads this back
// to the same second for years 1970 to 9999.
std::string dashedTime(std::int64_t seconds) {
  const Civil c = civilOf(seconds);
  return std::to_string(c.year) + "-" + std::to_string(c.month) + "-" + std::to_string(c.day) + "-" +
         std::to_string(c.hour) + "-" + std::to_string(c.minute) + "-" + std::to_string(c.second);
}

// Pads with zeros, as in "2024.03.05; 09:00:00". The ";" is otherwise forbidden in fields, which
// is why recordProblem skips this one.
std::string creationTime(std::int64_t seconds) {
  const Civil c = civilOf(seconds);
  char text[40];
  std::snprintf(text, sizeof text, "%04d.%02d.%02d; %02d:%02d:%02d", c.year, c.month, c.day, c.hour, c.minute,
                c.second);
  return text;
}

// ---- storage ----

Tournament loadTournament(const StoredTournament& stored) {
  Tournament t;
  t.id = stored.id;
  t.record = trn::TournamentRecord::parse(stored.record);
  t.bracket = trn::parseBracket(stored.bracket);
  t.passwordHash = stored.passwordHash;
  // Adds what the record and bracket texts do not hold: team seeds and hashes, open deciders,
  // activity times and the next team id.
  deserialise(t, stored.extra);
  return t;
}

StoredTournament storeTournament(const Tournament& t) {
  // Changes a copy, as t is const. The password field only tells whether there is a password and
  // is derived from the hash here, so operations need not keep it up to date; the hash itself is
  // stored apart.
  trn::TournamentRecord record = t.record;
  record.setField(field::Password, std::string(t.passwordHash.empty() ? trn::NoPassword : trn::PasswordHidden));
  return StoredTournament{t.id, record.text(), trn::formatBracket(t.bracket), t.passwordHash, serialise(t)};
}

Tournament newTournament(int id, const Participant& organiser, std::string passwordHash, std::int64_t now) {
  Tournament t;
  t.id = id;
  t.passwordHash = std::move(passwordHash);
  // The entries stand in the order of the field numbers, entry k - 1 for field k, and there must
  // be field::Count of them. The start time is preset to 630 seconds, ten and a half minutes,
  // after creation. The password entry is overwritten right after the loop.
  const std::string fields[] = {"-",  "-",   "4",         "1",    "a",   "2",   "1",
                                dashedTime(now + 630),    "1",    "1",   "1000-3000",
                                "1",  "1",   "4",         "0",    "720", "3",   organiser.nick(),
                                "0",  creationTime(now)};
  for (int k = 1; k <= field::Count; ++k) t.record.setField(k, fields[k - 1]);
  t.record.setField(field::Password, std::string(t.passwordHash.empty() ? trn::NoPassword : trn::PasswordHidden));
  return t;
}

// An empty name is turned away first, so a missing actor cannot match an empty organiser field.
bool isOrganiser(const Tournament& t, std::string_view name) {
  return !name.empty() && sameName(t.record.field(field::Organiser), name);
}

// ---- time ----

void advance(Tournament& t, std::int64_t now, RandomSource& random) {
  if (t.record.status() == 1) {
    const int n = teamsOf(t);
    const int complete = trn::registeredCompleteTeams(t.bracket, t.record);
    // Read as two bits: 1 starts when all places are taken, 2 starts at the set time, and 3 does
    // whichever comes first.
    const int conditions = t.record.number(field::StartConditions, 3);
    const auto startAt = parseDashedTime(t.record.field(field::StartTime));
    const bool full = (conditions & 1) != 0 && complete >= n;
    // At the start time at least half the places must be filled by complete teams, 4 of 8. With
    // fewer, registration stays open and a later call starts the tournament once there are enough.
    const bool due = (conditions & 2) != 0 && startAt && now >= *startAt && complete >= n / 2 && complete > 0;
    if (full || due) begin(t, now, random);
    return;
  }
  if (t.record.status() != 2) return;
  Rounds rounds(t, now, random);
  // Settling comes before the time check, so a round whose games are finished moves on normally
  // and is not timed out. It may open a new round, which is why the round start is read only
  // afterwards.
  rounds.settleAll();
  if (t.record.status() != 2) return;
  const auto roundStart = parseDashedTime(t.record.field(field::RoundStart));
  const int seconds = t.record.number(field::RoundSeconds, 720);
  // At most one round times out per call, since timeOut opens the next one with the present time.
  if (roundStart && now >= *roundStart + seconds) rounds.timeOut();
}

// ---- validation ----

bool isAllowedText(std::string_view text) {
  for (const char c : text) {
    // char may be signed, and then bytes from 0x80 up would be negative and look like control
    // characters. As unsigned they pass, so text beyond ASCII is allowed.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return false;
    if (std::string_view("*|`#+,;").find(c) != std::string_view::npos) return false;
  }
  return true;
}

bool isValidTeamName(std::string_view name) {
  // The length is counted in bytes, not letters. Among the refused characters, "^" separates name
  // and rating in a nick, and "@", "$" and "!" are the decider marks.
  return !name.empty() && name.size() <= 20 && isAllowedText(name) && name != "???" &&
         name.find_first_of("():!$@^") == std::string_view::npos && name.front() != ' ';
}

bool isValidTournamentPassword(std::string_view password) {
  return !password.empty() && password.size() <= 15 && isAllowedText(password);
}

std::optional<std::string> recordProblem(const trn::TournamentRecord& r) {
  // Returns the first problem found as a short text, or nothing when the record can be used. The
  // count comes first because the checks below read fields by number.
  if (r.size() != static_cast<std::size_t>(field::Count)) return "not 20 fields";
  for (int k = 1; k <= field::Count; ++k) {
    // The creation time holds ";" by its form; field 5 may be "#" and is checked below.
    if (k == field::Created || k == field::Password) continue;
    if (!isAllowedText(r.field(k)) || r.field(k).size() > 100) return "forbidden text in field " + std::to_string(k);
  }
  const auto number = [&](int k, int low, int high) { return parseInt(r.field(k), low, high).has_value(); };
  const auto oneOf = [&](int k, std::initializer_list<int> values) {
    const auto value = parseInt(r.field(k), 0, 99);
    return value && std::find(values.begin(), values.end(), *value) != values.end();
  };
  // The checks from here on cover the fields that writeRecord takes over. Others, such as the
  // status or organiser, get at most the general text check, as writeRecord leaves them alone.
  if (r.field(field::Title).empty() || r.field(field::Title).size() > 50) return "title";
  if (r.field(field::Comment).empty() || r.field(field::Comment).size() > 100) return "comment";
  if (!oneOf(field::Teams, {4, 8, 16, 32})) return "teams";
  if (!number(field::PlayersPerTeam, 1, 9)) return "players per team";
  const std::string& password = r.field(field::Password);
  // The hidden mark is accepted as well as a real password; writeRecord reads it as "keep the
  // present one".
  if (password != trn::PasswordHidden && !isValidTournamentPassword(password)) return "password";
  if (!number(field::Seeding, 1, 3)) return "seeding";
  if (!number(field::Pairing, 1, 2)) return "pairing";
  if (!isTimeText(r.field(field::StartTime))) return "start time";
  if (!isRatingFilter(r.field(field::RatingFilter))) return "rating filter";
  if (!number(field::WinsNeeded, 1, 9)) return "wins needed";
  if (!number(field::Selection, 1, 2)) return "selection";
  // These are the values chooseDecider tells apart, 1 falling to its default branch.
  if (!oneOf(field::Decider, {1, 2, 4})) return "decider";
  if (!number(field::RoundSeconds, MinRoundSeconds, MaxRoundSeconds)) return "round time";
  if (!number(field::StartConditions, 1, 3)) return "start conditions";
  return std::nullopt;
}

// ---- operations ----

std::string_view writeRecord(Tournament& t, const trn::TournamentRecord& incoming,
                             const std::optional<std::string>& newPasswordHash) {
  if (recordProblem(incoming)) return code::BadRecord;
  const int status = t.record.status();
  if (status == 3) return code::Forbidden;
  // Once play has begun only the comment may change. Other differences are ignored without an
  // error, so the answer is still Ok.
  if (status == 2) {
    t.record.setField(field::Comment, incoming.field(field::Comment));
    return code::Ok;
  }
  // The new settings are collected in a copy and assigned at the end, so a refusal leaves the
  // tournament as it was.
  trn::TournamentRecord next = t.record;
  for (const int k : {field::Title, field::Comment, field::Teams, field::PlayersPerTeam, field::Seeding, field::Pairing,
                      field::RatingFilter, field::WinsNeeded, field::Selection, field::Decider, field::RoundSeconds,
                      field::StartConditions}) {
    next.setField(k, incoming.field(k));
  }
  // The dereference relies on recordProblem having accepted this time. Parsing and rewriting
  // brings it to one form, so "2024-03-05-09-00-00" is stored as "2024-3-5-9-0-0".
  next.setField(field::StartTime, dashedTime(*parseDashedTime(incoming.field(field::StartTime))));
  // With one player a side both pairings give the same single game, so the setting is fixed to one
  // value.
  if (next.playersPerTeam() == 1) next.setField(field::Pairing, "1");
  // The teams registered so far must still fit.
  if (registeredTeams(t) > RegistrationsPerPlace * next.teams()) return code::BadRecord;
  for (const auto& slot : t.bracket.slots) {
    // Refuses a team size below what some team already has, rather than dropping players.
    if (static_cast<int>(slot.players.size()) > next.playersPerTeam()) return code::BadRecord;
  }
  const std::string& password = incoming.field(field::Password);
  // Three cases: the no-password value clears the hash, the hidden mark keeps it, and other text
  // needs the hash the caller has made of it. The plain password is not stored.
  if (password == trn::NoPassword) {
    t.passwordHash.clear();
  } else if (password != trn::PasswordHidden) {
    if (!newPasswordHash) return code::BadRecord;
    t.passwordHash = *newPasswordHash;
  }
  t.record = next;
  return code::Ok;
}

std::string_view setParameter(Tournament& t, int k, std::string_view value) {
  // Works during registration and play alike. A new round time also applies to the round under
  // way, because advance reads the field anew on each call.
  if (t.record.status() == 3) return code::Forbidden;
  if (k == field::RoundSeconds) {
    const auto seconds = parseInt(value, MinRoundSeconds, MaxRoundSeconds);
    if (!seconds) return code::BadRecord;
    t.record.setField(k, std::to_string(*seconds));
    return code::Ok;
  }
  if (k == field::Comment) {
    if (value.empty() || value.size() > 100 || !isAllowedText(value)) return code::BadRecord;
    t.record.setField(k, std::string(value));
    return code::Ok;
  }
  return code::BadRecord;
}

std::string_view registerTeam(Tournament& t, const Participant& player, std::string_view teamName,
                              std::string teamPasswordHash) {
  if (t.record.status() != 1) return code::Three;
  // An individual tournament names each team after its player.
  const std::string name = t.record.playersPerTeam() == 1 ? player.name : std::string(teamName);
  if (!isValidTeamName(name)) return code::BadName;
  // Player and team names must both be new. Names are compared by nameKey, so a spelling with the
  // same key counts as taken.
  if (isRegistered(t, player.name) || teamIndexByName(t, name) >= 0) return code::Two;
  // More teams may register than there are places; begin later picks those who play.
  if (registeredTeams(t) >= RegistrationsPerPlace * teamsOf(t)) return code::Full;
  trn::Slot slot;
  slot.known = true;
  slot.teamName = name;
  // The counter only goes up and is stored with the tournament, so the id of a deleted team is not
  // given out again.
  slot.teamId = std::to_string(t.nextTeamId++);
  slot.players.push_back(trn::PlayerEntry{0, player.nick(), 0, {}});
  t.teams[slot.teamId] = TeamFacts{std::move(teamPasswordHash), 0};
  t.bracket.slots.push_back(std::move(slot));
  return code::Ok;
}

// The result is empty both for an unknown team and for one without a password. joinTeam tells them
// apart by looking the name up again.
std::string teamPasswordHash(const Tournament& t, std::string_view teamName) {
  const int index = teamIndexByName(t, teamName);
  if (index < 0) return {};
  const auto found = t.teams.find(t.bracket.slots[static_cast<std::size_t>(index)].teamId);
  return found == t.teams.end() ? std::string() : found->second.passwordHash;
}

std::string_view joinTeam(Tournament& t, const Participant& player, std::string_view teamName,
                          bool teamPasswordMatches) {
  if (t.record.status() != 1) return code::Four;
  const int index = teamIndexByName(t, teamName);
  // An unknown team, a player already registered and a wrong password share one code, so the
  // answer does not tell which it was.
  if (index < 0 || isRegistered(t, player.name) || !teamPasswordMatches) return code::Two;
  auto& slot = t.bracket.slots[static_cast<std::size_t>(index)];
  if (static_cast<int>(slot.players.size()) >= t.record.playersPerTeam()) return code::Three;
  // New players go to the end, so the founder stays first and remains captain.
  slot.players.push_back(trn::PlayerEntry{0, player.nick(), 0, {}});
  return code::Ok;
}

std::string_view deleteTeam(Tournament& t, std::string_view actor, std::string_view teamId) {
  if (t.record.status() != 1) return code::Three;
  const int index = teamIndexById(t, teamId);
  if (index < 0) return code::Two;
  const auto& slot = t.bracket.slots[static_cast<std::size_t>(index)];
  // The captain is simply the first player in the list.
  const bool captain = !slot.players.empty() && sameName(slot.players.front().nick, actor);
  if (!captain && !isOrganiser(t, actor)) return code::Forbidden;
  // The facts go first: slot refers into the bracket's list, and its id could no longer be read
  // after the erase below.
  t.teams.erase(slot.teamId);
  t.bracket.slots.erase(t.bracket.slots.begin() + index);
  return code::Ok;
}

std::string_view deletePlayer(Tournament& t, std::string_view actor, std::string_view teamId,
                              std::string_view playerName) {
  if (t.record.status() != 1) return code::Three;
  for (std::size_t s = 0; s < t.bracket.slots.size(); ++s) {
    auto& slot = t.bracket.slots[s];
    // An empty team id searches all teams.
    if (!slot.known || (!teamId.empty() && slot.teamId != teamId)) continue;
    for (std::size_t i = 0; i < slot.players.size(); ++i) {
      if (!sameName(slot.players[i].nick, playerName)) continue;
      // The right is checked only once the player is found, so an unknown name gives Two rather
      // than Forbidden. Players may remove themselves and the organiser may remove anyone.
      if (!sameName(playerName, actor) && !isOrganiser(t, actor)) return code::Forbidden;
      slot.players.erase(slot.players.begin() + static_cast<std::ptrdiff_t>(i));
      // A team without players is gone; otherwise the next player captains it.
      if (slot.players.empty()) {
        t.teams.erase(slot.teamId);
        t.bracket.slots.erase(t.bracket.slots.begin() + static_cast<std::ptrdiff_t>(s));
      }
      // Leaving at once matters, since the erasures above have made the loop's reference and
      // indexes stale.
      return code::Ok;
    }
  }
  return code::Two;
}

std::string_view startTournament(Tournament& t, std::int64_t now, RandomSource& random) {
  if (t.record.status() != 1) return code::Three;
  const int complete = trn::registeredCompleteTeams(t.bracket, t.record);
  // The same minimum as a start by time in advance, but neither the start time nor the start
  // conditions are asked for.
  if (complete < teamsOf(t) / 2 || complete == 0) return code::Two;
  begin(t, now, random);
  return code::Ok;
}

std::string_view leadTeam(Tournament& t, std::string_view teamId, int round, std::int64_t now,
                          RandomSource& random) {
  if (t.record.status() != 2) return code::Three;
  // Naming the round keeps a late request from acting on the round after the one it was meant for.
  if (round != t.record.round()) return code::Two;
  Rounds rounds(t, now, random);
  const auto range = trn::roundSlots(teamsOf(t), round);
  for (int k = range.first; k <= range.last; ++k) {
    if (!rounds.slot(k).known || rounds.slot(k).teamId != teamId) continue;
    // Finds the odd slot of the pairing: 5 and 6 both give 5.
    const int first = k % 2 == 1 ? k : k - 1;
    if (rounds.decided(first)) return code::Two;
    // The team goes on whatever the scores say. Marks are closed first, then the winner moves, and
    // settleAll opens the next round if this was the last open pairing.
    rounds.closeDecider(first, k == first);
    rounds.advanceWinner(first, k == first);
    rounds.settleAll();
    return code::Ok;
  }
  return code::Two;
}

std::string_view writeScore(Tournament& t, std::string_view playerName, int opponentPosition, int round, int wins,
                            int losses, std::int64_t now, RandomSource& random) {
  if (t.record.status() != 2) return code::Three;
  if (round != t.record.round()) return code::Two;
  const int needed = t.record.winsNeeded();
  // Only one side can reach the wins needed: with 2 needed, 2-1 is accepted and 2-2 is not.
  if (!inRange(wins, 0, needed) || !inRange(losses, 0, needed) || (wins == needed && losses == needed)) {
    return code::BadRecord;
  }
  Rounds rounds(t, now, random);
  const auto [k, i] = findInRound(t, playerName);
  if (k == 0) return code::Two;
  const int first = k % 2 == 1 ? k : k - 1;
  const int other = k == first ? first + 1 : first;
  // Positions in the opposing team are given from 1, while indexes start at 0. Position 0 becomes
  // -1 and is refused below.
  const int j = opponentPosition - 1;
  if (rounds.decided(first) || !rounds.slot(other).known || j < 0 ||
      j >= static_cast<int>(rounds.slot(other).players.size())) {
    return code::Two;
  }
  const int oddPlayer = k == first ? i : j;
  const int evenPlayer = k == first ? j : i;
  // Results are kept from the odd side's view, so the players and the score are turned round when
  // the even player reports: a 2-1 from that side becomes 1-2.
  const Score score = k == first ? Score{wins, losses} : Score{losses, wins};
  // Asked before the regular games, because the two deciding players may also have met in one.
  // While the decider is open, their score goes to it and the regular result stays.
  if (rounds.isDeciderPair(first, oddPlayer, evenPlayer)) {
    // Replaces the score outright, so sending the same score twice does no harm; reportWin adds to
    // it instead.
    t.deciders[first] = {score.won, score.lost};
  } else {
    const auto games = rounds.games(first);
    if (std::find(games.begin(), games.end(), std::pair{oddPlayer, evenPlayer}) == games.end()) return code::Two;
    rounds.setCell(first, oddPlayer, evenPlayer, score);
  }
  rounds.settleAll();
  return code::Ok;
}

std::string_view reportWin(Tournament& t, std::string_view actor, std::string_view winner, std::string_view loser,
                           std::int64_t now, RandomSource& random) {
  if (t.record.status() != 2) return code::Three;
  if (!sameName(winner, actor) && !isOrganiser(t, actor)) return code::Forbidden;
  Rounds rounds(t, now, random);
  const auto [kw, iw] = findInRound(t, winner);
  const auto [kl, il] = findInRound(t, loser);
  // Slots 5 and 6 both give 3 and so form one pairing, while 6 and 7 give 3 and 4. Equal slots
  // mean two players of the same team.
  if (kw == 0 || kl == 0 || (kw + 1) / 2 != (kl + 1) / 2 || kw == kl) return code::Two;
  const int first = kw % 2 == 1 ? kw : kl;
  if (rounds.decided(first)) return code::Two;
  const bool oddWon = kw == first;
  const int oddPlayer = oddWon ? iw : il;
  const int evenPlayer = oddWon ? il : iw;
  const auto games = rounds.games(first);
  const bool regular = std::find(games.begin(), games.end(), std::pair{oddPlayer, evenPlayer}) != games.end();
  // Here the regular series comes first and takes wins while it is open. Once it is closed, a
  // further win between the same two can only belong to the decider.
  if (regular && rounds.open(rounds.cell(first, oddPlayer, evenPlayer))) {
    Score score = rounds.cell(first, oddPlayer, evenPlayer);
    (oddWon ? score.won : score.lost) += 1;
    rounds.setCell(first, oddPlayer, evenPlayer, score);
  } else if (rounds.isDeciderPair(first, oddPlayer, evenPlayer)) {
    // Needs no upper limit: settleAll below ends the pairing as soon as a side has the wins
    // needed.
    auto& score = t.deciders[first];
    (oddWon ? score.first : score.second) += 1;
  } else {
    return code::Two;  // no game of theirs is open
  }
  rounds.settleAll();
  return code::Ok;
}

std::string_view addActivity(Tournament& t, std::string_view playerName, int points, std::int64_t now) {
  if (t.record.status() != 2) return code::Three;
  const auto [k, i] = findInRound(t, playerName);
  if (k == 0) return code::Two;
  // Keyed by name without rating, so the waiting time holds under a changed nick too.
  const std::string key = nameKey(nameOf(playerName));
  // Reports must lie ActivityReportSeconds apart. If the clock was set back and now is before the
  // last report, the player is not kept waiting.
  if (const auto last = t.activityReported.find(key);
      last != t.activityReported.end() && now >= last->second && now - last->second < ActivityReportSeconds) {
    return code::TooSoon;
  }
  // The time is noted before the absent check, so a report that adds no points still starts the
  // waiting time.
  t.activityReported[key] = now;
  auto& entry = t.bracket.slots[static_cast<std::size_t>(k - 1)].players[static_cast<std::size_t>(i)];
  if (entry.activity == trn::AbsentActivity) return code::Ok;
  // Kept well inside the int range however long a round runs.
  entry.activity = std::min(entry.activity + std::clamp(points, 0, MaxActivityPerReport), 99999999);
  return code::Ok;
}

bool matchesSearch(const Tournament& t, std::string_view kind, std::string_view phrase) {
  // An empty kind matches everything. "1" compares the id as text, so "07" does not find 7; "19"
  // looks for the organiser and "0" for a participant, both by whole name rather than part of one.
  // Other kinds match nothing.
  if (kind.empty()) return true;
  if (kind == "1") return std::to_string(t.id) == phrase;
  if (phrase.empty()) return false;
  if (phrase.find('^') != std::string_view::npos) return false;  // a name, not a nick
  const SearchNames names = searchNames(t.record, t.bracket);
  const std::string key = nameKey(phrase);
  if (kind == "19") return names.organiser == key;
  const auto& participants = names.participants;
  if (kind == "0") return std::find(participants.begin(), participants.end(), key) != participants.end();
  return false;
}

SearchNames searchNames(const trn::TournamentRecord& record, const trn::Bracket& bracket) {
  SearchNames names;
  names.organiser = nameKey(nameOf(record.field(field::Organiser)));
  for (const auto& slot : bracket.slots) {
    for (const auto& player : slot.players) {
      // Empty keys are left out, so a nick without a name cannot turn up in a search.
      std::string key = nameKey(nameOf(player.nick));
      if (!key.empty()) names.participants.push_back(std::move(key));
    }
  }
  // A player stands in every slot it reached: one key each.
  std::sort(names.participants.begin(), names.participants.end());
  // unique removes only equal neighbours, which is why the names are sorted first.
  names.participants.erase(std::unique(names.participants.begin(), names.participants.end()),
                           names.participants.end());
  return names;
}

// Parses just the two texts that hold names and leaves the extra text unread, which is less work
// than a full loadTournament.
SearchNames searchNames(const StoredTournament& stored) {
  return searchNames(trn::TournamentRecord::parse(stored.record), trn::parseBracket(stored.bracket));
}

}  // namespace qv::service::tournaments
