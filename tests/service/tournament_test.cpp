// Tournaments through ServiceCore over memory ports and a clock moved by
// hand: the replies of every operation, whole tournaments run to their
// winner by reports, rounds that time out, and requests that must be refused.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "core/player_record.h"
#include "core/service_core.h"
#include "core/tournaments.h"
#include "memory_ports.h"
#include "tournaments/bracket_text.h"
#include "tournaments/tournament_record.h"
#include "web/percent_codec.h"
#include "web/request_check.h"

namespace qv::service {
namespace {

using tournaments::dashedTime;

class TournamentTest : public ::testing::Test {
 protected:
  // A player stored as the service keeps it (rating, games played, permission).
  void addPlayer(const std::string& name, int rating = 1500, int games = 30, const std::string& permission = "") {
    auto fields = *splitRecord(playerRecordTemplate());
    fields[0] = std::to_string(rating);
    fields[1] = std::to_string(games) + "-0";
    fields[FieldOrganiserPermission - 1] = permission;
    ASSERT_EQ(players_.createPlayer(Game::pool, nameKey(name), StoredPlayer{name, "plain$pw", joinRecord(fields)},
                                    "1.1.1.1", 1000),
              CreateOutcome::created);
  }

  HttpReply get(const std::string& target) { return core_.handle({"GET", target, {}, {}, "1.2.3.4"}); }
  std::string read(const std::string& query) { return get("/php-pool/php/trn.php?" + query).body; }

  // A write as the client sends it: the acting player's name, password and check.
  std::string as(const std::string& user, const std::string& query, const std::string& record = {},
                 const std::string& password = "pw") {
    const std::string check = web::requestCheckText(web::requestCheck(user, password, record));
    return get("/php-pool/php/trn.php?" + query + "&user=" + web::percentEncode(user) + "&pw=" +
               web::percentEncode(password) + "&crc=" + check)
        .body;
  }

  // A record the create dialog would write, with some fields changed.
  static std::string recordText(std::initializer_list<std::pair<int, std::string>> changes) {
    trn::TournamentRecord record = trn::TournamentRecord::parse(
        "Taure`-`4`1`a`2`1`2026-12-18-21-0-0`1`1`1000-3000`1`1`4`0`720`3`Rengejas^1500`0`2026.12.18; 20:20:00");
    for (const auto& [k, value] : changes) record.setField(k, value);
    return record.text();
  }

  // Creates tournament `id` by the organiser "Rengejas" and writes its record.
  void create(int id, std::initializer_list<std::pair<int, std::string>> changes, const std::string& password = "a") {
    // The client writes the typed password into the record too.
    trn::TournamentRecord written = trn::TournamentRecord::parse(recordText(changes));
    written.setField(5, password);
    const std::string record = written.text();
    ASSERT_EQ(as("Rengejas", "a=n&l=" + std::to_string(id) + "&p=" + password), "PR0");
    ASSERT_EQ(as("Rengejas", "a=w&l=" + std::to_string(id) + "&i=" + web::percentEncode(record), record), "PR0");
  }

  std::string reg(const std::string& player, int id, const std::string& team, const std::string& extra = "") {
    return as(player, "a=reg&l=" + std::to_string(id) + "&pass=a&zaid=" + player + "%5E1500&kom=" + team + extra);
  }
  std::string join(const std::string& player, int id, const std::string& team, const std::string& extra = "&pass=a") {
    return as(player, "a=join&l=" + std::to_string(id) + "&zaid=" + player + "&kom=" + team + extra);
  }
  std::string report(const std::string& winner, int id, const std::string& loser) {
    return as(winner, "a=report&l=" + std::to_string(id) + "&zaid1=" + winner + "&zaid2=" + loser);
  }

  struct State {
    trn::Bracket bracket;
    trn::TournamentRecord record;
  };
  State state(int id) {
    const std::string reply = read("a=rd&l=" + std::to_string(id));
    const auto bar = reply.find('|');
    EXPECT_NE(bar, std::string::npos) << reply;
    if (bar == std::string::npos) return {};
    return {trn::parseBracket(reply.substr(0, bar)), trn::TournamentRecord::parse(reply.substr(bar + 1))};
  }
  // The tournament nick of a player ("name^rating").
  static std::string nickOf(const State& s, const std::string& name) {
    const trn::PlayerEntry* entry = trn::findPlayer(s.bracket, name);
    return entry != nullptr ? entry->nick : std::string();
  }
  std::vector<std::string> opponents(int id, const std::string& name) {
    const State s = state(id);
    return trn::roundOpponents(s.bracket, s.record, nickOf(s, name), false);
  }

