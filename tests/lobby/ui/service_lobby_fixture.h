// A returning user's program against the test service, with an ngircd of its
// own: the lobby shown, not yet logged in. Tests register players on the
// service with their own credentials and log the program in as name_.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "irc/lobby_client.h"
#include "irc_fixture.h"
#include "lobby/ui/lobby_link.h"
#include "lobby/ui/web_session.h"
#include "lobby_fixture.h"
#include "support/service_fixture.h"
#include "support/unique_names.h"
#include "tournaments/tournament_requests.h"
#include "web/player_record.h"
#include "web/reply_text.h"
#include "web/request_forms.h"
#include "web/ui/connect_dialog.h"
#include "web/ui/service_link.h"

namespace qv::lobby::testing {

class ServiceLobbyTest : public LobbyTest {
 protected:
  static constexpr const char* Password = "pw1";

  // `tag` names this test's requests to the service, `namePrefix` its players.
  ServiceLobbyTest(std::string tag, std::string namePrefix)
      : tag_(std::move(tag)), namePrefix_(std::move(namePrefix)) {}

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
    name_ = test::uniqueName(namePrefix_);
  }
  void TearDown() override {
    started_.lobby.reset();
    ::unsetenv("QUORVANTA_SERVICE_URL");
    LobbyTest::TearDown();
  }

  // Each call names a client address of its own: the service allows only a
  // few registrations per address.
  QByteArray clientTag() const {
    return QByteArray::fromStdString(tag_ + "-" + test::uniqueLetters(10));
  }
  std::unique_ptr<web::ServiceLink> serviceLink() const {
    auto link = std::make_unique<web::ServiceLink>(root_);
    link->addHeader("X-Test-Client", clientTag());
    return link;
  }
  // A player with `games` won games and the organiser-permission field.
  void registerPlayer(const std::string& name, int games = 10, const std::string& permission = {}) {
    auto link = serviceLink();
    ASSERT_EQ(link->serviceGet(link->urls().playerScript + web::registerQuery(name, Password)), "PR0");
    web::PlayerRecord record = *web::parsePlayerRecord(web::playerRecordTemplate()).record;
    record.at(web::field::WonLost) = std::to_string(games) + "-0";
    record.at(web::field::OrganiserPermission) = permission;
    ASSERT_EQ(
        link->serviceGet(link->urls().playerScript + web::writeQuery(name, Password, web::formatPlayerRecord(record))),
        "PR0");
  }
  // Creates a tournament of `organiser`'s with a fresh id and returns the id
  // (empty when the service refused). The next id is only the highest stored
  // + 1: another test may take it between the two requests ("PR2"), and then
  // the next one is asked for, as the organiser's window does.
  std::string createTournamentId(const std::string& organiser, const std::string& tournamentPassword = "a") {
    auto link = serviceLink();
    for (int attempt = 0; attempt < 20; ++attempt) {
      const std::string id = link->serviceGet(link->urls().serviceBase + std::string(trn::NewIdScript));
      if (link->serviceFailed()) return {};
      const std::string created = link->serviceGet(link->urls().tournamentScript +
                                                   trn::createQuery({organiser, Password}, id, tournamentPassword));
      if (created == web::ReplySuccess) return id;
      if (created != "PR2") return {};
    }
    return {};
  }
  // Registers name_ and logs the program in through the connect dialog.
  void logIn(int games = 10, const std::string& permission = {}) {
    registerPlayer(name_, games, permission);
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

 private:
  std::string tag_;
  std::string namePrefix_;
};

}  // namespace qv::lobby::testing
