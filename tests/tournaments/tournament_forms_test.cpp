// The tournament windows' rules: list cells and sorting, the information grid,
// participants, search, the create/edit record, and the checks made before a
// request is sent.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "text/messages.h"
#include "tournaments/tournament_forms.h"

namespace qv::trn {
namespace {

using Names = std::vector<std::string>;

// A running 8-team tournament of two players per team, organised by "org".
const char* const RunningRecord =
    "Spring cup`Come all`8`2`#`2`1`2026-12-17-21-5-0`1`2`1000-3000`2`1`4`1`720`3`org^1600`2026-12-17-21-15-0`"
    "2026.12.17; 20:40:00`";
const char* const TeamsBracket =
    ",Alpha(11):`@ann^1500(3);2-0;0-0`bob^1400(0);1-1;0-0"
    ",Beta(12):`cid^1600(2);0-2;0-0`@dan^1300(-1000);1-2;0-0"
    ",Gamma(13):`eve^1700(0)`fay^1200(0),Solo(14):`gus^1100(0),???,???,???,???";

ListEntry entry(std::string id, std::string bracket, std::string record) {
  return {std::move(id), std::move(bracket), TournamentRecord::parse(record)};
}

TEST(ListColumns, ShowEachFieldByItsRule) {
  const auto cells = listColumns(entry("12", TeamsBracket, RunningRecord));
  // Several cells differ from the stored fields: org^1600 loses its rating, 720 seconds become 12
  // minutes, the time is padded to 21:05:00, and the filter 1000-3000 shows message 140. The array
  // takes its size from ListColumnCount, so a new column without a value here is expected to be
  // empty.
  const std::array<std::string, ListColumnCount> expected = {
      "12",       "org",   "Spring cup", "8(3)", "2", text::message(141), "2", "12", text::message(140),
      "2026.12.17; 21:05:00", text::message(125), "2026.12.17; 20:40:00", "Come all"};
  EXPECT_EQ(cells, expected);
  // A real filter shows as it is, here and in the grid.
  TournamentRecord record = TournamentRecord::parse(RunningRecord);
  record.setField(field::RatingFilter, "1400-2000");
  // The value "a" stands for no password, as buildRecord writes when none is typed, so the cell
  // changes from message 141 to 140.
  record.setField(field::Password, "a");
  const auto filtered = listColumns({"12", TeamsBracket, record});
  EXPECT_EQ(filtered[8], "1400-2000");
  EXPECT_EQ(filtered[5], text::message(140));
  EXPECT_EQ(informationValues("12", parseBracket(TeamsBracket), TournamentRecord::parse(RunningRecord))[11],
            "1000-3000");
}

TEST(ListColumns, BoldAndColourFollowTheOwnPlayerAndStatus) {
  const ListEntry e = entry("12", TeamsBracket, RunningRecord);
  EXPECT_TRUE(listRowBold(e, "bob"));
  EXPECT_FALSE(listRowBold(e, "bo"));
  EXPECT_FALSE(listRowBold(e, "Alpha"));  // a team name is no player
  EXPECT_EQ(statusColour(1), 0x008000u);
  EXPECT_EQ(statusColour(2), 0xFF0000u);
  EXPECT_EQ(statusColour(3), 0x808080u);
}

TEST(ListSorting, ClicksSetReverseAndRestoreTheCode) {
  // Code 1 sorts by id and code n+1 by record field n; a minus sign means descending. A click on
  // the column in use flips the sign, and a newly chosen column starts ascending.
  EXPECT_EQ(sortCodeAfterClick(DefaultSortCode, 1), 1);
  EXPECT_EQ(sortCodeAfterClick(1, 1), -1);
  EXPECT_EQ(sortCodeAfterClick(-1, 1), 1);
  EXPECT_EQ(sortCodeAfterClick(-1, 2), 19);  // organiser: field 18
  EXPECT_EQ(sortCodeAfterClick(19, 2), -19);
  EXPECT_EQ(sortCodeAfterClick(5, 13), 3);   // comment: field 2
  EXPECT_EQ(sortCodeAfterClick(5, 14), 5);   // no such column
}

TEST(ListSorting, NumbersAsNumbersTextsCaseFoldedBytes) {
  // Values compare as numbers if both sides are numbers, so 9 comes before 10 but after 10a, where
  // the bytes '9' and '1' decide.
  const struct {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"9", "10", -1},   {"10", "9", 1},    {"-3", "2", -1},  {"7", "7", 0},
      {"abc", "ABD", -1}, {"Zed", "alpha", 1}, {"ab", "abc", -1}, {"", "a", -1},
      {"9", "10a", 1},  // not both numbers: bytes
      {"\xE0", "z", 1},  // bytes above 0x7F sort after ASCII
  };
  for (const auto& c : cases) {
    const int result = compareSortValues(c.a, c.b);
    EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " vs " << c.b;
  }
  std::vector<ListEntry> entries = {entry("9", "", "b`x"), entry("10", "", "A`y"), entry("2", "", "c`z")};
  // Descending by id gives 10, 9, 2; a comparison as text would put 9 first and 10 last.
  sortEntries(entries, -1);
  EXPECT_EQ(entries[0].id, "10");
  EXPECT_EQ(entries[2].id, "2");
  sortEntries(entries, 2);  // title, ascending, case folded
  EXPECT_EQ(entries[0].id, "10");
  EXPECT_EQ(entries[1].id, "9");
  sortEntries(entries, -3);
  EXPECT_EQ(entries[0].id, "2");
}

TEST(ListButtons, FollowTheKindStatusAndMembership) {
  TournamentRecord registering = TournamentRecord::parse(RunningRecord);
  registering.setField(field::Status, "1");
  const ListButtons open = listButtons({"1", TeamsBracket, registering}, "gus");
  EXPECT_TRUE(open.registerTeam && open.joinTeam && open.deleteOwnTeam && open.deleteOwnPlayer && open.chat);
  registering.setField(field::PlayersPerTeam, "1");
  // The name "nobody" is not in the bracket, yet deleteOwnPlayer stays on. The button does not
  // depend on membership; checkOwnDeletion is what refuses such a name, with MsgNoSuchPlayer.
  const ListButtons individual = listButtons({"1", TeamsBracket, registering}, "nobody");
  EXPECT_TRUE(individual.registerTeam);
  EXPECT_FALSE(individual.joinTeam);
  EXPECT_FALSE(individual.deleteOwnTeam);
  EXPECT_TRUE(individual.deleteOwnPlayer);
  EXPECT_FALSE(individual.chat);
  const ListButtons running = listButtons(entry("1", TeamsBracket, RunningRecord), "ann");
  EXPECT_FALSE(running.registerTeam || running.joinTeam || running.deleteOwnTeam || running.deleteOwnPlayer);
  EXPECT_TRUE(running.chat);
}

TEST(InformationGrid, RowsByStatus) {
  const Bracket bracket = parseBracket(TeamsBracket);
  TournamentRecord record = TournamentRecord::parse(RunningRecord);
  auto rows = informationValues("12", bracket, record);
  EXPECT_EQ(rows[0], "12");
  EXPECT_EQ(rows[2], text::message(125));
  EXPECT_EQ(rows[3], "1");
  EXPECT_EQ(rows[4], "");       // the round countdown goes here
  EXPECT_EQ(rows[5], text::message(127));
  EXPECT_EQ(rows[6], "8(3)");
  EXPECT_EQ(rows[9], "-----");
  EXPECT_EQ(rows[10], text::message(131));
  EXPECT_EQ(rows[13], "12");
  EXPECT_EQ(rows[15], text::message(141));
  EXPECT_EQ(rows[17], text::message(133));
  EXPECT_EQ(rows[18], text::message(135));
  EXPECT_EQ(rows[19], text::message(139));
  EXPECT_EQ(rows[20], "");
  record.setField(field::Status, "1");
  rows = informationValues("12", bracket, record);
  // Rows 4 and 9 change roles with the status: running leaves row 4 blank and dashes row 9,
  // registering does the reverse. Blank and dashes are not interchangeable, as the blank leaves
  // room for the countdown.
  EXPECT_EQ(rows[4], "-----");
  EXPECT_EQ(rows[9], "");
  EXPECT_EQ(rows[6], "8(3)");
  record.setField(field::Status, "3");
  // Row 20 is empty while the tournament runs. With status 3 it names a team, here the one in the
  // bracket's last slot, and its players without their ratings.
  rows = informationValues("12", parseBracket(",???,Team(1):`a^1001(0)`b^1002(0)"), record);
  EXPECT_EQ(rows[20], "Team(a, b)");
  EXPECT_EQ(informationLabel(0), "Id");
  EXPECT_EQ(informationLabel(20), text::message(216));
  EXPECT_EQ(statusNote(record)->text, text::message(144));
  EXPECT_FALSE(statusNote(TournamentRecord()).has_value());
}

TEST(ParticipantsList, TeamHeadersOnlyForTeams) {
  // Player lines are indented by three blanks and drop the "@" and the bracketed number; empty
  // slots give no line. scoreDialog takes such lines as they stand, so the two must agree on this
  // form.
  const std::vector<ParticipantLine> lines =
      participantLines(parseBracket(TeamsBracket), TournamentRecord::parse(RunningRecord));
  std::vector<std::string> texts;
  for (const auto& line : lines) texts.push_back(line.text);
  EXPECT_EQ(texts, (Names{"Alpha:", "   ann^1500", "   bob^1400", "Beta:", "   cid^1600", "   dan^1300", "Gamma:",
                          "   eve^1700", "   fay^1200", "Solo:", "   gus^1100"}));
  EXPECT_TRUE(lines[0].team);
  EXPECT_EQ(lines[5].slot, 2);
  EXPECT_EQ(lines[5].player, 2);

  TournamentRecord individual = TournamentRecord::parse(RunningRecord);
  individual.setField(field::PlayersPerTeam, "1");
  individual.setField(field::Teams, "4");
  // With four teams the first four slots form round 1, so bob in slot 5 belongs to round 2. A team
  // of one has a generated name, kmd plus the player, and gets no header line.
  const auto single = participantLines(parseBracket(",kmdann(1):`ann^1500(0),???,???,???,kmdbob(2):`bob^1400(0)"),
                                       individual);
  ASSERT_EQ(single.size(), 1u);  // round 2 is not listed while running
  EXPECT_EQ(single[0].text, "   ann^1500");
  individual.setField(field::Status, "1");  // while registering every slot is
  EXPECT_EQ(participantLines(parseBracket(",kmdann(1):`ann^1500(0),???,???,???,kmdbob(2):`bob^1400(0)"), individual)
                .size(),
            2u);
}

// The opponents box lists only players of the current round, each with its
// open opponents, and the empty lines each window wants after them.
TEST(ParticipantsList, OpponentsBoxOfTheCurrentRound) {
  TournamentRecord record = TournamentRecord::parse(RunningRecord);
  record.setField(field::PlayersPerTeam, "1");
  record.setField(field::Teams, "4");
  record.setField(field::Pairing, "1");
  record.setField(field::Round, "1");
  // Slots pair up as 1 with 2 and 3 with 4. So ann and bob list each other, while cid faces the
  // empty slot 4 and gets a heading without names.
  const Bracket bracket =
      parseBracket(",kmdann(1):`ann^1500(0);0-0,kmdbob(2):`bob^1400(0);0-0,kmdcid(3):`cid^1600(0),???,???,???,???");
  // The last argument is the number of empty lines after each player's block: with 2, two blank
  // lines follow bob^1400's line end, and with 0 the next heading follows at once.
  EXPECT_EQ(roundOpponentsText(bracket, record, ": ", 2), "ann^1500: \nbob^1400\n\n\nbob^1400: \nann^1500\n\n\n"
                                                          "cid^1600: \n\n\n");
  EXPECT_EQ(roundOpponentsText(bracket, record, " opponents: ", 0),
            "ann^1500 opponents: \nbob^1400\nbob^1400 opponents: \nann^1500\ncid^1600 opponents: \n");
}

TEST(SearchBox, KindsBlanksAndForbiddenCharacters) {
  // Kind 2 becomes 19, the code that sorting also uses for the organiser. The blank turns into an
  // underscore, and the count of 200 is cut to the limit of 100.
  auto request = searchRequest({2, "big org", 200});
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->phrase, "big_org");
  EXPECT_EQ(request->kind, "19");
  EXPECT_EQ(request->count, 100);
  request = searchRequest({0, "ignored", 0});
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->phrase, "");
  EXPECT_EQ(request->kind, "");
  EXPECT_EQ(request->count, 1);
  EXPECT_EQ(searchRequest({1, "12", 10})->kind, "1");
  EXPECT_EQ(searchRequest({3, "ann", 10})->kind, "0");
  // Several of these are separators elsewhere: star and bar split a list reply, the backquote
  // splits record fields, and comma and semicolon structure the bracket. Such a phrase gives no
  // request at all, whereas one that is too long is merely shortened.
  for (const char* bad : {"a*b", "a|b", "a`b", "a#b", "a+b", "a,b", "a;b"}) {
    EXPECT_FALSE(searchRequest({3, bad, 10}).has_value()) << bad;
  }
  EXPECT_EQ(searchRequest({3, std::string(40, 'x'), 10})->phrase.size(), 30u);
}