  ServiceConfig config_;
  testing::MemoryPlayerStore players_;
  testing::MemoryFileStore files_;
  testing::PlainPasswordVault passwords_;
  testing::FixedClock clock_;
  testing::MemoryTournamentStore tournaments_;
  testing::QueuedRandom random_;
  ServiceCore core_{config_, ServicePorts{players_, files_, passwords_, clock_, tournaments_, random_, {}}};
};

TEST(TournamentTimes, LocalCalendarTextsRoundTrip) {
  const std::int64_t at = tournaments::localSecondsOf(2026, 2, 28, 23, 59, 58);
  EXPECT_EQ(dashedTime(at), "2026-2-28-23-59-58");
  EXPECT_EQ(dashedTime(at + 2), "2026-3-1-0-0-0");
  EXPECT_EQ(tournaments::creationTime(at), "2026.02.28; 23:59:58");
  EXPECT_EQ(tournaments::parseDashedTime("2026-02-28-23-59-58"), at);
  EXPECT_EQ(tournaments::parseDashedTime("2024-2-29-0-0-0"), tournaments::localSecondsOf(2024, 2, 29, 0, 0, 0));
  for (const char* bad : {"2026-2-29-0-0-0", "2026-13-1-0-0-0", "2026-1-1-24-0-0", "2026-1-1-0-0", "2026-1-1-0-0-0-0",
                          "2026-1-1-0-0-x", "-2026-1-1-0-0-0", "", "0"}) {
    EXPECT_FALSE(tournaments::parseDashedTime(bad)) << bad;
  }
}

TEST_F(TournamentTest, OperationsReplyWithTheirCodes) {
  addPlayer("Rengejas");
  addPlayer("Ona");
  addPlayer("Petras");
  addPlayer("Jurgis");
  addPlayer("Naujokas", 1500, 2);
  addPlayer("Leidziama", 1500, 0, "1");
  addPlayer("Draudziama", 1500, 100, "2");
  EXPECT_EQ(get("/php-pool/php/trnid.php").body, "1");
  create(1, {{4, "2"}, {7, "2"}}, "slaptas");
  EXPECT_EQ(get("/php-pool/php/trnid.php").body, "2");
  EXPECT_EQ(get("/php-snooker/php/trnid.php").body, "1");  // each game has its own
  EXPECT_EQ(read("a=laikas"), "2026-12-18-20-20-0");

  struct Case {
    const char* user;
    std::string query;
    const char* reply;
  };
  const Case cases[] = {
      {"Rengejas", "a=n&l=1&p=a", "PR2"},    // exists
      {"Rengejas", "a=n&l=102&p=a", "PR2"},  // far past the next id
      {"Naujokas", "a=n&l=7&p=a", "klaida:teises"},
      {"Draudziama", "a=n&l=7&p=a", "klaida:teises"},
      {"Leidziama", "a=n&l=7&p=a", "PR0"},
      {"Leidziama", "a=t&l=7", "PR0"},
      {"Ona", "a=reg&l=1&pass=kp&zaid=Ona&kom=Vilkai&tp=slaptas", "PR0"},
      {"Ona", "a=reg&l=1&pass=a&zaid=Ona&kom=Kiti&tp=slaptas", "PR2"},    // already registered
      {"Petras", "a=reg&l=1&pass=a&zaid=Petras&kom=vilkai&tp=slaptas", "PR2"},  // team name taken
      {"Petras", "a=reg&l=1&pass=a&zaid=Petras&kom=Bad%3Aname&tp=slaptas", "klaida:vardas"},
      {"Petras", "a=reg&l=1&pass=a&zaid=Petras&kom=Ereliai", "klaida:turnyro_slaptazodis"},
      {"Petras", "a=reg&l=1&pass=a&zaid=Petras&kom=Ereliai&tp=a", "klaida:turnyro_slaptazodis"},
      {"Petras", "a=reg&l=9&pass=a&zaid=Petras&kom=Ereliai&tp=x", "PR1"},
      {"Naujokas", "a=reg&l=1&pass=a&zaid=Naujokas&kom=Nauji&tp=slaptas", "klaida:teises"},  // too few games
      {"Petras", "a=join&l=1&pass=blogas&zaid=Petras&kom=Vilkai&tp=slaptas", "PR2"},          // team password
      {"Petras", "a=join&l=1&pass=kp&zaid=Petras&kom=Niekas&tp=slaptas", "PR2"},              // no such team
      {"Petras", "a=join&l=1&pass=kp&zaid=Petras&kom=Vilkai&tp=slaptas", "PR0"},
      {"Jurgis", "a=join&l=1&pass=kp&zaid=Jurgis&kom=Vilkai&tp=slaptas", "PR3"},  // full
      {"Jurgis", "a=delteam&l=1&kom=99", "PR2"},
      {"Rengejas", "a=pravesti&l=1&kom=1&nr=0", "PR3"},
      {"Rengejas", "a=rasytirez&l=1&zaid=Ona&priesas=1&nr=0&i=1-0", "PR3"},
      {"Ona", "a=report&l=1&zaid1=Ona&zaid2=Petras", "PR3"},
      {"Ona", "a=keistakt&l=1&zaid=Ona%5E1500&papakt=360", "PR3"},
      {"Rengejas", "a=start&l=1", "PR2"},  // 1 complete team of 4
      {"Rengejas", "a=start&l=9", "PR1"},
      {"Rengejas", "a=rasytiparametra&l=1&i=60&nr=16", "PR0"},
      {"Rengejas", "a=rasytiparametra&l=1&i=59&nr=16", "klaida:irasas"},
      {"Rengejas", "a=rasytiparametra&l=1&i=Nauja_pastaba&nr=2", "PR0"},
      {"Rengejas", "a=rasytiparametra&l=1&i=4&nr=3", "klaida:irasas"},
      {"Rengejas", "a=rasytiparametra&l=1&i=x%2Cy&nr=2", "klaida:irasas"},
      {"Rengejas", "a=w&l=1&i=kitas", "klaida:crc"},
      {"Nezinomas", "a=start&l=1", "klaida:slaptazodis"},
      {"Rengejas", "a=frobnicate&l=1", "klaida:uzklausa"},
      {"Rengejas", "a=pravesti&l=1", "klaida:uzklausa"},
  };
  for (const auto& c : cases) EXPECT_EQ(as(c.user, c.query), c.reply) << c.user << " " << c.query;
  EXPECT_EQ(as("Rengejas", "a=start&l=1", {}, "wrong"), "klaida:slaptazodis");
  EXPECT_EQ(read("a=rd&l=99"), "PR1");
  EXPECT_EQ(read("a=rn&l=x"), "PR1");
  // The tournament password never leaves the service.
  const std::string record = read("a=rn&l=1");
  EXPECT_EQ(trn::TournamentRecord::parse(record).field(5), "#");
  EXPECT_EQ(record.find("slaptas"), std::string::npos);
  EXPECT_EQ(trn::TournamentRecord::parse(record).field(2), "Nauja_pastaba");
  EXPECT_EQ(read("a=rd&l=1"), ",Vilkai(1):`Ona^1500(0)`Petras^1500(0)|" + record);
  EXPECT_EQ(read("a=pateikti&nr=10&i=&nr1="), "1|,Vilkai(1):`Ona^1500(0)`Petras^1500(0)|" + record + "*");
  // Deleting the tournament: only its organiser.
  EXPECT_EQ(as("Ona", "a=t&l=1"), "klaida:teises");
  EXPECT_EQ(as("Rengejas", "a=t&l=1"), "PR0");
  EXPECT_EQ(read("a=rd&l=1"), "PR1");
  EXPECT_EQ(as("Rengejas", "a=t&l=1"), "PR1");
}

TEST_F(TournamentTest, ListsSearchByWholeNamesNewestFirst) {
  addPlayer("Rengejas");
  addPlayer("Jonas");
  addPlayer("Jonaitis");
  addPlayer("Kitas");
  create(1, {});
  create(2, {});
  ASSERT_EQ(as("Kitas", "a=n&l=3&p=a"), "PR0");
  EXPECT_EQ(reg("Jonaitis", 1, "x"), "PR0");
  EXPECT_EQ(reg("Jonas", 2, "x"), "PR0");
  const auto ids = [&](const std::string& query) {
    std::string out;
    for (const auto& entry : trn::parseListReply(read("a=pateikti&" + query))) out += entry.id + " ";
    return out;
  };
  EXPECT_EQ(ids("nr=10&i=&nr1="), "3 2 1 ");
  EXPECT_EQ(ids("nr=2"), "3 2 ");
  EXPECT_EQ(ids("nr=10&i=2&nr1=1"), "2 ");
  EXPECT_EQ(ids("nr=10&i=rengejas&nr1=19"), "2 1 ");  // case as IRC
  EXPECT_EQ(ids("nr=10&i=Renge&nr1=19"), "");         // never a part of a name
  EXPECT_EQ(ids("nr=10&i=Jonas&nr1=0"), "2 ");
  EXPECT_EQ(ids("nr=10&i=Jon&nr1=0"), "");
  EXPECT_EQ(ids("nr=10&i=&nr1=0"), "");
  for (const char* bad : {"nr=0", "nr=101", "nr=x", "nr=10&nr1=5"}) {
    EXPECT_EQ(get("/php-pool/php/trn.php?a=pateikti&" + std::string(bad)).status, 400) << bad;
  }
}

TEST_F(TournamentTest, AFourTeamPairsTournamentRunsToItsWinner) {
  addPlayer("Rengejas");
  const char* teams[][3] = {{"Aitvarai", "Ona", "Aldona"},
                            {"Bebrai", "Bronius", "Birute"},
                            {"Cyples", "Ceslovas", "Cile"},
                            {"Dobiliai", "Darius", "Dalia"}};
  const int ratings[] = {1900, 1800, 1700, 1600};
  // Parallel pairing, two wins a game pair, seeded by rating, the captains decide a tie.
  create(1, {{4, "2"}, {6, "1"}, {7, "1"}, {12, "2"}, {14, "1"}, {17, "2"}});
  // Registered weakest first: the seeding, not the order, must place them.
  for (int t = 3; t >= 0; --t) {
    addPlayer(teams[t][1], ratings[t]);
    addPlayer(teams[t][2], ratings[t]);
    ASSERT_EQ(as(teams[t][1], std::string("a=reg&l=1&pass=a&zaid=") + teams[t][1] + "&kom=" + teams[t][0]), "PR0");
    ASSERT_EQ(join(teams[t][2], 1, teams[t][0]), "PR0");
  }
  EXPECT_EQ(as("Ona", "a=start&l=1"), "klaida:teises");
  ASSERT_EQ(as("Rengejas", "a=start&l=1"), "PR0");
  State s = state(1);
  ASSERT_EQ(s.bracket.slots.size(), 7u);
  // Seeds 1 and 4 meet, then 2 and 3; 1 and 2 only in the final.
  EXPECT_EQ(s.bracket.slots[0].teamName, "Aitvarai");
  EXPECT_EQ(s.bracket.slots[1].teamName, "Dobiliai");
  EXPECT_EQ(s.bracket.slots[2].teamName, "Bebrai");
  EXPECT_EQ(s.bracket.slots[3].teamName, "Cyples");
  EXPECT_EQ(trn::formatSlot(s.bracket.slots[0]), "Aitvarai(4):`Ona^1900(0);0-0;0-0`Aldona^1900(0);0-0;0-0");
  EXPECT_EQ(s.record.field(10), "2");
  EXPECT_EQ(s.record.field(15), "1");
  EXPECT_EQ(s.record.field(19), "2026-12-18-20-20-0");
  EXPECT_EQ(opponents(1, "Ona"), std::vector<std::string>{"Darius^1600"});
  EXPECT_EQ(opponents(1, "Aldona"), std::vector<std::string>{"Dalia^1600"});

  // Ona takes her pair; Dalia hers: a tie that the captains decide.
  EXPECT_EQ(report("Ona", 1, "Darius"), "PR0");
  EXPECT_EQ(report("Ona", 1, "Dalia"), "PR2");  // not her game in parallel pairing
  EXPECT_EQ(report("Ona", 1, "Darius"), "PR0");
  EXPECT_EQ(report("Ona", 1, "Darius"), "PR2");  // that pair is decided
  EXPECT_TRUE(opponents(1, "Ona").empty());
  EXPECT_EQ(report("Dalia", 1, "Aldona"), "PR0");
  EXPECT_EQ(report("Dalia", 1, "Aldona"), "PR0");
  s = state(1);
  EXPECT_EQ(trn::formatSlot(s.bracket.slots[0]), "Aitvarai(4):`@Ona^1900(0);2-0;0-0`Aldona^1900(0);0-0;0-2");
  EXPECT_EQ(trn::teamTally(s.bracket.slots[0], 2, 1), "1-1");
  EXPECT_EQ(opponents(1, "Ona"), std::vector<std::string>{"Darius^1600"});
  EXPECT_EQ(opponents(1, "Darius"), std::vector<std::string>{"Ona^1900"});
  EXPECT_TRUE(opponents(1, "Aldona").empty());
  EXPECT_EQ(report("Darius", 1, "Ona"), "PR0");
  // The organiser's score: parallel pairing has no Aldona-Darius game; the
  // deciding one is written from Darius's side.
  EXPECT_EQ(as("Rengejas", "a=rasytirez&l=1&zaid=Aldona%5E1900&priesas=1&nr=1&i=1-0"), "PR2");
  EXPECT_EQ(as("Rengejas", "a=rasytirez&l=1&zaid=Darius%5E1600&priesas=1&nr=1&i=2-2"), "klaida:irasas");
  EXPECT_EQ(as("Rengejas", "a=rasytirez&l=1&zaid=Darius%5E1600&priesas=1&nr=1&i=2-0"), "PR0");
  s = state(1);
  EXPECT_EQ(s.bracket.slots[0].players[0].mark, '!');
  EXPECT_EQ(s.bracket.slots[1].players[0].mark, '$');
  EXPECT_EQ(s.bracket.slots[4].teamName, "Dobiliai");
  EXPECT_TRUE(opponents(1, "Darius").empty());
  EXPECT_EQ(s.record.field(15), "1");  // the other pairing still plays

  EXPECT_EQ(report("Bronius", 1, "Ceslovas"), "PR0");
  EXPECT_EQ(report("Ceslovas", 1, "Bronius"), "PR0");
  EXPECT_EQ(report("Bronius", 1, "Ceslovas"), "PR0");
  clock_.local += 30;
  EXPECT_EQ(report("Birute", 1, "Cile"), "PR0");
  EXPECT_EQ(report("Birute", 1, "Cile"), "PR0");
  s = state(1);
  EXPECT_EQ(s.record.field(15), "2");
  EXPECT_EQ(s.record.field(19), "2026-12-18-20-20-30");
  EXPECT_EQ(trn::formatSlot(s.bracket.slots[4]), "Dobiliai(1):`Darius^1600(0);0-0;0-0`Dalia^1600(0);0-0;0-0");
  EXPECT_EQ(opponents(1, "Dalia"), std::vector<std::string>{"Birute^1800"});

  for (const char* winner : {"Darius", "Dalia"}) {
    const std::string loser = std::string(winner) == "Darius" ? "Bronius" : "Birute";
    EXPECT_EQ(report(winner, 1, loser), "PR0");
    EXPECT_EQ(report(winner, 1, loser), "PR0");
  }
  s = state(1);
  EXPECT_EQ(s.record.field(10), "3");
  EXPECT_EQ(trn::winnerText(s.bracket), "Dobiliai(Darius, Dalia)");
  EXPECT_EQ(report("Dalia", 1, "Birute"), "PR3");
  // A finished tournament's record is closed to edits.
  const std::string record = recordText({{2, "kitas"}});
  EXPECT_EQ(as("Rengejas", "a=w&l=1&i=" + web::percentEncode(record), record), "klaida:teises");
}

// Eight players of an individual tournament, started by the last registration,
// each pairing won by the better-seeded player.
TEST_F(TournamentTest, AnEightPlayerTournamentStartsWhenFullAndRunsToItsWinner) {
  addPlayer("Rengejas");
  create(1, {{3, "8"}, {4, "1"}, {6, "3"}, {17, "1"}});
  std::vector<std::string> names;
  for (int i = 1; i <= 8; ++i) {
    names.push_back("Zaidejas" + std::string(1, static_cast<char>('A' + i - 1)));
    addPlayer(names.back(), 1500 + i);
    // The team name of an individual tournament is the player's own name.
    ASSERT_EQ(reg(names.back(), 1, "kmd" + names.back()), "PR0");
    EXPECT_EQ(state(1).record.field(10), i < 8 ? "1" : "2");
  }
  State s = state(1);
  const int seedOrder[] = {1, 8, 4, 5, 2, 7, 3, 6};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(s.bracket.slots[k].teamName, names[seedOrder[k] - 1]) << k;
  // Play: in every pairing of the current round the earlier-registered player wins.
  for (int round = 1; round <= 3; ++round) {
    s = state(1);
    ASSERT_EQ(s.record.round(), round);
    const auto range = trn::roundSlots(8, round);
    for (int k = range.first; k < range.last; k += 2) {
      const auto& a = s.bracket.slots[k - 1];
      const auto& b = s.bracket.slots[k];
      const bool aWins = a.teamName < b.teamName;
      EXPECT_EQ(report(aWins ? a.teamName : b.teamName, 1, aWins ? b.teamName : a.teamName), "PR0");
    }
  }
  s = state(1);
  EXPECT_EQ(s.record.field(10), "3");
  EXPECT_EQ(trn::winnerText(s.bracket), "ZaidejasA");
  EXPECT_EQ(s.bracket.slots[14].players[0].nick, "ZaidejasA^1501");
}

// Everyone plays everyone: a 2-2 tie goes to a deciding game between the
// players the decider rule picks, and the opponents the client computes are
// exactly the games still to play.
TEST_F(TournamentTest, EveryonePlaysEveryoneAndATieIsDecided) {
  struct Case {
    const char* decider;
    std::vector<std::uint32_t> random;
    const char* oddDecider;
    const char* evenDecider;
  };
  const Case cases[] = {{"4", {}, "Arnas", "Bronius"},  // the most games won in the round; the first of equals
                        {"1", {}, "Arnas", "Bronius"},  // the captains
                        {"2", {1, 1}, "Agne", "Birute"}};
  int id = 0;
  addPlayer("Rengejas");
  for (const char* name : {"Arnas", "Agne", "Bronius", "Birute"}) addPlayer(name);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.decider);
    ++id;
    create(id, {{4, "2"}, {6, "3"}, {7, "2"}, {14, c.decider}, {17, "2"}});
    ASSERT_EQ(reg("Arnas", id, "A"), "PR0");
    ASSERT_EQ(join("Agne", id, "A"), "PR0");
    ASSERT_EQ(reg("Bronius", id, "B"), "PR0");
    ASSERT_EQ(join("Birute", id, "B"), "PR0");
    ASSERT_EQ(as("Rengejas", "a=start&l=" + std::to_string(id)), "PR0");
    // Two teams of four places: both byes, the final at once.
    ASSERT_EQ(state(id).record.round(), 2);
    EXPECT_EQ(opponents(id, "Arnas"), (std::vector<std::string>{"Bronius^1500", "Birute^1500"}));
    EXPECT_EQ(report("Arnas", id, "Bronius"), "PR0");
    EXPECT_EQ(report("Arnas", id, "Birute"), "PR0");
    EXPECT_TRUE(opponents(id, "Arnas").empty());
    EXPECT_EQ(opponents(id, "Bronius"), std::vector<std::string>{"Agne^1500"});
    EXPECT_EQ(report("Bronius", id, "Agne"), "PR0");
    random_.queued = c.random;
    EXPECT_EQ(report("Birute", id, "Agne"), "PR0");
    State s = state(id);
    EXPECT_EQ(trn::teamTally(s.bracket.slots[4], 1, 2), "2-2");
    EXPECT_EQ(opponents(id, c.oddDecider), std::vector<std::string>{std::string(c.evenDecider) + "^1500"});
    EXPECT_EQ(opponents(id, c.evenDecider), std::vector<std::string>{std::string(c.oddDecider) + "^1500"});
    for (const char* other : {"Arnas", "Agne", "Bronius", "Birute"}) {
      if (other != std::string(c.oddDecider) && other != std::string(c.evenDecider)) {
        EXPECT_TRUE(opponents(id, other).empty()) << other;
      }
    }
    // A decided game is not played again, the deciding one is.
    const bool captains = std::string(c.oddDecider) == "Arnas";
    EXPECT_EQ(report(captains ? "Agne" : "Arnas", id, captains ? "Birute" : "Bronius"), "PR2");
    EXPECT_EQ(report(c.evenDecider, id, c.oddDecider), "PR0");
    s = state(id);
    EXPECT_EQ(s.record.status(), 3);
    EXPECT_EQ(trn::winnerText(s.bracket), "B(Bronius, Birute)");
    for (const auto& [slot, name, mark] : {std::tuple{4, c.oddDecider, '!'}, std::tuple{5, c.evenDecider, '$'}}) {
      for (const auto& player : s.bracket.slots[slot].players) {
        EXPECT_EQ(player.mark, player.name() == name ? mark : 0) << player.nick;
      }
    }
  }
}

