// The tournament windows as a user meets them: the real lobby logged in to
// the real service and a real ngircd of the test's own, tournaments made on
// the service by other players, and a raw IRC client speaking in a
// tournament's channel.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <memory>

#include "irc/lobby_client.h"
#include "irc/ui/chat_input.h"
#include "irc/ui/chat_view.h"
#include "irc_fixture.h"
#include "lobby/ui/lobby_link.h"
#include "lobby/ui/match_link.h"
#include "lobby/ui/web_session.h"
#include "service_lobby_fixture.h"
#include "render/ui/table_window.h"
#include "support/service_fixture.h"
#include "support/unique_names.h"
#include "text/ui/qt_text.h"
#include "tournaments/bracket_text.h"
#include "tournaments/tournament_forms.h"
#include "tournaments/tournament_requests.h"
#include "tournaments/ui/bracket_view.h"
#include "tournaments/ui/registration_dialog.h"
#include "tournaments/ui/tournament_link.h"
#include "tournaments/ui/tournament_list_window.h"
#include "tournaments/ui/tournament_participation_window.h"
#include "web/player_record.h"
#include "web/request_forms.h"
#include "web/ui/connect_dialog.h"
#include "web/ui/service_link.h"

namespace qv::lobby::testing {
namespace {

// A press, a move with the button held and a release, as the mouse sends them.
void drag(QWidget* w, QPoint from, QPoint to) {
  QMouseEvent press(QEvent::MouseButtonPress, from, w->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  QMouseEvent move(QEvent::MouseMove, to, w->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &move);
  QMouseEvent release(QEvent::MouseButtonRelease, to, w->mapToGlobal(to), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &release);
}

// A running 8-team individual tournament in round 1: a scheme larger than a
// small view.
const char* const EightPlayers =
    ",ana(1):`ana^1500(0);0-0,bob(2):`bob^1500(0);0-0,cid(3):`cid^1500(0);0-0,"
    "dan(4):`dan^1500(0);0-0"
    ",eva(5):`eva^1500(0);0-0,fay(6):`fay^1500(0);0-0,gus(7):`gus^1500(0);0-0,"
    "hal(8):`hal^1500(0);0-0"
    ",???,???,???,???,???,???,???";

TEST(BracketViewTest, PansWithinItsEdgesCentresWhenSmallerAndCrossesWhenEmpty) {
  testApp();
  trn::BracketView view;
  view.resize(120, 90);
  view.show();
  EXPECT_TRUE(view.showsCross());
  view.showBracket(trn::parseBracket(EightPlayers), {8, 1, 1, 1});
  ASSERT_FALSE(view.showsCross());
  const QSize image = view.image().size();
  ASSERT_GT(image.width(), 120);
  ASSERT_GT(image.height(), 90);
  EXPECT_EQ(view.offset(), QPoint(0, 0));
  EXPECT_EQ(view.cursor().shape(), Qt::SizeAllCursor);

  drag(&view, {100, 80}, {70, 60});
  EXPECT_EQ(view.offset(), QPoint(-30, -20));
  // Dragging far past the edges stops at them; turning back moves at once.
  drag(&view, {100, 80}, {-5000, -5000});
  EXPECT_EQ(view.offset(), QPoint(120 - image.width(), 90 - image.height()));
  drag(&view, {10, 10}, {5000, 5000});
  EXPECT_EQ(view.offset(), QPoint(0, 0));

  // Larger than the image: centred and not draggable.
  view.resize(image.width() + 40, image.height() + 20);
  EXPECT_EQ(view.offset(), QPoint(20, 10));
  drag(&view, {50, 50}, {10, 10});
  EXPECT_EQ(view.offset(), QPoint(20, 10));
  EXPECT_NE(view.cursor().shape(), Qt::SizeAllCursor);

  view.clear();
  EXPECT_TRUE(view.showsCross());
}

class TournamentWindowsTest : public ServiceLobbyTest {
 protected:
  TournamentWindowsTest() : ServiceLobbyTest("trn-windows", "trw") {}

  // A tournament organised by `organiser` (registered with the permission).
  std::string createTournament(const std::string& organiser, const std::string& title, int teams, int playersPerTeam,
                               int seeding = 2) {
    auto link = serviceLink();
    const std::string id = createTournamentId(organiser);
    EXPECT_FALSE(id.empty()) << "the tournament was not created";
    const trn::ActingPlayer acting{organiser, Password};
    trn::DialogValues values;
    values.title = title;
    values.comment = "-";
    values.teams = teams;
    values.playersPerTeam = playersPerTeam;
    values.seeding = seeding;
    values.start = {2030, 1, 1, 12, 0, 0};
    const trn::TournamentRecord record = trn::buildRecord(values, organiser + "^1500", {2026, 1, 1, 12, 0, 0});
    EXPECT_EQ(link->serviceGet(link->urls().tournamentScript + trn::writeRecordQuery(acting, id, record.text())),
              "PR0");
    return id;
  }
  std::string tournamentReply(const std::string& query) const {
    auto link = serviceLink();
    return link->serviceGet(link->urls().tournamentScript + query);
  }

  trn::TournamentLink& tournaments() { return lobby_->link().tournaments(); }
  QAction* action(const char* name) const { return lobby_->findChild<QAction*>(name); }

  // The list window opened from the menu, searched for `organiser`'s
  // tournaments.
  trn::TournamentListWindow* openListOf(const std::string& organiser, int expected) {
    action("menuParticipate")->trigger();
    trn::TournamentListWindow* list = tournaments().listWindow();
    if (!list) return nullptr;
    EXPECT_TRUE(waitUntil([&] { return !list->listPending(); }));
    list->findChild<QComboBox*>("searchKind")->setCurrentIndex(2);
    list->findChild<QLineEdit*>("searchPhrase")->setText(QString::fromStdString(organiser));
    list->findChild<QPushButton*>("refreshList")->click();
    EXPECT_TRUE(list->listPending());
    EXPECT_TRUE(waitUntil([&] { return !list->listPending(); })) << "the list never came";
    EXPECT_EQ(static_cast<int>(list->entries().size()), expected);
    return list;
  }
  // Answers the next modal dialog with `fill` (run with the dialog open).
  void whenDialogOpens(std::function<void(trn::RegistrationDialog&)> fill) {
    QTimer::singleShot(0, [fill] {
      auto* dialog = qobject_cast<trn::RegistrationDialog*>(QApplication::activeModalWidget());
      if (!dialog) {
        for (QWidget* w : QApplication::topLevelWidgets())
          if (auto* d = qobject_cast<trn::RegistrationDialog*>(w); d && d->isVisible()) dialog = d;
      }
      ASSERT_TRUE(dialog) << "no registration dialog";
      fill(*dialog);
    });
  }
  static QStringList texts(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
  }
  std::string ownIrcNick() const { return name_ + "^1500fdsa"; }
};

TEST_F(TournamentWindowsTest, MenuChecksConnectionAndGamesPlayedBeforeEitherWindow) {
  action("menuParticipate")->trigger();
  action("menuOrganise")->trigger();
  EXPECT_EQ(shownMessages(), (std::vector<int>{162, 164}));
  EXPECT_EQ(tournaments().listWindow(), nullptr);

  logIn(2);
  requests_.clear();
  bool organiserOpened = false;
  QObject::connect(&tournaments(), &trn::TournamentLink::openOrganiser, [&] { organiserOpened = true; });
  action("menuParticipate")->trigger();
  action("menuOrganise")->trigger();
  // Too few games to take part (5) and to organise (20).
  EXPECT_EQ(shownMessages(), (std::vector<int>{163, 165}));
  EXPECT_TRUE(requests_.front().text.find('5') != std::string::npos);
  EXPECT_EQ(tournaments().listWindow(), nullptr);
  EXPECT_FALSE(organiserOpened);
}

TEST_F(TournamentWindowsTest, EnoughGamesOpenTheOrganiserWithTheServerTime) {
  logIn(20);
  bool organiserOpened = false;
  QObject::connect(&tournaments(), &trn::TournamentLink::openOrganiser, [&] { organiserOpened = true; });
  action("menuOrganise")->trigger();
  EXPECT_TRUE(organiserOpened);
  EXPECT_TRUE(shownMessages().empty());
  EXPECT_TRUE(tournaments().serverSeconds().has_value());
}

TEST_F(TournamentWindowsTest, ListFillsFromTheServiceSortsByHeaderAndIgnoresForgedReplies) {
  const std::string organiser = test::uniqueName("org");
  registerPlayer(organiser, 30, "1");
  const std::string first = createTournament(organiser, "Pirmas", 4, 1);
  const std::string second = createTournament(organiser, "Antras", 8, 2);
  logIn();
  trn::TournamentListWindow* list = openListOf(organiser, 2);
  ASSERT_TRUE(list);
  EXPECT_FALSE(list->findChild<QLabel*>("serverTime")->text().isEmpty());
  EXPECT_EQ(list->windowTitle(), ui::messageText(49) + "2");
  auto* tree = list->findChild<QTreeWidget*>("tournamentList");
  // Newest first, then by id ascending after a click on "Id", and back.
  EXPECT_EQ(tree->topLevelItem(0)->text(0).toStdString(), second);
  tree->header()->sectionClicked(0);
  EXPECT_EQ(tree->topLevelItem(0)->text(0).toStdString(), first);
  EXPECT_EQ(lobby_->settings().tournamentListSort, 1);
  tree->header()->sectionClicked(0);
  EXPECT_EQ(tree->topLevelItem(0)->text(0).toStdString(), second);
  EXPECT_EQ(lobby_->settings().tournamentListSort, -1);
  // By title ("Pavadinimas", column 3): "Antras" before "Pirmas".
  tree->header()->sectionClicked(2);
  EXPECT_EQ(tree->topLevelItem(0)->text(2), QStringLiteral("Antras"));

  // A selection fills the grid and the buttons; an individual tournament has no
  // team buttons.
  ASSERT_TRUE(list->selectId(first));
  EXPECT_EQ(list->findChild<QTableWidget*>("informationGrid")->item(1, 1)->text(), QStringLiteral("Pirmas"));
  EXPECT_TRUE(list->findChild<QPushButton*>("registerTeam")->isEnabled());
  EXPECT_FALSE(list->findChild<QPushButton*>("registerPlayer")->isEnabled());
  EXPECT_FALSE(list->findChild<QPushButton*>("tournamentChat")->isEnabled());

  // Refusals and text that is no list leave the list as it was.
  for (const char* forged : {"klaida:vidine", "<html>oops</html>", "PR1"}) {
    list->listArrived(forged, false);
    EXPECT_EQ(list->entries().size(), 2u) << forged;
    EXPECT_EQ(tree->topLevelItemCount(), 2) << forged;
  }
  list->listArrived({}, true);
  EXPECT_EQ(list->entries().size(), 2u);
  EXPECT_TRUE(list->selected().has_value());
}

TEST_F(TournamentWindowsTest, RegistersInAnIndividualTournamentAndChatsWithAnotherClientThere) {
  const std::string organiser = test::uniqueName("org");
  registerPlayer(organiser, 30, "1");
  const std::string id = createTournament(organiser, "Asmeninis", 4, 1);
  logIn();
  trn::TournamentListWindow* list = openListOf(organiser, 1);
  ASSERT_TRUE(list && list->selectId(id));
  whenDialogOpens([](trn::RegistrationDialog& d) {
    EXPECT_TRUE(d.individual());
    EXPECT_EQ(d.findChild<QLineEdit*>("teamName"), nullptr);
    d.findChild<QPushButton*>("ok")->click();
  });
  list->findChild<QPushButton*>("registerTeam")->click();
  EXPECT_EQ(shownMessages(), std::vector<int>{260});
  const std::string details = tournamentReply(trn::detailsQuery(id));
  // The service names an individual entry's team after its player.
  EXPECT_NE(details.find("," + name_ + "("), std::string::npos) << details;
  EXPECT_NE(details.find("`" + name_ + "^1500("), std::string::npos) << details;

  // The participation window opened on its chat and joined the channel.
  trn::TournamentParticipationWindow* window = tournaments().participationWindow();
  ASSERT_TRUE(window);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->pages()->currentIndex(), 1);
  const std::string channel = "#qvrtpl-" + id;
  RawIrcClient other("127.0.0.4");
  ASSERT_TRUE(other.connectTo(ircd_.port()));
  ASSERT_TRUE(other.registerAs("kitas^1500fdsa"));
  ASSERT_TRUE(other.join(channel));
  ASSERT_TRUE(waitUntil([&] { return texts(window->players()).join('|').contains(QStringLiteral("kitas")); }));
  // Our own nick is listed too: the channel's names reached the window.
  EXPECT_TRUE(texts(window->players()).join('|').contains(QString::fromStdString(name_)));
  other.send("privmsg " + channel + " :kanteksttrn:labas visiems");
  EXPECT_TRUE(
      waitUntil([&] { return window->chat()->toPlainText().contains(QStringLiteral("<kitas> labas visiems")); }));

  // A line typed in the window reaches the other client.
  window->input()->setText(QStringLiteral("sveiki"));
  QTest::keyClick(window->input(), Qt::Key_Return);
  EXPECT_TRUE(other.waitForLine([&](const irc::Message& m) {
    return m.is("PRIVMSG") && m.param(0) == channel && m.trailing() == "kanteksttrn:sveiki";
  }));

  // Closing asks message 231; "No" keeps the window and the channel.
  answer_ = ui::DialogResult::No;
  window->close();
  EXPECT_TRUE(window->isVisible());
  answer_ = ui::DialogResult::Yes;
  window->close();
  EXPECT_FALSE(tournaments().participation().active());
  EXPECT_TRUE(other.waitForLine(
      [&](const irc::Message& m) { return m.is("PART") && m.param(0) == channel && m.nick == ownIrcNick(); }));
}

TEST_F(TournamentWindowsTest, RegistersATeamJoinsAnotherAndDeletesItsOwnEntries) {
  const std::string organiser = test::uniqueName("org");
  const std::string captain = test::uniqueName("cap");
  registerPlayer(organiser, 30, "1");
  registerPlayer(captain);
  const std::string pairs = createTournament(organiser, "Poros", 4, 2);
  const std::string other = createTournament(organiser, "Kitos", 4, 2);
  auto link = serviceLink();
  ASSERT_EQ(tournamentReply(trn::registerTeamQuery({captain, Password}, other, "a", captain + "^1500", "Ereliai", "a")),
            "PR0");
  logIn();
  trn::TournamentListWindow* list = openListOf(organiser, 2);
  ASSERT_TRUE(list && list->selectId(pairs));

  // A team: an empty name is refused before any request, then "Vilkai".
  whenDialogOpens([this](trn::RegistrationDialog& d) {
    EXPECT_FALSE(d.individual());
    d.findChild<QPushButton*>("ok")->click();  // empty name: message 168, the dialog comes back
    whenDialogOpens([](trn::RegistrationDialog& again) {
      again.findChild<QLineEdit*>("teamName")->setText(QStringLiteral("Vilkai"));
      again.findChild<QPushButton*>("ok")->click();
    });
  });
  list->findChild<QPushButton*>("registerTeam")->click();
  EXPECT_EQ(shownMessages(), (std::vector<int>{168, 260}));
  EXPECT_NE(tournamentReply(trn::detailsQuery(pairs)).find("Vilkai("), std::string::npos);
  ASSERT_TRUE(tournaments().participationWindow());
  tournaments().participationWindow()->closeQuietly();

  // Joining the captain's team of the other tournament (player mode).
  requests_.clear();
  ASSERT_TRUE(waitUntil([&] { return list->selectId(other); }));
  whenDialogOpens([](trn::RegistrationDialog& d) {
    auto* team = d.findChild<QComboBox*>("teamChoice");
    ASSERT_TRUE(team);
    EXPECT_EQ(team->currentText(), QStringLiteral("Ereliai"));
    d.findChild<QPushButton*>("ok")->click();
  });
  list->findChild<QPushButton*>("registerPlayer")->click();
  EXPECT_EQ(shownMessages(), std::vector<int>{262});
  EXPECT_NE(tournamentReply(trn::detailsQuery(other)).find("`" + name_ + "^1500("), std::string::npos);
  tournaments().participationWindow()->closeQuietly();

  // Not the captain: the team stays, the own player goes.
  requests_.clear();
  ASSERT_TRUE(waitUntil(
      [&] { return list->selectId(other) && list->selected()->bracket.find(name_ + "^") != std::string::npos; }));
  list->findChild<QPushButton*>("deleteOwnTeam")->click();
  list->findChild<QPushButton*>("deleteOwnPlayer")->click();
  EXPECT_EQ(shownMessages(), (std::vector<int>{223, 224}));
  const std::string after = tournamentReply(trn::detailsQuery(other));
  EXPECT_EQ(after.find(name_ + "^"), std::string::npos);
  EXPECT_NE(after.find("Ereliai("), std::string::npos);

  // The own team as its captain.
  requests_.clear();
  ASSERT_TRUE(waitUntil([&] { return list->selectId(pairs); }));
  list->findChild<QPushButton*>("deleteOwnTeam")->click();
  EXPECT_EQ(shownMessages(), std::vector<int>{224});
  EXPECT_EQ(tournamentReply(trn::detailsQuery(pairs)).find("Vilkai("), std::string::npos);
}

// Four players registered in order (seeded by it): the user (seed 1) meets
// the bot (seed 4) in round 1. The user's challenge from the lobby is the
// round's pairing: the bot is told and the table's chat says so (message 23).
TEST_F(TournamentWindowsTest, ChallengingTheRoundOpponentMakesTheGameTheTournamentPairing) {
  const std::string organiser = test::uniqueName("org");
  const std::string bot = test::uniqueName("bot");
  const std::string second = test::uniqueName("pl");
  const std::string third = test::uniqueName("pl");
  registerPlayer(organiser, 30);
  for (const std::string& p : {bot, second, third}) registerPlayer(p);
  const std::string id = createTournament(organiser, "Raundas", 4, 1, 3);
  logIn();
  for (const std::string& p : {name_, second, third, bot})
    ASSERT_EQ(tournamentReply(trn::registerTeamQuery({p, Password}, id, "a", p + "^1500", "kmd" + p, "a")), "PR0")
        << p;
  // All four teams complete: it started by itself ("PR3"), or the organiser starts it.
  const std::string started = tournamentReply(trn::startQuery({organiser, Password}, id));
  ASSERT_TRUE(started == "PR0" || started == "PR3") << started;

  QProcess botProcess;
  botProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  const QString botLog = QString::fromStdString((home_ / "bot.log").string());
  botProcess.start(QStringLiteral(QV_BOT_PATH),
                   {"--game", "pool", "--name", QString::fromStdString(bot), "--password", Password, "--service",
                    QString::fromStdString(root_), "--irc", QStringLiteral("127.0.0.1:%1").arg(ircd_.port()),
                    "--bind", "127.0.0.3", "--log", botLog, "--timeout", "60", "--accept"});
  ASSERT_TRUE(botProcess.waitForStarted(10000));

  trn::TournamentListWindow* list = openListOf(organiser, 1);
  ASSERT_TRUE(list && list->selectId(id));
  list->findChild<QPushButton*>("tournamentChat")->click();
  ASSERT_TRUE(waitUntil([&] { return tournaments().participation().isCurrentOpponent(bot); }))
      << "the round's opponent never showed: " << tournaments().participation().bracketText();
  auto botItem = [&] {
    for (const std::string& item : lobby_->playerItems())
      if (item.find(bot) != std::string::npos) return item;
    return std::string();
  };
  ASSERT_TRUE(waitUntil([&] { return !botItem().empty(); }));
  lobby_->link().challenge(botItem());

  render::TableWindow& table = *lobby_->tableWindow();
  ASSERT_TRUE(waitUntil([&] { return table.isVisible(); })) << "no table";
  auto* gameChat = table.findChild<irc::ui::ChatView*>();
  ASSERT_TRUE(gameChat);
  EXPECT_TRUE(waitUntil([&] { return gameChat->toPlainText().contains(ui::messageText(23)); }));
  // Its result goes out as the tournament's report.
  ASSERT_TRUE(lobby_->link().match());
  EXPECT_EQ(lobby_->link().match()->tournamentPairing(), id);
  // The offer counted for the activity of the round.
  EXPECT_GE(tournaments().participation().activityPoints(), trn::Participation::OfferPoints);

  botProcess.terminate();
  if (!botProcess.waitForFinished(5000)) botProcess.kill();
  botProcess.waitForFinished(5000);
}

TEST_F(TournamentWindowsTest, APairingLineFromAnyoneButTheGameOpponentOpensNothing) {
  logIn();
  RawIrcClient other("127.0.0.4");
  ASSERT_TRUE(other.connectTo(ircd_.port()));
  ASSERT_TRUE(other.registerAs("kitas^1500fdsa"));
  ASSERT_TRUE(other.join("#qvrtpl"));
  other.send("privmsg " + ownIrcNick() + " :trnzaidimas:1");
  other.send("privmsg " + ownIrcNick() + " :kanteksttrn:ping");
  // The second line is only a marker that the first was read.
  QTest::qWait(500);
  EXPECT_EQ(tournaments().participationWindow(), nullptr);
  EXPECT_FALSE(tournaments().participation().active());
}

TEST_F(TournamentWindowsTest, DisconnectingClosesTheTournamentWindowsAndEmptiesTheList) {
  const std::string organiser = test::uniqueName("org");
  registerPlayer(organiser, 30, "1");
  const std::string id = createTournament(organiser, "Uzdarymas", 4, 1);
  logIn();
  trn::TournamentListWindow* list = openListOf(organiser, 1);
  ASSERT_TRUE(list && list->selectId(id));
  whenDialogOpens([](trn::RegistrationDialog& d) { d.findChild<QPushButton*>("ok")->click(); });
  list->findChild<QPushButton*>("registerTeam")->click();
  ASSERT_TRUE(tournaments().participationWindow());
  lobby_->disconnectFromLobby();
  ASSERT_TRUE(waitUntil([&] { return !lobby_->isConnected(); }));
  EXPECT_TRUE(waitUntil([&] { return tournaments().participationWindow() == nullptr; }));
  EXPECT_FALSE(tournaments().participation().active());
  EXPECT_TRUE(tournaments().listWindow() == nullptr || tournaments().listWindow()->entries().empty());
}

}  // namespace
}  // namespace qv::lobby::testing