TEST(TypedTexts, TeamNamesRefuseTheBracketSyntaxToo) {
  // A team name is stored in the bracket as Name(id):, so a bracket or colon inside it would
  // change where the id is read. Other typed texts do not have that limit.
  for (const char* text : {"a(b", "a:b", "a)b", "a!b", "a$b", "a@b", "a,b"}) {
    EXPECT_TRUE(hasForbiddenTeamNameCharacters(text)) << text;
  }
  EXPECT_FALSE(hasForbiddenCharacters("a(b:c)!$@"));
  EXPECT_FALSE(hasForbiddenTeamNameCharacters("Blue team^2 & co"));
}

DialogValues dialog() {
  // A valid base that tests alter value by value. Comment, password, keepPassword and startOnTeams
  // keep their defaults, and the expected record below depends on them.
  DialogValues v;
  v.title = "Cup";
  v.teams = 8;
  v.playersPerTeam = 3;
  v.pairing = 2;
  v.start = {2026, 12, 17, 21, 5, 0};
  v.ratingLow = 1200;
  v.ratingHigh = 2000;
  v.winsNeeded = 2;
  v.roundMinutes = 36;
  v.startOnTime = false;
  return v;
}

TEST(CreateDialog, BuildsTheTwentyFieldRecord) {
  // The empty comment is stored as "-" and the missing password as "a", and 36 minutes become 2160
  // seconds. A new record starts in status 1 and round 0, and the last argument supplies the
  // creation time.
  const TournamentRecord record = buildRecord(dialog(), "org^1600", {2026, 12, 17, 20, 54, 30});
  EXPECT_EQ(record.text(),
            "Cup`-`8`3`a`2`2`2026-12-17-21-5-0`1`1`1200-2000`2`1`4`0`2160`1`org^1600`0`2026.12.17; 20:54:30");
  DialogValues individual = dialog();
  individual.playersPerTeam = 1;
  individual.password = "pw";
  individual.startOnTeams = false;
  individual.startOnTime = true;
  const TournamentRecord single = buildRecord(individual, "org^1600", {});
  EXPECT_EQ(single.field(field::Pairing), "1");  // individual: always parallel
  EXPECT_EQ(single.field(field::Password), "pw");
  EXPECT_EQ(single.field(field::StartConditions), "2");
  // Reading a record back gives the same record.
  EXPECT_EQ(buildRecord(dialogValuesOf(record), "org^1600", {2026, 12, 17, 20, 54, 30}).text(), record.text());
}

