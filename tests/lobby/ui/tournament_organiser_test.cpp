// The organiser's windows against the real service: the create/edit dialog,
// the organising window's stage operations and the score dialog, driven as
// the user drives them, with the players' own requests made over HTTP with
// their own credentials.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <algorithm>
#include <memory>

#include "irc_fixture.h"
#include "lobby_fixture.h"
#include "support/service_fixture.h"
#include "support/unique_names.h"
#include "tournaments/bracket_layout.h"
#include "tournaments/bracket_text.h"
#include "tournaments/participation.h"
#include "tournaments/tournament_forms.h"
#include "tournaments/tournament_record.h"
#include "tournaments/tournament_requests.h"
#include "text/ui/qt_text.h"
#include "tournaments/ui/bracket_view.h"
#include "tournaments/ui/organiser_host.h"
#include "tournaments/ui/tournament_editor.h"
#include "tournaments/ui/tournament_organiser_window.h"
#include "tournaments/ui/tournament_score_dialog.h"
#include "web/player_record.h"
#include "web/reply_text.h"
#include "web/request_forms.h"
#include "web/ui/service_link.h"

namespace qv::lobby::testing {
namespace {

using trn::field::RoundSeconds;
constexpr const char* Password = "pw1234";

// The organiser's side of the client: a real service link, the server's
// clock, and what would go to IRC kept for the test.
class TestHost : public trn::OrganiserHost {
 public:
  // Keeps a reference only, so the link must outlive the host.
  explicit TestHost(web::ServiceLink& link) : link_(link) {}
  web::ServiceLink& serviceLink() override { return link_; }
  std::string loginName() const override { return name; }
  std::string loginPassword() const override { return Password; }
  std::string ownNick() const override { return name + "^1500"; }
  // The service answers in seconds since the start of 1970, which are added to that date to get a
  // calendar time. A reply that does not parse, such as a refusal, gives no time at all.
  std::optional<trn::DateTime> serverTime() const override {
    const std::string reply = link_.serviceGet(link_.urls().tournamentScript + trn::serverTimeQuery());
    const auto seconds = trn::parseServiceTime(reply);
    if (!seconds) return std::nullopt;
    return trn::addSeconds(trn::DateTime{1970, 1, 1, 0, 0, 0}, *seconds);
  }
  bool ircConnected() const override { return true; }
  // Nothing is sent: the tests read the codes and fields back from events, and clear it when they
  // want to see only the next step's.
  void announceEvent(int code, const std::vector<std::string>& fields) override {
    events.push_back({code, fields});
  }
  void announceChange(const std::string& id, long checksum) override { changes.push_back({id, checksum}); }

  std::string name;
  std::vector<std::pair<int, std::vector<std::string>>> events;
  std::vector<std::pair<std::string, long>> changes;

 private:
  web::ServiceLink& link_;
};

class TournamentOrganiserTest : public LobbyTest {
 protected:
  void SetUp() override {
    LobbyTest::SetUp();
    const std::string root = test::fixtureServiceRoot();
    ASSERT_FALSE(root.empty()) << "the service fixture did not start";
    link_ = std::make_unique<web::ServiceLink>(root);
    // A client address of its own: wrong passwords are counted per address,
    // and without it every such test would spend the same loopback's.
    link_->addHeader("X-Test-Client", QByteArray::fromStdString("organiser-" + test::uniqueLetters(10)));
    host_ = std::make_unique<TestHost>(*link_);
    // The link has to exist before this call, which takes the service's root and addresses from
    // it. The window comes last because it works through the host.
    host_->name = registerPlayer("org");
    window_ = std::make_unique<trn::TournamentOrganiserWindow>(*host_);
    // Own-list replies arrive as jobs, after the call that asked for them has returned. The window
    // takes the list in before the counter rises, so a test that has waited for the counter can
    // read the new list at once. Replies of other kinds are ignored here.
    link_->setJobHandler([this](int kind, const std::string& reply) {
      if (kind == web::job::OwnTournaments) {
        window_->ownListArrived(reply);
        ++ownLists_;
      }
    });
    // Confirmations are answered with Yes unless a test says otherwise, so deleting, starting or
    // finishing a round goes through without further preparation.
    answer_ = ui::DialogResult::Yes;
  }
  void TearDown() override {
    // The window goes first, while the host it refers to and the base fixture's state are still
    // there.
    window_.reset();
    LobbyTest::TearDown();
  }

