// The organising window of a logged-in lobby on a real ngircd and the real
// service: opened from "Rengti...", its chat tab on the tournament's channel
// and the change notice of "Atnaujinti" as another client sees them.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "irc/lobby_client.h"
#include "irc/ui/chat_input.h"
#include "irc/ui/chat_view.h"
#include "irc_fixture.h"
#include "lobby/ui/lobby_link.h"
#include "lobby/ui/web_session.h"
#include "lobby_fixture.h"
#include "support/service_fixture.h"
#include "support/unique_names.h"
#include "tournaments/participation.h"
#include "tournaments/tournament_forms.h"
#include "tournaments/tournament_requests.h"
#include "tournaments/ui/tournament_organiser_window.h"
#include "web/player_record.h"
#include "web/request_forms.h"
#include "web/ui/connect_dialog.h"
#include "web/ui/service_link.h"

namespace qv::lobby::testing {
namespace {

constexpr const char* Password = "pw1";

class OrganiserWireTest : public LobbyTest {
 protected:
  void SetUp() override {
    LobbyTest::SetUp();
    ASSERT_TRUE(ircd_.running()) << "ngircd did not start";
    root_ = test::fixtureServiceRoot();
    ASSERT_FALSE(root_.empty()) << "no service";
    ::setenv("QUORVANTA_SERVICE_URL", root_.c_str(), 1);
    writeReturningUserSettings();
    started_ = startProgram(environment());
    ASSERT_TRUE(started_.lobby);
    lobby_ = started_.lobby.get();
    lobby_->web().link().addHeader("X-Test-Client", clientTag());
    name_ = test::uniqueName("orgw");
  }
  void TearDown() override {
    started_.lobby.reset();
    ::unsetenv("QUORVANTA_SERVICE_URL");
    LobbyTest::TearDown();
  }
  static QByteArray clientTag() { return QByteArray::fromStdString("organiser-wire-" + test::uniqueLetters(10)); }
  std::unique_ptr<web::ServiceLink> serviceLink() const {
    auto link = std::make_unique<web::ServiceLink>(root_);
    link->addHeader("X-Test-Client", clientTag());
    return link;
  }
  void registerPlayer(const std::string& name) {
    auto link = serviceLink();
    ASSERT_EQ(link->serviceGet(link->urls().playerScript + web::registerQuery(name, Password)), "PR0");
    web::PlayerRecord record = *web::parsePlayerRecord(web::playerRecordTemplate()).record;
    record.at(web::field::WonLost) = "30-0";
    ASSERT_EQ(link->serviceGet(link->urls().playerScript +
                               web::writeQuery(name, Password, web::formatPlayerRecord(record))),
              "PR0");
  }
  std::string tournamentWrite(const std::string& query) const {
    auto link = serviceLink();
    return link->serviceGet(link->urls().tournamentScript + query);
  }
  void logIn() {
    registerPlayer(name_);
    web::ConnectDialog& dialog = lobby_->web().connectDialog();
    dialog.findChild<QLineEdit*>("Edit2")->setText(QString::fromStdString(name_));
    dialog.findChild<QLineEdit*>("Edit3")->setText(Password);
    dialog.findChild<QComboBox*>("ComboBox1")->setEditText(QString::fromStdString(alternativeServer(ircd_)));
    dialog.findChild<QCheckBox*>("CheckBox1")->setChecked(false);
    dialog.connectClicked();
    ASSERT_TRUE(waitUntil([this] {
      const irc::LobbyClient* c = lobby_->link().client();
      return c && c->session().inChannel();
    })) << "the lobby never joined the channel";
  }