TEST(CreateDialog, TextChecksAndTheStartConditionRule) {
  DialogValues v = dialog();
  EXPECT_FALSE(checkDialogTexts(v).has_value());
  v.comment = "50+ players";
  EXPECT_EQ(checkDialogTexts(v), MsgBadCharacters);
  v.comment = "";
  v.password = "p#";
  EXPECT_EQ(checkDialogTexts(v), MsgBadCharacters);
  v.keepPassword = true;  // the stored one stays: the typed text is not sent
  EXPECT_FALSE(checkDialogTexts(v).has_value());
  EXPECT_EQ(buildRecord(v, "org^1600", {}).field(field::Password), "#");

  DialogValues c = dialog();  // teams only
  c.startOnTeams = false;
  // Both conditions are off here, so the call switches teams back on; otherwise the tournament
  // would have no start condition. Further down time is on, and teams may stay off.
  keepOneStartCondition(c, true);
  EXPECT_TRUE(c.startOnTeams);
  c.startOnTime = true;
  c.startOnTeams = false;
  keepOneStartCondition(c, true);
  EXPECT_FALSE(c.startOnTeams);
}

TEST(CreateDialog, RoundTimeAdvice) {
  EXPECT_EQ(recommendedRoundMinutes(2, 3), 36);
  EXPECT_EQ(recommendedRoundMinutes(2, 2), 48);
  EXPECT_EQ(recommendedRoundMinutes(1, 1), 12);
  DialogValues v = dialog();
  v.roundMinutes = 12;
  EXPECT_TRUE(roundTimeTooShort(v));
  v.roundMinutes = 36;
  EXPECT_FALSE(roundTimeTooShort(v));
  // Fewer players can need a longer round: 36 minutes are enough for three per team but too short
  // for two. Compare the advice of 36 for the arguments 2 and 3 with 48 for 2 and 2.
  v.playersPerTeam = 2;
  EXPECT_TRUE(roundTimeTooShort(v));
}

