// The bracket text: reading and writing it, round ranges and the rules the
// windows and the chat derive from it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tournaments/bracket_text.h"
#include "tournaments/tournament_record.h"

namespace qv::trn {
namespace {

using Names = std::vector<std::string>;

// Four teams of two; round 1 running with 2 wins needed. Alpha's ann decides
// the pairing with Beta's dan; ann already won her own game against cid.
constexpr const char* TeamBracket =
    ",Alpha(11):`@ann^1500(3);2-0;0-0`bob^1400(0);1-1;0-0"
    ",Beta(12):`cid^1600(2);0-2;0-0`@dan^1300(-1000);1-2;0-0"
    ",bob^1400(13):`eve^1700(0);0-0;0-0"
    ",???,???,???,???";

TournamentRecord record(int teams, int perTeam, int pairing, int status, int round, int wins) {
  TournamentRecord r;
  r.setField(field::Teams, std::to_string(teams));
  r.setField(field::PlayersPerTeam, std::to_string(perTeam));
  r.setField(field::Pairing, std::to_string(pairing));
  r.setField(field::Status, std::to_string(status));
  r.setField(field::WinsNeeded, std::to_string(wins));
  r.setField(field::Round, std::to_string(round));
  return r;
}

TEST(BracketText, ReadsTeamsPlayersMarksAndResults) {
  const Bracket bracket = parseBracket(TeamBracket);
  ASSERT_EQ(bracket.slots.size(), 7u);
  const Slot& alpha = bracket.slots[0];
  EXPECT_TRUE(alpha.known);
  EXPECT_EQ(alpha.teamName, "Alpha");
  EXPECT_EQ(alpha.teamId, "11");
  ASSERT_EQ(alpha.players.size(), 2u);
  EXPECT_EQ(alpha.players[0].mark, '@');
  EXPECT_EQ(alpha.players[0].nick, "ann^1500");
  EXPECT_EQ(alpha.players[0].name(), "ann");
  EXPECT_EQ(alpha.players[0].activity, 3);
  EXPECT_EQ(alpha.players[0].results, (Names{"2-0", "0-0"}));
  EXPECT_EQ(bracket.slots[1].players[1].activity, AbsentActivity);
  EXPECT_FALSE(bracket.slots[3].known);
}

TEST(BracketText, WellFormedTextsSurviveARoundTrip) {
  for (const char* text : {TeamBracket, "", ",???", ",Empty(4):", ",kmdann^1500(1):`$ann^1500(0)",
                           ",T(1):`!x^1001(-5);", ",T(1):`x^1001(7);1-0;;2-1,???"}) {
    EXPECT_EQ(formatBracket(parseBracket(text)), text) << text;
  }
  EXPECT_EQ(formatSlot(parseBracket(TeamBracket).slots[2]), "bob^1400(13):`eve^1700(0);0-0;0-0");
}

TEST(BracketText, UnreadableSlotsBecomeUnknown) {
  // Each of these cannot be read as a team; the slots around it still are.
  for (const char* bad : {"", "???x", "A", "A(1)", "A(1):x", "A(1):`", "A(1):`nick", "A(1):`(0)", "A(1):`n(x)",
                          "A(1):`n(1", "A(1):`n(1)x", "A(1)):", "A(:"}) {
    const Bracket bracket = parseBracket(std::string(",B(2):`b^1001(0),") + bad + ",C(3):");
    ASSERT_EQ(bracket.slots.size(), 3u) << bad;
    EXPECT_TRUE(bracket.slots[0].known) << bad;
    EXPECT_FALSE(bracket.slots[1].known) << bad;
    EXPECT_TRUE(bracket.slots[2].known) << bad;
  }
  // Text before the first comma is no slot.
  EXPECT_EQ(parseBracket("junk,???").slots.size(), 1u);
  EXPECT_TRUE(parseBracket("no commas at all").slots.empty());
}

TEST(RoundRanges, FollowTheBracketColumns) {
  const struct {
    int teams, round, first, last;
  } cases[] = {
      {4, 1, 1, 4},   {4, 2, 5, 6},     {4, 3, 7, 7},   {4, 4, 0, -1}, {4, 0, 0, -1},
      {8, 2, 9, 12},  {8, 4, 15, 15},   {32, 1, 1, 32}, {32, 6, 63, 63},
      {6, 1, 0, -1},  {2, 1, 0, -1},    {0, 1, 0, -1},  {64, 1, 0, -1},
  };
  for (const auto& c : cases) {
    const SlotRange range = roundSlots(c.teams, c.round);
    EXPECT_EQ(range.first, c.first) << c.teams << " teams, round " << c.round;
    EXPECT_EQ(range.last, c.last) << c.teams << " teams, round " << c.round;
  }
  EXPECT_EQ(roundCount(4), 3);
  EXPECT_EQ(roundCount(8), 4);
  EXPECT_EQ(roundCount(32), 6);
  EXPECT_EQ(roundCount(12), 0);
  EXPECT_EQ(partnerSlot(1), 2);
  EXPECT_EQ(partnerSlot(10), 9);
  EXPECT_EQ(nextRoundSlot(8, 1), 9);
  EXPECT_EQ(nextRoundSlot(8, 4), 10);
  EXPECT_EQ(nextRoundSlot(8, 12), 14);
  EXPECT_EQ(nextRoundSlot(8, 14), 15);
  EXPECT_EQ(nextRoundSlot(8, 15), 0);
  EXPECT_EQ(nextRoundSlot(8, 16), 0);
  EXPECT_EQ(nextRoundSlot(5, 1), 0);
}

TEST(RegisteredCompleteTeams, CountsAllSlotsOnlyWhileRegistering) {
  // Slot 5 (round 2) holds a complete team: counted while registering only.
  const Bracket bracket = parseBracket(",A(1):`a^1001(0)`b^1001(0),B(2):`c^1001(0),???,C(3):`d^1001(0)`e^1001(0)"
                                       ",D(4):`f^1001(0)`g^1001(0)");
  EXPECT_EQ(registeredCompleteTeams(bracket, record(4, 2, 1, 1, 0, 2)), 3);
  EXPECT_EQ(registeredCompleteTeams(bracket, record(4, 2, 1, 2, 1, 2)), 2);
  EXPECT_EQ(registeredCompleteTeams(bracket, record(4, 2, 1, 3, 3, 2)), 2);
  EXPECT_EQ(registeredCompleteTeams(bracket, record(4, 1, 1, 1, 0, 2)), 1);
  EXPECT_EQ(registeredCompleteTeams(parseBracket(",???,???"), record(4, 1, 1, 1, 0, 2)), 0);
}

TEST(WinnerText, NamesThePlayerOrTheTeamWithItsPlayers) {
  EXPECT_EQ(winnerText(parseBracket(",???,???,???,kmdann^1500(5):`ann^1500(3)")), "ann");
  EXPECT_EQ(winnerText(parseBracket(",???,Alpha(11):`@ann^1500(3)`bob^1400(0)`cy^1001(1)")), "Alpha(ann, bob, cy)");
  EXPECT_EQ(winnerText(parseBracket(",A(1):`a^1001(0),???")), "");
  EXPECT_EQ(winnerText(parseBracket(",A(1):")), "");
  EXPECT_EQ(winnerText(parseBracket("")), "");
}

TEST(FindPlayer, MatchesWholeNamesFromTheLastSlot) {
  const Bracket bracket = parseBracket(",A(1):`@ann^1500(3),B(2):`annie^1600(0),???,A(1):`ann^1510(1)");
  const PlayerEntry* ann = findPlayer(bracket, "ann");
  ASSERT_NE(ann, nullptr);
  EXPECT_EQ(ann->nick, "ann^1510");  // the later round's entry
  EXPECT_EQ(findPlayer(bracket, "an"), nullptr);
  EXPECT_EQ(findPlayer(bracket, "ann^1500"), nullptr);  // a name, not a nick
  EXPECT_EQ(findPlayer(bracket, ""), nullptr);
  ASSERT_NE(findPlayer(bracket, "annie"), nullptr);
  EXPECT_EQ(findPlayer(bracket, "annie")->nick, "annie^1600");
}

TEST(TeamTally, CountsDecidedResultsAndAbsentPlayers) {
  const Bracket bracket = parseBracket(TeamBracket);
  // Alpha: ann 2-0 won. Beta: cid 0-2 lost, dan 1-2 lost, dan absent.
  EXPECT_EQ(teamTally(bracket.slots[0], 2, 1), "1-0");
  EXPECT_EQ(teamTally(bracket.slots[1], 2, 1), "0-3");
  EXPECT_EQ(teamTally(bracket.slots[1], 2, 2), "0-2");  // absence counts only with parallel pairing
  EXPECT_EQ(teamTally(bracket.slots[1], 1, 1), "1-1");  // one win needed: dan's "1-2" counts as won
  EXPECT_EQ(teamTally(bracket.slots[3], 2, 1), "0-0");
  std::string many = ",T(1):`x^1001(0)";
  for (int i = 0; i < 10; ++i) many += ";2-0";
  EXPECT_EQ(teamTally(parseBracket(many).slots[0], 2, 1), "10-");  // cut to three characters
}

TEST(RoundOpponents, ParallelPairingListsTheCounterpartWhileOpenAndTheDecider) {
  const Bracket bracket = parseBracket(TeamBracket);
  const TournamentRecord parallel = record(4, 2, 1, 2, 1, 2);
  // ann's own game is decided; as the decider she still meets Beta's decider.
  EXPECT_EQ(roundOpponents(bracket, parallel, "ann^1500", false), (Names{"dan^1300"}));
  EXPECT_EQ(roundOpponents(bracket, parallel, "ann^1500", true), (Names{"cid^1600"}));
  // bob's game is open: his counterpart keeps its mark.
  EXPECT_EQ(roundOpponents(bracket, parallel, "bob^1400", false), (Names{"@dan^1300"}));
  // From Beta's side: cid (l = 1) has "0-2", decided.
  EXPECT_EQ(roundOpponents(bracket, parallel, "cid^1600", false), Names{});
  EXPECT_EQ(roundOpponents(bracket, parallel, "cid^1600", true), (Names{"@ann^1500"}));
  EXPECT_EQ(roundOpponents(bracket, parallel, "dan^1300", false), (Names{"bob^1400", "ann^1500"}));
}

TEST(RoundOpponents, EveryonePlaysEveryoneListsEachOpenOpponent) {
  const Bracket bracket = parseBracket(TeamBracket);
  const TournamentRecord everyone = record(4, 2, 2, 2, 1, 2);
  // ann (l = 1): cid's first result 0-2 is decided; dan's 1-2 too, but both decide.
  EXPECT_EQ(roundOpponents(bracket, everyone, "ann^1500", false), (Names{"dan^1300"}));
  EXPECT_EQ(roundOpponents(bracket, everyone, "ann^1500", true), (Names{"cid^1600", "dan^1300"}));
  // bob (l = 2): both second results are open.
  EXPECT_EQ(roundOpponents(bracket, everyone, "bob^1400", false), (Names{"cid^1600", "dan^1300"}));
  // cid (l = 1) against Alpha: ann's 2-0 decided, bob's 1-1 open.
  EXPECT_EQ(roundOpponents(bracket, everyone, "cid^1600", false), (Names{"bob^1400"}));
}

TEST(RoundOpponents, EmptyWithoutAPlayablePairing) {
  const Bracket bracket = parseBracket(TeamBracket);
  const TournamentRecord parallel = record(4, 2, 1, 2, 1, 2);
  // Whole nicks only: a prefix, another rating, or a team named like the nick.
  EXPECT_EQ(roundOpponents(bracket, parallel, "ann^150", false), Names{});
  EXPECT_EQ(roundOpponents(bracket, parallel, "ann", false), Names{});
  EXPECT_EQ(roundOpponents(bracket, parallel, "ann^1501", false), Names{});
  // eve's partner slot is "???"; a shortened bracket has no partner at all.
  EXPECT_EQ(roundOpponents(bracket, parallel, "eve^1700", true), Names{});
  EXPECT_EQ(roundOpponents(parseBracket(",???,???,bob^1400(13):`eve^1700(0);0-0"), parallel, "eve^1700", true),
            Names{});
  // Not in the current round; no rounds at all for a bad team count or pairing.
  EXPECT_EQ(roundOpponents(bracket, record(4, 2, 1, 2, 2, 2), "bob^1400", true), Names{});
  EXPECT_EQ(roundOpponents(bracket, record(6, 2, 1, 2, 1, 2), "bob^1400", true), Names{});
  EXPECT_EQ(roundOpponents(bracket, record(4, 2, 3, 2, 1, 2), "bob^1400", true), Names{});
}

TEST(RoundOpponents, UsesTheCurrentRoundOnly) {
  // Individual, 4 players: ann beat cid in round 1 and meets dan in round 2.
  const Bracket bracket = parseBracket(
      ",kmdann(1):`ann^1500(0);1-0,kmdcid(2):`cid^1400(0);0-1,kmdbob(3):`bob^1450(0);0-1,kmddan(4):`dan^1300(0);1-0"
      ",kmdann(1):`ann^1500(0);0-0,kmddan(4):`dan^1300(0);0-0,???");
  EXPECT_EQ(roundOpponents(bracket, record(4, 1, 1, 2, 1, 1), "ann^1500", false), Names{});
  EXPECT_EQ(roundOpponents(bracket, record(4, 1, 1, 2, 1, 1), "ann^1500", true), (Names{"cid^1400"}));
  EXPECT_EQ(roundOpponents(bracket, record(4, 1, 1, 2, 2, 1), "ann^1500", false), (Names{"dan^1300"}));
  EXPECT_EQ(slotOfPlayerInRound(bracket, 4, 2, "dan^1300"), 6);
  EXPECT_EQ(slotOfPlayerInRound(bracket, 4, 1, "dan^1300"), 4);
  EXPECT_EQ(slotOfPlayerInRound(bracket, 4, 3, "dan^1300"), 0);
  // A result not written yet counts as open.
  EXPECT_EQ(roundOpponents(parseBracket(",A(1):`a^1001(0),B(2):`b^1001(0)"), record(4, 1, 1, 2, 1, 1), "a^1001", false),
            (Names{"b^1001"}));
}

}  // namespace
}  // namespace qv::trn
