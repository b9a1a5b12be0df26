// The lobby on the wire: the desktop program logs in to the real service,
// connects to a real ngircd of the test's own and meets bots and a raw IRC
// client there. Players on one machine come from different loopback
// addresses (the bot from 127.0.0.3, the raw client from 127.0.0.4), so the
// same-computer check sees different computers.
#include <QAction>
#include <QCheckBox>
#include <QTest>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>

#include <QSysInfo>

#include "files/home.h"
#include "irc/lobby_client.h"
#include "irc/ui/chat_input.h"
#include "irc/ui/chat_view.h"
#include "irc/nick.h"
#include "irc_fixture.h"
#include "lobby/player_list.h"
#include "lobby/ui/chat_panel.h"
#include "lobby/ui/lobby_link.h"
#include "lobby/ui/match_link.h"
#include "lobby/ui/web_session.h"
#include "lobby_fixture.h"
#include "render/ui/table_window.h"
#include "rules/observer_flow.h"
#include "sim/rack.h"
#include "sim/shot.h"
#include "support/service_fixture.h"
#include "support/hostile_peer.h"
#include "support/unique_names.h"
#include "text/messages.h"
#include "text/ui/qt_text.h"
#include "web/player_record.h"
#include "web/request_forms.h"
#include "web/ui/connect_dialog.h"
#include "web/ui/service_link.h"

namespace qv::lobby::testing {
namespace {

constexpr const char* Password = "pw1";

class LobbyWireTest : public LobbyTest {
 protected:
  void SetUp() override {
    LobbyTest::SetUp();
    ASSERT_TRUE(ircd_.running()) << "ngircd did not start";
    root_ = serviceRoot();
    ASSERT_FALSE(root_.empty()) << "no service to log in to";
    ::setenv("QUORVANTA_SERVICE_URL", root_.c_str(), 1);
    writeReturningUserSettings();
    started_ = startProgram(environment());
    ASSERT_TRUE(started_.lobby);
    lobby_ = started_.lobby.get();
    lobby_->web().link().addHeader("X-Test-Client", clientTag());
    name_ = test::uniqueName("lobby");
    requests_.clear();
  }
  void TearDown() override {
    for (auto& bot : bots_) {
      bot->terminate();
      if (!bot->waitForFinished(5000)) bot->kill();
      bot->waitForFinished(5000);
    }
    bots_.clear();
    started_.lobby.reset();
    ::unsetenv("QUORVANTA_SERVICE_URL");
    LobbyTest::TearDown();
  }

  // The service the program logs in to: the fixture's, unless a test brings its own.
  virtual std::string serviceRoot() { return test::fixtureServiceRoot(); }
  // Each registration names a client address of its own: the service allows
  // only a few per address.
  static QByteArray clientTag() {
    static std::atomic<int> count{0};
    return "lobby-wire-" + QByteArray::number(static_cast<qulonglong>(test::processToken()), 16) + "-" +
           QByteArray::number(count++);
  }
  void registerPlayer(const std::string& name, web::GameChoice game = web::GameChoice::Pool) {
    web::ServiceLink link(root_);
    link.setGameChoice(game);
    link.addHeader("X-Test-Client", clientTag());
    ASSERT_EQ(link.serviceGet(link.urls().playerScript + web::registerQuery(name, Password)), "PR0");
    ASSERT_EQ(link.serviceGet(link.urls().playerScript + web::writeQuery(name, Password, web::playerRecordTemplate())),
              "PR0");
  }

  // The user's way in: the connect dialog with the test's ngircd as the
  // alternative server; done when the lobby is in the channel.
  void logIn() {
    registerPlayer(name_);
    connectThroughDialog(alternativeServer(ircd_));
    ASSERT_TRUE(waitUntil([this] { return inChannel(); })) << "the lobby never joined the channel";
  }
  // "Prisijungti" in the connect dialog with the name and password of this
  // test, without remembering them.
  void connectThroughDialog(const std::string& server) {
    web::ConnectDialog& dialog = lobby_->web().connectDialog();
    dialog.findChild<QLineEdit*>("Edit2")->setText(QString::fromStdString(name_));
    dialog.findChild<QLineEdit*>("Edit3")->setText(Password);
    dialog.findChild<QComboBox*>("ComboBox1")->setEditText(QString::fromStdString(server));
    dialog.findChild<QCheckBox*>("CheckBox1")->setChecked(false);
    dialog.connectClicked();
  }
  bool inChannel() const {
    const irc::LobbyClient* client = lobby_->link().client();
    return client && client->session().inChannel();
  }
  std::string ownNick() const { return name_ + "^1500"; }
  std::string ownIrcNick() const { return ownNick() + "fdsa"; }

  // A bot of the real program, logged in as a player registered here.
  QProcess& startBot(const std::string& name, QStringList roleArgs, const char* bind = "127.0.0.3") {
    registerPlayer(name);
    auto bot = std::make_unique<QProcess>();
    bot->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    botLog_ = QString::fromStdString((home_ / (name + ".log")).string());
    QStringList args{"--game", "pool", "--name", QString::fromStdString(name), "--password", Password,
                     "--service", QString::fromStdString(root_), "--irc",
                     QStringLiteral("127.0.0.1:%1").arg(ircd_.port()), "--bind", bind, "--log", botLog_,
                     "--timeout", "60"};
    args += roleArgs;
    bot->start(QStringLiteral(QV_BOT_PATH), args);
    EXPECT_TRUE(bot->waitForStarted(10000));
    bots_.push_back(std::move(bot));
    return *bots_.back();
  }
  std::string botLogText() const { return slurp(ui::fromQString(botLog_)); }