TEST(EditDialog, RebuildKeepsWhatTheServiceOwns) {
  const TournamentRecord running = TournamentRecord::parse(RunningRecord);
  DialogValues v = dialogValuesOf(running);
  EXPECT_TRUE(v.keepPassword);
  v.title = "Renamed";
  v.comment = "New comment";
  v.teams = 16;
  // Running: only the comment changes.
  TournamentRecord rebuilt = rebuildForEdit(running, v);
  TournamentRecord expected = running;
  expected.setField(field::Comment, "New comment");
  EXPECT_EQ(rebuilt.text(), expected.text());

  TournamentRecord registering = running;
  registering.setField(field::Status, "1");
  registering.setField(field::Round, "0");
  rebuilt = rebuildForEdit(registering, v);
  EXPECT_EQ(rebuilt.field(field::Title), "Renamed");
  EXPECT_EQ(rebuilt.field(field::Teams), "16");
  EXPECT_EQ(rebuilt.field(field::Password), "#");
  // The dialog does not supply these six fields, so they must be copied from the old record.
  // Values made for a new tournament would put the round back to 0 or replace the creation time.
  for (int k : {field::Unused9, field::Status, field::Round, field::Organiser, field::RoundStart, field::Created}) {
    EXPECT_EQ(rebuilt.field(k), registering.field(k)) << "field " << k;
  }
  EXPECT_EQ(rebuilt.size(), 20u);

  // The first argument is the status the caller expects, and a mismatch is reported first: 1
  // against a running record gives 237. A finished record gives 238 if 3 was expected, but 237 if
  // 2 was.
  EXPECT_EQ(checkEdit(1, running), 237);
  EXPECT_FALSE(checkEdit(2, running).has_value());
  TournamentRecord finished = running;
  finished.setField(field::Status, "3");
  EXPECT_EQ(checkEdit(3, finished), 238);
  EXPECT_EQ(checkEdit(2, finished), 237);
}