TEST_F(TournamentTest, ARoundThatTimesOutGoesByTallyAndMarksTheAbsent) {
  addPlayer("Rengejas");
  for (const char* name : {"Pirmas", "Antras", "Trecias"}) addPlayer(name);
  create(1, {{6, "3"}, {16, "180"}, {12, "2"}});
  for (const char* name : {"Pirmas", "Antras", "Trecias"}) ASSERT_EQ(reg(name, 1, "t"), "PR0");
  ASSERT_EQ(as("Rengejas", "a=start&l=1"), "PR0");
  State s = state(1);
  // Three of four: the best seed gets the bye and is in round 2 at once.
  EXPECT_FALSE(s.bracket.slots[1].known);
  EXPECT_EQ(s.bracket.slots[4].teamName, "Pirmas");
  EXPECT_EQ(s.bracket.slots[2].teamName, "Antras");
  EXPECT_EQ(s.bracket.slots[3].teamName, "Trecias");
  EXPECT_EQ(as("Trecias", "a=keistakt&l=1&zaid=Trecias%5E1500&papakt=360"), "PR0");
  EXPECT_EQ(as("Trecias", "a=keistakt&l=1&zaid=Trecias%5E1500&papakt=360"), "klaida:per_daznai");
  clock_.local += 50;
  EXPECT_EQ(as("Trecias", "a=keistakt&l=1&zaid=Trecias%5E1500&papakt=5000"), "PR0");  // capped
  EXPECT_EQ(as("Antras", "a=keistakt&l=1&zaid=Trecias&papakt=10"), "klaida:teises");
  EXPECT_EQ(state(1).bracket.slots[3].players[0].activity, 1360);

  clock_.local += 129;  // 179 s: still running
  EXPECT_EQ(state(1).record.round(), 1);
  clock_.local += 1;
  s = state(1);
  EXPECT_EQ(s.record.round(), 2);
  EXPECT_EQ(s.record.field(19), dashedTime(clock_.local));
  EXPECT_EQ(s.bracket.slots[2].players[0].activity, trn::AbsentActivity);
  EXPECT_EQ(s.bracket.slots[5].teamName, "Trecias");
  EXPECT_EQ(opponents(1, "Pirmas"), std::vector<std::string>{"Trecias^1500"});

  // Finishing a round early: the organiser sets 60 seconds; the one game
  // won decides it.
  EXPECT_EQ(report("Trecias", 1, "Pirmas"), "PR0");
  clock_.local += 100;
  EXPECT_EQ(as("Rengejas", "a=rasytiparametra&l=1&i=60&nr=16"), "PR0");
  s = state(1);
  EXPECT_EQ(s.record.field(10), "3");
  EXPECT_EQ(trn::winnerText(s.bracket), "Trecias");
}