  QListWidget* list(const char* name) const { return lobby_->findChild<QListWidget*>(name); }
  static bool holds(const QListWidget* list, const std::string& nickText) {
    return !list->findItems(QString::fromStdString(itemForNick(nickText)), Qt::MatchExactly).isEmpty();
  }
  void select(QListWidget* list, const std::string& nickText) {
    const auto found = list->findItems(QString::fromStdString(itemForNick(nickText)), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    list->setFocus();
    list->setCurrentItem(found.front());
    found.front()->setSelected(true);
    lobby_->refreshLobbyButtons();
  }
  QToolButton* button(const char* name) const { return lobby_->findChild<QToolButton*>(name); }
  QString lobbyChatText() const { return lobby_->chatPanel().lobbyChat()->toPlainText(); }

  // A raw IRC user in the lobby channel under a player's nick.
  std::unique_ptr<RawIrcClient> rawPlayer(const std::string& nickText, const char* address = "127.0.0.4",
                                          const std::string& user = "raw", const std::string& channel = "#qvrtpl") {
    auto raw = std::make_unique<RawIrcClient>(address);
    EXPECT_TRUE(raw->connectTo(ircd_.port()));
    EXPECT_TRUE(raw->registerAs(nickText + "fdsa", user));
    EXPECT_TRUE(raw->join(channel));
    return raw;
  }
  // The same as the server's IRC operator: the channel's operator.
  std::unique_ptr<RawIrcClient> operatorPlayer(const std::string& nickText, const char* address = "127.0.0.4") {
    auto raw = std::make_unique<RawIrcClient>(address);
    EXPECT_TRUE(raw->connectTo(ircd_.port()));
    EXPECT_TRUE(raw->registerAs(nickText + "fdsa", "op"));
    EXPECT_TRUE(raw->becomeOperator());
    EXPECT_TRUE(raw->join("#qvrtpl"));
    return raw;
  }

  // The desktop challenges the raw player `rawNick` in the lobby, which
  // accepts with `seed` and takes its playing nick, as an acceptor does.
  // True once the game is ready on the desktop's table.
  bool challengeAcceptedBy(RawIrcClient& raw, const std::string& rawNick, int seed) {
    if (!waitUntil([&] { return holds(list("playerList"), rawNick); })) return false;
    select(list("playerList"), rawNick);
    button("offerButton")->click();
    if (!raw.waitForLine([](const irc::Message& m) { return m.trailing() == "pasiulymas:1"; })) return false;
    raw.send("privmsg " + ownIrcNick() + " :sutikimas:" + std::to_string(seed));
    raw.send("nick " + rawNick + "_fdsa");
    const sim::TableState& s = lobby_->tableWindow()->tableState();
    return waitUntil([&] { return s.onlineGame && s.peersReady && s.myTurn && s.shotConfirmed; });
  }

  test::NgircdServer ircd_;
  std::string root_;
  StartedProgram started_;
  LobbyWindow* lobby_ = nullptr;
  std::string name_;
  std::vector<std::unique_ptr<QProcess>> bots_;
  QString botLog_;
};

TEST_F(LobbyWireTest, LogsInConnectsAndListsABotOfTheChannel) {
  logIn();
  EXPECT_TRUE(lobby_->isConnected());
  QAction* disconnect = lobby_->findChild<QAction*>("menuDisconnect");
  QAction* connect = lobby_->findChild<QAction*>("menuConnect");
  ASSERT_TRUE(disconnect && connect);
  EXPECT_TRUE(disconnect->isEnabled());
  EXPECT_FALSE(connect->isEnabled());
  EXPECT_TRUE(lobbyChatText().contains(ui::messageText(73)));
  EXPECT_TRUE(holds(list("playerList"), ownNick()));

  const std::string bot = test::uniqueName("bot");
  startBot(bot, {"--accept"});
  ASSERT_TRUE(waitUntil([&] { return holds(list("playerList"), bot + "^1500"); })) << "the bot never appeared";
  EXPECT_EQ(lobby_->windowTitle(), QString::fromStdString("Quorvanta [" + name_ + "] - 2"));
}

TEST_F(LobbyWireTest, ABotAcceptingTheChallengeOpensTheTableWithItsSeed) {
  logIn();
  const std::string bot = test::uniqueName("acc");
  startBot(bot, {"--accept", "--seed", "77"});
  ASSERT_TRUE(waitUntil([&] { return holds(list("playerList"), bot + "^1500"); }));

  // The bot's item in the player list: "Siūlyti žaisti".
  select(list("playerList"), bot + "^1500");
  ASSERT_TRUE(button("offerButton")->isEnabled());
  button("offerButton")->click();
  EXPECT_TRUE(holds(list("myOffers"), bot + "^1500"));

  render::TableWindow& table = *lobby_->tableWindow();
  ASSERT_TRUE(waitUntil([&] { return table.isVisible(); })) << "no table";
  EXPECT_EQ(table.tableState().rackSeed, 77);
  EXPECT_TRUE(table.tableState().onlineGame);
  EXPECT_TRUE(table.tableState().myTurn) << "the challenger breaks";
  EXPECT_EQ(table.tableState().opponentNick, bot + "^1500_");
  EXPECT_EQ(list("myOffers")->count(), 0);
  EXPECT_FALSE(button("offerButton")->isEnabled());

  // Closing the table ends the game on this side: the own nick is free again.
  table.close();
  ASSERT_TRUE(waitUntil([&] { return holds(list("playerList"), ownNick()); }));
  EXPECT_FALSE(table.tableState().onlineGame);
}

TEST_F(LobbyWireTest, ABotsChallengeBlinksAndAcceptingItOpensTheTable) {
  logIn();
  const std::string bot = test::uniqueName("chal");
  startBot(bot, {"--challenge", QString::fromStdString(name_)});
  QListWidget* offersToMe = list("offersToMe");
  ASSERT_TRUE(waitUntil([&] { return holds(offersToMe, bot + "^1500"); })) << "no challenge";
  auto* pages = lobby_->findChild<QTabWidget*>("offerPages");
  // The page caption blinks: its blank moves in front.
  EXPECT_TRUE(waitUntil([&] { return pages->tabText(0).startsWith(' '); }));
  EXPECT_TRUE(lobbyChatText().contains(QString::fromStdString(bot + "^1500")));

  // A double click in offers to me accepts.
  const auto found = offersToMe->findItems(QString::fromStdString(itemForNick(bot + "^1500")), Qt::MatchExactly);
  ASSERT_EQ(found.size(), 1);
  offersToMe->setCurrentItem(found.front());
  emit offersToMe->itemDoubleClicked(found.front());

  render::TableWindow& table = *lobby_->tableWindow();
  ASSERT_TRUE(waitUntil([&] { return table.isVisible(); }));
  EXPECT_FALSE(table.tableState().myTurn) << "the challenger breaks";
  EXPECT_EQ(offersToMe->count(), 0);
  const int seed = table.tableState().rackSeed;
  EXPECT_GE(seed, 1);
  EXPECT_LE(seed, 1000);
  // The bot holds the same rack.
  ASSERT_TRUE(waitUntil([&] { return botLogText().find("\"game-start\"") != std::string::npos; }));
  EXPECT_NE(botLogText().find("\"seed\":" + std::to_string(seed)), std::string::npos) << botLogText();
}

// A bot watches the desktop's game: the game chat names it, its table is the
// desktop's, and the kick button sends it away.
TEST_F(LobbyWireTest, ABotWatchingTheDesktopsGameIsToldAndKickedByTheButton) {
  logIn();
  const std::string opponent = test::uniqueName("wopp");
  startBot(opponent, {"--accept", "--seed", "77"});
  ASSERT_TRUE(waitUntil([&] { return holds(list("playerList"), opponent + "^1500"); }));
  select(list("playerList"), opponent + "^1500");
  button("offerButton")->click();
  render::TableWindow& table = *lobby_->tableWindow();
  ASSERT_TRUE(waitUntil([&] { return table.isVisible() && table.tableState().peersReady; })) << "no game";
  auto* kick = table.findChild<QPushButton*>("kickObserversButton");
  ASSERT_TRUE(kick);
  EXPECT_FALSE(kick->isVisible()) << "no observers yet";

  const std::string watcher = test::uniqueName("wbot");
  QProcess& bot = startBot(watcher, {"--observe", QString::fromStdString(name_)});
  auto* gameChat = table.findChild<irc::ui::ChatView*>();
  ASSERT_TRUE(gameChat);
  const QString joined = ui::toQString(text::messageIn(text::language(), 16, {watcher + "^1500"}));
  ASSERT_TRUE(waitUntil([&] { return gameChat->toPlainText().contains(joined); })) << botLogText();
  EXPECT_EQ(table.tableState().observerSlots[0], watcher + "^1500");
  // The watcher holds the desktop's table.
  ASSERT_TRUE(waitUntil([&] { return botLogText().find("\"observe-start\"") != std::string::npos; }));
  EXPECT_NE(botLogText().find("\"checksum\":\"" + sim::positionChecksum(table.tableState()) + "\""), std::string::npos)
      << botLogText();

  ASSERT_TRUE(waitUntil([&] { return kick->isVisible(); }));
  kick->click();
  EXPECT_TRUE(gameChat->toPlainText().contains(ui::messageText(39)));
  EXPECT_TRUE(table.tableState().observerSlots[0].empty());
  EXPECT_FALSE(kick->isVisible());
  // The desktop's loop runs meanwhile: the kick line leaves through it.
  ASSERT_TRUE(waitUntil([&] { return bot.state() == QProcess::NotRunning; }, 20000));
  EXPECT_EQ(bot.exitCode(), 0);
  EXPECT_NE(botLogText().find("\"reason\":\"kicked\""), std::string::npos) << botLogText();
  EXPECT_TRUE(table.tableState().onlineGame) << "the game goes on";
}

// The desktop watches two bots: the observe button asks, the table opens on
// their table in observing mode and follows their shots; closing it says
// goodbye to both.
TEST_F(LobbyWireTest, TheDesktopWatchesTwoBotsAndItsTableFollowsTheirShots) {
  logIn();
  const std::string acceptor = test::uniqueName("wacc");
  const std::string challenger = test::uniqueName("wchl");
  startBot(acceptor, {"--accept", "--seed", "21"});
  const QString acceptorLog = botLog_;
  startBot(challenger, {"--challenge", QString::fromStdString(acceptor)}, "127.0.0.5");
  ASSERT_TRUE(waitUntil([&] { return holds(list("playerList"), acceptor + "^1500_"); })) << "no game between the bots";
  select(list("playerList"), acceptor + "^1500_");
  ASSERT_TRUE(button("observeButton")->isEnabled());
  button("observeButton")->click();
  EXPECT_TRUE(list("playerList")->selectedItems().isEmpty());

  render::TableWindow& table = *lobby_->tableWindow();
  ASSERT_TRUE(waitUntil([&] { return table.isVisible() && table.tableState().observing; })) << "not watching";
  EXPECT_FALSE(table.tableState().onlineGame);
  EXPECT_FALSE(button("observeButton")->isEnabled());
  for (const char* hidden : {"drawOfferButton", "opponentInfoButton", "restartButton", "kickObserversButton"})
    EXPECT_FALSE(table.findChild<QPushButton*>(hidden)->isVisible()) << hidden;
  auto* gameChat = table.findChild<irc::ui::ChatView*>();
  ASSERT_TRUE(gameChat);
  EXPECT_TRUE(gameChat->toPlainText().contains(QString::fromStdString(acceptor + "^1500")));
  // Typed lines stay here.
  auto* gameInput = table.findChild<irc::ui::ChatInput*>();
  ASSERT_TRUE(gameInput);
  gameInput->setText("labas");
  QTest::keyClick(gameInput, Qt::Key_Return);
  EXPECT_TRUE(gameChat->toPlainText().contains(ui::messageText(43)));

  // Two shots on the watched table; each leaves the bots' position.
  const auto checksums = [&] {
    std::vector<std::string> out;
    const std::string log = slurp(ui::fromQString(acceptorLog));
    for (std::size_t at = log.find("\"checksum\":\""); at != std::string::npos; at = log.find("\"checksum\":\"", at + 1))
      out.push_back(log.substr(at + 12, log.find('"', at + 12) - at - 12));
    return out;
  };
  const std::size_t before = checksums().size();
  ASSERT_TRUE(waitUntil([&] { return checksums().size() >= before + 2; }, 40000)) << "the bots stopped playing";
  ASSERT_TRUE(waitUntil([&] {
    const auto sums = checksums();
    const std::string mine = sim::positionChecksum(table.tableState());
    return !table.tableState().shotRunning && std::find(sums.begin() + static_cast<long>(before), sums.end(), mine) != sums.end();
  }, 20000)) << "the watched table is not the bots' after their shots";

  table.close();
  EXPECT_FALSE(table.tableState().observing);
  ASSERT_TRUE(waitUntil([&] {
    return slurp(ui::fromQString(acceptorLog)).find("observer " + name_ + "^1500 has left") != std::string::npos;
  })) << "no goodbye reached the player";
}

// The desktop asks raw players of the test's own to watch their game, a
// practice table open. A forger under a nick of the playing form answers
// first with every ball on one point: the practice table stays and nothing
// changes. The asked player names its opponent, whose table then replaces
// the practice, and the asked player's shot is run and confirmed.
TEST_F(LobbyWireTest, TheDesktopTakesTheWatchedTableOnlyFromThePlayersOfTheGame) {
  logIn();
  const std::string asked = test::uniqueName("wx") + "^1500_";
  const std::string opponent = test::uniqueName("wy") + "^1500_";
  auto x = rawPlayer(asked, "127.0.0.4");
  auto y = rawPlayer(opponent, "127.0.0.5");
  auto forger = rawPlayer("fakex^1500_", "127.0.0.6");
  ASSERT_TRUE(waitUntil([&] { return holds(list("playerList"), asked); }));

  render::TableWindow& table = *lobby_->tableWindow();
  lobby_->startPracticeGame(sim::GameKind::EightBall);
  ASSERT_TRUE(table.isVisible());
  const std::string practice = sim::positionChecksum(table.tableState());
  select(list("playerList"), asked);
  ASSERT_TRUE(button("observeButton")->isEnabled());
  button("observeButton")->click();
  ASSERT_TRUE(x->waitForLine([&](const irc::Message& m) {
    return m.is("PRIVMSG") && irc::sameNick(m.nick, ownIrcNick()) && m.trailing() == "koordinates?:1";
  }));

  std::string stacked;
  for (int i = 0; i < 16; ++i) stacked += "400.00 200.00 ";
  forger->send("privmsg " + ownIrcNick() + " :koordinates:" + stacked + "priesonickas:" + asked + "fdsa0 1");
  const auto refused = [&](const std::string& what) {
    return lobby_->chatPanel().rawLog()->toPlainText().contains(QString::fromStdString("### " + what));
  };
  ASSERT_TRUE(waitUntil([&] { return refused("fakex^1500_ koordinates:400.00 200.00"); }));
  EXPECT_TRUE(table.isVisible()) << "the practice table stays";
  EXPECT_FALSE(table.tableState().observing);
  EXPECT_EQ(sim::positionChecksum(table.tableState()), practice);

  // The asked player names its opponent; the opponent sends its table.
  sim::TableState real;
  sim::newRack(real, sim::GameKind::EightBall, 7);
  x->send("privmsg " + ownIrcNick() + " :persiunciau:" + opponent + "fdsa");
  x->send("privmsg " + ownIrcNick() + " :patikra:0|" + sim::positionChecksum(real));
  y->send("privmsg " + ownIrcNick() + " :koordinates:" + match::formatPositionsPayload(real, asked + "fdsa", 0, 4));
  y->send("privmsg " + ownIrcNick() + " :patikra:0|" + sim::positionChecksum(real));
  ASSERT_TRUE(waitUntil([&] { return table.isVisible() && table.tableState().observing; })) << "not watching";
  EXPECT_EQ(sim::positionChecksum(table.tableState()), sim::positionChecksum(real));
  EXPECT_TRUE(y->waitForLine([&](const irc::Message& m) {
    return m.is("PRIVMSG") && irc::sameNick(m.nick, ownIrcNick()) && m.trailing() == "stebetojonickas:" + ownNick();
  }));

  // The asked player puts the cue ball down: the desktop runs it and confirms to both.
  x->send("privmsg " + ownIrcNick() + " :smugis:180.250.0.0.0.");
  EXPECT_TRUE(x->waitForLine([&](const irc::Message& m) {
    return m.is("PRIVMSG") && irc::sameNick(m.nick, ownIrcNick()) && m.trailing() == "patvirtinimas:1";
  }));
  EXPECT_NE(sim::positionChecksum(table.tableState()), sim::positionChecksum(real)) << "the cue ball moved";
}

TEST_F(LobbyWireTest, ChatWithARawClientInTheChannelAndInPrivate) {
  logIn();
  const std::string rawNick = test::uniqueName("raw") + "^1600";
  auto raw = rawPlayer(rawNick);
  ASSERT_TRUE(waitUntil([&] { return holds(list("playerList"), rawNick); }));

  raw->send("privmsg #qvrtpl :kantekst:labas visiems");
  EXPECT_TRUE(waitUntil([&] { return lobbyChatText().contains("labas visiems"); }));

  // Typed in the lobby input.
  lobby_->chatPanel().tabs()->setCurrentIndex(0);
  lobby_->chatPanel().input()->setText("sveikas");
  QTest::keyClick(lobby_->chatPanel().input(), Qt::Key_Return);
  EXPECT_TRUE(raw->waitForLine([](const irc::Message& m) {
    return m.is("PRIVMSG") && m.param(0) == "#qvrtpl" && m.trailing().find("sveikas") != std::string_view::npos;
  }));

  raw->send("privmsg " + ownIrcNick() + " :kantekstpriv:tik tau");
  ASSERT_TRUE(waitUntil([&] {
    ChatView* tab = lobby_->chatPanel().privateChat(QString::fromStdString(rawNick));
    return tab && tab->toPlainText().contains("tik tau");
  }));
  EXPECT_FALSE(lobbyChatText().contains("tik tau"));

  // Typed in the player's tab.
  lobby_->chatPanel().openPrivateChat(QString::fromStdString(rawNick));
  lobby_->chatPanel().input()->setText("atsakau");
  QTest::keyClick(lobby_->chatPanel().input(), Qt::Key_Return);
  EXPECT_TRUE(raw->waitForLine([&](const irc::Message& m) {
    return m.is("PRIVMSG") && irc::sameNick(m.nick, ownIrcNick()) && m.param(0) == rawNick + "fdsa" &&
           m.trailing().find("atsakau") != std::string_view::npos;
  }));

  // A new rating from the account: the nick follows, and so does the raw
  // client's private tab of this player when the raw client renames.
  lobby_->web().ownNickChanged(ownNick(), name_ + "^1520");
  EXPECT_TRUE(raw->waitForLine([&](const irc::Message& m) { return m.is("NICK") && m.trailing() == name_ + "^1520fdsa"; }));
  ASSERT_TRUE(waitUntil([&] { return holds(list("playerList"), name_ + "^1520"); }));
  EXPECT_FALSE(holds(list("playerList"), ownNick()));
  const std::string renamed = std::string(irc::baseNameOf(rawNick)) + "^1610";
  raw->send("nick " + renamed + "fdsa");
  ASSERT_TRUE(waitUntil([&] { return holds(list("playerList"), renamed); }));
  EXPECT_TRUE(lobby_->chatPanel().privateChat(QString::fromStdString(renamed)));
}

TEST_F(LobbyWireTest, HostileLinesOfARawClientChangeNothing) {
  logIn();
  const std::string rawNick = test::uniqueName("evil") + "^1600";
  auto raw = rawPlayer(rawNick);
  ASSERT_TRUE(waitUntil([&] { return holds(list("playerList"), rawNick); }));
  render::TableWindow& table = *lobby_->tableWindow();

  // An acceptance to the channel, and one to this client that was never
  // offered, from the playing nick an acceptor takes: no game; the second is
  // answered as a busy player.
  raw->send("privmsg #qvrtpl :kantekst:sutikimas:5");
  const std::string playing = rawNick + "_";
  raw->send("nick " + playing + "fdsa");
  ASSERT_TRUE(waitUntil([&] { return holds(list("playerList"), playing); }));
  raw->send("privmsg " + ownIrcNick() + " :sutikimas:5");
  EXPECT_TRUE(raw->waitForLine([&](const irc::Message& m) {
    return m.is("PRIVMSG") && m.param(0) == playing + "fdsa" && m.trailing() == "asjauzaidziu:1";
  }));
  EXPECT_FALSE(table.isVisible());
  EXPECT_FALSE(table.tableState().onlineGame);
  EXPECT_TRUE(holds(list("playerList"), ownNick())) << "the own nick took no playing mark";

  // A quit whose reason reads like a kick of this client is a quit.
  raw->send("quit : KICK #qvrtpl " + ownIrcNick() + " :Nickname is already in use");
  ASSERT_TRUE(waitUntil([&] { return !holds(list("playerList"), playing); }));
  EXPECT_TRUE(lobby_->isConnected());
  EXPECT_TRUE(inChannel());
  EXPECT_TRUE(holds(list("playerList"), ownNick()));
  EXPECT_TRUE(requests_.empty()) << "no message box";
}

TEST_F(LobbyWireTest, AcceptingARawChallengeStartsTheGameAndABusyAnswerEndsIt) {
  logIn();
  const std::string rawNick = test::uniqueName("opp") + "^1550";
  auto raw = rawPlayer(rawNick);
  ASSERT_TRUE(waitUntil([&] { return holds(list("playerList"), rawNick); }));
  raw->send("privmsg " + ownIrcNick() + " :pasiulymas:1");
  ASSERT_TRUE(waitUntil([&] { return holds(list("offersToMe"), rawNick); }));
  // The first challenge is selected at once.
  ASSERT_EQ(list("offersToMe")->selectedItems().size(), 1);
  EXPECT_EQ(list("offersToMe")->selectedItems().front()->text(), QString::fromStdString(itemForNick(rawNick)));

  select(list("offersToMe"), rawNick);
  ASSERT_TRUE(button("acceptButton")->isEnabled());
  button("acceptButton")->click();
  render::TableWindow& table = *lobby_->tableWindow();
  ASSERT_TRUE(table.isVisible());
  const int seed = table.tableState().rackSeed;
  EXPECT_TRUE(raw->waitForLine([&](const irc::Message& m) {
    return m.is("PRIVMSG") && m.trailing() == "sutikimas:" + std::to_string(seed);
  }));
  EXPECT_TRUE(raw->waitForLine([&](const irc::Message& m) { return m.is("NICK") && m.trailing() == ownNick() + "_fdsa"; }));
  ASSERT_TRUE(waitUntil([&] { return holds(list("playerList"), ownNick() + "_"); }));

  // The game chat, both ways, with the opponent under its playing nick.
  raw->send("nick " + rawNick + "_fdsa");
  raw->send("privmsg " + ownNick() + "_fdsa :tekstas:sekmes");
  auto* gameChat = table.findChild<irc::ui::ChatView*>();
  ASSERT_TRUE(gameChat);
  EXPECT_TRUE(waitUntil([&] { return gameChat->toPlainText().contains("sekmes"); }));
  auto* gameInput = table.findChild<irc::ui::ChatInput*>();
  ASSERT_TRUE(gameInput);
  gameInput->setText("aciu");
  QTest::keyClick(gameInput, Qt::Key_Return);
  EXPECT_TRUE(raw->waitForLine([&](const irc::Message& m) {
    return m.is("PRIVMSG") && m.param(0) == rawNick + "_fdsa" && m.trailing().find("aciu") != std::string_view::npos;
  }));
  // The own line is shown once, as sent.
  EXPECT_EQ(gameChat->toPlainText().count(QStringLiteral("> aciu")), 1);

  // The challenger was already playing: the table closes with message 25.
  raw->send("privmsg " + ownNick() + "_fdsa :asjauzaidziu:1");
  ASSERT_TRUE(waitUntil([&] { return !table.isVisible(); }));
  EXPECT_EQ(countShown(25), 1);
  EXPECT_FALSE(table.tableState().onlineGame);
  // Back in the lobby under the free nick.
  ASSERT_TRUE(waitUntil([&] { return holds(list("playerList"), ownNick()); }));
}

// A peer that breaks the rules of the game: what it may not do changes
// nothing on the table; a claim of inactivity that is not true ends the game
// as a draw, and the playing mark goes.
TEST_F(LobbyWireTest, AHostilePeerCannotMoveIllegallyOrForgeADrawAndAnEarlyIdleClaimIsADraw) {
  logIn();
  const std::string rawNick = test::uniqueName("rude") + "^1550";
  auto raw = rawPlayer(rawNick);
  ASSERT_TRUE(waitUntil([&] { return holds(list("playerList"), rawNick); }));
  raw->send("privmsg " + ownIrcNick() + " :pasiulymas:1");
  ASSERT_TRUE(waitUntil([&] { return holds(list("offersToMe"), rawNick); }));
  select(list("offersToMe"), rawNick);
  button("acceptButton")->click();
  render::TableWindow& table = *lobby_->tableWindow();
  sim::TableState& s = table.tableState();
  ASSERT_TRUE(table.isVisible());
  EXPECT_TRUE(raw->waitForLine([&](const irc::Message& m) { return m.is("NICK") && m.trailing() == ownNick() + "_fdsa"; }));
  EXPECT_FALSE(s.peersReady) << "not before the challenger takes its playing nick";
  raw->send("nick " + rawNick + "_fdsa");
  ASSERT_TRUE(waitUntil([&] { return s.peersReady; }));
  EXPECT_FALSE(s.myTurn) << "the challenger breaks";

  auto confirmed = [&] {
    return raw->waitForLine([&](const irc::Message& m) {
      return m.is("PRIVMSG") && m.param(0) == rawNick + "_fdsa" && m.trailing() == "patvirtinimas:1";
    });
  };
  const sim::Ball cueBefore = s.balls[0];
  // Malformed, too strong, and a placement onto the rack: none is run.
  raw->send("privmsg " + ownNick() + "_fdsa :smugis:1.2.3");
  raw->send("privmsg " + ownNick() + "_fdsa :smugis:400.250.99.490.485.");
  raw->send("privmsg " + ownNick() + "_fdsa :smugis:" + std::to_string(static_cast<int>(s.balls[1].x)) + "." +
            std::to_string(static_cast<int>(s.balls[1].y)) + ".0.0.0.");
  // A legal placement is run and confirmed.
  raw->send("privmsg " + ownNick() + "_fdsa :smugis:150.251.0.0.0.");
  EXPECT_TRUE(confirmed());
  EXPECT_EQ(s.balls[0].x, 150.0f);
  EXPECT_EQ(s.balls[0].y, 251.0f);
  EXPECT_NE(cueBefore.x, 150.0f);
  EXPECT_TRUE(s.onlineGame);

  // An acceptance of a draw nobody offered, and a restart, change nothing.
  raw->send("privmsg " + ownNick() + "_fdsa :Sutinkulygiosiom:1");
  raw->send("privmsg " + ownNick() + "_fdsa :naujas:1");
  // An idle claim on the claimer's own turn, long before any time passed.
  raw->send("privmsg " + ownNick() + "_fdsa :tupralaimejai?:1");
  ASSERT_TRUE(waitUntil([&] { return !s.onlineGame; }));
  EXPECT_EQ(s.endResult, 3);
  EXPECT_EQ(s.balls[0].x, 150.0f) << "no restart";
  EXPECT_TRUE(raw->waitForLine([&](const irc::Message& m) { return m.is("NICK") && m.trailing() == ownIrcNick(); }));
  auto* gameChat = table.findChild<irc::ui::ChatView*>();
  ASSERT_TRUE(gameChat);
  EXPECT_TRUE(gameChat->toPlainText().contains(ui::messageText(13)));
}

// The opponent clears the table from its break and quits the moment its
// last stroke is sent, while this table still waits to run it: the stroke
// decides the game, which is lost here, not won by an escape.
TEST_F(LobbyWireTest, AWinningStrokeStandsWhenItsShooterQuitsAtOnce) {
  logIn();
  const std::string rawNick = test::uniqueName("runr") + "^1500";
  auto raw = rawPlayer(rawNick);
  ASSERT_TRUE(waitUntil([&] { return holds(list("playerList"), rawNick); }));
  raw->send("privmsg " + ownIrcNick() + " :pasiulymas:1");
  ASSERT_TRUE(waitUntil([&] { return holds(list("offersToMe"), rawNick); }));
  lobby_->link().accept(itemForNick(rawNick), 23);
  render::TableWindow& table = *lobby_->tableWindow();
  sim::TableState& s = table.tableState();
  ASSERT_TRUE(table.isVisible());
  ASSERT_EQ(s.rackSeed, 23);
  ASSERT_TRUE(raw->waitForLine(
      [&](const irc::Message& m) { return m.is("NICK") && m.trailing() == ownNick() + "_fdsa"; }));
  raw->send("nick " + rawNick + "_fdsa");
  ASSERT_TRUE(waitUntil([&] { return s.peersReady; }));
  const std::string to = ownNick() + "_fdsa";
  for (std::size_t i = 0; i < test::BreakAndRunOfRack23.size(); ++i) {
    raw->send("privmsg " + to + " :smugis:" + test::BreakAndRunOfRack23[i]);
    if (i + 1 == test::BreakAndRunOfRack23.size()) break;
    ASSERT_TRUE(raw->waitForLine([&](const irc::Message& m) {
      return m.is("PRIVMSG") && irc::sameNick(m.nick, to + "") && m.trailing() == "patvirtinimas:1";
    }, 60000)) << "shot " << i;
  }
  raw->send("quit :gone");
  ASSERT_TRUE(waitUntil([&] { return !s.onlineGame && lobby_->web().account().session().rating != 1500; }, 60000));
  EXPECT_EQ(s.endResult, 2);
  EXPECT_LT(lobby_->web().account().session().rating, 1500);
  auto* gameChat = table.findChild<irc::ui::ChatView*>();
  ASSERT_TRUE(gameChat);
  EXPECT_FALSE(gameChat->toPlainText().contains(ui::messageText(9))) << "no escape";
  web::ServiceLink link(root_);
  const web::RecordRead read =
      web::parsePlayerRecord(link.serviceGet(link.urls().playerScript + web::readQuery(name_)));
  ASSERT_TRUE(read.record);
  EXPECT_EQ(read.record->at(web::field::WonLost), "0-1");
}

// Snooker: the own stroke fouls, and the opponent answers the foul choice
// and plays its next shot the moment the stroke reaches it, while this
// table still runs the stroke. Both are taken, in order, after it.
TEST_F(LobbyWireTest, AFoulAnswerAndAShotSentAtOnceAreTakenAfterTheOwnStroke) {
  registerPlayer(name_, web::GameChoice::Snooker);
  lobby_->web().connectDialog().findChild<QPushButton*>("snookerButton")->click();
  connectThroughDialog(alternativeServer(ircd_));
  ASSERT_TRUE(waitUntil([this] { return inChannel(); }));
  const std::string rawNick = test::uniqueName("fast") + "^1500";
  auto raw = rawPlayer(rawNick, "127.0.0.4", "raw", "#qvrtsn");
  ASSERT_TRUE(challengeAcceptedBy(*raw, rawNick, 5));
  render::TableWindow& table = *lobby_->tableWindow();
  sim::TableState& s = table.tableState();
  ASSERT_EQ(s.kind(), sim::GameKind::Snooker);

  // A soft stroke from the D straight up into the top cushion: no ball is
  // hit. Exact numbers, by the way the table hands a released stroke on.
  const std::string own = ownNick() + "_fdsa";
  // The answer goes out the moment the stroke arrives, as from a program
  // that runs it without drawing it.
  bool answered = false;
  raw->setReaction([&](const irc::Message& m) {
    if (answered || !m.is("PRIVMSG") || !irc::sameNick(m.nick, own) || m.trailing().substr(0, 7) != "smugis:") return;
    answered = true;
    raw->send("privmsg " + own + " :patvirtinimas:1");
    raw->send("privmsg " + own + " :manoejimas:1");
    raw->send("privmsg " + own + " :smugis:700.230.40.490.485.");
  });
  ASSERT_TRUE(lobby_->link().match());
  lobby_->link().match()->shotRequested({static_cast<int>(s.balls[0].x), 40, 20, 490, 485});
  auto confirmed = [&] {
    return raw->waitForLine([&](const irc::Message& m) {
      return m.is("PRIVMSG") && irc::sameNick(m.nick, own) && m.trailing() == "patvirtinimas:1";
    }, 60000);
  };
  ASSERT_TRUE(confirmed()) << "the own stroke";
  ASSERT_TRUE(confirmed()) << "the opponent's shot ran and was confirmed";
  EXPECT_TRUE(answered);
  EXPECT_TRUE(s.foulFlag || !s.myTurn) << "the opponent took the turn after the foul";
  EXPECT_FALSE(lobby_->chatPanel().rawLog()->toPlainText().contains("###"))
      << lobby_->chatPanel().rawLog()->toPlainText().toStdString();
  EXPECT_TRUE(s.onlineGame);
}

// The opponent offers a draw on the player's turn again and again: one
// question, answered once; the rest are refused without a question.
TEST_F(LobbyWireTest, TheOpponentsDrawOfferIsAskedOnceAGame) {
  logIn();
  const std::string rawNick = test::uniqueName("offr") + "^1500";
  auto raw = rawPlayer(rawNick);
  ASSERT_TRUE(challengeAcceptedBy(*raw, rawNick, 7));
  render::TableWindow& table = *lobby_->tableWindow();
  sim::TableState& s = table.tableState();
  const std::string own = ownNick() + "_fdsa";
  raw->send("privmsg " + own + " :siulaulygiasias:1");
  QMessageBox* box = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (box = table.findChild<QMessageBox*>("matchQuestion")) != nullptr; }));
  box->button(QMessageBox::No)->click();
  ASSERT_TRUE(raw->waitForLine([&](const irc::Message& m) {
    return m.is("PRIVMSG") && irc::sameNick(m.nick, own) && m.trailing() == "nesutinkulygiosiom:1";
  }));
  for (int i = 0; i < 10; ++i) raw->send("privmsg " + own + " :siulaulygiasias:1");
  // A line after the offers: once it is handled, so are they.
  raw->send("privmsg " + own + " :tekstas:labas");
  auto* gameChat = table.findChild<irc::ui::ChatView*>();
  ASSERT_TRUE(gameChat);
  ASSERT_TRUE(waitUntil([&] { return gameChat->toPlainText().contains("labas"); }));
  EXPECT_EQ(table.findChild<QMessageBox*>("matchQuestion"), nullptr) << "no second question";
  EXPECT_EQ(lobby_->chatPanel().rawLog()->toPlainText().count("a draw was offered in this game already"), 10);
  EXPECT_TRUE(s.onlineGame);
  EXPECT_TRUE(s.myTurn);
}