  test::NgircdServer ircd_;
  std::string root_;
  StartedProgram started_;
  LobbyWindow* lobby_ = nullptr;
  std::string name_;
};

TEST_F(OrganiserWireTest, TheOrganisersTabChatsOnTheChannelAndARefreshTellsItOfChanges) {
  logIn();
  // The tournament, made with the organiser's own credentials.
  auto link = serviceLink();
  const std::string id = link->serviceGet(link->urls().serviceBase + std::string(trn::NewIdScript));
  ASSERT_EQ(tournamentWrite(trn::createQuery({name_, Password}, id, "a")), "PR0");
  trn::DialogValues values;
  values.title = "Vakaro";
  values.start = {2030, 1, 1, 12, 0, 0};
  const std::string record = trn::buildRecord(values, name_ + "^1500", {2026, 1, 1, 12, 0, 0}).text();
  ASSERT_EQ(tournamentWrite(trn::writeRecordQuery({name_, Password}, id, record)), "PR0");

  lobby_->findChild<QAction*>("menuOrganise")->trigger();
  auto* window = lobby_->findChild<trn::TournamentOrganiserWindow*>();
  ASSERT_NE(window, nullptr) << "\"Rengti...\" opens the organising window";
  ASSERT_TRUE(waitUntil([&] { return window->ownEntries().size() == 1; }));
  ASSERT_TRUE(window->selectTournament(id));

  // "Trn pokalbiai": a tab "#id" on the tournament's channel.
  window->findChild<QPushButton*>("chatButton")->click();
  auto* tabs = window->findChild<QTabWidget*>("chatTabs");
  ASSERT_EQ(tabs->count(), 1);
  EXPECT_EQ(tabs->tabText(0).toStdString(), "#" + id);
  const std::string channel = std::string(web::lobbyChannel(web::GameChoice::Pool)) + "-" + id;
  RawIrcClient other("127.0.0.5");
  ASSERT_TRUE(other.connectTo(ircd_.port()));
  ASSERT_TRUE(other.registerAs("kitas^1500fdsa"));
  ASSERT_TRUE(other.join(channel));
  auto* players = tabs->widget(0)->findChild<QListWidget*>("tabPlayers");
  ASSERT_TRUE(waitUntil([&] {
    for (int row = 0; row < players->count(); ++row) {
      if (players->item(row)->text().startsWith(QStringLiteral("kitas"))) return true;
    }
    return false;
  }));
  other.send("privmsg " + channel + " :kanteksttrn:labas");
  auto* chat = tabs->widget(0)->findChild<irc::ui::ChatView*>("tabChat");
  EXPECT_TRUE(waitUntil([&] { return chat->toPlainText().contains(QStringLiteral("<kitas> labas")); }));

  auto* input = window->findChild<irc::ui::ChatInput*>("chatInput");
  input->setText(QStringLiteral("sveiki"));
  QTest::keyClick(input, Qt::Key_Return);
  EXPECT_TRUE(other.waitForLine([&](const irc::Message& m) {
    return m.is("PRIVMSG") && m.param(0) == channel && m.trailing() == "kanteksttrn:sveiki";
  }));

  // A player registers; "Atnaujinti" tells the channel the new checksum.
  const std::string player = test::uniqueName("dal");
  registerPlayer(player);
  ASSERT_EQ(tournamentWrite(trn::registerTeamQuery({player, Password}, id, "", player + "^1500", "k", "")), "PR0");
  window->findChild<QPushButton*>("refreshButton")->click();
  const std::string notice = "atnaujtrn:" + std::to_string(trn::changeChecksum(window->bracketText(),
                                                                                window->record().text()));
  EXPECT_TRUE(other.waitForLine([&](const irc::Message& m) {
    return m.is("PRIVMSG") && m.param(0) == channel && m.trailing() == notice;
  })) << notice;

  // The close button leaves the channel and the chat page goes.
  window->findChild<QToolButton*>("closeTabButton")->click();
  EXPECT_EQ(tabs->count(), 0);
  EXPECT_TRUE(other.waitForLine([&](const irc::Message& m) { return m.is("PART") && m.param(0) == channel; }));
  EXPECT_EQ(window->findChild<QTabWidget*>("pages")->count(), 2);
}

}  // namespace
}  // namespace qv::lobby::testing