TEST_F(TournamentTest, AnUntouchedTimedOutPairingGoesToTheBetterSeed) {
  addPlayer("Rengejas");
  for (const char* name : {"Pirmas", "Antras", "Trecias", "Ketvirtas"}) addPlayer(name);
  create(1, {{6, "3"}, {16, "180"}, {17, "2"}});
  for (const char* name : {"Pirmas", "Antras", "Trecias", "Ketvirtas"}) ASSERT_EQ(reg(name, 1, "t"), "PR0");
  ASSERT_EQ(as("Rengejas", "a=start&l=1"), "PR0");
  // The organiser writes a score; the lead sends a team on.
  EXPECT_EQ(as("Rengejas", "a=rasytirez&l=1&zaid=Antras%5E1500&priesas=1&nr=1&i=0-0"), "PR0");
  EXPECT_EQ(as("Rengejas", "a=pravesti&l=1&kom=4&nr=2"), "PR2");
  EXPECT_EQ(as("Ona", "a=pravesti&l=1&kom=4&nr=1"), "klaida:slaptazodis");
  EXPECT_EQ(as("Pirmas", "a=pravesti&l=1&kom=4&nr=1"), "klaida:teises");
  EXPECT_EQ(as("Rengejas", "a=pravesti&l=1&kom=4&nr=1"), "PR0");  // Ketvirtas beats Pirmas
  EXPECT_EQ(as("Rengejas", "a=pravesti&l=1&kom=4&nr=1"), "PR2");
  clock_.local += 180;
  const State s = state(1);
  EXPECT_EQ(s.record.round(), 2);
  EXPECT_EQ(s.bracket.slots[4].teamName, "Ketvirtas");
  EXPECT_EQ(s.bracket.slots[5].teamName, "Antras");  // seed 2 over seed 3, both absent
  EXPECT_EQ(s.bracket.slots[2].players[0].activity, trn::AbsentActivity);
  EXPECT_EQ(s.bracket.slots[3].players[0].activity, trn::AbsentActivity);
}