// The opponent accepts and then confirms nothing: after the inactivity
// time the player is asked whether to score it a loss, and Yes wins.
TEST_F(LobbyWireTest, AnOpponentThatNeverConfirmsCanBeScoredALoss) {
  logIn();
  const std::string rawNick = test::uniqueName("mute") + "^1500";
  auto raw = rawPlayer(rawNick);
  ASSERT_TRUE(challengeAcceptedBy(*raw, rawNick, 7));
  render::TableWindow& table = *lobby_->tableWindow();
  sim::TableState& s = table.tableState();
  ASSERT_TRUE(lobby_->link().match());
  lobby_->link().match()->shotRequested({600, 250, 40, 490, 485});
  const std::string own = ownNick() + "_fdsa";
  ASSERT_TRUE(raw->waitForLine([&](const irc::Message& m) {
    return m.is("PRIVMSG") && irc::sameNick(m.nick, own) && m.trailing().substr(0, 7) == "smugis:";
  }));
  // Two minutes of waiting for the confirmation, and room for a loaded machine.
  QMessageBox* box = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (box = table.findChild<QMessageBox*>("matchQuestion")) != nullptr; }, 180000));
  EXPECT_EQ(box->text(), ui::messageText(153));
  box->button(QMessageBox::Yes)->click();
  EXPECT_TRUE(raw->waitForLine([&](const irc::Message& m) {
    return m.is("PRIVMSG") && irc::sameNick(m.nick, own) && m.trailing() == "tupralaimejai?:1";
  }));
  ASSERT_TRUE(waitUntil([&] { return !s.onlineGame; }));
  EXPECT_EQ(s.endResult, 1);
}