  // A player with games enough to organise and to take part. Each comes from
  // an address of its own: the service limits registrations per address.
  std::string registerPlayer(const std::string& prefix) {
    const std::string name = test::uniqueName(prefix);
    web::ServiceLink registration(link_->serviceRoot());
    registration.addHeader("X-Test-Client", QByteArray::fromStdString("organiser-" + test::uniqueLetters(10)));
    EXPECT_EQ(registration.serviceGet(link_->urls().playerScript + web::registerQuery(name, Password)), "PR0");
    auto record = web::parsePlayerRecord(web::playerRecordTemplate()).record;
    EXPECT_TRUE(record.has_value());
    // The template record is sent back with only this field changed, so the rest stays as a new
    // player's record has it.
    record->at(web::field::WonLost) = "25-5";
    EXPECT_EQ(link_->serviceGet(link_->urls().playerScript +
                                web::writeQuery(name, Password, web::formatPlayerRecord(*record))),
              "PR0");
    return name;
  }

  // Shares its name with the namespace. In front of "::" the compiler looks only for namespaces
  // and types, so trn::readRecordQuery still means the namespace, while trn(...) calls this
  // method.
  std::string trn(const std::string& query) { return link_->serviceGet(link_->urls().tournamentScript + query); }
  // Reads from the service each time, so a test can compare what is really stored with the copy
  // the window holds.
  trn::TournamentRecord storedRecord(const std::string& id) {
    return trn::TournamentRecord::parse(trn(trn::readRecordQuery(id)));
  }
  // The nick carries the "^1500" ending, as in report() and in the participant list's lines.
  // Players are looked up in the bracket by the bare name, without it.
  std::string enter(const std::string& player, const std::string& id, const std::string& tournamentPassword = {}) {
    return trn(trn::registerTeamQuery({player, Password}, id, "", player + "^1500", "kmd" + player,
                                      tournamentPassword));
  }
  // Sent with the winner's credentials, since players report their own wins. This works for any
  // registered player because they share one password.
  std::string report(const std::string& winner, const std::string& loser, const std::string& id) {
    return trn(trn::reportWinQuery({winner, Password}, id, winner + "^1500", loser + "^1500"));
  }

  // The own list job, and the list on screen.
  void refreshOwnList() {
    // The count is taken before the request. Taken afterwards, it could already include the reply,
    // and the wait would then run until it gave up.
    const int before = ownLists_;
    window_->requestOwnList();
    ASSERT_TRUE(waitUntil([&] { return ownLists_ > before; }));
  }

  // Creates a tournament from the editor with `values`; returns its id.
  std::string createFromEditor(const trn::DialogValues& values) {
    window_->createNew();
    trn::TournamentEditor& editor = window_->editor();
    EXPECT_TRUE(editor.isVisible());
    editor.setValues(values);
    const int before = ownLists_;
    editor.findChild<QPushButton*>("createButton")->click();
    // The creation ends with a new own list, and the window's tournament id is read only after
    // that. If the list never comes, the messages shown so far tell why.
    EXPECT_TRUE(waitUntil([&] { return ownLists_ > before; }))
        << "no own list after the creation; messages shown: " << ::testing::PrintToString(shownMessages());
    return window_->tournamentId();
  }

  // A small tournament of one-player teams where a single win decides a pairing. With one player,
  // one win and 12 minutes the short-round question (234) does not come up, so createFromEditor
  // needs no answer to it. Tests change single fields before they use the values.
  trn::DialogValues individualValues(int teams = 4) {
    trn::DialogValues v;
    v.title = "Taure " + test::uniqueLetters(4);
    v.comment = "visi kviesti";
    v.teams = teams;
    v.playersPerTeam = 1;
    v.start = {2030, 1, 2, 3, 4, 5};
    v.winsNeeded = 1;
    v.roundMinutes = 12;
    // The organiser starts it (the start time is far off).
    v.startOnTeams = false;
    v.startOnTime = true;
    return v;
  }

  // Compares the whole line, so callers must pass the three leading spaces and the "^1500" ending
  // of a player line. A missing line gives -1, which as a current row clears the selection; the
  // player's buttons then stay off and the checks after it fail.
  int rowOf(const std::string& text) {
    auto* list = window_->findChild<QListWidget*>("participantsList");
    for (int row = 0; row < list->count(); ++row) {
      if (list->item(row)->text().toStdString() == text) return row;
    }
    return -1;
  }