TEST_F(TournamentTest, HostileRequestsAreRefused) {
  addPlayer("Rengejas");
  for (const char* name : {"Jonas", "Jon", "Petras", "Marius", "Lukas"}) addPlayer(name);
  create(1, {{4, "2"}, {6, "3"}}, "paslaptis");
  const std::string tp = "&tp=paslaptis";
  EXPECT_EQ(reg("Jonas", 1, "Vilkai", tp), "PR0");
  EXPECT_EQ(join("Jon", 1, "Vilkai", "&pass=a" + tp), "PR0");
  EXPECT_EQ(reg("Petras", 1, "Ereliai", tp), "PR0");
  EXPECT_EQ(join("Marius", 1, "Ereliai", "&pass=a" + tp), "PR0");
  // Registering somebody else, wrong tournament password.
  EXPECT_EQ(as("Lukas", "a=reg&l=1&pass=a&zaid=Jonas%5E1500&kom=Kiti" + tp), "klaida:teises");
  EXPECT_EQ(reg("Lukas", 1, "Kiti", "&tp=Paslaptis"), "klaida:turnyro_slaptazodis");
  // Another player's deletion: not the captain, not the player, not the organiser.
  EXPECT_EQ(as("Jon", "a=delteam&l=1&kom=1"), "klaida:teises");
  EXPECT_EQ(as("Petras", "a=delplayer&l=1&zaid=Jonas"), "klaida:teises");
  EXPECT_EQ(as("Petras", "a=delplayer&l=1&kom=1"), "PR2");  // deletes only himself, who is not in team 1
  EXPECT_EQ(as("Jon", "a=delplayer&l=1&zaid=Jo"), "PR2");   // a part of a name is no name
  EXPECT_EQ(as("Rengejas", "a=delplayer&l=1&zaid=Jonas%5E1500"), "PR0");  // the captain goes...
  EXPECT_EQ(as("Jon", "a=delteam&l=1&kom=1"), "PR0");                   // ...and Jon captains Vilkai
  EXPECT_EQ(reg("Jonas", 1, "Vilkai", tp), "PR0");
  EXPECT_EQ(join("Jon", 1, "Vilkai", "&pass=a" + tp), "PR0");
  // Editing is the organiser's, and the service's own fields stay.
  const std::string forged = recordText({{9, "7"}, {10, "3"}, {15, "5"}, {18, "Jonas^1500"}, {19, "2026-1-1-0-0-0"},
                                         {20, "2020.01.01; 00:00:00"}, {2, "naujas"}, {5, "#"}, {4, "2"}, {6, "3"}});
  EXPECT_EQ(as("Jonas", "a=w&l=1&i=" + web::percentEncode(forged), forged), "klaida:teises");
  EXPECT_EQ(as("Jonas", "a=rasytiparametra&l=1&i=60&nr=16"), "klaida:teises");
  EXPECT_EQ(as("Jonas", "a=start&l=1"), "klaida:teises");
  const std::string before = read("a=rn&l=1");
  ASSERT_EQ(as("Rengejas", "a=w&l=1&i=" + web::percentEncode(forged), forged), "PR0");
  const auto after = trn::TournamentRecord::parse(read("a=rn&l=1"));
  for (const int k : {9, 10, 15, 18, 19, 20}) {
    EXPECT_EQ(after.field(k), trn::TournamentRecord::parse(before).field(k)) << k;
  }
  EXPECT_EQ(after.field(2), "naujas");
  EXPECT_EQ(after.field(5), "#");  // "#" kept the password
  EXPECT_EQ(join("Lukas", 1, "Niekas", "&pass=a&tp=paslaptis"), "PR2");
  // Bad records are refused whole.
  for (const auto& bad : {recordText({{3, "5"}}), recordText({{1, "a*b"}}), recordText({{12, "10"}}),
                          recordText({{11, "1000-3010"}}), recordText({{16, "30"}}),
                          recordText({{8, "2026-2-30-0-0-0"}}), recordText({{14, "3"}}),
                          recordText({{4, "2"}}) + "`extra"}) {
    EXPECT_EQ(as("Rengejas", "a=w&l=1&i=" + web::percentEncode(bad), bad), "klaida:irasas") << bad;
  }
  // Fewer players per team than a team has: refused.
  const std::string shrink = recordText({{4, "1"}});
  EXPECT_EQ(as("Rengejas", "a=w&l=1&i=" + web::percentEncode(shrink), shrink), "klaida:irasas");

  ASSERT_EQ(as("Rengejas", "a=start&l=1"), "PR0");
  // While running only the comment changes.
  const std::string running = recordText({{2, "vyksta"}, {3, "8"}, {5, "a"}, {4, "2"}});
  EXPECT_EQ(as("Rengejas", "a=w&l=1&i=" + web::percentEncode(running), running), "PR0");
  const auto runningRecord = trn::TournamentRecord::parse(read("a=rn&l=1"));
  EXPECT_EQ(runningRecord.field(2), "vyksta");
  EXPECT_EQ(runningRecord.field(3), "4");
  EXPECT_EQ(runningRecord.field(5), "#");
  // A forged report: the loser, a bystander, an unknown opponent, a part of a name.
  EXPECT_EQ(as("Petras", "a=report&l=1&zaid1=Jonas&zaid2=Petras"), "klaida:teises");
  EXPECT_EQ(as("Lukas", "a=report&l=1&zaid1=Jonas&zaid2=Petras"), "klaida:teises");
  EXPECT_EQ(report("Jonas", 1, "Lukas"), "PR2");
  EXPECT_EQ(report("Jonas", 1, "Jon"), "PR2");  // his own team mate
  EXPECT_EQ(report("Jonas", 1, "Petra"), "PR2");
  EXPECT_EQ(as("Jonas", "a=report&l=1&zaid1=Jonas%5E1500&zaid2=%24Petras%5E1500"), "PR0");
  // The organiser may report for a player.
  EXPECT_EQ(as("Rengejas", "a=report&l=1&zaid1=Marius&zaid2=Jon"), "PR0");
  // Deleting a running tournament's team is refused.
  EXPECT_EQ(as("Rengejas", "a=delteam&l=1&kom=3"), "PR3");
}

