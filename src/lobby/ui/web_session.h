// The lobby's side of the web service: one service link for the program, the
// account of the current login, the keyring, and the windows that talk to the
// service (connect dialog, player information, personal information editor).
// The lobby receives the account's effects through this AccountHost.
#pragma once

#include <QPointer>
#include <memory>
#include <string>

#include "web/ui/account.h"
#include "web/ui/credential_store.h"
#include "web/ui/program_updater.h"
#include "web/ui/service_link.h"

namespace qv::web {
class ConnectDialog;
class PlayerInfoWindow;
class ProfileEditor;
}  // namespace qv::web

namespace qv::lobby {

class LobbyWindow;

class WebSession : public web::AccountHost, public web::UpdateHost {
 public:
  explicit WebSession(LobbyWindow& lobby);
  ~WebSession() override;

  web::ServiceLink& link() { return *link_; }
  web::Account& account() { return *account_; }
  bool loggedIn() const { return account_->session().loggedIn; }

  web::ConnectDialog& connectDialog();
  web::PlayerInfoWindow& playerInformation();
  web::ProfileEditor& personalEditor();
  // "Greitas jungimasis": the remembered login without the dialog, or the
  // dialog when nothing usable is remembered.
  void quickConnect();

  // The password area of an old settings file, moved to the keyring when the
  // connect dialog next shows the remembered login.
  void setLegacyPassword(std::string password) { legacyPassword_ = std::move(password); }
  // The proxy of the settings, after start-up and the settings dialog.
  void applyProxySettings();
  void applyLanguage();

  // The program version check: after each login, and when the lobby's
  // deferred check falls due after a game.
  web::UpdateOutcome checkVersion();

  // AccountHost
  void setWindowsEnabled(bool enabled) override;
  void appendLobbyChat(const QString& line, const QColor& colour) override;
  void appendGameChat(const QString& line, const QColor& colour) override;
  void applyServerSettings(const web::ServerSettings& settings) override;
  void sendIrcLine(const std::string& line) override;
  void ownNickChanged(const std::string& oldNick, const std::string& newNick) override;
  void clearPlayerList() override;
  void connectToIrc(const web::IrcServer& server, const std::string& nick) override;
  void scrollLobbyChatToEnd() override;
  void gameChoiceChanged(web::GameChoice game) override;
  std::string takeLegacyPassword() override;
  files::Settings* settings() override;
  bool saveSettings() override;
  void versionCheckDue() override { checkVersion(); }

  // UpdateHost (the chat lines are the AccountHost's)
  bool gameInProgress() override;
  void reportGameAsDraw() override;
  bool gameTableVisible() override;
  void quitLobby(const std::string& reason) override;
  bool versionDialogOn() override;
  std::string loginName() override;
  void endProgram() override;

 private:
  LobbyWindow& lobby_;
  std::unique_ptr<web::ServiceLink> link_;
  std::unique_ptr<web::Account> account_;
  web::CredentialStore keyring_;
  std::string legacyPassword_;
  std::unique_ptr<web::ProgramUpdater> updater_;
  QPointer<web::ConnectDialog> connectDialog_;
  QPointer<web::PlayerInfoWindow> playerInformation_;
  QPointer<web::ProfileEditor> personalEditor_;
};

}  // namespace qv::lobby