// Kicks during a game. A hostile player who was in the lobby channel before
// anyone else cannot take the operator status or kick anybody, and the game
// goes on. The server's IRC operator can kick: when the settings name it an
// operator, the kick decides the game (the kicked side loses); when they do
// not, the game ends unrated, and says why.
TEST_F(LobbyWireTest, OnlyAConfiguredOperatorsKickDecidesAGame) {
  const std::string malloryNick = test::uniqueName("mal") + "^1500";
  auto mallory = rawPlayer(malloryNick, "127.0.0.5");  // the channel's first member
  const std::string rogueNick = test::uniqueName("rog") + "^2000";
  const std::string bossNick = test::uniqueName("bos") + "^2000";
  ::setenv("QUORVANTA_OPERATORS", bossNick.c_str(), 1);
  logIn();
  ::unsetenv("QUORVANTA_OPERATORS");
  auto rogue = operatorPlayer(rogueNick, "127.0.0.6");
  auto boss = operatorPlayer(bossNick, "127.0.0.7");
  render::TableWindow& table = *lobby_->tableWindow();
  const sim::TableState& s = table.tableState();
  auto* gameChat = table.findChild<irc::ui::ChatView*>();
  ASSERT_TRUE(gameChat);

  // One game against a raw opponent: it challenges, the desktop accepts.
  auto play = [&](const std::string& oppNick, const char* address) {
    auto opp = rawPlayer(oppNick, address);
    EXPECT_TRUE(waitUntil([&] { return holds(list("playerList"), oppNick) && !table.isVisible(); }));
    opp->send("privmsg " + ownIrcNick() + " :pasiulymas:1");
    EXPECT_TRUE(waitUntil([&] { return holds(list("offersToMe"), oppNick); }));
    select(list("offersToMe"), oppNick);
    button("acceptButton")->click();
    EXPECT_TRUE(opp->waitForLine(
        [&](const irc::Message& m) { return m.is("NICK") && m.trailing() == ownNick() + "_fdsa"; }));
    opp->send("nick " + oppNick + "_fdsa");
    EXPECT_TRUE(waitUntil([&] { return s.peersReady; }));
    return opp;
  };
  // Back under the lobby nick: the result was reported.
  auto reported = [&](RawIrcClient& witness) {
    return witness.waitForLine([&](const irc::Message& m) { return m.is("NICK") && m.trailing() == ownIrcNick(); });
  };

  const std::string firstNick = test::uniqueName("opa") + "^1550";
  auto first = play(firstNick, "127.0.0.4");
  ASSERT_TRUE(s.onlineGame);
  mallory->send("mode #qvrtpl +o " + malloryNick + "fdsa");
  EXPECT_TRUE(mallory->waitForLine([](const irc::Message& m) { return m.numeric() == 482; }));
  mallory->send("kick #qvrtpl " + firstNick + "_fdsa :lauk");
  EXPECT_TRUE(mallory->waitForLine([](const irc::Message& m) { return m.numeric() == 482; }));
  // The game goes on: the opponent's next line arrives in it.
  first->send("privmsg " + ownNick() + "_fdsa :tekstas:vis dar cia");
  ASSERT_TRUE(waitUntil([&] { return gameChat->toPlainText().contains("vis dar cia"); }));
  EXPECT_TRUE(s.onlineGame);
  EXPECT_TRUE(holds(list("playerList"), firstNick + "_"));

  // The rogue operator's kick: unrated.
  rogue->send("kick #qvrtpl " + firstNick + "_fdsa :lauk");
  ASSERT_TRUE(waitUntil([&] { return !s.onlineGame; }));
  EXPECT_EQ(s.endResult, 3);
  EXPECT_TRUE(gameChat->toPlainText().contains(QString::fromStdString(rogueNick))) << "the kicker is named";
  EXPECT_TRUE(reported(*mallory));
  EXPECT_FALSE(gameChat->toPlainText().contains(ui::messageText(76))) << "no rating was computed";
  table.close();

  // The configured operator's kick: a win, reported to the service (too
  // few turns to change a rating, which it says).
  const std::string secondNick = test::uniqueName("opb") + "^1550";
  auto second = play(secondNick, "127.0.0.8");
  ASSERT_TRUE(s.onlineGame);
  boss->send("kick #qvrtpl " + secondNick + "_fdsa :lauk");
  ASSERT_TRUE(waitUntil([&] { return !s.onlineGame; }));
  EXPECT_EQ(s.endResult, 1);
  const QString kickedLine = ui::toQString(text::message(33, {secondNick + "_"}) + "lauk)");
  EXPECT_TRUE(gameChat->toPlainText().contains(kickedLine)) << gameChat->toPlainText().toStdString();
  EXPECT_TRUE(waitUntil([&] { return gameChat->toPlainText().contains(ui::messageText(76)); }));
  EXPECT_TRUE(reported(*mallory));
  table.close();

  // The rogue kicks the desktop itself during a game: unrated too.
  const std::string thirdNick = test::uniqueName("opc") + "^1550";
  auto third = play(thirdNick, "127.0.0.9");
  ASSERT_TRUE(s.onlineGame);
  rogue->send("kick #qvrtpl " + ownNick() + "_fdsa :lauk");
  ASSERT_TRUE(waitUntil([&] { return !s.onlineGame && !lobby_->isConnected(); }));
  EXPECT_EQ(s.endResult, 3);
  EXPECT_TRUE(gameChat->toPlainText().contains(QString::fromStdString(rogueNick)));
}