TEST_F(TournamentTest, TheStartTimeStartsATournamentWithHalfItsTeams) {
  addPlayer("Rengejas");
  addPlayer("Pirmas");
  addPlayer("Antras");
  create(1, {{8, "2026-12-18-20-30-0"}, {17, "2"}});
  create(2, {{8, "2026-12-18-20-30-0"}, {17, "2"}});
  ASSERT_EQ(reg("Pirmas", 1, "t"), "PR0");
  ASSERT_EQ(reg("Pirmas", 2, "t"), "PR0");
  ASSERT_EQ(reg("Antras", 2, "t"), "PR0");
  EXPECT_EQ(state(2).record.status(), 1);  // not yet the time
  clock_.local += 600;
  // A list applies what time changed: tournament 2 has its two of four teams.
  const auto listed = trn::parseListReply(read("a=pateikti&nr=5"));
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].record.status(), 2);
  EXPECT_EQ(listed[0].record.field(19), "2026-12-18-20-30-0");
  // Seeds 1 and 2 each get a bye and meet in the final at once.
  EXPECT_EQ(listed[0].record.round(), 2);
  EXPECT_EQ(listed[1].record.status(), 1);  // one of four is not enough
  clock_.local += 5;
  ASSERT_EQ(reg("Antras", 1, "t"), "PR0");
  const State s = state(1);
  EXPECT_EQ(s.record.status(), 2);
  EXPECT_EQ(s.record.field(19), "2026-12-18-20-30-5");
}