  // The order matters: members are destroyed from the last to the first, so the window goes before
  // the host and the host before the link it refers to.
  std::unique_ptr<web::ServiceLink> link_;
  std::unique_ptr<TestHost> host_;
  std::unique_ptr<trn::TournamentOrganiserWindow> window_;
  // Own lists taken in so far. It only grows, so tests compare it with a value noted earlier.
  int ownLists_ = 0;
};

TEST_F(TournamentOrganiserTest, TheEditorCreatesTheTournamentItShows) {
  window_->openWindow();
  // Opening the window asks for the own list by itself; this is the first one, and it is empty for
  // a newly registered organiser.
  ASSERT_TRUE(waitUntil([&] { return ownLists_ == 1; }));
  EXPECT_FALSE(window_->findChild<QPushButton*>("editButton")->isEnabled());
  EXPECT_TRUE(window_->findChild<QPushButton*>("createButton")->isEnabled());

  window_->createNew();
  trn::TournamentEditor& editor = window_->editor();
  // The defaults: the own name's tournament, 4 teams, registration of 10.5 minutes.
  trn::DialogValues shown = editor.values();
  EXPECT_EQ(shown.title, host_->name + " trn");
  EXPECT_EQ(shown.teams, 4);
  const auto now = host_->serverTime();
  ASSERT_TRUE(now.has_value());
  // Both times go through the record's text form and back to seconds, so that they can be
  // subtracted.
  const auto start = trn::parseServiceTime(trn::recordTimeText(shown.start));
  const auto nowSeconds = trn::parseServiceTime(trn::recordTimeText(*now));
  ASSERT_TRUE(start && nowSeconds);
  // 10.5 minutes are 630 seconds. The clock was read a moment after the editor set its default,
  // hence the tolerance of 5.
  EXPECT_NEAR(static_cast<double>(*start - *nowSeconds), 630.0, 5.0);
  EXPECT_FALSE(editor.findChild<QWidget*>("statusGroup")->isVisible());
  EXPECT_FALSE(window_->isEnabled()) << "the organising window waits for the dialog";

  trn::DialogValues v;
  v.title = "Vasaros taure";
  v.comment = "-";
  v.teams = 8;
  v.playersPerTeam = 2;
  v.password = "slaptas";
  v.seeding = 1;
  v.pairing = 2;
  v.start = {2031, 7, 8, 9, 10, 11};
  v.ratingLow = 1200;
  v.ratingHigh = 2000;
  v.winsNeeded = 2;
  v.selection = 2;
  v.decider = 2;
  v.roundMinutes = 60;
  v.startOnTeams = false;
  v.startOnTime = true;
  editor.setValues(v);
  const int before = ownLists_;
  editor.findChild<QPushButton*>("createButton")->click();
  ASSERT_TRUE(waitUntil([&] { return ownLists_ > before; }))
      << "no own list after the creation; messages shown: " << ::testing::PrintToString(shownMessages());
  // The success message alone: a round of 60 minutes is long enough here to avoid question 234.
  EXPECT_EQ(shownMessages(), std::vector<int>{235});
  EXPECT_TRUE(window_->isEnabled());
  const std::string id = window_->tournamentId();
  ASSERT_FALSE(id.empty());

  // The stored record is the dialog's; the service owns the organiser, the
  // creation time and the password (shown as "#").
  trn::TournamentRecord stored = storedRecord(id);
  // Built with the clock read earlier, which cannot match the service's own creation time; that
  // field is therefore taken from the stored record. With the password replaced by "#" as well,
  // the whole texts can be compared, so a difference in any other field shows.
  trn::TournamentRecord expected = trn::buildRecord(v, host_->ownNick(), *now);
  expected.setField(trn::field::Password, "#");
  expected.setField(trn::field::Created, stored.field(trn::field::Created));
  EXPECT_EQ(stored.text(), expected.text());
  ASSERT_EQ(host_->events.size(), 1u);
  EXPECT_EQ(host_->events[0].first, 4);
  // Event 4 carries the organiser's bare name, the number of teams, the players per team, the
  // title and the id.
  EXPECT_EQ(host_->events[0].second,
            (std::vector<std::string>{host_->name, "8", "2", "Vasaros taure", id}));
  // The window chose it: caption 241 + id, the edit and start buttons on.
  EXPECT_EQ(window_->windowTitle(), ui::toQString(text::message(241) + id));
  EXPECT_TRUE(window_->findChild<QPushButton*>("startButton")->isEnabled());
  EXPECT_TRUE(window_->findChild<QPushButton*>("announceButton")->isEnabled());
  EXPECT_EQ(window_->findChild<QTableWidget*>("infoGrid")->item(1, 1)->text().toStdString(), "Vasaros taure");

  // A record the service refuses takes the half-made tournament with it:
  // the own list does not grow and no success is shown.
  window_->createNew();
  // A tab passes the dialog's own check and is refused only by the service, which is what leaves a
  // tournament half made. The comma further down does not get that far.
  v.title = "a\tb";
  window_->editor().setValues(v);
  requests_.clear();
  host_->events.clear();
  const int listsBefore = ownLists_;
  // Called directly rather than by a click, because the result is wanted too.
  EXPECT_FALSE(window_->editor().createTournament());
  ASSERT_TRUE(waitUntil([&] { return ownLists_ > listsBefore; }))
      << "no own list after the refusal; messages shown: " << ::testing::PrintToString(shownMessages());
  EXPECT_EQ(shownMessages(), std::vector<int>{240});
  EXPECT_TRUE(host_->events.empty());
  // The one entry is the tournament created above.
  EXPECT_EQ(window_->ownEntries().size(), 1u);
  window_->editor().reject();

  // Forbidden characters stop the dialog before any request.
  window_->createNew();
  v.title = "a,b";
  window_->editor().setValues(v);
  requests_.clear();
  // No wait for an own list here: the dialog refuses before it sends anything.
  EXPECT_FALSE(window_->editor().createTournament());
  EXPECT_EQ(shownMessages(), std::vector<int>{220});
  window_->editor().reject();
}

TEST_F(TournamentOrganiserTest, AShortRoundTimeAsksFirst) {
  window_->openWindow();
  ASSERT_TRUE(waitUntil([&] { return ownLists_ == 1; }));
  trn::DialogValues v = individualValues(8);
  v.playersPerTeam = 3;
  v.winsNeeded = 2;
  v.roundMinutes = 12;
  window_->createNew();
  window_->editor().setValues(v);
  // Must be set before the creation, as the question is answered from answer_ the moment it is
  // shown.
  answer_ = ui::DialogResult::No;
  EXPECT_FALSE(window_->editor().createTournament());
  ASSERT_EQ(shownMessages(), std::vector<int>{234});
  EXPECT_NE(requests_[0].text.find("36"), std::string::npos) << requests_[0].text;
  EXPECT_TRUE(window_->editor().isVisible()) << "No returns to the dialog";
  // A refused question causes no own list by itself, so one is fetched to show that the service
  // has stored nothing.
  refreshOwnList();
  EXPECT_TRUE(window_->ownEntries().empty());

  requests_.clear();
  answer_ = ui::DialogResult::Yes;
  const int before = ownLists_;
  // The same open dialog with the same values; only the answer differs, and message 235 now
  // follows the question.
  EXPECT_TRUE(window_->editor().createTournament());
  ASSERT_TRUE(waitUntil([&] { return ownLists_ > before; }));
  EXPECT_EQ(shownMessages(), (std::vector<int>{234, 235}));
  EXPECT_EQ(window_->ownEntries().size(), 1u);
}

TEST_F(TournamentOrganiserTest, EditingFollowsTheStatus) {
  window_->openWindow();
  ASSERT_TRUE(waitUntil([&] { return ownLists_ == 1; }));
  trn::DialogValues v = individualValues();
  v.password = "vartai";
  const std::string id = createFromEditor(v);
  ASSERT_FALSE(id.empty());

  // Status 1: every field of the dialog; the untouched "#" keeps the password.
  ASSERT_TRUE(window_->editTournament());
  trn::TournamentEditor& editor = window_->editor();
  EXPECT_TRUE(editor.findChild<QWidget*>("statusGroup")->isVisible());
  // The service never hands the password out; "#" stands in its place and, saved back unchanged,
  // means that the old one stays.
  EXPECT_EQ(editor.findChild<QLineEdit*>("passwordEdit")->text(), "#");
  editor.findChild<QLineEdit*>("titleEdit")->setText("Naujas");
  editor.findChild<QSpinBox*>("roundMinutesSpin")->setValue(30);
  requests_.clear();
  EXPECT_TRUE(editor.saveChanges());
  EXPECT_EQ(shownMessages(), std::vector<int>{239});
  trn::TournamentRecord stored = storedRecord(id);
  EXPECT_EQ(stored.field(trn::field::Title), "Naujas");
  // The dialog works in minutes and the record in seconds: 30 * 60 = 1800.
  EXPECT_EQ(stored.field(RoundSeconds), "1800");
  const std::string player = registerPlayer("pa");
  // Entering is the only way to see which password is stored: a wrong one is refused and the
  // original one is still accepted, so saving "#" has not replaced it.
  EXPECT_EQ(trn(trn::registerTeamQuery({player, Password}, id, "", player + "^1500", "k", "blogas")),
            std::string(trn::RefusalTournamentPassword));
  EXPECT_EQ(trn(trn::registerTeamQuery({player, Password}, id, "", player + "^1500", "k", "vartai")), "PR0");

  // The status changes under an open dialog: nothing is saved.
  ASSERT_TRUE(window_->editTournament());
  // The second of four teams, which makes the start possible. It is then started by a request of
  // its own, past the window, so the open dialog still believes in status 1.
  EXPECT_EQ(enter(registerPlayer("pb"), id, "vartai"), "PR0");
  ASSERT_EQ(trn(trn::startQuery({host_->name, Password}, id)), "PR0");
  window_->editor().findChild<QLineEdit*>("titleEdit")->setText("Kitas");
  requests_.clear();
  // Saving has to notice that the status is no longer the one the dialog was opened with: message
  // 237, and the stored title stays.
  EXPECT_FALSE(window_->editor().saveChanges());
  EXPECT_EQ(shownMessages(), std::vector<int>{237});
  EXPECT_EQ(storedRecord(id).field(trn::field::Title), "Naujas");
  window_->editor().reject();

  // Status 2: only the comment changes.
  ASSERT_TRUE(window_->editTournament());
  // The title is changed along with the comment to show that a running tournament's save goes
  // through but leaves the title out.
  window_->editor().findChild<QLineEdit*>("titleEdit")->setText("Kitas");
  window_->editor().findChild<QLineEdit*>("commentEdit")->setText("jau vyksta");
  requests_.clear();
  EXPECT_TRUE(window_->editor().saveChanges());
  EXPECT_EQ(shownMessages(), std::vector<int>{239});
  stored = storedRecord(id);
  EXPECT_EQ(stored.field(trn::field::Title), "Naujas");
  EXPECT_EQ(stored.field(trn::field::Comment), "jau vyksta");
  EXPECT_EQ(stored.status(), 2);
}

TEST_F(TournamentOrganiserTest, StartNeedsHalfTheTeamsAndFinishingARoundKeepsItsTime) {
  window_->openWindow();
  ASSERT_TRUE(waitUntil([&] { return ownLists_ == 1; }));
  const std::string id = createFromEditor(individualValues(4));
  ASSERT_FALSE(id.empty());
  const std::string a = registerPlayer("pa"), b = registerPlayer("pb");
  ASSERT_EQ(enter(a, id), "PR0");

  requests_.clear();
  window_->startTournament();
  // One team of four is less than half, so the start is refused with 243 and the status stays 1.
  // With the second team it goes through.
  EXPECT_EQ(shownMessages(), std::vector<int>{243});
  EXPECT_EQ(storedRecord(id).status(), 1);

  ASSERT_EQ(enter(b, id), "PR0");
  requests_.clear();
  window_->startTournament();
  EXPECT_EQ(shownMessages(), std::vector<int>{244});
  EXPECT_EQ(window_->record().status(), 2);
  EXPECT_FALSE(window_->findChild<QPushButton*>("startButton")->isEnabled());
  EXPECT_FALSE(host_->changes.empty()) << "the channel hears of the change";
  // The checksum covers the bracket and the record as the window holds them after the start. The
  // last change is taken, as there may have been more than one.
  EXPECT_EQ(host_->changes.back().second, trn::changeChecksum(window_->bracketText(), window_->record().text()));

  // A player line enables the running tournament's buttons.
  const int row = rowOf("   " + a + "^1500");
  ASSERT_GE(row, 0);
  window_->findChild<QListWidget*>("participantsList")->setCurrentRow(row);
  EXPECT_TRUE(window_->findChild<QPushButton*>("finishRoundButton")->isEnabled());
  // Deleting belongs to the registration; once the tournament runs, the same selected line leaves
  // this button off.
  EXPECT_FALSE(window_->findChild<QPushButton*>("deleteParticipantButton")->isEnabled());

  // 12 minutes, so 720 seconds. Finishing the round must leave this value both on the service and
  // in the window's copy, so the two are checked separately.
  const std::string roundSeconds = storedRecord(id).field(RoundSeconds);
  requests_.clear();
  window_->findChild<QPushButton*>("finishRoundButton")->click();
  EXPECT_EQ(shownMessages(), (std::vector<int>{255, 256}));
  EXPECT_EQ(storedRecord(id).field(RoundSeconds), roundSeconds);
  EXPECT_EQ(window_->record().field(RoundSeconds), roundSeconds);
}

TEST_F(TournamentOrganiserTest, ScoreChangeAndManualReportChangeTheBracket) {
  window_->openWindow();
  ASSERT_TRUE(waitUntil([&] { return ownLists_ == 1; }));
  trn::DialogValues v = individualValues(4);
  v.winsNeeded = 3;
  v.roundMinutes = 60;
  const std::string id = createFromEditor(v);
  ASSERT_FALSE(id.empty());
  const std::string a = registerPlayer("pa"), b = registerPlayer("pb");
  ASSERT_EQ(enter(a, id), "PR0");
  ASSERT_EQ(enter(b, id), "PR0");
  window_->startTournament();
  ASSERT_EQ(window_->record().status(), 2);
  auto* list = window_->findChild<QListWidget*>("participantsList");

  // No opponent for a player whose pairing has none.
  const auto bracket = trn::parseBracket(window_->bracketText());
  const auto opponentsOfA = trn::roundOpponents(bracket, window_->record(), a + "^1500", true);
  // Two players in a bracket for four could also land in different pairings. What follows needs
  // them to face each other, so the test stops here with the bracket's text if they do not.
  ASSERT_EQ(opponentsOfA, std::vector<std::string>{b + "^1500"}) << window_->bracketText();

  list->setCurrentRow(rowOf("   " + a + "^1500"));
  requests_.clear();
  // With true the dialog changes a score (caption 253, changeButton); with false it reports a win
  // (caption 254, reportButton).
  ASSERT_TRUE(window_->openScoreDialog(true));
  trn::TournamentScoreDialog& dialog = window_->scoreDialog();
  EXPECT_EQ(dialog.windowTitle(), ui::messageText(253));
  EXPECT_EQ(dialog.findChild<QLabel*>("playerLabel")->text(), ui::toQString(a + "^1500" + text::message(251)));
  // The limit is the number of wins needed, 3 in this tournament.
  EXPECT_EQ(dialog.findChild<QSpinBox*>("playerWinsSpin")->maximum(), 3);
  dialog.findChild<QSpinBox*>("playerWinsSpin")->setValue(2);
  dialog.findChild<QSpinBox*>("opponentWinsSpin")->setValue(1);
  dialog.findChild<QPushButton*>("changeButton")->click();
  EXPECT_EQ(shownMessages(), std::vector<int>{266});
  EXPECT_FALSE(dialog.isVisible());
  trn::Bracket changed = trn::parseBracket(window_->bracketText());
  const trn::PlayerEntry* entry = trn::findPlayer(changed, a);
  ASSERT_NE(entry, nullptr);
  // A player's results are written from that player's own side: 2 wins against 1 is "2-1" here and
  // "1-2" for the opponent.
  EXPECT_EQ(entry->results, std::vector<std::string>{"2-1"});
  EXPECT_TRUE(window_->findChild<QPushButton*>("scoreButton")->isEnabled()) << "the player stays chosen";

  list->setCurrentRow(rowOf("   " + b + "^1500"));
  requests_.clear();
  ASSERT_TRUE(window_->openScoreDialog(false));
  EXPECT_EQ(window_->scoreDialog().windowTitle(), ui::messageText(254));
  window_->scoreDialog().findChild<QPushButton*>("reportButton")->click();
  EXPECT_EQ(shownMessages(), std::vector<int>{267});
  changed = trn::parseBracket(window_->bracketText());
  // Looked up again because entry pointed into the bracket that the line above has just replaced.
  entry = trn::findPlayer(changed, b);
  ASSERT_NE(entry, nullptr);
  // The second player stood at 1-2 after the change above; the reported win adds one to the own
  // side, giving "2-2".
  EXPECT_EQ(entry->results, std::vector<std::string>{"2-2"});
  EXPECT_NE(window_->findChild<QPlainTextEdit*>("opponentsBox")->toPlainText().toStdString().find(a + "^1500: "),
            std::string::npos);
}

TEST_F(TournamentOrganiserTest, AFourPlayerTournamentRunsToItsWinner) {
  window_->openWindow();
  ASSERT_TRUE(waitUntil([&] { return ownLists_ == 1; }));
  const std::string id = createFromEditor(individualValues(4));
  ASSERT_FALSE(id.empty());
  std::vector<std::string> players;
  for (const char* prefix : {"pa", "pb", "pc", "pd"}) {
    players.push_back(registerPlayer(prefix));
    ASSERT_EQ(enter(players.back(), id), "PR0");
  }
  window_->findChild<QPushButton*>("refreshButton")->click();
  EXPECT_EQ(window_->findChild<QListWidget*>("participantsList")->count(), 4);
  auto* thumbnail = window_->findChild<QLabel*>("thumbnail");
  auto* scheme = window_->findChild<trn::BracketView*>();
  const QImage crossed = thumbnail->pixmap().toImage();
  // The centre is where the cross's two strokes meet, so one pixel is enough to tell it from a
  // scheme.
  EXPECT_EQ(crossed.pixelColor(crossed.width() / 2, crossed.height() / 2), QColor(255, 0, 0)) << "the red cross";

  window_->startTournament();
  ASSERT_EQ(window_->record().status(), 2);
  const QImage thumb = thumbnail->pixmap().toImage();
  EXPECT_NE(thumb.pixelColor(thumb.width() / 2, thumb.height() / 2), QColor(255, 0, 0))
      << "a started tournament shows its scheme";

  // Each pairing's first-listed player wins; the players report themselves.
  for (int round = 1; round <= 2; ++round) {
    // The players report straight to the service, so the window's bracket is out of date after
    // each round and must be fetched again to learn who meets in the next.
    ASSERT_TRUE(window_->refreshDetails(true));
    const auto bracket = trn::parseBracket(window_->bracketText());
    ASSERT_EQ(window_->record().round(), round);
    const trn::SlotRange range = trn::roundSlots(4, round);
    // Slots are numbered from 1 but stored from 0, and two neighbours form a pairing. Round 1
    // plays slot 1 against 2 and 3 against 4, round 2 slot 5 against 6. That makes three reports
    // in all.
    for (int k = range.first; k < range.last; k += 2) {
      const auto& winner = bracket.slots[static_cast<std::size_t>(k - 1)].players.at(0);
      const auto& loser = bracket.slots[static_cast<std::size_t>(k)].players.at(0);
      ASSERT_EQ(report(winner.name(), loser.name(), id), "PR0");
    }
  }
  window_->findChild<QPushButton*>("refreshButton")->click();
  ASSERT_EQ(window_->record().status(), 3);
  const auto bracket = trn::parseBracket(window_->bracketText());
  const std::string winner = trn::winnerText(bracket);
  EXPECT_FALSE(winner.empty());
  EXPECT_EQ(window_->findChild<QTableWidget*>("infoGrid")->item(20, 1)->text().toStdString(), winner);
  // A finished tournament cannot be edited.
  ASSERT_TRUE(window_->editTournament());
  requests_.clear();
  EXPECT_FALSE(window_->editor().saveChanges());
  EXPECT_EQ(shownMessages(), std::vector<int>{238});
  window_->editor().reject();

  // The scheme holds every result: the laid-out texts of the final bracket,
  // and an image as large as that layout.
  trn::BracketInput input{4, 1, 1, window_->record().round()};
  // A made-up text measure of 8 per character keeps the layout independent of the fonts installed
  // on the machine.
  const auto layout = trn::layoutBracket(bracket, input, [](std::string_view t, bool) {
    return static_cast<int>(t.size()) * 8;
  }, 17);
  int results = 0;
  // The comparison adds 1 for each text that holds a "1-0". One win decides a pairing here, so
  // each of the three pairings leaves exactly one.
  for (const auto& t : layout.texts) results += t.text.find("1-0") != std::string::npos;
  EXPECT_EQ(results, 3) << "three games were won";
  ASSERT_NE(scheme, nullptr);
  EXPECT_FALSE(scheme->showsCross());
  EXPECT_GT(scheme->image().width(), 200);
}


TEST_F(TournamentOrganiserTest, ParticipantsGoLeadAndTheTournamentIsAnnouncedAndDeleted) {
  window_->openWindow();
  ASSERT_TRUE(waitUntil([&] { return ownLists_ == 1; }));
  const trn::DialogValues v = individualValues(4);
  const std::string id = createFromEditor(v);
  ASSERT_FALSE(id.empty());
  std::vector<std::string> players;
  // Five players for four places: registration takes more than the bracket holds, and the fifth is
  // the one removed below.
  for (const char* prefix : {"pa", "pb", "pc", "pd", "pe"}) {
    players.push_back(registerPlayer(prefix));
    ASSERT_EQ(enter(players.back(), id), "PR0");
  }
  ASSERT_TRUE(window_->refreshDetails(false));
  window_->selectTournament(id);
  auto* list = window_->findChild<QListWidget*>("participantsList");

  // Registration: the organiser removes a player.
  list->setCurrentRow(rowOf("   " + players[4] + "^1500"));
  ASSERT_TRUE(window_->findChild<QPushButton*>("deleteParticipantButton")->isEnabled());
  requests_.clear();
  window_->deleteParticipant();
  // The question first, then the confirmation that it was done; deleting the tournament ends with
  // the same 224.
  EXPECT_EQ(shownMessages(), (std::vector<int>{242, 224}));
  EXPECT_EQ(trn::findPlayer(trn::parseBracket(window_->bracketText()), players[4]), nullptr);
  EXPECT_EQ(list->count(), 4);

  // "Skelbti viešai": event 5 with the registered teams and the typed text.
  host_->events.clear();
  window_->findChild<QLineEdit*>("announceEdit")->setText("ateikite");
  window_->findChild<QPushButton*>("announceButton")->click();
  ASSERT_EQ(host_->events.size(), 1u);
  EXPECT_EQ(host_->events[0].first, 5);
  // The first "4" is the size of the tournament, the second the teams registered now that the
  // fifth player is gone.
  EXPECT_EQ(host_->events[0].second, (std::vector<std::string>{"4", "1", v.title, id, "4", "ateikite"}));

  // Running: a player led to the next round; its pairing is then decided.
  window_->startTournament();
  ASSERT_EQ(window_->record().status(), 2);
  const auto bracket = trn::parseBracket(window_->bracketText());
  // The player in slot 1, whose place in the next round is therefore known in advance.
  const std::string led = bracket.slots.at(0).players.at(0).name();
  list->setCurrentRow(rowOf("   " + led + "^1500"));
  requests_.clear();
  window_->leadTeam();
  EXPECT_EQ(shownMessages(), (std::vector<int>{246, 248}));
  const auto after = trn::parseBracket(window_->bracketText());
  // Slots 1 to 4 belong to round 1 and round 2 begins at 5, so the winner of slots 1 and 2 stands
  // in slot 5.
  EXPECT_EQ(trn::slotOfPlayerInRound(after, 4, 2, led + "^1500"), 5) << window_->bracketText();
  requests_.clear();
  // The player is still selected. The question comes again, but the pairing is already decided, so
  // 249 follows instead of 248.
  window_->leadTeam();
  EXPECT_EQ(shownMessages(), (std::vector<int>{246, 249}));

  // The tournament goes, and with it the own list's entry.
  requests_.clear();
  const int before = ownLists_;
  window_->deleteTournament();
  ASSERT_TRUE(waitUntil([&] { return ownLists_ > before; }));
  EXPECT_EQ(shownMessages(), (std::vector<int>{245, 224}));
  EXPECT_TRUE(window_->ownEntries().empty());
  EXPECT_TRUE(window_->tournamentId().empty());
  // Gone. The service gives out the highest id + 1, so another test may
  // already have made a tournament of its own under the freed id.
  const std::string gone = trn(trn::detailsQuery(id));
  if (gone != "PR1") {
    // The organiser's nick is unique to this test, so finding it under the id would mean that the
    // deleted tournament is still stored.
    EXPECT_NE(trn::TournamentRecord::parse(web::fieldOf(gone, '|', 2)).field(trn::field::Organiser),
              host_->ownNick())
        << gone;
  }
}

}  // namespace
}  // namespace qv::lobby::testing