// The last "shot" line of a bot's log: its checksum, "" when there is none.
std::string lastLoggedChecksum(const QString& path) {
  std::ifstream in(path.toStdString());
  std::string line, sum;
  while (std::getline(in, line)) {
    if (line.find("\"event\":\"shot\"") == std::string::npos) continue;
    const std::size_t at = line.find("\"checksum\":\"");
    if (at == std::string::npos) continue;
    const std::size_t from = at + 12;
    sum = line.substr(from, line.find('"', from) - from);
  }
  return sum;
}

// "Against the computer" from the practice menu: a computer player joins
// and challenges, its challenge is taken at once, both tables stay equal
// while the player shoots with the mouse, and leaving the game is a loss
// that the lobby shows with the new rating.
TEST_F(LobbyWireTest, ThePlayerPlaysTheComputerFromThePracticeMenu) {
  logIn();
  ::setenv("QUORVANTA_BOT_PROGRAM", QV_BOT_PATH, 1);
  ::setenv("QUORVANTA_SERVICE_CLIENT", clientTag().constData(), 1);
  auto* item = lobby_->findChild<QAction*>("menuPracticeComputer");
  ASSERT_TRUE(item);
  item->trigger();
  render::TableWindow& table = *lobby_->tableWindow();
  sim::TableState& s = table.tableState();
  ASSERT_TRUE(waitUntil([&] { return table.isVisible() && s.onlineGame && s.peersReady; }, 60000))
      << "the computer never started a game";
  EXPECT_EQ(s.opponentNick.rfind("kompiuteris", 0), 0u) << s.opponentNick;
  const QString botLog = QString::fromStdString((files::homeDir() / "computer-player.log").string());

  int ownShots = 0;
  while (ownShots < 3) {
    ASSERT_TRUE(waitUntil([&] { return !s.onlineGame || (s.myTurn && s.shotConfirmed && s.peersReady && !s.shotRunning); },
                          60000));
    if (!s.onlineGame) break;
    // Both tables are the same when the turn comes.
    EXPECT_EQ(lastLoggedChecksum(botLog), sim::positionChecksum(s)) << "before own shot " << ownShots;
    // A stroke with the mouse at the first ball still on the table.
    QPoint aim(400, 200);
    for (int i = 1; i < s.ballCount(); ++i)
      if (s.balls[i].onTable()) {
        aim = QPoint(static_cast<int>(s.balls[i].x), static_cast<int>(s.balls[i].y));
        break;
      }
    QTest::mouseMove(&table, aim);
    QTest::mousePress(&table, Qt::LeftButton, {}, aim);
    // Held until the gauge shows some power: a loaded machine may tick the
    // charging timer late.
    ASSERT_TRUE(waitUntil([&] { return table.powerGauge() >= 8; }, 10000)) << "the gauge never filled";
    const int shotsBefore = s.stats[0].shots;
    QTest::mouseRelease(&table, Qt::LeftButton, {}, aim);
    // Counted once the stroke starts: a stroke that pots keeps the turn and
    // may be over before a loaded machine looks.
    ASSERT_TRUE(waitUntil([&] { return s.stats[0].shots > shotsBefore; }, 10000)) << "the stroke never started";
    ++ownShots;
  }
  ASSERT_TRUE(waitUntil([&] { return !s.shotRunning; }, 60000));
  // The game may have ended by itself (the computer potted the black too
  // early, say); otherwise the player leaves it, which is a loss.
  const bool leftGame = s.onlineGame;
  if (leftGame) {
    table.findChild<QPushButton*>("exitButton")->click();
    ASSERT_TRUE(waitUntil([&] { return !table.isVisible(); }));
  }
  // The computer's side saw the same result and leaves.
  ASSERT_TRUE(waitUntil(
      [&] {
        std::ifstream in(botLog.toStdString());
        for (std::string line; std::getline(in, line);)
          if (line.find("\"event\":\"result\"") != std::string::npos) return true;
        return false;
      },
      30000));
  // The game record names the computer player.
  bool recordNamed = false;
  for (const auto& entry : std::filesystem::directory_iterator(files::homeDir() / "games"))
    recordNamed = recordNamed || entry.path().filename().string().find("kompiuteris") != std::string::npos;
  EXPECT_TRUE(recordNamed);
  // The own list item and nick carry the rating the result left (a game
  // that ended by itself within three turns is not rated).
  const int rating = lobby_->web().account().session().rating;
  if (leftGame) {
    EXPECT_LT(rating, 1500);
  }
  EXPECT_TRUE(waitUntil([&] { return holds(list("playerList"), name_ + "^" + std::to_string(rating)); }));
  ::unsetenv("QUORVANTA_BOT_PROGRAM");
  ::unsetenv("QUORVANTA_SERVICE_CLIENT");
}