// A search finds players by what the tournament holds now: the start drops
// incomplete teams, whose players the stored names still list. However many
// such tournaments there are, one list reads at most 200 of them; time is
// applied to each it reads, so the next list goes on past them.
TEST_F(TournamentTest, SearchesSeeWhatTimeChangedAndReadABoundedNumber) {
  for (const char* name : {"Rengejas", "Vienas", "Aras", "Asta", "Bronius", "Birute"}) addPlayer(name);
  const auto teams = [&](int id, bool vienasComplete) {
    ASSERT_EQ(reg("Aras", id, "a"), "PR0");
    ASSERT_EQ(join("Asta", id, "a"), "PR0");
    ASSERT_EQ(reg("Bronius", id, "b"), "PR0");
    ASSERT_EQ(join("Birute", id, "b"), "PR0");
    ASSERT_EQ(reg("Vienas", id, "v"), "PR0");
    if (vienasComplete) {
      ASSERT_EQ(join("Rengejas", id, "v"), "PR0");
    }
  };
  create(1, {{4, "2"}, {8, "2026-12-18-20-30-0"}, {17, "2"}});
  teams(1, true);
  for (int id = 2; id <= 202; ++id) {
    create(id, {{4, "2"}, {8, "2026-12-18-20-30-0"}, {17, "2"}});
    teams(id, false);
  }
  const auto ids = [&](const std::string& query) {
    std::string out;
    for (const auto& entry : trn::parseListReply(read("a=pateikti&" + query))) out += entry.id + " ";
    return out;
  };
  EXPECT_EQ(ids("nr=3&i=Vienas&nr1=0"), "202 201 200 ");
  clock_.local += 600;  // every one starts; Vienas's team is complete in tournament 1 only
  EXPECT_EQ(ids("nr=3&i=Vienas&nr1=0"), "") << "202..3 read, and none holds Vienas now";
  EXPECT_EQ(ids("nr=3&i=Vienas&nr1=0"), "1 ");
  EXPECT_EQ(trn::parseListReply(read("a=pateikti&nr=100&i=Aras&nr1=0")).size(), 100u);
  EXPECT_EQ(ids("nr=2&i=Rengejas&nr1=19"), "202 201 ");
}