TEST(Registration, ChecksBeforeAnyRequest) {
  TournamentRecord record = TournamentRecord::parse(RunningRecord);
  record.setField(field::Status, "1");
  record.setField(field::RatingFilter, "1400-1600");
  // The rating is the number after "^", and both ends of the filter are included: 1400 and 1600
  // pass, 1300 and 1601 do not. A trailing "_" is ignored. The suffix completes the message with
  // the range and a closing bracket.
  RegistrationRequest r = checkRegistration(record, "ann^1300", {"", "Team", ""});
  EXPECT_EQ(r.message, MsgRatingFilter);
  EXPECT_EQ(r.messageSuffix, "1400-1600)");
  EXPECT_FALSE(checkRegistration(record, "ann^1400", {"", "Team", ""}).message.has_value());
  EXPECT_FALSE(checkRegistration(record, "ann^1600_", {"", "Team", ""}).message.has_value());
  EXPECT_EQ(checkRegistration(record, "ann^1601", {"", "Team", ""}).message, MsgRatingFilter);
  EXPECT_EQ(checkRegistration(record, "ann^1500", {"", "", ""}).message, MsgEmptyFields);
  EXPECT_EQ(checkRegistration(record, "ann^1500", {"", "Te@m", ""}).message, MsgBadCharacters);
  EXPECT_EQ(checkRegistration(record, "ann^1500", {"x,y", "Team", ""}).message, MsgBadCharacters);
  EXPECT_EQ(checkRegistration(record, "ann^1500", {"", "Team", "p`w"}).message, MsgBadCharacters);
  EXPECT_EQ(checkRegistration(record, "ann^1500", {"", "Team", ""}).teamName, "Team");
  // Individual: the team is named after the player, whatever was typed.
  record.setField(field::PlayersPerTeam, "1");
  // The trailing underscore is cut before kmd is put in front, so ann^1500_ gives kmdann^1500. The
  // empty name raises no MsgEmptyFields here, as it does for teams.
  r = checkRegistration(record, "ann^1500_", {"", "", ""});
  EXPECT_FALSE(r.message.has_value());
  EXPECT_EQ(r.teamName, "kmdann^1500");
}