TEST_F(LobbyWireTest, OfferTakeBackAndRefusalsBothWays) {
  logIn();
  const std::string rawNick = test::uniqueName("duel") + "^1800";
  auto raw = rawPlayer(rawNick);
  ASSERT_TRUE(waitUntil([&] { return holds(list("playerList"), rawNick); }));
  auto received = [&](const std::string& text) {
    return raw->waitForLine([&](const irc::Message& m) {
      return m.is("PRIVMSG") && irc::sameNick(m.nick, ownIrcNick()) && m.trailing() == text;
    });
  };

  select(list("playerList"), rawNick);
  button("offerButton")->click();
  EXPECT_TRUE(received("pasiulymas:1"));
  ASSERT_TRUE(holds(list("myOffers"), rawNick));
  EXPECT_FALSE(button("offerButton")->isEnabled()) << "offered once";
  select(list("myOffers"), rawNick);
  ASSERT_TRUE(button("takeBackButton")->isEnabled());
  button("takeBackButton")->click();
  EXPECT_TRUE(received("atsiimti:1"));
  EXPECT_EQ(list("myOffers")->count(), 0);

  // Offered again by a double click; refused: "Siūlau aš" blinks.
  const auto item = list("playerList")->findItems(QString::fromStdString(itemForNick(rawNick)), Qt::MatchExactly);
  ASSERT_EQ(item.size(), 1);
  list("playerList")->setCurrentItem(item.front());
  emit list("playerList")->itemDoubleClicked(item.front());
  EXPECT_TRUE(received("pasiulymas:1"));
  raw->send("privmsg " + ownIrcNick() + " :atmesti:1");
  ASSERT_TRUE(waitUntil([&] { return list("myOffers")->count() == 0; }));
  auto* pages = lobby_->findChild<QTabWidget*>("offerPages");
  EXPECT_TRUE(waitUntil([&] { return pages->tabText(1).startsWith(' '); }));

  // Its challenge refused by hand.
  raw->send("privmsg " + ownIrcNick() + " :pasiulymas:1");
  ASSERT_TRUE(waitUntil([&] { return holds(list("offersToMe"), rawNick); }));
  select(list("offersToMe"), rawNick);
  ASSERT_TRUE(button("refuseButton")->isEnabled());
  button("refuseButton")->click();
  EXPECT_TRUE(received("atmesti:1"));
  EXPECT_EQ(list("offersToMe")->count(), 0);
}

TEST_F(LobbyWireTest, AnAcceptanceOfTheOwnChallengeReplacesAPracticeTable) {
  logIn();
  const std::string rawNick = test::uniqueName("acpt") + "^1500";
  auto raw = rawPlayer(rawNick);
  ASSERT_TRUE(waitUntil([&] { return holds(list("playerList"), rawNick); }));
  select(list("playerList"), rawNick);
  button("offerButton")->click();
  ASSERT_TRUE(raw->waitForLine([](const irc::Message& m) { return m.trailing() == "pasiulymas:1"; }));

  render::TableWindow& table = *lobby_->tableWindow();
  lobby_->startPracticeGame(sim::GameKind::Snooker);
  ASSERT_TRUE(table.isVisible());
  // As an acceptor does: the acceptance, then the playing nick.
  raw->send("privmsg " + ownIrcNick() + " :sutikimas:42");
  raw->send("nick " + rawNick + "_fdsa");
  ASSERT_TRUE(waitUntil([&] { return table.tableState().onlineGame; }));
  EXPECT_TRUE(table.isVisible());
  EXPECT_EQ(table.tableState().rackSeed, 42);
  EXPECT_EQ(table.tableState().kind(), sim::GameKind::EightBall) << "the game of the login";
  EXPECT_TRUE(table.tableState().myTurn);
  // The game is announced to the channel.
  EXPECT_TRUE(raw->waitForLine([&](const irc::Message& m) {
    return m.is("PRIVMSG") && m.param(0) == "#qvrtpl" && m.trailing() == "ivykis:1|" + ownNick() + "|" + rawNick + "|";
  }));

  // The connection ends during the game: the game window hears it too.
  lobby_->link().quit(irc::QuitReason::Flood);
  ASSERT_TRUE(waitUntil([&] { return !lobby_->isConnected(); }));
  auto* gameChat = table.findChild<irc::ui::ChatView*>();
  ASSERT_TRUE(gameChat);
  EXPECT_TRUE(gameChat->toPlainText().contains(ui::messageText(41)));
  EXPECT_TRUE(lobbyChatText().contains(ui::messageText(41)));
}

TEST_F(LobbyWireTest, OperatorTextsComeOnlyFromTheConfiguredOperators) {
  const std::string opNick = test::uniqueName("adm") + "^2000";
  const std::string setting = " someone^1500 , " + opNick;
  ::setenv("QUORVANTA_OPERATORS", setting.c_str(), 1);
  logIn();
  ::unsetenv("QUORVANTA_OPERATORS");
  auto op = rawPlayer(opNick, "127.0.0.4");
  const std::string fakeNick = test::uniqueName("fake") + "^2000";
  auto fake = rawPlayer(fakeNick, "127.0.0.5");
  ASSERT_TRUE(waitUntil([&] { return holds(list("playerList"), opNick) && holds(list("playerList"), fakeNick); }));

  fake->send("privmsg " + ownIrcNick() + " :admintekst:netikras pranesimas");
  op->send("privmsg " + ownIrcNick() + " :admintekst:tikras pranesimas");
  ASSERT_TRUE(waitUntil([&] { return lobbyChatText().contains("tikras pranesimas"); }));
  EXPECT_FALSE(lobbyChatText().contains("netikras"));
}