TEST_F(TournamentTest, TheOrganiserPermissionIsTheServicesField) {
  addPlayer("Jonas", 1500, 0);
  const std::string base = "/php-pool/php/pool.php?a=w&l=Jonas&p=pw";
  auto fields = *splitRecord(players_.findPlayer(Game::pool, "jonas")->record);
  fields[FieldOrganiserPermission - 1] = "1";
  const std::string record = joinRecord(fields);
  ASSERT_EQ(get(base + "&i=" + web::percentEncode(record) + "&crc=" +
                web::requestCheckText(web::requestCheck("Jonas", "pw", record)))
                .body,
            "PR0");
  EXPECT_EQ(fieldOf(players_.findPlayer(Game::pool, "jonas")->record, '`', FieldOrganiserPermission), "");
  EXPECT_EQ(as("Jonas", "a=n&l=1&p=a"), "klaida:teises");
}

TEST_F(TournamentTest, AStorageFailureChangesNothing) {
  addPlayer("Rengejas");
  addPlayer("Jonas");
  create(1, {});
  const std::string before = read("a=rd&l=1");
  tournaments_.failWrites = true;
  const HttpReply reply = get("/php-pool/php/trn.php?a=reg&l=1&pass=a&zaid=Jonas&kom=x&user=Jonas&pw=pw&crc=" +
                              web::requestCheckText(web::requestCheck("Jonas", "pw")));
  EXPECT_EQ(reply.status, 500);
  tournaments_.failWrites = false;
  EXPECT_EQ(read("a=rd&l=1"), before);
}

}  // namespace
}  // namespace qv::service