TEST(OwnDeletion, OnlyRegisteredPlayersAndCaptains) {
  const Bracket bracket = parseBracket(TeamsBracket);
  // The flag asks to delete the whole team. As first player of Alpha, ann may do so, while bob may
  // remove just himself; both cases return the team's id, 11.
  EXPECT_EQ(checkOwnDeletion(bracket, "ann", true).teamId, "11");
  EXPECT_FALSE(checkOwnDeletion(bracket, "ann", true).message.has_value());
  EXPECT_EQ(checkOwnDeletion(bracket, "bob", true).message, MsgOnlyCaptain);  // the second player
  EXPECT_EQ(checkOwnDeletion(bracket, "bob", false).teamId, "11");
  EXPECT_EQ(checkOwnDeletion(bracket, "bo", false).message, MsgNoSuchPlayer);
  EXPECT_EQ(checkOwnDeletion(bracket, "", false).message, MsgNoSuchPlayer);
}

TEST(StartCheck, NeedsHalfTheTeamsComplete) {
  TournamentRecord record = TournamentRecord::parse(RunningRecord);
  record.setField(field::Status, "1");
  record.setField(field::PlayersPerTeam, "1");
  const std::string three = ",A(1):`a^1001(0),B(2):`b^1001(0),C(3):`c^1001(0)";
  // Half of 8 is 4, so three teams are one short. One player makes a team complete here, because
  // PlayersPerTeam is 1.
  EXPECT_EQ(checkStart(parseBracket(three), record), MsgHalfTeams);
  EXPECT_FALSE(checkStart(parseBracket(three + ",D(4):`d^1001(0)"), record).has_value());
}

TEST(ScoreDialog, OpponentsOfTheChosenPlayer) {
  const Bracket bracket = parseBracket(TeamsBracket);
  const TournamentRecord record = TournamentRecord::parse(RunningRecord);
  // The line arrives as the participants list shows it; its blanks and an "@" are stripped. The
  // flag changes who is offered: false gives dan^1300, true gives cid^1600, who holds ann's
  // position in Beta.
  ScoreDialog d = scoreDialog(bracket, record, "   ann^1500", false);
  EXPECT_FALSE(d.message.has_value());
  EXPECT_EQ(d.player, "ann^1500");
  EXPECT_EQ(d.opponents, (Names{"dan^1300"}));
  EXPECT_EQ(scoreDialog(bracket, record, "   @ann^1500", true).opponents, (Names{"cid^1600"}));
  EXPECT_EQ(scoreDialog(bracket, record, "   cid^1600", false).message, MsgNoOpponents);
  // fay's counterpart would be Solo's second player, who does not exist.
  EXPECT_EQ(scoreDialog(bracket, record, "   fay^1200", true).message, MsgNoOpponents);
  // A team line opens nothing; a tournament not running refuses.
  d = scoreDialog(bracket, record, "Alpha:", false);
  // No message together with no opponents means that nothing opens, which callers must tell apart
  // from MsgNoOpponents.
  EXPECT_FALSE(d.message.has_value());
  EXPECT_TRUE(d.opponents.empty());
  TournamentRecord finished = record;
  finished.setField(field::Status, "3");
  EXPECT_EQ(scoreDialog(bracket, finished, "   ann^1500", false).message, MsgNotRunning);

  // Positions count from 1 within a team, and 0 means not found. The rating is part of the match,
  // so cid^160 fails, while a leading "@" is ignored.
  EXPECT_EQ(opponentPosition(bracket, "@dan^1300"), 2);
  EXPECT_EQ(opponentPosition(bracket, "cid^1600"), 1);
  EXPECT_EQ(opponentPosition(bracket, "cid^160"), 0);
}

TEST(OwnList, KeepsTheOrganisersOwnByWholeName) {
  std::vector<ListEntry> entries;
  // Both orgy and xorg contain org, one at the start and one at the end, so a search for part of
  // the text would wrongly keep them. The comparison takes the whole name before "^".
  for (const auto& [id, title, organiser] : {std::tuple{"3", "A", "org^1600"}, std::tuple{"2", "B", "orgy^1500"},
                                             std::tuple{"1", "C", "xorg^1500"}}) {
    TournamentRecord record;
    record.setField(field::Title, title);
    record.setField(field::Organiser, organiser);
    entries.push_back({id, "", record});
  }
  const auto own = ownTournaments(entries, "org", false);
  ASSERT_EQ(own.size(), 1u);
  EXPECT_EQ(ownListLine(own[0]), "3 - A");
  EXPECT_EQ(ownTournaments(entries, "org", true).size(), 3u);
  EXPECT_TRUE(ownTournaments(entries, "", false).empty());
}

}  // namespace
}  // namespace qv::trn