TEST_F(LobbyWireTest, TheSnookerChoiceMeetsInTheSnookerLobbyAndPlaysSnooker) {
  registerPlayer(name_, web::GameChoice::Snooker);
  lobby_->web().connectDialog().findChild<QPushButton*>("snookerButton")->click();
  connectThroughDialog(alternativeServer(ircd_));
  ASSERT_TRUE(waitUntil([this] { return inChannel(); }));
  EXPECT_EQ(lobby_->link().client()->session().channel(), "#qvrtsn");

  const std::string poolNick = test::uniqueName("pool") + "^1500";
  auto poolPlayer = rawPlayer(poolNick, "127.0.0.5");
  const std::string rawNick = test::uniqueName("snk") + "^1500";
  auto raw = rawPlayer(rawNick, "127.0.0.4", "raw", "#qvrtsn");
  ASSERT_TRUE(waitUntil([&] { return holds(list("playerList"), rawNick); }));
  EXPECT_FALSE(holds(list("playerList"), poolNick)) << "the pool lobby is another channel";

  raw->send("privmsg " + ownIrcNick() + " :pasiulymas:1");
  ASSERT_TRUE(waitUntil([&] { return holds(list("offersToMe"), rawNick); }));
  select(list("offersToMe"), rawNick);
  button("acceptButton")->click();
  render::TableWindow& table = *lobby_->tableWindow();
  ASSERT_TRUE(table.isVisible());
  EXPECT_EQ(table.tableState().kind(), sim::GameKind::Snooker);
}

TEST_F(LobbyWireTest, AChallengeFromThisComputerIsRefusedWithMessage18) {
  logIn();
  // The same user and address as the lobby's own connection.
  const std::string twinNick = test::uniqueName("twin") + "^1500";
  auto twin = rawPlayer(twinNick, "127.0.0.1", ui::fromQString(QSysInfo::machineHostName().toLower()));
  ASSERT_TRUE(waitUntil([&] { return holds(list("playerList"), twinNick); }));
  twin->send("privmsg " + ownIrcNick() + " :pasiulymas:1");
  ASSERT_TRUE(waitUntil([&] { return countShown(18) == 1; }));
  EXPECT_EQ(list("offersToMe")->count(), 0);
}

TEST_F(LobbyWireTest, SaveWritesTheRawLogAndTheRawCommandLineSendsGuarded) {
  logIn();
  const std::string rawNick = test::uniqueName("log") + "^1500";
  auto raw = rawPlayer(rawNick);
  ASSERT_TRUE(waitUntil([&] { return holds(list("playerList"), rawNick); }));

  QLineEdit* command = lobby_->chatPanel().rawCommand();
  command->setText(QString::fromStdString("privmsg " + rawNick + "fdsa :tiesiai"));
  QTest::keyClick(command, Qt::Key_Return);
  EXPECT_TRUE(raw->waitForLine([](const irc::Message& m) { return m.is("PRIVMSG") && m.trailing() == "tiesiai"; }));
  EXPECT_TRUE(command->text().isEmpty());
  // A line longer than the server takes is not sent: the connection stays.
  command->setText(QString::fromStdString("privmsg " + rawNick + "fdsa :" + std::string(600, 'x')));
  QTest::keyClick(command, Qt::Key_Return);
  command->setText(QString::fromStdString("privmsg " + rawNick + "fdsa :vis dar cia"));
  QTest::keyClick(command, Qt::Key_Return);
  EXPECT_TRUE(raw->waitForLine([](const irc::Message& m) { return m.is("PRIVMSG") && m.trailing() == "vis dar cia"; }));
  EXPECT_TRUE(lobby_->isConnected());

  lobby_->chatPanel().input()->setText("/save");
  QTest::keyClick(lobby_->chatPanel().input(), Qt::Key_Return);
  EXPECT_TRUE(lobbyChatText().contains("Saved."));
  const std::string saved = slurp(home_ / "Memo1.txt");
  EXPECT_NE(saved.find("---------------"), std::string::npos);
  EXPECT_NE(saved.find(" JOIN "), std::string::npos) << saved.substr(0, 400);
}

TEST_F(LobbyWireTest, FailuresToConnectAreToldInTheLobbyChat) {
  // Nobody listens: message 45.
  registerPlayer(name_);
  connectThroughDialog("127.0.0.1 9");
  ASSERT_TRUE(waitUntil([&] { return lobbyChatText().contains(ui::messageText(45)); }));
  EXPECT_FALSE(lobby_->isConnected());
  EXPECT_TRUE(lobby_->findChild<QAction*>("menuConnect")->isEnabled());

  // The nick is taken: message 31, and the connection ends.
  auto taken = std::make_unique<RawIrcClient>("127.0.0.4");
  ASSERT_TRUE(taken->connectTo(ircd_.port()));
  ASSERT_TRUE(taken->registerAs(ownIrcNick()));
  connectThroughDialog(alternativeServer(ircd_));
  ASSERT_TRUE(waitUntil([&] { return lobbyChatText().contains(ui::messageText(31)); }));
  ASSERT_TRUE(waitUntil([&] { return !lobby_->isConnected(); }));
  EXPECT_FALSE(lobby_->findChild<QAction*>("menuDisconnect")->isEnabled());
  EXPECT_EQ(lobby_->windowTitle(), QString("Quorvanta"));
}

TEST_F(LobbyWireTest, JoinNoticesFollowTheSetting) {
  logIn();
  const std::string firstNick = test::uniqueName("hi") + "^1500";
  auto first = rawPlayer(firstNick, "127.0.0.4");
  ASSERT_TRUE(waitUntil([&] { return holds(list("playerList"), firstNick); }));
  EXPECT_TRUE(lobbyChatText().contains(QString::fromStdString("* " + firstNick) + ui::messageText(26)));

  // "Įeina, išeina" off, as the settings dialog saves it.
  lobby_->settings().notifyJoins = 0;
  lobby_->saveSettings();
  const std::string secondNick = test::uniqueName("quiet") + "^1500";
  auto second = rawPlayer(secondNick, "127.0.0.5");
  ASSERT_TRUE(waitUntil([&] { return holds(list("playerList"), secondNick); }));
  EXPECT_FALSE(lobbyChatText().contains(QString::fromStdString(secondNick)));
}

TEST_F(LobbyWireTest, IgnoredPlayersAreRefusedOnceIgnoringIsOn) {
  logIn();
  const std::string rawNick = test::uniqueName("pest") + "^1500";
  auto raw = rawPlayer(rawNick);
  ASSERT_TRUE(waitUntil([&] { return holds(list("playerList"), rawNick); }));
  EXPECT_EQ(lobby_->windowTitle(), QString::fromStdString("Quorvanta [" + name_ + "] - 2"));

  // "Ignoruoti žaidėją" on its item, then ignoring on.
  select(list("playerList"), rawNick);
  lobby_->findChild<QAction*>("menuIgnorePlayer")->trigger();
  lobby_->findChild<QAction*>("menuIgnoringOn")->trigger();
  raw->send("privmsg " + ownIrcNick() + " :pasiulymas:1");
  EXPECT_TRUE(raw->waitForLine([](const irc::Message& m) {
    return m.is("PRIVMSG") && m.trailing().starts_with("nenoriuissukiu:");
  }));
  EXPECT_EQ(list("offersToMe")->count(), 0);
}

TEST_F(LobbyWireTest, TypingTooFastInTheLobbyQuitsForFlooding) {
  logIn();
  const std::string rawNick = test::uniqueName("ear") + "^1600";
  auto raw = rawPlayer(rawNick);
  ASSERT_TRUE(waitUntil([&] { return holds(list("playerList"), rawNick); }));
  for (int i = 0; i < 4; ++i) {
    lobby_->chatPanel().input()->setText(QStringLiteral("eilute %1").arg(i));
    QTest::keyClick(lobby_->chatPanel().input(), Qt::Key_Return);
  }
  EXPECT_TRUE(lobbyChatText().contains(ui::messageText(149))) << "the warning first";
  EXPECT_TRUE(raw->waitForLine([&](const irc::Message& m) {
    return m.is("QUIT") && irc::sameNick(m.nick, ownIrcNick()) &&
           m.trailing().find(text::message(148)) != std::string_view::npos;
  }));
  ASSERT_TRUE(waitUntil([&] { return !lobby_->isConnected(); }));
}

TEST_F(LobbyWireTest, QuitTypedWithAReasonLeavesAndClosesTheLobby) {
  logIn();
  const std::string rawNick = test::uniqueName("wit") + "^1600";
  auto raw = rawPlayer(rawNick);
  ASSERT_TRUE(waitUntil([&] { return holds(list("playerList"), rawNick); }));
  lobby_->chatPanel().input()->setText("/quit laikas miegoti");
  QTest::keyClick(lobby_->chatPanel().input(), Qt::Key_Return);
  EXPECT_TRUE(raw->waitForLine([&](const irc::Message& m) {
    return m.is("QUIT") && irc::sameNick(m.nick, ownIrcNick()) &&
           m.trailing().find("laikas miegoti") != std::string_view::npos;
  }));
  EXPECT_FALSE(lobby_->isVisible());
}

TEST_F(LobbyWireTest, ABannedPlayerIsToldAndDisconnected) {
  const std::string opNick = test::uniqueName("ban") + "^1700";
  auto op = operatorPlayer(opNick, "127.0.0.4");
  op->send("mode #qvrtpl +b *!*@127.0.0.1");
  ASSERT_TRUE(op->waitForLine([](const irc::Message& m) { return m.is("MODE"); }));
  registerPlayer(name_);
  connectThroughDialog(alternativeServer(ircd_));
  ASSERT_TRUE(waitUntil([&] { return lobbyChatText().contains(ui::messageText(30)); }));
  ASSERT_TRUE(waitUntil([&] { return !lobby_->isConnected(); }));
  EXPECT_EQ(list("playerList")->count(), 0);
}

TEST_F(LobbyWireTest, KickedAndDroppedPlayersLeaveTheList) {
  const std::string opNick = test::uniqueName("op") + "^1700";
  auto op = operatorPlayer(opNick, "127.0.0.4");
  logIn();
  const std::string otherNick = test::uniqueName("oth") + "^1450";
  auto other = rawPlayer(otherNick, "127.0.0.5");
  ASSERT_TRUE(waitUntil([&] { return holds(list("playerList"), opNick) && holds(list("playerList"), otherNick); }));

  op->send("kick #qvrtpl " + otherNick + "fdsa :lauk");
  ASSERT_TRUE(waitUntil([&] { return !holds(list("playerList"), otherNick); }));
  EXPECT_TRUE(lobbyChatText().contains("lauk"));

  // A connection that just drops: the server tells the channel.
  const std::string dropNick = test::uniqueName("drp") + "^1500";
  auto dropper = rawPlayer(dropNick, "127.0.0.6");
  ASSERT_TRUE(waitUntil([&] { return holds(list("playerList"), dropNick); }));
  dropper->drop();
  ASSERT_TRUE(waitUntil([&] { return !holds(list("playerList"), dropNick); }));

  // Kicked itself: the connection ends and the lobby shows it.
  op->send("kick #qvrtpl " + ownIrcNick() + " :ir tu");
  ASSERT_TRUE(waitUntil([&] { return !lobby_->isConnected(); }));
  EXPECT_EQ(list("playerList")->count(), 0);
  EXPECT_EQ(lobby_->windowTitle(), QString("Quorvanta"));
  EXPECT_TRUE(lobby_->findChild<QAction*>("menuConnect")->isEnabled());
  EXPECT_FALSE(lobby_->findChild<QAction*>("menuDisconnect")->isEnabled());
}

TEST_F(LobbyWireTest, RefusingAllAnswersAChallengeWithTheReason) {
  logIn();
  const std::string rawNick = test::uniqueName("ask") + "^1600";
  auto raw = rawPlayer(rawNick);
  ASSERT_TRUE(waitUntil([&] { return holds(list("playerList"), rawNick); }));

  // The "Kita" page reaches the connection as it changes.
  lobby_->findChild<QCheckBox*>("refuseAllOffers")->setChecked(true);
  lobby_->findChild<QLineEdit*>("refuseReason")->setText("pietauju");
  raw->send("privmsg " + ownIrcNick() + " :pasiulymas:1");
  EXPECT_TRUE(raw->waitForLine([](const irc::Message& m) {
    return m.is("PRIVMSG") && m.trailing() == "nenoriuissukiu:pietauju";
  }));
  EXPECT_EQ(list("offersToMe")->count(), 0);

  // The rating filter is saved with the settings. Automatic answers go to
  // one sender once a minute: another player asks.
  lobby_->findChild<QCheckBox*>("refuseAllOffers")->setChecked(false);
  lobby_->findChild<QCheckBox*>("ratingFilter")->setChecked(true);
  lobby_->findChild<QSpinBox*>("ratingFrom")->setValue(1700);
  EXPECT_EQ(settingsOnDisk().ratingFilterOn, 1);
  EXPECT_EQ(settingsOnDisk().ratingFilterFrom, 1700);
  const std::string lowNick = test::uniqueName("low") + "^1600";
  auto low = rawPlayer(lowNick, "127.0.0.5");
  ASSERT_TRUE(waitUntil([&] { return holds(list("playerList"), lowNick); }));
  low->send("privmsg " + ownIrcNick() + " :pasiulymas:1");
  EXPECT_TRUE(low->waitForLine([](const irc::Message& m) {
    return m.is("PRIVMSG") && m.trailing().starts_with("nenoriuissukiu:") &&
           m.trailing().find("1700") != std::string_view::npos;
  }));

  lobby_->findChild<QCheckBox*>("ratingFilter")->setChecked(false);
  raw->send("privmsg " + ownIrcNick() + " :pasiulymas:1");
  ASSERT_TRUE(waitUntil([&] { return holds(list("offersToMe"), rawNick); }));
}

TEST_F(LobbyWireTest, DisconnectIdleAndClosingQuitWithTheirReasons) {
  logIn();
  const std::string rawNick = test::uniqueName("see") + "^1600";
  auto raw = rawPlayer(rawNick);
  ASSERT_TRUE(waitUntil([&] { return holds(list("playerList"), rawNick); }));
  auto quitWith = [&](const std::string& reason) {
    return raw->waitForLine([&](const irc::Message& m) {
      return m.is("QUIT") && irc::sameNick(m.nick, ownIrcNick()) && m.trailing().find(reason) != std::string_view::npos;
    });
  };

  // "Atsijungti": message 152; the connect button's picture follows.
  QAction* connectButton = lobby_->findChild<QAction*>("toolbarConnect");
  ASSERT_TRUE(connectButton);
  EXPECT_TRUE(connectButton->property("connectedPicture").toBool());
  lobby_->findChild<QAction*>("menuDisconnect")->trigger();
  EXPECT_TRUE(quitWith(text::message(152)));
  ASSERT_TRUE(waitUntil([&] { return !lobby_->isConnected(); }));
  EXPECT_EQ(list("playerList")->count(), 0);
  EXPECT_FALSE(connectButton->property("connectedPicture").toBool());

  // "Jungtis kitais parametrais/registruotis" while connected: the same
  // quit, then the connect dialog.
  name_ = test::uniqueName("again");
  logIn();
  lobby_->findChild<QAction*>("toolbarConnectDialog")->trigger();
  EXPECT_TRUE(quitWith(text::message(152)));
  EXPECT_TRUE(lobby_->web().connectDialog().isVisible());
  ASSERT_TRUE(waitUntil([&] { return !lobby_->isConnected(); }));

  // The 1800th idle second: message 154 and the quit of message 155.
  name_ = test::uniqueName("idle");
  logIn();
  for (int i = 0; i < 1799; ++i) lobby_->link().secondTick();
  EXPECT_TRUE(lobby_->isConnected());
  lobby_->link().secondTick();
  EXPECT_TRUE(quitWith(text::message(155)));
  EXPECT_TRUE(lobbyChatText().contains(ui::messageText(154)));
  ASSERT_TRUE(waitUntil([&] { return !lobby_->isConnected(); }));

  // Closing the lobby: the quit text of the settings.
  name_ = test::uniqueName("bye");
  logIn();
  lobby_->close();
  EXPECT_TRUE(quitWith("ate"));
}

// A service of the test's own that offers version 1.52 (not required).
class LobbyUpdateWireTest : public LobbyWireTest {
 protected:
  std::string serviceRoot() override {
    const std::string data = (home_ / "update-service").string();
    test::spit(data + ".conf", "[version]\nnewest = 152\nlowest = 150\nwhats_new = Greiciau|Faster\n");
    service_ = std::make_unique<test::ServiceProcess>(QV_SERVICE_EXE, data,
                                                      std::vector<std::string>{"--config", data + ".conf"});
    return service_->start() ? service_->url() : std::string();
  }
  void TearDown() override {
    LobbyWireTest::TearDown();
    service_.reset();
  }
  // The offer line ends with the what's-new text of this service.
  int offersShown() const { return lobbyChatText().count(QStringLiteral("Greiciau")); }

  std::unique_ptr<test::ServiceProcess> service_;
};

// The check runs after the login; the operator's request during a game waits
// for the game's result and then runs.
TEST_F(LobbyUpdateWireTest, TheVersionCheckRunsAfterLoginAndAfterTheGameItWaitedFor) {
  lobby_->settings().versionDialog = 0;  // the red line only, no question
  const std::string opNick = test::uniqueName("adm") + "^2000";
  ::setenv("QUORVANTA_OPERATORS", opNick.c_str(), 1);
  logIn();
  ::unsetenv("QUORVANTA_OPERATORS");
  ASSERT_TRUE(waitUntil([&] { return offersShown() == 1; }));

  auto op = rawPlayer(opNick);
  ASSERT_TRUE(waitUntil([&] { return holds(list("playerList"), opNick); }));
  op->send("privmsg " + ownIrcNick() + " :pasiulymas:1");
  ASSERT_TRUE(waitUntil([&] { return holds(list("offersToMe"), opNick); }));
  select(list("offersToMe"), opNick);
  button("acceptButton")->click();
  render::TableWindow& table = *lobby_->tableWindow();
  ASSERT_TRUE(table.tableState().onlineGame);
  ASSERT_TRUE(op->waitForLine([&](const irc::Message& m) { return m.is("NICK") && m.trailing() == ownNick() + "_fdsa"; }));

  op->send("privmsg " + ownNick() + "_fdsa :versija?:");
  op->send("privmsg " + ownNick() + "_fdsa :tekstas:zymeklis");
  auto* gameChat = table.findChild<irc::ui::ChatView*>();
  ASSERT_TRUE(gameChat);
  ASSERT_TRUE(waitUntil([&] { return gameChat->toPlainText().contains("zymeklis"); }));
  EXPECT_EQ(offersShown(), 1) << "the check ran during the game";

  // The game ends (the challenger was busy after all): the held check runs.
  op->send("privmsg " + ownNick() + "_fdsa :asjauzaidziu:1");
  ASSERT_TRUE(waitUntil([&] { return !table.tableState().onlineGame; }));
  EXPECT_TRUE(waitUntil([&] { return offersShown() == 2; }));
  EXPECT_EQ(countShown(110), 0);
}

}  // namespace
}  // namespace qv::lobby::testing
